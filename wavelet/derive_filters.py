#!/usr/bin/python3
"""Derives the symlet and coiflet low-pass filters of wavelet/WavUtils.cpp.

    derive_filters.py            prints the two C++ tables
    derive_filters.py --check F  exits 1 unless the tables in F are these, bit for bit

Standard library and mpmath only. Every filter is computed with 60 significant
digits, checked against its defining equations to 1e-45, and written as the
double nearest to it, in 17 significant digits (which read back as that very
double). The taps are the orthonormal filter h (sum sqrt(2), unit energy),
in the order of the engine's Daubechies table: h[0] is the tap that
AnalysisStep applies to the first sample of a window, so the Daubechies filter
(the minimum-phase one) starts with its largest-energy taps, as PyWavelets'
rec_lo does.

Symlets, order N = 2..10 (2N taps). The Daubechies polynomial
    P(y) = sum_{k<N} C(N-1+k, k) y^k
defines every orthonormal filter with N vanishing moments:
    h(z) = sqrt(2) ((1 + 1/z)/2)^N Q(z),  Q(z) Q(1/z) = P((2 - z - 1/z)/4).
Each root y of P gives a pair of roots z, 1/z (z + 1/z = 2 - 4y) of which Q
takes one; a conjugate pair of y takes both inner or both outer roots, so Q
stays real. Daubechies' filter takes every inner root (minimum phase). The
symlet takes, among all these choices, the one whose phase is closest to
linear: with the phase of each root's factor split into its linear part
(-w for an outer root, 0 for an inner one) and the rest, the choice minimises
the largest |sum of the rests| over w in [0, pi] (on a grid of 2001 points,
in double precision: the choices differ by 0.05 rad or more, so the grid
cannot mistake one for another). A choice and its complement (every root
swapped) are the filter and its mirror image, equally far from linear phase;
of the two, the table keeps the orientation of the published symlet tables
(PyWavelets' symN rec_lo), which is no rule of the roots: the centre of
energy sum t h[t]^2 lies in the first half of the filter for orders 2, 3 and
7, in the second half for the others (SYMLETS_CENTRED_EARLY).

Coiflets, order N = 1..5 (6N taps), the solution near the published one of
    sum_t h[t] = sqrt(2),   sum_t h[t] h[t + 2m] = delta(m)   (m = 0 .. 3N-1),
    sum_t (-1)^t t^p h[t] = 0          (p = 1 .. 2N-1: with the above, the
                                        wavelet has 2N vanishing moments),
    sum_t (t - 2N)^p h[t] = 0          (p = 1 .. 2N-1: the scaling function's
                                        moments about its centre, 2N),
found by mpmath's Newton solver (findroot, which takes the least-squares step
of this overdetermined but consistent system) from a start of 5 significant
digits (COIFLET_STARTS, rounded from PyWavelets' coifN rec_lo): every digit
beyond those comes from the solve.
"""
import cmath
import itertools
import math
import re
import sys

import mpmath as mp

mp.mp.dps = 60
TOLERANCE = mp.mpf(10) ** -45

SYMLET_ORDERS = range(2, 11)
COIFLET_ORDERS = range(1, 6)
SYMLETS_CENTRED_EARLY = {2, 3, 7}

COIFLET_STARTS = {
    1: "-0.072733 0.3379 0.85257 0.38486 -0.072733 -0.015656",
    2: "0.016387 -0.041465 -0.067373 0.38611 0.81272 0.41701 -0.076489 -0.059434 0.02368 0.0056114 -0.0018232"
    " -0.00072055",
    3: "-0.0037935 0.0077826 0.023453 -0.065772 -0.061123 0.40518 0.79378 0.42848 -0.0718 -0.082302 0.034555"
    " 0.015881 -0.009008 -0.0025745 0.0011175 0.00046622 -7.0983e-05 -3.46e-05",
    4: "0.00089231 -0.0016295 -0.0073462 0.016069 0.026682 -0.081267 -0.056077 0.41531 0.78224 0.43439"
    " -0.066627 -0.09622 0.039334 0.025082 -0.015212 -0.0056583 0.0037514 0.0012666 -0.00058902 -0.00025997"
    " 6.2339e-05 3.123e-05 -3.2596e-06 -1.785e-06",
    5: "-0.00021208 0.00035858 0.0021783 -0.0041593 -0.010132 0.023408 0.02817 -0.091922 -0.052047 0.42157"
    " 0.77429 0.43798 -0.062038 -0.10556 0.041288 0.032675 -0.019758 -0.0091595 0.0067615 0.0024316"
    " -0.0016616 -0.00063756 0.00030186 0.00014036 -4.122e-05 -2.127e-05 3.7007e-06 2.0612e-06 -1.6238e-07"
    " -9.604e-08",
}


