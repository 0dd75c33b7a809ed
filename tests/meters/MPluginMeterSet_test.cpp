// The plug-in's meter set as the block road drives it: no allocation on the
// audio thread while the main thread zooms, resizes, refreshes and closes
// and reopens the editor between blocks.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "io/MXMLItem.h"
#include "meters/MMetersTimeGraphSettings.h"
#include "meters/MPluginMeterSet.h"
#include "tests/gui/controls/BasicControlsWindow.h"
#include "tests/support/AllocationCounter.h"

using namespace MMeters;

namespace {

// Every view of the set switched on, built without controls.
void SwitchAllMetersOn(MPluginMeterSet& set)
{
    for (MRelaxed<bool>* on : {&set.fInputOn, &set.fSideChainOn, &set.fOutputOn, &set.fMidSideOn,
                               &set.fGainReductionOn, &set.fGainOn, &set.fLevelDetectorOn, &set.fSaturationOn})
        *on = true;
}

// Two channels of levels drawn in turn, left then right, in low..high.
void FillRandomStereo(std::mt19937& random, float low, float high, std::vector<float>& left,
                      std::vector<float>& right)
{
    std::uniform_real_distribution<float> level(low, high);
    for (size_t i = 0; i < left.size(); ++i) {
        left[i] = level(random);
        right[i] = level(random);
    }
}

// The main thread's zoom between blocks: up by the factor, from 1 s back
// to 1e-6 s per pixel.
void StepZoom(MPluginMeterSet& set, double& seconds, double factor)
{
    seconds = seconds >= 1.0 ? 1e-6 : seconds * factor;
    set.fMeters.SetSecondsPerPixel(seconds);
}

}  // namespace

TEST(PluginMeterSet, BuildsTheSwitchedViewsAndFeedsThem)
{
    MPluginMeterSet set;
    set.fGainOn = true;
    set.InitProcessing(2, 48000, nullptr);
    set.BuildPanel(nullptr, 0);
    EXPECT_TRUE(set.fInput.IsAttached());
    EXPECT_TRUE(set.fOutput.IsAttached());
    EXPECT_TRUE(set.fGain.IsAttached());
    EXPECT_FALSE(set.fSideChain.IsAttached());
    EXPECT_FALSE(set.fMidSide.fFirst.IsAttached());
    // Input, output and gain: a source, meter and graph each.
    EXPECT_EQ(set.fMeters.GetSourceCount(), 3);
    EXPECT_EQ(set.fInput.fMeter->fHelp, MString("Global,Peak meter"));
    EXPECT_DOUBLE_EQ(set.fGain.fSource->fInitialValue, 0.5);

    std::vector<float> left(480, 0.5f);
    std::vector<float> right(480, -0.25f);
    const float* channels[2] = {left.data(), right.data()};
    set.ProcessInputs(channels, nullptr, 2, 480);
    EXPECT_NEAR(set.fInput.fSource->GetChannelValue(1), 0.25, 1e-7);
    EXPECT_EQ(set.fOutput.fSource->GetChannelValue(0), 0.0);
    std::vector<float> gains(480, 0.5f);
    const float* gainChannels[2] = {gains.data(), gains.data()};
    set.ReportGain(gainChannels, 480, 2);
    // -6 dB on the -48..+48 dB scale.
    EXPECT_NEAR(set.fGain.fSource->TransformForMeter(set.fGain.fSource->GetChannelValue(0)), 0.4373, 1e-4);
    // One channel at a time: only that channel's reading moves; channels
    // without a meter channel are left alone.
    std::vector<float> quarter(480, 0.25f);
    const double before = set.fGain.fSource->GetChannelValue(0);
    const double beforeSecond = set.fGain.fSource->GetChannelValue(1);
    set.ReportGainChannel(1, quarter.data(), 480);
    set.ReportGainChannel(-1, quarter.data(), 480);
    set.ReportGainChannel(8, quarter.data(), 480);
    // The reading falls towards the quarter (it is smoothed).
    EXPECT_LT(set.fGain.fSource->GetChannelValue(1), beforeSecond - 0.01);
    EXPECT_GT(set.fGain.fSource->GetChannelValue(1), 0.25 - 1e-6);
    EXPECT_EQ(set.fGain.fSource->GetChannelValue(0), before);

    set.EditorClosed();
    EXPECT_FALSE(set.fInput.IsAttached());
    EXPECT_EQ(set.fMeters.GetSourceCount(), 0);
    // Detached views take blocks and do nothing.
    set.ProcessInputs(channels, channels, 2, 480);
    set.FinishBlockProcessing(channels, 2, 480);
}

