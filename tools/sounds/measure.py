#!/usr/bin/python3
"""Measures the encoded sounds as the game will hear them, decoded back from OGG.

    measure.py FILE.ogg ...

Prints a Markdown table: duration, size, sample peak, RMS over the whole file and over
its loudest 50 ms, the spectral centroid, and for a music loop how large the step across
its loop point is against the steps inside it. Exits with status 1, naming the file,
when a sound is too loud (peak above -0.5 dBFS), carries a DC offset, is off the
loudness of its kind, or a loop does not close.
"""

import math
import os
import subprocess
import sys

import numpy as np

RATE = 44100
WINDOW = 0.050
# Kept in step with synth.py's targets; the encoder moves levels by a few tenths.
EFFECT_TARGET = -15.0
MUSIC_TARGET = -22.0
TOLERANCE = 1.0


def decode(path):
    raw = subprocess.run(["oggdec", "--quiet", "--raw", "--output", "-", path],
                         check=True, capture_output=True).stdout
    info = subprocess.run(["ogginfo", path], check=True, capture_output=True, text=True).stdout
    channels = 2 if "Channels: 2" in info else 1
    samples = np.frombuffer(raw, dtype="<i2").astype(np.float64) / 32768.0
    return samples.reshape(-1, channels).mean(axis=1)


def db(value):
    return 20.0 * math.log10(max(value, 1e-12))


def loudest_window(signal):
    n = int(WINDOW * RATE)
    if len(signal) <= n:
        return float(np.sqrt(np.mean(signal ** 2)))
    power = np.convolve(signal ** 2, np.ones(n) / n, mode="valid")
    return float(np.sqrt(power.max()))


def centroid(signal):
    spectrum = np.abs(np.fft.rfft(signal * np.hanning(len(signal))))
    freqs = np.fft.rfftfreq(len(signal), 1.0 / RATE)
    return float((spectrum * freqs).sum() / max(spectrum.sum(), 1e-12))


def main(paths):
    problems = []
    print("| file | duration s | size KB | peak dBFS | RMS dBFS | loudest 50 ms dBFS | centroid Hz | loop seam |")
    print("|---|---:|---:|---:|---:|---:|---:|---:|")
    for path in paths:
        name = os.path.basename(path)
        music = name.startswith("music_")
        signal = decode(path)
        peak = db(float(np.abs(signal).max()))
        rms = db(float(np.sqrt(np.mean(signal ** 2))))
        loudest = db(loudest_window(signal))
        seam = "-"
        if music:
            # The step from the last sample back to the first, against the 99th
            # percentile of the steps inside the loop: a seam that clicks stands out.
            steps = np.abs(np.diff(signal))
            jump = abs(signal[0] - signal[-1])
            ratio = jump / np.percentile(steps, 99)
            seam = f"{ratio:.2f}"
            if ratio > 1.0:
                problems.append(f"{name}: the loop point jumps {ratio:.2f} times a loud step")
        print(f"| {name} | {len(signal) / RATE:.2f} | {os.path.getsize(path) / 1024:.1f} | {peak:.1f} | "
              f"{rms:.1f} | {loudest:.1f} | {centroid(signal):.0f} | {seam} |")
        if peak > -0.5:
            problems.append(f"{name}: peak {peak:.2f} dBFS")
        dc = abs(float(signal.mean()))
        if dc > 0.01:
            problems.append(f"{name}: DC offset {dc:.3f}")
        level, target = (rms, MUSIC_TARGET) if music else (loudest, EFFECT_TARGET)
        # Only louder than the target is a fault: a spiky sound may sit a little under it.
        if level > target + TOLERANCE or level < target - 3.0:
            problems.append(f"{name}: level {level:.1f} dBFS, target {target:.1f}")
    for problem in problems:
        print(f"measure: {problem}", file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
