#pragma once
// The presets of one parameter group of a plug-in, shown on the group's tab
// of the parameter panel. The plug-in is reached through a narrow host
// interface; a group that declares presets owns its manager.

#include "presets/MPresetManagerT.h"

#include <cstdint>
#include <memory>
#include <vector>

class MAudioEffectPluginToAudioPluginAdapter;
class MCaptionButton;

// What a group's presets need of the plug-in that declares the group.
class MPresetGroupHost {
public:
    virtual ~MPresetGroupHost() = default;
    // Every parameter of the group as "parameter" + identifier, and the
    // group's extra settings.
    virtual void StoreParameterGroup(int32_t index, MXMLItem& element) = 0;
    virtual void LoadParameterGroup(int32_t index, MXMLItem& element) = 0;
    virtual void OnParametersChanged() = 0;
    // Tells the host a parameter changed; -1: every parameter.
    virtual void NotifyParameterChange(int32_t index) = 0;
    // Every group with presets shows its current preset again.
    virtual void UpdateGroupPresetButtons() = 0;
};

// The record a group's manager works on: the plug-in and the index of the
// group's declaration.
struct MPresetManagerPluginGroupBase {
    MPresetGroupHost* plugin = nullptr;
    int32_t index = 0;
    // The manager that asks a new preset's name.
    MPresetManagerBase* manager = nullptr;
};

template <>
struct MPresetOwnerTraits<MPresetManagerPluginGroupBase> {
    // Unless silent, the name dialog first: false when it is cancelled.
    static bool SavePreset(MPresetManagerPluginGroupBase& group, MXMLItem& preset, int32_t index, MControl* parent,
                           bool silent);
    // The group's values, the plug-in's change, one notice for every
    // parameter, and every group's presets button.
    static bool LoadPreset(MPresetManagerPluginGroupBase& group, MXMLItem& settings, MControl*);
};

// The manager a group's declaration owns.
class MPluginGroupPresetManager : public MPresetManagerT<MPresetManagerPluginGroupBase> {
public:
    // copyPaste asks the parameter panel for "Copy" and "Paste" on the tab.
    MPluginGroupPresetManager(MPresetGroupHost& plugin, int32_t groupIndex, const MString& name,
                              MControl* refreshControl, bool copyPaste);

    MPresetManagerPluginGroupBase& GetGroup() { return fGroup; }

    // The tab's buttons: "Random" (bound by the panel to the group's own
    // randomizer, so not here), the presets group at width 160, and "Copy"
    // and "Paste" when asked for. Returns the "Random" button.
    MCaptionButton* CreateTabButtons(MControl* tab) { return CreateTabButtons(*this, tab); }
    // The same for any group's manager (the parameter panel holds the base).
    static MCaptionButton* CreateTabButtons(MPresetManagerBase& presets, MControl* tab);

private:
    MPresetManagerPluginGroupBase fGroup;
};

// The group presets of a plug-in object: one manager for each group
// declaration asked for, named "Group" + the group's identifier, each set as
// the declaration's presets so that the parameter panel shows its tab row.
// A group's preset is read into the effect under the plug-in's locks; the
// host hears of every parameter once; every group's presets button follows.
class MPluginGroupPresets final : public MPresetGroupHost {
public:
    explicit MPluginGroupPresets(MAudioEffectPluginToAudioPluginAdapter& plugin);
    ~MPluginGroupPresets() override;
    MPluginGroupPresets(const MPluginGroupPresets&) = delete;
    MPluginGroupPresets& operator=(const MPluginGroupPresets&) = delete;

    // The manager of the group declared at that effect index; null when the
    // index is no group of the effect.
    MPluginGroupPresetManager* AddGroup(int32_t groupIndex, bool copyPaste);
    MPluginGroupPresetManager* Find(int32_t groupIndex) const;

    void StoreParameterGroup(int32_t index, MXMLItem& element) override;
    void LoadParameterGroup(int32_t index, MXMLItem& element) override;
    void OnParametersChanged() override;
    void NotifyParameterChange(int32_t index) override;
    void UpdateGroupPresetButtons() override;

private:
    MAudioEffectPluginToAudioPluginAdapter& fPlugin;
    std::vector<std::unique_ptr<MPluginGroupPresetManager>> fManagers;
};
