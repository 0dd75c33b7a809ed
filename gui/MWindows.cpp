#include "gui/MWindows.h"

#include <memory>

#include "core/MException.h"
#include "core/MTranslate.h"
#include "io/MConfigurationFile.h"
#include "io/MModule.h"
#include "io/MWindowsModule.h"
#include "io/MXMLItem.h"
#include "gui/MControl.h"
#include "gui/MControlInvalidator.h"
#include "gui/MStyle.h"
#include "gui/MWindowSystem.h"
#include "platform/carbon/EventLoop.h"

namespace {

// The window tick's period.
constexpr EventTimerInterval kWindowTickSeconds = 0.025;

void WindowTick(EventLoopTimerRef, void* manager) { static_cast<MWindows*>(manager)->OnTimer(); }

// The windows module's tick steps the manager; a manager the module made
// dies with it.
void StepWindowManager(MWindows* manager) { manager->OnTimer(); }
void DestroyWindowManager(MWindows* manager) { delete manager; }

}  // namespace

MWindows::MWindows(MWindowSystem* windowSystem, MStyle* defaultStyle)
    : fWindowSystem(windowSystem), fDefaultStyle(defaultStyle)
{
    MSetWindowManager(this);
    MSetWindowStepper(&StepWindowManager);
    MSetWindowManagerDestroyer(&DestroyWindowManager);
    if (fWindowSystem)
        fWindowSystem->Initialize(this);
    // Without a module (tools, tests) the manager ticks itself.
    EventLoopTimerRef timer = nullptr;
    if (!MGetModule() && InstallEventLoopTimer(GetMainEventLoop(), kWindowTickSeconds, kWindowTickSeconds,
                              NewEventLoopTimerUPP(WindowTick), this, &timer) == noErr)
        fTimer = timer;
}

MWindows::~MWindows()
{
    // The style, then the window system (the style's windows are gone).
    fOwnedStyle.reset();
    fOwnedWindowSystem.reset();
    if (fTimer)
        RemoveEventLoopTimer(static_cast<EventLoopTimerRef>(fTimer));
    if (MGetWindowManager() == this)
        MSetWindowManager(nullptr);
}

MWindows* MWindows::Get() noexcept { return MGetWindowManager(); }
void MWindows::Install(MWindows* windows) noexcept { MSetWindowManager(windows); }

void MWindows::AddWindow(MControl* window) { fWindows.Add(window); }

void MWindows::RemoveWindow(MControl* window)
{
    const int32_t index = IndexOfPointer(fWindows, window);
    if (index >= 0)
        fWindows.RemovePointerAt(index, false, true);
}

void MWindows::AddInvalidator(MControlInvalidator* invalidator)
{
    MLockGuard guard(fInvalidatorLock);
    fInvalidators.Add(invalidator);
}

void MWindows::RemoveInvalidator(MControlInvalidator* invalidator)
{
    MLockGuard guard(fInvalidatorLock);
    const int32_t index = IndexOfPointer(fInvalidators, invalidator);
    if (index >= 0)
        fInvalidators.RemovePointerAt(index, false, false);
}

void MWindows::ForgetControl(MControl* control)
{
    MLockGuard guard(fInvalidatorLock);
    for (MControlInvalidator* invalidator : fInvalidators)
        if (invalidator->GetControl() == control)
            invalidator->SetControl(nullptr);
}

void MWindows::OnTimer()
{
    MEntryPoint("MWindows::OnTimer", [this] {
        {
            MLockGuard guard(fInvalidatorLock);
            for (MControlInvalidator* invalidator : fInvalidators)
                invalidator->Process();
        }
        for (MControl* window : fWindows)
            window->FlushDirtyRegion();
    });
}

// --- GPU level and "GPU.xml" ------------------------------------------------------

namespace {

// Main thread only, like every switch of the window manager.
int32_t gGPULevel = 0;
bool gGPUFallenBack = false;

constexpr int32_t kHighestGPULevel = 2;

// The attribute as a whole decimal number; false when it is missing. A text
// that is not a number ends the reading (MException, caught by the reader).
bool ReadGPUNumber(const MXMLItem& item, const char* name, int64_t& value)
{
    const MAttribute* attribute = item.FindAttribute(name);
    if (!attribute)
        return false;
    const MString text = item.GetAttribute(name, MString());
    int32_t consumed = 0;
    value = text.ToInteger(10, &consumed);
    if (text.IsEmpty() || consumed != text.GetLength())
        MThrow("Invalid number.");
    return true;
}

}  // namespace

