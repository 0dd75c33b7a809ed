/*
 * Checks the meter sources' level readings, dB transforms and history rings, and the container's
 * pixel arithmetic, against numbers worked out by hand. Each test builds a container at 44.1 kHz
 * and registers a source through AddSourceAt. It then feeds blocks of samples, mostly constant
 * ones from FeedConstant, and reads channel values, held peaks, maxima or the history ring.
 * Release expectations follow an exponential decay of the squared level with a small floor.
 * Several tests compare two routes to one result, such as a single block against random slices.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "meters/MMeterSources.h"
#include "meters/MMetersContainer.h"

using namespace MMeters;

namespace {

constexpr double kSourcesRate = 44100.0;

// A container at 44.1 kHz that owns the source under test.
template <class Source>
Source* AddSourceAt(::MMeters::MMeters& meters, double secondsPerPixel, int32_t channels, bool withHistory,
                    int32_t historyLength = 8)
{
    auto* source = new Source();
    // The source is added before the zoom and channel count are set, and the tests then find those
    // settings applied to it, for example 221 samples per pixel.
    meters.AddSource(source);
    meters.SetMaximumBlockSize(8192);
    meters.SetSecondsPerPixel(secondsPerPixel);
    meters.SetMeterChannelCount(channels, kSourcesRate);
    if (withHistory) {
        // Room is reserved before the length is set, the same order every lengthening in these
        // tests uses.
        source->ReserveHistory(historyLength, nullptr);
        source->SetHistoryLength(historyLength);
    }
    return source;
}

void FeedConstant(MSourceSingleValue& source, float left, float right, int32_t count)
{
    std::vector<float> a(count, left);
    std::vector<float> b(count, right);
    const float* channels[2] = {a.data(), b.data()};
    // Two channels are always passed, whatever count the source was set up with.
    source.Process(channels, count, 2);
}

}  // namespace

TEST(MeterSourceLevels, PeakReleasesWithATenthOfASecond)
{
    ::MMeters::MMeters meters;
    auto* peak = AddSourceAt<MSourcePeak>(meters, 0.005, 2, false);
    FeedConstant(*peak, 0.5f, -0.25f, 441);
    // A negative input reads as its magnitude.
    EXPECT_NEAR(peak->GetChannelValue(0), 0.5, 1e-7);
    EXPECT_NEAR(peak->GetChannelValue(1), 0.25, 1e-7);
    EXPECT_DOUBLE_EQ(peak->GetMax(), 0.5);

    // This is the per-sample release coefficient for a 0.1 s time constant at 44.1 kHz.
    const double c = std::exp(-1.0 / (0.1 * kSourcesRate));
    FeedConstant(*peak, 0.0f, 0.0f, 1000);
    // After 1000 samples of silence, c^1000 = exp(-1000 / 4410) ≈ 0.797, so the level is sqrt(0.25
    // * 0.797 + 1e-15) ≈ 0.446.
    const double expected = std::sqrt(0.25 * std::pow(c, 1000) + static_cast<double>(1e-15f));
    EXPECT_NEAR(peak->GetChannelValue(0), expected, 1e-12);
    // The level falls, the maximum since reset stays.
    EXPECT_DOUBLE_EQ(peak->GetMax(), 0.5);
    EXPECT_EQ(peak->FormatValue(peak->GetMax()), MString("-6.02"));
}

TEST(MeterSourceLevels, HeldPeakLastsTwoSeconds)
{
    ::MMeters::MMeters meters;
    auto* peak = AddSourceAt<MSourcePeak>(meters, 0.005, 1, false);
    FeedConstant(*peak, 0.8f, 0.0f, 441);
    // 19 blocks of 0.1 s: still within the 2 s hold.
    for (int i = 0; i < 19; ++i)
        FeedConstant(*peak, 0.1f, 0.0f, 4410);
    // The 0.8 came in the first 441 samples, and 441 + 19 * 4410 samples are 1.91 s, still inside
    // the hold.
    EXPECT_NEAR(peak->GetChannelPeakHold(0), 0.8, 1e-7);
    // The twentieth block takes the total to 2.01 s, past the hold, so the held value drops to the
    // current 0.1.
    FeedConstant(*peak, 0.1f, 0.0f, 4410);
    EXPECT_NEAR(peak->GetChannelPeakHold(0), 0.1, 1e-7);
    peak->Reset();
    EXPECT_EQ(peak->GetChannelPeakHold(0), 0.0);
    EXPECT_EQ(peak->GetMax(), 0.0);
}

TEST(MeterSourceLevels, GraphHoldsFourPixelsThenFalls)
{
    ::MMeters::MMeters meters;
    meters.fTimeGraphStatic = false;
    auto* peak = AddSourceAt<MSourceTransformLog1<MSourcePeak>>(meters, 0.005, 1, true, 16);
    // 0.005 s * 44100 = 220.5 samples, which comes out as 221.
    ASSERT_EQ(peak->GetSamplesPerPixel(), 221);
    FeedConstant(*peak, 0.5f, 0.0f, 221);
    // Pixel 0 carries the 0.5 peak, and during the next three pixels of silence the graph value
    // stays there.
    for (int pixel = 1; pixel <= 3; ++pixel) {
        FeedConstant(*peak, 0.0f, 0.0f, 221);
        EXPECT_NEAR(peak->GetValue(), 0.5, 1e-7) << pixel;
    }
    FeedConstant(*peak, 0.0f, 0.0f, 221);
    // From the fifth pixel the value falls with a 0.005 s time constant over one pixel: exp(-221 /
    // 220.5) ≈ 0.367, so sqrt(0.25 * 0.367) ≈ 0.303.
    const double c2 = std::exp(-1.0 / (0.005 * kSourcesRate));
    const double fallen = std::sqrt(0.25 * std::pow(c2, 221) + static_cast<double>(1e-15f));
    EXPECT_NEAR(peak->GetValue(), fallen, 1e-9);
    // The ring holds each pixel's graph position (lower bound -40 dB).
    const std::vector<float>& ring = peak->GetRing();
    // -6.02 dB on the -40..0 dB graph scale gives (-6.02 + 40) / 40 ≈ 0.849.
    const double held = (20 * std::log10(0.5) + 40) / 40;
    EXPECT_NEAR(ring[0], held, 1e-6);
    EXPECT_NEAR(ring[3], held, 1e-6);
    EXPECT_NEAR(ring[4], (20 * std::log10(fallen) + 40) / 40, 1e-5);
    // Five pixels pushed into a ring of 16 leave the write position at 5.
    EXPECT_EQ(peak->GetHistoryWritePosition(), 5);
}

TEST(MeterSourceLevels, TransformEnds)
{
    struct Case {
        const char* what;
        double value;
        double meter;
        double graph;
    };
    MSourceTransformLog1<MSourcePeak> log1;
    MSourceTransformLog2<MSourcePeak> log2;
    MSourceTransformLogSpecifiedRange<MSourceSingleValueMultiChannelMaximize> range;
    // Log1 maps -80..0 dB to 0..1 for the meter and -40..0 dB to 0..1 for the graph. Silence reads
    // as -400 dB, which gives -4 and -9 rather than an infinity.
    const Case log1Cases[] = {
        {"full scale", 1.0, 1.0, 1.0}, {"-80 dB", 1e-4, 0.0, -1.0}, {"-40 dB", 0.01, 0.5, 0.0},
        {"silence", 0.0, (-400.0 + 80.0) * 0.0125, (-400.0 + 40.0) / 40.0},
    };
    for (const Case& c : log1Cases) {
        EXPECT_NEAR(log1.TransformForMeter(c.value), c.meter, 1e-12) << c.what;
        EXPECT_NEAR(log1.TransformForGraph(c.value), c.graph, 1e-12) << c.what;
    }
    EXPECT_NEAR(log2.TransformForMeter(1.0), 1.0, 1e-12);
    EXPECT_NEAR(log2.TransformForMeter(0.01), 0.0, 1e-12);
    // 1e-30 would be -600 dB but reads as -400 dB: (-400 + 40) * 0.025 = -9.
    EXPECT_NEAR(log2.TransformForMeter(1e-30), (-400.0 + 40.0) * 0.025, 1e-12);
    // The specified range spans -48..+48 dB, so unity gain sits at the middle.
    EXPECT_NEAR(range.TransformForMeter(1.0), 0.5, 1e-12);
    EXPECT_NEAR(range.TransformForGraph(std::pow(10.0, 48.0 / 20)), 1.0, 1e-12);
    EXPECT_NEAR(range.TransformForMeter(std::pow(10.0, -48.0 / 20)), 0.0, 1e-12);
}

TEST(MeterSourceLevels, MidAndSideTakeTheMagnitude)
{
    struct Case {
        const char* what;
        float left;
        float right;
        int32_t channels;
        double mid;
        double side;
    };
    // The cases fit mid = |L + R| / 2 and side = |L - R| / 2, and with one channel both read zero.
    const Case cases[] = {
        {"identical", 0.6f, 0.6f, 2, 0.6, 0.0},
        {"opposite", 0.4f, -0.4f, 2, 0.0, 0.4},
        // A negative-only swing is a level, not silence.
        {"negative only", -0.5f, -0.5f, 2, 0.5, 0.0},
        {"mono input", 0.7f, 0.7f, 1, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        ::MMeters::MMeters meters;
        auto* mid = AddSourceAt<MSourcePeakMid>(meters, 0.005, 2, false);
        auto* side = AddSourceAt<MSourcePeakSide>(meters, 0.005, 2, false);
        std::vector<float> a(1500, c.left);
        std::vector<float> b(1500, c.right);
        const float* channels[2] = {a.data(), b.data()};
        mid->Process(channels, 1500, c.channels);
        side->Process(channels, 1500, c.channels);
        EXPECT_NEAR(mid->GetValue(), c.mid, 1e-6) << c.what;
        EXPECT_NEAR(side->GetValue(), c.side, 1e-6) << c.what;
    }
}

TEST(MeterSourceLevels, LevelDetectorKeepsTheSignedMaximum)
{
    ::MMeters::MMeters meters;
    auto* detector = AddSourceAt<MSourceSingleValueMaximize>(meters, 0.005, 1, false);
    std::vector<float> samples = {-0.9f, -0.2f, -0.5f};
    const float* channels[1] = {samples.data()};
    detector->Process(channels, 3, 1);
    // The largest value -0.2 loses to the start value 0 of the channel join.
    EXPECT_EQ(detector->GetValue(), 0.0);
    EXPECT_FLOAT_EQ(detector->MeasureChannel(0, samples.data(), 3), -0.2f);
}

TEST(MeterSourceLevels, ReductionSourcesReadGains)
{
    struct Case {
        const char* what;
        bool saturation;
        float sample;
        double gain;
    };
    // The gain-reduction source reads the gain itself, with 0 floored at 0.00001. The excess
    // source reads 1 at or below full scale and 1 / peak above it, so a peak of 2 gives 0.5.
    const Case cases[] = {
        {"no reduction", false, 1.0f, 1.0},
        {"half gain", false, 0.5f, 0.5},
        {"gain 0", false, 0.0f, 0.00001},
        {"below full scale", true, 0.7f, 1.0},
        {"peak 2", true, 2.0f, 0.5},
    };
    for (const Case& c : cases) {
        ::MMeters::MMeters meters;
        MSourceSingleValueMultiChannelMinimize* source =
            c.saturation ? static_cast<MSourceSingleValueMultiChannelMinimize*>(
                               AddSourceAt<MSourceExcessOver1>(meters, 0.005, 2, false))
                         : AddSourceAt<MSourceGainReduction>(meters, 0.005, 2, false);
        source->fInitialValue = 1.0f;
        source->Reset();
        FeedConstant(*source, c.sample, c.sample, 100);
        EXPECT_NEAR(source->GetValue(), c.gain, 1e-9) << c.what;
        EXPECT_NEAR(source->GetChannelValue(1), c.gain, 1e-9) << c.what;
        EXPECT_NEAR(source->GetMax(), c.gain, 1e-9) << c.what;
    }
}

TEST(MeterSourceHistory, LengthenKeepsTheNewestValues)
{
    // Pixels of one sample each: the ring receives a..f, so it reads
    // [e f c d] with the oldest (c) at position 2.
    for (bool isStatic : {false, true}) {
        ::MMeters::MMeters meters;
        meters.fTimeGraphStatic = isStatic;
        auto* source = AddSourceAt<MSourceSingleValueMaximize>(meters, 1e-6, 1, true, 4);
        source->fInitialValue = 0.0f;
        ASSERT_EQ(source->GetSamplesPerPixel(), 1);
        const float values[] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f};
        const float* channels[1] = {values};
        source->Process(channels, 6, 1);
        ASSERT_EQ(source->GetRing(), (std::vector<float>{0.5f, 0.6f, 0.3f, 0.4f}));
        ASSERT_EQ(source->GetHistoryWritePosition(), 2);
        source->ReserveHistory(6, nullptr);
        source->SetHistoryLength(6);
        // A moving graph unrolls the ring oldest first, puts the new slots as zeros in front and
        // sets the write position to 0. A static one keeps the positions and appends zeros.
        if (!isStatic) {
            EXPECT_EQ(source->GetRing(), (std::vector<float>{0, 0, 0.3f, 0.4f, 0.5f, 0.6f}));
            EXPECT_EQ(source->GetHistoryWritePosition(), 0);
        } else {
            EXPECT_EQ(source->GetRing(), (std::vector<float>{0.5f, 0.6f, 0.3f, 0.4f, 0, 0}));
            EXPECT_EQ(source->GetHistoryWritePosition(), 2);
        }
    }
}

TEST(MeterSourceHistory, ShortenAndRealign)
{
    ::MMeters::MMeters meters;
    meters.fTimeGraphStatic = false;
    auto* source = AddSourceAt<MSourceSingleValueMaximize>(meters, 1e-6, 1, true, 4);
    const float values[] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f};
    const float* channels[1] = {values};
    source->Process(channels, 6, 1);
    source->SetHistoryLength(2);
    // Shortening keeps the two newest values, e and f.
    EXPECT_EQ(source->GetRing(), (std::vector<float>{0.5f, 0.6f}));
    source->ReserveHistory(4, nullptr);
    // Lengthening back to 4 gives [0 0 e f] with the write position at 0.
    source->SetHistoryLength(4);
    source->Process(channels, 3, 1);
    // [x x e f] then three pushes from position 0: [a b c f], oldest f.
    EXPECT_EQ(source->GetRing(), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.6f}));
    // Setting the position to 0 rotates the ring so the entry at the write position, the oldest
    // value f, comes first.
    source->SetHistoryPosition(0);
    EXPECT_EQ(source->GetRing(), (std::vector<float>{0.6f, 0.1f, 0.2f, 0.3f}));
    // A position past the length of 4 leaves the history empty.
    source->SetHistoryPosition(9);
    EXPECT_EQ(source->GetHistoryLength(), 0);
}

TEST(MeterSourceHistory, SamplesPerPixelFollowRateAndZoom)
{
    struct Case {
        double rate;
        double seconds;
        int32_t samples;
    };
    const Case cases[] = {
        {44100, 0.005, 221}, {48000, 0.005, 240}, {44100, 1e-6, 1}, {96000, 1.0, 96000}, {44100, 1e-9, 1},
    };
    for (const Case& c : cases) {
        ::MMeters::MMeters meters;
        meters.SetSecondsPerPixel(c.seconds);
        meters.SetMeterChannelCount(2, c.rate);
        EXPECT_EQ(meters.GetSamplesPerPixel(), c.samples) << c.rate << " " << c.seconds;
    }
    ::MMeters::MMeters meters;
    meters.SetSecondsPerPixel(1e-6);
    // 1e-6 and 1 s per pixel are the zoom limits: zooming +1 at the first or -1 at the second
    // changes nothing.
    meters.Zoom(+1);
    EXPECT_EQ(meters.GetSecondsPerPixel(), 1e-6);
    meters.SetSecondsPerPixel(1.0);
    meters.Zoom(-1);
    EXPECT_EQ(meters.GetSecondsPerPixel(), 1.0);
    meters.SetMeterChannelCount(12, 44100);
    // The metered channel count is capped at 8.
    EXPECT_EQ(meters.GetMeteredChannelCount(), 8);
    meters.SetMeterChannelCount(3, 44100);
    EXPECT_EQ(meters.GetMeteredChannelCount(), 3);
}

TEST(MeterSourceHistory, PixelsSplitAcrossBlocksMatchOneBlock)
{
    ::MMeters::MMeters meters;
    meters.fTimeGraphStatic = false;
    auto* whole = AddSourceAt<MSourceTransformLog1<MSourcePeak>>(meters, 0.005, 2, true, 64);
    auto* pieces = AddSourceAt<MSourceTransformLog1<MSourcePeak>>(meters, 0.005, 2, true, 64);
    std::mt19937 random(7);
    std::uniform_real_distribution<float> level(-1.0f, 1.0f);
    // 8940 samples make 40 whole pixels of 221 with 100 left over. The left channel switches
    // between full and a tenth of full every 2000 samples.
    const int32_t total = 221 * 40 + 100;
    std::vector<float> left(total);
    std::vector<float> right(total);
    for (int32_t i = 0; i < total; ++i) {
        left[i] = level(random) * (i / 2000 % 2 ? 0.1f : 1.0f);
        right[i] = level(random) * 0.5f;
    }
    const float* all[2] = {left.data(), right.data()};
    whole->Process(all, total, 2);
    std::uniform_int_distribution<int32_t> size(1, 700);
    for (int32_t done = 0; done < total;) {
        const int32_t n = std::min(size(random), total - done);
        const float* part[2] = {left.data() + done, right.data() + done};
        pieces->Process(part, n, 2);
        done += n;
    }
    // 40 whole pixels pushed; the last 100 samples wait in the pixel buffer.
    EXPECT_EQ(whole->GetHistoryWritePosition(), 40 % 64);
    EXPECT_EQ(pieces->GetRing(), whole->GetRing());
    EXPECT_EQ(pieces->GetChannelPeakHold(0), whole->GetChannelPeakHold(0));
    EXPECT_EQ(pieces->GetValue(), whole->GetValue());
}

TEST(MeterSourceHistory, ChannelAtATimeProcessesAtTheLastChannel)
{
    ::MMeters::MMeters meters;
    auto* peak = AddSourceAt<MSourcePeak>(meters, 0.005, 2, false);
    std::vector<float> left(300, 0.25f);
    std::vector<float> right(300, 0.75f);
    peak->ProcessChannel(0, left.data(), 300);
    // Nothing is measured until the last channel of the set has been given.
    EXPECT_EQ(peak->GetChannelValue(0), 0.0);
    peak->ProcessChannel(1, right.data(), 300);
    EXPECT_NEAR(peak->GetChannelValue(0), 0.25, 1e-7);
    EXPECT_NEAR(peak->GetChannelValue(1), 0.75, 1e-7);
    // Longer than the gather buffers: the first block's worth is kept.
    std::vector<float> longer(9000, 0.5f);
    // 9000 samples exceed the 8192 maximum block size set in AddSourceAt.
    peak->ProcessChannel(0, longer.data(), 9000);
    peak->ProcessChannel(1, longer.data(), 9000);
    EXPECT_NEAR(peak->GetChannelValue(1), 0.5, 1e-6);
}
