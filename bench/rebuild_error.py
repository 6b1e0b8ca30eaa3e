#!/usr/bin/env python3
"""How closely a rebuild with every detail comes back, per Daubechies order, as a Markdown table.

Usage: bench/rebuild_error.py [path to wavelet-cli]

The program defaults to build/cli/wavelet-cli of this source tree. For each
order 1 to 10 it rebuilds signals of three kinds (uniform noise, a noisy
sine, a step with noise) and three lengths (1000, 4096 and 65537 samples) at
levels 1, 5 and 9 with `wavelet-cli synthesize --keep all`, and prints the
error max|rebuilt - x| / max|x| per level, least and greatest over the
signals and lengths that reach it (level 9 needs more than 1000 samples from
order 3 on), and over all of them.

The transform itself is orthonormal to the last bits of a double; what the
error measures is the filter table, whose 14 decimals leave each tap up to
5e-15 from the exact value (more for db9, whose tabled taps differ from the
exact ones by up to 2.5e-11). The rebuilt file's 15 significant digits add
at most 5e-15 of max|x|, far below every figure here.
"""

import math
import random
import subprocess
import sys
import tempfile
from pathlib import Path

DEFAULT_BINARY = Path(__file__).resolve().parent.parent / "build" / "cli" / "wavelet-cli"
LENGTHS = (1000, 4096, 65537)
LEVELS = (1, 5, 9)


def signals(length):
    """The three kinds of signal, the same on every run."""
    rng = random.Random(length)
    noise = [rng.uniform(-1, 1) for _ in range(length)]
    sine = [math.sin(2 * math.pi * i / 97) + 0.1 * rng.gauss(0, 1) for i in range(length)]
    step = [(1.0 if i >= length // 3 else -0.5) + 0.05 * rng.gauss(0, 1) for i in range(length)]
    return {"noise": noise, "sine": sine, "step": step}


def write(path, values):
    # 17 significant digits: the file holds the doubles exactly.
    path.write_text("".join(f"{v:.17e}\n" for v in values))


def read(path):
    return [float(word) for word in path.read_text().split()]


def deepest_level(length, taps):
    level = 0
    while length + length % 2 >= taps and level < 9:
        length = (length + length % 2) // 2
        level += 1
    return level


def main():
    binary = Path(sys.argv[1]) if len(sys.argv) > 1 else DEFAULT_BINARY
    if not binary.exists():
        sys.exit(f"{binary} does not exist: build the project first")
    errors = {(order, level): [] for order in range(1, 11) for level in LEVELS}
    with tempfile.TemporaryDirectory() as folder:
        folder = Path(folder)
        for length in LENGTHS:
            for name, values in signals(length).items():
                source = folder / f"{name}-{length}.txt"
                write(source, values)
                peak = max(abs(v) for v in values)
                for order in range(1, 11):
                    for level in LEVELS:
                        if level > deepest_level(length, 2 * order):
                            continue
                        rebuilt = folder / "rebuilt.txt"
                        subprocess.run([str(binary), "synthesize", "--keep", "all", "--order", str(order),
                                        "--level", str(level), str(source), "-o", str(rebuilt)], check=True)
                        back = read(rebuilt)
                        errors[order, level].append(max(abs(a - b) for a, b in zip(back, values)) / peak)
    def span(found):
        return f"{min(found):.1e} to {max(found):.1e}"

    print("| order | " + " | ".join(f"level {level}" for level in LEVELS) + " | all levels |")
    print("|---:|" + "---:|" * (len(LEVELS) + 1))
    for order in range(1, 11):
        every = [e for level in LEVELS for e in errors[order, level]]
        print(f"| {order} | " + " | ".join(span(errors[order, level]) for level in LEVELS) + f" | {span(every)} |")

if __name__ == "__main__":
    main()