def daubechies_root_groups(n):
    """The inner roots z (|z| < 1) of Q, grouped as Q must take them: one for
    a real root y of P, two (conjugates) for a conjugate pair of y."""
    if n == 1:
        return []
    p = [mp.binomial(n - 1 + k, k) for k in range(n)]
    groups = []
    for y in mp.polyroots(list(reversed(p)), maxsteps=500, extraprec=400):
        if abs(mp.im(y)) < TOLERANCE:
            ys = [mp.re(y)]
        elif mp.im(y) > 0:
            ys = [y, mp.conj(y)]
        else:
            continue
        group = []
        for yk in ys:
            s = 2 - 4 * yk
            z = (s - mp.sqrt(s * s - 4)) / 2
            group.append(z if abs(z) < 1 else 1 / z)
        groups.append(group)
    return groups


def filter_from_roots(n, roots):
    """sqrt(2)-normalised coefficients of (1 + 1/z)^n prod (1 - r/z), in powers of 1/z."""
    poly = [mp.mpc(1)]
    for r in [-1] * n + roots:
        poly = [a - r * b for a, b in zip(poly + [0], [0] + poly)]
    h = [mp.re(c) for c in poly]
    total = mp.fsum(h)
    return [c * mp.sqrt(2) / total for c in h]


def phase_nonlinearity(roots):
    """max over w in [0, pi] of |phase of prod (1 - r e^-iw) less its linear part|."""
    worst = 0.0
    for i in range(2001):
        w = math.pi * i / 2000
        rest = 0.0
        for r in roots:
            r = complex(r)
            if abs(r) < 1:
                rest += cmath.phase(1 - r * cmath.exp(-1j * w))
            else:
                rest += cmath.phase(1 - cmath.exp(1j * w) / r)
        worst = max(worst, abs(rest))
    return worst


def energy_centre(h):
    return mp.fsum(t * c * c for t, c in enumerate(h))


def symlet(n):
    groups = daubechies_root_groups(n)
    best = None
    # The first group's choice is fixed: the other one gives the mirror images.
    for flips in itertools.product([False, True], repeat=max(len(groups) - 1, 0)):
        roots = list(groups[0]) if groups else []
        for flip, group in zip(flips, groups[1:]):
            roots += [1 / z for z in group] if flip else group
        score = phase_nonlinearity(roots)
        if best is None or score < best[0]:
            best = (score, roots)
    h = filter_from_roots(n, best[1])
    early = energy_centre(h) < mp.mpf(len(h) - 1) / 2
    if early != (n in SYMLETS_CENTRED_EARLY):
        h = h[::-1]
    return h


