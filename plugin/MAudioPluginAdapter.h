#pragma once

#include <cstdint>

struct MMIDIEvent;

// An editor size in pixels.
struct MEditorSize {
    int32_t width = 0;
    int32_t height = 0;
};

// The host side of a plug-in object: each format adapter implements these
// six callbacks, through which the object answers the host. The adapter owns
// the object and is never deleted through this interface.
class MAudioPluginAdapter {
public:
    // The host is told the new value (0..1) of one parameter.
    virtual void SendAutomation(int32_t index, double value) = 0;
    // The host is told every parameter's value.
    virtual void SendAllAutomation() = 0;
    // The host's own bypass switch follows the plug-in's.
    virtual void SendBypassAutomation(bool bypass) = 0;
    // The event goes to the host's MIDI output.
    virtual void GenerateMIDIEvent(const MMIDIEvent& event) = 0;
    // The latency changed; the adapter reads it back through GetLatency.
    virtual void ReportLatency() = 0;
    // True when the host accepted the size.
    virtual bool ChangeEditorSize(const MEditorSize& size) = 0;

protected:
    MAudioPluginAdapter() = default;
    ~MAudioPluginAdapter() = default;
};

// The editor as the plug-in object sees it: the GUI library derives the
// real editor control from it. Without a window manager there is none.
class MAudioPluginEditor {
public:
    virtual ~MAudioPluginEditor() = default;
    virtual void SetSize(const MEditorSize& size) = 0;
    // Re-lays out and repaints after the settings changed.
    virtual void Refresh() = 0;

    // The window's size as a host shows it: the collapsed size when the
    // window is collapsed and has one, else its normal size.
    virtual MEditorSize GetDisplayedSize() { return {}; }
    // Creates the native window, hidden and without a parent.
    virtual void PrepareWindow() {}
    // Embeds the window in the host's view; the view is opaque here (an X11
    // window id on Linux).
    virtual void AttachToHostView(void*) {}
    virtual void Show() {}
    // Closes the window, detaches it from the host's view and releases the
    // native window; the editor and its contents stay.
    virtual void CloseWindow() {}
};
