/*
 * Links the editor control to its plug-in. The MEditor methods forward placement, state resets,
 * documentation and size requests to the plug-in or its adapter, and the module tick drives
 * ProcessUpdate while the editor is shown. Two process-wide pointers hold the GUI's editor builder
 * and its screen-fit check; both are null until set.
 */
#include "plugin/MAudioPluginEditorControl.h"

#include "core/MTimer.h"
#include "io/MModule.h"
#include "plugin/MEditorBuilder.h"

MAudioPlugin::MEditor::MEditor(MAudioPlugin& plugin) : fPlugin(plugin)
{
    // The library module's 25 ms tick; without a module nothing updates.
    if (auto* moduleTimer = dynamic_cast<MTimer*>(MGetModule()))
        moduleTimer->OnTick.AddHandler(this, &MEditor::OnModuleTick);
}

void MAudioPlugin::MEditor::UpdatePlacement()
{
    fPlugin.OnEditorPlacement();
}

void MAudioPlugin::MEditor::RequestSize(const MEditorSize& size)
{
    // Without an adapter the request is dropped; whether the host accepted the size is not checked
    // here.
    if (MAudioPluginAdapter* adapter = fPlugin.GetAdapter())
        adapter->ChangeEditorSize(size);
}

void MAudioPlugin::MEditor::ResetState()
{
    fPlugin.OnEditorResetState();
}

void MAudioPlugin::MEditor::GenerateDocumentation(void* arguments)
{
    fPlugin.OnEditorDocumentation(arguments);
}

// Called on every tick, but does work only while the editor is shown.
void MAudioPlugin::MEditor::OnModuleTick(MOnNotifyParams*)
{
    if (fPlugin.IsEditorShown())
        fPlugin.ProcessUpdate();
}

void MAudioPluginEditorModeHandler::Invoke()
{
    // true: the editor is rebuilt in place with reopen.
    fPlugin.CreateEditor(true);
}

namespace {
MEditorScreenFit* gScreenFit = nullptr;
MEditorBuilder* gEditorBuilder = nullptr;
}  // namespace

MEditorBuilder* MGetEditorBuilder() noexcept
{
    return gEditorBuilder;
}

void MSetEditorBuilder(MEditorBuilder* builder) noexcept
{
    gEditorBuilder = builder;
}

MEditorScreenFit* MGetEditorScreenFit() noexcept
{
    return gScreenFit;
}

void MSetEditorScreenFit(MEditorScreenFit* screenFit) noexcept
{
    gScreenFit = screenFit;
}
