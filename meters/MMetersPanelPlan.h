#pragma once
// What the editor's meters panel shows, worked out from the plug-in's meter
// settings and channels before any control is made: the channels, the
// history graph's scale, the axes and views in their order with names,
// settings keys and colours, and the documentation entries of the help.

#include <cstdint>
#include <optional>
#include <vector>

#include "core/MString.h"
#include "graphics/MColor.h"
#include "plugin/MPluginMeters.h"

namespace MMeters {

enum class MPanelView : int32_t {
    kInput,
    kInputWaveform,
    kSideChain,
    kSideChainWaveform,
    kOutput,
    kOutputWaveform,
    kTruePeak,
    kMidSide,
    kStereoWidth,
    kLoudness,
    kLoudnessRange,
    kCrest,
    kGainReduction,
    kGain,
    kLevelDetector,
    kSaturation,
};

struct MPanelItem {
    enum Kind : int32_t { kDecibelAxis, kStereoAxis, kView };

    Kind kind = kView;
    // Axes: the range in dB (or LU) and the label step.
    double low = 0;
    double high = 0;
    int32_t step = 0;
    // Views.
    MPanelView view = MPanelView::kInput;
    MString shortName;
    MString longName;  // the short name when the view has no other
    MString secondShortName;  // mid and side: "S" / "Output Side"
    MString secondLongName;
    MString settingsKey;
    std::optional<MColor> colour;
    std::optional<MColor> secondColour;
    int32_t barMode = 0;
    // Waveforms: the history's opacity; the others keep their graph's own.
    std::optional<double> historyOpacity;
};

struct MPanelPlan {
    // History-graph level axis types.
    static constexpr int32_t kLevelAxis80 = 2;
    static constexpr int32_t kLevelAxis40 = 3;

    int32_t channels = 0;
    int32_t levelAxisType = kLevelAxis80;
    std::vector<MPanelItem> items;
    // The documentation entries of the help, "FM_Info" first.
    std::vector<MString> helpEntries;
    // Fixed texts of the loudness views, in help order (translated by the
    // caller), each followed by the view's own entry.
    bool loudnessHelp = false;
    // The loudness source offers its modes: their entry follows its own.
    bool loudnessModesHelp = false;
    bool loudnessRangeHelp = false;
    bool crestHelp = false;

    const MPanelItem* FindView(MPanelView view) const;
};

// The channels and the history graph's scale alone: what the panel needs
// before any view is planned.
MPanelPlan PlanMetersFrame(const MMeterSettings& settings, int32_t processingChannels);

// The plan for the settings and channels: processing channels, the
// plug-in's input channels (all buses) and its main bus's channels. An
// instrument (inputs / main bus below 1) switches its input, gain-reduction
// and gain meters off in the settings for good.
MPanelPlan PlanMetersPanel(MMeterSettings& settings, int32_t processingChannels, int32_t inputChannels,
                           int32_t mainBusChannels);

// The gain axis's label step: a step below 1 is a quarter of the range,
// to the nearest integer, halves upward.
int32_t GainAxisStep(int32_t low, int32_t high, int32_t step) noexcept;

}  // namespace MMeters
