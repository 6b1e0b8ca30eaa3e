#!/usr/bin/env python3
"""The window workflow against the bare work, as Markdown tables, and the goals met or not.

Usage: bench/workflow_report.py [--include-1e8] [path to bench_workflow]

The program defaults to build/bench/bench_workflow of this source tree. It is
run once per signal size, each in a process of its own so that the peak
resident memory is that size's alone: 10^6 and 10^7 samples, and with
--include-1e8 also 10^8 (a 2.5 GB input file kept in /tmp, as much again for
each saved file while it exists, and some minutes).

Four tables follow, one row per size (the third one row per size and step):
  1. the window's steps against the bare work each wraps (Load/read,
     Analyze/Decompose, Synthesize/ReconstructApproximation, Save/write), the
     totals, the longest replot of one chart while the charts are zoomed and
     panned with the whole signal in view, and the peak memory;
  2. each step's ratio window/bare and the total's;
  3. where fresh memory is the cost, one row per size and step: the page
     faults (minor: a page mapped, major: a page read from disk) and the
     system CPU seconds of the window step and of its bare work, then the
     step's time over its bare work (window - bare), how much of that is
     system time (the window's minus the bare work's) and what is left, the
     drawing and the window's own work.
  4. the window's first pass on fresh memory, one row per size and step: its
     time, page faults and system CPU seconds beside the timed passes' mean.
Each size starts with an untimed pass of the window and the bare work; the
timed passes follow, so both find the blocks the sample allocator kept from
the pass before, and the first touch of fresh memory, which costs more on
these machines than the work done with it, shows in table 4 instead of being
charged to the window alone. The peak memory is the process's over all
passes: the window's steps, the zoom and pan and the bare work (the window is
gone by then, so the larger of the two).

The goals close the report, one line each, "met" or "NOT met" with the figures:
  10^7: every step within 1.15 x its bare work + 0.05 s, window/bare in total
        at most 1.15, peak memory at most 400 MiB;
  10^8: every step within 1.3 x its bare work, peak memory at most 2.8 GB
        ("not run" without --include-1e8).
Under "Also" follow every step under 0.3 s at 10^6, every chart redrawn in at
most 50 ms while zooming and panning at the largest size run, and a pointer to
bench/compare_pywt.py, which prints the goal of the engine against PyWavelets.
"""

import argparse
import json
import re
import subprocess
import sys
from pathlib import Path

DEFAULT_BINARY = Path(__file__).resolve().parent.parent / "build" / "bench" / "bench_workflow"

# (window step, its counter prefix, the bare work's name, its counter prefix)
STEPS = (("Load", "load", "read", "read"), ("Analyze", "analyze", "Decompose", "decompose"),
         ("Synthesize", "synthesize", "rebuild", "reconstruct"), ("Save", "save", "write", "write"))

MEDIUM, LARGE = 10 ** 7, 10 ** 8
STEP_RATIO = {MEDIUM: 1.15, LARGE: 1.3}        # each window step against its bare work ...
STEP_ALLOWANCE_S = {MEDIUM: 0.05, LARGE: 0.0}  # ... plus this much
TOTAL_RATIO_LIMIT = 1.15                       # window / bare in total at 10^7
MEMORY_LIMIT_MIB = {MEDIUM: 400, LARGE: 2.8e9 / 2 ** 20}  # 400 MiB; 2.8 GB (2670 MiB)
MEMORY_LIMIT_TEXT = {MEDIUM: "400 MiB", LARGE: "2.8 GB (2670 MiB)"}
SMALL_STEP_LIMIT_S = 0.3                       # each window step at 10^6
REDRAW_LIMIT_MS = 50                           # the longest replot of one chart while zooming and panning


# The program holds other benchmarks with a sample count in their names
# (BM_ComponentsView, BM_Denoise): only the workflow's are this report's.
BENCHMARK = "BM_Workflow"


def sizes(binary, include_1e8):
    command = [str(binary), "--benchmark_list_tests=true"] + (["--include_1e8"] if include_1e8 else [])
    listed = subprocess.run(command, check=True, capture_output=True, text=True).stdout
    return sorted({int(m) for m in re.findall(rf"^{BENCHMARK}/samples:(\d+)/", listed, re.MULTILINE)})


def run_size(binary, size, include_1e8):
    command = [str(binary), f"--benchmark_filter=^{BENCHMARK}/samples:{size}/", "--benchmark_format=json"]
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


def table(header, rows, text_columns=1):
    """A Markdown table: the first `text_columns` columns aligned left, the figures right."""
    print("| " + " | ".join(header) + " |")
    print("|" + ":---|" * text_columns + "---:|" * (len(header) - text_columns))
    for cells in rows:
        print("| " + " | ".join(cells) + " |")
    print()


def step_goals(size, r):
    """One line per window step: within its ratio of the bare work (plus the allowance)."""
    ratio, allowance = STEP_RATIO[size], STEP_ALLOWANCE_S[size]
    lines = []
    for name, window, bare_name, bare in STEPS:
        w, b = r[f"{window}_s"], r[f"{bare}_s"]
        limit = ratio * b + allowance
        formula = f"{ratio} x {b:.3f}" + (f" + {allowance}" if allowance else "")
        lines.append(f"{power_of_ten(size)} {name} {w:.3f} s <= {formula} = {limit:.3f} s ({bare_name}): "
                     f"{verdict(w <= limit)}")
    return lines


