#!/usr/bin/env python3
"""Writes the sample signals, 4096 samples each, one number per line.

noisy_sine.txt is four periods of a sine under strong white noise: the
approximation at level 3 averages the noise away and shows the clean sine, and
Synthesize draws it over the noisy original. noisy_step.txt holds constant
stretches with jumps between them, under light noise: every detail level shows a
short burst right where a jump is and little elsewhere, so the jumps are found
in time. chirp.txt is a tone whose frequency rises from slow to nearly the
highest a signal of samples can carry, one octave at a time at an even pace:
each detail level holds one octave, so the levels light up one after the other,
the deepest first and level 1 at the end. doppler.txt is the Doppler test
function sqrt(t(1-t)) sin(2.1 pi / (t + 0.05)) under faint noise: its fast
start lands in the shallow detail levels and its slow end in the approximation.

The noise comes from a fixed seed and the numbers are written with ten
significant digits, so running the script again gives byte-identical files.
Usage: make_samples.py [output folder], by default the folder of this script.
"""

import math
import os
import random
import sys

SAMPLE_COUNT = 4096
SEED = 20240611


def noisy_sine(noise):
    periods = 4
    return [math.sin(2 * math.pi * periods * i / SAMPLE_COUNT) + noise.gauss(0.0, 0.3)
            for i in range(SAMPLE_COUNT)]


def noisy_step(noise):
    # Jumps between an even and an odd sample, so that they fall inside a pair of level 1 and not on its edge.
    steps = [(0, 0.0), (613, 2.0), (1301, -1.0), (2051, 1.5), (2731, 3.0), (3389, 0.5)]
    values = []
    for i in range(SAMPLE_COUNT):
        height = [level for start, level in steps if start <= i][-1]
        values.append(height + noise.gauss(0.0, 0.1))
    return values


def chirp(noise):
    # Exponential sweep: the phase is the integral of f(n) = f0 * ratio^(n / N).
    first, last = 0.004, 0.45  # cycles per sample
    ratio = last / first
    scale = 2 * math.pi * first * SAMPLE_COUNT / math.log(ratio)
    return [math.sin(scale * (ratio ** (i / SAMPLE_COUNT) - 1.0)) for i in range(SAMPLE_COUNT)]


def doppler(noise):
    values = []
    for i in range(SAMPLE_COUNT):
        t = (i + 0.5) / SAMPLE_COUNT
        values.append(math.sqrt(t * (1 - t)) * math.sin(2.1 * math.pi / (t + 0.05))
                      + noise.gauss(0.0, 0.02))
    return values


SAMPLES = [
    ("noisy_sine.txt", noisy_sine),
    ("noisy_step.txt", noisy_step),
    ("chirp.txt", chirp),
    ("doppler.txt", doppler),
]


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    for name, make in SAMPLES:
        # One generator per file, so that changing one signal leaves the others' noise alone.
        values = make(random.Random(f"{SEED}:{name}"))
        text = "".join("%.10g\n" % (value + 0.0) for value in values)
        with open(os.path.join(folder, name), "w", encoding="ascii", newline="\n") as file:
            file.write(text)


if __name__ == "__main__":
    main()
