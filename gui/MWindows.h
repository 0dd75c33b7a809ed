#pragma once
// The window manager, one per process: the open windows, the default style,
// the window system and the process-wide window settings. This is the part
// the GUI core needs; the rest (GPU settings, configuration, the module
// timer's invalidators) grows with the window system.

#include <cstdint>

#include "core/MList.h"
#include "core/MObject.h"
#include "core/MSynchronizer.h"

class MControl;
class MModule;
class MControlInvalidator;
class MStyle;
class MWindowSystem;

class MWindows : public MObject {
public:
    // The manager becomes the process's one; the window system is
    // initialised with it. Neither style nor window system is owned.
    MWindows(MWindowSystem* windowSystem, MStyle* defaultStyle);
    ~MWindows() override;
    MWindows(const MWindows&) = delete;
    MWindows& operator=(const MWindows&) = delete;

    // The process's manager, or null before one is made.
    static MWindows* Get() noexcept;

    MWindowSystem* GetWindowSystem() const noexcept { return fWindowSystem; }
    MStyle* GetDefaultStyle() const noexcept { return fDefaultStyle; }
    void SetDefaultStyle(MStyle* style) noexcept { fDefaultStyle = style; }

    void AddWindow(MControl* window);
    // Nothing happens for a window not in the list.
    void RemoveWindow(MControl* window);
    const MPointerList<MControl>& GetWindows() const noexcept { return fWindows; }

    // The invalidators the window tick processes, under the manager's lock.
    void AddInvalidator(MControlInvalidator* invalidator);
    void RemoveInvalidator(MControlInvalidator* invalidator);
    // Makes every invalidator of a control that goes away inactive.
    void ForgetControl(MControl* control);
    // The window tick (every 25 ms on the GUI thread): the invalidators'
    // requests, then every window's dirty region to the window system.
    void OnTimer();

    // 0 "Disabled", 1 "Full GPU acceleration", 2 "Basic GPU acceleration".
    int32_t GetGPUMode() const noexcept { return fGPUMode; }
    void SetGPUMode(int32_t mode) noexcept { fGPUMode = mode; }

    int32_t GetOverrideCursor() const noexcept { return fOverrideCursor; }
    void SetOverrideCursor(int32_t cursor) noexcept { fOverrideCursor = cursor; }
    MControl* GetDragSource() const noexcept { return fDragSource; }
    void SetDragSource(MControl* control) noexcept { fDragSource = control; }
    // The module whose user data folder holds the windows' state files (null:
    // the process's own folder).
    const MModule* GetModule() const noexcept { return fModule; }
    void SetModule(const MModule* module) noexcept { fModule = module; }
    // The window whose queued messages are being delivered, or null.
    MControl* GetFlushingWindow() const noexcept { return fFlushingWindow; }
    void SetFlushingWindow(MControl* window) noexcept { fFlushingWindow = window; }
    void SetPluginKeyboardInputEnabled(bool on) noexcept { fPluginKeyboardInput = on; }
    // What new windows copy into their close-when-deactivated flag.
    bool GetCloseWhenDeactivated() const noexcept { return fCloseWhenDeactivated; }
    void SetCloseWhenDeactivated(bool on) noexcept { fCloseWhenDeactivated = on; }
    bool IsDocumentationMode() const noexcept { return fDocumentationMode; }
    void SetDocumentationMode(bool on) noexcept { fDocumentationMode = on; }
    bool IsPluginKeyboardInputEnabled() const noexcept { return fPluginKeyboardInput; }
    bool IsTabletMode() const noexcept { return fTabletMode; }
    void SetTabletMode(bool on) noexcept { fTabletMode = on; }

private:
    MWindowSystem* fWindowSystem;
    MStyle* fDefaultStyle;
    MPointerList<MControl> fWindows;
    MLock fInvalidatorLock;
    MPointerList<MControlInvalidator> fInvalidators; // guarded by fInvalidatorLock
    int32_t fGPUMode = 1;
    void* fTimer = nullptr; // the main loop's timer of the window tick
    MControl* fDragSource = nullptr;
    MControl* fFlushingWindow = nullptr;
    const MModule* fModule = nullptr;
    int32_t fOverrideCursor = -1;
    bool fCloseWhenDeactivated = false;
    bool fDocumentationMode = false;
    bool fPluginKeyboardInput = true;
    bool fTabletMode = false;
};
