/*
 * Shows the plug-in object's editor inside the AAX host's view. CreateViewContents links this
 * object to its adapter once and has the plug-in object create its editor. CreateViewContainer
 * runs it first, then embeds that editor in the host's NSView. DeleteViewContainer only marks the
 * editor hidden, while the destructor unlinks and destroys it. Reads of the editor happen under
 * the plug-in object's editor lock.
 */
#include "formats/aax/MAAXGUI.h"

#include "core/MException.h"
#include "core/MSynchronizer.h"
#include "formats/aax/MAudioPluginAAXAdapter.h"
#include "io/MModule.h"
#include "plugin/MAudioPlugin.h"

AAX_CEffectGUI* MAAXGUI::Create()
{
    return MEntryPoint(
        "MAAXGUI::Create",
        []() -> AAX_CEffectGUI* {
            EnsureModuleInstance();
            return new MAAXGUI();
        },
        static_cast<AAX_CEffectGUI*>(nullptr));
}

MAAXGUI::~MAAXGUI()
{
    MEntryPoint("MAAXGUI::~MAAXGUI", [&] {
        if (fAdapter != nullptr) {
            // The link is cleared before the editor is destroyed; once the adapter has called
            // ForgetAdapter, fAdapter is null and nothing here runs.
            fAdapter->SetEditorLink(nullptr);
            fAdapter->GetPlugin()->DestroyEditor();
        }
    });
}

AAX_Result MAAXGUI::GetViewSize(AAX_Point* size) const
{
    if (fAdapter == nullptr || size == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    return MEntryPoint(
        "MAAXGUI::GetViewSize",
        [&]() -> AAX_Result {
            MAudioPlugin& plugin = *fAdapter->GetPlugin();
            MLockGuard lock(plugin.GetEditorLock());
            // Without a window manager there is no editor, so no view to size.
            MAudioPluginEditor* editor = plugin.GetEditor();
            if (editor == nullptr)
                return AAX_ERROR_NULL_OBJECT;
            const MEditorSize shown = editor->GetDisplayedSize();
            size->horz = static_cast<float>(shown.width);
            size->vert = static_cast<float>(shown.height);
            return AAX_SUCCESS;
        },
        AAX_ERROR_NULL_OBJECT);
}

void MAAXGUI::CreateViewContents()
{
    MEntryPoint("MAAXGUI::CreateViewContents", [&] {
        // Already linked: a second call, such as the one CreateViewContainer makes, changes
        // nothing.
        if (fAdapter != nullptr)
            return;
        // The host's effect-parameters object must be this library's adapter; any other object
        // leaves the GUI unlinked, and the later calls then do nothing.
        auto* adapter = dynamic_cast<MAudioPluginAAXAdapter*>(GetEffectParameters());
        if (adapter == nullptr)
            return;
        fAdapter = adapter;
        adapter->SetEditorLink(this);
        adapter->GetPlugin()->CreateEditor();
    });
}

void MAAXGUI::CreateViewContainer()
{
    MEntryPoint("MAAXGUI::CreateViewContainer", [&] {
        CreateViewContents();
        AAX_IViewContainer* container = GetViewContainer();
        void* view = container != nullptr ? container->GetPtr() : nullptr;
        // Only an NSView container is embedded; other container types leave the editor unattached.
        if (fAdapter == nullptr || view == nullptr || container->GetType() != AAX_eViewContainer_Type_NSView)
            return;
        MAudioPlugin& plugin = *fAdapter->GetPlugin();
        MLockGuard lock(plugin.GetEditorLock());
        MAudioPluginEditor* editor = plugin.GetEditor();
        if (editor == nullptr)
            return;
        plugin.PrepareEditorWindow();
        editor->AttachToHostView(view);
        editor->SnapshotWindow();
        plugin.SetEditorShown(true);
        editor->Show();
    });
}

void MAAXGUI::DeleteViewContainer()
{
    MEntryPoint("MAAXGUI::DeleteViewContainer", [&] {
        // The editor stays alive for a later CreateViewContainer: only its shown flag is cleared,
        // and only once it has been prepared.
        if (fAdapter != nullptr && fAdapter->GetPlugin()->IsEditorPrepared())
            fAdapter->GetPlugin()->SetEditorShown(false);
    });
}
