#pragma once

#include <cstdint>

#include "core/MEvent.h"
#include "platform/carbon/EventLoop.h"

// A periodic timer that ticks on the main event loop (the host's main
// thread). Derived classes override OnTimer, or others add handlers to
// OnTick. An exception escaping a tick is caught at the tick: an MException
// silently, anything else reported.
class MTimer {
public:
    MTimer() = default;
    MTimer(const MTimer&) = delete;
    MTimer& operator=(const MTimer&) = delete;
    // Stops the timer before the event goes, so no tick reaches a dead object.
    virtual ~MTimer();

    // (Re)starts the timer: the first tick one period from now, then one
    // every period. A period of 0 ticks once, as soon as the loop runs.
    void Start(int32_t periodMilliseconds);
    // Removes the timer; nothing when it is stopped.
    void Stop();
    bool IsRunning() const { return fTimer != nullptr; }

    // Called at every tick; the base fires OnTick with (no processor, this).
    virtual void OnTimer();

    MOnNotifyEvent OnTick;

private:
    static void TimerProc(EventLoopTimerRef timer, void* userData);

    EventLoopTimerRef fTimer = nullptr;
};

// The module timer's tick, for the module's OnTimer: under the module-timer
// lock (waiting 10 ms at most, else "Could not acquire lock.") it fires the
// timer's OnTick, runs the global deferred event queue and then, when given,
// stepWindows (the window manager stepping every open window).
void MRunModuleTick(MTimer& timer, void (*stepWindows)(void* context) = nullptr, void* context = nullptr);

// One turn of the main thread's own work: the main loop's due timers (the
// module tick among them), then the global deferred event queue.
void MRunMainLoopOnce();
