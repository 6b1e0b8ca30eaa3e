#!/usr/bin/python3
"""The engine's extension modes against PyWavelets' wavedec and waverec.

    check_modes.py path/to/family_probe

For every extension mode, a few orders of each family (the longest filters
db10, sym10 and coif5 among them), signals of 1, 2, 5, F - 1, an odd and an
even length above F and 1000 samples, and level counts 1, 2 and the deepest
the engine allows, the probe prints the engine's decomposition and keep-all
rebuild. In these modes the engine's levels are pywt.wavedec(x, w, mode=M,
level=L) index for index, with the same lengths (no shift, unlike
periodization: check_families.py).

Tolerances are relative to X, the largest magnitude any level reads through
the extension (the signal's for most modes; smooth and antireflect continue a
short signal far beyond its range):
  lengths          every vector as long as PyWavelets' and deepest the
                   engine's rule: level 1 splits any signal of one sample or
                   more, a deeper level an approximation at least as long as
                   the filter.
  same transform   wavedec with a Wavelet built from the probe's own taps:
                   within 1e-12 X ||h||_1^(k-1) at level k, rounding only
                   (PyWavelets sums in double, the engine in 80 bits).
  named wavelet    wavedec with 'dbN' | 'symN' | 'coifN': the tables differ
                   (check_families.py gives the figures), so the bound adds
                   k D ||h||_1^(k-1) X, D = ||h - rec_lo||_1.
  same rebuild     waverec of the engine's own coefficients with its own taps,
                   trimmed to the signal's length (waverec returns one sample
                   more for some odd lengths): the engine's Reconstruct within
                   1e-12 X ||h||_1^L.
  keep-all rebuild Reconstruct gives x back within 1e-12 X plus, for the
                   Daubechies table, 2 L E X with E its orthonormality defect.

PyWavelets 1.1.1's own transform does not return for a one-sample signal in
reflect and antireflect (their reflection has period 2(n - 1) = 0); there the
reference is the transform over pywt.pad's extension (the sample repeated),
the same window sums that every other case is checked to agree with.
"""
import subprocess
import sys
import warnings

try:
    import numpy as np
    import pywt
except ImportError as missing:
    sys.exit(f"check_modes.py needs numpy and PyWavelets (Debian: python3-numpy python3-pywt): {missing}")

MODES = ("symmetric", "reflect", "zero", "constant", "smooth", "periodic", "antisymmetric", "antireflect")
FILTERS = (("db", (1, 4, 10)), ("sym", (2, 6, 10)), ("coif", (1, 3, 5)))


def run_probe(probe, family, order, levels, mode, x):
    text = " ".join(repr(float(v)) for v in x)
    done = subprocess.run([probe, family, str(order), str(levels), mode], input=text, capture_output=True, text=True)
    if done.returncode != 0:
        sys.exit(f"family_probe {family} {order} {levels} {mode} failed: {done.stderr.strip()}")
    lines = {}
    for line in done.stdout.splitlines():
        tag, *values = line.split(" ")
        lines[tag] = np.array([float(v) for v in values])
    return lines


def own_wavelet(h):
    g = np.array([(-1) ** t * h[len(h) - 1 - t] for t in range(len(h))])
    return pywt.Wavelet("engine", filter_bank=(h[::-1], g[::-1], h, g)), g


def extension(a, F, mode):
    """e[t] = ext(a)[t - (F - 2)], t = 0 .. 2N + F - 3, N = floor((m + F - 1) / 2), as PyWavelets' own
    transform reads it: dwt with a filter of one unit tap k gives e[2o + k] as coefficient o. pywt.pad
    is not the reference: it fails for smooth with one sample. Only where that transform does not
    return (one sample in reflect and antireflect) is it pywt.pad's extension."""
    N = (len(a) + F - 1) // 2
    if len(a) == 1 and mode in ("reflect", "antireflect"):
        return pywt.pad(a, (F - 2, 2 * N - len(a)), mode), N
    e = np.empty(2 * N + F - 2)
    for k in range(F):
        unit = np.zeros(F)
        unit[k] = 1.0
        e[k:k + 2 * N:2] = pywt.dwt(a, pywt.Wavelet("unit", filter_bank=(unit[::-1], unit[::-1], unit, unit)),
                                    mode=mode)[0]
    return e, N


def dwt_by_extension(a, h, g, mode):
    e, N = extension(a, len(h), mode)
    windows = np.array([e[2 * o:2 * o + len(h)] for o in range(N)])
    return windows @ h, windows @ g


def deepest_by_rule(n, F):
    if n == 0:
        return 0
    levels, length = 1, (n + F - 1) // 2
    while length >= F:
        levels, length = levels + 1, (length + F - 1) // 2
    return levels


