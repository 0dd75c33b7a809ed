/*
 * Implements the vector signal routines declared in the header with plain scalar loops over float
 * and complex arrays, returning IPP-style status codes. Each public function validates its
 * arguments through Check before writing anything. Most are one call to a helper with a
 * per-element lambda: ForEach for element-wise work, Accumulate for double-precision sums,
 * FindExtreme for first-occurrence extremes, and ApplyWindow for window curves. In-place variants
 * forward to their out-of-place forms, passing the same array as source and destination. The two
 * CPU-mode setters change the SSE control state of the calling thread, and only on x86.
 */
#include "platform/ipp/Ipp.h"

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <numbers>

#if defined(__x86_64__) || defined(__i386__)
#include <pmmintrin.h>
#include <xmmintrin.h>
#endif

namespace {

// Any null in the list fails, and an empty list passes.
bool AllGiven(std::initializer_list<const void*> pointers)
{
    for (const void* pointer : pointers) {
        if (pointer == nullptr)
            return false;
    }
    return true;
}

// Null pointers are reported before a bad length, so a null pointer with len 0 gives
// ippStsNullPtrErr. The default minimum of 1 rejects zero and negative lengths.
IppStatus Check(std::initializer_list<const void*> pointers, int len, int minimumLength = 1)
{
    if (!AllGiven(pointers))
        return ippStsNullPtrErr;
    if (len < minimumLength)
        return ippStsSizeErr;
    return ippStsNoErr;
}

// The one element-wise loop: body(i) for every index once the arguments are
// good. After inlining it is a plain loop the compiler vectorises.
template <typename Body>
IppStatus ForEach(std::initializer_list<const void*> pointers, int len, Body body)
{
    const IppStatus status = Check(pointers, len);
    if (status != ippStsNoErr)
        return status;
    for (int i = 0; i < len; ++i)
        body(i);
    return ippStsNoErr;
}

// Sums term(i) in double precision into *pResult.
template <typename Term>
IppStatus Accumulate(std::initializer_list<const void*> pointers, int len, Ipp32f* pResult, Term term)
{
    // pResult is not in the list given to Check, so it is tested here first. A null result pointer
    // reports ippStsNullPtrErr even when len is bad.
    if (pResult == nullptr)
        return ippStsNullPtrErr;
    double total = 0.0;
    const IppStatus status = ForEach(pointers, len, [&](int i) { total += term(i); });
    // On any failure *pResult keeps its old value.
    if (status == ippStsNoErr)
        *pResult = static_cast<Ipp32f>(total);
    return status;
}

// Finds the first extreme value; better(a, b) says a replaces b.
template <typename Better>
IppStatus FindExtreme(const Ipp32f* pSrc, int len, Ipp32f* pValue, int* pIndx, Better better)
{
    const IppStatus status = Check({pSrc, pValue}, len);
    if (status != ippStsNoErr)
        return status;
    // The comparison is strict, so ties keep the earlier index. For example, {3, 5, 5} gives the
    // maximum 5 at index 1.
    int found = 0;
    for (int i = 1; i < len; ++i) {
        if (better(pSrc[i], pSrc[found]))
            found = i;
    }
    *pValue = pSrc[found];
    if (pIndx != nullptr)
        *pIndx = found;
    return ippStsNoErr;
}

// Multiplies the values by window(n) for n = 0 .. len - 1, the window given
// the phase n / (len - 1) in double precision.
template <typename Window>
IppStatus ApplyWindow(Ipp32f* pSrcDst, int len, Window window)
{
    const IppStatus status = Check({pSrcDst}, len, 3);
    if (status != ippStsNoErr)
        return status;
    // Check guarantees len is at least 3, so the divisor is at least 2 and the phase runs from
    // exactly 0 to exactly 1. For len 5 the step is 0.25, and Hann gives 0, 0.5, 1, 0.5, 0.
    const double step = 1.0 / (len - 1);
    for (int n = 0; n < len; ++n)
        pSrcDst[n] = static_cast<Ipp32f>(pSrcDst[n] * window(n * step));
    return ippStsNoErr;
}

constexpr double kTwoPi = 2.0 * std::numbers::pi;

} // namespace

