#pragma once
// The FFT set-ups and work buffers of the group step. They are made off the
// audio thread (the frame's with the track, the recording's when "Analyse"
// arms it), so that the step itself never allocates.

#include <cstdint>
#include <memory>

#include "platform/ipp/IppFFT.h"

// A real FFT set-up with its work buffer.
class MRealFFT {
public:
    // Throws "Out of memory." when the set-up cannot be made.
    explicit MRealFFT(int32_t order);

    int32_t GetOrder() const noexcept { return fOrder; }
    int32_t GetSize() const noexcept { return int32_t(1) << fOrder; }
    // In place, packed as Perm.
    void Forward(float* data) const noexcept { ippsFFTFwd_RToPerm_32f_I(data, fSpec.get(), fBuffer.get()); }
    // CCS, FFTW's own layout, so neither direction repacks: the spectrum
    // holds GetSize() + 2 values.
    void ForwardToCCS(const float* signal, float* spectrum) const noexcept
    {
        ippsFFTFwd_RToCCS_32f(signal, spectrum, fSpec.get(), fBuffer.get());
    }
    void InverseFromCCS(float* data) const noexcept { ippsFFTInv_CCSToR_32f_I(data, fSpec.get(), fBuffer.get()); }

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

    // Makes the recording's transform, the reference's spectrum and the
    // correlation array for `size` samples (a power of two) unless they are
    // there already.
    void PrepareRecording(int32_t size);
    // The recording's transform when it was made for `size`, else null.
    const MRealFFT* GetRecordingFFT(int32_t size) const noexcept;

    MRealFFT frameFFT{kFrameOrder};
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
