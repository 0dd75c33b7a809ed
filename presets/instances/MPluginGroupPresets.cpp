#include "presets/instances/MPluginGroupPresets.h"

#include "io/MXMLItem.h"

bool MPresetOwnerTraits<MPresetManagerPluginGroupBase>::SavePreset(MPresetManagerPluginGroupBase& group,
                                                                   MXMLItem& preset, int32_t index, MControl* parent,
                                                                   bool silent)
{
    if (group.manager && !group.manager->AskNewPresetName(preset, index, parent, silent))
        return false;
    group.plugin->StoreParameterGroup(group.index, preset);
    return true;
}

bool MPresetOwnerTraits<MPresetManagerPluginGroupBase>::LoadPreset(MPresetManagerPluginGroupBase& group,
                                                                   MXMLItem& settings, MControl*)
{
    MPresetGroupHost& plugin = *group.plugin;
    plugin.LoadParameterGroup(group.index, settings);
    plugin.OnParametersChanged();
    plugin.NotifyParameterChange(-1);
    plugin.UpdateGroupPresetButtons();
    return true;
}

MPluginGroupPresetManager::MPluginGroupPresetManager(MPresetGroupHost& plugin, int32_t groupIndex,
                                                     const MString& name, MControl* refreshControl, bool copyPaste)
{
    fGroup.plugin = &plugin;
    fGroup.index = groupIndex;
    fGroup.manager = this;
    fWantsCopyPasteButtons = copyPaste;
    Initialize(&fGroup, name, refreshControl);
}

MCaptionButton* MPluginGroupPresetManager::CreateTabButtons(MPresetManagerBase& presets, MControl* tab)
{
    MCaptionButton* random = presets.CreateRandomButton(tab, false);
    presets.CreatePresetsButton(tab, 1, false);
    if (presets.fWantsCopyPasteButtons)
        presets.CreateCopyPasteButtons(tab);
    return random;
}
