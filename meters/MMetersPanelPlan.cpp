/*
 * Turns the plug-in's meter settings and channel counts into the meters panel's plan before any
 * control exists. PlanMetersPanel starts from PlanMetersFrame's channel count and level scale. It
 * may then switch off input-side meters in the caller's settings. Next it appends each enabled
 * group's axis and views in a fixed order, and finally builds the help list from the same settings
 * in a separate order. The helpers in the anonymous namespace fill the fields that axes, views and
 * waveforms repeat.
 */
#include "meters/MMetersPanelPlan.h"

#include <algorithm>
#include <cmath>

namespace MMeters {

namespace {

// Each group's bar and its waveform share one colour, so the input bar and the input waveform look
// alike.
constexpr MColor kPanelInputColour(255, 100, 0, 255);
constexpr MColor kPanelSideChainColour(255, 0, 100, 255);
constexpr MColor kPanelOutputColour(255, 255, 255, 255);

MPanelItem PlanPanelAxis(double low, double high, int32_t step)
{
    MPanelItem axis;
    axis.kind = MPanelItem::kDecibelAxis;
    axis.low = low;
    axis.high = high;
    axis.step = step;
    return axis;
}

MPanelItem PlanPanelView(MPanelView view, const char* shortName, const char* longName, const char* key)
{
    MPanelItem item;
    item.view = view;
    item.shortName = shortName;
    // An empty long name falls back to the short name; for example, the level detector's ""
    // becomes "Level detector " with its trailing space.
    item.longName = *longName ? MString(longName) : MString(shortName);
    item.settingsKey = key;
    return item;
}

MPanelItem PlanPanelWaveform(MPanelView view, const char* name, MColor colour)
{
    // Waveforms pass an empty long name, so it equals the short name, and they all share one
    // settings key. Only they set historyOpacity; every other view leaves it empty and keeps its
    // graph's own opacity.
    MPanelItem item = PlanPanelView(view, name, "", "Global,Waveform");
    item.colour = colour;
    item.historyOpacity = 0.5;
    return item;
}

}  // namespace

// Returns the first view item for that view, or null when the view is not planned. Axis items are
// skipped even though their view field holds the default kInput. The pointer stays valid only
// while items is not changed.
const MPanelItem* MPanelPlan::FindView(MPanelView view) const
{
    for (const MPanelItem& item : items)
        if (item.kind == MPanelItem::kView && item.view == view)
            return &item;
    return nullptr;
}

// A step of 1 or more is kept as it is. Otherwise, for example, -24..24 gives 48 / 4 = 12, and
// -20..10 gives 7.5 + 0.5, which floors to 8.
int32_t GainAxisStep(int32_t low, int32_t high, int32_t step) noexcept
{
    if (step >= 1)
        return step;
    return int32_t(std::floor(double(high - low) / 4.0 + 0.5));
}

MPanelPlan PlanMetersFrame(const MMeterSettings& settings, int32_t processingChannels)
{
    MPanelPlan plan;
    // The smaller of the settings limit and the processing channels, held to 0..8; for example, a
    // limit of 16 with 6 processing channels gives 6.
    plan.channels = std::clamp(std::min(settings.maxMeterChannels, processingChannels), int32_t(0), int32_t(8));
    plan.levelAxisType = settings.metersZoomedScale ? MPanelPlan::kLevelAxis40 : MPanelPlan::kLevelAxis80;
    return plan;
}

MPanelPlan PlanMetersPanel(MMeterSettings& settings, int32_t processingChannels, int32_t inputChannels,
                           int32_t mainBusChannels)
{
    MPanelPlan plan = PlanMetersFrame(settings, processingChannels);

    // No main input (an instrument): nothing to measure before the effect.
    if (mainBusChannels <= 0 || inputChannels / mainBusChannels < 1) {
        settings.showInputMeters = false;
        settings.showGainReductionMeter = false;
        settings.showGainMeter = false;
    }
    // For example, 4 inputs over a 2-channel main bus gives a side chain, and its views are
    // planned only when the input meters are shown.
    const bool sideChain = inputChannels > mainBusChannels;
    std::vector<MPanelItem>& items = plan.items;
    // The -80..0 dB axis always comes first, even when no view is planned after it.
    items.push_back(PlanPanelAxis(-80, 0, 10));

    if (settings.showInputMeters) {
        MPanelItem input = PlanPanelView(MPanelView::kInput, "In", "Input", "Global,Peak meter");
        input.colour = kPanelInputColour;
        items.push_back(input);
        items.push_back(PlanPanelWaveform(MPanelView::kInputWaveform, "Input waveform", kPanelInputColour));
        if (sideChain) {
            MPanelItem side = PlanPanelView(MPanelView::kSideChain, "Side", "Side-chain", "Global,Peak meter");
            side.colour = kPanelSideChainColour;
            items.push_back(side);
            items.push_back(PlanPanelWaveform(MPanelView::kSideChainWaveform, "Side-chain waveform", kPanelSideChainColour));
        }
    }
    if (settings.showOutputMeters) {
        MPanelItem output = PlanPanelView(MPanelView::kOutput, "Out", "Output", "Global,Peak meter");
        output.colour = kPanelOutputColour;
        items.push_back(output);
        items.push_back(PlanPanelWaveform(MPanelView::kOutputWaveform, "Output waveform", kPanelOutputColour));
    }
    if (settings.showTruePeakMeter)
        items.push_back(PlanPanelView(MPanelView::kTruePeak, "True", "True peak", ""));
    if (settings.showMidSideMeters) {
        items.push_back(PlanPanelAxis(-80, 0, 10));
        MPanelItem midSide = PlanPanelView(MPanelView::kMidSide, "M", "Output Mid", "Global,Stereo");
        midSide.secondShortName = "S";
        midSide.secondLongName = "Output Side";
        midSide.colour = MColor(0, 0, 172, 255);
        midSide.secondColour = MColor(172, 0, 0, 255);
        items.push_back(midSide);
    }
    if (settings.showStereoWidthMeter) {
        MPanelItem axis;
        axis.kind = MPanelItem::kStereoAxis;
        items.push_back(axis);
        MPanelItem width = PlanPanelView(MPanelView::kStereoWidth, "Width", "Output width", "Global,Stereo");
        width.colour = MColor(255, 255, 0, 255);
        // Any nonzero width mode maps to bar mode 1.
        width.barMode = settings.stereoWidthMeterMode ? 1 : 0;
        items.push_back(width);
    }
    // One loudness axis serves both loudness views.
    if (settings.showLoudnessMeter) {
        items.push_back(PlanPanelAxis(-36, 18, 6));
        items.push_back(PlanPanelView(MPanelView::kLoudness, "LU", "Output loudness", "Global,Loudness"));
    }
    if (settings.showLoudnessRangeMeter) {
        // When both loudness views are shown, the range view reuses the loudness meter's axis, so
        // only one -36..18 axis is added.
        if (!settings.showLoudnessMeter)
            items.push_back(PlanPanelAxis(-36, 18, 6));
        items.push_back(PlanPanelView(MPanelView::kLoudnessRange, "LU-R", "Output loudness range", "Global,Loudness"));
    }
    if (settings.showCrestMeter) {
        items.push_back(PlanPanelAxis(-40, 0, 10));
        items.push_back(PlanPanelView(MPanelView::kCrest, "Crest", "Output crest", "Global,Loudness"));
    }
    if (settings.showGainReductionMeter) {
        items.push_back(PlanPanelAxis(-40, 0, 10));
        items.push_back(PlanPanelView(MPanelView::kGainReduction, "R", "Gain reduction", "Global,Gain reduction"));
    }
    if (settings.showGainMeter) {
        items.push_back(PlanPanelAxis(settings.gainMeterMin, settings.gainMeterMax,
                                 GainAxisStep(settings.gainMeterMin, settings.gainMeterMax, settings.gainMeterStep)));
        items.push_back(PlanPanelView(MPanelView::kGain, "G", "Gain", "Global,Gain"));
    }
    if (settings.showLevelDetectorMeter)
        items.push_back(PlanPanelView(MPanelView::kLevelDetector, "Level detector ", "", "Global,Level detector"));
    if (settings.showSaturationMeter) {
        MPanelItem saturation = PlanPanelView(MPanelView::kSaturation, "S", "Saturation", "Global");
        saturation.colour = MColor(0, 0, 255, 255);
        items.push_back(saturation);
    }

    // The help lists the groups in a fixed order, whatever the views' order.
    std::vector<MString>& help = plan.helpEntries;
    // The help list always starts with "FM_Info". Its order differs from the views' order: stereo
    // width comes before mid/side, and the three loudness-type views are marked only by flags.
    // loudnessModesHelp is never set here, so it stays false.
    help.push_back("FM_Info");
    if (settings.showInputMeters)
        help.push_back("FM_Input");
    if (settings.showOutputMeters)
        help.push_back("FM_Output");
    if (settings.showTruePeakMeter)
        help.push_back("FM_TruePeak");
    if (settings.showGainReductionMeter)
        help.push_back("FM_GainReduction");
    if (settings.showGainMeter)
        help.push_back("FM_Gain");
    if (settings.showSaturationMeter)
        help.push_back("FM_Saturation");
    if (settings.showStereoWidthMeter)
        help.push_back("FM_StereoWidth");
    if (settings.showMidSideMeters)
        help.push_back("FM_MS");
    plan.loudnessHelp = settings.showLoudnessMeter;
    plan.loudnessRangeHelp = settings.showLoudnessRangeMeter;
    plan.crestHelp = settings.showCrestMeter;
    return plan;
}

}  // namespace MMeters
