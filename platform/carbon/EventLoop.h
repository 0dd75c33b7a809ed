// Stands in for the Carbon main event loop and its timers (InstallEventLoopTimer, RemoveEventLoopTimer, GetMainEventLoop, RunCurrentEventLoop, QuitEventLoop, GetCurrentEventTime); leaves out events, other loops and timer retiming, and adds a virtual clock so tests never sleep.
#pragma once

#include "platform/system/System.h"

typedef double EventTime;          // seconds
typedef EventTime EventTimeout;
typedef EventTime EventTimerInterval;

constexpr EventTime kEventDurationSecond = 1.0;
constexpr EventTime kEventDurationMillisecond = kEventDurationSecond / 1000;
constexpr EventTime kEventDurationForever = -1.0;

constexpr OSStatus eventLoopTimedOutErr = -9875;
constexpr OSStatus eventLoopQuitErr = -9876;

typedef struct OpaqueEventLoopRef* EventLoopRef;
typedef struct OpaqueEventLoopTimerRef* EventLoopTimerRef;
typedef void (*EventLoopTimerProcPtr)(EventLoopTimerRef timer, void* userData);
typedef EventLoopTimerProcPtr EventLoopTimerUPP;

inline EventLoopTimerUPP NewEventLoopTimerUPP(EventLoopTimerProcPtr procedure)
{
    return procedure;
}

// The one loop of the process: timers fire on whichever thread pumps it.
EventLoopRef GetMainEventLoop();

// Installs a timer that first fires fireDelay seconds from the loop's present
// time and then every interval seconds; an interval of 0 fires once (the timer
// stays installed until removed). Negative delays count as 0, negative
// intervals as one-shot. paramErr for another loop, a null procedure or out
// pointer, or a delay or interval that is not a number.
OSStatus InstallEventLoopTimer(EventLoopRef loop, EventTimerInterval fireDelay, EventTimerInterval interval,
                               EventLoopTimerUPP procedure, void* userData, EventLoopTimerRef* timer);

// Removes a timer; any thread may do so, a timer's own procedure included.
// A timer that is not installed (removed already, or never) gives paramErr.
OSStatus RemoveEventLoopTimer(EventLoopTimerRef timer);

// The loop's present time in seconds: the virtual time in virtual mode, else
// a monotonic clock.
EventTime GetCurrentEventTime();

// Pumps the loop for up to the timeout (kEventDurationForever: until
// QuitEventLoop), firing due timers in due order on the calling thread.
// Returns eventLoopTimedOutErr, or eventLoopQuitErr once QuitEventLoop
// ended it. In virtual mode it advances the virtual time instead of waiting;
// an infinite timeout then fires only what is due now.
OSStatus RunCurrentEventLoop(EventTimeout timeout);

// Ends the current (or the next) RunCurrentEventLoop; any thread may call it.
OSStatus QuitEventLoop(EventLoopRef loop);

// ---- Our own additions for tests and the offline host -----------------------

// Switches between real and virtual time. The present time carries over, so
// installed timers keep their remaining delays.
void MainEventLoopSetVirtualTime(bool useVirtualTime);

// Virtual mode: moves the virtual time forward by the given seconds, firing
// every timer that falls due up to the new time in due order (ties in the
// order they were scheduled), each at its own due time. Timers installed or
// restarted inside a tick fire in the same call when they fall due in time.
// In real mode it fires what is due now.
void MainEventLoopAdvance(EventTime seconds);

// How many timers are installed.
int MainEventLoopTimerCount();
