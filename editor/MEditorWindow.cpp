#include "editor/MEditorWindow.h"

#include "editor/MMainEditor.h"
#include "editor/MSubEditorDocumentation.h"

#include "gui/MControl.h"
#include "gui/MWindows.h"
#include "plugin/MAudioEffectPluginToAudioPluginAdapter.h"
#include "gui/controls/MStatic.h"
#include "plugin/MVantrelAudioEffectPlugin.h"

namespace {

// The editor's top control: its placement, its state reset and its
// documentation also reach the plug-in, through the editor.
class MEditorRootPanel final : public MPanel {
public:
    explicit MEditorRootPanel(MAudioPlugin::MEditor& editor) : MPanel(nullptr, "Editor", true), fEditor(editor) {}
    MAudioPlugin::MEditor& GetEditor() const noexcept { return fEditor; }
    // Once the controls under it are placed too: the plug-in reads their sizes.
    void PlacementDone() override { fEditor.UpdatePlacement(); }
    void ResetState() override
    {
        MPanel::ResetState();
        fEditor.ResetState();
    }
    void GenerateDocCallback(MDocumentationContext* context) override
    {
        MPanel::GenerateDocCallback(context);
        fEditor.GenerateDocumentation(context);
    }

private:
    MAudioPlugin::MEditor& fEditor;
};

}  // namespace

MEditorWindow::MEditorWindow(MAudioPlugin& plugin)
    : MAudioPlugin::MEditor(plugin), fRoot(std::make_unique<MEditorRootPanel>(*this))
{
    fRoot->SetSize({plugin.fEditorSize.width, plugin.fEditorSize.height});
}

MEditorWindow::~MEditorWindow()
{
    if (auto* maker = dynamic_cast<MVantrelAudioEffectPlugin*>(&GetPlugin()))
        if (MPluginEditorCompanion* companion = maker->GetEditorCompanion())
            companion->EditorWindowClosing();
    // The controls go before the contents record their handlers live in.
    fRoot->DeleteChildren(0);
    fRoot->ClearCaptionButtons();
    fMainEditor.reset();
}

MEditorWindow* MEditorWindow::OfRoot(MControl& control) noexcept
{
    auto* root = dynamic_cast<MEditorRootPanel*>(&control);
    return root ? dynamic_cast<MEditorWindow*>(&root->GetEditor()) : nullptr;
}

void MEditorWindow::SetMainEditor(std::unique_ptr<MMainEditor> editor)
{
    fMainEditor = std::move(editor);
}

MControl& MEditorWindow::GetRoot() const noexcept
{
    return *fRoot;
}

void MEditorWindow::SetSize(const MEditorSize& size)
{
    if (size.width > 0 && size.height > 0) {
        fRoot->SetSize({size.width, size.height});
        return;
    }
    // Nothing requested: the built contents' own size, so that a host asking
    // for the rectangle before the first opening sizes its window right.
    const MVector2DT<int> current = fRoot->GetSize();
    if (current.x <= 0 || current.y <= 0) {
        const MEditorSize minimal = ComputeMinimalSizes();
        if (minimal.width > 0 && minimal.height > 0)
            fRoot->SetSize({minimal.width, minimal.height});
    }
}

void MEditorWindow::Refresh()
{
    if (fMainEditor)
        fMainEditor->FollowBypass();
    fRoot->Refresh();
}

MEditorSize MEditorWindow::GetDisplayedSize()
{
    const MVector2DT<int> size = fRoot->IsCollapsed() ? fRoot->GetCollapsedSize() : fRoot->GetSize();
    return {size.x, size.y};
}

MEditorSize MEditorWindow::GetNormalSize()
{
    // A collapsed window keeps its normal size beside the collapsed one.
    const MVector2DT<int> size = fRoot->GetSize();
    return {size.x, size.y};
}

void MEditorWindow::PrepareWindow()
{
    fRoot->CreateEditorWindow(0, true);
}

void MEditorWindow::AttachToHostView(void* view)
{
    fRoot->AttachToHostView(view, 0);
}

void MEditorWindow::SnapshotWindow()
{
    fRoot->PrepareWindowForDisplay();
}

void* MEditorWindow::GetNativeView()
{
    return nullptr;
}

void MEditorWindow::Show()
{
    fRoot->Show();
}

void MEditorWindow::CloseWindow()
{
    if (!fRoot->IsWindow())
        return;
    fRoot->HideWindow();
    fRoot->AttachToHostView(nullptr, 0);
}

void MEditorWindow::SetHelpFlags(int32_t flags)
{
    fRoot->SetHelpFlags(static_cast<uint8_t>(flags));
}

MEditorSize MEditorWindow::ComputeMinimalSizes()
{
    fRoot->ComputeMinimalSizes();
    const MVector2DT<int> size = fRoot->GetMinimalSize();
    return {size.x, size.y};
}

void MEditorWindow::LinkToParent() {}

bool MEditorWindow::SetLaidOut(bool laidOut)
{
    const bool before = fRoot->HasFlag(MControlFlag::LaidOut);
    fRoot->SetFlag(MControlFlag::LaidOut, laidOut);
    return before;
}

void MEditorWindow::DeleteChildren()
{
    // The caption's buttons go with the style's caption bar, which the
    // children's walk does not see: a focused one (the button that opened
    // the menu doing this rebuild) must not stay the window's focus.
    fRoot->SetFocusedControl(nullptr);
    fRoot->DeleteChildren(0);
    fRoot->DeleteLayouts();
    fRoot->ClearCaptionButtons();
    fMainEditor.reset();
}

void MEditorWindow::Relayout()
{
    fRoot->ComputeMinimalSizes();
    fRoot->UpdatePlacementRecursive();
}

bool MEditorWindow::IsDocumentationMode()
{
    MWindows* windows = MWindows::Get();
    return windows && windows->IsDocumentationMode();
}

MString MEditorWindow::GetHelp()
{
    return fRoot->GetHelp();
}

void MEditorWindow::SetHelp(const MString& help)
{
    fRoot->SetHelp(help);
}

void MEditorWindow::SetUseParentHelp(bool on)
{
    fRoot->SetFlag(MControlFlag::UseParentHelp, on);
}

std::unique_ptr<MSubEditorDocumentation> MEditorWindow::GetDocumentation(void* context)
{
    if (!context)
        return nullptr;
    return std::make_unique<MSubEditorDocumentationWriter>(
        *static_cast<MDocumentationContext*>(context),
        dynamic_cast<MAudioEffectPluginToAudioPluginAdapter*>(&GetPlugin()), fRoot.get());
}
