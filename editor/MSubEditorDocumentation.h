#pragma once
// The documentation run's side of the bridge's sub-editors: writes each
// sub-editor window (a GUI window) into the run's context as a sub-window
// under its title, and, for the editor window's own walk, the editor once
// more, the preset selector and the plug-in settings window. Main thread
// only.

#include "plugin/MSubEditors.h"

class MAudioEffectPluginToAudioPluginAdapter;
class MControl;
class MDocumentationContext;

class MSubEditorDocumentationWriter final : public MSubEditorDocumentation {
public:
    // plugin and editor (the editor's window) are needed by the editor's
    // own steps only; without them those write nothing.
    explicit MSubEditorDocumentationWriter(MDocumentationContext& context,
                                           MAudioEffectPluginToAudioPluginAdapter* plugin = nullptr,
                                           MControl* editor = nullptr)
        : fContext(context), fPlugin(plugin), fEditor(editor)
    {
    }

    // The window manager's documentation switch.
    bool IsEnabled() override;
    // Throws "The sub-editor is no window." for a window that is no control.
    void WriteSubWindow(MSubEditorWindow& window, const MString& title) override;
    void WriteEditor(const MString& title) override;
    void WritePresetSelector() override;
    // Nothing for a plug-in that is not the maker's.
    void WriteSettingsWindow() override;

private:
    void WriteHeading(const MString& title);

    MDocumentationContext& fContext;
    MAudioEffectPluginToAudioPluginAdapter* fPlugin;
    MControl* fEditor;
};
