#pragma once
// The "MIDI settings" window: the plug-in's MIDI controller assignments and
// note controllers (one row per slot, the controls edit the selected slot
// in place), the preset switch trigger and program changes in presets.
// Every control is bound to the setting it shows, so a change takes effect
// at once; the window's only button closes it. MIDI learning writes each
// controller or note message that arrives into the selected slot while
// Learn is on, and stops when the window is hidden or closed. The window
// keeps presets of its own of the controller settings. Main thread only.

#include "core/MStringList.h"
#include "gui/MControlBuilders.h"
#include "gui/MWindow.h"
#include "gui/lists/MControllerListBox.h"
#include "presets/MPresetManagerT.h"

#include <cstdint>

class MAudioEffectPluginToAudioPluginAdapter;
class MButton;
class MCaptionButton;
class MCaptionButtonEnable;
class MCheckBox;
class MContainerWithTabSet;
class MControllerEditor;
class MEdit;
class MMIDIControllers;
class MPanel;
class MValue;
struct MControllerAssignment;
struct MMIDILearnParams;
struct MNoteController;

template <>
struct MPresetOwnerTraits<MControllerEditor> {
    // Unless silent, the name dialog first: false when it is cancelled.
    static bool SavePreset(MControllerEditor& editor, MXMLItem& preset, int32_t index, MControl* parent,
                           bool silent);
    static bool LoadPreset(MControllerEditor& editor, MXMLItem& settings, MControl* parent);
};

class MControllerEditor : public MWindow {
public:
    static constexpr int32_t kControllerNameCount = 132;
    static constexpr int32_t kChannelCount = 17;

    // slot: the controller slot to select (negative: none of its own);
    // learn: controller learning starts on (with a slot only).
    MControllerEditor(MAudioEffectPluginToAudioPluginAdapter& plugin, int32_t slot, bool learn);
    ~MControllerEditor() override;

    // Points the controls at the slots selected in the two lists and shows
    // their values.
    void Actualise() override;
    // Closing or hiding the window ends every kind of learning.
    void PostOnClose() override;

    // "Global 000 Bank select" .. "Action 127 Poly on", the numbers
    // without a name ("032"), then the four special sources.
    static const MStringList& GetControllerNames();
    static const char* const kChannelNames[kChannelCount];

    // The preset element holds what the controller store writes.
    void StoreControllerSettings(MXMLItem& element);
    void LoadControllerSettings(MXMLItem& element);
    MPresetManagerT<MControllerEditor>& GetPresets() { return fPresets; }

    MAudioEffectPluginToAudioPluginAdapter& GetPlugin() const { return fPlugin; }
    MMIDIControllers* GetControllers() const { return fControllers; }
    MContainerWithTabSet* GetTabs() const { return fTabs; }
    MControllerListBox* GetControllerList() const { return fControllerList; }
    MNoteControllerListBox* GetNoteList() const { return fNoteList; }
    MButton* GetControllerParameterButton() const { return fControllerParameter; }
    MButton* GetNoteParameterButton() const { return fNoteParameter; }
    MEdit* GetFolderEdit() const { return fFolder; }
    // The slot the controls edit, or null without slots.
    MControllerAssignment* GetSelectedController() const;
    MNoteController* GetSelectedNote() const;
    // The value objects of the controls that follow the selected slots, in
    // building order (for showing them again).
    const MPointerList<MControl>& GetValueControls() const { return fValueControls; }

    // Opens the parameter selector for the selected slot of a tab.
    void SelectControllerParameter();
    void SelectNoteParameter();

    bool controllerLearning = false;
    bool noteLearning = false;
    bool presetSwitchLearning = false;

private:
    struct Rebindings;

    void BuildControllersTab();
    void BuildNotesTab();
    void BuildPresetSwitchTab();
    MPanel* AddMIDIPanel(MControl* parent, bool* learning);
    void UpdateEnableButtons();

    void OnControllerLearned(MMIDILearnParams* params);
    void OnNoteLearned(MMIDILearnParams* params);
    void OnListSelectionChanged(MOnNotifyParams* params);
    void OnControllerParameterClick(MOnClickParams* params);
    void OnNoteParameterClick(MOnClickParams* params);
    void OnFolderChanged(MOnNotifyParams* params);
    // The preset manager names its current preset after it told of the
    // change: the copy into the plug-in's record waits for the queue.
    void OnPresetsChanged(MOnNotifyParams* params);
    void CopyCurrentPreset(MOnNotifyParams* params);

    MAudioEffectPluginToAudioPluginAdapter& fPlugin;
    MMIDIControllers* fControllers = nullptr;
    MOkCancelButtons fButtons;
    MContainerWithTabSet* fTabs = nullptr;
    MControllerListBox* fControllerList = nullptr;
    MButton* fControllerParameter = nullptr;
    MNoteControllerListBox* fNoteList = nullptr;
    MButton* fNoteParameter = nullptr;
    MCaptionButtonEnable* fEnableButtons[4] = {};
    MEdit* fFolder = nullptr;
    MPanel* fPresetSwitchTrigger = nullptr;
    MPointerList<MControl> fValueControls;
    Rebindings* fRebindings;
    MPresetManagerT<MControllerEditor> fPresets;
    MOnNotifyEvent fCopyCurrentPreset;
};
