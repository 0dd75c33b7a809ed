#include "dsp/MAudioBlockProcessor.h"

#include <ebur128.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr double kPi = 3.141592653589793;

// Pieces of constant-level sines, each {seconds, amplitude}.
struct Piece {
    double seconds;
    double amplitude;
};

std::vector<float> Tone(double frequency, double rate, const std::vector<Piece>& pieces)
{
    std::vector<float> out;
    for (const Piece& piece : pieces) {
        const size_t n = static_cast<size_t>(piece.seconds * rate);
        for (size_t i = 0; i < n; ++i) {
            const size_t t = out.size();
            out.push_back(static_cast<float>(piece.amplitude * std::sin(2 * kPi * frequency * t / rate)));
        }
    }
    return out;
}

// Feeds the same signal to every channel in host blocks of blockSize.
template <typename Computer>
void Feed(Computer& computer, const std::vector<float>& signal, int channels, int blockSize)
{
    const float* pointers[16] = {};
    for (size_t at = 0; at < signal.size(); at += blockSize) {
        const int n = static_cast<int>(std::min<size_t>(blockSize, signal.size() - at));
        for (int c = 0; c < channels; ++c)
            pointers[c] = signal.data() + at;
        computer.Process(pointers, n);
    }
}

struct Reference {
    double integrated = 0;
    double range = 0;
};

// libebur128 over the same interleaved frames.
Reference Measure(const std::vector<float>& signal, int channels, double rate)
{
    std::unique_ptr<ebur128_state, void (*)(ebur128_state*)> state(
        ebur128_init(channels, static_cast<unsigned long>(rate), EBUR128_MODE_I | EBUR128_MODE_LRA),
        [](ebur128_state* s) { ebur128_destroy(&s); });
    std::vector<float> frames(signal.size() * channels);
    for (size_t i = 0; i < signal.size(); ++i)
        for (int c = 0; c < channels; ++c)
            frames[i * channels + c] = signal[i];
    ebur128_add_frames_float(state.get(), frames.data(), signal.size());
    Reference r;
    ebur128_loudness_global(state.get(), &r.integrated);
    ebur128_loudness_range(state.get(), &r.range);
    return r;
}

double LUFS(double power)
{
    return -0.691 + 10 * std::log10(power);
}

} // namespace

TEST(LoudnessIntegrated, TonesAgreeWithLibebur128)
{
    struct Case {
        const char* name;
        double frequency, rate;
        int channels;
        std::vector<Piece> pieces;
    };
    const Case cases[] = {
        {"1 kHz stereo -20 dBFS", 1000, 48000, 2, {{10, 0.1}}},
        {"100 Hz mono", 100, 44100, 1, {{8, 0.3}}},
        {"5 kHz five channels", 5000, 48000, 5, {{6, 0.05}}},
        {"two levels 10 dB apart", 1000, 48000, 2, {{10, 0.1}, {10, 0.0316227766}}},
        {"60 Hz at 96 kHz", 60, 96000, 2, {{5, 0.5}}},
    };
    for (const Case& c : cases) {
        const std::vector<float> signal = Tone(c.frequency, c.rate, c.pieces);
        MAudioIntegratedLoudnessComputer computer;
        computer.channels = c.channels;
        computer.sampleRate = c.rate;
        computer.Reset();
        Feed(computer, signal, c.channels, 512);
        const Reference reference = Measure(signal, c.channels, c.rate);
        EXPECT_NEAR(LUFS(computer.result), reference.integrated, 0.05) << c.name;
    }
}

TEST(LoudnessIntegrated, TheRelativeGateLiesEightLUBelowTheMean)
{
    // A quiet half 11.5 dB below the loud one sits between 8 and 10 LU under
    // the ungated mean: this gate leaves it out, BS.1770-4's -10 LU takes it.
    const std::vector<float> both = Tone(1000, 48000, {{10, 0.1}, {10, 0.1 * std::pow(10.0, -11.5 / 20)}});
    const std::vector<float> loud = Tone(1000, 48000, {{10, 0.1}});
    MAudioIntegratedLoudnessComputer computer;
    computer.channels = 2;
    computer.sampleRate = 48000;
    computer.Reset();
    Feed(computer, both, 2, 512);
    // The few blocks across the step still pass the gate.
    EXPECT_NEAR(LUFS(computer.result), Measure(loud, 2, 48000).integrated, 0.15);
    EXPECT_GT(LUFS(computer.result) - Measure(both, 2, 48000).integrated, 2);
}

TEST(LoudnessIntegrated, BlockTimingAndHostBlocksOfAnySize)
{
    MAudioIntegratedLoudnessComputer computer;
    computer.sampleRate = 44100;
    computer.Reset();
    EXPECT_EQ(computer.blockLength, 17640);
    EXPECT_EQ(computer.overlap, 13230);
    const std::vector<float> signal = Tone(1000, 44100, {{1, 0.1}});
    const float* pointers[8] = {signal.data()};
    computer.Process(pointers, 17639);
    EXPECT_EQ(computer.historyCount, 0);
    pointers[0] = signal.data() + 17639;
    computer.Process(pointers, 1);
    EXPECT_EQ(computer.historyCount, 1);
    // One host block spanning several analysis blocks runs each of them.
    pointers[0] = signal.data() + 17640;
    computer.Process(pointers, 4410 * 3 + 100);
    EXPECT_EQ(computer.historyCount, 4);

    // The same signal in host blocks of 1, 777 and 30000 gives one result.
    std::vector<double> results;
    for (int block : {1, 777, 30000}) {
        MAudioIntegratedLoudnessComputer c;
        c.sampleRate = 44100;
        c.Reset();
        Feed(c, signal, 1, block);
        results.push_back(c.result);
    }
    EXPECT_EQ(results[0], results[1]);
    EXPECT_EQ(results[0], results[2]);
}

