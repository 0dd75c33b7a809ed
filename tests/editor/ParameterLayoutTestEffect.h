#pragma once
// An effect's declarations as the parameter panel lays them out: a host
// that records what the panel tells the effect, and a declaration list with
// groups (a row of two, a collapsable one with an enable switch, a caption
// switch and an icon), an action button, two tabs, columns, spans and
// advanced declarations. Tests change single fields before attaching.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "plugin/MPluginCodes.h"
#include "plugin/MPluginDescription.h"
#include "plugin/MPluginHost.h"
#include "values/MGUIEnumerations.h"
#include "values/MPluginParameterInfo.h"

namespace layout_test {

using Info = MPluginParameterInfo;

// What the effect heard through its interface function.
struct LayoutEffectCall {
    int64_t code;
    int64_t argument;
};

class LayoutTestHost : public MPluginHost {
public:
    explicit LayoutTestHost(int32_t count) : fRecords(new Info[count])
    {
        fDescription = &fOwnDescription;
        fOwnDescription.parameters = fRecords.get();
        fOwnDescription.parameterCount = count;
        fInterface = &LayoutTestHost::Interface;
        fPlugin = this;
        fModuleName = "LayoutTest";
    }
    bool Create() override { return true; }

    Info& operator[](int32_t index) { return fRecords[index]; }
    MPluginDescription& Description() { return fOwnDescription; }
    // The indices of every parameter-changed request, in order.
    std::vector<int64_t> ChangedIndices() const
    {
        std::vector<int64_t> indices;
        for (const LayoutEffectCall& call : fCalls)
            if (call.code == MPluginCode::kParameterChanged)
                indices.push_back(call.argument);
        return indices;
    }
    int32_t CountCalls(int64_t code) const
    {
        int32_t count = 0;
        for (const LayoutEffectCall& call : fCalls)
            count += call.code == code ? 1 : 0;
        return count;
    }

    std::vector<LayoutEffectCall> fCalls;
    // Runs when the panel opens the effect's editor part, with its areas.
    std::function<void(void* areas)> fOnOpenEditor;

private:
    static int64_t Interface(void* object, int64_t code, MPluginArguments* arguments)
    {
        auto* host = static_cast<LayoutTestHost*>(object);
        const int64_t argument =
            code == MPluginCode::kParameterChanged ? static_cast<int64_t>(arguments->Value(0)) : 0;
        host->fCalls.push_back({code, argument});
        if (code == MPluginCode::kSetEditor && host->fOnOpenEditor)
            host->fOnOpenEditor(arguments->Pointer<void>(0));
        return 0;
    }

    std::unique_ptr<Info[]> fRecords;
    MPluginDescription fOwnDescription;
};

// The declarations of the layout effect, by index.
enum LayoutDeclaration : int32_t {
    kGain,      // number, with help
    kMode,      // list
    kFilter,    // group: background, collapsable, enable switch, icon, 2 columns
    kSync,      // switch shown in the filter's caption
    kCutoff,    // number, spans 2 columns
    kResonance, // number
    kEnvelope,  // group beside the filter
    kAttack,    // number
    kReset,     // action button
    kPageA,     // tab
    kShape,     // group without background
    kSteps,     // integer 0..64
    kPageB,     // tab
    kLabel,     // text
    kDrive,     // advanced only
    kMix,       // main panel and advanced window
    kSecret,    // hidden
    kLayoutCount
};

inline const char* const kLayoutModeNames[] = {"Clean", "Warm", "Hot"};

inline void DeclareLayoutEffect(LayoutTestHost& h, uint8_t& filterOn, void (*action)(int32_t))
{
    h[kGain].SetFloat("Gain", "Gain", "<name>Gain</name> of the output.", MString(), nullptr, 0.0, 2.0, 1.0);
    h[kMode].SetEnum("Mode", "Mode", "Saturation mode.", kLayoutModeNames, 3, 1, nullptr, 0);

    Info& filter = h[kFilter];
    filter.kind = Info::KindGroup;
    filter.name = "Filter";
    filter.id = "Filter";
    filter.SetFlag(Info::FlagCollapsable, true);
    filter.groupSwitch.onOff = &filterOn;
    filter.groupSwitch.icon = MStdIcon::EnumFromName("eq");
    for (int32_t& columns : filter.panel.columns)
        columns = 2;

    h[kSync].SetBool("Sync", "Sync", "Follows the host's tempo.", false, 0);
    h[kSync].onOff.captionSwitch = 1;
    h[kCutoff].SetFloat("Cutoff", "Cutoff", "Corner frequency.", MString(), nullptr, 0.0, 1.0, 0.5);
    for (int32_t& span : h[kCutoff].panel.span)
        span = 2;
    h[kResonance].SetFloat("Resonance", "Resonance", "", MString(), nullptr, 0.0, 1.0, 0.2);

    Info& envelope = h[kEnvelope];
    envelope.kind = Info::KindGroup;
    envelope.name = "Envelope";
    envelope.id = "Envelope";
    envelope.description = "<name>Envelope</name> shapes the level.";
    for (Info::Flag beside : {Info::FlagBesideSliders, Info::FlagBesideKnobs, Info::FlagBesideButtons})
        envelope.SetFlag(beside, true);
    h[kAttack].SetFloat("Attack", "Attack", "Rise time.", MString(), nullptr, 0.0, 1.0, 0.1);
    h[kReset].kind = Info::KindReserved;
    h[kReset].name = "Reset";
    h[kReset].id = "Reset";
    h[kReset].description = "Resets the envelope.";
    h[kReset].panel.action = action;

    h[kPageA].kind = Info::KindGroupBoundary;
    h[kPageA].name = "Page A";
    h[kShape].kind = Info::KindGroup;
    h[kShape].name = "Shape";
    h[kShape].SetFlag(Info::FlagGroupBackground, false);
    h[kSteps].SetInteger("Steps", "Steps", "Steps of the shape.", 0, 64, 16, MString(), nullptr);
    h[kPageB].kind = Info::KindGroupBoundary;
    h[kPageB].name = "Page B";
    h[kLabel].kind = Info::KindText;
    h[kLabel].name = "Label";
    h[kLabel].id = "Label";
    h[kLabel].textValue = "Lead";

    h[kDrive].SetFloat("Drive", "Drive", "Input drive.", MString(), nullptr, 0.0, 1.0, 0.0);
    h[kDrive].SetFlag(Info::FlagMainPanel, false);
    h[kDrive].SetFlag(Info::FlagAdvanced, true);
    h[kMix].SetFloat("Mix", "Mix", "Dry and wet.", MString(), nullptr, 0.0, 1.0, 1.0);
    h[kMix].SetFlag(Info::FlagAdvanced, true);
    h[kSecret].SetFloat("Secret", "Secret", "", MString(), nullptr, 0.0, 1.0, 0.0);
    h[kSecret].SetFlag(Info::FlagHidden, true);
}

}  // namespace layout_test
