#pragma once
// The MIDI settings window as the plug-in object's sub-editor opener sees it,
// and the factory that makes it. The factory makes the controller window
// and hands every other kind to the factory installed before it.

#include "plugin/MSubEditors.h"

#include <memory>

class MControllerEditor;

class MControllerEditorWindow : public MSubEditorWindow {
public:
    explicit MControllerEditorWindow(std::unique_ptr<MControllerEditor> window);
    ~MControllerEditorWindow() override;

    void SetOwnerWindow(MAudioPluginEditor* owner) override;
    void Show() override;
    void Hide() override;

    MControllerEditor& GetWindow() const { return *fWindow; }

private:
    struct CloseListener;

    std::unique_ptr<MControllerEditor> fWindow;
    std::unique_ptr<CloseListener> fListener;
};

// Installs the factory once; the factory installed before keeps the other
// kinds of window.
void MInstallControllerEditorFactory();
