#!/usr/bin/env python3
"""The window workflow against the bare work, as a Markdown table.

Usage: bench/workflow_report.py [path to bench_workflow]   (default build/bench/bench_workflow)

Runs bench_workflow once per signal size, each in a process of its own so that
the peak resident memory is that size's alone, and prints one row per size:
each window step, the window total, read + engine + write, their ratio and the
peak memory, followed by a line on the goals (every window step under 0.3 s at
10^6 samples; window/bare at most 1.5 and about 1 GB of memory at 10^7).
"""

import json
import re
import subprocess
import sys

STEP_LIMIT_S = 0.3        # each window step at 10^6 samples
RATIO_LIMIT = 1.5         # window / bare at 10^7 samples
MEMORY_LIMIT_MIB = 1024   # peak resident memory at 10^7 samples


def sizes(binary):
    listed = subprocess.run([binary, "--benchmark_list_tests=true"], check=True,
                            capture_output=True, text=True).stdout
    return sorted({int(m) for m in re.findall(r"/samples:(\d+)/", listed)})


def run_size(binary, size):
    result = subprocess.run([binary, f"--benchmark_filter=/samples:{size}/", "--benchmark_format=json"],
                            capture_output=True, text=True)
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


def main():
    binary = sys.argv[1] if len(sys.argv) > 1 else "build/bench/bench_workflow"
    rows = {size: run_size(binary, size) for size in sizes(binary)}

    print("| size | Load | Analyze | Synthesize | Save | window total | read+engine+write | ratio | peak RSS (MiB) |")
    print("|---:|---:|---:|---:|---:|---:|---:|---:|---:|")
    for size, r in rows.items():
        seconds = [r[k] for k in ("load_s", "analyze_s", "synthesize_s", "save_s", "window_s", "bare_s")]
        cells = [power_of_ten(size)] + [f"{s:.3f} s" for s in seconds]
        cells += [f"{r['ratio']:.2f}", f"{r['peak_rss_mib']:.0f}"]
        print("| " + " | ".join(cells) + " |")
    print()

    verdicts = []
    small, large = rows.get(10 ** 6), rows.get(10 ** 7)
    if small:
        slowest = max(("Load", "Analyze", "Synthesize", "Save"), key=lambda s: small[s.lower() + "_s"])
        worst = small[slowest.lower() + "_s"]
        ok = worst < STEP_LIMIT_S
        verdicts.append(f"every window step < {STEP_LIMIT_S} s at 10^6: {'met' if ok else 'NOT met'} "
                        f"(slowest {slowest} {worst:.3f} s)")
    if large:
        ok = large["ratio"] <= RATIO_LIMIT
        verdicts.append(f"window/bare <= {RATIO_LIMIT} at 10^7: {'met' if ok else 'NOT met'} ({large['ratio']:.2f})")
        ok = large["peak_rss_mib"] <= MEMORY_LIMIT_MIB
        verdicts.append(f"peak RSS <= {MEMORY_LIMIT_MIB} MiB at 10^7: {'met' if ok else 'NOT met'} "
                        f"({large['peak_rss_mib']:.0f} MiB)")
    print("Goals: " + "; ".join(verdicts) + ".")


if __name__ == "__main__":
    main()
