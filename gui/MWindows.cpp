#include "gui/MWindows.h"

#include "core/MException.h"
#include "gui/MControl.h"
#include "gui/MControlInvalidator.h"
#include "gui/MWindowSystem.h"
#include "platform/carbon/EventLoop.h"

namespace {

MWindows* gWindows = nullptr;

// The window tick's period.
constexpr EventTimerInterval kWindowTickSeconds = 0.025;

void WindowTick(EventLoopTimerRef, void* manager) { static_cast<MWindows*>(manager)->OnTimer(); }

}  // namespace

MWindows::MWindows(MWindowSystem* windowSystem, MStyle* defaultStyle)
    : fWindowSystem(windowSystem), fDefaultStyle(defaultStyle)
{
    gWindows = this;
    if (fWindowSystem)
        fWindowSystem->Initialize(this);
    EventLoopTimerRef timer = nullptr;
    if (InstallEventLoopTimer(GetMainEventLoop(), kWindowTickSeconds, kWindowTickSeconds,
                              NewEventLoopTimerUPP(WindowTick), this, &timer) == noErr)
        fTimer = timer;
}

MWindows::~MWindows()
{
    if (fTimer)
        RemoveEventLoopTimer(static_cast<EventLoopTimerRef>(fTimer));
    if (gWindows == this)
        gWindows = nullptr;
}

MWindows* MWindows::Get() noexcept { return gWindows; }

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
