#pragma once
// A real FFT of one power-of-two size in IPP's packed Perm format with its
// set-up and work buffer, made anew only when the size changes. Used on its
// owner's thread; once prepared for a size it allocates nothing.

#include "platform/ipp/IppFFT.h"

#include <cstdint>
#include <memory>

class MRealFFT {
public:
    explicit MRealFFT(bool divideInverse = true) : fDivideInverse(divideInverse) {}
    // Copies the settings; the set-up is made anew at the next Prepare.
    MRealFFT(const MRealFFT& other) : fDivideInverse(other.fDivideInverse), fScale(other.fScale) {}
    MRealFFT& operator=(const MRealFFT& other);
    ~MRealFFT();

    // Makes the set-up for 2^order points unless it exists; throws "Out of
    // memory." when none can be made.
    void Prepare(int32_t order);
    // In place, not divided.
    void Forward(float* values) const;
    // In place, divided by the size when the holder divides, then
    // multiplied by the scale unless it is 1.
    void Inverse(float* values) const;
    // The same pair in CCS, FFTW's own layout, so neither direction repacks:
    // the spectrum holds GetSize() + 2 values.
    void ForwardToCCS(const float* signal, float* spectrum) const;
    void InverseFromCCS(float* values) const;
    // The inverse from a CCS spectrum into a separate signal array, the
    // spectrum used as work space; with both arrays 64-byte aligned nothing
    // is copied.
    void InverseFromCCS(float* spectrum, float* signal) const;
    // Has plans of this size measured on a background thread of the FFT
    // layer; the transforms switch to them when they are ready. Call it off
    // the audio thread.
    void RequestMeasuredPlans() const;

    int32_t GetSize() const { return fSize; }
    int32_t GetOrder() const { return fOrder; }
    bool DividesInverse() const { return fDivideInverse; }
    float GetScale() const { return fScale; }
    void SetScale(float scale) { fScale = scale; }

private:
    void Release() noexcept;
    void ApplyScale(float* values) const;

    int32_t fSize = 0;
    bool fDivideInverse = true;
    float fScale = 1.0f;
    int32_t fOrder = 0;
    IppsFFTSpec_R_32f* fSpec = nullptr;
    std::unique_ptr<Ipp8u[]> fBuffer;
};
