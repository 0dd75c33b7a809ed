#pragma once
// The FFT set-ups and work buffers of the group step. They are made off the
// audio thread (the frame's with the track, the recording's when "Analyse"
// arms it), so that the step itself never allocates.

#include <cstdint>
#include <memory>

#include "platform/ipp/IppFFT.h"

// A real FFT set-up with its work buffer.
class MTrackAlignmentFFT {
public:
    // Throws "Out of memory." when the set-up cannot be made.
    explicit MTrackAlignmentFFT(int32_t order);

    int32_t GetOrder() const noexcept { return fOrder; }
    int32_t GetSize() const noexcept { return int32_t(1) << fOrder; }
    void Forward(float* data) const noexcept { ippsFFTFwd_RToPerm_32f_I(data, fSpec.get(), fBuffer.get()); }
    void Inverse(float* data) const noexcept { ippsFFTInv_PermToR_32f_I(data, fSpec.get(), fBuffer.get()); }

private:
    struct MSpecRelease {
        void operator()(IppsFFTSpec_R_32f* spec) const noexcept { ippsFFTFree_R_32f(spec); }
    };

    int32_t fOrder;
    std::unique_ptr<IppsFFTSpec_R_32f, MSpecRelease> fSpec;
    std::unique_ptr<Ipp8u[]> fBuffer;
};

// What one track needs when it runs the group step.
struct MTrackAlignmentWork {
    static constexpr int32_t kFrameOrder = 12;
    static constexpr int32_t kFrameSize = int32_t(1) << kFrameOrder;
    static constexpr int32_t kBins = kFrameSize / 2;
    // The alignment of the correlation array: any SIMD width the transforms use.
    static constexpr size_t kAlignment = 64;

    MTrackAlignmentWork();

    // Makes the recording's transform and correlation array for `size`
    // samples (a power of two) unless they are there already.
    void PrepareRecording(int32_t size);
    // The recording's transform when it was made for `size`, else null.
    const MTrackAlignmentFFT* GetRecordingFFT(int32_t size) const noexcept;

    MTrackAlignmentFFT frameFFT{kFrameOrder};
    // The frame sum, then four arrays of one value per bin.
    std::unique_ptr<float[]> curveWork;
    std::unique_ptr<MTrackAlignmentFFT> recordingFFT;
    // Aligned for the transforms, which then work on it in place.
    struct MAlignedRelease {
        void operator()(float* values) const noexcept;
    };
    std::unique_ptr<float[], MAlignedRelease> correlation;
};
