/*
 * Tests the waveform source's lower and upper values, its view's graph, and the interval bar. A
 * helper adds an MSourceWaveform to an MMeters container, sets the block size, seconds per pixel
 * and two channels at 44100 Hz, then gives both history rings the same length. The tests feed
 * samples through Process, read a pixel's lower value (GetValue) and upper value (GetPeakHold),
 * and check that the lower and upper rings stay together through resizing, repositioning and
 * clearing.
 */
#include <gtest/gtest.h>

#include <vector>

#include "meters/MMetersContainer.h"
#include "meters/MWaveformMeter.h"

using namespace MMeters;

namespace {

// Samples per pixel is seconds per pixel times this rate, so 8 / 44100 seconds per pixel gives 8.
constexpr double kIntervalRate = 44100.0;

// A waveform source at one sample per pixel (or spp) with an 8-pixel
// history, owned by the container.
MSourceWaveform* AddWaveformSource(::MMeters::MMeters& meters, double secondsPerPixel, int32_t length = 8)
{
    auto* source = new MSourceWaveform();
    meters.AddSource(source);
    meters.SetMaximumBlockSize(4096);
    meters.SetSecondsPerPixel(secondsPerPixel);
    meters.SetMeterChannelCount(2, kIntervalRate);
    // Both rings are reserved before SetHistoryLength, so ring 0 (lower) and ring 1 (upper) have
    // equal length and the tests can compare them index by index.
    source->ReserveHistory(length, nullptr);
    source->ReserveUpperHistory(length, nullptr);
    source->SetHistoryLength(length);
    return source;
}

}  // namespace

TEST(WaveformSource, LowerAndUpperOfEveryPixel)
{
    const int n = 8;
    std::vector<float> silent(n, 0.0f), square(n), positive(n), negative(n, -0.5f);
    for (int i = 0; i < n; ++i) {
        square[i] = i % 2 ? 1.0f : -1.0f;
        positive[i] = 0.25f + 0.05f * i;
    }
    // A pixel's lowest and highest samples over the used channels map to (v + 1) / 2. Positive
    // spans 0.25 to 0.6, giving lower 0.625 and upper 0.8. Counting the -0.5 channel drops the
    // lower value to 0.25, and with a channel count of 1 that channel is ignored.
    const struct {
        const char* name;
        const float* left;
        const float* right;
        int32_t channels;
        double lower, upper;
    } cases[] = {
        {"silence", silent.data(), silent.data(), 2, 0.5, 0.5},
        {"no channel array", nullptr, nullptr, 2, 0.5, 0.5},
        {"full-scale square", square.data(), silent.data(), 2, 0.0, 1.0},
        // The first channel's minimum, not 0: the band lies above the middle.
        {"positive only", positive.data(), positive.data(), 2, 0.625, 0.5 * (1 + 0.6f)},
        {"positive with a silent second channel", positive.data(), silent.data(), 2, 0.5, 0.5 * (1 + 0.6f)},
        {"one channel", positive.data(), negative.data(), 1, 0.625, 0.5 * (1 + 0.6f)},
        {"two channels", positive.data(), negative.data(), 2, 0.25, 0.5 * (1 + 0.6f)},
    };
    for (const auto& c : cases) {
        ::MMeters::MMeters meters;
        // n / rate seconds per pixel turns the 8 samples into exactly one pixel, so one Process
        // call fills one slot.
        MSourceWaveform* source = AddWaveformSource(meters, n / kIntervalRate);
        ASSERT_EQ(meters.GetSamplesPerPixel(), n);
        const float* channels[2] = {c.left, c.right};
        // With no left pointer the whole array is passed as null, and the expected 0.5 shows that
        // this reads as silence.
        source->Process(c.left ? channels : nullptr, n, c.channels);
        EXPECT_NEAR(source->GetValue(), c.lower, 1e-6) << c.name;
        EXPECT_NEAR(source->GetPeakHold(), c.upper, 1e-6) << c.name;
        std::vector<float> lower, upper;
        const int32_t lowerStart = source->GetIntervalHistory(0, lower);
        const int32_t upperStart = source->GetIntervalHistory(1, upper);
        ASSERT_EQ(lower.size(), 8u);
        ASSERT_EQ(upper.size(), 8u);
        EXPECT_EQ(lowerStart, upperStart);
        // The pixel went into slot 0 of both rings.
        EXPECT_NEAR(lower[0], c.lower, 1e-6) << c.name;
        EXPECT_NEAR(upper[0], c.upper, 1e-6) << c.name;
        // Never set: the maximum keeps the initial value.
        EXPECT_EQ(source->GetMax(), 0.0);
    }
}

