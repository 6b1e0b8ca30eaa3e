#!/usr/bin/env python3
"""The window workflow against the bare work, as Markdown tables.

Usage: bench/workflow_report.py [--include-1e8] [path to bench_workflow]

The program defaults to build/bench/bench_workflow of this source tree. It is
run once per signal size, each in a process of its own so that the peak
resident memory is that size's alone: 10^6 and 10^7 samples, and with
--include-1e8 also 10^8 (a 2.5 GB input file kept in /tmp, as much again for
each saved file while it exists, and some minutes).

Two tables follow, one row per size: the window's steps against the bare work
each wraps (Load/read, Analyze/Decompose, Synthesize/ReconstructApproximation,
Save/write), with the longest replot of one chart when the charts are moved
with the whole signal in view and the peak memory; then each step's ratio.
A line on the goals closes the report:
  10^6: every window step under 0.3 s;
  10^7: window/bare at most 1.25 in total, every step within 1.25 x its bare
        work + 0.1 s, peak memory at most 500 MiB;
  10^8: every step at most 12 x its time at 10^7, peak memory at most 4.5 GB,
        every chart redrawn in at most 50 ms.
"""

import argparse
import json
import re
import subprocess
import sys
from pathlib import Path

DEFAULT_BINARY = Path(__file__).resolve().parent.parent / "build" / "bench" / "bench_workflow"

STEPS = (("Load", "load_s", "read_s"), ("Analyze", "analyze_s", "decompose_s"),
         ("Synthesize", "synthesize_s", "reconstruct_s"), ("Save", "save_s", "write_s"))

STEP_LIMIT_S = 0.3            # each window step at 10^6 samples
RATIO_LIMIT = 1.25            # window / bare at 10^7 samples, in total and per step ...
STEP_ALLOWANCE_S = 0.1        # ... plus this much per step
MEMORY_LIMIT_MIB = 500        # peak resident memory at 10^7 samples
GROWTH_LIMIT = 12             # each step at 10^8 against the same step at 10^7
LARGE_MEMORY_LIMIT_MIB = 4.5e9 / 2 ** 20   # 4.5 GB at 10^8 samples
REDRAW_LIMIT_MS = 50          # the longest replot of one chart at 10^8 samples


def sizes(binary, include_1e8):
    command = [str(binary), "--benchmark_list_tests=true"] + (["--include_1e8"] if include_1e8 else [])
    listed = subprocess.run(command, check=True, capture_output=True, text=True).stdout
    return sorted({int(m) for m in re.findall(r"/samples:(\d+)/", listed)})


def run_size(binary, size, include_1e8):
    command = [str(binary), f"--benchmark_filter=/samples:{size}/", "--benchmark_format=json"]
    if include_1e8:
        command.append("--include_1e8")
    result = subprocess.run(command, capture_output=True, text=True)
    if result.returncode != 0:
        sys.exit(f"{binary} failed for {size} samples:\n{result.stderr}")
    runs = json.loads(result.stdout)["benchmarks"]
    if len(runs) != 1:
        sys.exit(f"expected one result for {size} samples, got {len(runs)}")
    run = runs[0]
    if run.get("error_occurred"):
        sys.exit(f"{size} samples: {run.get('error_message')}")
    return run


def power_of_ten(n):
    exponent = len(str(n)) - 1
    return f"10^{exponent}" if n == 10 ** exponent else str(n)


def verdict(ok):
    return "met" if ok else "NOT met"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("binary", nargs="?", default=DEFAULT_BINARY, type=Path,
                        help=f"the benchmark program (default {DEFAULT_BINARY})")
    parser.add_argument("--include-1e8", action="store_true",
                        help="also run 10^8 samples (2.5 GB input file in /tmp, several minutes)")
    args = parser.parse_args()
    if not args.binary.exists():
        sys.exit(f"{args.binary} does not exist: build the project with benchmarks first")
    rows = {size: run_size(args.binary, size, args.include_1e8) for size in sizes(args.binary, args.include_1e8)}

    print("| size | Load / read | Analyze / Decompose | Synthesize / Reconstruct | Save / write "
          "| window / bare | redraw max | peak RSS (MiB) |")
    print("|---:|---:|---:|---:|---:|---:|---:|---:|")
    for size, r in rows.items():
        cells = [power_of_ten(size)]
        cells += [f"{r[window]:.3f} / {r[bare]:.3f} s" for _, window, bare in STEPS]
        cells += [f"{r['window_s']:.3f} / {r['bare_s']:.3f} s", f"{r['redraw_max_ms']:.1f} ms",
                  f"{r['peak_rss_mib']:.0f}"]
        print("| " + " | ".join(cells) + " |")
    print()
    print("| size | Load | Analyze | Synthesize | Save | total |")
    print("|---:|---:|---:|---:|---:|---:|")
    for size, r in rows.items():
        cells = [power_of_ten(size)] + [f"{r[window] / r[bare]:.2f}" for _, window, bare in STEPS]
        cells.append(f"{r['ratio']:.2f}")
        print("| " + " | ".join(cells) + " |")
    print()

    verdicts = []
    small, medium, large = rows.get(10 ** 6), rows.get(10 ** 7), rows.get(10 ** 8)
    if small:
        slowest = max(STEPS, key=lambda s: small[s[1]])
        verdicts.append(f"every window step < {STEP_LIMIT_S} s at 10^6: {verdict(small[slowest[1]] < STEP_LIMIT_S)} "
                        f"(slowest {slowest[0]} {small[slowest[1]]:.3f} s)")
    if medium:
        verdicts.append(f"window/bare <= {RATIO_LIMIT} at 10^7: {verdict(medium['ratio'] <= RATIO_LIMIT)} "
                        f"({medium['ratio']:.2f})")
        for name, window, bare in STEPS:
            limit = RATIO_LIMIT * medium[bare] + STEP_ALLOWANCE_S
            verdicts.append(f"{name} <= {RATIO_LIMIT} x bare + {STEP_ALLOWANCE_S} s at 10^7: "
                            f"{verdict(medium[window] <= limit)} ({medium[window]:.3f} s, limit {limit:.3f} s)")
        verdicts.append(f"peak RSS <= {MEMORY_LIMIT_MIB} MiB at 10^7: "
                        f"{verdict(medium['peak_rss_mib'] <= MEMORY_LIMIT_MIB)} ({medium['peak_rss_mib']:.0f} MiB)")
    if large and medium:
        for name, window, _ in STEPS:
            growth = large[window] / medium[window]
            verdicts.append(f"{name} at 10^8 <= {GROWTH_LIMIT} x 10^7: {verdict(growth <= GROWTH_LIMIT)} "
                            f"({growth:.1f} x)")
    if large:
        verdicts.append(f"peak RSS <= 4.5 GB at 10^8: {verdict(large['peak_rss_mib'] <= LARGE_MEMORY_LIMIT_MIB)} "
                        f"({large['peak_rss_mib']:.0f} MiB)")
        verdicts.append(f"every chart redrawn in <= {REDRAW_LIMIT_MS} ms at 10^8: "
                        f"{verdict(large['redraw_max_ms'] <= REDRAW_LIMIT_MS)} ({large['redraw_max_ms']:.1f} ms)")
    print("Goals:\n- " + "\n- ".join(verdicts))


if __name__ == "__main__":
    main()
