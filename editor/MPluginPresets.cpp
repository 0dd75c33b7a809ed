#include "editor/MPluginPresets.h"

#include "io/MXMLItem.h"
#include "plugin/MAudioEffectPluginToAudioPluginAdapter.h"
#include "presets/MPresetManagerT.h"

template <>
struct MPresetOwnerTraits<MAudioEffectPluginToAudioPluginAdapter> {
    static bool SavePreset(MAudioEffectPluginToAudioPluginAdapter& plugin, MXMLItem& preset, int32_t index,
                           MControl* parent, bool silent)
    {
        return plugin.SavePreset(&preset, index, parent, silent);
    }
    static bool LoadPreset(MAudioEffectPluginToAudioPluginAdapter& plugin, MXMLItem& settings, MControl*)
    {
        return plugin.LoadPreset(&settings) != 0;
    }
};

struct MPluginPresets::Manager {
    MPresetManagerT<MAudioEffectPluginToAudioPluginAdapter> core;
};

namespace {

MXMLItem* PluginPresetNamed(MXMLItem& item, const MString& name)
{
    if (item.name == "preset" && item.GetAttribute("name", MString()) == name)
        return &item;
    for (int32_t i = 0; i < item.GetSubItemCount(); ++i) {
        if (MXMLItem* found = PluginPresetNamed(*item.GetSubItem(i), name))
            return found;
    }
    return nullptr;
}

}  // namespace

MPluginPresets::MPluginPresets(MAudioEffectPluginToAudioPluginAdapter& plugin) : fManager(std::make_unique<Manager>())
{
    const MString& name = plugin.fPresetNameBase.IsEmpty() ? plugin.fPluginName : plugin.fPresetNameBase;
    fManager->core.Initialize(&plugin, name, nullptr);
}

MPluginPresets::~MPluginPresets() = default;

void MPluginPresets::SetOwnerWindow(MControl* window)
{
    // The same name keeps the manager's document and current preset.
    fManager->core.Initialize(fManager->core.GetOwner(), fManager->core.GetName(), window);
}

MPresetManagerBase& MPluginPresets::GetManager()
{
    return fManager->core;
}

const MString& MPluginPresets::GetName() const
{
    return fManager->core.GetName();
}

bool MPluginPresets::AddPreset(const MString& name)
{
    return fManager->core.AddPreset(name);
}

bool MPluginPresets::ApplyPreset(const MString& name)
{
    MXMLItem* preset = PluginPresetNamed(fManager->core.GetPresets(), name);
    return preset && fManager->core.ApplyPreset(*preset, nullptr);
}
