#pragma once
// Matches the loudness of a plug-in's output to its input while the
// plug-in computes its optimal output gain. MeasureInput and MatchOutput
// run on the audio thread: they never allocate, lock or throw (they work
// through a block in pieces of a fixed length).

#include "dsp/MAudioFilters.h"
#include "dsp/MDelay.h"
#include "dsp/MSlidingWindow.h"

#include <cstdint>

class MAGCLevelMatcher {
public:
    static constexpr int32_t kMaximumChannels = 8;
    static constexpr int kChunk = 512;

    MAGCLevelMatcher();
    MAGCLevelMatcher(const MAGCLevelMatcher&) = delete;
    MAGCLevelMatcher& operator=(const MAGCLevelMatcher&) = delete;

    // Restarts the measurement: empty windows, fresh filter states, the
    // input delayed by latency, gain 0 and two seconds of attenuation only.
    void Prepare(int32_t channelCount, double rate);
    void MeasureInput(float* const* inputs, int n, int channelCount) noexcept;
    // Measures the outputs, finds the new gain and ramps the outputs to it.
    void MatchOutput(float* const* outputs, int n, int channelCount) noexcept;

    MSlidingWindow inputWindow;
    MSlidingWindow outputWindow;
    MKWeightingFilter kWeighting;
    MAudioFilters::FilterState inputStates[kMaximumChannels][2];
    MAudioFilters::FilterState outputStates[kMaximumChannels][2];
    float power[kChunk];
    float filtered[kChunk];
    MAudioFilters::Delay<float> delays[kMaximumChannels];
    int32_t attenuateOnly = 0;
    double sampleRate = 0;
    int32_t channels = 0;
    double gain = 0;
    int32_t latency = 0;
    double windowSeconds = 0.4;

private:
    // The K-weighted power of one piece of the channels into power[].
    void MeasurePiece(float* const* signals, int offset, int count, int channelCount,
                      MAudioFilters::FilterState (*states)[2], bool delayed) noexcept;
};
