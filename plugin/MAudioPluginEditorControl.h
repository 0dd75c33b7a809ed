#pragma once
// The editor control every editor of the framework derives from: it knows
// its plug-in, passes placement, state resets, documentation and size
// requests made inside the editor to it, and updates it every module tick
// (25 ms) while the editor is shown.

#include "core/MEvent.h"
#include "plugin/MAudioPlugin.h"

class MAudioPlugin::MEditor : public MAudioPluginEditor, public MEventTarget {
public:
    explicit MEditor(MAudioPlugin& plugin);
    // Leaving the module timer's event comes with the target's end.
    ~MEditor() override = default;

    MAudioPlugin& GetPlugin() const noexcept { return fPlugin; }

    // The control's own placement update, then the plug-in's.
    virtual void UpdatePlacement();
    // A size asked for inside the editor goes to the host through the adapter.
    virtual void RequestSize(const MEditorSize& size);
    // The control's own state reset, then the plug-in's.
    virtual void ResetState();
    // The plug-in documents the editor instead of the control.
    virtual void GenerateDocumentation(void* arguments);

private:
    void OnModuleTick(MOnNotifyParams* params);

    MAudioPlugin& fPlugin;
};