TEST(PluginMeterSet, AudioThreadAllocatesNothing)
{
    MPluginMeterSet set;
    SwitchAllMetersOn(set);
    set.InitProcessing(2, 44100, nullptr);
    set.BuildPanel(nullptr, 0);
    std::mt19937 random(40);
    std::uniform_int_distribution<int32_t> size(1, 40);
    std::uniform_int_distribution<int32_t> width(1, 400);
    std::vector<float> left(256);
    std::vector<float> right(256);
    FillRandomStereo(random, -1.2f, 1.2f, left, right);
    const float* channels[2] = {left.data(), right.data()};
    int allocations = 0;
    double seconds = 1e-6;
    for (int32_t block = 0; block < 10000; ++block) {
        const int32_t n = size(random);
        {
            AllocationCounter counter;
            set.ProcessInputs(channels, channels, 2, n);
            set.FinishBlockProcessing(channels, 2, n);
            set.ProcessOutputMeters(channels, 2, n);
            set.ReportGain(channels, n, 2);
            set.ReportLevelDetectorChannel(0, left.data(), n);
            set.ReportLevelDetectorChannel(1, right.data(), n);
            allocations += counter.Count();
        }
        // The main thread between blocks.
        if (block % 50 == 0)
            StepZoom(set, seconds, 10);
        if (block % 37 == 0)
            set.fMeters.UpdateGraphs(width(random));
        if (block % 10 == 0)
            set.ProcessUpdate();
        if (block % 997 == 0) {
            set.fMeters.fMode = !set.fMeters.fMode;
            set.fMeters.ApplyMode();
        }
        if (block % 2500 == 2499) {
            set.EditorClosed();
            set.BuildPanel(nullptr, 0);
        }
    }
    EXPECT_EQ(allocations, 0);
    set.FinishBlockProcessing(channels, 2, 256);
    EXPECT_GT(set.fOutput.fSource->GetMax(), 1.0);
}

// The true-peak, loudness, crest, stereo and waveform views on the audio
// thread: short random blocks while the main thread zooms 1e-6 .. 1 s per
// pixel, resizes the graphs, switches the views' menus and closes and
// reopens the editor.
TEST(PluginMeterSet, MeasuringViewsAllocateNothing)
{
    MPluginMeterSet set;
    for (MRelaxed<bool>* on : {&set.fOutputOn, &set.fTruePeakOn, &set.fLoudnessOn, &set.fLoudnessRangeOn,
                               &set.fCrestOn, &set.fStereoOn, &set.fWaveformOn})
        *on = true;
    set.InitProcessing(2, 44100, nullptr);
    set.BuildPanel(nullptr, 0);
    std::mt19937 random(41);
    std::uniform_int_distribution<int32_t> size(1, 24);
    std::uniform_int_distribution<int32_t> width(1, 300);
    std::vector<float> left(24), right(24);
    FillRandomStereo(random, -1.0f, 1.0f, left, right);
    const float* channels[2] = {left.data(), right.data()};
    int allocations = 0;
    double seconds = 1e-6;
    for (int32_t block = 0; block < 10000; ++block) {
        const int32_t n = size(random);
        {
            AllocationCounter counter;
            set.ProcessInputs(channels, channels, 2, n);
            set.FinishBlockProcessing(channels, 2, n);
            set.ProcessOutputMeters(channels, 2, n);
            allocations += counter.Count();
        }
        if (block % 50 == 0)
            StepZoom(set, seconds, 4);
        if (block % 37 == 0)
            set.fMeters.UpdateGraphs(width(random));
        if (block % 113 == 0 && set.fLoudness.IsAttached()) {
            set.fLoudness.OnContextMenuCommand(nullptr, 100 + (block / 113) % 3);
            set.fLoudness.OnContextMenuCommand(nullptr, 110);
            set.fCrest.OnContextMenuCommand(nullptr, 100 + (block / 113) % 4);
            set.fCrest.OnContextMenuCommand(nullptr, 110);
            set.fStereo.OnContextMenuCommand(nullptr, 110);
        }
        if (block % 10 == 0)
            set.ProcessUpdate();
        if (block % 2500 == 2499) {
            set.EditorClosed();
            set.BuildPanel(nullptr, 0);
        }
    }
    EXPECT_EQ(allocations, 0);
    // The views still measure: past the true peak's filter delay it reads
    // the full-scale block.
    std::vector<float> full(2048, 1.0f);
    const float* fullChannels[2] = {full.data(), full.data()};
    set.FinishBlockProcessing(fullChannels, 2, 2048);
    EXPECT_GT(set.fTruePeak.fSource->GetMax(), 0.9);
}

