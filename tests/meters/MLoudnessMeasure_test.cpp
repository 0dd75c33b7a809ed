#include "meters/MLoudnessMeasure.h"

#include "core/MString.h"

#include <ebur128.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

namespace {

using EbuState = std::unique_ptr<ebur128_state, void (*)(ebur128_state*)>;

EbuState MakeEbuState(int channels, double rate, int mode)
{
    EbuState state(ebur128_init(channels, static_cast<unsigned long>(rate), mode),
                   [](ebur128_state* s) { ebur128_destroy(&s); });
    // L R C Ls Rs: the surround channels weigh 1.41.
    const int map[] = {EBUR128_LEFT, EBUR128_RIGHT, EBUR128_CENTER, EBUR128_LEFT_SURROUND, EBUR128_RIGHT_SURROUND};
    for (int c = 0; c < channels; ++c)
        ebur128_set_channel(state.get(), c, map[c]);
    return state;
}

// Per channel a tone of its own frequency and level, or K-weighting-shaped
// noise: what the comparison feeds both sides.
std::vector<std::vector<float>> LoudnessSignal(bool noise, int channels, double rate, double seconds, unsigned seed)
{
    const size_t n = static_cast<size_t>(rate * seconds);
    std::vector<std::vector<float>> signal(channels, std::vector<float>(n));
    std::mt19937 random(seed);
    std::normal_distribution<float> normal(0, 0.15f);
    for (int c = 0; c < channels; ++c) {
        const double frequency = 200.0 * (c + 1) + 37;
        const double level = 0.5 / (c + 1);
        for (size_t i = 0; i < n; ++i)
            signal[c][i] = noise ? normal(random) : static_cast<float>(level * std::sin(2 * std::numbers::pi * frequency * i / rate));
    }
    return signal;
}

std::vector<float> Interleave(const std::vector<std::vector<float>>& signal, size_t from, size_t count)
{
    std::vector<float> frames(count * signal.size());
    for (size_t i = 0; i < count; ++i)
        for (size_t c = 0; c < signal.size(); ++c)
            frames[i * signal.size() + c] = signal[c][from + i];
    return frames;
}

} // namespace

// Momentary and short-term loudness at the end of every host block agree
// with libebur128 at the same sample within 0.1 LU.
TEST(LoudnessMeasure, MomentaryAndShortTermFollowLibebur128)
{
    // Short-term needs three seconds to fill: one case runs that long, the
    // others check the momentary loudness over one second.
    const struct {
        double rate;
        int channels;
        bool noise;
        double seconds;
    } cases[] = {{44100, 2, false, 1.0}, {44100, 5, true, 3.1}, {48000, 2, true, 1.0},
                 {48000, 5, false, 1.0}, {96000, 2, false, 1.0}, {96000, 5, true, 1.0}};
    for (const auto& c : cases) {
        const char* kind = c.noise ? " noise" : " tone";
        const auto signal = LoudnessSignal(c.noise, c.channels, c.rate, c.seconds, static_cast<unsigned>(c.rate) + c.channels);
        MLoudnessMeasure momentary, shortTerm;
        shortTerm.SetMode(kLoudnessShortTerm);
        for (MLoudnessMeasure* measure : {&momentary, &shortTerm})
            measure->Init(c.channels, c.rate);
        EbuState reference = MakeEbuState(c.channels, c.rate, EBUR128_MODE_M | EBUR128_MODE_S);
        std::mt19937 random(3);
        std::uniform_int_distribution<int> sizes(1, 3000);
        const size_t n = signal[0].size();
        int compared = 0;
        for (size_t done = 0; done < n;) {
            const size_t k = std::min<size_t>(sizes(random), n - done);
            const float* pointers[8] = {};
            for (int channel = 0; channel < c.channels; ++channel)
                pointers[channel] = signal[channel].data() + done;
            const int32_t count = static_cast<int32_t>(k);
            const double m = LoudnessFromPower(momentary.MeasurePower(pointers, count, c.channels), 0);
            const double s = LoudnessFromPower(shortTerm.MeasurePower(pointers, count, c.channels), 0);
            const std::vector<float> frames = Interleave(signal, done, k);
            ebur128_add_frames_float(reference.get(), frames.data(), k);
            done += k;
            if (done < c.rate * 0.5)
                continue;
            double em = 0, es = 0;
            ebur128_loudness_momentary(reference.get(), &em);
            ebur128_loudness_shortterm(reference.get(), &es);
            ASSERT_NEAR(m, em + 23, 0.1) << c.rate << " " << c.channels << kind << " at " << done;
            ASSERT_NEAR(s, es + 23, 0.1) << c.rate << " " << c.channels << kind << " at " << done;
            ++compared;
        }
        EXPECT_GT(compared, 10);
    }
}

