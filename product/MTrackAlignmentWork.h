#pragma once
// The FFT set-ups and work buffers of the group step. They are made off the
// audio thread (the frame's with the track, the recording's when "Analyse"
// arms it), so that the step itself never allocates.

#include <cstdint>
#include <memory>

#include "dsp/MRealFFT.h"

// What one track needs when it runs the group step.
struct MTrackAlignmentWork {
    static constexpr int32_t kFrameOrder = 12;
    static constexpr int32_t kFrameSize = int32_t(1) << kFrameOrder;
    static constexpr int32_t kBins = kFrameSize / 2;
    // The alignment of the correlation array: any SIMD width the transforms use.
    static constexpr size_t kAlignment = 64;

    // Throws "Out of memory." when the frame's transform cannot be made.
    MTrackAlignmentWork();

    // Makes the recording's transform, the reference's spectrum and the
    // correlation array for `size` samples (a power of two) unless they are
    // there already.
    void PrepareRecording(int32_t size);
    // The recording's transform when it was made for `size`, else null.
    const MRealFFT* GetRecordingFFT(int32_t size) const noexcept;

    MRealFFT frameFFT;
    // The frame sum, then four arrays of one value per bin.
    std::unique_ptr<float[]> curveWork;
    std::unique_ptr<MRealFFT> recordingFFT;
    // Both hold size + 2 values (a CCS spectrum), aligned for the transforms,
    // which then write and read them directly.
    struct MAlignedRelease {
        void operator()(float* values) const noexcept;
    };
    std::unique_ptr<float[], MAlignedRelease> referenceSpectrum;
    std::unique_ptr<float[], MAlignedRelease> correlation;
};
