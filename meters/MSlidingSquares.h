#pragma once
// The mean-square windows that the crest, stereo and loudness sources share:
// the sliding window of the DSP library fed with squares, K-weighted first
// when asked. Runs on the audio thread: no lock, no allocation, no throw.

#include "dsp/MSlidingWindow.h"

#include <cstdint>

// The meters' measures work through blocks of any length in slices of this
// many samples, so their buffers have one fixed size from construction.
inline constexpr int32_t kMeterMeasureSlice = 1024;

// What one channel needs to feed its window: the K-weighting (null: none),
// the channel's two filter states, and a work buffer of `workLength` floats
// (blocks longer than that run in slices).
struct MSquaresFeed {
    const MKWeightingFilter* weighting = nullptr;
    MAudioFilters::FilterState* states = nullptr;
    float* work = nullptr;
    int32_t workLength = 0;
};

// Adds the squares of n samples to the window; with n at least the window
// length the window holds the squares of the last samples alone.
void AddToSlidingWindow(MSlidingWindow& window, const float* samples, int32_t n, const MSquaresFeed& feed) noexcept;

// The window's mean square, never below 0.
double GetMeanSquare(const MSlidingWindow& window) noexcept;
