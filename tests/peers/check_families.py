#!/usr/bin/python3
"""The engine's decompositions of every family and order against PyWavelets.

    check_families.py path/to/family_probe

For db1-10, sym2-10 and coif1-5, and two random signals (1024 samples, and
768 = 96 * 8, whose factor 3 still halves evenly for 3 levels), the probe
prints the engine's filter, its 3-level decomposition and its keep-all
rebuild, which are compared with pywt.wavedec(mode='periodization').

The engine's convention. Its filter h is PyWavelets' rec_lo (dec_lo
reversed), and its high-pass g[t] = (-1)^t h[L-1-t] is rec_hi. Its window for
output i starts at sample 2i, where PyWavelets' ends there, so the two differ
by a circular shift, the same at every level: with K = L/2 and y the signal
rotated right by K - 1 samples (y[t] = x[t - (K-1)]),

    engine level k coefficient i == pywt level k coefficient (i + K - 1) mod n_k

for the approximation and every detail (n_k = n / 2^k; 2^levels divides n).

Three checks, each against M = max |x|:
  same transform   pywt.wavedec with a Wavelet built from the probe's own taps
                   (rec_lo = h): within 1e-12 M. This is the convention, the
                   shift and the engine's arithmetic, whatever the tables.
  named wavelet    pywt.wavedec(y, 'dbN' | 'symN' | 'coifN'): the tables differ
                   (the engine's Daubechies table has 14 published decimals,
                   off by up to 2.6e-11 from the exact filters; PyWavelets'
                   symlets are off by up to 3.6e-12 from the exact ones the
                   engine's derivation gives), so the bound adds what a tap
                   difference D = ||h - rec_lo||_1 can do over k levels,
                   k D ||h||_1^(k-1) M, to 1e-12 M.
  keep-all rebuild Reconstruct gives x back within 1e-12 M, plus, for the
                   Daubechies table, 2 k E M with E the table's orthonormality
                   defect (sum over even shifts of |sum h[t] h[t+2m] - delta|),
                   which no rebuild can undo.
"""
import subprocess
import sys

try:
    import numpy as np
    import pywt
except ImportError as missing:
    sys.exit(f"check_families.py needs numpy and PyWavelets (Debian: python3-numpy python3-pywt): {missing}")

LEVELS = 3
LENGTHS = (1024, 768)
FAMILIES = (("db", range(1, 11)), ("sym", range(2, 11)), ("coif", range(1, 6)))


def run_probe(probe, family, order, x):
    text = " ".join(repr(float(v)) for v in x)
    done = subprocess.run([probe, family, str(order), str(LEVELS)], input=text, capture_output=True, text=True)
    if done.returncode != 0:
        sys.exit(f"family_probe {family} {order} failed: {done.stderr.strip()}")
    lines = {}
    for line in done.stdout.splitlines():
        tag, *values = line.split(" ")
        lines[tag] = np.array([float(v) for v in values])
    return lines


def own_wavelet(h):
    g = np.array([(-1) ** t * h[len(h) - 1 - t] for t in range(len(h))])
    return pywt.Wavelet("engine", filter_bank=(h[::-1], g[::-1], h, g))


def engine_order(coefficients, shift):
    """pywt's [cA_L, cD_L, .., cD_1] as the engine's A, D1 .. DL, each rotated by the rule."""
    return [np.roll(coefficients[0], -shift)] + [np.roll(c, -shift) for c in coefficients[:0:-1]]


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: check_families.py path/to/family_probe")
    probe = sys.argv[1]
    rng = np.random.default_rng(20240611)
    failures = []
    worst = {}  # family -> [same transform, named, rebuild, named bound], relative to M
    for n in LENGTHS:
        x = rng.uniform(-1.0, 1.0, n) * 3.5
        m = np.max(np.abs(x))
        for family, orders in FAMILIES:
            for order in orders:
                name = f"{family}{order}"
                got = run_probe(probe, family, order, x)
                h = got["filter"]
                shift = len(h) // 2 - 1
                y = np.roll(x, shift)
                ours = [got["A"]] + [got[f"D{k}"] for k in range(1, LEVELS + 1)]

                same = engine_order(pywt.wavedec(y, own_wavelet(h), mode="periodization", level=LEVELS), shift)
                same_off = max(np.max(np.abs(a - b)) for a, b in zip(ours, same)) / m

                peer = np.array(pywt.Wavelet(name).rec_lo)
                tap_difference = np.sum(np.abs(h - peer))
                named_bound = 1e-12 + LEVELS * tap_difference * np.sum(np.abs(h)) ** (LEVELS - 1)
                named = engine_order(pywt.wavedec(y, name, mode="periodization", level=LEVELS), shift)
                named_off = max(np.max(np.abs(a - b)) for a, b in zip(ours, named)) / m

                defect = 0.0
                if family == "db":
                    for s in range(0, len(h), 2):
                        c = np.dot(h[: len(h) - s], h[s:]) - (1.0 if s == 0 else 0.0)
                        defect += abs(c) if s == 0 else 2 * abs(c)
                rebuild_bound = 1e-12 + 2 * LEVELS * defect
                rebuild_off = np.max(np.abs(got["R"] - x)) / m

                for what, off, bound in (("same transform", same_off, 1e-12), ("named wavelet", named_off, named_bound),
                                         ("keep-all rebuild", rebuild_off, rebuild_bound)):
                    if not off <= bound:
                        failures.append(f"{name}, {n} samples: {what} off by {off:.3g} M, allowed {bound:.3g} M")
                w = worst.setdefault(family, [0.0, 0.0, 0.0, 0.0])
                w[0] = max(w[0], same_off)
                w[1] = max(w[1], named_off)
                w[2] = max(w[2], rebuild_off)
                w[3] = max(w[3], named_bound)

    print(f"{LEVELS} levels, lengths {LENGTHS}; largest deviations relative to max |x|:")
    print("family  same transform  named wavelet (bound)     keep-all rebuild")
    for family, (same_off, named_off, rebuild_off, named_bound) in worst.items():
        print(f"{family:6}  {same_off:14.3g}  {named_off:9.3g} ({named_bound:9.3g})  {rebuild_off:16.3g}")
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
