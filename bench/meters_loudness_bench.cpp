// Momentary and short-term loudness of a stereo 48 kHz signal in host
// blocks of 512 samples: the meters' measure against libebur128 on the same
// audio, each asked for its value after every block.
#include "meters/MLoudnessMeasure.h"

#include <benchmark/benchmark.h>
#include <ebur128.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

// 400 blocks of 512 give 204,800 samples per channel, about 4.27 s at 48 kHz, longer than the 3 s
// short-term window, so both windows fill before the audio loops.
constexpr int kLoudnessBlock = 512;
constexpr int kLoudnessBlocks = 400;
constexpr double kLoudnessRate = 48000;

// The same audio is held twice: as separate channel arrays for the meter and interleaved for
// ebur128_add_frames_float, which takes interleaved frames.
struct LoudnessBenchAudio {
    std::vector<float> left, right, interleaved;

    LoudnessBenchAudio()
    {
        const int n = kLoudnessBlock * kLoudnessBlocks;
        // Left is fixed-seed Gaussian noise with deviation 0.2; right is a sine plus half of left,
        // so the channels are related but differ.
        std::mt19937 random(1);
        std::normal_distribution<float> normal(0, 0.2f);
        left.resize(n);
        right.resize(n);
        interleaved.resize(2 * n);
        for (int i = 0; i < n; ++i) {
            left[i] = normal(random);
            right[i] = static_cast<float>(0.3 * std::sin(i * 0.031)) + 0.5f * left[i];
            interleaved[2 * i] = left[i];
            interleaved[2 * i + 1] = right[i];
        }
    }
};

const LoudnessBenchAudio& BenchAudio()
{
    // Built once on first use and shared by all runs, so generating the audio is never timed.
    static const LoudnessBenchAudio audio;
    return audio;
}

// range(0): 0 momentary, 1 short-term.
void BM_MeterLoudness(benchmark::State& state)
{
    const LoudnessBenchAudio& audio = BenchAudio();
    MLoudnessMeasure measure;
    // Arg 0 selects momentary and any other value short-term, matching the libebur128 side's test.
    measure.SetMode(state.range(0) == 0 ? kLoudnessMomentary : kLoudnessShortTerm);
    measure.Init(2, kLoudnessRate);
    int block = 0;
    for (auto _ : state) {
        const float* channels[2] = {audio.left.data() + block * kLoudnessBlock,
                                    audio.right.data() + block * kLoudnessBlock};
        // The loudness is computed after every block, as the libebur128 side asks for its value
        // every block.
        benchmark::DoNotOptimize(LoudnessFromPower(measure.MeasurePower(channels, kLoudnessBlock, 2), 0));
        // The block index wraps from 399 to 0, so long runs replay the signal while the measure
        // keeps its window state across the wrap.
        block = block + 1 == kLoudnessBlocks ? 0 : block + 1;
    }
    // Items count samples per channel, so both sides report the same rate.
    state.SetItemsProcessed(state.iterations() * kLoudnessBlock);
}

void BM_Libebur128Loudness(benchmark::State& state)
{
    const LoudnessBenchAudio& audio = BenchAudio();
    const bool momentary = state.range(0) == 0;
    // The mode flag limits the state to the window that side reads; 48000 is passed as an integer
    // rate.
    ebur128_state* ebu = ebur128_init(2, static_cast<unsigned long>(kLoudnessRate),
                                      momentary ? EBUR128_MODE_M : EBUR128_MODE_S);
    int block = 0;
    for (auto _ : state) {
        // The interleaved offset is doubled, since each frame holds two samples.
        ebur128_add_frames_float(ebu, audio.interleaved.data() + 2 * block * kLoudnessBlock, kLoudnessBlock);
        double loudness = 0;
        if (momentary)
            ebur128_loudness_momentary(ebu, &loudness);
        else
            ebur128_loudness_shortterm(ebu, &loudness);
        benchmark::DoNotOptimize(loudness);
        block = block + 1 == kLoudnessBlocks ? 0 : block + 1;
    }
    ebur128_destroy(&ebu);
    state.SetItemsProcessed(state.iterations() * kLoudnessBlock);
}

} // namespace

BENCHMARK(BM_MeterLoudness)->Arg(0)->Arg(1);
BENCHMARK(BM_Libebur128Loudness)->Arg(0)->Arg(1);
