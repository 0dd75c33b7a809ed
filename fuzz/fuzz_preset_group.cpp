// A parameter group's presets come from the group's shared presets file and
// the clipboard: any preset must be taken by the plug-in's group (or refused
// with MException), leave every value of the plug-in within its range and
// tell the host once that every parameter changed.
//
// Input: a "preset" element, plain or compressed.

#include "PresetFuzzSupport.h"

#include "presets/instances/MPluginGroupPresets.h"
#include "tests/plugin/TestEffect.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

// The test effect's "Filter" group as the presets see it.
struct FuzzedGroupHost : MPresetGroupHost {
    MTestEffect effect;
    int32_t notices = 0;

    void StoreParameterGroup(int32_t index, MXMLItem& element) override { effect.SaveParameterGroup(index, &element); }
    void LoadParameterGroup(int32_t index, MXMLItem& element) override { effect.LoadParameterGroup(index, &element); }
    void OnParametersChanged() override {}
    void NotifyParameterChange(int32_t index) override
    {
        if (index != -1)
            __builtin_trap();
        ++notices;
    }
    void UpdateGroupPresetButtons() override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::unique_ptr<FuzzedGroupHost> host = std::make_unique<FuzzedGroupHost>();
    static const std::unique_ptr<MPluginGroupPresetManager> manager =
        std::make_unique<MPluginGroupPresetManager>(*host, MTestEffect::kFilter, "FuzzGroup", nullptr, false);
    MXMLItem settings;
    if (!DecodeFuzzedPreset(data, size, *manager, settings))
        return 0;
    host->notices = 0;
    try {
        MPresetOwnerTraits<MPresetManagerPluginGroupBase>::LoadPreset(manager->GetGroup(), settings, nullptr);
        if (host->notices != 1)
            __builtin_trap();
    } catch (const MException&) {
    }
    for (const MPluginParameterInfo& parameter : host->effect.fParameters) {
        if (parameter.kind == MPluginParameterInfo::KindGroup || parameter.kind == MPluginParameterInfo::KindText)
            continue;
        if (!std::isfinite(parameter.value) || parameter.value < parameter.minimum || parameter.value > parameter.maximum)
            __builtin_trap();
    }
    return 0;
}
