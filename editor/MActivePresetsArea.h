#pragma once
// The active presets' controls around the easy view: the caption's switch
// "EditButton" between the easy view and the full editor, and, in the simple
// easy view, the switch "Edit" and the "Selector" of the active presets
// (their names centred, in list order; a choice loads the preset). In the
// full selector view a click in the folder's selector loads that file, and
// the caption's "SaveActivePreset" (edit mode only) saves the settings as a
// new active preset file. Main thread.

#include <cstdint>
#include <memory>

#include "core/MEvent.h"

class MAudioEffectPluginToAudioPluginAdapter;
class MButton;
class MCaptionButton;
class MControl;
class MSelector;
class MUserControls;
struct MOnClickParams;

class MActivePresetsArea final : public MEventTarget {
public:
    // Null unless the plug-in shows active presets.
    static std::unique_ptr<MActivePresetsArea> Create(MAudioEffectPluginToAudioPluginAdapter& plugin,
                                                      MControl& window, MUserControls* userControls);
    MActivePresetsArea(MAudioEffectPluginToAudioPluginAdapter& plugin, MControl& window,
                       MUserControls* userControls);
    ~MActivePresetsArea() override;

    MCaptionButton* GetEditButton() const noexcept { return fEditButton; }
    MButton* GetEdit() const noexcept { return fEdit; }
    MSelector* GetSelector() const noexcept { return fSelector; }
    // The full selector view's save button; null in the simple view.
    MCaptionButton* GetSaveButton() const noexcept { return fSaveButton; }

    // Edit mode on or off, as either switch asks.
    void SwitchEditMode(bool on);
    // The selector's choice.
    void Select(int32_t index);
    // Either view's selector chose: the simple view's index, or the folder
    // selector's file.
    void OnActivePresetSelected();
    // Saves the settings as an active preset file chosen in the categorizer's
    // save dialog; errors go to an error box over the window.
    void SaveActivePresetDialog();

private:
    void OnEditButtonClicked(MOnItemParams<MCaptionButton*>* params);
    void OnEditClicked(MOnClickParams* params);
    void OnSelected(MOnNotifyParams* params);
    void OnPresetFileClicked(MOnClickParams* params);
    void OnSaveClicked(MOnItemParams<MCaptionButton*>* params);
    // The switches and the selector follow the plug-in's state.
    void Actualise();

    MAudioEffectPluginToAudioPluginAdapter& fPlugin;
    MControl& fWindow;
    MUserControls* fUserControls;
    MCaptionButton* fSaveButton = nullptr;
    MCaptionButton* fEditButton = nullptr;
    MButton* fEdit = nullptr;
    MSelector* fSelector = nullptr;
    bool fEditState = false;
    int32_t fSelection = 0;
};
