#!/usr/bin/python3
# Writes filter_responses.inc: magnitude (dB) and phase (radians) tables made
# with scipy.signal.freqz / sosfreqz, the references of the filter tests.
#   - cookbook biquads, designed here from Bristow-Johnson's published forms;
#   - Butterworth low-pass and high-pass cascades from scipy.signal.butter;
#   - the K-weighting filter of ITU-R BS.1770 with its published 48 kHz
#     coefficients.
# Run: /usr/bin/python3 make_filter_responses.py > filter_responses.inc
import math
import numpy as np
from scipy import signal

PROBES = [50.0, 997.0, 5000.0, 16000.0]


def cookbook(kind, f, fs, q, gain):
    w = 2 * math.pi * f / fs
    c, s = math.cos(w), math.sin(w)
    al = s / (2 * q)
    A = 10 ** (gain / 40)
    if kind == 'Peak':
        b = [1 + al * A, -2 * c, 1 - al * A]; a = [1 + al / A, -2 * c, 1 - al / A]
    elif kind == 'LowShelf':
        r = 2 * math.sqrt(A) * al
        b = [A * ((A + 1) - (A - 1) * c + r), 2 * A * ((A - 1) - (A + 1) * c), A * ((A + 1) - (A - 1) * c - r)]
        a = [(A + 1) + (A - 1) * c + r, -2 * ((A - 1) + (A + 1) * c), (A + 1) + (A - 1) * c - r]
    elif kind == 'HighShelf':
        r = 2 * math.sqrt(A) * al
        b = [A * ((A + 1) + (A - 1) * c + r), -2 * A * ((A - 1) + (A + 1) * c), A * ((A + 1) + (A - 1) * c - r)]
        a = [(A + 1) - (A - 1) * c + r, 2 * ((A - 1) - (A + 1) * c), (A + 1) - (A - 1) * c - r]
    elif kind == 'LowPass':
        b = [(1 - c) / 2, 1 - c, (1 - c) / 2]; a = [1 + al, -2 * c, 1 - al]
    elif kind == 'HighPass':
        b = [(1 + c) / 2, -(1 + c), (1 + c) / 2]; a = [1 + al, -2 * c, 1 - al]
    elif kind == 'BandPass':
        b = [al, 0, -al]; a = [1 + al, -2 * c, 1 - al]
    elif kind == 'Notch':
        b = [1, -2 * c, 1]; a = [1 + al, -2 * c, 1 - al]
    elif kind == 'AllPass':
        b = [1 - al, -2 * c, 1 + al]; a = [1 + al, -2 * c, 1 - al]
    elif kind == 'LowPass6':
        p = math.exp(-w); b = [1 - p, 0]; a = [1, -p]
    elif kind == 'HighPass6':
        p = math.exp(-w); g = (1 + p) / 2; b = [g, -g]; a = [1, -p]
    elif kind == 'AllPass6':
        p = math.exp(-w); b = [p, -1]; a = [1, -p]
    return b, a


TYPES = {'Peak': 0, 'LowShelf': 1, 'HighShelf': 2, 'LowPass': 3, 'HighPass': 4, 'LowPass6': 5,
         'HighPass6': 6, 'BandPass': 7, 'Notch': 8, 'AllPass': 9, 'AllPass6': 10}


def rows(b, a, fs, sos=False):
    out = []
    for probe in PROBES:
        if probe >= fs / 2:
            continue
        if sos:
            _, h = signal.sosfreqz(b, worN=[probe], fs=fs)
        else:
            _, h = signal.freqz(b, a, worN=[probe], fs=fs)
        h = h[0]
        out.append((probe, 20 * math.log10(max(abs(h), 1e-300)), math.atan2(h.imag, h.real)))
    return out


print('// Made by make_filter_responses.py with scipy.signal; do not edit.')
print('// {type, frequency, sample rate, Q, gain dB, probe Hz, magnitude dB, phase}')
print('static const BiquadResponse kBiquadResponses[] = {')
for kind in TYPES:
    for fs in (44100.0, 96000.0):
        for f in (60.0, 1000.0, 9000.0):
            for q in (0.3, 0.7071, 4.0):
                for gain in ((-12.0, 6.0) if kind in ('Peak', 'LowShelf', 'HighShelf') else (0.0,)):
                    if kind.endswith('6') and q != 0.7071:
                        continue
                    b, a = cookbook(kind, f, fs, q, gain)
                    for probe, mag, phase in rows(b, a, fs):
                        print('    {%d, %r, %r, %r, %r, %r, %.12g, %.12g},' % (TYPES[kind], f, fs, q, gain, probe, mag, phase))
print('};')

print('// {high-pass, order (biquads), corner, sample rate, probe Hz, magnitude dB}')
print('static const CascadeResponse kCascadeResponses[] = {')
for highpass in (False, True):
    for order in (1, 2, 5, 10):
        for fc, fs in ((1000.0, 48000.0), (20000.0, 88200.0), (150.0, 44100.0)):
            sos = signal.butter(2 * order, fc, btype='highpass' if highpass else 'lowpass', fs=fs, output='sos')
            for probe, mag, _ in rows(sos, None, fs, sos=True):
                print('    {%d, %d, %r, %r, %r, %.12g},' % (1 if highpass else 0, order, fc, fs, probe, mag))
print('};')

# ITU-R BS.1770-4, the two stages at 48 kHz.
kb1 = [1.53512485958697, -2.69169618940638, 1.19839281085285]
ka1 = [1.0, -1.69065929318241, 0.73248077421585]
kb2 = [1.0, -2.0, 1.0]
ka2 = [1.0, -1.99004745483398, 0.99007225036621]
print('// {probe Hz, magnitude dB} of the BS.1770 K-weighting at 48 kHz')
print('static const KWeightingResponse kKWeightingResponses[] = {')
for probe in (25.0, 38.05, 100.0, 500.0, 997.0, 1500.0, 3000.0, 5000.0, 10000.0, 20000.0):
    _, h1 = signal.freqz(kb1, ka1, worN=[probe], fs=48000.0)
    _, h2 = signal.freqz(kb2, ka2, worN=[probe], fs=48000.0)
    print('    {%r, %.12g},' % (probe, 20 * math.log10(abs(h1[0] * h2[0]))))
print('};')
