#pragma once
// Running sum and running maximum over the last N values, and the stereo
// width value of a block. Pushing and the width value run on the audio
// thread and never allocate; only a change of length does.

#include "core/MArray.h"
#include "dsp/MAudioFilters.h"

#include <cstdint>

// The sum of the last `length` values; its mean is sum x inverseLength.
struct MSlidingWindow {
    int32_t position = 0;
    double sum = 0;
    double inverseLength = 1;
    MArray<float> values;

    int32_t GetLength() const noexcept { return values.GetCount(); }
    double GetMean() const noexcept { return sum * inverseLength; }
};

// An empty window of the given length.
void InitSlidingWindow(MSlidingWindow& window, double length);
// L = max(1, trunc(length)); a new length empties the ring, the same length
// changes nothing.
void SetSlidingWindowLength(MSlidingWindow& window, double length);
void PushSlidingWindow(MSlidingWindow& window, const float* x, int n) noexcept;
// Appends n copies of v squared (as float).
void FillSlidingWindow(MSlidingWindow& window, double v, int n) noexcept;

// The maximum of the last N values in amortised constant time per value.
struct MSlidingMaximum {
    static constexpr float kLowest = -3.3999999521443642e38f;

    int32_t length = 0;
    int32_t position = 0;
    MArray<float> values;
    float lastValue = kLowest;
    int32_t count = 0;
    int32_t head = 0;
    MArray<int32_t> indices;
};

void SetSlidingMaximumLength(MSlidingMaximum& maximum, double length);
// Appends x and returns the maximum of x and the N - 1 values before it.
float PushSlidingMaximum(MSlidingMaximum& maximum, float x) noexcept;

// What the stereo meter source holds for its width value: K-weighting and
// its states, one pair for mid and one for side (a chain shared by both
// would carry the mid's ringing into the side, so that mono read as wide).
struct MStereoWidthMeasure {
    static constexpr int kChunk = 256;

    bool prefiltering = false;
    MKWeightingFilter kWeighting;
    MAudioFilters::FilterState states[2][2]; // [mid, side][section]
    float scratch[kChunk];
};

// The width of a stereo block, 0 (mono) .. 1 (side only); 0.75 where mid
// and side peaks are equal. Returns -1 with fewer than two channels (no
// value for the block).
double ComputeStereoWidthValue(MStereoWidthMeasure& measure, const float* const* channels, int n, int channelCount) noexcept;
