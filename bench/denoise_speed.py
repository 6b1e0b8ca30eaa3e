#!/usr/bin/python3
"""The speed of denoising from the command line, on 10^7 samples.

Times wavelet-cli at order 10, level 9, best of 3 runs each, every run a whole
process (reading the text file, the work, writing the result):

  decompose            decompose -o CSV
  keep all             synthesize --keep all
  keep none            synthesize --keep none (for reference)
  bayes soft           synthesize --threshold soft --rule bayes
  universal soft       synthesize --threshold soft --rule universal
  bayes soft, 8 shifts the same as bayes soft with --shifts 8

and prints them with the goals: each denoising row at most 1.2 x (decompose +
keep all), the 8 shifts at most 5 x that sum.

Then all shifts on 10^6 samples, order 4, level 9, bayes soft: --shifts 1
against --shifts all, with the goal all <= 4 x one shift, on exactly 10^6
samples (2^6 * 15625: six levels in one undecimated pass, three per shift)
and on 999,936 (10^6 rounded down to a multiple of 2^9: one pass for all).
Their inputs, /tmp/wavelet_denoise_1e6.txt and /tmp/wavelet_denoise_999936.txt
(a noisy Doppler-like signal, the second the first's beginning), are written
once and kept.

The input is the file bench_workflow and bench_readout load
(/tmp/wavelet_workflow_10000000.txt, bench/BenchSignals.h) when it is there
with its full size; otherwise a noisy Doppler-like signal of the same length
is written once to /tmp/wavelet_denoise_1e7.txt and kept for later runs.

    bench/denoise_speed.py [--all-shifts-only] [path/to/wavelet-cli]   (default build/cli/wavelet-cli)
Needs python3-numpy (Debian) only to write its own input.
"""
import os
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
COUNT = 10_000_000
SHARED_INPUT = "/tmp/wavelet_workflow_10000000.txt"
SHARED_LINE = 25  # 23 characters and CR LF, signal_io's line
OWN_INPUT = "/tmp/wavelet_denoise_1e7.txt"
OWN_FORMAT = "%+.16e"  # 23 characters, and LF
OWN_LINE = 24
CSV_OUTPUT = "/tmp/x.csv"
SIGNAL_OUTPUT = "/tmp/wavelet_denoise_speed_out.txt"
RUNS = 3
WAVELET = ["--order", "10", "--level", "9"]

ROWS = [
    ("decompose", ["decompose", "-o", CSV_OUTPUT]),
    ("keep all", ["synthesize", "--keep", "all", "-o", SIGNAL_OUTPUT]),
    ("keep none", ["synthesize", "--keep", "none", "-o", SIGNAL_OUTPUT]),
    ("bayes soft", ["synthesize", "--threshold", "soft", "--rule", "bayes", "-o", SIGNAL_OUTPUT]),
    ("universal soft", ["synthesize", "--threshold", "soft", "--rule", "universal", "-o", SIGNAL_OUTPUT]),
    ("bayes soft, 8 shifts",
     ["synthesize", "--threshold", "soft", "--rule", "bayes", "--shifts", "8", "-o", SIGNAL_OUTPUT]),
]


ALL_SHIFTS_COUNTS = [1_000_000, 999_936]
ALL_SHIFTS_WAVELET = ["--order", "4", "--level", "9"]
ALL_SHIFTS_CHOICE = ["--threshold", "soft", "--rule", "bayes"]
ALL_SHIFTS_GOAL = 4.0


def file_size(path):
    try:
        return os.path.getsize(path)
    except OSError:
        return -1


def input_file():
    if file_size(SHARED_INPUT) == COUNT * SHARED_LINE:
        return SHARED_INPUT
    if file_size(OWN_INPUT) != COUNT * OWN_LINE:
        import numpy as np
        print(f"writing {OWN_INPUT} (once)...", flush=True)
        t = np.linspace(0.0, 1.0, COUNT, endpoint=False)
        doppler = np.sqrt(t * (1 - t)) * np.sin(2.1 * np.pi / (t + 0.05))
        noisy = doppler + np.random.default_rng(20240601).normal(0.0, 0.05, COUNT)
        partial = OWN_INPUT + ".part"
        np.savetxt(partial, noisy, fmt=OWN_FORMAT)
        os.replace(partial, OWN_INPUT)
    return OWN_INPUT


