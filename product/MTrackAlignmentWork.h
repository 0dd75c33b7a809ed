#pragma once
// The FFT set-ups and work buffers of the group step. They are made off the
// audio thread (the frame's with the track, the recording's before "Analyse"
// arms the group), so that the step itself never allocates.

#include <cstdint>
#include <memory>

#include "dsp/MRealFFT.h"

// What one track needs when it runs the group step.
struct MTrackAlignmentWork {
    static constexpr int32_t kFrameOrder = 12;
    static constexpr int32_t kFrameSize = int32_t(1) << kFrameOrder;
    static constexpr int32_t kBins = kFrameSize / 2;
    // The alignment of the recording's arrays: any SIMD width the transforms use.
    static constexpr size_t kAlignment = 64;

    struct MAlignedRelease {
        void operator()(float* values) const noexcept;
    };
    using MAlignedFloats = std::unique_ptr<float[], MAlignedRelease>;

    // What evaluates a recording of one size (a power of two): the
    // transform, undivided, since only the search window needs the scale,
    // and arrays the transforms read and write directly. Every array is
    // written once when made, so the step meets no fresh page.
    struct MRecordingWork {
        // Throws "Out of memory."; asks for measured plans of the size.
        explicit MRecordingWork(int32_t size);

        int32_t size;
        MRealFFT fft{false};
        // size + 2 values each: CCS spectra.
        MAlignedFloats referenceSpectrum;
        MAlignedFloats spectrum;
        // size values each: the gated signal, whose second half stays zero,
        // and the correlation.
        MAlignedFloats signal;
        MAlignedFloats correlation;
    };

    // Throws "Out of memory." when the frame's transform cannot be made.
    MTrackAlignmentWork();

    // The recording's work for `size` samples, or null when `size` is no
    // power of two.
    static std::unique_ptr<MRecordingWork> MakeRecording(int32_t size);
    // Makes the recording's work for `size` unless it is there already.
    void PrepareRecording(int32_t size);
    // The recording's work when it was made for `size`, else null.
    const MRecordingWork* GetRecording(int32_t size) const noexcept;

    MRealFFT frameFFT;
    // The frame sum, then four arrays of one value per bin.
    std::unique_ptr<float[]> curveWork;
    std::unique_ptr<MRecordingWork> recording;
};