IppStatus ippsCopy_32f(const Ipp32f* pSrc, Ipp32f* pDst, int len)
{
    const IppStatus status = Check({pSrc, pDst}, len);
    if (status != ippStsNoErr)
        return status;
    // Callers copy over overlapping ranges (a ring queue moves its samples to
    // the front of its own storage), where memcpy is undefined; memmove is not.
    std::memmove(pDst, pSrc, static_cast<size_t>(len) * sizeof(Ipp32f));
    return ippStsNoErr;
}

IppStatus ippsMove_32f(const Ipp32f* pSrc, Ipp32f* pDst, int len)
{
    // Identical to copy, because ippsCopy_32f already uses memmove.
    return ippsCopy_32f(pSrc, pDst, len);
}

IppStatus ippsZero_32f(Ipp32f* pDst, int len)
{
    return ippsSet_32f(0.0f, pDst, len);
}

IppStatus ippsSet_32f(Ipp32f val, Ipp32f* pDst, int len)
{
    return ForEach({pDst}, len, [=](int i) { pDst[i] = val; });
}

IppStatus ippsSet_64f(Ipp64f val, Ipp64f* pDst, int len)
{
    return ForEach({pDst}, len, [=](int i) { pDst[i] = val; });
}

IppStatus ippsConvert_32s32f(const Ipp32s* pSrc, Ipp32f* pDst, int len)
{
    return ForEach({pSrc, pDst}, len, [=](int i) { pDst[i] = static_cast<Ipp32f>(pSrc[i]); });
}

IppStatus ippsAdd_32f(const Ipp32f* pSrc1, const Ipp32f* pSrc2, Ipp32f* pDst, int len)
{
    return ForEach({pSrc1, pSrc2, pDst}, len, [=](int i) { pDst[i] = pSrc1[i] + pSrc2[i]; });
}

IppStatus ippsAdd_32f_I(const Ipp32f* pSrc, Ipp32f* pSrcDst, int len)
{
    // Using pSrcDst as both second source and destination works because each index is read before
    // it is written.
    return ippsAdd_32f(pSrc, pSrcDst, pSrcDst, len);
}

IppStatus ippsAddC_32f_I(Ipp32f val, Ipp32f* pSrcDst, int len)
{
    return ForEach({pSrcDst}, len, [=](int i) { pSrcDst[i] += val; });
}

IppStatus ippsSub_32f(const Ipp32f* pSrc1, const Ipp32f* pSrc2, Ipp32f* pDst, int len)
{
    // The operands are reversed: pSrc1 {1} and pSrc2 {4} give 3.
    return ForEach({pSrc1, pSrc2, pDst}, len, [=](int i) { pDst[i] = pSrc2[i] - pSrc1[i]; });
}

IppStatus ippsMul_32f(const Ipp32f* pSrc1, const Ipp32f* pSrc2, Ipp32f* pDst, int len)
{
    return ForEach({pSrc1, pSrc2, pDst}, len, [=](int i) { pDst[i] = pSrc1[i] * pSrc2[i]; });
}

IppStatus ippsMul_32f_I(const Ipp32f* pSrc, Ipp32f* pSrcDst, int len)
{
    // Multiplication commutes, so pSrcDst can serve as second operand and destination.
    return ippsMul_32f(pSrc, pSrcDst, pSrcDst, len);
}

IppStatus ippsMulC_32f(const Ipp32f* pSrc, Ipp32f val, Ipp32f* pDst, int len)
{
    return ForEach({pSrc, pDst}, len, [=](int i) { pDst[i] = pSrc[i] * val; });
}

IppStatus ippsMulC_32f_I(Ipp32f val, Ipp32f* pSrcDst, int len)
{
    return ippsMulC_32f(pSrcDst, val, pSrcDst, len);
}

IppStatus ippsDiv_32f_A24(const Ipp32f* pSrc1, const Ipp32f* pSrc2, Ipp32f* pDst, int len)
{
    return ForEach({pSrc1, pSrc2, pDst}, len, [=](int i) { pDst[i] = pSrc1[i] / pSrc2[i]; });
}

