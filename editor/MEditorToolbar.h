#pragma once
// The maker's toolbar in the main editor: the channel-mode button with the
// mode's short name and its menu, A/B between the last two settings slots, and copy and
// paste of the plug-in's settings through the clipboard. Main thread.

#include <cstdint>
#include <memory>

#include "core/MEvent.h"

class MButton;
class MMenu;
class MControl;
class MVantrelAudioEffectPlugin;
struct MOnClickParams;

class MEditorToolbar : public MEventTarget {
public:
    // The clipboard's data type and element name of the plug-in settings.
    static const char* const kSettingsType;

    // Builds the toolbar row at the top of the container.
    MEditorToolbar(MVantrelAudioEffectPlugin& plugin, MControl* container);
    ~MEditorToolbar() override;

    // The mode's short name on the channel-mode button; true when it changed.
    bool UpdateChannelModeButton();
    // Back to the previous slot (B before any slot change).
    void OnABButton();
    // Swallows every MException: nothing is shown.
    void CopySettingsToClipboard();
    // A clipboard without settings, or settings the plug-in refuses, leave
    // the settings as they were.
    void PasteSettingsFromClipboard();

    // The channel-mode menu: the twelve modes (ids 100 + mode), "Surround
    // settings" (10, only with surround support) and "Activate surround" (11).
    MMenu* BuildChannelModeMenu();
    // The choice of the menu: a mode prepares processing again and renews
    // the caption; -1 and unknown ids change nothing.
    void ChooseChannelModeItem(int64_t id);

    MButton* GetChannelModeButton() const noexcept { return fChannelMode; }
    MMenu* GetChannelModeMenu() const noexcept { return fChannelModeMenu.get(); }

private:
    void OnChannelModeClicked(MOnClickParams* params);
    void OnABClicked(MOnClickParams* params);
    void OnCopyClicked(MOnClickParams* params);
    void OnPasteClicked(MOnClickParams* params);
    void OnChannelModeMenuClosed(MOnNotifyParams* params);

    MVantrelAudioEffectPlugin& fPlugin;
    MButton* fChannelMode = nullptr;
    // The last menu opened; a new one replaces it.
    std::unique_ptr<MMenu> fChannelModeMenu;
};