def reference(x, wavelet, h, g, mode, levels):
    """wavedec's [cA_L, cD_L, .., cD_1], and X for these levels."""
    a, details, largest = x, [], 0.0
    for _ in range(levels):
        largest = max(largest, np.max(np.abs(extension(a, len(h), mode)[0])))
        a, d = dwt_by_extension(a, h, g, mode)
        details.append(d)
    if len(x) == 1 and mode in ("reflect", "antireflect"):
        return [a] + details[::-1], largest
    return pywt.wavedec(x, wavelet, mode=mode, level=levels), largest


def check_case(probe, family, order, levels, mode, x, peer, worst):
    """The failures of one case; `worst` keeps the largest deviations per mode."""
    name, n, F = f"{family}{order}", len(x), len(peer)
    where = f"{name}, {mode}, {n} samples, {levels} levels"
    got = run_probe(probe, family, order, levels, mode, x)
    h = got["filter"]
    wavelet, g = own_wavelet(h)
    ours = [got["A"]] + [got[f"D{k}"] for k in range(levels, 0, -1)]
    same, X = reference(x, wavelet, h, g, mode, levels)
    if [len(c) for c in ours] != [len(c) for c in same]:
        return [f"{where}: lengths {[len(c) for c in ours]}, PyWavelets {[len(c) for c in same]}"]
    taps = np.sum(np.abs(h))
    same_bound = 1e-12 * taps ** (levels - 1)
    same_off = max(np.max(np.abs(a - b)) for a, b in zip(ours, same)) / X

    named_bound = same_bound + levels * np.sum(np.abs(h - peer)) * taps ** (levels - 1)
    named, _ = reference(x, pywt.Wavelet(name), peer, own_wavelet(peer)[1], mode, levels)
    named_off = max(np.max(np.abs(a - b)) for a, b in zip(ours, named)) / X

    rebuild_bound = 1e-12 * taps ** levels
    rebuild_off = np.max(np.abs(got["R"] - pywt.waverec(ours, wavelet, mode=mode)[:n])) / X

    defect = 0.0
    if family == "db":
        for s in range(0, F, 2):
            c = np.dot(h[: F - s], h[s:]) - (1.0 if s == 0 else 0.0)
            defect += abs(c) if s == 0 else 2 * abs(c)
    keep_bound = 1e-12 + 2 * levels * defect
    keep_off = np.max(np.abs(got["R"] - x)) / X

    failures = []
    offs = (same_off, named_off, rebuild_off, keep_off)
    for what, off, bound in zip(("same transform", "named wavelet", "same rebuild", "keep-all rebuild"), offs,
                                (same_bound, named_bound, rebuild_bound, keep_bound)):
        if not off <= bound:
            failures.append(f"{where}: {what} off by {off:.3g} X, allowed {bound:.3g} X")
    w = worst.setdefault(mode, [0.0, 0.0, 0.0, 0.0])
    for i, off in enumerate(offs):
        w[i] = max(w[i], off)
    return failures


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: check_modes.py path/to/family_probe")
    probe = sys.argv[1]
    warnings.simplefilter("ignore")  # wavedec warns of levels deeper than its own limit
    rng = np.random.default_rng(20261218)
    failures = []
    worst = {}  # mode -> [same transform, named, same rebuild, keep-all rebuild], relative to X
    cases = 0
    for family, orders in FILTERS:
        for order in orders:
            name = f"{family}{order}"
            peer = np.array(pywt.Wavelet(name).rec_lo)
            F = len(peer)
            for n in sorted({1, 2, 5, F - 1, F + 3, F + 6, 1000}):
                x = rng.uniform(-1.0, 1.0, n) * 3.5
                for mode in MODES:
                    deepest = int(run_probe(probe, family, order, 1, mode, x)["deepest"][0])
                    if deepest != deepest_by_rule(n, F):
                        failures.append(f"{name}, {mode}, {n} samples: deepest {deepest}, "
                                        f"the rule gives {deepest_by_rule(n, F)}")
                    for levels in sorted({1, min(2, deepest), deepest}):
                        cases += 1
                        failures += check_case(probe, family, order, levels, mode, x, peer, worst)
    print(f"{cases} cases; largest deviations relative to X:")
    print("mode           same transform  named wavelet  same rebuild  keep-all rebuild")
    for mode, (same_off, named_off, rebuild_off, keep_off) in worst.items():
        print(f"{mode:13}  {same_off:14.3g}  {named_off:13.3g}  {rebuild_off:12.3g}  {keep_off:16.3g}")
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
