// The IPP real-FFT stand-in (forward to Perm and back) against calling FFTW
// directly with the same kind of plans, for 2^10 .. 2^16 points.
#include "platform/ipp/IppFFT.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <vector>

namespace {

// The values are fixed, so every run transforms the same data. The samples lie in [-0.5, 0.5); for
// example, i = 1 gives 7919 % 1000 = 919, and 919 * 0.001 - 0.5 = 0.419.
std::vector<float> FftInputSignal(int n)
{
    std::vector<float> values(n);
    for (int i = 0; i < n; ++i)
        values[i] = static_cast<float>((i * 7919) % 1000) * 0.001f - 0.5f;
    return values;
}

void BM_IppStandInRoundTrip(benchmark::State& state)
{
    const int order = static_cast<int>(state.range(0));
    const int length = 1 << order;
    IppsFFTSpec_R_32f* spec = nullptr;
    // IPP_FFT_DIV_INV_BY_N makes the inverse scale by 1 / N. Each round trip therefore returns
    // roughly the input, and the loop can repeat in place without the values growing.
    ippsFFTInitAlloc_R_32f(&spec, order, IPP_FFT_DIV_INV_BY_N, ippAlgHintFast);
    int bytes = 0;
    ippsFFTGetBufSize_R_32f(spec, &bytes);
    std::vector<Ipp8u> buffer(bytes);
    float* values = fftwf_alloc_real(length);
    const std::vector<float> signal = FftInputSignal(length);
    std::copy(signal.begin(), signal.end(), values);
    for (auto _ : state) {
        ippsFFTFwd_RToPerm_32f_I(values, spec, buffer.data());
        ippsFFTInv_PermToR_32f_I(values, spec, buffer.data());
        benchmark::ClobberMemory();
    }
    fftwf_free(values);
    ippsFFTFree_R_32f(spec);
    state.SetItemsProcessed(state.iterations() * length);
}

// FFTW's own layout: out-of-place real to half-complex and back, scaled by
// 1 / N afterwards as the stand-in scales.
void BM_FFTWDirectRoundTrip(benchmark::State& state)
{
    const int length = 1 << state.range(0);
    float* values = fftwf_alloc_real(length);
    fftwf_complex* spectrum = fftwf_alloc_complex(length / 2 + 1);
    const fftwf_plan forward = fftwf_plan_dft_r2c_1d(length, values, spectrum, FFTW_ESTIMATE);
    // FFTW_DESTROY_INPUT lets the inverse overwrite the spectrum, which the forward transform
    // writes again at the start of each iteration.
    const fftwf_plan inverse = fftwf_plan_dft_c2r_1d(length, spectrum, values, FFTW_ESTIMATE | FFTW_DESTROY_INPUT);
    const std::vector<float> signal = FftInputSignal(length);
    std::copy(signal.begin(), signal.end(), values);
    const float scale = 1.0f / length;
    for (auto _ : state) {
        fftwf_execute(forward);
        fftwf_execute(inverse);
        // FFTW leaves its transforms unscaled, so this loop is timed as part of the round trip.
        // Without it the values would grow by N each iteration; at N = 1024, a sample of about 0.5
        // passes the float range after 13 iterations.
        for (int i = 0; i < length; ++i)
            values[i] *= scale;
        benchmark::ClobberMemory();
    }
    fftwf_destroy_plan(forward);
    fftwf_destroy_plan(inverse);
    fftwf_free(spectrum);
    fftwf_free(values);
    state.SetItemsProcessed(state.iterations() * length);
}

// DenseRange(10, 16) runs every order from 10 to 16, that is, 1024 to 65536 points.
BENCHMARK(BM_IppStandInRoundTrip)->DenseRange(10, 16);
BENCHMARK(BM_FFTWDirectRoundTrip)->DenseRange(10, 16);

} // namespace
