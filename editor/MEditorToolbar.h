#pragma once
// The maker's toolbar in the main editor: the channel-mode button with the
// mode's short name, A/B between the last two settings slots, and copy and
// paste of the plug-in's settings through the clipboard. Main thread.

#include "core/MEvent.h"

class MButton;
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

    MButton* GetChannelModeButton() const noexcept { return fChannelMode; }

private:
    void OnChannelModeClicked(MOnClickParams* params);
    void OnABClicked(MOnClickParams* params);
    void OnCopyClicked(MOnClickParams* params);
    void OnPasteClicked(MOnClickParams* params);

    MVantrelAudioEffectPlugin& fPlugin;
    MButton* fChannelMode = nullptr;
};
