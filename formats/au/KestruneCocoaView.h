#pragma once
// The Audio Unit view factory a host instantiates by the name the adapter
// reports: it opens the unit's editor and hands over the editor window's
// native view; the host's release of that view closes the editor window.

#include "platform/audiounit/AUCocoaUI.h"

class MAudioPluginAUAdapter;

class KestruneCocoaView : public AUCocoaUIBase {
public:
    KestruneCocoaView() = default;
    ~KestruneCocoaView() override;
    KestruneCocoaView(const KestruneCocoaView&) = delete;
    KestruneCocoaView& operator=(const KestruneCocoaView&) = delete;

    unsigned interfaceVersion() override { return 0; }
    const char* description() const noexcept { return " Cocoa View"; }
    // Creates the editor, prepares its window, lays it out, takes its view,
    // tells the plug-in object that its editor is open and shows it. Null
    // without an adapter, without an editor or without a view.
    void* uiViewForAudioUnit(AudioUnit unit, NSSize preferredSize) override;
    // The editor is no longer shown: its window closes (the editor stays).
    void viewReleased(void* view) override;

    // The adapter of the unit whose view was asked for, none before.
    MAudioPluginAUAdapter* GetAdapter() const noexcept { return fAdapter; }
    // The adapter is going (or another factory took it over): a later
    // release of the view does nothing.
    void ForgetAdapter() noexcept
    {
        fAdapter = nullptr;
        fView = nullptr;
    }

private:
    MAudioPluginAUAdapter* fAdapter = nullptr;
    void* fView = nullptr;
};
