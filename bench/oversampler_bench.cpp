// One host block through Upsample and Downsample in each filter kind,
// against a direct (time-domain) convolution with the same FIR kernel, the
// work the FFT overlap-add replaces.
#include "dsp/MOversampler.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

// Frames per host block; the raised buffers in both benchmarks hold factor times this many
// samples.
constexpr int kBlock = 512;

// A sine stepping 0.05 radians per sample, about 126 samples per period, as the test input.
std::vector<float> Sine(int n)
{
    std::vector<float> x(n);
    for (int i = 0; i < n; ++i)
        x[i] = static_cast<float>(std::sin(i * 0.05));
    return x;
}

// range(0): factor, range(1): 1 for FIR, 0 for IIR.
void BM_OversamplerBlock(benchmark::State& state)
{
    MOversampler oversampler;
    oversampler.Set(static_cast<int32_t>(state.range(0)), state.range(1) != 0, 48000);
    MOversamplerChannel channel;
    oversampler.ResetChannel(channel);
    // Reset and reservation run before the timed loop, so their cost is not counted.
    oversampler.ReserveChannel(channel, kBlock);
    const std::vector<float> x = Sine(kBlock);
    std::vector<float> y(kBlock);
    for (auto _ : state) {
        oversampler.Upsample(channel, x.data(), kBlock);
        // Fills the output buffer with the raised samples as if an effect had passed them through
        // unchanged, before they are lowered back to kBlock frames.
        std::copy(channel.up.begin(), channel.up.end(), channel.out.begin());
        oversampler.Downsample(channel, y.data(), kBlock, false);
        benchmark::DoNotOptimize(y.data());
    }
    // Items are counted in host frames, not raised samples.
    state.SetItemsProcessed(state.iterations() * kBlock);
}

// Both directions of the same raised block by direct convolution.
void BM_DirectConvolutionBlock(benchmark::State& state)
{
    const int factor = static_cast<int>(state.range(0));
    MOversampler oversampler;
    oversampler.Set(factor, true, 48000);
    // Picks the kernel the oversampler uses, so both benchmarks convolve with the same taps.
    const MFIRKernel& kernel = oversampler.longFIRInUse ? oversampler.longKernel : oversampler.shortKernel;
    const int taps = kernel.maximumTaps;
    const int m = factor * kBlock;
    // Each history holds taps - 1 samples carried over from the previous call, followed by the m
    // new ones.
    std::vector<float> upHistory(taps - 1 + m, 0.0f), downHistory(taps - 1 + m, 0.0f), raised(m), y(kBlock);
    const std::vector<float> x = Sine(kBlock);
    auto convolve = [&](std::vector<float>& history, float* buffer) {
        // For taps = 64 and m = 1024 (factor 2), the history has 1087 samples: the last 63 move to
        // 0..62 and the new block fills 63..1086.
        std::copy(history.end() - (taps - 1), history.end(), history.begin());
        std::copy(buffer, buffer + m, history.begin() + (taps - 1));
        for (int i = 0; i < m; ++i) {
            float sum = 0;
            const float* window = history.data() + i;
            // window[taps - 1 - k] is input sample i - k, so this is the direct form y[i] = sum of
            // taps[k] * x[i - k].
            for (int k = 0; k < taps; ++k)
                sum += kernel.taps[k] * window[taps - 1 - k];
            // The buffer can be overwritten in place because its inputs were copied into the
            // history first.
            buffer[i] = sum;
        }
    };
    for (auto _ : state) {
        std::fill(raised.begin(), raised.end(), 0.0f);
        // Zero-stuffing: for factor 4, x[1] lands at raised[4] times 4, which makes up for the
        // three zeros between samples.
        for (int i = 0; i < kBlock; ++i)
            raised[i * factor] = x[i] * factor;
        convolve(upHistory, raised.data());
        // The second pass, with its own history, is the lowering filter.
        convolve(downHistory, raised.data());
        // Decimation keeps every factor-th filtered sample.
        for (int i = 0; i < kBlock; ++i)
            y[i] = raised[i * factor];
        benchmark::DoNotOptimize(y.data());
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
}

} // namespace

// Each pair is (factor, FIR flag): IIR at factors 2 and 4, FIR at 2, 4 and 8.
BENCHMARK(BM_OversamplerBlock)->Args({2, 0})->Args({4, 0})->Args({2, 1})->Args({4, 1})->Args({8, 1});
BENCHMARK(BM_DirectConvolutionBlock)->Arg(2)->Arg(4)->Arg(8);
