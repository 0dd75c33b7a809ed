/*
 * Repeatable pseudo-random samples: equal seeds and lengths give equal vectors.
 */
#pragma once

#include "platform/ipp/Ipp.h"

#include <vector>

// Deterministic values in [-1, 1) from a linear congruential sequence.
inline std::vector<Ipp32f> Noise(int length, unsigned seed)
{
    std::vector<Ipp32f> values(length);
    unsigned state = seed;
    for (Ipp32f& value : values) {
        state = state * 1664525u + 1013904223u;
        // The top 24 bits over 2^23 span [0, 2); subtracting one gives [-1, 1).
        value = static_cast<Ipp32f>(static_cast<double>(state >> 8) / (1 << 23) - 1.0);
    }
    return values;
}
