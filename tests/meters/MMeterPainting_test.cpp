// Bar meters and a time graph painted headless at set levels, against PNG
// goldens; the layout and range values that the pictures come from.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "graphics/MBitmap.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MStatic.h"
#include "meters/MMeterView.h"
#include "meters/MStereoMeter.h"
#include "tests/gui/controls/BasicControlsWindow.h"
#include "tests/gui/graphs/GraphTestSupport.h"
#include "tests/support/gui/GoldenImages.h"

using namespace MMeters;

namespace {

// A source at a steady level per channel: one block of constant samples.
template <class Source>
std::unique_ptr<Source> SteadyPaintSource(float left, float right)
{
    auto source = std::make_unique<Source>();
    source->Init(2, 44100);
    source->SetSamplesPerPixel(1, 2, nullptr);
    source->Reset();
    std::vector<float> a(441, left);
    std::vector<float> b(441, right);
    const float* channels[2] = {a.data(), b.data()};
    // 441 samples are 10 ms at 44.1 kHz; the readings the tests check come from this one block.
    source->Process(channels, 441, 2);
    return source;
}

}  // namespace

TEST(MeterBarPainting, RangesFollowTheLevels)
{
    auto peak = SteadyPaintSource<MSourceTransformLog1<MSourcePeak>>(0.5f, 0.01f);
    MMeterClassic classic("Out");
    classic.fSource = peak.get();
    classic.fChannelCount = 2;
    classic.Update();
    // The classic bar maps -80..0 dB onto 0..1 as (dB + 80) * 0.0125. A level of 0.5 is -6.02 dB,
    // so the bar top is 73.98 * 0.0125 = 0.925.
    EXPECT_NEAR(classic.fBars2[0].toSource.own, (-6.0206 + 80) * 0.0125, 1e-4);
    // 0.01 is -40 dB, halfway up the -80 dB scale.
    EXPECT_NEAR(classic.fBars2[1].toSource.own, 0.5, 1e-6);
    // The mark's two ends are expected to be exactly equal, with no tolerance.
    EXPECT_NEAR(classic.fMarks2[0].fromSource.own, classic.fMarks2[0].toSource.own, 0.0);

    // Gain reduction of 12 dB on -40..0 dB hangs from the top.
    auto reduction = SteadyPaintSource<MSourceTransformLog2<MSourceGainReduction>>(0.25f, 1.0f);
    MMeterFromTop fromTop("R");
    fromTop.fSource = reduction.get();
    fromTop.fChannelCount = 2;
    fromTop.Update();
    // Gain 0.25 is -12.04 dB, which on the -40..0 dB scale is 27.96 * 0.025 = 0.699. The bar hangs
    // from 1.01 down to it, so both ends sit 0.01 above the plain scale positions.
    EXPECT_NEAR(fromTop.fBars2[0].fromSource.own, (-12.0412 + 40) * 0.025 + 0.01, 1e-4);
    EXPECT_DOUBLE_EQ(fromTop.fBars2[0].toSource.own, 1.01);
    EXPECT_EQ(fromTop.fBars2[0].styleColour1, 2);
    // Unity gain on the second channel puts the bar's lower end at its top, which leaves it empty.
    EXPECT_NEAR(fromTop.fBars2[1].fromSource.own, 1.01, 1e-9);

    // Gain from the middle of -48..+48 dB: up for +12 dB, down for -12 dB.
    auto gain = SteadyPaintSource<MSourceTransformLogSpecifiedRange<MSourceSingleValueMultiChannelMaximize>>(
        3.98107f, 0.251189f);
    gain->fInitialValue = 0.5f;
    MMeterFromZero fromZero("G");
    fromZero.fSource = gain.get();
    fromZero.fChannelCount = 2;
    fromZero.UpdateLayout();
    fromZero.Update();
    // After UpdateLayout the thresholds are at 0.25 and 0.75, which on this ±48 dB scale are the
    // positions of -24 and +24 dB.
    EXPECT_DOUBLE_EQ(fromZero.fLowerThreshold, 0.25);
    EXPECT_DOUBLE_EQ(fromZero.fUpperThreshold, 0.75);
    EXPECT_NEAR(fromZero.fBars3[0].fromSource.own, 0.5, 1e-9);
    // 3.98107 is +12 dB, at 0.5 + 12 / 96 = 0.625. The upward bar runs from the middle to 0.01
    // short of that.
    EXPECT_NEAR(fromZero.fBars3[0].toSource.own, 0.625 - 0.01, 1e-5);
    // 0.251189 is -12 dB, at 0.375. The downward bar starts 0.01 above it and ends at the middle.
    EXPECT_NEAR(fromZero.fBars3[1].fromSource.own, 0.375 + 0.01, 1e-5);
    EXPECT_NEAR(fromZero.fBars3[1].toSource.own, 0.5, 1e-9);
}

