/*
 * Tests an oversampler that raises a host signal by a factor, lets an effect work on the raised
 * buffer and brings it back down. Each test configures it with Set, gives a channel its state with
 * ResetChannel, then calls Upsample, fills channel.out from channel.up and calls Downsample.
 * RoundTrip drives that cycle with a continuous sine, and Amplitude measures a single tone in the
 * result. The cases cover the filter Set chooses, that an unchanged Set keeps queued input, the
 * FIR impulse response and its delay, long-FIR block timing, pass-band and image levels, and an
 * output-only channel.
 */
#include "dsp/MOversampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr double kOversamplerPi = 3.141592653589793;

// Amplitude of frequency f in x[from ..] at rate fs, Hann-windowed so that
// a strong tone elsewhere does not leak into the measurement.
double Amplitude(const std::vector<float>& x, size_t from, double f, double fs)
{
    // Correlating with both sine and cosine makes the result independent of the tone's phase;
    // doubling and dividing by the window sum turns it into peak amplitude, so a unit sine
    // measures about 1, which is 0 dB in the round-trip test.
    double s = 0, c = 0, weights = 0;
    // The window spans only the measured tail from..end, while the reference phase below uses the
    // absolute index i.
    const double n = static_cast<double>(x.size() - from);
    for (size_t i = from; i < x.size(); ++i) {
        const double w = 0.5 - 0.5 * std::cos(2 * kOversamplerPi * (i - from) / n);
        s += w * x[i] * std::sin(2 * kOversamplerPi * f * i / fs);
        c += w * x[i] * std::cos(2 * kOversamplerPi * f * i / fs);
        weights += w;
    }
    return 2 * std::hypot(s, c) / weights;
}

// A sine through Upsample, an identity effect and Downsample, in host
// blocks; returns the raised signal and the output.
void RoundTrip(MOversampler& oversampler, double f, int blocks, int blockSize, std::vector<float>& raised,
               std::vector<float>& output)
{
    MOversamplerChannel channel;
    oversampler.ResetChannel(channel);
    std::vector<float> x(blockSize), y(blockSize);
    // t runs across all blocks, so the sine continues without a jump at each block boundary.
    long t = 0;
    for (int b = 0; b < blocks; ++b) {
        for (int i = 0; i < blockSize; ++i, ++t)
            x[i] = static_cast<float>(std::sin(2 * kOversamplerPi * f * t / oversampler.sampleRate));
        oversampler.Upsample(channel, x.data(), blockSize);
        raised.insert(raised.end(), channel.up.begin(), channel.up.end());
        // std::copy assumes channel.out already holds at least as many samples as channel.up.
        std::copy(channel.up.begin(), channel.up.end(), channel.out.begin());
        // The false flag has Downsample write y rather than add to it; the last test uses true,
        // which leaves y's earlier values in place.
        oversampler.Downsample(channel, y.data(), blockSize, false);
        output.insert(output.end(), y.begin(), y.end());
    }
}

} // namespace

TEST(Oversampler, ChoosesItsFilterByModeAndRaisedRate)
{
    struct Case {
        int factor;
        bool fir;
        double rate;
        bool longFIR;
    };
    // Among these cases a long FIR is expected only at 8 x 48000 = 384000 Hz; raised rates of
    // 176400 Hz and 192000 Hz keep the short one.
    const Case cases[] = {{4, true, 44100, false}, {8, true, 48000, true}, {4, true, 48000, false}, {8, true, 22050, false}};
    for (const Case& c : cases) {
        MOversampler oversampler;
        EXPECT_TRUE(oversampler.Set(c.factor, c.fir, c.rate));
        EXPECT_EQ(oversampler.longFIRInUse, c.longFIR) << c.factor << " x " << c.rate;
    }
    MOversampler iir;
    iir.Set(2, false, 44100);
    // Factor 2 at 44100 Hz gives ten sections, each cutting at 20000 Hz at the raised rate of
    // 88200 Hz.
    EXPECT_EQ(iir.iirSectionCount, 10);
    EXPECT_DOUBLE_EQ(iir.iirSections[0].frequency, 20000);
    EXPECT_DOUBLE_EQ(iir.iirSections[0].sampleRate, 88200);
    // Q = 1 / (2 cos((2k - 1) pi / 40)), k = 1 .. 10.
    EXPECT_NEAR(iir.iirSections[0].Q, 0.501546, 1e-6);
    EXPECT_NEAR(iir.iirSections[9].Q, 6.372747, 1e-6);
}

TEST(Oversampler, SetTwiceWithTheSameValuesKeepsTheChannels)
{
    MOversampler oversampler;
    EXPECT_TRUE(oversampler.Set(4, true, 44100));
    MOversamplerChannel channel;
    oversampler.ResetChannel(channel);
    std::vector<float> x(300, 0.5f);
    oversampler.Upsample(channel, x.data(), 300);
    const int queued = channel.shortUp.input.GetLength();
    // Repeating the same settings returns false and leaves the queued input untouched, whereas
    // changing only the filter mode returns true.
    EXPECT_FALSE(oversampler.Set(4, true, 44100));
    EXPECT_EQ(channel.shortUp.input.GetLength(), queued);
    EXPECT_TRUE(oversampler.Set(4, false, 44100));
}

