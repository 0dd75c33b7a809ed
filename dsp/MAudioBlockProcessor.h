#pragma once
// Analysers of multichannel audio in fixed, overlapping blocks, and the two
// gated loudness computers of the EBU meters. Process runs on the audio
// thread: it never locks or throws, and allocates only where the loudness
// range's list of block powers outgrows what Prepare reserved (an hour).

#include "core/MArray.h"
#include "core/MObject.h"
#include "dsp/MAudioFilters.h"

#include <cstdint>

class MAudioBlockProcessor : public MObject {
public:
    static constexpr int32_t kMaximumChannels = 8;
    static constexpr int32_t kMaximumGroups = 2;

    MAudioBlockProcessor() = default;
    ~MAudioBlockProcessor() override = default;
    MAudioBlockProcessor(const MAudioBlockProcessor&) = delete;
    MAudioBlockProcessor& operator=(const MAudioBlockProcessor&) = delete;

    // Sizes the block buffers of the channels and groups in use.
    virtual void Prepare();
    // Prefilters samples start .. start + count - 1 of every block.
    virtual void ProcessBlock(float* const* buffers, int32_t start, int32_t count);
    virtual void ComputeResult(float* const* buffers) = 0;
    virtual void Reset() = 0;

    // channels: 8 pointers per group.
    void Process(const float* const* channels, int32_t n) noexcept;

    int32_t channels = 1;
    int32_t groups = 1;
    int32_t blockLength = 0;
    int32_t overlap = 0;
    int32_t fill = 0;
    int32_t start = 0;

protected:
    MArray<float> fBuffers[kMaximumGroups * kMaximumChannels];
    float* fBufferPointers[kMaximumGroups * kMaximumChannels] = {};
};

// What both loudness computers share: K-weighting per channel and the
// weighted mean square of a block.
class MAudioLoudnessComputerBase : public MAudioBlockProcessor {
public:
    MAudioLoudnessComputerBase();
    void ProcessBlock(float* const* buffers, int32_t start, int32_t count) override;

    MKWeightingFilter kWeighting;
    MAudioFilters::FilterState kStates[kMaximumChannels][2];
    double inverseBlockLength = 0;
    double sumAbove = 0;
    int32_t countAbove = 0;
    double sampleRate = 30000;

protected:
    // K-weighting for the rate and fresh states for the channels in use.
    void PrepareKWeighting();
    // Sum over the channels of mean squares; channels from index 3 on
    // weigh 1.41.
    double BlockPower(float* const* buffers) const noexcept;
    // Counts z into the absolute-gate statistics when above -70 LUFS.
    void ApplyAbsoluteGate(double z) noexcept;
};

// Gated integrated loudness over 400 ms blocks with 75 % overlap; result is
// the gated mean power (0 when nothing passed).
class MAudioIntegratedLoudnessComputer : public MAudioLoudnessComputerBase {
public:
    static constexpr int32_t kHistoryLength = 36000;

    MAudioIntegratedLoudnessComputer();
    void Prepare() override;
    void ComputeResult(float* const* buffers) override;
    void Reset() override;

    double history[kHistoryLength];
    int32_t historyIndex = 0;
    int32_t historyCount = 0;
    double result = 0;
};

// Loudness range over 3 s blocks with 87.5 % overlap: low and high are the
// 10 % and 95 % values of the gated block powers.
class MAudioLoudnessRangeComputer : public MAudioLoudnessComputerBase {
public:
    MAudioLoudnessRangeComputer();
    void Prepare() override;
    void ComputeResult(float* const* buffers) override;
    void Reset() override;

    MArray<double> sorted;
    double low = 0;
    double high = 0;
};
