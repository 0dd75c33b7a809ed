/*
 * Wraps IPP's single-precision real FFT. Prepare builds a spec and work buffer for one order, the
 * transforms use them in place or out of place, and inverse results are multiplied by a settable
 * scale. Release frees both and zeroes the size, so assignment and destruction drop the set-up and
 * the next Prepare rebuilds it.
 */
#include "dsp/MRealFFT.h"

#include "core/MException.h"
#include "platform/ipp/Ipp.h"

#include <cmath>
#include <new>

MRealFFT& MRealFFT::operator=(const MRealFFT& other)
{
    if (this != &other) {
        // The other's spec is not shared. The order field stays, but fSpec is now null, so the
        // next Prepare rebuilds.
        Release();
        fDivideInverse = other.fDivideInverse;
        fScale = other.fScale;
    }
    return *this;
}

MRealFFT::~MRealFFT()
{
    Release();
}

void MRealFFT::Release() noexcept
{
    if (fSpec != nullptr)
        ippsFFTFree_R_32f(fSpec);
    fSpec = nullptr;
    fBuffer.reset();
    fSize = 0;
}

void MRealFFT::Prepare(int32_t order)
{
    // A live spec of the same order makes this a no-op, so designs can call it each time.
    if (fSpec != nullptr && fOrder == order)
        return;
    Release();
    IppsFFTSpec_R_32f* spec = nullptr;
    if (ippsFFTInitAlloc_R_32f(&spec, order, fDivideInverse ? IPP_FFT_DIV_INV_BY_N : IPP_FFT_NODIV_BY_ANY,
                               ippAlgHintFast) != ippStsNoErr)
        MThrow("Out of memory.");
    int bytes = 0;
    ippsFFTGetBufSize_R_32f(spec, &bytes);
    // At least one byte is allocated so a zero size still yields a buffer. On failure the spec is
    // freed before throwing.
    fBuffer.reset(new (std::nothrow) Ipp8u[static_cast<size_t>(bytes > 0 ? bytes : 1)]);
    if (!fBuffer) {
        ippsFFTFree_R_32f(spec);
        MThrow("Out of memory.");
    }
    fSpec = spec;
    fOrder = order;
    fSize = int32_t(1) << order;
}

void MRealFFT::Forward(float* values) const
{
    ippsFFTFwd_RToPerm_32f_I(values, fSpec, fBuffer.get());
}

void MRealFFT::Inverse(float* values) const
{
    ippsFFTInv_PermToR_32f_I(values, fSpec, fBuffer.get());
    ApplyScale(values);
}

void MRealFFT::ForwardToCCS(const float* signal, float* spectrum) const
{
    ippsFFTFwd_RToCCS_32f(signal, spectrum, fSpec, fBuffer.get());
}

void MRealFFT::InverseFromCCS(float* values) const
{
    ippsFFTInv_CCSToR_32f_I(values, fSpec, fBuffer.get());
    ApplyScale(values);
}

void MRealFFT::InverseFromCCS(float* spectrum, float* signal) const
{
    ippsFFTInv_CCSToR_32f_DestroySrc(spectrum, signal, fSpec, fBuffer.get());
    ApplyScale(signal);
}

void MRealFFT::RequestMeasuredPlans() const
{
    if (fSpec != nullptr)
        ippsFFTRequestMeasured_R_32f(fOrder);
}

void MRealFFT::ApplyScale(float* values) const
{
    // A scale within 1e-20 of 1 skips the multiply over all fSize values.
    if (std::fabs(fScale - 1.0f) >= 1e-20f)
        ippsMulC_32f_I(fScale, values, fSize);
}