// The input queues under a latency, with blocks up to five slices long.
// 2,000 blocks of 1 to 5,000 samples meet every block length class and
// queue position many times over, and the editor is rebuilt four times.
TEST(PluginMeterSet, DelayedInputsAllocateNothing)
{
    MPluginMeterSet set;
    for (MRelaxed<bool>* on : {&set.fInputOn, &set.fSideChainOn, &set.fWaveformOn, &set.fTruePeakOn})
        *on = true;
    set.fOutputOn = false;  // the true peak reads the inputs
    set.InitProcessing(2, 44100, nullptr);
    set.SetInputDelay(2500);
    set.BuildPanel(nullptr, 0);
    std::mt19937 random(40);
    std::uniform_int_distribution<int32_t> size(1, 5000);
    std::vector<float> left(5000), right(5000);
    FillRandomStereo(random, -1.0f, 1.0f, left, right);
    const float* channels[2] = {left.data(), right.data()};
    int allocations = 0;
    for (int32_t block = 0; block < 2000; ++block) {
        const int32_t n = size(random);
        {
            AllocationCounter counter;
            set.ProcessInputs(channels, block % 3 ? channels : nullptr, 2, n);
            allocations += counter.Count();
        }
        if (block % 500 == 499) {
            set.EditorClosed();
            set.BuildPanel(nullptr, 0);
        }
    }
    EXPECT_EQ(allocations, 0);
    // The delay's zeros, then the block's own levels.
    set.ProcessInputs(channels, channels, 2, 5000);
    EXPECT_GT(set.fInput.fSource->GetChannelValue(0), 0.9);
    EXPECT_GT(set.fSideChain.fSource->GetChannelValue(1), 0.9);
}

TEST(PluginMeterSetSettingsWindow, ClosingTheSettingsWindowReleasesEverything)
{
    basic_test::ControlsWindow w;
    MPluginMeterSet set;
    set.fLoudnessOn = true;
    set.InitProcessing(2, 44100, nullptr);
    set.BuildPanel(&w.window, 2);
    w.Show();
    // Once for what lives as long as the process (tables, fonts).
    set.fMeters.ShowTimeGraphSettings();
    set.fMeters.CloseTimeGraphSettings();
    MGetGlobalEventProcessor()->ProcessEvents();
    {
        AllocationFailure tracking(0);  // fails nothing: counts the blocks
        set.fMeters.ShowTimeGraphSettings();
        ASSERT_NE(set.fMeters.GetTimeGraphSettings(), nullptr);
        EXPECT_EQ(set.fMeters.GetTimeGraphSettings()->GetRowCount(), 3);
        set.fMeters.CloseTimeGraphSettings();
        MGetGlobalEventProcessor()->ProcessEvents();
        EXPECT_EQ(tracking.HeldBlocks(), 0);
    }
    EXPECT_EQ(set.fMeters.GetTimeGraphSettings(), nullptr);
    set.EditorClosed();
}
