# The output limiter's recursion written from its description, with NumPy's
# float32 for the single-precision squares and outputs.
# Usage: limiter_reference.py (input channels a b attack release hold gains outputs)...
# one group of nine arguments per case; input: float32 samples, channel after
# channel; gains: float64 per sample; outputs: float32, laid out as the input.
import math
import sys

import numpy as np

def run(args):
    path, channels = args[0], int(args[1])
    a, b, attack, release, hold = (float(v) for v in args[2:7])
    samples = np.fromfile(path, dtype=np.float32).reshape(channels, -1)
    squares = (samples * samples).astype(np.float64)  # products in float32
    epsilon = float(np.float32(1e-15))
    ceiling = 0.994260074
    envelope = 0.0
    level = 0.0
    gains = np.empty(samples.shape[1], dtype=np.float64)
    for i in range(samples.shape[1]):
        if channels == 1:
            x2 = squares[0, i]
        elif channels == 2:
            x2 = (squares[0, i] + squares[1, i]) * 0.5
        else:
            total = 0.0
            for c in range(channels):
                total += squares[c, i]
            x2 = total / channels
        envelope = max(hold * envelope, b * envelope + a * x2) + epsilon
        root = math.sqrt(envelope)
        k = attack if root > level else release
        level = k * level + (1.0 - k) * root + epsilon
        gains[i] = 1.0 if level < ceiling else ceiling / level
    gains.tofile(args[7])
    (samples.astype(np.float64) * gains).astype(np.float32).tofile(args[8])


for first in range(1, len(sys.argv), 9):
    run(sys.argv[first:first + 9])
