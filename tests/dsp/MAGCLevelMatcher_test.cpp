/*
 * Drives MAGCLevelMatcher as a host would: each block, MeasureInput reads the dry input,
 * MatchOutput scales the effect's output in place, and the public gain is then recorded. The cases
 * check four behaviours. The gain stays at or below 1 for about the first two seconds and then
 * follows the level difference. Silence on either side gives fixed gains. The latency field lines
 * the input up with a delayed output. The first block ramps in. Prepare is called before any
 * block, and latency is set before Prepare.
 */
#include "dsp/MAGCLevelMatcher.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

constexpr double kRate = 48000;
// At 48 kHz, 480 samples make a 10 ms block, so 4 s of programme is exactly 400 blocks.
constexpr int kBlock = 480;

// A steady noise whose level changes every 50 ms, so that windows seeing
// different stretches of it measure different powers.
std::vector<float> Programme(int n)
{
    // The fixed seed gives every run the same noise and therefore the same gains.
    std::mt19937 random(3);
    std::normal_distribution<float> noise(0.0f, 1.0f);
    std::vector<float> x(n);
    for (int i = 0; i < n; ++i)
        x[i] = 0.1f * noise(random) * ((i / 2400) % 3 == 0 ? 3.0f : 1.0f);
    return x;
}

// Runs blocks: the effect's output is the input times `level`, delayed by
// `delay` samples; the matcher measures and scales it. Returns the gain
// after each block.
std::vector<double> RunBlocks(MAGCLevelMatcher& matcher, const std::vector<float>& input, float level, int delay,
                        bool silentInput = false)
{
    std::vector<double> gains;
    std::vector<float> in(kBlock), out(kBlock);
    // Only whole blocks are run, so a trailing partial block is dropped.
    for (size_t at = 0; at + kBlock <= input.size(); at += kBlock) {
        for (int i = 0; i < kBlock; ++i) {
            // Output samples before the delay has elapsed have no source and stay zero.
            const long source = static_cast<long>(at) + i - delay;
            in[i] = silentInput ? 0.0f : input[at + i];
            out[i] = source >= 0 ? level * input[source] : 0.0f;
        }
        float* inputs[1] = {in.data()};
        float* outputs[1] = {out.data()};
        matcher.MeasureInput(inputs, kBlock, 1);
        matcher.MatchOutput(outputs, kBlock, 1);
        gains.push_back(matcher.gain);
    }
    return gains;
}

} // namespace

TEST(AGCLevelMatcher, MatchesLevelsAfterTheAttenuationPeriod)
{
    const std::vector<float> input = Programme(static_cast<int>(kRate * 4));
    struct Case {
        const char* name;
        float level;
        double before2s, after3s;
    };
    // Each case gives the effect's level, the gain expected up to 1.9 s, and the gain expected at
    // the end; the 6 dB quieter case holds at 1.0 early and reaches 2.0 later.
    const Case cases[] = {{"equal", 1.0f, 1.0, 1.0}, {"6 dB quieter", 0.5f, 1.0, 2.0}, {"6 dB louder", 2.0f, 0.5, 0.5}};
    for (const Case& c : cases) {
        MAGCLevelMatcher matcher;
        matcher.Prepare(1, kRate);
        const std::vector<double> gains = RunBlocks(matcher, input, c.level, 0);
        // 0.5 * 48000 / 480 is block 50, half a second in; 1.9 s is block 190.
        EXPECT_NEAR(gains[static_cast<size_t>(0.5 * kRate / kBlock)], c.before2s, 0.02) << c.name;
        EXPECT_NEAR(gains[static_cast<size_t>(1.9 * kRate / kBlock)], c.before2s, 0.02) << c.name;
        EXPECT_NEAR(gains.back(), c.after3s, 0.02) << c.name;
        // Up to block 190 the gain never exceeds 1, even when the output is quieter than the
        // input.
        for (size_t i = 0; i < static_cast<size_t>(1.9 * kRate / kBlock); ++i)
            ASSERT_LE(gains[i], 1.0) << c.name << " block " << i;
    }
}