def coiflet_equations(n):
    """The coiflet equations as functions of the 6N taps, and their Jacobian
    (exact: Newton converges quadratically, where a numerical one would not).

    sum h = sqrt(2) is left out of the system: at the solution its gradient
    is a combination of the orthogonality ones (orthonormality alone gives
    |H(0)|^2 + |H(pi)|^2 = 2), so with it the Jacobian is singular and Newton
    crawls. The wavelet's moment p = 0, sum (-1)^t h[t] = 0, takes its place:
    with orthonormality it gives sum h = +-sqrt(2), and the start picks +."""
    length = 6 * n
    alternating = [[(-1) ** t * mp.mpf(t) ** p for t in range(length)] for p in range(0, 2 * n)]
    centred = [[mp.mpf(t - 2 * n) ** p for t in range(length)] for p in range(1, 2 * n)]
    # Each moment row scaled to a largest weight of 1, for the conditioning
    # of the least-squares step (its weights grow as length^p).
    alternating = [[w / max(abs(v) for v in row) for w in row] for row in alternating]
    centred = [[w / max(abs(v) for v in row) for w in row] for row in centred]

    def equations(*h):
        eqs = []
        for m in range(3 * n):
            eqs.append(mp.fsum(h[t] * h[t + 2 * m] for t in range(length - 2 * m)) - (1 if m == 0 else 0))
        for weights in alternating + centred:
            eqs.append(mp.fdot(weights, h))
        return eqs

    def jacobian(*h):
        rows = []
        for m in range(3 * n):
            rows.append([(h[k + 2 * m] if k + 2 * m < length else 0) + (h[k - 2 * m] if k >= 2 * m else 0)
                         for k in range(length)])
        rows += alternating + centred
        return mp.matrix(rows)

    return equations, jacobian


def coiflet(n):
    start = [mp.mpf(v) for v in COIFLET_STARTS[n].split()]
    assert len(start) == 6 * n
    equations, jacobian = coiflet_equations(n)
    solution = mp.findroot(equations, start, J=jacobian, tol=mp.mpf(10) ** -100, maxsteps=50, verify=False)
    return [solution[i] for i in range(6 * n)]


def check_daubechies_properties(name, h, moments):
    """The properties every filter here has, to TOLERANCE."""
    length = len(h)
    residuals = [mp.fsum(h) - mp.sqrt(2)]
    residuals += [mp.fsum(h[t] * h[t + 2 * m] for t in range(length - 2 * m)) - (m == 0) for m in range(length // 2)]
    residuals += [mp.fsum((-1) ** t * mp.mpf(t) ** p * h[t] for t in range(length)) for p in range(moments)]
    worst = max(abs(r) for r in residuals)
    if worst > TOLERANCE:
        sys.exit(f"{name}: a defining equation is off by {mp.nstr(worst, 3)}")


def nearest_double_text(x):
    d = float(x)  # mpmath rounds to the nearest double
    text = "%.17g" % d
    assert float(text) == d
    return text


def derived_tables():
    """name -> list of 17-digit texts."""
    tables = {}
    for n in SYMLET_ORDERS:
        h = symlet(n)
        check_daubechies_properties(f"sym{n}", h, n)
        tables[f"kSymlet{n}"] = [nearest_double_text(c) for c in h]
    for n in COIFLET_ORDERS:
        h = coiflet(n)
        check_daubechies_properties(f"coif{n}", h, 2 * n)
        worst = max(abs(e) for e in coiflet_equations(n)[0](*h))
        if worst > TOLERANCE:
            sys.exit(f"coif{n}: a defining equation is off by {mp.nstr(worst, 3)}")
        tables[f"kCoiflet{n}"] = [nearest_double_text(c) for c in h]
    return tables


def cpp_text(tables):
    lines = []
    for name, taps in tables.items():
        lines.append(f"constexpr double {name}[] = {{{', '.join(taps)}}};")
    return "\n".join(lines)


def check(path, tables):
    source = open(path, encoding="utf-8").read()
    failed = False
    for name, taps in tables.items():
        found = re.search(r"constexpr double " + name + r"\[\] = \{([^}]*)\};", source)
        if not found:
            print(f"{path}: no table {name}")
            failed = True
            continue
        written = [float(v) for v in found.group(1).replace("\n", " ").split(",") if v.strip()]
        if written != [float(v) for v in taps]:
            print(f"{path}: {name} is not the derived filter")
            failed = True
    return 1 if failed else 0


def main():
    tables = derived_tables()
    if len(sys.argv) == 3 and sys.argv[1] == "--check":
        sys.exit(check(sys.argv[2], tables))
    if len(sys.argv) != 1:
        sys.exit(__doc__)
    print(cpp_text(tables))


if __name__ == "__main__":
    main()
