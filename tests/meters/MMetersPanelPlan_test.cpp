// The meters panel's plan: which views and axes the panel shows, in which
// order, for the meter settings and the plug-in's channels.
#include "meters/MMetersPanelPlan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/Utf8Text.h"

namespace {

using ::MMeters::MPanelItem;
using ::MMeters::MPanelPlan;
using ::MMeters::MPanelView;

// The plan as one line: axes as "axis low..high/step", "stereo axis", views
// by short name.
std::string MetersPlanLine(const MPanelPlan& plan)
{
    // Builds a comma-separated line from the plan's items. Decibel axes print low and high
    // truncated to int and then the step, stereo axes print a fixed phrase, and every other item
    // prints its short name as UTF-8.
    std::string line;
    for (const MPanelItem& item : plan.items) {
        if (!line.empty())
            line += ", ";
        if (item.kind == MPanelItem::kDecibelAxis)
            line += "axis " + std::to_string(int(item.low)) + ".." + std::to_string(int(item.high)) + "/" +
                    std::to_string(item.step);
        else if (item.kind == MPanelItem::kStereoAxis)
            line += "stereo axis";
        else
            line += ToUTF8(item.shortName);
    }
    return line;
}

// Each case adjusts default settings and plans for 2 processing channels with its own input and
// main-bus counts. With 4 inputs on a 2-channel main bus the side-chain views appear, and with 0
// inputs the plugin is treated as an instrument.
TEST(MetersPanelPlan, ViewListsByCase)
{
    struct Case {
        const char* what;
        void (*adjust)(MMeterSettings&);
        int32_t inputs;
        int32_t mainBus;
        const char* views;
    };
    const Case cases[] = {
        {"the bridge's defaults", [](MMeterSettings&) {}, 2, 2,
         "axis -80..0/10, In, Input waveform, Out, Output waveform"},
        {"a side chain follows the input views", [](MMeterSettings&) {}, 4, 2,
         "axis -80..0/10, In, Input waveform, Side, Side-chain waveform, Out, Output waveform"},
        {"an instrument shows no input, gain-reduction or gain meter",
         [](MMeterSettings& s) {
             // These meters are switched on, but the instrument case still expects neither of them
             // in the plan.
             s.showGainReductionMeter = true;
             s.showGainMeter = true;
         },
         0, 2, "axis -80..0/10, Out, Output waveform"},
        {"one loudness axis before LU serves both loudness views",
         [](MMeterSettings& s) {
             s.showInputMeters = false;
             s.showOutputMeters = false;
             s.showLoudnessMeter = true;
             s.showLoudnessRangeMeter = true;
         },
         2, 2, "axis -80..0/10, axis -36..18/6, LU, LU-R"},
        {"the loudness range alone brings its axis",
         [](MMeterSettings& s) {
             s.showInputMeters = false;
             s.showOutputMeters = false;
             s.showLoudnessRangeMeter = true;
         },
         2, 2, "axis -80..0/10, axis -36..18/6, LU-R"},
        {"the gain axis with step 0 over -48..48 is labelled every 24 dB",
         [](MMeterSettings& s) {
             s.showInputMeters = false;
             s.showOutputMeters = false;
             s.showGainMeter = true;
             // A step of 0 over -48..48 yields 24, the same as GainAxisStep(-48, 48, 0) in the
             // last test.
             s.gainMeterStep = 0;
         },
         2, 2, "axis -80..0/10, axis -48..48/24, G"},
        {"every other view in its order",
         [](MMeterSettings& s) {
             // The leading -80..0 axis stays even with the input and output meters off. A fresh
             // level axis is expected before True and before M, the stereo axis before Width, and
             // a -40..0 axis before Crest and again before R, which Level detector and S then
             // share.
             s.showInputMeters = false;
             s.showOutputMeters = false;
             s.showTruePeakMeter = true;
             s.showMidSideMeters = true;
             s.showStereoWidthMeter = true;
             s.showCrestMeter = true;
             s.showGainReductionMeter = true;
             s.showLevelDetectorMeter = true;
             s.showSaturationMeter = true;
         },
         2, 2,
         "axis -80..0/10, True, axis -80..0/10, M, stereo axis, Width, axis -40..0/10, Crest, "
         "axis -40..0/10, R, Level detector , S"},
    };
    for (const Case& c : cases) {
        MMeterSettings settings;
        c.adjust(settings);
        // The plan is built from these settings for 2 processing channels.
        const MPanelPlan plan = ::MMeters::PlanMetersPanel(settings, 2, c.inputs, c.mainBus);
        EXPECT_EQ(MetersPlanLine(plan), c.views) << c.what;
    }
}

TEST(MetersPanelPlan, AnInstrumentSwitchesItsInputMetersOffForGood)
{
    // PlanMetersPanel takes the settings by reference and writes to them. With 0 inputs it clears
    // the input, gain and gain-reduction flags in the caller's copy and leaves the output meters
    // on.
    MMeterSettings settings;
    settings.showGainMeter = true;
    settings.showGainReductionMeter = true;
    ::MMeters::PlanMetersPanel(settings, 2, 0, 2);
    EXPECT_FALSE(settings.showInputMeters);
    EXPECT_FALSE(settings.showGainMeter);
    EXPECT_FALSE(settings.showGainReductionMeter);
    EXPECT_TRUE(settings.showOutputMeters);
}

TEST(MetersPanelPlan, ChannelsAreTheSmallerOfTheLimitAndTheProcessingChannelsAtMost8)
{
    struct Case {
        int32_t limit;
        int32_t processing;
        int32_t shown;
    };
    // The number shown is the smallest of the limit, the processing channels and 8. So 8 and 10
    // give 8, 2 and 10 give 2, 8 and 1 give 1, 12 and 10 give 8, and 8 and 0 give 0.
    for (const Case c : {Case{8, 10, 8}, Case{2, 10, 2}, Case{8, 1, 1}, Case{12, 10, 8}, Case{8, 0, 0}}) {
        MMeterSettings settings;
        settings.maxMeterChannels = c.limit;
        EXPECT_EQ(::MMeters::PlanMetersPanel(settings, c.processing, 2, 2).channels, c.shown)
            << c.limit << " " << c.processing;
    }
}

TEST(MetersPanelPlan, NamesKeysColoursAndScale)
{
    MMeterSettings settings;
    settings.showMidSideMeters = true;
    settings.showStereoWidthMeter = true;
    settings.stereoWidthMeterMode = true;
    settings.metersZoomedScale = true;
    const MPanelPlan plan = ::MMeters::PlanMetersPanel(settings, 2, 4, 2);
    // With metersZoomedScale set, the plan expects the 40 dB level axis type.
    EXPECT_EQ(plan.levelAxisType, MPanelPlan::kLevelAxis40);

    // FindView returns null for a view the plan lacks, so ASSERT_NE stops the test before the
    // pointer is dereferenced.
    const MPanelItem* input = plan.FindView(MPanelView::kInput);
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(ToUTF8(input->longName), "Input");
    EXPECT_EQ(ToUTF8(input->settingsKey), "Global,Peak meter");
    // Colours are compared as packed words, so all four components must match.
    EXPECT_EQ(input->colour->ToWord(), MColor(255, 100, 0, 255).ToWord());
    // This view exists only because 4 inputs were given to the plan.
    const MPanelItem* side = plan.FindView(MPanelView::kSideChainWaveform);
    ASSERT_NE(side, nullptr);
    EXPECT_EQ(ToUTF8(side->longName), "Side-chain waveform");
    EXPECT_EQ(side->colour->ToWord(), MColor(255, 0, 100, 255).ToWord());
    // The history opacity is optional and is checked for a value before it is read.
    ASSERT_TRUE(side->historyOpacity.has_value());
    EXPECT_DOUBLE_EQ(*side->historyOpacity, 0.5);
    const MPanelItem* midSide = plan.FindView(MPanelView::kMidSide);
    ASSERT_NE(midSide, nullptr);
    EXPECT_EQ(ToUTF8(midSide->secondLongName), "Output Side");
    EXPECT_EQ(midSide->secondColour->ToWord(), MColor(172, 0, 0, 255).ToWord());
    const MPanelItem* width = plan.FindView(MPanelView::kStereoWidth);
    ASSERT_NE(width, nullptr);
    // Setting stereoWidthMeterMode makes the width view's barMode 1.
    EXPECT_EQ(width->barMode, 1);
    EXPECT_EQ(ToUTF8(width->settingsKey), "Global,Stereo");
}

TEST(MetersPanelPlan, TheHelpListsTheGroupsInItsFixedOrder)
{
    MMeterSettings settings;
    settings.showMidSideMeters = true;
    settings.showStereoWidthMeter = true;
    settings.showSaturationMeter = true;
    settings.showGainMeter = true;
    settings.showTruePeakMeter = true;
    settings.showLoudnessMeter = true;
    const MPanelPlan plan = ::MMeters::PlanMetersPanel(settings, 2, 2, 2);
    std::vector<std::string> entries;
    for (const MString& entry : plan.helpEntries)
        entries.push_back(ToUTF8(entry));
    // The settings were switched on in a different order from this list, so the help order is
    // fixed and not taken from the settings. Loudness help is reported through its own flag, not
    // as a list entry.
    EXPECT_EQ(entries, (std::vector<std::string>{"FM_Info", "FM_Input", "FM_Output", "FM_TruePeak", "FM_Gain",
                                                  "FM_Saturation", "FM_StereoWidth", "FM_MS"}));
    EXPECT_TRUE(plan.loudnessHelp);
    EXPECT_FALSE(plan.loudnessRangeHelp);
    // The loudness range and crest meters are off, so their help flags stay false.
    EXPECT_FALSE(plan.crestHelp);
}

TEST(MetersPanelPlan, GainAxisStep)
{
    struct Case {
        int32_t low, high, step, expected;
    };
    // An explicit step is kept: -48..48 with 12 gives 12. A step of 0 picks one from the span,
    // giving 24 for 96 dB and 3 for 10 dB. A step of -1 over 6 dB gives 2, and an empty span gives
    // 0.
    for (const Case c : {Case{-48, 48, 0, 24}, Case{-48, 48, 12, 12}, Case{-10, 0, 0, 3}, Case{-6, 0, -1, 2},
                         Case{0, 0, 0, 0}}) {
        EXPECT_EQ(::MMeters::GainAxisStep(c.low, c.high, c.step), c.expected) << c.low << " " << c.high;
    }
}

}  // namespace
