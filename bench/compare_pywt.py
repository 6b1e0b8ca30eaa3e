#!/usr/bin/python3
"""Times the engine and PyWavelets side by side on the window's Analyze +
Synthesize path and prints the ratio ours / theirs for each case.

Cases: 2^20 and 2^23 random samples, orders 2 and 10 (db2, db10), level 9,
periodic extension.

  ours:   BM_DecomposeThenReconstructApproximation of bench_wavelet
          (Decompose, then ReconstructApproximation, fresh record each time)
  theirs: pywt.wavedec(x, w, mode='periodization', level=9), then every detail
          array replaced by zeros (np.zeros_like) and pywt.waverec of that
          list: the same approximation-only rebuild. The zeroing is timed, as
          ours is part of ReconstructApproximation.

Both sides report the median of several runs of wall-clock time in one
process; PyWavelets' time at 2^20 samples and above swings with the memory
allocator, so single runs mean little. The cases are interleaved (ours, then
theirs, case by case) so that a busy machine weighs on both alike.

A closing line says whether the goal is met: at 2^20 samples and db10, ours
at most 0.6 of PyWavelets' time, with the ratio.

A second table compares the boundary modes: 10^7 samples, db10, level 9,
Decompose and the keep-all Reconstruct (BM_DecomposeThenReconstructInMode)
against pywt.wavedec and pywt.waverec of every coefficient, in
periodization and in symmetric extension. waverec in symmetric returns one
sample more for some odd lengths; 10^7 is even, so no trim is timed.

Usage: compare_pywt.py [path/to/bench_wavelet] [--runs N]
The binary defaults to build/bench/bench_wavelet under the repository root.
Runs with /usr/bin/python3, where Debian's python3-pywt and numpy live.
"""

import argparse
import json
import pathlib
import statistics
import subprocess
import sys
import time

import numpy as np
import pywt

LEVEL = 9
CASES = [(1 << 20, 2), (1 << 20, 10), (1 << 23, 2), (1 << 23, 10)]
GOAL_CASE = (1 << 20, 10)  # the case with a goal: ours / theirs ...
GOAL_RATIO = 0.6           # ... at most this


def default_binary():
    """The benchmark of the build folder that the README's build makes."""
    return pathlib.Path(__file__).resolve().parent.parent / "build" / "bench" / "bench_wavelet"


def ours_median_ms(binary, n, order, runs, name=None):
    name = name or f"BM_DecomposeThenReconstructApproximation/n:{n}/order:{order}/real_time"
    result = subprocess.run(
        [str(binary), f"--benchmark_filter=^{name}$", "--benchmark_format=json",
         f"--benchmark_repetitions={runs}", "--benchmark_min_time=0.01"],
        check=True, capture_output=True, text=True)
    report = json.loads(result.stdout)
    times = [b["real_time"] for b in report["benchmarks"]
             if b.get("run_type") == "iteration"]
    if not times:
        sys.exit(f"{binary} reported no runs of {name}")
    unit = report["benchmarks"][0]["time_unit"]
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[unit]
    return statistics.median(times) * scale


def theirs_median_ms(n, order, runs):
    x = np.random.default_rng(20240601).uniform(-1.0, 1.0, n)
    wavelet = pywt.Wavelet(f"db{order}")
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        coeffs = pywt.wavedec(x, wavelet, mode="periodization", level=LEVEL)
        approximation_only = [coeffs[0]] + [np.zeros_like(d) for d in coeffs[1:]]
        restored = pywt.waverec(approximation_only, wavelet, mode="periodization")
        times.append((time.perf_counter() - start) * 1e3)
        assert restored.shape == x.shape
    return statistics.median(times)


MODE_CASE = (10_000_000, 10)
MODES = ("periodization", "symmetric")  # the benchmark's mode 0 and 1


def theirs_keep_all_median_ms(n, order, mode, runs):
    x = np.random.default_rng(20240601).uniform(-1.0, 1.0, n)
    wavelet = pywt.Wavelet(f"db{order}")
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        coeffs = pywt.wavedec(x, wavelet, mode=mode, level=LEVEL)
        restored = pywt.waverec(coeffs, wavelet, mode=mode)
        times.append((time.perf_counter() - start) * 1e3)
        assert restored.shape == x.shape
    return statistics.median(times)


def compare_modes(binary, runs):
    n, order = MODE_CASE
    print(f"\nDecompose (level {LEVEL}) + Reconstruct vs pywt.wavedec + waverec, every detail kept, "
          f"{n} samples, db{order}; medians of {runs} runs, wall-clock ms")
    print(f"{'mode':>14} {'ours ms':>9} {'PyWavelets ms':>14} {'ours/theirs':>12}")
    for index, mode in enumerate(MODES):
        name = f"BM_DecomposeThenReconstructInMode/n:{n}/order:{order}/mode:{index}/real_time"
        ours = ours_median_ms(binary, n, order, runs, name)
        theirs = theirs_keep_all_median_ms(n, order, mode, runs)
        print(f"{mode:>14} {ours:9.1f} {theirs:14.1f} {ours / theirs:12.2f}", flush=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("binary", nargs="?", type=pathlib.Path, default=default_binary())
    parser.add_argument("--runs", type=int, default=7, help="runs per case and side (default 7)")
    args = parser.parse_args()
    if not args.binary.exists():
        sys.exit(f"no benchmark binary at {args.binary}; build bench_wavelet or pass its path")

    print(f"Decompose (level {LEVEL}) + ReconstructApproximation vs pywt.wavedec + waverec "
          f"(periodization, zeroed details); medians of {args.runs} runs, wall-clock ms")
    print(f"PyWavelets {pywt.__version__}, NumPy {np.__version__}")
    print(f"{'samples':>9} {'order':>5} {'ours ms':>9} {'PyWavelets ms':>14} {'ours/theirs':>12}")
    ratios = {}
    for n, order in CASES:
        ours = ours_median_ms(args.binary, n, order, args.runs)
        theirs = theirs_median_ms(n, order, args.runs)
        ratios[n, order] = ours / theirs
        print(f"{'2^%d' % (n.bit_length() - 1):>9} {order:>5} {ours:9.1f} {theirs:14.1f} {ours / theirs:12.2f}",
              flush=True)
    n, order = GOAL_CASE
    ratio = ratios[GOAL_CASE]
    print(f"Goal: 2^{n.bit_length() - 1} db{order} ours/theirs {ratio:.3f} <= {GOAL_RATIO}: "
          f"{'met' if ratio <= GOAL_RATIO else 'NOT met'}")
    compare_modes(args.binary, args.runs)


if __name__ == "__main__":
    main()