// Both rings follow every ring operation together: length, position,
// clearing.
TEST(IntervalSource, RingOperationsActOnBothHistories)
{
    ::MMeters::MMeters meters;
    meters.fTimeGraphStatic = false;
    // One sample per pixel and four-slot rings, so each single-sample Process call adds one pixel.
    MSourceWaveform* source = AddWaveformSource(meters, 1 / kIntervalRate, 4);
    // Four pixels: values v gives lower (v + 1) / 2 and upper the same.
    const float samples[4] = {-1.0f, -0.5f, 0.0f, 0.5f};
    for (float v : samples) {
        const float* channels[2] = {&v, &v};
        source->Process(channels, 1, 2);
    }
    // Growing from 4 to 6 keeps the four pixels at the newest end and puts zeros before them. The
    // start is 0, and -1, -0.5, 0 and 0.5 read as 0, 0.25, 0.5 and 0.75.
    source->ReserveHistory(6, nullptr);
    source->ReserveUpperHistory(6, nullptr);
    source->SetHistoryLength(6);
    std::vector<float> lower, upper;
    EXPECT_EQ(source->GetIntervalHistory(0, lower), 0);
    EXPECT_EQ(source->GetIntervalHistory(1, upper), 0);
    // [a b c d] grows to [x x a b c d]: the added values are older.
    const std::vector<float> expected = {0.0f, 0.0f, 0.0f, 0.25f, 0.5f, 0.75f};
    EXPECT_EQ(lower, expected);
    EXPECT_EQ(upper, expected);

    // After the position moves, both rings must still report the same start and the same contents.
    source->SetHistoryPosition(2);
    EXPECT_EQ(source->GetIntervalHistory(0, lower), source->GetIntervalHistory(1, upper));
    EXPECT_EQ(lower, upper);

    // Clearing zeros both rings and keeps their length of 6.
    source->ClearHistory();
    source->GetIntervalHistory(0, lower);
    source->GetIntervalHistory(1, upper);
    EXPECT_EQ(lower, std::vector<float>(6, 0.0f));
    EXPECT_EQ(upper, std::vector<float>(6, 0.0f));
}

TEST(IntervalMeterAndGraph, BarRunsBetweenTheValuesAndTheGraphDrawsBothLists)
{
    ::MMeters::MMeters meters;
    meters.fTimeGraphStatic = false;
    MViewWaveform view;
    view.Create(MString("Output waveform"), MString("Output waveform"));
    view.Register(meters);
    ASSERT_TRUE(view.IsAttached());
    EXPECT_EQ(view.fGraph->fDrawingStyle, 33);
    meters.SetMaximumBlockSize(256);
    meters.SetSecondsPerPixel(1 / kIntervalRate);
    meters.SetMeterChannelCount(1, kIntervalRate);
    // A graph three pixels wide; at one sample per pixel the three samples fill it.
    view.fGraph->PrepareWidth(3, nullptr);
    const float v[3] = {-0.5f, 0.5f, 1.0f};
    const float* channels[1] = {v};
    view.fSource->Process(channels, 0, 1);
    view.fGraph->Update(3);
    view.fSource->Process(channels, 3, 1);
    view.fGraph->Update(3);
    // Oldest first; the first list is drawn as the upper line.
    EXPECT_EQ(view.fGraph->fLayer.fDrawing, (std::vector<float>{0.25f, 0.75f, 1.0f}));
    // With one sample per pixel, a pixel's lowest and highest samples are the same, so -0.5, 0.5
    // and 1.0 map to 0.25, 0.75 and 1.0 in both lists.
    EXPECT_EQ(view.fGraph->fLayer.fSecondDrawing, (std::vector<float>{0.25f, 0.75f, 1.0f}));

    MMeterInterval bar(MString("LU-R"));
    bar.fThreeColorRanges = true;
    // The four checks show that SetBar stores the same from and to values in both fBars2 and
    // fBars3 at index 0.
    bar.SetBar(0, 0.2, 0.7);
    EXPECT_EQ(bar.fBars2[0].fromSource.own, 0.2);
    EXPECT_EQ(bar.fBars2[0].toSource.own, 0.7);
    EXPECT_EQ(bar.fBars3[0].fromSource.own, 0.2);
    EXPECT_EQ(bar.fBars3[0].toSource.own, 0.7);
    view.Detach();
}
