/*
 * Serves the host's request for a unit's editor view and the host's release of that view. The
 * request finds the adapter behind the unit, registers this factory with it, opens and shows the
 * editor, and remembers the view it handed over. The release acts only on that same view and marks
 * the editor hidden. The adapter and the factory point at each other, and each side drops the link
 * when it goes or when another factory replaces it.
 */
#include "formats/au/KestruneCocoaView.h"

#include "core/MException.h"
#include "core/MSynchronizer.h"
#include "formats/au/MAudioPluginAUAdapter.h"
#include "plugin/MAudioPlugin.h"

KestruneCocoaView::~KestruneCocoaView()
{
    // Unlinks only if the adapter still names this factory, since another factory may have taken
    // it over in the meantime.
    if (fAdapter != nullptr && fAdapter->GetViewFactory() == this)
        fAdapter->SetViewFactory(nullptr);
}

void* KestruneCocoaView::uiViewForAudioUnit(AudioUnit unit, NSSize)
{
    return MEntryPoint(
        "KestruneCocoaView::uiViewForAudioUnit",
        [&]() -> void* {
            // A repeated request first lets go of the previous adapter, so a unit from an earlier
            // request no longer points at this factory.
            if (fAdapter != nullptr && fAdapter->GetViewFactory() == this)
                fAdapter->SetViewFactory(nullptr);
            fView = nullptr;
            fAdapter = dynamic_cast<MAudioPluginAUAdapter*>(GetComponentInstanceStorage(unit));
            if (fAdapter == nullptr)
                return nullptr;
            fAdapter->SetViewFactory(this);
            // The factory is registered before the plug-in check, so a later release or teardown
            // still finds the link even when no view is made.
            if (fAdapter->GetPlugin() == nullptr)
                return nullptr;
            MAudioPlugin& plugin = *fAdapter->GetPlugin();
            if (!plugin.CreateEditor())
                return nullptr;
            MLockGuard lock(plugin.GetEditorLock());
            MAudioPluginEditor* editor = plugin.GetEditor();
            if (editor == nullptr)
                return nullptr;
            plugin.PrepareEditorWindow();
            editor->SnapshotWindow();
            void* view = editor->GetNativeView();
            // No view to hand over: the editor is not reported open.
            if (view == nullptr)
                return nullptr;
            plugin.SetEditorShown(true);
            editor->Show();
            fView = view;
            return view;
        },
        static_cast<void*>(nullptr));
}

void KestruneCocoaView::viewReleased(void* view)
{
    MEntryPoint("KestruneCocoaView::viewReleased", [&] {
        // A release of any other view, or one that comes after ForgetAdapter cleared fView, is
        // ignored.
        if (view == nullptr || view != fView || fAdapter == nullptr || fAdapter->GetPlugin() == nullptr)
            return;
        fView = nullptr;
        MAudioPlugin& plugin = *fAdapter->GetPlugin();
        if (plugin.IsEditorPrepared())
            plugin.SetEditorShown(false);
    });
}
