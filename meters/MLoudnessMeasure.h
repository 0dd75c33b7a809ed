#pragma once
// The EBU R128 measures of the loudness meters: momentary (0.4 s) and
// short-term (3 s) mean squares over K-weighted sliding windows, the gated
// integrated loudness and the loudness range of the DSP library's
// computers, and the conversions to LU (0 LU = -23 LUFS) and to meter
// positions. Measuring runs on the audio thread: no lock, no throw, and no
// allocation after Init.

#include "dsp/MAudioBlockProcessor.h"
#include "dsp/MSlidingWindow.h"
#include "meters/MSlidingSquares.h"

#include <atomic>
#include <cstdint>

class MString;

// 10 log10(power) - 0.691 LUFS, plus 23 to make LU, plus the offset; powers
// below 1e-20 count as 1e-20.
double LoudnessFromPower(double power, double offset) noexcept;
// max(0, (L - low) / (high - low)): not limited above.
double LoudnessPosition(double loudness, double low, double high) noexcept;
// The text of a meter position between low and high LU: "silence" at or
// below 1e-20, else the loudness with one digit after the point.
MString FormatLoudnessPosition(double position, double low, double high);
// The text of a loudness range in LU: "silence" at or below 1e-20.
MString FormatLoudnessRange(double range);

// The loudness modes (named by the container's LoudnessModeName).
enum MLoudnessMode : int32_t {
    kLoudnessMomentary = 0,
    kLoudnessShortTerm = 1,
    kLoudnessIntegrated = 2,
};

class MLoudnessMeasure {
public:
    static constexpr int32_t kMaximumChannels = 8;

    MLoudnessMeasure();
    MLoudnessMeasure(const MLoudnessMeasure&) = delete;
    MLoudnessMeasure& operator=(const MLoudnessMeasure&) = delete;

    // Main thread, under the processing lock: windows for the rate (emptied
    // when their length changes), fresh filter states, the integrated
    // computer prepared (it keeps what it has integrated). Channels beyond
    // the count are not measured.
    void Init(int32_t channelCount, double sampleRate);
    // Empties the windows and starts a new integration.
    void Reset();
    // The summed channel power of the current mode after this block (the
    // gated mean block power in integrated mode); a null channel array is
    // measured as silence. Only the current mode's window or computer is fed.
    double MeasurePower(const float* const* channels, int32_t n, int32_t channelCount) noexcept;

    void SetMode(int32_t mode) noexcept { fMode.store(mode, std::memory_order_relaxed); }
    int32_t GetMode() const noexcept { return fMode.load(std::memory_order_relaxed); }
    void SetPrefiltering(bool on) noexcept { fPrefiltering.store(on, std::memory_order_relaxed); }
    bool GetPrefiltering() const noexcept { return fPrefiltering.load(std::memory_order_relaxed); }

private:
    double WindowPower(const float* const* channels, int32_t n, int32_t channelCount, bool shortTerm) noexcept;

    int32_t fChannelCount = 1;
    MKWeightingFilter fWeighting;
    MAudioFilters::FilterState fStates[kMaximumChannels][2];
    float fWork[kMeterMeasureSlice] = {};
    MSlidingWindow fMomentary[kMaximumChannels];
    MSlidingWindow fShortTerm[kMaximumChannels];
    MAudioIntegratedLoudnessComputer fIntegrated;
    std::atomic<int32_t> fMode{kLoudnessMomentary};
    std::atomic<bool> fPrefiltering{true};
};

// The loudness range: the 10th and 95th percentile of the gated short-term
// window powers of the range computer.
class MLoudnessRangeMeasure {
public:
    MLoudnessRangeMeasure() = default;
    MLoudnessRangeMeasure(const MLoudnessRangeMeasure&) = delete;
    MLoudnessRangeMeasure& operator=(const MLoudnessRangeMeasure&) = delete;

    // Keeps the window powers collected so far.
    void Init(int32_t channelCount, double sampleRate);
    void Reset();
    // Feeds the block (null: silence); the powers change when a 3 s window
    // completes, every 0.375 s.
    void Process(const float* const* channels, int32_t n, int32_t channelCount) noexcept;
    double GetLowPower() const noexcept { return fRange.low; }
    double GetHighPower() const noexcept { return fRange.high; }

private:
    MAudioLoudnessRangeComputer fRange;
};
