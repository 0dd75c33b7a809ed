#pragma once
// The module class between MModule and the product's module: it publishes
// the window services and runs the 25 ms module timer, whose tick runs the
// global deferred event queue on the main thread. The window manager is
// made by the GUI when the first editor needs it; until then (and in a
// process without a GUI) there is none, which is a valid state: the tick
// then only runs the queue.

#include "core/MTimer.h"
#include "io/MModule.h"

class MString;
class MStyle;
class MWindows;

class MWindowsModule : public MModule, public MTimer {
public:
    static constexpr int32_t kTickMilliseconds = 25;

    MWindowsModule();
    ~MWindowsModule() override;

    // MModule::Initialize, then the services "MWindowsConfiguration",
    // "MWindowsCreateStyle" and "MWindowsRegisterStyle", then the timer; the
    // first-run wizard and the product's own style settings are switched on.
    void Initialize() override;
    // MModule::DLLLoaded, then, when a window manager exists, hands it to
    // the loaded library through its "MWindowsConfiguration".
    void DLLLoaded(MDynamicLibrary& library) override;
    // The module tick (MRunModuleTick), stepping the windows when a window
    // manager exists.
    void OnTimer() override;

    // Takes the window manager of the first argument as the process's when
    // there is none yet (a loaded library shares its loader's); returns 0.
    virtual int32_t WindowsConfiguration(MServiceArgument* arguments);
    // "MWindowsCreateStyle": the first argument is the style's name (a C
    // text); the style CreateStyle made, or null, goes back in the second
    // argument. Answers 0.
    virtual int32_t WindowsCreateStyle(MServiceArgument* arguments);
    // "MWindowsRegisterStyle": RegisterStyle with whether the first argument
    // is set. Answers 0.
    virtual int32_t WindowsRegisterStyle(MServiceArgument* arguments);
    // A style by name for another library of the process; this module makes
    // none.
    virtual MStyle* CreateStyle(const MString& name);
    // This module has no style to register.
    virtual void RegisterStyle(bool on);

    // Set when this module made the window manager (MWindows::CreateInstance):
    // the module's end then destroys it. A manager another library installed
    // is not ours to delete.
    bool OwnsWindowManager() const noexcept { return fOwnsWindowManager; }
    void SetOwnsWindowManager(bool owns) noexcept { fOwnsWindowManager = owns; }

private:
    bool fOwnsWindowManager = false;
};

// The process's window manager, or null (the state at load).
MWindows* MGetWindowManager() noexcept;
void MSetWindowManager(MWindows* manager) noexcept;
// Called each time the process gets a window manager where it had none (on
// the thread that sets it; it must not throw): what waited for windows to
// tell the user (the presets' damage notices) can be told now.
void MSetWindowManagerArrivalHook(void (*arrived)()) noexcept;
// The window manager's start-up switches, process-wide and on from the
// module's start-up: the first-run style wizard is due (cleared once style
// settings load, and in a host that must not show it), and the product's
// own style settings file comes before the shared one.
bool MIsFirstRunWizardDue() noexcept;
void MSetFirstRunWizardDue(bool due) noexcept;
bool MIsProductStyleSettings() noexcept;
void MSetProductStyleSettings(bool on) noexcept;
// How the module tick steps every open window; installed by the GUI.
void MSetWindowStepper(void (*step)(MWindows* manager)) noexcept;
// How the module destroys a window manager it owns; installed by the GUI.
void MSetWindowManagerDestroyer(void (*destroy)(MWindows* manager)) noexcept;
// How the module releases the GPU objects all windows share (the shared
// OpenGL context) once its window manager is gone; installed by the GUI
// when it makes them.
void MSetSharedGraphicsReleaser(void (*release)()) noexcept;
