#!/usr/bin/env python3
"""Writes data/random_sequences.txt for MRandom_test.cpp, straight from the
generator's definition:

  step:  seed = seed * 214013 + 2531011, modulo 2^32 (32-bit) or 2^64 (64-bit)
  mix:   (t * K + K) * t modulo 2^64, K = 0x9E3779B9

Lines: "32 seed s1 .. s8" and "64 seed s1 .. s8" (the states after each step),
"mix t value".
"""
import os

MULTIPLIER = 214013
INCREMENT = 2531011
K = 0x9E3779B9

SEEDS_32 = [0, 1, 2, 12345, 2531011, 0x7FFFFFFF, 0x80000000, 0xDEADBEEF, 0xFFFFFFFF]
SEEDS_64 = [0, 1, 12345, 0xFFFFFFFF, 0x100000000, 0x7FFFFFFFFFFFFFFF, 0x8000000000000000,
            0x0123456789ABCDEF, 0xFFFFFFFFFFFFFFFF]
# Microsecond counts of dates around now and the extremes of the type.
MIX_INPUTS = [0, 1, 2, 63397440000000000, 63839174400000000, 63839174407123456, 0xFFFFFFFF,
              0x7FFFFFFFFFFFFFFF, 0xFFFFFFFFFFFFFFFF]


def steps(seed, bits, count=8):
    mask = (1 << bits) - 1
    states = []
    for _ in range(count):
        seed = (seed * MULTIPLIER + INCREMENT) & mask
        states.append(seed)
    return states


def main():
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "data", "random_sequences.txt")
    with open(path, "w") as out:
        for seed in SEEDS_32:
            out.write("32 %d %s\n" % (seed, " ".join(str(s) for s in steps(seed, 32))))
        for seed in SEEDS_64:
            out.write("64 %d %s\n" % (seed, " ".join(str(s) for s in steps(seed, 64))))
        for t in MIX_INPUTS:
            out.write("mix %d %d\n" % (t, ((t * K + K) * t) & ((1 << 64) - 1)))


if __name__ == "__main__":
    main()
