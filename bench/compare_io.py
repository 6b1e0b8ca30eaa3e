#!/usr/bin/python3
"""Loading and saving 10^7 numbers: ours against the peers a user would
otherwise reach for, on the same file, in one run.

Reading: ours (bench_signal_io) vs numpy.loadtxt, numpy.fromfile(sep=' ')
and pandas.read_csv (C engine); every peer's values are also checked bit
for bit against Python's float() (correctly rounded). The floor of reading
is the bare conversion of the same bytes already in memory: tokens cut at
the separators and std::from_chars into a fresh vector of the right size,
shown plain and with the huge-page advice our reader gives its target.
Writing: ours, which
includes the flush to disk of the safe save, vs numpy.savetxt(fmt='%.14E'),
timed with and without a flush of its own; the raw write-and-flush of the
same number of bytes is shown as the floor.

Run with the Debian interpreter (numpy and pandas come from Debian):
    /usr/bin/python3 bench/compare_io.py [BENCH] [--file PATH] [--repeat N]
BENCH defaults to build/bench/bench_signal_io, the folder the README's build
makes. The test file (about 250 MB) is made in /tmp by the benchmark when
missing.
"""

import argparse
import json
import os
import subprocess
import sys
import tempfile
import time

import numpy
import pandas

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def find_bench(explicit):
    path = explicit or os.path.join(ROOT, "build", "bench", "bench_signal_io")
    if os.access(path, os.X_OK):
        return path
    sys.exit(f"{path} not found; build the benchmarks (cmake -S . -B build -DWAVELET_DEMO_BUILD_BENCH=ON, then cmake --build build) or pass its path")


def run_bench(bench, path, extra_env, args=()):
    env = dict(os.environ, SIGNAL_IO_BENCH_FILE=path, **extra_env)
    return subprocess.run([bench, *args], env=env, check=True, capture_output=True, text=True).stdout


def best_of(repeat, action):
    """Best wall-clock and processor seconds over `repeat` runs, and the last result."""
    best_wall = best_cpu = None
    result = None
    for _ in range(repeat):
        wall, cpu = time.perf_counter(), time.process_time()
        result = action()
        wall, cpu = time.perf_counter() - wall, time.process_time() - cpu
        best_wall = wall if best_wall is None else min(best_wall, wall)
        best_cpu = cpu if best_cpu is None else min(best_cpu, cpu)
    return (best_wall, best_cpu), result


