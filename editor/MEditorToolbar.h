#pragma once
// The maker's plug-in toolbar beside the main editor, top to bottom: the
// channel-mode button with the mode's short name and its menu, the A-H
// slots with A/B, morphing, copy and paste of the settings, and "MIDI" while
// the plug-in has controller assignments; with the caption, the help and
// the "random" and "settings" caption buttons of the editor. Main thread.

#include <cstdint>
#include <memory>

#include "core/MEvent.h"
#include "core/MString.h"
#include "editor/MEditorMessages.h"

class MButton;
class MCaptionButton;
class MContainer;
class MMenu;
class MControl;
class MSelector;
class MVantrelAudioEffectPlugin;
struct MOnClickParams;

class MEditorToolbar : public MEventTarget, public MEditorMessages {
public:
    // The clipboard's data type and element name of the plug-in settings.
    static const char* const kSettingsType;

    // Builds the toolbar at the right of the editor's root, the caption, the
    // help and the caption buttons.
    MEditorToolbar(MVantrelAudioEffectPlugin& plugin, MControl* editor);
    ~MEditorToolbar() override;

    // The random caption button's action with these modifier bits (0x10
    // Command, 0x20 Option, 0x40 Shift); the editor is refreshed.
    void OnRandomButton(uint8_t modifiers);

    // The mode's short name on the channel-mode button; true when it changed.
    bool UpdateChannelModeButton();
    // Back to the previous slot (B before any slot change).
    void OnABButton();
    // The current slot keeps the live settings, then the morphing window
    // runs; OK with A to D current offers to go on in slot E, so that the
    // four morphed slots stay as they were.
    void OnPresetMorph();
    // Swallows every MException: nothing is shown.
    void CopySettingsToClipboard();
    // A clipboard without settings, or settings the plug-in refuses, leave
    // the settings as they were.
    void PasteSettingsFromClipboard();

    // The channel-mode menu: the twelve modes (ids 100 + mode), "Surround
    // settings" (10, only with surround support) and "Activate surround" (11).
    MMenu* BuildChannelModeMenu();
    // The choice of the menu: a mode prepares processing again and renews
    // the caption, "Surround settings" shows its window, "Activate surround"
    // switches the surround support; -1 and unknown ids change nothing.
    void ChooseChannelModeItem(int64_t id);

    // "Activate surround": switches the process-wide surround support and
    // tells the user to restart the host. A refused change (the
    // configuration's lock or file) changes nothing and says why in one
    // error box over the editor.
    void ToggleSurroundSupport();

    // The caption's title as plain text: the product and its version.
    MString GetTitle() const;
    MButton* GetChannelModeButton() const noexcept { return fChannelMode; }
    MSelector* GetSlotSelector() const noexcept { return fSlots; }
    MContainer* GetContainer() const noexcept { return fContainer; }
    MMenu* GetChannelModeMenu() const noexcept { return fChannelModeMenu.get(); }

private:
    void OnChannelModeClicked(MOnClickParams* params);
    void OnABClicked(MOnClickParams* params);
    void OnCopyClicked(MOnClickParams* params);
    void OnPasteClicked(MOnClickParams* params);
    void OnChannelModeMenuClosed(MOnNotifyParams* params);
    void OnSlotSelected(MOnNotifyParams* params);
    void OnMorphClicked(MOnClickParams* params);
    void OnMIDIClicked(MOnClickParams* params);
    void OnRandomClicked(MOnItemParams<MCaptionButton*>* params);
    void OnSettingsClicked(MOnItemParams<MCaptionButton*>* params);

    MVantrelAudioEffectPlugin& fPlugin;
    MControl* fEditor;
    MContainer* fContainer = nullptr;
    MButton* fChannelMode = nullptr;
    MSelector* fSlots = nullptr;
    // The last menu opened; a new one replaces it.
    std::unique_ptr<MMenu> fChannelModeMenu;
};
