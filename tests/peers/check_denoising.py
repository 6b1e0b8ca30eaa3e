#!/usr/bin/python3
"""The denoising rules (workflow/Denoising.h) against PyWavelets and numpy.

    check_denoising.py path/to/denoising_probe

Feeds the probe coefficient sets -- the details of noisy test signals from
pywt.wavedec with db4 (odd and even counts), and small sets made for the
edges: thresholds equal to a coefficient's magnitude, zeros and negative
zeros, huge and subnormal values, an infinite threshold -- and compares every
number it prints with its peer, bit for bit unless said otherwise below:

  noise estimate  np.median(np.abs(d1)) / 0.6745.
                  One deliberate difference: where the two middle values of an
                  even count add up beyond the largest double, numpy's mean is
                  inf, ours halves them first (a/2 + b/2); that case is checked
                  against that sum.
  Universal       sigma * sqrt(2 * log(n)) in float64, in this order, with the
                  C library's log (math.log), which std::log is. numpy's np.log
                  is not the same function on x86-64 machines with AVX-512: its
                  vector log misses the correctly rounded result by one unit in
                  the last place for about one argument in five, where the C
                  library's is correctly rounded (all but 1 of n = 2 .. 20000).
                  So the formula with np.log may differ in the last bit; those
                  cases are listed, not failed.
  BayesShrink     the mean of d^2 formed as ours is: each square and the
                  running sum in np.longdouble (x87 extended, as `Extended`),
                  added in order (np.cumsum, where np.sum would pair), divided
                  by the count there and rounded to float64 once; the rest in
                  float64 as the declaration states. Where the mean square
                  or sigma^2 is neither 0 nor a normal float64 (the huge and
                  subnormal sets), that float64 part runs on values scaled by
                  a power of two and is scaled back, as declared: numpy's
                  plain float64 formula gives nan or inf there.
  hard            pywt.threshold(d, t', 'hard') with t' the next double above t.
                  PyWavelets keeps |d| >= t, ours keeps |d| > t only (a
                  coefficient at the threshold goes); for doubles |d| > t is
                  |d| >= t', so the peer with t' must agree bit for bit, and
                  with t itself it may differ only where |d| == t.
  Minimax         sigma * (0.3936 + 0.1829 * log2(n)) for n > 32, else 0, in
                  float64 with math.log2 (the C library's), the product on
                  sigma scaled to [1, 2) and scaled back, as declared (which
                  is the plain product wherever that is a normal float64).
  SURE            no peer library has the hybrid rule, so numpy restates its
                  definition as declared: x = |d| * (1 / sigma), x^2, the sums
                  (in ascending order, np.cumsum), u, eta and m risk_j in
                  np.longdouble (x87 extended, as `Extended`), r rounded to
                  float64 and multiplied as Minimax's product. Bit for bit.
  FDR             numpy restates it too: p = math.erfc(|d| / sigma / sqrt 2)
                  (the C library's erfc), sorted, k the largest i with p_(i)
                  <= i q / m in float64, t = sigma * -Q(k q / (2m)), with Q
                  the quantile of Python's statistics.NormalDist (Wichura's
                  AS241, no scipy needed) and ours Acklam's refined, each
                  within about 1.6 units in the last place of the exact
                  quantile: within 8 units of each other (at most 4 seen;
                  a quarter bit for bit), zeroed levels exactly.
  soft            sign(d) * max(|d| - t, 0) in numpy, bit for bit: the value our
                  contract states, correctly rounded (one rounding, in |d| - t).
                  PyWavelets forms it as d * max(1 - t/|d|, 0): three roundings,
                  and 1 - t/|d| cancels near the threshold, so a small result
                  may be off by thousands of its units in the last place (half
                  the nonzero values here differ, none by more than eps |d|).
                  Against pywt.threshold(d, t, 'soft') the check is
                  |ours - peer| <= 2 eps |d| + the least subnormal (its error is
                  at most about 3 eps/2 |d|, ours eps/2 |d|, plus the rounding of
                  a subnormal product); where t = 0 and d = 0 the peer's 0/0
                  gives nan and ours 0, so those are left out.
"""
import math
import statistics
import subprocess
import sys

try:
    import numpy as np
    import pywt
except ImportError as missing:
    sys.exit(f"check_denoising.py needs numpy and PyWavelets (Debian: python3-numpy python3-pywt): {missing}")

