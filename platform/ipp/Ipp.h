// Stands in for Intel IPP's signal functions as the framework calls them, with IPP's names, types and status convention; holds only the vector copy, move, zero, add, add-constant, multiply-by-constant and flush-to-zero so far (no CPU dispatch, no underflow-exception masks).
#pragma once

typedef float Ipp32f;
typedef double Ipp64f;
typedef int Ipp32s;
typedef unsigned int Ipp32u;

typedef enum {
    ippStsSizeErr = -6,    // a length of 0 or less
    ippStsNullPtrErr = -8, // a null data pointer
    ippStsNoErr = 0,
} IppStatus;

// Copies len values from source to destination.
IppStatus ippsCopy_32f(const Ipp32f* pSrc, Ipp32f* pDst, int len);

// Copies len values between ranges that may overlap.
IppStatus ippsMove_32f(const Ipp32f* pSrc, Ipp32f* pDst, int len);

// Sets len values to 0.
IppStatus ippsZero_32f(Ipp32f* pDst, int len);

// pSrcDst[i] += pSrc[i] for len values.
IppStatus ippsAdd_32f_I(const Ipp32f* pSrc, Ipp32f* pSrcDst, int len);

// pSrcDst[i] += val for len values.
IppStatus ippsAddC_32f_I(Ipp32f val, Ipp32f* pSrcDst, int len);

// pSrcDst[i] *= val for len values.
IppStatus ippsMulC_32f_I(Ipp32f val, Ipp32f* pSrcDst, int len);

// value non-zero: results too small for a normal float become 0 in the
// calling thread; 0 restores gradual underflow. pUMask may be null; when
// given it receives 1 (the underflow exception stays masked).
IppStatus ippSetFlushToZero(int value, unsigned int* pUMask);