def all_shifts_input(count):
    path = f"/tmp/wavelet_denoise_{count}.txt" if count != 1_000_000 else "/tmp/wavelet_denoise_1e6.txt"
    if file_size(path) != count * OWN_LINE:
        import numpy as np
        print(f"writing {path} (once)...", flush=True)
        t = np.linspace(0.0, 1.0, 1_000_000, endpoint=False)
        doppler = np.sqrt(t * (1 - t)) * np.sin(2.1 * np.pi / (t + 0.05))
        noisy = doppler + np.random.default_rng(20240601).normal(0.0, 0.05, t.size)
        partial = path + ".part"
        np.savetxt(partial, noisy[:count], fmt=OWN_FORMAT)
        os.replace(partial, path)
    return path


def best_time(cli, source, arguments, wavelet=WAVELET):
    command, *rest = arguments
    best = float("inf")
    for _ in range(RUNS):
        start = time.perf_counter()
        subprocess.run([cli, command, *wavelet, *rest, source], check=True)
        best = min(best, time.perf_counter() - start)
    return best


def all_shifts_section(cli):
    """Prints shifts 1 against all, whole processes; True when the goal is met on 10^6 samples."""
    sources = {count: all_shifts_input(count) for count in ALL_SHIFTS_COUNTS}
    print(f"\nall shifts: order 4, level 9, bayes soft, best of {RUNS}; load average {os.getloadavg()[0]:.2f}")
    print(f"  {'samples':>9}{'shifts 1':>10}{'all':>9}{'ratio':>8}  goal all <= {ALL_SHIFTS_GOAL:g} x shifts 1")
    met = True
    try:
        for count in ALL_SHIFTS_COUNTS:
            one, every = (best_time(cli, sources[count], ["synthesize", *ALL_SHIFTS_CHOICE, "--shifts", shifts, "-o",
                                                  SIGNAL_OUTPUT], ALL_SHIFTS_WAVELET) for shifts in ("1", "all"))
            ok = every <= ALL_SHIFTS_GOAL * one
            if count == 1_000_000:
                met = ok
            print(f"  {count:>9}{one:9.2f}s{every:8.2f}s{every / one:8.2f}  {'met' if ok else 'MISSED'}", flush=True)
    finally:
        if os.path.exists(SIGNAL_OUTPUT):
            os.remove(SIGNAL_OUTPUT)
    return met


def main():
    arguments = sys.argv[1:]
    all_shifts_only = "--all-shifts-only" in arguments
    arguments = [a for a in arguments if a != "--all-shifts-only"]
    cli = arguments[0] if arguments else os.path.join(ROOT, "build", "cli", "wavelet-cli")
    if not os.path.exists(cli):
        sys.exit(f"no wavelet-cli at {cli}; build it or pass its path")
    if all_shifts_only:
        return 0 if all_shifts_section(cli) else 1
    source = input_file()
    print(f"{cli} on {source}, order 10, level 9, best of {RUNS}; load average {os.getloadavg()[0]:.2f}")
    try:
        times = {}
        for name, arguments in ROWS:
            times[name] = best_time(cli, source, arguments)
            print(f"  {name:<22}{times[name]:8.2f} s", flush=True)
    finally:
        for path in (CSV_OUTPUT, SIGNAL_OUTPUT):
            if os.path.exists(path):
                os.remove(path)

    base = times["decompose"] + times["keep all"]
    print(f"\n  decompose + keep all  {base:8.2f} s")
    print(f"  {'goal':<26}{'time':>8}{'limit':>9}{'ratio':>8}")
    met = True
    for name, factor in [("bayes soft", 1.2), ("universal soft", 1.2), ("bayes soft, 8 shifts", 5.0)]:
        ok = times[name] <= factor * base
        met = met and ok
        print(f"  {name + f' <= {factor:g} x':<26}{times[name]:8.2f}{factor * base:9.2f}{times[name] / base:8.2f}"
              f"  {'met' if ok else 'MISSED'}")
    met = all_shifts_section(cli) and met
    return 0 if met else 1


if __name__ == "__main__":
    sys.exit(main())
