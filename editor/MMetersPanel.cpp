/*
 * Builds the main editor's meters panel from the plug-in's meter set. CreateMetersArea makes the
 * "Meters" container and hands it to CreateMetersPanel, which ties the set to the plug-in's
 * processing lock, builds the frame, lets the plug-in add meters, plans and creates the views,
 * then sets the panel's help through MetersPanelHelp. The order matters: the plan is made only
 * after BeforeCreateMeters, so the plug-in's changes to its meter settings reach it.
 * AfterCreateMeters and GUICreated come last, once the views exist.
 */
#include "editor/MMetersPanel.h"

#include <algorithm>

#include "core/MTranslate.h"
#include "gui/MLayouts.h"
#include "gui/controls/MStatic.h"
#include "io/MModule.h"
#include "meters/MPluginMeterSet.h"
#include "plugin/MAudioEffectPluginToAudioPluginAdapter.h"

namespace {

MString MetersDocumentation(const char* entry)
{
    return MModule::LoadDocumentation(MGetModule(), MString(entry));
}

}  // namespace

MString MetersPanelHelp(const ::MMeters::MPanelPlan& plan, const MString& pluginHelp)
{
    MString help;
    // Every entry after the first is preceded by a "<p><p>" break. The plug-in's text follows the
    // first entry with no break: entries [A, B] give A, pluginHelp, "<p><p>", B.
    for (size_t i = 0; i < plan.helpEntries.size(); ++i) {
        if (i > 0)
            help += "<p><p>";
        help += MModule::LoadDocumentation(MGetModule(), plan.helpEntries[i]);
        // The plug-in's own meters are described right after the overview.
        if (i == 0)
            help += pluginHelp;
    }
    // The loudness texts carry their own leading "<p><p>" inside the translated string.
    if (plan.loudnessHelp) {
        help += MTranslateMessage(
            MString("<p><p><value>LU meter</value> shows output loudness in EBU-18 scale. "));
        help += MetersDocumentation("FM_Loudness");
        if (plan.loudnessModesHelp) {
            help += "<p><p>";
            help += MetersDocumentation("FM_Loudness_Modes");
        }
    }
    if (plan.loudnessRangeHelp) {
        help += MTranslateMessage(
            MString("<p><p><value>R-LU meter</value> shows output loudness range in EBU-18 scale. "));
        help += MetersDocumentation("FM_LoudnessRange");
    }
    if (plan.crestHelp) {
        help += "<p><p>";
        help += MetersDocumentation("FM_Crest");
    }
    return help;
}

::MMeters::MPanelPlan CreateMetersPanel(MAudioEffectPluginToAudioPluginAdapter& plugin, MControl* meters)
{
    // Without an MPluginMeterSet, or without a container, nothing is built and the plan is empty.
    auto* set = dynamic_cast<::MMeters::MPluginMeterSet*>(plugin.GetMeters());
    if (!set || !meters)
        return {};
    set->fMeters.SetProcessingLock(&plugin.GetProcessingLock());
    set->CreatePanelFrame(meters,
                          ::MMeters::PlanMetersFrame(plugin.fMeterSettings, plugin.fProcessingOutputChannels));
    // The plug-in may add its own meters and change its settings before the
    // views are planned.
    plugin.BeforeCreateMeters();
    // Every bus's input channels are named: their count holds the side chains.
    ::MMeters::MPanelPlan plan =
        ::MMeters::PlanMetersPanel(plugin.fMeterSettings, plugin.fProcessingOutputChannels,
                                 plugin.fInputChannelNames.GetCount(), plugin.fChannelsPerBus);
    set->CreatePanelViews(plan);
    // Set after CreatePanelViews and read from the loudness source's fModesSelectable. It is false
    // when loudness help is off or there is no source.
    plan.loudnessModesHelp = plan.loudnessHelp && set->fLoudness.fSource && set->fLoudness.fSource->fModesSelectable;
    meters->SetHelp(MetersPanelHelp(plan, plugin.GetMetersHelpText()));
    plugin.AfterCreateMeters();
    // GUICreated goes to the set only after the plug-in's AfterCreateMeters.
    set->fMeters.GUICreated();
    return plan;
}

MControl* CreateMetersArea(MAudioEffectPluginToAudioPluginAdapter& plugin, MControl* parent, MLayout* layout)
{
    // Runs the same meter-set check as CreateMetersPanel, so a plug-in without a set gets no empty
    // "Meters" container.
    if (!parent || !dynamic_cast<::MMeters::MPluginMeterSet*>(plugin.GetMeters()))
        return nullptr;
    auto* meters = new MControlContainer(parent, "Meters");
    // Both ratios are 100.
    meters->SetLayoutRatio({100, 100});
    if (layout)
        layout->AddControl(meters);
    CreateMetersPanel(plugin, meters);
    return meters;
}
