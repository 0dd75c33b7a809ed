/*
 * Runs the presets of a plug-in's parameter groups. AddGroup makes one MPluginGroupPresetManager
 * per group declaration and links it into that declaration; each manager works on a record naming
 * the host and the group index. The traits store and load through that host, which forwards to the
 * adapter's effect. Loading takes the plug-in's locks, then reports every parameter changed, sends
 * automation and refreshes every group's button. The destructor unlinks the declarations before
 * the managers are destroyed.
 */
#include "presets/instances/MPluginGroupPresets.h"

#include "core/MException.h"
#include "io/MXMLItem.h"
#include "plugin/MAudioEffectPluginToAudioPluginAdapter.h"
#include "plugin/MPlugin.h"
#include "plugin/MPluginLocksGuard.h"
#include "presets/MPresetTree.h"

bool MPresetOwnerTraits<MPresetManagerPluginGroupBase>::SavePreset(MPresetManagerPluginGroupBase& group,
                                                                   MXMLItem& preset, int32_t index, MControl* parent,
                                                                   bool silent)
{
    // A record whose manager is null saves without asking for a name; the constructor below always
    // sets it to the manager itself.
    if (group.manager && !group.manager->AskNewPresetName(preset, index, parent, silent))
        return false;
    group.plugin->StoreParameterGroup(group.index, preset);
    return true;
}

bool MPresetOwnerTraits<MPresetManagerPluginGroupBase>::LoadPreset(MPresetManagerPluginGroupBase& group,
                                                                   MXMLItem& settings, MControl*)
{
    // The order matters: the values first, then the effect's own change handling, then one host
    // notice for all parameters, and last every group's button, so each button shows a current
    // preset that is already loaded.
    MPresetGroupHost& plugin = *group.plugin;
    plugin.LoadParameterGroup(group.index, settings);
    plugin.OnParametersChanged();
    plugin.NotifyParameterChange(-1);
    plugin.UpdateGroupPresetButtons();
    return true;
}

namespace {

// What the effect does with its groups' managers: their current preset is
// part of its state, and it refreshes and reloads them.
const MGroupPresetOperations kGroupPresetOperations{
    [](MPresetManagerBase& manager, XMLStoreContext& context) {
        StoreCurrentPresetID(manager.GetCurrentPreset(), context);
        // Reading replaces the current preset ID, so the caption button is refreshed to show it;
        // writing changes nothing visible.
        if (!context.IsWriting())
            manager.UpdateCaptionButton();
    },
    [](MPresetManagerBase& manager) { manager.UpdateCaptionButton(); },
    // The settings are the presets file's own: read it again.
    [](MPresetManagerBase& manager) { manager.LoadPresets(false, nullptr); },
};

}  // namespace

// The record is filled in before Initialize receives its address as the owner, so the owner is
// complete from the start.
MPluginGroupPresetManager::MPluginGroupPresetManager(MPresetGroupHost& plugin, int32_t groupIndex,
                                                     const MString& name, MControl* refreshControl, bool copyPaste)
{
    fGroup.plugin = &plugin;
    fGroup.index = groupIndex;
    fGroup.manager = this;
    fWantsCopyPasteButtons = copyPaste;
    Initialize(&fGroup, name, refreshControl);
    // From now on effects can keep their groups' presets in their state.
    MSetGroupPresetOperations(&kGroupPresetOperations);
}

MCaptionButton* MPluginGroupPresetManager::CreateTabButtons(MPresetManagerBase& presets, MControl* tab)
{
    MCaptionButton* random = presets.CreateRandomButton(tab, false);
    presets.CreatePresetsButton(tab, 1, false);
    if (presets.fWantsCopyPasteButtons)
        presets.CreateCopyPasteButtons(tab);
    return random;
}


MPluginGroupPresets::MPluginGroupPresets(MAudioEffectPluginToAudioPluginAdapter& plugin) : fPlugin(plugin) {}

// An index at or past the effect's current parameter count is skipped rather than used to index
// the declarations; with no effect, no declaration is cleared.
MPluginGroupPresets::~MPluginGroupPresets()
{
    // The declarations must not keep managers that go now.
    if (MAudioEffectPlugin* effect = fPlugin.GetEffect())
        for (const auto& manager : fManagers)
            if (manager->GetGroup().index < effect->GetDescription().parameterCount)
                effect->GetDescription().parameters[manager->GetGroup().index].groupSwitch.presetManager = nullptr;
}

// Returns null for a missing effect, a negative or too-large index, or a parameter that is not a
// group. An index that already has a manager returns that manager, so calling AddGroup(3, true)
// twice yields one manager, and the second call's copyPaste is ignored.
MPluginGroupPresetManager* MPluginGroupPresets::AddGroup(int32_t groupIndex, bool copyPaste)
{
    MAudioEffectPlugin* effect = fPlugin.GetEffect();
    if (!effect || groupIndex < 0 || groupIndex >= effect->GetDescription().parameterCount)
        return nullptr;
    MPluginParameterInfo& group = effect->GetDescription().parameters[groupIndex];
    if (group.kind != MPluginParameterInfo::KindGroup)
        return nullptr;
    if (MPluginGroupPresetManager* known = Find(groupIndex))
        return known;
    fManagers.push_back(
        std::make_unique<MPluginGroupPresetManager>(*this, groupIndex, MString("Group") + group.id, nullptr, copyPaste));
    // Linking the declaration is how the parameter panel finds the manager; the destructor clears
    // this pointer again.
    group.groupSwitch.presetManager = fManagers.back().get();
    return fManagers.back().get();
}

MPluginGroupPresetManager* MPluginGroupPresets::Find(int32_t groupIndex) const
{
    // A linear search over the managers made so far; at most one matches, because AddGroup never
    // adds a second manager for the same index.
    for (const auto& manager : fManagers)
        if (manager->GetGroup().index == groupIndex)
            return manager.get();
    return nullptr;
}

void MPluginGroupPresets::StoreParameterGroup(int32_t index, MXMLItem& element)
{
    // Without an effect nothing is written, and the element stays as it was passed in.
    if (MAudioEffectPlugin* effect = fPlugin.GetEffect())
        effect->SaveParameterGroup(index, &element);
}

void MPluginGroupPresets::LoadParameterGroup(int32_t index, MXMLItem& element)
{
    // The audio thread reads these values: it passes its blocks through meanwhile.
    MPluginLocksGuard locks(fPlugin);
    if (MAudioEffectPlugin* effect = fPlugin.GetEffect())
        effect->LoadParameterGroup(index, &element);
}

void MPluginGroupPresets::OnParametersChanged()
{
    // The effect's change handling also runs under the locks, for the same reason as the load.
    MPluginLocksGuard locks(fPlugin);
    if (MAudioEffectPlugin* effect = fPlugin.GetEffect())
        effect->ParameterChanged(-1);
}

void MPluginGroupPresets::NotifyParameterChange(int32_t)
{
    // The index is ignored: all automation is sent, whatever was changed.
    fPlugin.SendAllAutomation();
}

void MPluginGroupPresets::UpdateGroupPresetButtons()
{
    // Every group's button is refreshed, not only that of the group just loaded.
    for (const auto& manager : fManagers)
        manager->UpdateCaptionButton();
}