// With a steady signal every block passes both gates, so libebur128's
// -10 LU gate and the meter's -8 LU gate keep the same blocks.
TEST(LoudnessMeasure, IntegratedOfASteadySignalMatchesLibebur128)
{
    for (int channels : {2, 5}) {
        const double rate = 48000;
        const auto signal = LoudnessSignal(false, channels, rate, 3.0, 1);
        MLoudnessMeasure measure;
        measure.SetMode(kLoudnessIntegrated);
        measure.Init(channels, rate);
        const float* pointers[8] = {};
        for (int c = 0; c < channels; ++c)
            pointers[c] = signal[c].data();
        const double power = measure.MeasurePower(pointers, static_cast<int32_t>(signal[0].size()), channels);
        EbuState reference = MakeEbuState(channels, rate, EBUR128_MODE_I);
        const std::vector<float> frames = Interleave(signal, 0, signal[0].size());
        ebur128_add_frames_float(reference.get(), frames.data(), signal[0].size());
        double global = 0;
        ebur128_loudness_global(reference.get(), &global);
        EXPECT_NEAR(LoudnessFromPower(power, 0), global + 23, 0.1) << channels;
        // Reset starts a new integration: nothing has passed the gate yet.
        measure.Reset();
        EXPECT_EQ(measure.MeasurePower(nullptr, 4800, channels), 0.0);
    }
}

TEST(LoudnessMeasure, FullScaleSineWithoutPrefilterAndSilence)
{
    const double rate = 48000;
    std::vector<float> sine(48000);
    for (size_t i = 0; i < sine.size(); ++i)
        sine[i] = static_cast<float>(std::sin(2 * std::numbers::pi * 997 * i / rate));
    MLoudnessMeasure measure;
    measure.SetPrefiltering(false);
    measure.Init(2, rate);
    const float* pointers[2] = {sine.data(), sine.data()};
    const double power = measure.MeasurePower(pointers, 48000, 2);
    EXPECT_NEAR(power, 1.0, 1e-3);
    const double loudness = LoudnessFromPower(power, 0);
    EXPECT_NEAR(loudness, 22.3, 0.05);
    const double position = LoudnessPosition(loudness, -36, 18);
    EXPECT_NEAR(position, 58.3 / 54, 1e-3) << "not limited above";
    EXPECT_TRUE(FormatLoudnessPosition(position, -36, 18) == "22.3");

    MLoudnessMeasure quiet;
    quiet.Init(2, rate);
    // No channel array, and an array of missing channels, both read silence.
    const float* missing[2] = {nullptr, nullptr};
    for (const float* const* channels : {static_cast<const float* const*>(nullptr), static_cast<const float* const*>(missing)}) {
        const double p = quiet.MeasurePower(channels, 2000, 2);
        EXPECT_EQ(p, 0.0);
        EXPECT_NEAR(LoudnessFromPower(p, 0), -177.691, 1e-9);
        EXPECT_EQ(LoudnessPosition(LoudnessFromPower(p, 0), -36, 18), 0.0);
    }
    EXPECT_TRUE(FormatLoudnessPosition(0, -36, 18) == "silence");
    EXPECT_TRUE(FormatLoudnessPosition(0.5, -36, 18) == "-9.0");
    EXPECT_TRUE(FormatLoudnessRange(0) == "silence");
    EXPECT_TRUE(FormatLoudnessRange(9.96) == "10.0");
}

// Ten seconds at -20 dBFS and ten at -30 dBFS: a loudness range of 10 LU.
TEST(LoudnessMeasure, RangeOfTwoLevelsTenDecibelsApart)
{
    const double rate = 44100;
    const size_t half = static_cast<size_t>(rate * 10);
    std::vector<float> tone(2 * half);
    for (size_t i = 0; i < tone.size(); ++i) {
        const double level = i < half ? 0.1 : 0.1 / std::sqrt(10.0);
        tone[i] = static_cast<float>(level * std::sin(2 * std::numbers::pi * 1000 * i / rate));
    }
    MLoudnessRangeMeasure range;
    range.Init(2, rate);
    EXPECT_EQ(range.GetHighPower(), 0.0);
    const float* pointers[2] = {tone.data(), tone.data()};
    range.Process(pointers, static_cast<int32_t>(tone.size()), 2);
    const double spread = LoudnessFromPower(range.GetHighPower(), 0) - LoudnessFromPower(range.GetLowPower(), 0);
    EXPECT_NEAR(spread, 10.0, 1.0);
    // Silence without channel arrays feeds the computer as well.
    range.Reset();
    range.Process(nullptr, static_cast<int32_t>(rate * 4), 2);
    EXPECT_LT(range.GetHighPower(), 1e-20);
    EXPECT_EQ(LoudnessFromPower(range.GetHighPower(), 0) - LoudnessFromPower(range.GetLowPower(), 0), 0.0);
}

