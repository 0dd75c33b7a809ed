#include "meters/MTruePeakMeasure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace {

// Feeds the whole signal in random-sized blocks and returns the largest
// measured value, flushing the filter's delay with zeros afterwards.
float MeasureTruePeakInBlocks(MTruePeakMeasure& measure, const std::vector<float>& signal, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> sizes(1, 700);
    std::vector<float> padded(signal);
    padded.resize(signal.size() + 2048, 0.0f);
    float peak = 0;
    for (size_t done = 0; done < padded.size();) {
        const int k = std::min<int>(sizes(random), static_cast<int>(padded.size() - done));
        peak = std::max(peak, measure.MeasureChannel(0, padded.data() + done, k));
        done += k;
    }
    return peak;
}

double TruePeakDecibels(double value)
{
    return 20 * std::log10(value);
}

} // namespace

TEST(TruePeakFactor, SmallestWholeFactorReaching192k)
{
    const struct {
        double rate;
        int32_t factor;
    } cases[] = {{44100, 5}, {47999.5, 4}, {48000, 4}, {88200, 3}, {96000, 2}, {176400, 2},
                 {192000, 1}, {191999.5, 1}, {384000, 1}, {8000, 24}, {0, 1}, {-48000, 1},
                 {std::numeric_limits<double>::quiet_NaN(), 1}, {std::numeric_limits<double>::infinity(), 1}};
    for (const auto& c : cases)
        EXPECT_EQ(TruePeakOversamplingFactor(c.rate), c.factor) << c.rate;
}

TEST(TruePeakMeasure, QuarterRateSineAtFortyFiveDegreesReadsFullScale)
{
    for (double rate : {44100.0, 48000.0, 96000.0, 192000.0}) {
        MTruePeakMeasure measure;
        measure.Init(rate);
        std::vector<float> sine(8192);
        for (size_t i = 0; i < sine.size(); ++i)
            sine[i] = static_cast<float>(std::sin(std::numbers::pi / 2 * i + std::numbers::pi / 4));
        // The primed zeros and the taps' delay come first: skip them.
        measure.MeasureChannel(0, sine.data(), 4096);
        float peak = 0;
        for (int block = 0; block < 8; ++block)
            peak = std::max(peak, measure.MeasureChannel(0, sine.data() + 4096 + block * 512, 512));
        if (rate >= 192000)
            EXPECT_NEAR(peak, std::sqrt(0.5), 1e-6) << "factor 1 reads the sample peak";
        else {
            // The crest lies between the raised samples: within +0.2 / -0.4 dB.
            EXPECT_LE(TruePeakDecibels(peak), 0.2) << rate;
            EXPECT_GE(TruePeakDecibels(peak), -0.4) << rate;
        }
    }
}

TEST(TruePeakMeasure, EmptyAndNullBlocksAndTheFilterDelay)
{
    MTruePeakMeasure measure;
    measure.Init(48000);
    std::vector<float> ones(64, 1.0f);
    EXPECT_EQ(measure.MeasureChannel(0, nullptr, 64), 0.0f);
    EXPECT_EQ(measure.MeasureChannel(0, ones.data(), 0), 0.0f);
    EXPECT_EQ(measure.MeasureChannel(9, ones.data(), 64), 0.0f);
    // 64 samples raise to 256: all of them still come from the 512 primed
    // zeros.
    EXPECT_LT(measure.MeasureChannel(0, ones.data(), 64), 1e-3f);
    // Channels keep their own queues: channel 1 starts afresh.
    EXPECT_LT(measure.MeasureChannel(1, ones.data(), 64), 1e-3f);
    // Once the step has settled the filter passes DC at unity.
    float settled = 0;
    for (int i = 0; i < 40; ++i)
        settled = measure.MeasureChannel(0, ones.data(), 64);
    EXPECT_NEAR(settled, 1.0f, 0.01f);
}

// A long block runs in slices: its value is the largest of what the same
// samples give in short blocks.
TEST(TruePeakMeasure, LongBlocksMeasureAsTheirPieces)
{
    std::vector<float> noise(20000);
    std::mt19937 random(7);
    std::normal_distribution<float> normal(0, 0.2f);
    for (float& x : noise)
        x = normal(random);
    MTruePeakMeasure pieces, whole;
    pieces.Init(44100);
    whole.Init(44100);
    float largest = 0;
    for (int done = 0; done < 20000; done += 250)
        largest = std::max(largest, pieces.MeasureChannel(0, noise.data() + done, 250));
    const float a = whole.MeasureChannel(0, noise.data(), 20000);
    EXPECT_EQ(a, largest);
    EXPECT_GT(a, 0.5f);
}

// scipy's resample_poly at 32 times the rate in double precision is the
// reference: tones and noise below 15 kHz agree within +0.2 / -0.4 dB. One
// Python process makes every signal and its reference peak.
TEST(TruePeakMeasure, AgreesWithThirtyTwoTimesResamplingByScipy)
{
    if (std::system(KESTRUNE_PYTHON3 " -c 'import scipy.signal' 2>/dev/null") != 0)
        GTEST_SKIP() << "python3-scipy is not installed";
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("kestrune-truepeak-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string script = R"(
import sys, os, numpy as np, scipy.signal as ss
folder = sys.argv[1]
rng = np.random.default_rng(5)
for rate in (44100, 48000, 88200, 96000):
    n = int(rate * 0.05)
    t = np.arange(n) / rate
    for kind in ('997', '5000', '11025', '14500', 'noise'):
        if kind == 'noise':
            taps = ss.firwin(255, 14000, fs=rate)
            x = ss.lfilter(taps, 1, rng.standard_normal(n + 255))[255:]
            x = 0.6 * x / np.max(np.abs(x))
        else:
            x = 0.7 * np.sin(2 * np.pi * float(kind) * t + rng.uniform(0, 2 * np.pi))
        ramp = int(0.01 * rate)
        fade = 0.5 - 0.5 * np.cos(np.pi * np.arange(ramp) / ramp)
        x[:ramp] *= fade
        x[-ramp:] *= fade[::-1]
        x = x.astype(np.float32)
        path = os.path.join(folder, '%d-%s.f32' % (rate, kind))
        x.tofile(path)
        print(rate, kind, n, '%.9f' % np.max(np.abs(ss.resample_poly(x.astype(np.float64), 32, 1))), path)
)";
    const std::string scriptPath = (folder / "reference.py").string();
    std::ofstream(scriptPath) << script;
    FILE* pipe = popen((KESTRUNE_PYTHON3 " " + scriptPath + " " + folder.string()).c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    int cases = 0;
    unsigned seed = 1;
    double rate = 0, reference = 0;
    int n = 0;
    char kind[32] = {}, path[4096] = {};
    while (std::fscanf(pipe, "%lf %31s %d %lf %4095s", &rate, kind, &n, &reference, path) == 5) {
        std::vector<float> signal(static_cast<size_t>(n));
        std::ifstream file(path, std::ios::binary);
        file.read(reinterpret_cast<char*>(signal.data()), static_cast<std::streamsize>(signal.size() * 4));
        ASSERT_TRUE(file.good()) << path;
        MTruePeakMeasure measure;
        measure.Init(rate);
        const double difference =
            TruePeakDecibels(MeasureTruePeakInBlocks(measure, signal, ++seed)) - TruePeakDecibels(reference);
        EXPECT_LE(difference, 0.2) << rate << " " << kind;
        EXPECT_GE(difference, -0.4) << rate << " " << kind;
        ++cases;
    }
    EXPECT_EQ(pclose(pipe), 0);
    EXPECT_EQ(cases, 20);
    std::filesystem::remove_all(folder);
}
