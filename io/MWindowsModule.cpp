/*
 * Holds the process-wide window state in atomics and implements the module that drives it. The GUI
 * installs the manager and its callbacks (stepper, destroyer, shared-graphics releaser, arrival
 * hook) through the free setters, possibly from another thread than the one reading them. Each
 * timer tick runs StepWindows through MRunModuleTick. The destructor destroys the manager only
 * when this module owns it, then takes and runs the graphics releaser once, then stops the timer.
 * Libraries loaded later get the manager through their "MWindowsConfiguration" service, and this
 * module's own service adopts a manager only when the process has none.
 */
#include "io/MWindowsModule.h"

#include "core/MException.h"
#include "core/MString.h"
#include "io/MDynamicLibrary.h"

#include <atomic>

namespace {

// Null until the GUI or a loading library installs one; every access goes through load, store or
// exchange.
std::atomic<MWindows*> gWindowManager{nullptr};
std::atomic<void (*)(MWindows*)> gWindowStepper{nullptr};
std::atomic<void (*)(MWindows*)> gWindowManagerDestroyer{nullptr};
std::atomic<void (*)()> gSharedGraphicsReleaser{nullptr};
std::atomic<void (*)()> gWindowManagerArrived{nullptr};
// The module may start on a host's loading thread, the GUI reads them on
// the main thread.
std::atomic<bool> gFirstRunWizardDue{false};
std::atomic<bool> gProductStyleSettings{true};

void StepWindows(void*)
{
    // Each atomic is loaded once, and the step runs only when both a manager and a stepper are
    // installed, so without a GUI this does nothing.
    MWindows* manager = gWindowManager.load();
    void (*step)(MWindows*) = gWindowStepper.load();
    if (manager && step)
        step(manager);
}

}  // namespace

MWindows* MGetWindowManager() noexcept
{
    return gWindowManager.load();
}

void MSetWindowManager(MWindows* manager) noexcept
{
    // exchange returns the previous manager, so the hook fires only when null turns into a
    // manager; replacing one manager with another, or clearing it, does not call it.
    if (gWindowManager.exchange(manager) == nullptr && manager != nullptr)
        if (void (*arrived)() = gWindowManagerArrived.load())
            arrived();
}

void MSetWindowManagerArrivalHook(void (*arrived)()) noexcept
{
    gWindowManagerArrived.store(arrived);
}

bool MIsFirstRunWizardDue() noexcept
{
    return gFirstRunWizardDue.load();
}

void MSetFirstRunWizardDue(bool due) noexcept
{
    gFirstRunWizardDue.store(due);
}

bool MIsProductStyleSettings() noexcept
{
    return gProductStyleSettings.load();
}

void MSetProductStyleSettings(bool on) noexcept
{
    gProductStyleSettings.store(on);
}

void MSetWindowStepper(void (*step)(MWindows* manager)) noexcept
{
    gWindowStepper.store(step);
}

void MSetWindowManagerDestroyer(void (*destroy)(MWindows* manager)) noexcept
{
    gWindowManagerDestroyer.store(destroy);
}

void MSetSharedGraphicsReleaser(void (*release)()) noexcept
{
    gSharedGraphicsReleaser.store(release);
}

MWindowsModule::MWindowsModule() = default;

MWindowsModule::~MWindowsModule()
{
    MWindows* manager = MGetWindowManager();
    void (*destroy)(MWindows*) = gWindowManagerDestroyer.load();
    // Destroys only a manager this module made, and only when a destroyer is installed; afterwards
    // the global is reset to null so no later tick steps the destroyed manager.
    if (fOwnsWindowManager && manager && destroy) {
        fOwnsWindowManager = false;
        destroy(manager);
        MSetWindowManager(nullptr);
    }
    // After the windows: none of them paints through the shared objects now.
    if (void (*release)() = gSharedGraphicsReleaser.exchange(nullptr))
        release();
    // Stops the module timer so no further OnTimer runs.
    Stop();
}

void MWindowsModule::Initialize()
{
    MModule::Initialize();
    MEntryPoint("MWindowsModule::Initialize", [this] {
        AddService("MWindowsConfiguration", static_cast<ServiceMethod>(&MWindowsModule::WindowsConfiguration));
        AddService("MWindowsCreateStyle", static_cast<ServiceMethod>(&MWindowsModule::WindowsCreateStyle));
        AddService("MWindowsRegisterStyle", static_cast<ServiceMethod>(&MWindowsModule::WindowsRegisterStyle));
        // Arms the module timer at 25 ms; each tick calls OnTimer.
        Start(kTickMilliseconds);
        // A start without style settings shows the style wizard once the
        // first editor is on the screen; the window manager clears it when
        // the settings load.
        MSetFirstRunWizardDue(true);
        MSetProductStyleSettings(true);
    });
}

void MWindowsModule::DLLLoaded(MDynamicLibrary& library)
{
    MModule::DLLLoaded(library);
    MEntryPoint("MWindowsModule::DLLLoaded", [&library] {
        MWindows* manager = MGetWindowManager();
        // Nothing is handed on while no manager exists or the library has no module handle.
        if (!manager || !library.GetModule())
            return;
        // The manager travels as a pointer-sized value in the first slot; the remaining slots are
        // zeroed.
        MServiceArgument arguments[kServiceArgumentCount] = {
            {MServiceArgument::kValue, reinterpret_cast<intptr_t>(manager)}, {0, 0}, {0, 0}, {0, 0}};
        library.CallService("MWindowsConfiguration", arguments);
    });
}

void MWindowsModule::OnTimer()
{
    MRunModuleTick(*this, &StepWindows, nullptr);
}

int32_t MWindowsModule::WindowsConfiguration(MServiceArgument* arguments)
{
    // A library loaded by another shares its loader's window manager.
    if (arguments[0].kind == MServiceArgument::kValue && arguments[0].value && !MGetWindowManager())
        MSetWindowManager(reinterpret_cast<MWindows*>(arguments[0].value));
    // An argument that is not a value, is zero, or arrives when a manager already exists is
    // ignored; the answer is 0 in every case.
    return 0;
}

int32_t MWindowsModule::WindowsCreateStyle(MServiceArgument* arguments)
{
    // A name passed as anything other than a value counts as null and becomes the empty name.
    const char* name = arguments[0].kind == MServiceArgument::kValue
                           ? reinterpret_cast<const char*>(arguments[0].value)
                           : nullptr;
    MStyle* style = CreateStyle(MString(name != nullptr ? name : ""));
    // The second slot is overwritten with the result, which this class's CreateStyle leaves null.
    arguments[1] = {MServiceArgument::kValue, reinterpret_cast<intptr_t>(style)};
    return 0;
}

int32_t MWindowsModule::WindowsRegisterStyle(MServiceArgument* arguments)
{
    // Any nonzero value counts as set; the kind of the first argument is not looked at.
    RegisterStyle(arguments[0].value != 0);
    return 0;
}

MStyle* MWindowsModule::CreateStyle(const MString&)
{
    return nullptr;
}

void MWindowsModule::RegisterStyle(bool) {}
