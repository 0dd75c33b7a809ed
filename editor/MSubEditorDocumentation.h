#pragma once
// The documentation run's side of the bridge's sub-editors: writes each
// sub-editor window (a GUI window) into the run's context as a sub-window
// under its title. Main thread only.

#include "plugin/MSubEditors.h"

class MDocumentationContext;

class MSubEditorDocumentationWriter final : public MSubEditorDocumentation {
public:
    explicit MSubEditorDocumentationWriter(MDocumentationContext& context) : fContext(context) {}

    // The window manager's documentation switch.
    bool IsEnabled() override;
    // Throws "The sub-editor is no window." for a window that is no control.
    void WriteSubWindow(MSubEditorWindow& window, const MString& title) override;

private:
    MDocumentationContext& fContext;
};
