#pragma once
// The window manager, one per process: the open windows, the default style,
// the window system and the process-wide window settings. This is the part
// the GUI core needs; the rest (GPU settings, configuration, the module
// timer's invalidators) grows with the window system.

#include <cstdint>

#include "core/MList.h"
#include "core/MObject.h"

class MControl;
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

    int32_t GetOverrideCursor() const noexcept { return fOverrideCursor; }
    void SetOverrideCursor(int32_t cursor) noexcept { fOverrideCursor = cursor; }
    MControl* GetDragSource() const noexcept { return fDragSource; }
    void SetDragSource(MControl* control) noexcept { fDragSource = control; }
    // What new windows copy into their close-when-deactivated flag.
    bool GetCloseWhenDeactivated() const noexcept { return fCloseWhenDeactivated; }
    void SetCloseWhenDeactivated(bool on) noexcept { fCloseWhenDeactivated = on; }
    bool IsDocumentationMode() const noexcept { return fDocumentationMode; }
    bool IsPluginKeyboardInputEnabled() const noexcept { return fPluginKeyboardInput; }
    bool IsTabletMode() const noexcept { return fTabletMode; }
    void SetTabletMode(bool on) noexcept { fTabletMode = on; }

private:
    MWindowSystem* fWindowSystem;
    MStyle* fDefaultStyle;
    MPointerList<MControl> fWindows;
    MControl* fDragSource = nullptr;
    int32_t fOverrideCursor = -1;
    bool fCloseWhenDeactivated = false;
    bool fDocumentationMode = false;
    bool fPluginKeyboardInput = true;
    bool fTabletMode = false;
};