TEST(AGCLevelMatcher, SilenceOnEitherSide)
{
    const std::vector<float> input = Programme(static_cast<int>(kRate));
    MAGCLevelMatcher silentOutput;
    silentOutput.Prepare(1, kRate);
    // A silent output leaves the gain at exactly 1.0, while silent input with live output pins it
    // at exactly 0.01.
    EXPECT_EQ(RunBlocks(silentOutput, input, 0.0f, 0).back(), 1.0);

    MAGCLevelMatcher silentInput;
    silentInput.Prepare(1, kRate);
    EXPECT_EQ(RunBlocks(silentInput, input, 1.0f, 0, true).back(), 0.01);
}

TEST(AGCLevelMatcher, LatencyAlignsTheInputWithTheDelayedOutput)
{
    const std::vector<float> input = Programme(static_cast<int>(kRate * 3));
    MAGCLevelMatcher aligned;
    // The 512 samples equal the delay given to RunBlocks below.
    aligned.latency = 512;
    aligned.Prepare(1, kRate);
    const std::vector<double> gains = RunBlocks(aligned, input, 1.0f, 512);
    for (size_t i = static_cast<size_t>(0.5 * kRate / kBlock); i < gains.size(); ++i)
        ASSERT_NEAR(gains[i], 1.0, 1e-3) << "block " << i;

    // Without the latency the windows see different stretches of audio.
    MAGCLevelMatcher unaligned;
    unaligned.Prepare(1, kRate);
    // 4800 samples is two 50 ms segments, so the windows see different parts of the
    // loud-every-third pattern and the gain moves more than 0.01 away from 1.
    const std::vector<double> off = RunBlocks(unaligned, input, 1.0f, 4800);
    double largest = 0;
    for (size_t i = static_cast<size_t>(0.5 * kRate / kBlock); i < off.size(); ++i)
        largest = std::max(largest, std::fabs(off[i] - 1.0));
    EXPECT_GT(largest, 0.01);
}

TEST(AGCLevelMatcher, FirstBlockFadesInAndEffectsWithoutInputsMatchAFixedPower)
{
    MAGCLevelMatcher matcher;
    matcher.Prepare(2, kRate);
    // Left is all 1 and right all -1, and both input pointers read the same 0.7 buffer.
    std::vector<float> left(100, 1.0f), right(100, -1.0f), in(100, 0.7f);
    float* inputs[2] = {in.data(), in.data()};
    float* outputs[2] = {left.data(), right.data()};
    matcher.MeasureInput(inputs, 100, 2);
    matcher.MatchOutput(outputs, 100, 2);
    const float target = static_cast<float>(matcher.gain);
    const float step = target / 100;
    // The first block ramps linearly: sample i carries i / 100 of the final gain, starting at 0
    // and ending at 99/100.
    for (int i = 0; i < 100; ++i) {
        EXPECT_NEAR(left[i], i * step, 1e-5) << i;
        EXPECT_NEAR(right[i], -i * step, 1e-5) << i;
    }
    EXPECT_EQ(left[0], 0.0f);

    // No inputs: the output is matched to a mean power of 0.05.
    MAGCLevelMatcher fixed;
    fixed.Prepare(1, kRate);
    std::vector<float> out(kBlock);
    const std::vector<float> programme = Programme(static_cast<int>(kRate * 4));
    for (size_t at = 0; at + kBlock <= programme.size(); at += kBlock) {
        // MeasureInput is never called, so the input window is reset before every block to sum
        // 0.05 and inverse length 1, a mean power of 0.05.
        fixed.inputWindow.sum = 0.05;
        fixed.inputWindow.inverseLength = 1.0;
        std::copy(programme.begin() + at, programme.begin() + at + kBlock, out.begin());
        float* outputs1[1] = {out.data()};
        fixed.MatchOutput(outputs1, kBlock, 1);
    }
    // Gain squared times the output's mean power should land within 10% of that 0.05.
    EXPECT_NEAR(fixed.gain * fixed.gain * fixed.outputWindow.GetMean(), 0.05, 0.005);
}