TEST(MeterBarPainting, PanelsMatchGolden)
{
    basic_test::ControlsWindow w;
    ::MMeters::MMeters meters;
    auto* peak = new MSourceTransformLog1<MSourcePeak>();
    auto* classic = new MMeterClassic("Out");
    classic->fSource = peak;
    auto* reduction = new MSourceTransformLog2<MSourceGainReduction>();
    reduction->fInitialValue = 1.0f;
    auto* fromTop = new MMeterFromTop("R");
    fromTop->fSource = reduction;
    fromTop->fLowerThreshold = 0.25;
    fromTop->fUpperThreshold = 0.5;
    meters.AddSource(peak);
    meters.AddSource(reduction);
    meters.SetMeterChannelCount(2, 44100);
    meters.AddMeter(classic);
    meters.AddMeter(fromTop);
    // The panels as the container builds them, placed by hand.
    w.Place(classic->CreatePanel(&w.window), {10, 10}, {100, 150});
    w.Place(fromTop->CreatePanel(&w.window), {120, 10}, {100, 150});
    meters.GUICreated();
    // Bar ids count channels from zero, so the second bar is Channel1.
    ASSERT_EQ(classic->GetBar(1)->GetId(), MString("Channel1"));

    std::vector<float> loud(2000, 0.5f);
    std::vector<float> quiet(2000, 0.01f);
    std::vector<float> gains(2000, 0.25f);
    std::vector<float> unity(2000, 1.0f);
    const float* levels[2] = {loud.data(), quiet.data()};
    const float* gainChannels[2] = {gains.data(), unity.data()};
    peak->Process(levels, 2000, 2);
    reduction->Process(gainChannels, 2000, 2);
    meters.RefreshMeters();
    // The value text shows the level in dB with two decimals: 20 * log10(0.5) = -6.02.
    EXPECT_EQ(classic->GetValueButton()->GetContent().GetText(), MString("-6.02"));
    w.Show();
    MBitmap picture;
    ASSERT_TRUE(w.window.CaptureWindowImage(picture));
    // The panels cover x 10..220 and y 10..160, so a 230 by 170 crop from the corner holds both
    // with a margin.
    MBitmap crop({230, 170});
    crop.CopyRect({0, 0, 229, 169}, picture, {0, 0});
    gui_test::ExpectMatchesGolden(crop, "meters_bars");
    meters.EditorClosed();
}

