#pragma once

#include <cstdint>
#include <memory>

#include "core/MString.h"
#include "plugin/MSubEditors.h"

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
    // The size the window has when neither maximised nor collapsed.
    virtual MEditorSize GetNormalSize() { return {}; }
    // Creates the native window, hidden and without a parent.
    virtual void PrepareWindow() {}
    // Embeds the window in the host's view; the view is opaque here (an X11
    // window id on Linux).
    virtual void AttachToHostView(void*) {}
    // Recomputes the window's layout for display once it is attached.
    virtual void SnapshotWindow() {}
    // The native view the window system made for the window (made on the
    // first request), which a host embeds; null when there is none.
    virtual void* GetNativeView() { return nullptr; }
    virtual void Show() {}
    // Closes the window, detaches it from the host's view and releases the
    // native window; the editor and its contents stay.
    virtual void CloseWindow() {}

    // Preparing an opening: an editor opened again starts without the
    // hidden, collapsed or in-progress state of its previous opening.
    virtual void ResetOpeningState() {}
    virtual void SetHelpFlags(int32_t /*flags*/) {}
    // The smallest size its contents fit in.
    virtual MEditorSize ComputeMinimalSizes() { return {}; }
    // Marks the size as taken from the stored default size.
    virtual void MarkDefaultSized() {}
    // Links the control to its parent (none: a top-level window).
    virtual void LinkToParent() {}
    // Cleared while contents are built, so that refreshes made while
    // controls are added do not re-lay out the window one control at a
    // time. Returns the previous value.
    virtual bool SetLaidOut(bool laidOut) { return laidOut; }
    // Rebuilding in place: children and layouts go, registered items are
    // forgotten, the rebuilt contents are laid out again.
    virtual void DeleteChildren() {}
    virtual void ClearRegisteredItems() {}
    virtual void Relayout() {}

    // --- The window manager's documentation mode ---------------------------
    virtual bool IsDocumentationMode() { return false; }
    // The window's own help text.
    virtual MString GetHelp() { return MString(); }
    virtual void SetHelp(const MString&) {}
    // Off: the window shows its own help, not its parent's.
    virtual void SetUseParentHelp(bool) {}
    // The run that the window's documentation walk handed its hook (the
    // walk's context), or null when there is none.
    virtual std::unique_ptr<MSubEditorDocumentation> GetDocumentation(void*) { return nullptr; }
};

// Rebuilds a plug-in's editor in place (CreateEditor with reopen) when the
// window manager changed the zoom or style to fit the screen. Lives for one
// screen-fit check.
class MAudioPluginEditorModeHandler {
public:
    explicit MAudioPluginEditorModeHandler(class MAudioPlugin& plugin) : fPlugin(plugin) {}
    void Invoke();

private:
    class MAudioPlugin& fPlugin;
};

// What an editor's first opening asks of the process's window manager: the
// screen-fit check, which runs once per process. The window manager of the
// GUI installs it; without one nothing is checked.
class MEditorScreenFit {
public:
    virtual ~MEditorScreenFit() = default;
    // The process-wide setting.
    virtual bool IsEnabled() = 0;
    // May change the zoom or style and call the handler; answers true when
    // it changed the editor.
    virtual bool EnsureWindowFitsTheScreen(MAudioPluginEditor& editor, int32_t mode, int32_t low, int32_t high,
                                           MAudioPluginEditorModeHandler& handler) = 0;
    // Runs of the check in this process.
    int32_t fRunCount = 0;
};

MEditorScreenFit* MGetEditorScreenFit() noexcept;
void MSetEditorScreenFit(MEditorScreenFit* screenFit) noexcept;
