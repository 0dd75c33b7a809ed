#pragma once
// What the plug-in object's long commands (the output-gain computation, the
// benchmark) show the user. The plug-in library knows no GUI: the editor
// library registers one implementation for the process. Without one nothing
// is shown, and waits are plain sleeps. Main thread only.

#include <cstdint>
#include <memory>

class MAudioPlugin;
class MString;

class MPluginProgress {
public:
    virtual ~MPluginProgress() = default;
    // Throws "Processing has been cancelled." once the user cancelled.
    virtual void SetProgress(double value) = 0;
    virtual void CheckCancelled() = 0;
};

class MPluginUserInterface {
public:
    virtual ~MPluginUserInterface() = default;
    virtual void SetWaitCursor(bool on) = 0;
    // A progress window over the plug-in's editor, shown; caption translated
    // by the implementation.
    virtual std::unique_ptr<MPluginProgress> OpenProgress(MAudioPlugin& plugin, const MString& caption,
                                                          double minimum, double maximum) = 0;
    // The main thread waits while the host's blocks go on.
    virtual void Sleep(int32_t milliseconds) = 0;
    // markup: STML text; caption translated by the implementation.
    virtual void ShowInformation(MAudioPlugin& plugin, const MString& markup, const MString& caption) = 0;
    // An error box with the message text and no caption of its own.
    virtual void ShowError(MAudioPlugin& plugin, const MString& message) = 0;
    // The same box once a window of ours shows on the screen, from the
    // pump: what a host's call found is never told inside it or before the
    // host shows its window. Here at once.
    virtual void ShowErrorWhenShown(MAudioPlugin& plugin, const MString& message) { ShowError(plugin, message); }
    // The width of the main screen as the window manager keeps it; 0 while
    // there is no window manager.
    virtual int32_t GetScreenWidth() { return 0; }
};

// Never null: without a registered implementation, one that shows nothing.
MPluginUserInterface& MGetPluginUserInterface() noexcept;
// Not owned; null goes back to showing nothing.
void MSetPluginUserInterface(MPluginUserInterface* userInterface) noexcept;

// The wait cursor for a scope.
class MPluginWaitCursor {
public:
    MPluginWaitCursor() { MGetPluginUserInterface().SetWaitCursor(true); }
    ~MPluginWaitCursor() { MGetPluginUserInterface().SetWaitCursor(false); }
    MPluginWaitCursor(const MPluginWaitCursor&) = delete;
    MPluginWaitCursor& operator=(const MPluginWaitCursor&) = delete;
};
