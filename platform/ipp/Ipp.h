// Stands in for Intel IPP's signal functions as the framework calls them, with IPP's names, types and status convention: vector copy, fill and arithmetic, complex multiply and magnitude, extremes, thresholds, flips, sums, the standard windows and flush-to-zero; the real FFT is in IppFFT.h (no CPU dispatch, no underflow-exception masks, no other data types).
#pragma once

typedef unsigned char Ipp8u;
typedef float Ipp32f;
typedef double Ipp64f;
typedef int Ipp32s;
typedef unsigned int Ipp32u;

typedef struct {
    Ipp32f re;
    Ipp32f im;
} Ipp32fc;

typedef enum {
    ippStsFftFlagErr = -16,  // an unknown FFT normalisation flag
    ippStsFftOrderErr = -15, // an FFT order outside the supported range
    ippStsMemAllocErr = -9,  // the system gave no memory
    ippStsNullPtrErr = -8,   // a null data pointer
    ippStsSizeErr = -6,      // a length of 0 or less (below 3 for the windows)
    ippStsNoErr = 0,
} IppStatus;

// Accepted where IPP takes it; every choice gives the same results here.
typedef enum {
    ippAlgHintNone = 0,
    ippAlgHintFast = 1,
    ippAlgHintAccurate = 2,
} IppHintAlgorithm;

// Every function checks its pointers (ippStsNullPtrErr) and its length
// (ippStsSizeErr) first and then writes nothing when they are bad.

// Copies len values from source to destination.
IppStatus ippsCopy_32f(const Ipp32f* pSrc, Ipp32f* pDst, int len);
// Copies len values between ranges that may overlap.
IppStatus ippsMove_32f(const Ipp32f* pSrc, Ipp32f* pDst, int len);
// pDst[i] = 0.
IppStatus ippsZero_32f(Ipp32f* pDst, int len);
// pDst[i] = val.
IppStatus ippsSet_32f(Ipp32f val, Ipp32f* pDst, int len);
IppStatus ippsSet_64f(Ipp64f val, Ipp64f* pDst, int len);

// Integers to floats, each rounded to the nearest float.
IppStatus ippsConvert_32s32f(const Ipp32s* pSrc, Ipp32f* pDst, int len);

// pDst[i] = pSrc1[i] + pSrc2[i].
IppStatus ippsAdd_32f(const Ipp32f* pSrc1, const Ipp32f* pSrc2, Ipp32f* pDst, int len);
// pSrcDst[i] += pSrc[i].
IppStatus ippsAdd_32f_I(const Ipp32f* pSrc, Ipp32f* pSrcDst, int len);
// pSrcDst[i] += val.
IppStatus ippsAddC_32f_I(Ipp32f val, Ipp32f* pSrcDst, int len);
// pDst[i] = pSrc2[i] - pSrc1[i] (IPP subtracts the first operand).
IppStatus ippsSub_32f(const Ipp32f* pSrc1, const Ipp32f* pSrc2, Ipp32f* pDst, int len);
// pDst[i] = pSrc1[i] * pSrc2[i].
IppStatus ippsMul_32f(const Ipp32f* pSrc1, const Ipp32f* pSrc2, Ipp32f* pDst, int len);
// pSrcDst[i] *= pSrc[i].
IppStatus ippsMul_32f_I(const Ipp32f* pSrc, Ipp32f* pSrcDst, int len);
// pDst[i] = pSrc[i] * val.
IppStatus ippsMulC_32f(const Ipp32f* pSrc, Ipp32f val, Ipp32f* pDst, int len);
// pSrcDst[i] *= val.
IppStatus ippsMulC_32f_I(Ipp32f val, Ipp32f* pSrcDst, int len);
// pDst[i] = pSrc1[i] / pSrc2[i], correctly rounded (the vector-math form
// divides the first operand by the second; division by 0 gives IEEE results).
IppStatus ippsDiv_32f_A24(const Ipp32f* pSrc1, const Ipp32f* pSrc2, Ipp32f* pDst, int len);

// Complex product without conjugation: pDst[i] = pSrc1[i] * pSrc2[i].
IppStatus ippsMul_32fc(const Ipp32fc* pSrc1, const Ipp32fc* pSrc2, Ipp32fc* pDst, int len);
// pDst[i] = sqrt(re^2 + im^2) of pSrc[i].
IppStatus ippsMagnitude_32fc(const Ipp32fc* pSrc, Ipp32f* pDst, int len);
// pDst[i] = atan2(im, re) of pSrc[i], in (-pi, pi].
IppStatus ippsPhase_32fc(const Ipp32fc* pSrc, Ipp32f* pDst, int len);

// Vector math to within one unit of the last float place (computed in
// double precision and rounded): pDst1[i] = sin(pSrc[i]), pDst2[i] =
// cos(pSrc[i]); pDst[i] = pSrc[i] ^ val.
IppStatus ippsSinCos_32f_A24(const Ipp32f* pSrc, Ipp32f* pDst1, Ipp32f* pDst2, int len);
IppStatus ippsPowx_32f_A24(const Ipp32f* pSrc, const Ipp32f val, Ipp32f* pDst, int len);

// The largest (smallest) value; with Indx also the index of its first
// occurrence.
IppStatus ippsMax_32f(const Ipp32f* pSrc, int len, Ipp32f* pMax);
IppStatus ippsMin_32f(const Ipp32f* pSrc, int len, Ipp32f* pMin);
IppStatus ippsMaxIndx_32f(const Ipp32f* pSrc, int len, Ipp32f* pMax, int* pIndx);
IppStatus ippsMinIndx_32f(const Ipp32f* pSrc, int len, Ipp32f* pMin, int* pIndx);
// Both extremes in one pass; nothing is written unless both pointers are good.
IppStatus ippsMinMax_32f(const Ipp32f* pSrc, int len, Ipp32f* pMin, Ipp32f* pMax);
// The sum of the values, accumulated in double precision.
IppStatus ippsSum_32f(const Ipp32f* pSrc, int len, Ipp32f* pSum, IppHintAlgorithm hint);
// The dot product, accumulated in double precision.
IppStatus ippsDotProd_32f(const Ipp32f* pSrc1, const Ipp32f* pSrc2, int len, Ipp32f* pDp);

// Values below level become value.
IppStatus ippsThreshold_LTVal_32f_I(Ipp32f* pSrcDst, int len, Ipp32f level, Ipp32f value);
// Reverses the order of the values.
IppStatus ippsFlip_32f_I(Ipp32f* pSrcDst, int len);

// Window functions multiplied into the values, with M = len - 1 and
// ippStsSizeErr below 3 values:
// Hann 0.5 - 0.5 cos(2 pi n / M);
// Bartlett 2n / M up to M / 2, then 2 - 2n / M;
// standard Blackman (alpha -0.16) 0.42 - 0.5 cos(2 pi n / M) + 0.08 cos(4 pi n / M).
IppStatus ippsWinHann_32f_I(Ipp32f* pSrcDst, int len);
IppStatus ippsWinBartlett_32f_I(Ipp32f* pSrcDst, int len);
IppStatus ippsWinBlackmanStd_32f_I(Ipp32f* pSrcDst, int len);

// value non-zero: results too small for a normal float become 0 in the
// calling thread; 0 restores gradual underflow. pUMask may be null; when
// given it receives 1 (the underflow exception stays masked).
IppStatus ippSetFlushToZero(int value, unsigned int* pUMask);
// value non-zero: denormal operands are read as 0 in the calling thread; 0
// reads them as they are.
IppStatus ippSetDenormAreZeros(int value);