TEST(MeterTimeGraphPainting, HistoryMatchesGolden)
{
    graphs_test::EditorWindow w({160, 80});
    ::MMeters::MMeters meters;
    meters.fTimeGraphStatic = false;
    auto* source = new MSourceTransformLog1<MSourcePeak>();
    auto* graph = new MTimeGraphSingle("Output");
    graph->fSource = source;
    graph->fColor = MColor(30, 140, 220, 255);
    graph->fAlpha = 1.0f;
    meters.AddSource(source);
    meters.AddGraph(graph);
    // At one microsecond a pixel and 44.1 kHz, each pixel gets one sample.
    meters.SetSecondsPerPixel(1e-6);
    meters.SetMeterChannelCount(1, 44100);
    meters.GUICreated();
    graph->AttachToGraph(w.editor);
    meters.UpdateGraphs(160);
    // A ramp up from -40 dB to full scale and a step back down, one sample a pixel.
    std::vector<float> samples(160);
    for (int32_t i = 0; i < 160; ++i)
        samples[i] = i < 120 ? static_cast<float>(std::pow(10.0, (-40.0 + i / 3.0) / 20)) : 0.1f;
    const float* channels[1] = {samples.data()};
    source->Process(channels, 160, 1);
    meters.UpdateGraphs(160);
    ASSERT_EQ(graph->fLayer.fDrawing.size(), 160u);
    // The first sample is -40 dB, the bottom of the graph's -40..0 dB scale.
    EXPECT_NEAR(graph->fLayer.fDrawing[0], 0.0, 1e-6);
    // Sample 119, the last of the ramp, is -40 + 119 / 3 = -0.33 dB, which lands at (dB + 40) / 40
    // = 0.992.
    EXPECT_NEAR(graph->fLayer.fDrawing[119], (-40.0 + 119 / 3.0 + 40) / 40, 1e-4);
    graphs_test::RecordingDrawer drawer = w.MakeDrawer();
    w.Paint(drawer);
    gui_test::ExpectMatchesGolden(drawer.bitmap, "meters_time_graph");
    meters.EditorClosed();
}

// The stereo width of a half-wide signal (mid 1, side 0.5) in both bar
// modes: filled from "mono" up to the reading, or one segment at it.
TEST(MeterBarPainting, TheWidthBarFillsOrMarksItsPlace)
{
    basic_test::ControlsWindow w;
    ::MMeters::MMeters meters;
    MViewStereo filled;
    MViewStereo marked;
    filled.Create("Fill", "Fill");
    marked.Create("Place", "Place");
    meters.SetMeterChannelCount(2, 44100);
    filled.Register(meters);
    marked.Register(meters);
    filled.SetBarMode(MMeterClassic::kBarFilled);
    marked.SetBarMode(MMeterClassic::kBarPosition);
    w.Place(filled.fMeter->CreatePanel(&w.window), {10, 10}, {60, 150});
    w.Place(marked.fMeter->CreatePanel(&w.window), {80, 10}, {60, 150});
    meters.GUICreated();

    std::vector<float> left(8000), right(8000);
    for (size_t i = 0; i < left.size(); ++i) {
        const float s = std::sin(0.05f * float(i));
        left[i] = 0.75f * s;
        right[i] = 0.25f * s;
    }
    const float* channels[2] = {left.data(), right.data()};
    // Both views get the same signal, so their readings must agree to within 1e-9.
    for (MViewStereo* view : {&filled, &marked})
        view->fSource->Process(channels, int32_t(left.size()), 2);
    meters.RefreshMeters();
    const double reading = filled.fMeter->fBars3[0].toSource.own;
    // A reading well above zero keeps the filled bar visibly longer than the single segment in the
    // picture.
    ASSERT_GT(reading, 0.1);
    EXPECT_DOUBLE_EQ(filled.fMeter->fBars3[0].fromSource.own, 0.0);
    EXPECT_DOUBLE_EQ(marked.fMeter->fBars3[0].fromSource.own, marked.fMeter->fBars3[0].toSource.own);
    EXPECT_NEAR(marked.fMeter->fBars3[0].toSource.own, reading, 1e-9);
    w.Show();
    MBitmap picture;
    ASSERT_TRUE(w.window.CaptureWindowImage(picture));
    MBitmap crop({150, 170});
    // The two panels end at x 140 and y 160, and the 150 by 170 crop keeps both.
    crop.CopyRect({0, 0, 149, 169}, picture, {0, 0});
    gui_test::ExpectMatchesGolden(crop, "meters_width_bar_modes");
    meters.EditorClosed();
}