def mismatches(values, reference):
    if values.shape != reference.shape:
        return f"count {values.size} vs {reference.size}"
    return int(numpy.count_nonzero(values.view(numpy.uint64) != reference.view(numpy.uint64)))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("bench", nargs="?", help="path of bench_signal_io (default: found in build/)")
    parser.add_argument("--file", default="/tmp/signal_io_bench_1e7.txt")
    parser.add_argument("--repeat", type=int, default=1, help="runs per peer (the best counts)")
    options = parser.parse_args()
    bench = find_bench(options.bench)

    # Creates the file when missing, and measures our peak memory for one load.
    memory = json.loads(run_bench(bench, options.file, {"SIGNAL_IO_BENCH_MEMORY": "1"}))
    size = os.path.getsize(options.file)
    megabytes = size / 1e6

    with tempfile.TemporaryDirectory(dir="/tmp") as scratch:
        dump = os.path.join(scratch, "ours.f64")
        run_bench(bench, options.file, {"SIGNAL_IO_BENCH_DUMP": dump})
        ours_values = numpy.fromfile(dump, dtype=numpy.float64)

        report = json.loads(run_bench(bench, options.file, {}, [
            "--benchmark_filter=BM_ReadSignalFile|BM_TokenizeAndConvertInMemory|BM_WriteSignalFile|"
            "BM_WriteAndFlushRawBytes",
            "--benchmark_format=json"]))
        # Keyed by name and argument: "BM_TokenizeAndConvertInMemory/1/iterations:4" -> ".../1".
        def key(entry):
            return "/".join(part for part in entry["run_name"].split("/") if not part.startswith("iterations"))
        ours = {key(entry): entry["real_time"] / 1e3 for entry in report["benchmarks"]}
        ours_cpu = {key(entry): entry["cpu_time"] / 1e3 for entry in report["benchmarks"]}

        with open(options.file, "rb") as stream:
            reference = numpy.array([float(token) for token in stream.read().split()], dtype=numpy.float64)

        readers = {
            "numpy.loadtxt": lambda: numpy.loadtxt(options.file, dtype=numpy.float64),
            "numpy.fromfile(sep=' ')": lambda: numpy.fromfile(options.file, dtype=numpy.float64, sep=" "),
            "pandas.read_csv (C engine)": lambda: pandas.read_csv(
                options.file, header=None, engine="c", dtype=numpy.float64).iloc[:, 0].to_numpy(),
        }
        read_rows = [("ours (ReadSignalFile)", ours["BM_ReadSignalFile"], ours_cpu["BM_ReadSignalFile"],
                      mismatches(ours_values, reference))]
        for name, action in readers.items():
            (seconds, cpu), values = best_of(options.repeat, action)
            read_rows.append((name, seconds, cpu, mismatches(numpy.asarray(values, dtype=numpy.float64), reference)))
        floor_rows = [
            ("floor: from_chars in memory", "BM_TokenizeAndConvertInMemory/0"),
            ("floor: same, huge pages", "BM_TokenizeAndConvertInMemory/1"),
        ]
        for name, run in floor_rows:
            read_rows.append((name, ours[run], ours_cpu[run], "-"))

        target = os.path.join(scratch, "savetxt.txt")

        def savetxt_only():
            numpy.savetxt(target, reference, fmt="%.14E")

        def savetxt_flushed():
            numpy.savetxt(target, reference, fmt="%.14E")
            descriptor = os.open(target, os.O_RDONLY)
            os.fsync(descriptor)
            os.close(descriptor)

        (savetxt_seconds, _), _ = best_of(options.repeat, savetxt_only)
        (savetxt_flushed_seconds, _), _ = best_of(options.repeat, savetxt_flushed)

    print(f"file: {options.file}, {size} bytes, {reference.size} numbers")
    print(f"ours, peak memory of one load: {memory['peak_rss_kb'] / 1024:.0f} MiB "
          f"(8n {8 * reference.size / 2**20:.0f} MiB; file {size / 2**20:.0f} MiB)")
    print()
    # Processor time as well: on a shared machine it varies less than wall time.
    ours_read, ours_read_cpu = ours["BM_ReadSignalFile"], ours_cpu["BM_ReadSignalFile"]
    print(f"{'reading':30} {'seconds':>8} {'MB/s':>8} {'ours x':>7} {'cpu s':>7} {'ours x':>7}"
          "  values not correctly rounded")
    for name, seconds, cpu, wrong in read_rows:
        print(f"{name:30} {seconds:8.3f} {megabytes / seconds:8.1f} {seconds / ours_read:7.2f} "
              f"{cpu:7.3f} {cpu / ours_read_cpu:7.2f}  {wrong}")
    peers = [row for row in read_rows if row[0] in ("numpy.loadtxt", "pandas.read_csv (C engine)")]
    print(f"ours / floor: {ours_read / ours['BM_TokenizeAndConvertInMemory/0']:.2f} wall, "
          f"{ours_read_cpu / ours_cpu['BM_TokenizeAndConvertInMemory/0']:.2f} cpu "
          f"(with huge pages in both: {ours_read / ours['BM_TokenizeAndConvertInMemory/1']:.2f} wall, "
          f"{ours_read_cpu / ours_cpu['BM_TokenizeAndConvertInMemory/1']:.2f} cpu)")
    print(f"ours vs the faster of numpy.loadtxt and pandas.read_csv: "
          f"{min(row[1] for row in peers) / ours_read:.2f}x wall, {min(row[2] for row in peers) / ours_read_cpu:.2f}x cpu")
    print()
    print(f"{'writing':38} {'seconds':>8} {'MB/s':>8} {'ours x':>7}")
    write_rows = [
        ("ours (WriteSignalFile, flushed)", ours["BM_WriteSignalFile"]),
        ("numpy.savetxt(fmt='%.14E')", savetxt_seconds),
        ("numpy.savetxt(fmt='%.14E') + fsync", savetxt_flushed_seconds),
        ("floor: raw write + fsync, same bytes", ours["BM_WriteAndFlushRawBytes"]),
    ]
    for name, seconds in write_rows:
        print(f"{name:38} {seconds:8.3f} {megabytes / seconds:8.1f} {seconds / ours['BM_WriteSignalFile']:7.2f}")
    print(f"ours vs numpy.savetxt: {savetxt_seconds / ours['BM_WriteSignalFile']:.2f}x "
          f"(vs savetxt + fsync: {savetxt_flushed_seconds / ours['BM_WriteSignalFile']:.2f}x)")


if __name__ == "__main__":
    main()
