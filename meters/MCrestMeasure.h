#pragma once
// What the crest source measures per channel and block: the RMS over a
// sliding window (optionally K-weighted) against the raw peak with a short
// hold and a 0.1 s release, as RMS / peak between 0 and 1. MeasureChannel
// runs on the audio thread: no lock, no allocation after Init, no throw.

#include "meters/MSlidingSquares.h"

#include <atomic>
#include <cstdint>

class MCrestMeasure {
public:
    static constexpr int32_t kMaximumChannels = 8;
    static constexpr double kDefaultRMSLength = 0.1;

    MCrestMeasure();
    MCrestMeasure(const MCrestMeasure&) = delete;
    MCrestMeasure& operator=(const MCrestMeasure&) = delete;

    // Main thread, under the processing lock: window lengths from the RMS
    // length, release coefficients and fresh filter states for all eight
    // channels. Held squares and hold counters stay.
    void Init(double sampleRate);
    // RMS / peak of the channel's block; 1.0 for no samples, for silence and
    // where the RMS reaches the held peak.
    float MeasureChannel(int32_t channel, const float* samples, int32_t n) noexcept;

    // Takes effect at the next Init; clamped to 1 ms .. 1 s, a value that is
    // not finite gives the default.
    void SetRMSLength(double seconds) noexcept;
    double GetRMSLength() const noexcept { return fRMSLength; }
    // Read once per channel and block by the audio thread.
    void SetPrefiltering(bool on) noexcept { fPrefiltering.store(on, std::memory_order_relaxed); }
    bool GetPrefiltering() const noexcept { return fPrefiltering.load(std::memory_order_relaxed); }

    int32_t GetWindowLength(int32_t channel) const noexcept { return fWindows[channel].GetLength(); }

private:
    struct PeakRecord {
        double heldSquare = 0;
        double oneMinusC = 0;
        double c = 0;
        int32_t holdCounter = 0;
        int32_t holdLength = 256;
    };

    MKWeightingFilter fWeighting;
    MAudioFilters::FilterState fStates[kMaximumChannels][2];
    float fWork[kMeterMeasureSlice] = {};
    MSlidingWindow fWindows[kMaximumChannels];
    PeakRecord fPeaks[kMaximumChannels];
    std::atomic<bool> fPrefiltering{false};
    double fRMSLength = kDefaultRMSLength;
};

// The RMS length a stored or chosen value stands for: 1 ms .. 1 s, the
// default when the value is not finite.
double ClampRMSLength(double seconds) noexcept;
