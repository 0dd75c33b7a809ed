/*
 * Runs a repeating timer on the main event loop that fires OnTick, and offers two loop steps: one
 * module tick under the module timer lock, and one non-blocking pass of the main loop; each step
 * then processes queued events.
 */
#include "core/MTimer.h"

#include "core/MException.h"
#include "core/MProcessLocks.h"

MTimer::~MTimer()
{
    Stop();
}

void MTimer::Start(int32_t periodMilliseconds)
{
    // Stopping first keeps a restart from leaving a second timer installed.
    Stop();
    // Milliseconds become seconds, so 250 gives 0.25 for both the first delay and the period.
    const EventTimerInterval period = static_cast<double>(periodMilliseconds) * 0.001;
    // On failure the field stays null and the timer behaves as stopped.
    InstallEventLoopTimer(GetMainEventLoop(), period, period, &TimerProc, this, &fTimer);
}

void MTimer::Stop()
{
    if (fTimer) {
        RemoveEventLoopTimer(fTimer);
        fTimer = nullptr;
    }
}

void MTimer::OnTimer()
{
    OnTick.Fire(MOnNotifyParams(nullptr, this));
}

void MTimer::TimerProc(EventLoopTimerRef, void* userData)
{
    MEntryPoint("MTimer::OnTimer", [userData] { static_cast<MTimer*>(userData)->OnTimer(); });
}

void MRunModuleTick(MTimer& timer, void (*stepWindows)(void* context), void* context)
{
    MLockGuard guard(MGetModuleTimerLock(), kModuleTimerLockTimeout);
    timer.OnTick.Fire(MOnNotifyParams(nullptr, &timer));
    MGetGlobalEventProcessor()->ProcessEvents();
    if (stepWindows)
        stepWindows(context);
}

void MRunMainLoopOnce()
{
    MainEventLoopAdvance(0);
    MGetGlobalEventProcessor()->ProcessEvents();
}