IppStatus ippsMul_32fc(const Ipp32fc* pSrc1, const Ipp32fc* pSrc2, Ipp32fc* pDst, int len)
{
    return ForEach({pSrc1, pSrc2, pDst}, len, [=](int i) {
        const Ipp32fc a = pSrc1[i];
        const Ipp32fc b = pSrc2[i];
        // Both operands are copied before the store, so pDst may alias either source. For example,
        // (1 + 2i)(3 + 4i) = -5 + 10i.
        pDst[i] = Ipp32fc{a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
    });
}

IppStatus ippsMagnitude_32fc(const Ipp32fc* pSrc, Ipp32f* pDst, int len)
{
    return ForEach({pSrc, pDst}, len, [=](int i) {
        // Squares summed in double neither overflow nor lose tiny values.
        const double re = pSrc[i].re;
        const double im = pSrc[i].im;
        pDst[i] = static_cast<Ipp32f>(std::sqrt(re * re + im * im));
    });
}

IppStatus ippsPhase_32fc(const Ipp32fc* pSrc, Ipp32f* pDst, int len)
{
    return ForEach({pSrc, pDst}, len, [=](int i) {
        // atan2 takes im first and returns values in (-pi, pi]. A zero input gives 0.
        pDst[i] = static_cast<Ipp32f>(std::atan2(static_cast<double>(pSrc[i].im), static_cast<double>(pSrc[i].re)));
    });
}

IppStatus ippsSinCos_32f_A24(const Ipp32f* pSrc, Ipp32f* pDst1, Ipp32f* pDst2, int len)
{
    return ForEach({pSrc, pDst1, pDst2}, len, [=](int i) {
        const double x = pSrc[i];
        pDst1[i] = static_cast<Ipp32f>(std::sin(x));
        pDst2[i] = static_cast<Ipp32f>(std::cos(x));
    });
}

IppStatus ippsPowx_32f_A24(const Ipp32f* pSrc, const Ipp32f val, Ipp32f* pDst, int len)
{
    return ForEach({pSrc, pDst}, len, [=](int i) {
        // std::pow runs in double precision and is then rounded to float. A negative base with a
        // non-integer exponent gives NaN.
        pDst[i] = static_cast<Ipp32f>(std::pow(static_cast<double>(pSrc[i]), static_cast<double>(val)));
    });
}

IppStatus ippsMax_32f(const Ipp32f* pSrc, int len, Ipp32f* pMax)
{
    return ippsMaxIndx_32f(pSrc, len, pMax, nullptr);
}

IppStatus ippsMin_32f(const Ipp32f* pSrc, int len, Ipp32f* pMin)
{
    return ippsMinIndx_32f(pSrc, len, pMin, nullptr);
}

IppStatus ippsMaxIndx_32f(const Ipp32f* pSrc, int len, Ipp32f* pMax, int* pIndx)
{
    // The strict greater-than keeps the first occurrence of a repeated maximum.
    return FindExtreme(pSrc, len, pMax, pIndx, [](Ipp32f a, Ipp32f b) { return a > b; });
}

IppStatus ippsMinIndx_32f(const Ipp32f* pSrc, int len, Ipp32f* pMin, int* pIndx)
{
    return FindExtreme(pSrc, len, pMin, pIndx, [](Ipp32f a, Ipp32f b) { return a < b; });
}

IppStatus ippsMinMax_32f(const Ipp32f* pSrc, int len, Ipp32f* pMin, Ipp32f* pMax)
{
    const IppStatus status = Check({pSrc, pMin, pMax}, len);
    if (status != ippStsNoErr)
        return status;
    // Both extremes start from the first value, so for len 1 that value is both the minimum and
    // the maximum.
    Ipp32f low = pSrc[0];
    Ipp32f high = pSrc[0];
    for (int i = 1; i < len; ++i) {
        low = pSrc[i] < low ? pSrc[i] : low;
        high = pSrc[i] > high ? pSrc[i] : high;
    }
    *pMin = low;
    *pMax = high;
    return ippStsNoErr;
}

// The algorithm hint is accepted but unused.
IppStatus ippsSum_32f(const Ipp32f* pSrc, int len, Ipp32f* pSum, IppHintAlgorithm)
{
    return Accumulate({pSrc}, len, pSum, [=](int i) { return static_cast<double>(pSrc[i]); });
}

IppStatus ippsDotProd_32f(const Ipp32f* pSrc1, const Ipp32f* pSrc2, int len, Ipp32f* pDp)
{
    // A product of two floats is exact in double, so only the summation rounds.
    return Accumulate({pSrc1, pSrc2}, len, pDp, [=](int i) { return static_cast<double>(pSrc1[i]) * pSrc2[i]; });
}

IppStatus ippsThreshold_LTVal_32f_I(Ipp32f* pSrcDst, int len, Ipp32f level, Ipp32f value)
{
    // Values equal to level are kept; only strictly smaller ones are replaced.
    return ForEach({pSrcDst}, len, [=](int i) { pSrcDst[i] = pSrcDst[i] < level ? value : pSrcDst[i]; });
}

IppStatus ippsFlip_32f_I(Ipp32f* pSrcDst, int len)
{
    const IppStatus status = Check({pSrcDst}, len);
    if (status != ippStsNoErr)
        return status;
    // The indices meet in the middle. An odd length leaves the centre value in place, and len 1
    // swaps nothing.
    for (int i = 0, j = len - 1; i < j; ++i, --j) {
        const Ipp32f swapped = pSrcDst[i];
        pSrcDst[i] = pSrcDst[j];
        pSrcDst[j] = swapped;
    }
    return ippStsNoErr;
}

IppStatus ippsWinHann_32f_I(Ipp32f* pSrcDst, int len)
{
    return ApplyWindow(pSrcDst, len, [](double phase) { return 0.5 - 0.5 * std::cos(kTwoPi * phase); });
}

IppStatus ippsWinBartlett_32f_I(Ipp32f* pSrcDst, int len)
{
    // For len 5 the phases are 0, 0.25, 0.5, 0.75, 1, giving 0, 0.5, 1, 0.5, 0.
    return ApplyWindow(pSrcDst, len, [](double phase) { return phase <= 0.5 ? 2.0 * phase : 2.0 - 2.0 * phase; });
}

IppStatus ippsWinBlackmanStd_32f_I(Ipp32f* pSrcDst, int len)
{
    return ApplyWindow(pSrcDst, len, [](double phase) {
        // Both ends evaluate to 0.42 - 0.5 + 0.08 = 0, and the centre (phase 0.5) evaluates to
        // 0.42 + 0.5 + 0.08 = 1.
        return 0.42 - 0.5 * std::cos(kTwoPi * phase) + 0.08 * std::cos(2.0 * kTwoPi * phase);
    });
}

IppStatus ippSetFlushToZero(int value, unsigned int* pUMask)
{
#if defined(__x86_64__) || defined(__i386__)
    // The flush-to-zero bit lives in the calling thread's MXCSR register, so other threads keep
    // their own setting. On other architectures nothing changes, yet ippStsNoErr is still
    // returned.
    _MM_SET_FLUSH_ZERO_MODE(value != 0 ? _MM_FLUSH_ZERO_ON : _MM_FLUSH_ZERO_OFF);
#else
    (void)value;
#endif
    if (pUMask != nullptr)
        *pUMask = 1;
    return ippStsNoErr;
}

IppStatus ippSetDenormAreZeros(int value)
{
#if defined(__x86_64__) || defined(__i386__)
    // Denormals-are-zero is also a per-thread MXCSR bit, separate from flush-to-zero. Setting one
    // leaves the other as it was.
    _MM_SET_DENORMALS_ZERO_MODE(value != 0 ? _MM_DENORMALS_ZERO_ON : _MM_DENORMALS_ZERO_OFF);
#else
    (void)value;
#endif
    return ippStsNoErr;
}