int32_t MWindows::GetGPULevel() noexcept { return gGPULevel; }
void MWindows::SetGPULevel(int32_t level) noexcept { gGPULevel = level; }

void MWindows::FallBackToSoftware() noexcept
{
    gGPULevel = 0;
    gGPUFallenBack = true;
}

bool MWindows::HasFallenBackToSoftware() noexcept { return gGPUFallenBack; }
void MWindows::ClearSoftwareFallback() noexcept { gGPUFallenBack = false; }

MString MWindows::GetGPUSettingsPath() const { return MModule::GetDataPath_File_User(nullptr, "GPU.xml", false); }

void MWindows::ReadGPUSettings(const MString& path)
{
    if (gGPUFallenBack)
        return;
    // A damaged file is kept aside and one that does not open is left, each
    // told by the next editor; either, or none, keeps the switches.
    auto item = std::make_unique<MXMLItem>();
    if (ReadConfigurationFile(path, *item) == MConfigurationRead::kLoaded)
        ApplyGPUSettings(*item);
}

void MWindows::ApplyGPUSettings(const MXMLItem& item)
{
    try {
        int64_t value = 0;
        if (ReadGPUNumber(item, "Enable", value) && value >= 0 && value <= kHighestGPULevel)
            gGPULevel = static_cast<int32_t>(value);
        if (ReadGPUNumber(item, "EnablePluginKeyboardInput", value))
            fPluginKeyboardInput = static_cast<uint8_t>(value) != 0;
        value = 0;
        ReadGPUNumber(item, "Doc", value);
        fDocumentationMode = static_cast<uint8_t>(value) != 0;
        if (fDocumentationMode) {
            value = 0;
            ReadGPUNumber(item, "GenerateScreenshots", value);
            fGenerateScreenshots = static_cast<uint8_t>(value) != 0;
            value = 0;
            ReadGPUNumber(item, "GenerateDocumentation", value);
            fGenerateDocumentation = static_cast<uint8_t>(value) != 0;
        }
    } catch (const MException&) {
        // A value that is no number ends the reading; what was read stays.
    }
}

void MWindows::WriteGPUSettings(const MString& path) const
{
    // What else the file holds stays; a file the reader refuses is kept
    // aside first, and one that does not open is never written over.
    ChangeConfigurationFile(path, "GPU", [this](MXMLItem& item) {
        item.SetAttribute("Enable", static_cast<int>(gGPULevel));
        item.SetAttribute("EnablePluginKeyboardInput", fPluginKeyboardInput ? 1 : 0);
    });
}

bool MWindows::ApplyGPUSettingsChoice(int32_t checkedLevel, const MString& path, MString* message)
{
    // Closing the window with no box checked changes nothing.
    if (checkedLevel < 0 || checkedLevel > kHighestGPULevel || checkedLevel == gGPULevel)
        return false;
    // Not written: the next start would not have it, so this one keeps the
    // old level too; the writer's refusal is what the user hears.
    const int32_t before = gGPULevel;
    gGPULevel = checkedLevel;
    try {
        WriteGPUSettings(path);
    } catch (const MException&) {
        gGPULevel = before;
        throw;
    }
    if (message) {
        const char* text =
            checkedLevel == 0
                ? "GPU acceleration has been disabled. Please restart your host. Note that non-accelerated graphics "
                  "will require much more CPU power and will probably look slightly different."
                : checkedLevel == 2 ? "Basic GPU acceleration has been enabled. Please restart your host."
                                    : "GPU acceleration has been enabled. Please restart your host.";
        *message = MTranslateMessage(MString(text));
    }
    return true;
}

// --- Windows of a style -----------------------------------------------------------

void MWindows::PrepareChangeStyle(MStyle* style)
{
    MStyle* target = style ? style : fDefaultStyle;
    if (!target || !fWindowSystem)
        return;
    for (MControl* window : fWindows)
        if (window->GetStyle() == target)
            fWindowSystem->PrepareChangeStyle(window);
}

void MWindows::RecomputeWindowsOfStyle(MStyle* style)
{
    MStyle* target = style ? style : fDefaultStyle;
    if (!target)
        return;
    for (MControl* window : fWindows)
        if (window->GetStyle() == target)
            window->RecomputeSize();
}
