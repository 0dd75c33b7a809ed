// The output limiter on stereo 512-sample blocks against the same recursion
// written out as one plain loop (the reference the limiter should come
// within 1.2 times of).

#include "plugin/MOutputLimiter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

constexpr int kLimiterBlock = 512;

struct LimiterBlock {
    std::vector<float> left, right;
    LimiterBlock() : left(kLimiterBlock), right(kLimiterBlock)
    {
        for (int i = 0; i < kLimiterBlock; ++i) {
            // The left channel peaks at 1.3, above the gain ceiling, so the limiter acts; the
            // right one peaks at 0.9.
            left[i] = float(1.3 * std::sin(0.031 * i));
            right[i] = float(0.9 * std::sin(0.017 * i + 1.0));
        }
    }
};

void LimiterApply(benchmark::State& state)
{
    LimiterBlock block;
    MOutputLimiter limiter;
    limiter.Prepare(true, 48000.0);
    // The state lives outside the loop, so the envelope carries on from block to block as in a
    // stream.
    MLimiterState channelState;
    std::vector<float> outLeft(kLimiterBlock), outRight(kLimiterBlock);
    const float* inputs[] = {block.left.data(), block.right.data()};
    float* outputs[] = {outLeft.data(), outRight.data()};
    for (auto _ : state) {
        // The parameters are fetched on every block, inside the timed part.
        ApplyOutputLimiter(limiter.GetParameters(), channelState, inputs, outputs, kLimiterBlock, 2);
        benchmark::DoNotOptimize(outLeft.data());
        benchmark::DoNotOptimize(outRight.data());
        benchmark::ClobberMemory();
    }
    // Items are frames per channel.
    state.SetItemsProcessed(int64_t(state.iterations()) * kLimiterBlock);
}

void PlainLoopReference(benchmark::State& state)
{
    LimiterBlock block;
    MOutputLimiter limiter;
    limiter.Prepare(true, 48000.0);
    const MLimiterParameters p = limiter.GetParameters();
    double envelope = 0, level = 0;
    std::vector<float> outLeft(kLimiterBlock), outRight(kLimiterBlock);
    // It is added at each step, so neither envelope nor level can fall to exactly zero.
    const double epsilon = double(1e-15f);
    for (auto _ : state) {
        for (int i = 0; i < kLimiterBlock; ++i) {
            const float l = block.left[i], r = block.right[i];
            // Mean square of the two channels; each product is taken in float, then widened.
            const double x2 = (double(l * l) + double(r * r)) * 0.5;
            // The envelope keeps the larger of the held value and the leaky sum of the new power.
            envelope = std::max(p.hold * envelope, p.decay * envelope + p.inputWeight * x2) + epsilon;
            const double root = std::sqrt(envelope);
            // One-pole smoothing with the attack coefficient when the root rises above the level,
            // and release otherwise.
            const double k = root > level ? p.attack : p.release;
            level = k * level + (1.0 - k) * root + epsilon;
            // Below the ceiling the gain is 1; above it, level times gain equals the ceiling: for
            // a level of 1.2, the gain is about 0.8286.
            const double gain = level < 0.994260074 ? 1.0 : 0.994260074 / level;
            outLeft[i] = float(l * gain);
            outRight[i] = float(r * gain);
        }
        benchmark::DoNotOptimize(outLeft.data());
        benchmark::DoNotOptimize(outRight.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kLimiterBlock);
}

} // namespace

BENCHMARK(LimiterApply);
BENCHMARK(PlainLoopReference);
