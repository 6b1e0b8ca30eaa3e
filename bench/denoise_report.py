#!/usr/bin/python3
"""Denoising quality of wavelet-cli against scikit-image, side by side.

The test signals Blocks, Bumps, HeaviSine and Doppler (pywt.data.demo_signal)
at 2048 samples get Gaussian noise of sigma = std(signal) / 7 for each of 10
seeds; each row is the mean RMSE against the clean signal:

  noisy input             the noisy signal itself
  none                    synthesize --keep none (the approximation alone)
  universal soft / hard   --threshold soft|hard --rule universal
  bayes soft              --threshold soft --rule bayes
  bayes soft, 32 shifts   the same, averaged over 32 shifts
  universal hard, all shifts, bayes soft, all shifts
                          those two with --shifts all (the 2^5 = 32 shifts
                          of level 5, in one undecimated pass)
  universal hard, sym8, bayes soft, sym8
                          two of those with the symlet of order 8
                          (--family sym --order 8), the least asymmetric
                          filter of 16 taps
  skimage                 skimage.restoration.denoise_wavelet, db4, 5 levels,
                          BayesShrink, soft (the peer), and the same with sym8

Every run of ours uses level 5, and order 4 of the Daubechies filters unless
the row names sym8. The goals: bayes soft within 2%
of the peer or better on every signal, with 32 shifts at least 5% below it,
universal hard with all shifts at least 25% below the peer on Blocks, Bumps
and Doppler and at least 10% on HeaviSine, and every threshold row below
`none`.

    bench/denoise_report.py [path/to/wavelet-cli]   (default build/cli/wavelet-cli)
Needs python3-pywt, python3-numpy and python3-skimage (Debian).
"""
import os
import subprocess
import sys
import tempfile

import numpy as np
import pywt
from skimage.restoration import denoise_wavelet

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SIGNALS = ["Blocks", "Bumps", "HeaviSine", "Doppler"]
SEEDS = range(10)
LENGTH = 2048

DB4 = ["--order", "4"]
SYM8 = ["--family", "sym", "--order", "8"]
OURS = [
    ("none", DB4 + ["--keep", "none"]),
    ("universal soft", DB4 + ["--threshold", "soft", "--rule", "universal"]),
    ("universal hard", DB4 + ["--threshold", "hard", "--rule", "universal"]),
    ("bayes soft", DB4 + ["--threshold", "soft", "--rule", "bayes"]),
    ("bayes soft, 32 shifts", DB4 + ["--threshold", "soft", "--rule", "bayes", "--shifts", "32"]),
    ("universal hard, all shifts", DB4 + ["--threshold", "hard", "--rule", "universal", "--shifts", "all"]),
    ("bayes soft, all shifts", DB4 + ["--threshold", "soft", "--rule", "bayes", "--shifts", "all"]),
    ("universal hard, sym8", SYM8 + ["--threshold", "hard", "--rule", "universal"]),
    ("bayes soft, sym8", SYM8 + ["--threshold", "soft", "--rule", "bayes"]),
]
PEERS = [("skimage (peer)", "db4"), ("skimage sym8 (peer)", "sym8")]
# How far below the peer's error universal hard with all shifts must be.
ALL_SHIFTS_BELOW_PEER = {"Blocks": 0.25, "Bumps": 0.25, "HeaviSine": 0.10, "Doppler": 0.25}


def rmse(a, b):
    return float(np.sqrt(np.mean((np.asarray(a) - np.asarray(b)) ** 2)))


def run_ours(cli, folder, noisy, options):
    source = os.path.join(folder, "noisy.txt")
    target = os.path.join(folder, "rebuilt.txt")
    with open(source, "w") as f:
        f.write("\n".join(repr(float(v)) for v in noisy))
    subprocess.run([cli, "synthesize", "--level", "5", *options, source, "-o", target],
                   check=True)
    return np.loadtxt(target)


def main():
    cli = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "cli", "wavelet-cli")
    if not os.path.exists(cli):
        sys.exit(f"no wavelet-cli at {cli}; build it or pass its path")
    rows = ["noisy input"] + [name for name, _ in OURS] + [name for name, _ in PEERS]
    table = {row: {} for row in rows}
    with tempfile.TemporaryDirectory() as folder:
        for name in SIGNALS:
            clean = pywt.data.demo_signal(name, LENGTH)
            sigma = np.std(clean) / 7
            errors = {row: [] for row in rows}
            for seed in SEEDS:
                noisy = clean + np.random.default_rng(seed).normal(0.0, sigma, LENGTH)
                errors["noisy input"].append(rmse(noisy, clean))
                for row, options in OURS:
                    errors[row].append(rmse(run_ours(cli, folder, noisy, options), clean))
                for row, wavelet in PEERS:
                    peer = denoise_wavelet(noisy, wavelet=wavelet, wavelet_levels=5, method="BayesShrink",
                                           mode="soft", rescale_sigma=True)
                    errors[row].append(rmse(peer, clean))
            for row in rows:
                table[row][name] = float(np.mean(errors[row]))

    print(f"| RMSE, mean of {len(SEEDS)} seeds | " + " | ".join(SIGNALS) + " |")
    print("|---|" + "---|" * len(SIGNALS))
    for row in rows:
        print(f"| {row} | " + " | ".join(f"{table[row][s]:.4f}" for s in SIGNALS) + " |")
    peer = table["skimage (peer)"]
    goals = {
        "bayes soft within 2% of the peer": all(table["bayes soft"][s] <= 1.02 * peer[s] for s in SIGNALS),
        "32 shifts at least 5% below the peer": all(table["bayes soft, 32 shifts"][s] <= 0.95 * peer[s] for s in SIGNALS),
        "universal hard, all shifts at least 25% below the peer (10% on HeaviSine)":
            all(table["universal hard, all shifts"][s] <= (1 - ALL_SHIFTS_BELOW_PEER[s]) * peer[s] for s in SIGNALS),
        "every threshold row below none":
            all(table[r][s] < table["none"][s] for r, _ in OURS if r != "none" for s in SIGNALS),
    }
    print()
    print("universal hard, all shifts below the peer: " +
          ", ".join(f"{s} {1 - table['universal hard, all shifts'][s] / peer[s]:.0%}"
                    f" (goal {ALL_SHIFTS_BELOW_PEER[s]:.0%})" for s in SIGNALS))
    for goal, met in goals.items():
        print(f"{'met' if met else 'MISSED'}: {goal}")
    return 0 if all(goals.values()) else 1


if __name__ == "__main__":
    sys.exit(main())
