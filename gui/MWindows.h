#pragma once
// The window manager, one per process: the open windows, the default style,
// the window system and the process-wide window settings. This is the part
// the GUI core needs; the rest (GPU settings, configuration, the module
// timer's invalidators) grows with the window system.

#include <cstdint>

#include "core/MList.h"
#include "core/MObject.h"
#include "core/MString.h"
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
    // window manager: another library's manager becomes the process's one
    // (the module service "MWindowsConfiguration").
    static void Install(MWindows* windows) noexcept;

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

    // 0 "Disabled", 1 "Full GPU acceleration", 2 "Basic GPU acceleration":
    // the process-wide GPU level (GetGPULevel).
    int32_t GetGPUMode() const noexcept { return GetGPULevel(); }
    void SetGPUMode(int32_t mode) noexcept { SetGPULevel(mode); }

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

    // --- window manager: the process-wide GPU level and "GPU.xml" ---------------
    // The GPU level of the windows created from now on; 0 at process start
    // here (software painting until "GPU.xml" asks for the GPU).
    static int32_t GetGPULevel() noexcept;
    static void SetGPULevel(int32_t level) noexcept;
    // A failed GPU set-up: level 0 for the rest of the process, and "GPU.xml"
    // is no longer read.
    static void FallBackToSoftware() noexcept;
    static bool HasFallenBackToSoftware() noexcept;
    // Forgets the fallback, as a new process would (tests).
    static void ClearSoftwareFallback() noexcept;
    // "GPU.xml" in the user data folder.
    MString GetGPUSettingsPath() const;
    // Reads "Enable", "EnablePluginKeyboardInput", "Doc" and, with "Doc" set,
    // "GenerateScreenshots" and "GenerateDocumentation", each stored as it is
    // read; a missing or unreadable file or a value that is not a number ends
    // the reading and keeps what was stored. A level outside 0..2 keeps the
    // level. Nothing after a fallback to software.
    void ReadGPUSettings(const MString& path);
    // Writes "Enable" and "EnablePluginKeyboardInput" into the file, keeping
    // its other attributes; a failure to write passes on.
    void WriteGPUSettings(const MString& path) const;
    // The outcome of the GPU settings window closed with the box of a level
    // checked (-1: none): false, and nothing changes, for none or the level
    // already set; else the level changes, "GPU.xml" is written and message
    // gets the text to show.
    bool ApplyGPUSettingsChoice(int32_t checkedLevel, const MString& path, MString* message);
    bool IsGenerateScreenshots() const noexcept { return fGenerateScreenshots; }
    bool IsGenerateDocumentation() const noexcept { return fGenerateDocumentation; }

private:
    MWindowSystem* fWindowSystem;
    MStyle* fDefaultStyle;
    MPointerList<MControl> fWindows;
    MLock fInvalidatorLock;
    MPointerList<MControlInvalidator> fInvalidators; // guarded by fInvalidatorLock
    void* fTimer = nullptr; // the main loop's timer of the window tick
    MControl* fDragSource = nullptr;
    MControl* fFlushingWindow = nullptr;
    const MModule* fModule = nullptr;
    int32_t fOverrideCursor = -1;
    bool fCloseWhenDeactivated = false;
    bool fDocumentationMode = false;
    bool fPluginKeyboardInput = true;
    bool fTabletMode = false;
    bool fGenerateScreenshots = false;
    bool fGenerateDocumentation = false;
};
