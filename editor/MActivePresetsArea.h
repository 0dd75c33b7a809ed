#pragma once
// The active presets' controls around the easy view: the caption's switch
// "EditButton" between the easy view and the full editor, and, in the easy
// view, the switch "Edit" and the "Selector" of the active presets (their
// names centred, in list order; a choice loads the preset). Main thread.

#include <cstdint>
#include <memory>

#include "core/MEvent.h"

class MAudioEffectPluginToAudioPluginAdapter;
class MButton;
class MCaptionButton;
class MControl;
class MSelector;
struct MOnClickParams;

class MActivePresetsArea final : public MEventTarget {
public:
    // Null unless the plug-in shows active presets.
    static std::unique_ptr<MActivePresetsArea> Create(MAudioEffectPluginToAudioPluginAdapter& plugin,
                                                      MControl& window, MControl* easyPanel);
    MActivePresetsArea(MAudioEffectPluginToAudioPluginAdapter& plugin, MControl& window, MControl* easyPanel);
    ~MActivePresetsArea() override;

    MCaptionButton* GetEditButton() const noexcept { return fEditButton; }
    MButton* GetEdit() const noexcept { return fEdit; }
    MSelector* GetSelector() const noexcept { return fSelector; }

    // Edit mode on or off, as either switch asks.
    void SwitchEditMode(bool on);
    // The selector's choice.
    void Select(int32_t index);

private:
    void OnEditButtonClicked(MOnItemParams<MCaptionButton*>* params);
    void OnEditClicked(MOnClickParams* params);
    void OnSelected(MOnNotifyParams* params);
    // The switches and the selector follow the plug-in's state.
    void Actualise();

    MAudioEffectPluginToAudioPluginAdapter& fPlugin;
    MCaptionButton* fEditButton = nullptr;
    MButton* fEdit = nullptr;
    MSelector* fSelector = nullptr;
    bool fEditState = false;
    int32_t fSelection = 0;
};