TEST(Oversampler, AnImpulseBecomesTheScaledKernelAfterTheQueueDelay)
{
    MOversampler oversampler;
    oversampler.Set(4, true, 44100);
    MOversamplerChannel channel;
    oversampler.ResetChannel(channel);
    // For the first B raised samples the output stays zero, which is the queue delay before any
    // filtered data appears.
    const int B = oversampler.shortKernel.GetBlockLength();
    std::vector<float> x(1024, 0.0f), up;
    x[0] = 1.0f;
    for (int b = 0; b < 2; ++b) {
        oversampler.Upsample(channel, x.data() + b * 512, 512);
        up.insert(up.end(), channel.up.begin(), channel.up.end());
    }
    for (int i = 0; i < B; ++i)
        ASSERT_EQ(up[i], 0.0f) << i;
    // The impulse entered as 4.0 among values of 1e-15.
    const MFIRKernel& kernel = oversampler.shortKernel;
    // After the delay, the impulse of 1.0, scaled by the factor of 4, reproduces each tap times 4.
    for (int k = 0; k < kernel.maximumTaps; ++k)
        ASSERT_NEAR(up[B + k], 4 * kernel.taps[k], 1e-6) << k;
    // The kernel is a low-pass of unit gain at DC peaking at its centre.
    double sum = 0;
    for (int k = 0; k < kernel.maximumTaps; ++k) {
        sum += kernel.taps[k];
        ASSERT_LE(kernel.taps[k], kernel.taps[256]);
    }
    // Tap 256 is the centre tap, expected to be 2 * 0.49 / 4 = 0.245.
    EXPECT_NEAR(kernel.taps[256], 2 * 0.49 / 4, 1e-4);
    EXPECT_NEAR(sum, 1.0, 1e-4);
}

TEST(Oversampler, LongFIRHandsBackEveryBlockAtOnce)
{
    MOversampler oversampler;
    oversampler.Set(8, true, 48000);
    MOversamplerChannel channel;
    oversampler.ResetChannel(channel);
    std::vector<float> x(125, 0.25f);
    for (int call = 0; call < 3; ++call) {
        oversampler.Upsample(channel, x.data(), 125);
        ASSERT_EQ(channel.up.GetCount(), 1000);
        // Each call of 125 host samples gives 8 x 125 = 1000 raised samples, so the 2048 primed
        // zeros fill the first two calls and the first 2048 - 2000 = 48 samples of the third.
        const int zeros = call < 2 ? 1000 : 48; // 2048 primed zeros
        for (int i = 0; i < zeros; ++i)
            ASSERT_EQ(channel.up[i], 0.0f) << "call " << call << " at " << i;
        if (call == 2) {
            EXPECT_NE(channel.up[48], 0.0f);
        }
    }
}

TEST(Oversampler, RoundTripKeepsThePassBandAndRemovesImages)
{
    struct Case {
        const char* name;
        int factor;
        bool fir;
        double rate, tone;
        double imageSuppressionDB;
    };
    const Case cases[] = {{"short FIR x4", 4, true, 44100, 1000, 120},
                          {"long FIR x8", 8, true, 48000, 3000, 120},
                          {"IIR x2", 2, false, 44100, 1000, 60},
                          {"IIR x4", 4, false, 48000, 5000, 60}};
    for (const Case& c : cases) {
        MOversampler oversampler;
        oversampler.Set(c.factor, c.fir, c.rate);
        std::vector<float> raised, output;
        RoundTrip(oversampler, c.tone, 40, 512, raised, output);
        const double raisedRate = c.factor * c.rate;
        // Only the second half is measured, so the filters' start-up transient is left out.
        const size_t settled = raised.size() / 2;
        EXPECT_NEAR(20 * std::log10(Amplitude(output, output.size() / 2, c.tone, c.rate)), 0, 0.01) << c.name;
        EXPECT_NEAR(20 * std::log10(Amplitude(raised, settled, c.tone, raisedRate)), 0, 0.01) << c.name;
        // The image lies at rate - tone, for example 44100 - 1000 = 43100 Hz, inside the raised
        // band of 176400 Hz.
        const double image = Amplitude(raised, settled, c.rate - c.tone, raisedRate);
        // Adding 1e-30 keeps log10 finite if the image vanishes entirely.
        EXPECT_LT(20 * std::log10(image + 1e-30), -c.imageSuppressionDB) << c.name;
    }
}

TEST(Oversampler, OutputOnlyChannelsAndAddingDownsample)
{
    MOversampler oversampler;
    oversampler.Set(2, false, 48000);
    MOversamplerChannel channel;
    oversampler.ResetChannel(channel);
    oversampler.ReserveChannel(channel, 256);
    oversampler.PrepareOutput(channel, 256);
    // PrepareOutput for 256 host samples at factor 2 gives 512 zeroed raised samples, so an adding
    // Downsample leaves y at 1.0.
    ASSERT_EQ(channel.out.GetCount(), 512);
    for (float v : channel.out)
        ASSERT_EQ(v, 0.0f);
    std::vector<float> y(256, 1.0f);
    oversampler.Downsample(channel, y.data(), 256, true);
    for (float v : y)
        ASSERT_NEAR(v, 1.0f, 1e-6f);
}
