#!/usr/bin/env python3
# Independent reference for the offline output-gain measurement: the peak of
# the 50 ms K-weighted RMS (read at the end of each 256-sample block) of a
# 1 kHz sine of amplitude 1 at 48 kHz, rendered for 15 seconds. The filters
# are the BS.1770 prefilter as two RBJ-cookbook biquads (high shelf +4 dB at
# 1501.5 Hz, Q 0.7072; high-pass 38.05 Hz, Q 0.5, its pass band lifted by
# 0.0432 dB to BS.1770's numerator of 1, -2, 1), run as the direct-form
# difference equation in double precision (what scipy.signal.lfilter
# computes), with the signal held as 32-bit floats between the stages.
# SciPy is not installed on the build machine; plain Python floats are
# IEEE doubles, and struct rounds to single precision.
import math
import struct


def f32(x):
    return struct.unpack('f', struct.pack('f', x))[0]


def high_shelf(f0, fs, gain_db, q):
    a = 10 ** (gain_db / 40)
    w = 2 * math.pi * f0 / fs
    c, s = math.cos(w), math.sin(w)
    alpha = s / (2 * q)
    sa = 2 * math.sqrt(a) * alpha
    b0 = a * ((a + 1) + (a - 1) * c + sa)
    b1 = -2 * a * ((a - 1) + (a + 1) * c)
    b2 = a * ((a + 1) + (a - 1) * c - sa)
    a0 = (a + 1) - (a - 1) * c + sa
    a1 = 2 * ((a - 1) - (a + 1) * c)
    a2 = (a + 1) - (a - 1) * c - sa
    return [b0 / a0, b1 / a0, b2 / a0], [1.0, a1 / a0, a2 / a0]


def high_pass(f0, fs, q):
    w = 2 * math.pi * f0 / fs
    c, s = math.cos(w), math.sin(w)
    alpha = s / (2 * q)
    b0 = (1 + c) / 2
    b1 = -(1 + c)
    b2 = (1 + c) / 2
    a0 = 1 + alpha
    return [b0 / a0, b1 / a0, b2 / a0], [1.0, -2 * c / a0, (1 - alpha) / a0]


def lfilter(b, a, x, state):
    x1, x2, y1, y2 = state
    out = []
    for v in x:
        y = b[0] * v + b[1] * x1 + b[2] * x2 - a[1] * y1 - a[2] * y2
        x2, x1 = x1, v
        y2, y1 = y1, y
        out.append(f32(y))
    state[:] = [x1, x2, y1, y2]
    return out


def main():
    fs, f, block = 48000, 1000.0, 256
    length = fs * 15
    n_window = int(fs * 0.05)
    shelf = high_shelf(1501.5, fs, 4.0, 0.7072)
    hp_b, hp_a = high_pass(38.05, fs, 0.5)
    hp = ([b * 1.0049859725991726 for b in hp_b], hp_a)
    s1, s2 = [0.0] * 4, [0.0] * 4
    ring = [0.0] * n_window
    pos, total, peak = 0, 0.0, 0.0
    for k in range(length // block):
        x = [f32(math.sin(2 * math.pi * f * (k * block + i) / fs)) for i in range(block)]
        y = lfilter(*hp, lfilter(*shelf, x, s1), s2)
        for v in y:
            sq = f32(v * v)
            total += sq - ring[pos]
            ring[pos] = sq
            pos = (pos + 1) % n_window
        peak = max(peak, math.sqrt(max(0.0, total / n_window)))
    print(repr(peak))


main()