TEST(LoudnessIntegrated, SilenceWeightsAndTheHistoryRing)
{
    MAudioIntegratedLoudnessComputer silent;
    silent.sampleRate = 48000;
    silent.Reset();
    Feed(silent, std::vector<float>(48000 * 3, 0.0f), 1, 1024);
    // Only the filters' 1e-15 guard is left: nothing near the absolute gate.
    EXPECT_LT(silent.result, 1e-25);
    EXPECT_EQ(silent.countAbove, 0);

    // A sine of RMS 0.1: 0.01 times the K-weighting's power gain at 1 kHz.
    const std::vector<float> signal = Tone(1000, 48000, {{4, 0.1 * std::sqrt(2.0)}});
    MAudioIntegratedLoudnessComputer one;
    one.sampleRate = 48000;
    one.Reset();
    Feed(one, signal, 1, 1024);
    MKWeightingFilter k;
    MAudioFilters::InitKWeightingFilter(k, 48000);
    EXPECT_NEAR(10 * std::log10(one.result / 0.01), 0.69, 0.02);

    // Five channels: 3 + 2 x 1.41 times one channel.
    MAudioIntegratedLoudnessComputer five;
    five.channels = 5;
    five.sampleRate = 48000;
    five.Reset();
    Feed(five, signal, 5, 1024);
    EXPECT_NEAR(five.result / one.result, 3 + 2 * 1.41, 1e-4);

    // After 36000 blocks the ring drops its oldest powers from the mean
    // while the absolute-gate statistics keep counting.
    MAudioIntegratedLoudnessComputer ring;
    ring.sampleRate = 4000; // blocks of 1600 samples, a hop of 400
    ring.Reset();
    ASSERT_EQ(ring.blockLength, 1600);
    const std::vector<float> loud = Tone(500, 4000, {{3605, 0.5}});
    Feed(ring, loud, 1, 8192);
    EXPECT_EQ(ring.historyCount, MAudioIntegratedLoudnessComputer::kHistoryLength);
    EXPECT_GT(ring.countAbove, MAudioIntegratedLoudnessComputer::kHistoryLength);
}

TEST(LoudnessRange, Tech3342StyleCasesAndLibebur128)
{
    // Stereo 1 kHz tones of 20 s each at levels apart by the expected range.
    struct Case {
        const char* name;
        std::vector<double> levelsDB;
        double range;
    };
    const Case cases[] = {
        {"-20 then -30", {-20, -30}, 10},
        {"-20 then -15", {-20, -15}, 5},
        {"-40 then -20", {-40, -20}, 20},
        {"-50 -35 -20 -35 -50", {-50, -35, -20, -35, -50}, 15},
    };
    for (const Case& c : cases) {
        std::vector<Piece> pieces;
        for (double level : c.levelsDB)
            pieces.push_back({20, std::pow(10.0, level / 20)});
        const std::vector<float> signal = Tone(1000, 48000, pieces);
        MAudioLoudnessRangeComputer computer;
        computer.channels = 2;
        computer.sampleRate = 48000;
        computer.Reset();
        Feed(computer, signal, 2, 1000);
        ASSERT_GT(computer.low, 0) << c.name;
        const double range = 10 * std::log10(computer.high / computer.low);
        EXPECT_NEAR(range, c.range, 1) << c.name;
        EXPECT_NEAR(range, Measure(signal, 2, 48000).range, 1) << c.name;
    }
}

TEST(LoudnessRange, PercentilesOfTheGatedBlocks)
{
    MAudioLoudnessRangeComputer computer;
    computer.sampleRate = 48000;
    computer.Reset();
    EXPECT_EQ(computer.blockLength, 144000);
    EXPECT_EQ(computer.overlap, 126000);
    // Block powers fed directly: four below the relative gate, then twenty
    // distinct ones in a shuffled order.
    std::vector<float> block(computer.blockLength);
    float* buffers[16] = {block.data()};
    auto push = [&](double power) {
        std::fill(block.begin(), block.end(), static_cast<float>(std::sqrt(power)));
        computer.ComputeResult(buffers);
    };
    for (double quiet : {1e-9, 2e-9, 1e-6, 1e-4})
        push(quiet);
    const int order[20] = {7, 3, 19, 0, 12, 5, 16, 1, 9, 14, 2, 18, 6, 11, 4, 17, 8, 13, 10, 15};
    for (int i : order)
        push(0.5 + 0.01 * i);
    ASSERT_EQ(computer.sorted.GetCount(), 24);
    for (int i = 1; i < 24; ++i)
        EXPECT_LE(computer.sorted[i - 1], computer.sorted[i]);
    // Single-precision block sums: a few parts in 10^4.
    EXPECT_NEAR(computer.low, 0.52, 0.002);  // the 3rd above the gate
    EXPECT_NEAR(computer.high, 0.69, 0.002); // the 20th

    MAudioLoudnessRangeComputer silent;
    silent.sampleRate = 48000;
    silent.Reset();
    Feed(silent, std::vector<float>(48000 * 4, 0.0f), 1, 4096);
    EXPECT_LT(silent.high, 1e-25);
    EXPECT_EQ(silent.countAbove, 0);
}
