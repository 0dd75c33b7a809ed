#pragma once
// The plug-in object's editor over a window of the window manager: the
// root control the main editor is built into, and the operations the
// plug-in object and the format adapters ask of an editor.

#include <memory>

#include "plugin/MAudioPluginEditorControl.h"

class MControl;
class MMainEditor;
class MPanel;

class MEditorWindow : public MAudioPlugin::MEditor {
public:
    explicit MEditorWindow(MAudioPlugin& plugin);
    ~MEditorWindow() override;

    MControl& GetRoot() const noexcept;
    // The editor whose root the control is; null for any other control.
    static MEditorWindow* OfRoot(MControl& control) noexcept;
    // The built contents of the current opening (null before the build).
    MMainEditor* GetMainEditor() const noexcept { return fMainEditor.get(); }
    void SetMainEditor(std::unique_ptr<MMainEditor> editor);

    void SetSize(const MEditorSize& size) override;
    void Refresh() override;
    MEditorSize GetDisplayedSize() override;
    MEditorSize GetNormalSize() override;
    void PrepareWindow() override;
    void AttachToHostView(void* view) override;
    void SnapshotWindow() override;
    void* GetNativeView() override;
    void Show() override;
    void CloseWindow() override;
    void SetHelpFlags(int32_t flags) override;
    MEditorSize ComputeMinimalSizes() override;
    void LinkToParent() override;
    bool SetLaidOut(bool laidOut) override;
    void DeleteChildren() override;
    void Relayout() override;
    bool IsDocumentationMode() override;
    MString GetHelp() override;
    void SetHelp(const MString& help) override;
    void SetUseParentHelp(bool on) override;
    std::unique_ptr<MSubEditorDocumentation> GetDocumentation(void* context) override;

private:
    std::unique_ptr<MPanel> fRoot;
    std::unique_ptr<MMainEditor> fMainEditor;
};
