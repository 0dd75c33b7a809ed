#include "editor/MPluginPresets.h"

void MInitializePluginPresets(MPluginPresetManager& manager, MAudioEffectPluginToAudioPluginAdapter& plugin)
{
    const MString& name = plugin.fPresetNameBase.IsEmpty() ? plugin.fPluginName : plugin.fPresetNameBase;
    manager.Initialize(&plugin, name, nullptr);
}
