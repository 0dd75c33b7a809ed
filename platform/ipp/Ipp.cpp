#include "platform/ipp/Ipp.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

namespace {

IppStatus CheckVector(const Ipp32f* pSrc, const Ipp32f* pDst, int len)
{
    if (pSrc == nullptr || pDst == nullptr)
        return ippStsNullPtrErr;
    if (len <= 0)
        return ippStsSizeErr;
    return ippStsNoErr;
}

// Checks the vectors, then applies apply(pSrcDst[i], i) to each sample.
template <typename Apply>
IppStatus ApplyInPlace(const Ipp32f* pSrc, Ipp32f* pSrcDst, int len, Apply apply)
{
    const IppStatus status = CheckVector(pSrc, pSrcDst, len);
    if (status != ippStsNoErr)
        return status;
    for (int i = 0; i < len; ++i)
        apply(pSrcDst[i], i);
    return ippStsNoErr;
}

} // namespace

IppStatus ippsCopy_32f(const Ipp32f* pSrc, Ipp32f* pDst, int len)
{
    const IppStatus status = CheckVector(pSrc, pDst, len);
    if (status != ippStsNoErr)
        return status;
    // Callers copy over overlapping ranges (a ring queue moves its samples to
    // the front of its own storage), where memcpy is undefined; memmove is not.
    std::memmove(pDst, pSrc, static_cast<size_t>(len) * sizeof(Ipp32f));
    return ippStsNoErr;
}

IppStatus ippsMove_32f(const Ipp32f* pSrc, Ipp32f* pDst, int len)
{
    return ippsCopy_32f(pSrc, pDst, len);
}

IppStatus ippsZero_32f(Ipp32f* pDst, int len)
{
    const IppStatus status = CheckVector(pDst, pDst, len);
    if (status != ippStsNoErr)
        return status;
    std::memset(pDst, 0, static_cast<size_t>(len) * sizeof(Ipp32f));
    return ippStsNoErr;
}

IppStatus ippsAdd_32f_I(const Ipp32f* pSrc, Ipp32f* pSrcDst, int len)
{
    return ApplyInPlace(pSrc, pSrcDst, len, [pSrc](Ipp32f& sample, int i) { sample += pSrc[i]; });
}

IppStatus ippsAddC_32f_I(Ipp32f val, Ipp32f* pSrcDst, int len)
{
    return ApplyInPlace(pSrcDst, pSrcDst, len, [val](Ipp32f& sample, int) { sample += val; });
}

IppStatus ippsMulC_32f_I(Ipp32f val, Ipp32f* pSrcDst, int len)
{
    return ApplyInPlace(pSrcDst, pSrcDst, len, [val](Ipp32f& sample, int) { sample *= val; });
}

IppStatus ippSetFlushToZero(int value, unsigned int* pUMask)
{
#if defined(__x86_64__) || defined(__i386__)
    _MM_SET_FLUSH_ZERO_MODE(value != 0 ? _MM_FLUSH_ZERO_ON : _MM_FLUSH_ZERO_OFF);
#else
    (void)value;
#endif
    if (pUMask != nullptr)
        *pUMask = 1;
    return ippStsNoErr;
}
