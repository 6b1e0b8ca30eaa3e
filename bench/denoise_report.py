#!/usr/bin/python3
"""Denoising quality of wavelet-cli against scikit-image, side by side.

The test signals Blocks, Bumps, HeaviSine and Doppler (pywt.data.demo_signal)
at 2048 samples get Gaussian noise of sigma = std(signal) / 7 for each of 10
seeds; each cell is the mean RMSE against the clean signal. One table for
each analysis: db4 and sym8 (--family sym --order 8), levels 5 and 6.

Rows:
  noisy input             the noisy signal itself
  none                    synthesize --keep none (the approximation alone)
  RULE KIND[, each][, all shifts]
                          --rule RULE --threshold KIND for the rules that give
                          a threshold (universal, bayes, minimax, sure, fdr),
                          --rule RULE alone for those with a shrinkage of their
                          own (neighcoeff, blockjs, ebayes, wiener; wiener's
                          second wavelet is the default sym8); "each" adds
                          --noise each (each level's own sigma), "all shifts"
                          --shifts all (2^L shifts)
  bayes soft, 32 shifts   the row the earlier goals name (db4, level 5 only)
  wiener (sym4)[, all shifts]
                          wiener with --wiener-wavelet sym 4 (db4, level 5 only)
  skimage bayes / visu    skimage.restoration.denoise_wavelet with the
                          table's wavelet and levels, BayesShrink soft and
                          VisuShrink hard (the peer; rescale_sigma on)

The goals, all at db4 level 5:
  - the best rule with all shifts (the one furthest below universal hard
    with all shifts on the four signals' mean) at least 5% below it on every
    signal, and at least 8% below it on the four signals' mean, the mean of
    each signal's fraction below (the column "below" of the tables);
  - ebayes with one shift no worse than bayes soft with one shift on at least
    three of the four signals;
  - as before: bayes soft within 2% of the peer or better on every signal, with
    32 shifts at least 5% below it, universal hard with all shifts at least 25%
    below the peer on Blocks, Bumps and Doppler and at least 10% on
    HeaviSine, and the universal and bayes rows those goals name below `none`.

    bench/denoise_report.py [path/to/wavelet-cli] [--seeds N] [--jobs N]
        (default build/cli/wavelet-cli, 10 seeds, 2 jobs)
Runs take a few minutes: the command runs `--jobs` at a time.
Needs python3-pywt, python3-numpy and python3-skimage (Debian).
"""
import argparse
import concurrent.futures
import os
import subprocess
import sys
import tempfile

import numpy as np
import pywt
from skimage.restoration import denoise_wavelet

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SIGNALS = ["Blocks", "Bumps", "HeaviSine", "Doppler"]
LENGTH = 2048

# (name, options, peer wavelet, level)
ANALYSES = [
    ("db4, level 5", ["--order", "4"], "db4", 5),
    ("db4, level 6", ["--order", "4"], "db4", 6),
    ("sym8, level 5", ["--family", "sym", "--order", "8"], "sym8", 5),
    ("sym8, level 6", ["--family", "sym", "--order", "8"], "sym8", 6),
]
GOAL_ANALYSIS = "db4, level 5"
THRESHOLD_RULES = [("universal", "hard"), ("universal", "soft"), ("bayes", "soft"), ("minimax", "hard"),
                   ("minimax", "soft"), ("sure", "hard"), ("sure", "soft"), ("fdr", "hard"), ("fdr", "soft")]
OWN_RULES = ["neighcoeff", "blockjs", "ebayes", "wiener"]
BASELINE = "universal hard, all shifts"
# Wiener's second wavelet other than its default sym8, in rows of the goal's
# table of their own: the second pass gains most from a wavelet unlike the
# pilot's in length as well as in shape.
WIENER_SECOND_WAVELETS = [("sym", "4")]
# How far below the peer's error universal hard with all shifts must be.
ALL_SHIFTS_BELOW_PEER = {"Blocks": 0.25, "Bumps": 0.25, "HeaviSine": 0.10, "Doppler": 0.25}