namespace {

// ITU-R BS.1770 in double precision, written from the Recommendation: the
// K-weighting at 48 kHz by its published coefficients, 400 ms blocks every
// 100 ms, the -70 LUFS absolute gate and a relative gate `relativeGate` LU
// below the absolute-gated mean. Integrated loudness in LUFS.
double GatedLoudnessReference(const std::vector<std::vector<float>>& signal, double relativeGate)
{
    struct Biquad {
        double b0, b1, b2, a1, a2;
    };
    const Biquad stages[] = {{1.53512485958697, -2.69169618940638, 1.19839281085285, -1.69065929318241, 0.73248077421585},
                             {1.0, -2.0, 1.0, -1.99004745483398, 0.99007225036621}};
    const size_t n = signal[0].size();
    std::vector<double> squares(n, 0.0);
    for (const std::vector<float>& channel : signal) {
        std::vector<double> x(channel.begin(), channel.end());
        for (const Biquad& s : stages) {
            double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
            for (double& v : x) {
                const double y = s.b0 * v + s.b1 * x1 + s.b2 * x2 - s.a1 * y1 - s.a2 * y2;
                x2 = x1, x1 = v, y2 = y1, y1 = y;
                v = y;
            }
        }
        for (size_t i = 0; i < n; ++i)
            squares[i] += x[i] * x[i];
    }
    const size_t block = 19200, hop = 4800;
    std::vector<double> powers;
    for (size_t start = 0; start + block <= n; start += hop) {
        double sum = 0;
        for (size_t i = start; i < start + block; ++i)
            sum += squares[i];
        powers.push_back(sum / block);
    }
    auto loudness = [](double power) { return -0.691 + 10 * std::log10(power); };
    auto gatedMean = [&](double threshold) {
        double sum = 0;
        int count = 0;
        for (double p : powers)
            if (loudness(p) > threshold)
                sum += p, ++count;
        return count ? sum / count : 0.0;
    };
    const double relative = loudness(gatedMean(-70.0)) - relativeGate;
    return loudness(gatedMean(std::max(relative, -70.0)));
}

}  // namespace

// Four seconds of a tone and four 12 dB quieter: libebur128's -10 LU gate
// keeps the quiet blocks, the meter's -8 LU gate drops them. The meter
// follows a BS.1770 reference with its own gate, and differs from
// libebur128 by what the gates keep.
TEST(LoudnessMeasure, IntegratedWithTheEightLUGateWhereTheGatesDiffer)
{
    const double rate = 48000;
    const size_t half = static_cast<size_t>(rate * 4);
    std::vector<std::vector<float>> signal(2, std::vector<float>(2 * half));
    for (size_t i = 0; i < 2 * half; ++i) {
        const double level = i < half ? 0.25 : 0.25 * std::pow(10.0, -12.0 / 20);
        signal[0][i] = static_cast<float>(level * std::sin(2 * std::numbers::pi * 997 * i / rate));
        signal[1][i] = static_cast<float>(0.5 * level * std::sin(2 * std::numbers::pi * 1499 * i / rate));
    }
    MLoudnessMeasure measure;
    measure.SetMode(kLoudnessIntegrated);
    measure.Init(2, rate);
    const float* pointers[2] = {signal[0].data(), signal[1].data()};
    const double meter = LoudnessFromPower(measure.MeasurePower(pointers, static_cast<int32_t>(2 * half), 2), 0);

    EXPECT_NEAR(meter, GatedLoudnessReference(signal, 8.0) + 23, 0.1);
    EbuState reference = MakeEbuState(2, rate, EBUR128_MODE_I);
    const std::vector<float> frames = Interleave(signal, 0, 2 * half);
    ebur128_add_frames_float(reference.get(), frames.data(), 2 * half);
    double global = 0;
    ebur128_loudness_global(reference.get(), &global);
    // The reference itself agrees with libebur128 where it uses its gate.
    EXPECT_NEAR(GatedLoudnessReference(signal, 10.0), global, 0.1);
    EXPECT_GT(meter - (global + 23), 1.5);
}
