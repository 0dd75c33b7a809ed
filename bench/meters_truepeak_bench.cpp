// The true peak of one 48 kHz channel in host blocks of 512 samples (raised
// four times): the meters' measure against the same 513 taps run by FFTW's
// own overlap-add in frames of 512.
#include "meters/MTruePeakMeasure.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <vector>

namespace {

constexpr int kTruePeakBlock = 512;
constexpr double kTruePeakRate = 48000;

// A single 512-sample sine block of amplitude 0.7; every iteration on both sides feeds this same
// block.
std::vector<float> TruePeakBenchSignal()
{
    std::vector<float> x(kTruePeakBlock);
    for (int i = 0; i < kTruePeakBlock; ++i)
        x[i] = static_cast<float>(0.7 * std::sin(i * 0.9));
    return x;
}

void BM_MeterTruePeak(benchmark::State& state)
{
    MTruePeakMeasure measure;
    measure.Init(kTruePeakRate);
    const std::vector<float> x = TruePeakBenchSignal();
    for (auto _ : state)
        benchmark::DoNotOptimize(measure.MeasureChannel(0, x.data(), kTruePeakBlock));
    state.SetItemsProcessed(state.iterations() * kTruePeakBlock);
}

// Zero-stuffing, then 1024-point real transforms of 512-sample frames, the
// product with the taps' spectrum and the overlap-add, all by FFTW.
void BM_FFTWOverlapAddTruePeak(benchmark::State& state)
{
    // The filter is designed for the raised rate, with a cutoff of 48000 * 20000 / 44100, about
    // 21,769 Hz.
    const int factor = TruePeakOversamplingFactor(kTruePeakRate);
    MOversamplingFilter filter;
    filter.Design(MOversamplingFilter::kTaps, static_cast<float>(kTruePeakRate * 20000 / 44100),
                  static_cast<float>(factor * kTruePeakRate));
    // Each B-sample frame is zero-padded to N, so its linear convolution with up to B + 1 taps
    // fits in N samples without wrapping.
    const int N = MOversamplingFilter::kFFTSize, B = N / 2;
    float* frame = fftwf_alloc_real(N);
    fftwf_complex* spectrum = fftwf_alloc_complex(N / 2 + 1);
    fftwf_complex* kernel = fftwf_alloc_complex(N / 2 + 1);
    // FFTW_MEASURE plans run trial transforms that overwrite the arrays, so the plans are made
    // before frame is filled.
    fftwf_plan forward = fftwf_plan_dft_r2c_1d(N, frame, spectrum, FFTW_MEASURE);
    fftwf_plan inverse = fftwf_plan_dft_c2r_1d(N, spectrum, frame, FFTW_MEASURE);
    std::fill(frame, frame + N, 0.0f);
    // The taps' spectrum is computed once and copied out of spectrum, which every frame's
    // transform overwrites.
    std::copy(filter.GetKernel().taps.begin(), filter.GetKernel().taps.end(), frame);
    fftwf_execute(forward);
    std::memcpy(kernel, spectrum, sizeof(fftwf_complex) * (N / 2 + 1));
    const std::vector<float> x = TruePeakBenchSignal();
    std::vector<float> raised(factor * kTruePeakBlock), overlap(B, 0.0f);
    // Before each iteration pending is below B, so queue's size of B plus one raised block always
    // holds the new samples.
    int pending = 0; // raised samples waiting for a whole frame
    std::vector<float> queue(B + factor * kTruePeakBlock);
    for (auto _ : state) {
        std::fill(raised.begin(), raised.end(), 0.0f);
        for (int i = 0; i < kTruePeakBlock; ++i)
            raised[i * factor] = x[i] * factor;
        std::copy(raised.begin(), raised.end(), queue.begin() + pending);
        pending += factor * kTruePeakBlock;
        float peak = 0;
        int used = 0;
        // Only whole frames of B samples are filtered; the remainder waits in queue for the next
        // block.
        for (; pending - used >= B; used += B) {
            std::copy(queue.begin() + used, queue.begin() + used + B, frame);
            std::fill(frame + B, frame + N, 0.0f);
            fftwf_execute(forward);
            for (int k = 0; k <= N / 2; ++k) {
                const std::complex<float> product = std::complex<float>(spectrum[k][0], spectrum[k][1]) *
                                                    std::complex<float>(kernel[k][0], kernel[k][1]);
                // FFTW's inverse real transform is unnormalised, so forward then inverse scales by
                // N; dividing here restores the level.
                spectrum[k][0] = product.real() / N;
                spectrum[k][1] = product.imag() / N;
            }
            fftwf_execute(inverse);
            // The first B outputs plus the previous frame's tail are final samples and feed the
            // peak; the second half is kept as the next frame's overlap.
            for (int i = 0; i < B; ++i) {
                peak = std::max(peak, std::fabs(frame[i] + overlap[i]));
                overlap[i] = frame[B + i];
            }
        }
        // The unfiltered remainder moves to the front of queue, so pending counts only it.
        std::copy(queue.begin() + used, queue.begin() + pending, queue.begin());
        pending -= used;
        benchmark::DoNotOptimize(peak);
    }
    // Plans are destroyed before the arrays they were made for are freed.
    fftwf_destroy_plan(forward);
    fftwf_destroy_plan(inverse);
    fftwf_free(frame);
    fftwf_free(spectrum);
    fftwf_free(kernel);
    state.SetItemsProcessed(state.iterations() * kTruePeakBlock);
}

} // namespace

BENCHMARK(BM_MeterTruePeak);
BENCHMARK(BM_FFTWOverlapAddTruePeak);