def rule_rows():
    """(row name, options) of every rule, noise estimate and shift choice."""
    rules = [(f"{rule} {kind}", ["--threshold", kind, "--rule", rule]) for rule, kind in THRESHOLD_RULES]
    rules += [(rule, ["--rule", rule]) for rule in OWN_RULES]
    rows = []
    for shifts_name, shifts in [("", []), (", all shifts", ["--shifts", "all"])]:
        for noise_name, noise in [("", []), (", each", ["--noise", "each"])]:
            rows += [(name + noise_name + shifts_name, options + noise + shifts) for name, options in rules]
    return rows


def rmse(a, b):
    return float(np.sqrt(np.mean((np.asarray(a) - np.asarray(b)) ** 2)))


def run_ours(cli, folder, source, level, options):
    with tempfile.NamedTemporaryFile(dir=folder, suffix=".txt", delete=False) as f:
        target = f.name
    subprocess.run([cli, "synthesize", "--level", str(level), *options, source, "-o", target],
                   check=True, stdout=subprocess.DEVNULL)
    rebuilt = np.loadtxt(target)
    os.remove(target)
    return rebuilt


def peer_rows(wavelet, level):
    return [(f"skimage bayes soft {wavelet} (peer)", dict(wavelet=wavelet, wavelet_levels=level,
                                                          method="BayesShrink", mode="soft")),
            (f"skimage visu hard {wavelet} (peer)", dict(wavelet=wavelet, wavelet_levels=level,
                                                         method="VisuShrink", mode="hard"))]


def measure(cli, seeds, jobs):
    """{analysis: {row: {signal: mean RMSE}}}, and each analysis's row order."""
    tables, orders = {}, {}
    with tempfile.TemporaryDirectory() as folder, concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        noisy = {}
        for name in SIGNALS:
            clean = pywt.data.demo_signal(name, LENGTH)
            sigma = np.std(clean) / 7
            for seed in seeds:
                values = clean + np.random.default_rng(seed).normal(0.0, sigma, LENGTH)
                path = os.path.join(folder, f"{name}-{seed}.txt")
                with open(path, "w") as f:
                    f.write("\n".join(repr(float(v)) for v in values))
                noisy[name, seed] = (clean, values, path)
        for analysis, wavelet_options, wavelet, level in ANALYSES:
            ours = [("none", wavelet_options + ["--keep", "none"])]
            ours += [(row, wavelet_options + options) for row, options in rule_rows()]
            if analysis == GOAL_ANALYSIS:
                ours.append(("bayes soft, 32 shifts",
                             wavelet_options + ["--threshold", "soft", "--rule", "bayes", "--shifts", "32"]))
                for family, order in WIENER_SECOND_WAVELETS:
                    second = ["--rule", "wiener", "--wiener-wavelet", family, order]
                    ours.append((f"wiener ({family}{order})", wavelet_options + second))
                    ours.append((f"wiener ({family}{order}), all shifts", wavelet_options + second + ["--shifts", "all"]))
            peers = peer_rows(wavelet, level)
            rows = ["noisy input"] + [row for row, _ in ours] + [row for row, _ in peers]
            futures = {}
            for (name, seed), (clean, values, path) in noisy.items():
                for row, options in ours:
                    futures[pool.submit(run_ours, cli, folder, path, level, options)] = (row, name, clean)
            errors = {row: {name: [] for name in SIGNALS} for row in rows}
            for future, (row, name, clean) in futures.items():
                errors[row][name].append(rmse(future.result(), clean))
            for (name, seed), (clean, values, path) in noisy.items():
                errors["noisy input"][name].append(rmse(values, clean))
                for row, options in peers:
                    errors[row][name].append(rmse(denoise_wavelet(values, rescale_sigma=True, **options), clean))
            tables[analysis] = {row: {name: float(np.mean(errors[row][name])) for name in SIGNALS} for row in rows}
            orders[analysis] = rows
    return tables, orders


def mean_over_signals(cells):
    return float(np.mean([cells[s] for s in SIGNALS]))


def mean_below(cells, baseline):
    """How far below the baseline a row is on the four signals' mean: the
    mean of each signal's fraction below it, so that each signal counts the
    same whatever its amplitude (Doppler's RMSE is a tenth of Blocks')."""
    return float(np.mean([1 - cells[s] / baseline[s] for s in SIGNALS]))


