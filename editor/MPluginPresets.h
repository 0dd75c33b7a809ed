#pragma once
// The plug-in's own presets: the preset core's manager bound to the bridge,
// whose SavePreset and LoadPreset are its port (the preset windows of the
// plug-in come later and use it as it is).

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

using MPluginPresetManager = MPresetManagerT<MAudioEffectPluginToAudioPluginAdapter>;

// Binds the manager to the plug-in under the plug-in's preset name.
void MInitializePluginPresets(MPluginPresetManager& manager, MAudioEffectPluginToAudioPluginAdapter& plugin);
