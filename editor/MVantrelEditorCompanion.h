#pragma once
// The maker's plug-in's editor objects that outlive one editor: the
// settings menu (its style, mode and reset actions rebuild the editor), the
// contact menu behind the caption's information button, the plug-in's own
// presets and the documentation screenshot generator. Made at the first
// editor build, owned by the plug-in object. Main thread.

#include <memory>

#include "plugin/MPluginEditorCompanion.h"

class MAudioPluginContactMenu;
class MControl;
class MDocumentationContext;
class MPluginPresets;
class MScreenshotGenerator;
class MSettingsMenu;
class MVantrelAudioEffectPlugin;

class MVantrelEditorCompanion : public MPluginEditorCompanion {
public:
    // The plug-in's companion, made on first use.
    static MVantrelEditorCompanion& Of(MVantrelAudioEffectPlugin& plugin);

    explicit MVantrelEditorCompanion(MVantrelAudioEffectPlugin& plugin);
    ~MVantrelEditorCompanion() override;
    void EditorWindowClosing() override;

    // At each editor build, first in the caption: the presets bar of the
    // plug-in's own presets (when the plug-in enables it), whose windows
    // the editor owns.
    void AddPresetsBar(MControl* editor);
    // At each editor build, after the settings caption button: the contact
    // menu takes the plug-in's texts and adds the information button.
    void AddInfoButton(MControl* editor);
    // At the end of each editor build: the online exchange switch reaches the
    // plug-in's presets, and in the documentation mode with a generate
    // switch on, the screenshot generator starts (once per plug-in).
    void OnEditorBuilt();
    // In a documentation run: a settings window made for the run, written
    // as a sub-window and deleted again.
    void DocumentSettingsWindow(MDocumentationContext* context);

    MSettingsMenu& GetSettingsMenu() noexcept { return *fSettingsMenu; }
    // Tests put a menu of their own in (one that records its boxes).
    void SetSettingsMenu(std::unique_ptr<MSettingsMenu> menu);
    MAudioPluginContactMenu& GetContactMenu() noexcept { return *fContactMenu; }
    MPluginPresets& GetPresets() noexcept { return *fPresets; }
    // Null until the documentation mode started it.
    MScreenshotGenerator* GetScreenshotGenerator() const noexcept { return fScreenshots.get(); }

    // The open editor's window, or null.
    static MControl* FindEditorWindow(MVantrelAudioEffectPlugin& plugin);
    // The open editor's channel-mode button shows the current mode.
    static void UpdateChannelModeButton(MVantrelAudioEffectPlugin& plugin);

private:
    class MScreenshotTarget;

    MVantrelAudioEffectPlugin& fPlugin;
    std::unique_ptr<MPluginPresets> fPresets;
    std::unique_ptr<MAudioPluginContactMenu> fContactMenu;
    std::unique_ptr<MSettingsMenu> fSettingsMenu;
    std::unique_ptr<MScreenshotTarget> fScreenshotTarget;
    std::unique_ptr<MScreenshotGenerator> fScreenshots;
};