def print_table(analysis, table, rows, seeds):
    baseline = table[BASELINE]
    print(f"### {analysis}")
    print()
    print(f"| RMSE, mean of {len(seeds)} seeds | " + " | ".join(SIGNALS) + " | mean | below " + BASELINE + " |")
    print("|---|" + "---|" * (len(SIGNALS) + 2))
    for row in rows:
        cells = " | ".join(f"{table[row][s]:.4f}" for s in SIGNALS)
        print(f"| {row} | {cells} | {mean_over_signals(table[row]):.4f} | {mean_below(table[row], baseline):+.1%} |")
    print()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("cli", nargs="?", default=os.path.join(ROOT, "build", "cli", "wavelet-cli"))
    parser.add_argument("--seeds", type=int, default=10)
    parser.add_argument("--jobs", type=int, default=2)
    arguments = parser.parse_args()
    if not os.path.exists(arguments.cli):
        sys.exit(f"no wavelet-cli at {arguments.cli}; build it or pass its path")
    seeds = range(arguments.seeds)
    tables, orders = measure(arguments.cli, seeds, arguments.jobs)
    for analysis, *_ in ANALYSES:
        print_table(analysis, tables[analysis], orders[analysis], seeds)

    table = tables[GOAL_ANALYSIS]
    baseline = table[BASELINE]
    all_shift_rows = [row for row in orders[GOAL_ANALYSIS] if row.endswith("all shifts") and row != BASELINE]
    best = max(all_shift_rows, key=lambda row: mean_below(table[row], baseline))
    below = {s: 1 - table[best][s] / baseline[s] for s in SIGNALS}
    below_mean = mean_below(table[best], baseline)
    ebayes_wins = [s for s in SIGNALS if table["ebayes"][s] <= table["bayes soft"][s]]
    peer = table["skimage bayes soft db4 (peer)"]
    # The rows the earlier goal named; the newer rules' rows are in the table.
    threshold_rows = ["universal soft", "universal hard", "bayes soft", "bayes soft, 32 shifts", BASELINE,
                      "bayes soft, all shifts"]
    goals = {
        f"the best rule with all shifts ({best}) at least 5% below {BASELINE} on every signal":
            all(below[s] >= 0.05 for s in SIGNALS),
        f"the best rule with all shifts ({best}) at least 8% below {BASELINE} on the four signals' mean":
            below_mean >= 0.08,
        "ebayes with one shift no worse than bayes soft with one shift on 3 of 4 signals":
            len(ebayes_wins) >= 3,
        "bayes soft within 2% of the peer": all(table["bayes soft"][s] <= 1.02 * peer[s] for s in SIGNALS),
        "32 shifts at least 5% below the peer":
            all(table["bayes soft, 32 shifts"][s] <= 0.95 * peer[s] for s in SIGNALS),
        "universal hard, all shifts at least 25% below the peer (10% on HeaviSine)":
            all(baseline[s] <= (1 - ALL_SHIFTS_BELOW_PEER[s]) * peer[s] for s in SIGNALS),
        "universal and bayes rows below none":
            all(table[row][s] < table["none"][s] for row in threshold_rows for s in SIGNALS),
    }
    print(f"At {GOAL_ANALYSIS}:")
    print(f"- best rule with all shifts: {best}, below {BASELINE}: " +
          ", ".join(f"{s} {below[s]:.1%}" for s in SIGNALS) + f", mean {below_mean:.1%}")
    for s in SIGNALS:
        best_here = min(all_shift_rows, key=lambda row: table[row][s])
        print(f"- best with all shifts on {s}: {best_here}, {1 - table[best_here][s] / baseline[s]:.1%} below")
    print("- ebayes vs bayes soft, one shift: " +
          ", ".join(f"{s} {table['ebayes'][s] / table['bayes soft'][s] - 1:+.1%}" for s in SIGNALS))
    print("- universal hard, all shifts below the peer: " +
          ", ".join(f"{s} {1 - baseline[s] / peer[s]:.0%} (goal {ALL_SHIFTS_BELOW_PEER[s]:.0%})" for s in SIGNALS))
    print()
    for goal, met in goals.items():
        print(f"{'met' if met else 'MISSED'}: {goal}")
    return 0 if all(goals.values()) else 1


if __name__ == "__main__":
    sys.exit(main())