EPS = np.finfo(np.float64).eps
TINY = np.nextafter(0.0, 1.0)
MAD_RATIO = 0.6745
PROBE_LINES = 8


class Case:
    def __init__(self, name, n, t, finest, level, overflowing_median=False):
        self.name = name
        self.n = n
        self.t = float(t)
        self.finest = np.asarray(finest, dtype=np.float64)
        self.level = np.asarray(level, dtype=np.float64)
        self.overflowing_median = overflowing_median


def bits(values):
    return np.asarray(values, dtype=np.float64).reshape(-1).view(np.uint64)


def noise_sigma(finest, overflowing_median):
    if not overflowing_median:
        return np.median(np.abs(finest)) / MAD_RATIO
    magnitudes = np.sort(np.abs(finest))
    below, above = magnitudes[len(magnitudes) // 2 - 1], magnitudes[len(magnitudes) // 2]
    assert len(magnitudes) % 2 == 0 and np.isinf(np.median(magnitudes)), "the case must overflow numpy's mean"
    return (below / 2 + above / 2) / MAD_RATIO


def universal(sigma, n, log):
    if n <= 1:
        return np.float64(0.0)
    return sigma * np.sqrt(np.float64(2.0) * np.float64(log(n)))


def bayes_shrink_formula(mean_square, sigma):
    variance = sigma * sigma
    excess = mean_square - variance
    signal_sigma = np.sqrt(excess if not excess < 0.0 else np.float64(0.0))
    if signal_sigma == 0:
        return np.float64(np.inf)
    return variance / signal_sigma


def fits_normal_double(x):
    return x == 0 or np.finfo(np.float64).tiny <= x <= np.finfo(np.float64).max


def bayes_shrink(level, sigma):
    if np.isinf(sigma):
        return np.float64(np.inf)
    extended = level.astype(np.longdouble)
    total = np.cumsum(extended * extended)[-1] if len(level) else np.longdouble(0)
    mean_square = total / np.longdouble(len(level)) if len(level) else np.longdouble(0)
    if fits_normal_double(mean_square) and fits_normal_double(np.longdouble(sigma) * np.longdouble(sigma)):
        return bayes_shrink_formula(np.float64(mean_square), sigma)
    largest = max(sigma, np.max(np.abs(level))) if len(level) else sigma
    exponent = int(np.frexp(largest)[1]) - 1
    scaled = bayes_shrink_formula(np.float64(np.ldexp(mean_square, -2 * exponent)), np.ldexp(sigma, -exponent))
    return np.ldexp(scaled, exponent)


def scaled_product(sigma, r):
    exponent = int(np.frexp(sigma)[1]) - 1
    return np.ldexp(np.ldexp(np.float64(sigma), -exponent) * np.float64(r), exponent)


def sigma_edge(sigma):
    if np.isnan(sigma) or np.isinf(sigma):
        return np.float64(sigma)
    if sigma == 0:
        return np.float64(0.0)
    return None


def minimax(sigma, n):
    edge = sigma_edge(sigma)
    if edge is not None:
        return edge
    if n <= 32:
        return np.float64(0.0)
    return scaled_product(sigma, np.float64(0.3936) + np.float64(0.1829) * np.float64(math.log2(n)))


def sure(level, sigma):
    edge = sigma_edge(sigma)
    if edge is not None:
        return edge
    m = len(level)
    if m == 0:
        return np.float64(0.0)
    x = np.sort(np.abs(level)).astype(np.longdouble) * (np.longdouble(1) / np.longdouble(sigma))
    a = x * x
    count = np.longdouble(m)
    u = np.sqrt(np.longdouble(2) * np.log(count))
    partial = np.cumsum(a)
    spread = (partial[-1] - count) / count
    eta = np.power(np.log2(count), np.longdouble(1.5)) / np.sqrt(count)
    if spread <= eta:
        return scaled_product(sigma, np.float64(u))
    j = np.arange(1, m + 1).astype(np.longdouble)
    risk = count - 2 * j + partial + (count - j) * a  # m risk_j
    best = int(np.argmin(risk))  # the first of least risk
    return scaled_product(sigma, np.float64(min(np.sqrt(a[best]), u)))


def fdr(level, sigma, q):
    edge = sigma_edge(sigma)
    if edge is not None:
        return edge
    m = len(level)
    p = np.sort([math.erfc(abs(float(d)) / float(sigma) / math.sqrt(2)) for d in level])
    passing = [i for i in range(1, m + 1) if p[i - 1] <= float(i) * q / float(m)]
    if not passing:
        return np.float64(np.inf)
    k = passing[-1]
    return scaled_product(sigma, -statistics.NormalDist().inv_cdf(float(k) * q / (2 * float(m))))


def noisy_details(name, length, mode, seed):
    clean = pywt.data.demo_signal(name, length)
    noisy = clean + np.random.default_rng(seed).normal(0.0, np.std(clean) / 7, length)
    return pywt.wavedec(noisy, "db4", mode=mode, level=5)[:0:-1]  # D1 first


def real_cases():
    cases = []
    # Periodization halves 2048 evenly; the symmetric extension of 2048 and
    # 2049 gives odd counts (1027, 517, ...) and even ones (1028, 518, ...).
    for seed, name in enumerate(["Doppler", "Blocks", "Bumps", "HeaviSine"]):
        for length, mode in [(2048, "periodization"), (2048, "symmetric"), (2049, "symmetric")]:
            details = noisy_details(name, length, mode, seed)
            sigma = noise_sigma(details[0], False)
            for k, level in enumerate(details, start=1):
                label = f"{name} {length} {mode} D{k}"
                magnitudes = np.sort(np.abs(level))
                for rule, t in [("universal", universal(sigma, length, math.log)),
                                ("bayes", bayes_shrink(level, sigma)),
                                ("at a coefficient", magnitudes[len(magnitudes) * 4 // 5])]:
                    cases.append(Case(f"{label}, t {rule}", length, t, details[0], level))
    return cases


def edge_cases():
    big, small = 1.7976931348623157e308, 5e-324
    return [
        Case("ties at the threshold", 64, 2.0, [1.0, -2.0, 3.0],
             [2.0, -2.0, 2.0000000000000004, -1.9999999999999998, 3.0, -0.5, 0.0]),
        Case("zeros and negative zeros, t 0", 8, 0.0, [0.0, -0.0, 0.0, -0.0, 1.0],
             [0.0, -0.0, 1.5, -1.5, -0.0, 5e-324, -5e-324]),
        Case("zeros and negative zeros, t 1.5", 8, 1.5, [-0.0, -0.0, 0.0, 2.0],
             [0.0, -0.0, 1.5, -1.5, -0.0, 1.5000000000000002, -7.0]),
        Case("middle values overflow their sum", 1 << 20, 5e307, [1e308, -1.7e308, 9e307, -5e307],
             [1e308, -1.7e308, 3e307, -1e300, big, -big], overflowing_median=True),
        Case("huge values", 1 << 30, 1e307, [1e300, -3e305, 2e306, -1e307, 5e306],
             [big, -big, 1e307, -1.0000000000000002e307, 4e306, 1e308]),
        Case("subnormal values", 1000, 1e-320, [small, -1e-320, 2.5e-310, -1e-300, 1e-310, 3e-321],
             [small, -small, 1e-320, -1e-320, 2e-320, -3.5e-320, 2.2250738585072014e-308, 1e-300]),
        Case("infinite threshold", 100, np.inf, [0.5, -0.25], [1.0, -big, 3.0, 0.0, -0.0]),
        Case("one sample", 1, 0.5, [-3.0], [-3.0]),
        Case("no signal above the noise", 16, 1.0, [4.0, -4.0, 4.0], [1.0, -1.0, 0.5]),
    ]


def probe_text(cases):
    parts = []
    for case in cases:
        parts.append(f"{case.n} {case.t!r}")
        for values in (case.finest, case.level):
            parts.append(f"{len(values)} " + " ".join(repr(float(v)) for v in values))
    return "\n".join(parts) + "\n"


def run_probe(probe, cases):
    done = subprocess.run([probe], input=probe_text(cases), capture_output=True, text=True, check=True)
    lines = done.stdout.splitlines()
    if len(lines) != PROBE_LINES * len(cases):
        sys.exit(f"the probe printed {len(lines)} lines for {len(cases)} cases")
    results = []
    for c in range(len(cases)):
        block = {}
        for line in lines[PROBE_LINES * c:PROBE_LINES * c + PROBE_LINES]:
            key, *numbers = line.split(" ")
            block[key] = np.array([float(v) for v in numbers], dtype=np.float64)
        results.append(block)
    return results


def ulps(a, b):
    return int(abs(np.int64(bits(a)[0]) - np.int64(bits(b)[0])))


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: check_denoising.py path/to/denoising_probe")
    cases = real_cases() + edge_cases()
    results = run_probe(sys.argv[1], cases)
    failures, notes = [], []
    ties = soft_values = soft_off = fdr_levels = fdr_zeroed = 0
    soft_worst = 0.0

    def same(what, case, ours, expected):
        if not np.array_equal(bits(ours), bits(expected)):
            where = np.flatnonzero(bits(ours) != bits(expected))[:3] if np.size(expected) > 1 else [0]
            shown = ", ".join(f"[{i}] {float(np.reshape(ours, -1)[i])!r} != {float(np.reshape(expected, -1)[i])!r}"
                              for i in where)
            failures.append(f"{case.name}: {what}: {shown}")

    with np.errstate(all="ignore"):
        for case, got in zip(cases, results):
            sigma = noise_sigma(case.finest, case.overflowing_median)
            same("noise estimate", case, got["sigma"], sigma)
            same("Universal", case, got["universal"], universal(sigma, case.n, math.log))
            with_np_log = universal(sigma, case.n, np.log)
            if bits(with_np_log)[0] != bits(got["universal"])[0]:
                notes.append(f"{case.name}: Universal with np.log({case.n}) differs by "
                             f"{ulps(with_np_log, got['universal'])} ulp")
            same("BayesShrink", case, got["bayes"], bayes_shrink(case.level, sigma))

            same("Minimax", case, got["minimax"], minimax(sigma, case.n))
            same("SURE", case, got["sure"], sure(case.level, sigma))
            expected_fdr = fdr(case.level, sigma, 0.05)
            if np.isinf(expected_fdr) or expected_fdr == 0 or np.isnan(expected_fdr):
                same("FDR", case, got["fdr"], expected_fdr)
            elif not ulps(got["fdr"], expected_fdr) <= 8:
                failures.append(f"{case.name}: FDR {float(got['fdr'][0])!r} against {float(expected_fdr)!r}")
            fdr_levels += 1
            fdr_zeroed += int(np.isinf(expected_fdr))

            d, t = case.level, case.t
            same("hard (pywt, next double above t)", case, got["hard"],
                 pywt.threshold(d, np.nextafter(t, np.inf), "hard"))
            at_threshold = np.abs(d) == t
            if np.any((bits(pywt.threshold(d, t, "hard")) != bits(got["hard"])) & ~at_threshold):
                failures.append(f"{case.name}: hard differs from pywt at t elsewhere than where |d| == t")
            ties += int(np.count_nonzero(at_threshold & (d != 0)))

            same("soft (sign(d) * max(|d| - t, 0))", case, got["soft"], np.sign(d) * np.maximum(np.abs(d) - t, 0.0))
            peer = pywt.threshold(d, t, "soft")
            compared = ~((d == 0) & (t == 0))
            off = np.abs(got["soft"] - peer)[compared]
            if np.any(~(off <= 2 * EPS * np.abs(d[compared]) + TINY)):
                failures.append(f"{case.name}: soft beyond 2 eps |d| of pywt")
            kept = compared & (got["soft"] != 0)
            soft_values += int(np.count_nonzero(kept))
            soft_off += int(np.count_nonzero(got["soft"][kept] != peer[kept]))
            if np.any(kept):
                soft_worst = max(soft_worst, float(np.max(np.abs(got["soft"] - peer)[kept] / (EPS * np.abs(d[kept])))))

    print(f"{len(cases)} coefficient sets, {sum(len(c.level) for c in cases)} coefficients, "
          f"{ties} nonzero ones at the threshold")
    print(f"soft: {soft_off} of {soft_values} nonzero values differ from pywt.threshold, by at most "
          f"{soft_worst:.2f} eps |d| (its d * (1 - t/|d|) against our correctly rounded |d| - t)")
    print(f"FDR: {fdr_zeroed} of {fdr_levels} levels without a discovery (zeroed)")
    if ties == 0:
        failures.append("no coefficient sat at the threshold: the tie rule went unchecked")
    for note in notes:
        print("note:", note)
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
