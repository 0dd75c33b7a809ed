#pragma once

#include "core/MArray.h"

#include <cstdint>

// The window functions CreateSignalWindow makes, by their stored numbers.
enum MSignalWindowType : uint32_t {
    kSignalWindowRectangle = 0,
    kSignalWindowHamming = 1,
    kSignalWindowHann = 2,
    kSignalWindowBlackman = 3,
    kSignalWindowSine = 4,
    kSignalWindowSinc = 5,
    kSignalWindowBartlett = 6,
    kSignalWindowGaussian = 7,
    kSignalWindowKaiser = 8,
};

// One window-function table with its sum and sum of squares (the gains an
// analyser divides out). Used on its owner's thread only.
struct MSignalWindow {
    MArray<float> values;
    uint32_t type = kSignalWindowRectangle;
    int32_t length = 0;
    float sum = 0.0f;
    float sumOfSquares = 0.0f;
    // In dB; only the Kaiser window reads it.
    double kaiserAttenuation = 170.0;
};

// Fills window with length values of the given type (n = 0 .. length - 1,
// M = length - 1): rectangle 1; Hamming 0.53836 - 0.46164 cos(2 pi n / M);
// Hann, Blackman and Bartlett as the IPP windows (ones below 3 values); sine
// sin(pi n / M); sinc sin(x) / x with x = 2n / M - 1; Gaussian around M / 2
// with sigma 0.4 M / 2; Kaiser by its attenuation, centred on length / 2.
// A one-value window of the types that divide by M is 1. With complement and
// at least 2 values, value i < length / 2 becomes 1 - value (i + length / 2).
// An unknown type throws "Unknown signal window type." and changes nothing.
void CreateSignalWindow(MSignalWindow& window, int32_t length, uint32_t type, bool complement);
