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
ecg.txt is a synthetic electrocardiogram recorded at 360 Hz (about 11 s, 71 beats
a minute, each beat's P, Q, R, S and T waves as Gaussian bumps, slightly
irregular beats, a slow baseline wander, a faint 60 Hz hum and noise): with a
sample rate of 360 Hz, level 4 parts it into bands of 90-180, 45-90, 22.5-45
and 11.25-22.5 Hz and the approximation below 11.25 Hz, where the T and P waves
and the wander lie; the QRS complexes reach into the detail levels.
ecg_table.csv holds the same electrocardiogram as a logger exports one: a
header of column names (time,MLII) and a units row (s,mV), then a row per
sample with its time, whose steps give the 360 Hz (to ten decimals, well
within the reader's tolerance for a step), and the very numbers of ecg.txt.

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


def ecg(noise):
    rate = 360.0
    # (height in mV, width in s, offset from the R peak in s) of each wave.
    waves = [(0.15, 0.025, -0.20), (-0.12, 0.010, -0.028), (1.20, 0.011, 0.0),
             (-0.25, 0.012, 0.030), (0.30, 0.050, 0.30)]
    beats = []
    t = 0.35
    while t < SAMPLE_COUNT / rate + 1.0:
        beats.append(t)
        t += 0.845 + noise.uniform(-0.04, 0.04)
    values = []
    for i in range(SAMPLE_COUNT):
        t = i / rate
        value = 0.1 * math.sin(2 * math.pi * 0.3 * t) + 0.02 * math.sin(2 * math.pi * 60.0 * t)
        for peak in beats:
            if abs(t - peak) < 0.6:
                for height, width, offset in waves:
                    value += height * math.exp(-0.5 * ((t - peak - offset) / width) ** 2)
        values.append(value + noise.gauss(0.0, 0.015))
    return values


SAMPLES = [
    ("noisy_sine.txt", noisy_sine),
    ("noisy_step.txt", noisy_step),
    ("chirp.txt", chirp),
    ("doppler.txt", doppler),
    ("ecg.txt", ecg),
]


ECG_RATE = 360


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    for name, make in SAMPLES:
        # One generator per file, so that changing one signal leaves the others' noise alone.
        values = make(random.Random(f"{SEED}:{name}"))
        numbers = ["%.10g" % (value + 0.0) for value in values]
        with open(os.path.join(folder, name), "w", encoding="ascii", newline="\n") as file:
            file.write("".join(number + "\n" for number in numbers))
        if name == "ecg.txt":
            rows = "".join("%.10f,%s\n" % (i / ECG_RATE, number) for i, number in enumerate(numbers))
            with open(os.path.join(folder, "ecg_table.csv"), "w", encoding="ascii", newline="\n") as file:
                file.write("time,MLII\ns,mV\n" + rows)


if __name__ == "__main__":
    main()
