#include "meters/MCrestMeasure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace {

// The crest measure of a steady signal once its window is full, fed in
// blocks of 100 samples over one second.
float SteadyCrest(MCrestMeasure& measure, const std::vector<float>& signal)
{
    float value = 1;
    for (size_t done = 0; done + 100 <= signal.size(); done += 100)
        value = measure.MeasureChannel(0, signal.data() + done, 100);
    return value;
}

} // namespace

TEST(CrestMeasure, WindowLengthsFollowTheRMSLength)
{
    const struct {
        double rate, seconds;
        int32_t length;
    } cases[] = {{44100, 0.001, 44}, {44100, 1.0, 44100}, {48000, 0.01, 480}, {48000, 0.1, 4800},
                 {44100, 0.0, 44}, {44100, 30.0, 44100}};
    for (const auto& c : cases) {
        MCrestMeasure measure;
        measure.SetRMSLength(c.seconds);
        measure.Init(c.rate);
        EXPECT_EQ(measure.GetWindowLength(0), c.length) << c.rate << " " << c.seconds;
        EXPECT_EQ(measure.GetWindowLength(7), c.length);
    }
}

TEST(CrestMeasure, StoredRMSLengthsAreClamped)
{
    const struct {
        double stored, used;
    } cases[] = {{0.05, 0.05}, {0.0, 0.001}, {-1.0, 0.001}, {2.0, 1.0},
                 {std::numeric_limits<double>::quiet_NaN(), 0.1}, {std::numeric_limits<double>::infinity(), 0.1},
                 {-std::numeric_limits<double>::infinity(), 0.1}};
    for (const auto& c : cases)
        EXPECT_EQ(ClampRMSLength(c.stored), c.used) << c.stored;
}

TEST(CrestMeasure, SineSquareAndSilenceWithoutPrefilter)
{
    const int n = 44100;
    std::vector<float> sine(n), square(n), silence(n, 0.0f);
    for (int i = 0; i < n; ++i) {
        sine[i] = static_cast<float>(std::sin(2 * std::numbers::pi * 1000 * i / 44100.0));
        square[i] = (i / 22) % 2 == 0 ? 1.0f : -1.0f;
    }
    const struct {
        const char* name;
        const std::vector<float>* signal;
        double decibels, tolerance;
    } cases[] = {{"sine", &sine, -3.0103, 0.05}, {"square", &square, 0.0, 1e-6}, {"silence", &silence, 0.0, 0.0}};
    for (double seconds : {0.01, 0.1}) {
        for (const auto& c : cases) {
            MCrestMeasure measure;
            measure.SetRMSLength(seconds);
            measure.Init(44100);
            EXPECT_NEAR(20 * std::log10(SteadyCrest(measure, *c.signal)), c.decibels, c.tolerance)
                << c.name << " " << seconds;
        }
    }
    MCrestMeasure measure;
    measure.Init(44100);
    EXPECT_EQ(measure.MeasureChannel(0, nullptr, 100), 1.0f);
    EXPECT_EQ(measure.MeasureChannel(8, sine.data(), 100), 1.0f);
}

// A block of the window's length replaces the window: the RMS is that of
// the block alone, whatever came before, and the peak still holds.
TEST(CrestMeasure, ABlockOfTheWindowLengthReplacesTheWindow)
{
    MCrestMeasure measure;
    measure.SetRMSLength(0.01);
    measure.Init(48000);
    std::vector<float> loud(480, 1.0f), quiet(480, 0.25f);
    EXPECT_FLOAT_EQ(measure.MeasureChannel(0, loud.data(), 480), 1.0f);
    // The peak of 1.0 is held (within the 256-sample hold it stays at 1).
    const float value = measure.MeasureChannel(0, quiet.data(), 100);
    EXPECT_GT(value, 0.25f);
    EXPECT_LT(value, 1.0f);
    // Hold passed, the peak released towards 0.25 over 0.1 s; the window
    // holds 0.25 alone once a block of its length has come.
    float settled = 1;
    for (int i = 0; i < 100; ++i)
        settled = measure.MeasureChannel(0, quiet.data(), 480);
    EXPECT_NEAR(settled, 1.0f, 1e-3f);
}

TEST(CrestMeasure, PrefilteringWeightsTheRMSButNotThePeak)
{
    // A 40 Hz tone loses most of its level to the K-weighting's high-pass:
    // with the prefilter its crest grows.
    const int n = 48000;
    std::vector<float> low(n);
    for (int i = 0; i < n; ++i)
        low[i] = static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * 40 * i / 48000.0));
    MCrestMeasure plain, weighted;
    weighted.SetPrefiltering(true);
    for (MCrestMeasure* measure : {&plain, &weighted})
        measure->Init(48000);
    const float a = SteadyCrest(plain, low);
    const float b = SteadyCrest(weighted, low);
    EXPECT_NEAR(20 * std::log10(a), -3.01, 0.1);
    EXPECT_LT(20 * std::log10(b), -4.0);
}
