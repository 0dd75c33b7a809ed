// Stands in for Intel IPP's real FFT of power-of-two sizes in the packed Perm format and the CCS format, computed by FFTW in single precision; leaves out the Pack format, the other in-place and out-of-place forms and the size-and-init forms of the FFT set-up record, and adds two of its own: plans measured on this machine and an out-of-place CCS inverse that uses its source as work space.
#pragma once

#include "platform/ipp/Ipp.h"

// Normalisation flags: exactly one of them.
enum {
    IPP_FFT_DIV_FWD_BY_N = 1,
    IPP_FFT_DIV_INV_BY_N = 2,
    IPP_FFT_DIV_BY_SQRTN = 4,
    IPP_FFT_NODIV_BY_ANY = 8,
};

// The transform of one size and normalisation. Specs are shared and kept for
// the life of the process: the first request of an order plans it under a
// process-wide lock, since FFTW's planner is not thread-safe, and may wait
// for a measuring round in progress (below). A first request of another flag
// of a planned order makes its spec without that lock, so it never waits for
// a measurement; every later request of that order and flag returns the same
// spec without locking or allocating, so a real-time caller only plans the
// first time. A spec's plans are estimated (FFTW_ESTIMATE) until measured
// plans of its order are asked for and made; from then on its transforms run
// each direction's measured plan where that ran faster.
typedef struct IppsFFTSpec_R_32f IppsFFTSpec_R_32f;

// Supported orders: 0 .. 27 (1 .. 2^27 points). The hint is accepted and
// changes nothing.
IppStatus ippsFFTInitAlloc_R_32f(IppsFFTSpec_R_32f** ppFFTSpec, int order, int flag, IppHintAlgorithm hint);
// Releases the caller's use of a spec; the shared spec itself stays. When
// the image goes while specs are held, every spec and plan stays: their
// holders may still run transforms as the process ends.
IppStatus ippsFFTFree_R_32f(IppsFFTSpec_R_32f* pFFTSpec);
// The bytes of work buffer a transform needs; any alignment will do.
IppStatus ippsFFTGetBufSize_R_32f(const IppsFFTSpec_R_32f* pFFTSpec, int* pBufferSize);

// Forward transform of N = 2^order real values in place, X[k] = sum over n of
// x[n] e^(-2 pi i k n / N), packed as Perm: X[0].re, X[N/2].re, then X[k].re,
// X[k].im for k = 1 .. N/2 - 1 (a single value for N = 1). A null buffer
// makes the call allocate its own.
IppStatus ippsFFTFwd_RToPerm_32f_I(Ipp32f* pSrcDst, const IppsFFTSpec_R_32f* pFFTSpec, Ipp8u* pBuffer);
// Inverse transform of a Perm spectrum in place, x[n] = sum over k of X[k]
// e^(2 pi i k n / N), scaled by the set-up record's flag.
IppStatus ippsFFTInv_PermToR_32f_I(Ipp32f* pSrcDst, const IppsFFTSpec_R_32f* pFFTSpec, Ipp8u* pBuffer);

// Forward transform of N = 2^order real values from pSrc into pDst as CCS:
// the N / 2 + 1 bins X[0] .. X[N/2] as re, im pairs (2 (N / 2 + 1) values),
// the imaginary parts of X[0] and X[N/2] 0. pSrc is left as it is.
IppStatus ippsFFTFwd_RToCCS_32f(const Ipp32f* pSrc, Ipp32f* pDst, const IppsFFTSpec_R_32f* pFFTSpec, Ipp8u* pBuffer);
// Inverse transform of a CCS spectrum in place: the first N values become
// the signal, scaled by the set-up record's flag; the imaginary parts of
// X[0] and X[N/2] are taken as 0, and the rest of the array is left undefined.
IppStatus ippsFFTInv_CCSToR_32f_I(Ipp32f* pSrcDst, const IppsFFTSpec_R_32f* pFFTSpec, Ipp8u* pBuffer);

// Not IPP's. The inverse of a CCS spectrum from pSrc into pDst, scaled by the
// set-up record's flag; pSrc is used as work space and left undefined. With
// both arrays aligned as fftwf_malloc aligns them and apart, FFTW writes pDst
// directly, without the copy that the in-place form makes.
IppStatus ippsFFTInv_CCSToR_32f_DestroySrc(Ipp32f* pSrc, Ipp32f* pDst, const IppsFFTSpec_R_32f* pFFTSpec,
    Ipp8u* pBuffer);

// Not IPP's. Starts measuring plans of 2^order points on a thread of the
// stand-in's own, once per order and process, and returns at once. FFTW
// times its candidates (FFTW_MEASURE), which takes seconds at 2^18 and holds
// the planning lock meanwhile, in rounds of bounded wall time. The thread
// then times each direction's measured plan beside the estimated one, and
// the transforms of every spec of the order run the faster of the two, with
// results equal within rounding: a measurement cut short on busy cores can
// find a plan slower than the estimate.
IppStatus ippsFFTRequestMeasured_R_32f(int order);
// 1 once measuring the order is over and the plans it chose are in use, else 0.
int ippsFFTHasMeasured_R_32f(int order);