def memory_goal(size, r):
    peak = r["peak_rss_mib"]
    return (f"{power_of_ten(size)} peak memory {peak:.0f} MiB <= {MEMORY_LIMIT_TEXT[size]}: "
            f"{verdict(peak <= MEMORY_LIMIT_MIB[size])}")


def not_run(size, option):
    return ([f"{power_of_ten(size)} {name} <= {STEP_RATIO[size]} x {bare_name}"
             + (f" + {STEP_ALLOWANCE_S[size]} s" if STEP_ALLOWANCE_S[size] else "") + f": not run{option}"
             for name, _, bare_name, _ in STEPS]
            + [f"{power_of_ten(size)} peak memory <= {MEMORY_LIMIT_TEXT[size]}: not run{option}"])


def goals(rows):
    lines = []
    medium = rows.get(MEDIUM)
    if medium:
        lines += step_goals(MEDIUM, medium)
        lines.append(f"10^7 total window/bare {medium['window_s']:.3f} / {medium['bare_s']:.3f} s = "
                     f"{medium['ratio']:.2f} <= {TOTAL_RATIO_LIMIT}: {verdict(medium['ratio'] <= TOTAL_RATIO_LIMIT)}")
        lines.append(memory_goal(MEDIUM, medium))
    else:
        lines += not_run(MEDIUM, "")
        lines.append(f"10^7 total window/bare <= {TOTAL_RATIO_LIMIT}: not run")
    large = rows.get(LARGE)
    if large:
        lines += step_goals(LARGE, large)
        lines.append(memory_goal(LARGE, large))
    else:
        lines += not_run(LARGE, " (pass --include-1e8)")

    others = []
    small = rows.get(10 ** 6)
    if small:
        name, window, _, _ = max(STEPS, key=lambda s: small[f"{s[1]}_s"])
        slowest = small[f"{window}_s"]
        others.append(f"10^6 slowest step {name} {slowest:.3f} s < {SMALL_STEP_LIMIT_S} s: "
                      f"{verdict(slowest < SMALL_STEP_LIMIT_S)}")
    if rows:
        largest = max(rows)
        redraw = rows[largest]["redraw_max_ms"]
        others.append(f"{power_of_ten(largest)} longest chart redraw while zooming and panning {redraw:.1f} ms "
                      f"<= {REDRAW_LIMIT_MS} ms: {verdict(redraw <= REDRAW_LIMIT_MS)}")
    others.append("2^20 db10 <= 0.6 x PyWavelets: see bench/compare_pywt.py")
    return lines, others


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
    if any("first_load_s" not in r for r in rows.values()):
        sys.exit(f"{args.binary} reports no page faults per step: rebuild it")

    table(["size", "Load / read", "Analyze / Decompose", "Synthesize / rebuild", "Save / write", "window / bare",
           "redraw max", "peak RSS (MiB)"],
          [[power_of_ten(size)] + [f"{r[f'{window}_s']:.3f} / {r[f'{bare}_s']:.3f} s" for _, window, _, bare in STEPS]
           + [f"{r['window_s']:.3f} / {r['bare_s']:.3f} s", f"{r['redraw_max_ms']:.1f} ms", f"{r['peak_rss_mib']:.0f}"]
           for size, r in rows.items()])
    table(["size", "Load", "Analyze", "Synthesize", "Save", "total"],
          [[power_of_ten(size)] + [f"{r[f'{window}_s'] / r[f'{bare}_s']:.2f}" for _, window, _, bare in STEPS]
           + [f"{r['ratio']:.2f}"] for size, r in rows.items()])
    table(["size", "step", "minor faults window / bare", "major faults window / bare",
           "system CPU window / bare (s)", "window - bare (s)", "of it system (s)", "left (s)"],
          [[power_of_ten(size), name,
            f"{r[f'{window}_minor_faults']:.0f} / {r[f'{bare}_minor_faults']:.0f}",
            f"{r[f'{window}_major_faults']:.0f} / {r[f'{bare}_major_faults']:.0f}",
            f"{r[f'{window}_sys_s']:.3f} / {r[f'{bare}_sys_s']:.3f}",
            f"{gap:+.3f}", f"{system:+.3f}", f"{gap - system:+.3f}"]
           for size, r in rows.items() for name, window, _, bare in STEPS
           for gap, system in [(r[f"{window}_s"] - r[f"{bare}_s"], r[f"{window}_sys_s"] - r[f"{bare}_sys_s"])]],
          text_columns=2)
    table(["size", "step", "first pass (s)", "minor faults", "system CPU (s)", "timed passes (s)",
           "first - timed (s)"],
          [[power_of_ten(size), name, f"{r[f'first_{window}_s']:.3f}", f"{r[f'first_{window}_minor_faults']:.0f}",
            f"{r[f'first_{window}_sys_s']:.3f}", f"{r[f'{window}_s']:.3f}",
            f"{r[f'first_{window}_s'] - r[f'{window}_s']:+.3f}"]
           for size, r in rows.items() for name, window, _, _ in STEPS],
          text_columns=2)

    lines, others = goals(rows)
    print("Goals:\n- " + "\n- ".join(lines))
    print("\nAlso:\n- " + "\n- ".join(others))


if __name__ == "__main__":
    main()
