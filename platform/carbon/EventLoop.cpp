#include "platform/carbon/EventLoop.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>

namespace {

// Times are whole nanoseconds of the loop's clock, so virtual time adds up
// exactly: 40 ticks of 25 ms are due at 1 s, not a rounding error away.
typedef int64_t Nanoseconds;

constexpr Nanoseconds farFuture = INT64_MAX / 4;

Nanoseconds ToNanoseconds(double seconds)
{
    if (!(seconds > 0))
        return 0;
    if (seconds >= 1e9)
        return farFuture;
    return std::llround(seconds * 1e9);
}

Nanoseconds MonotonicNanoseconds()
{
    return std::llround(MonotonicTimeGetCurrent() * 1e9);
}

struct Timer {
    Nanoseconds due;
    Nanoseconds interval; // 0: fires once
    bool scheduled;       // false once a one-shot timer has fired
    uint64_t order;       // breaks ties between timers due at the same time
    EventLoopTimerProcPtr procedure;
    void* userData;
};

class MainLoop {
public:
    MainLoop()
        : clockOffset(-MonotonicNanoseconds())
    {
    }

    OSStatus Install(EventTimerInterval fireDelay, EventTimerInterval interval, EventLoopTimerProcPtr procedure,
                     void* userData, EventLoopTimerRef* timer)
    {
        if (procedure == nullptr || timer == nullptr || std::isnan(fireDelay) || std::isnan(interval))
            return paramErr;
        {
            std::lock_guard<std::mutex> lock(mutex);
            const uint64_t id = nextId++;
            timers[id] = Timer{Now() + ToNanoseconds(fireDelay), ToNanoseconds(interval), true, nextOrder++,
                               procedure, userData};
            *timer = reinterpret_cast<EventLoopTimerRef>(static_cast<uintptr_t>(id));
        }
        changed.notify_all();
        return noErr;
    }

    OSStatus Remove(EventLoopTimerRef timer)
    {
        std::lock_guard<std::mutex> lock(mutex);
        return timers.erase(reinterpret_cast<uintptr_t>(timer)) == 1 ? noErr : paramErr;
    }

    EventTime CurrentTime()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return static_cast<double>(Now()) * 1e-9;
    }

    void SetVirtualTime(bool useVirtualTime)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (useVirtualTime == virtualTime)
                return;
            if (useVirtualTime)
                virtualNow = Now();
            else
                clockOffset = virtualNow - MonotonicNanoseconds();
            virtualTime = useVirtualTime;
        }
        changed.notify_all();
    }

    void Advance(EventTime seconds)
    {
        Nanoseconds target;
        {
            std::lock_guard<std::mutex> lock(mutex);
            target = Now() + (virtualTime ? ToNanoseconds(seconds) : 0);
        }
        FireDueUpTo(target, false);
        std::lock_guard<std::mutex> lock(mutex);
        if (virtualTime && virtualNow < target)
            virtualNow = target;
    }

    OSStatus Run(EventTimeout timeout)
    {
        const bool forever = timeout < 0;
        Nanoseconds end;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (virtualTime && forever)
                end = Now();
            else
                end = forever ? farFuture : Now() + ToNanoseconds(timeout);
        }
        for (;;) {
            if (!FireDueUpTo(end, true))
                return eventLoopQuitErr;
            std::unique_lock<std::mutex> lock(mutex);
            if (quitRequested) {
                quitRequested = false;
                return eventLoopQuitErr;
            }
            const Nanoseconds now = Now();
            if (virtualTime) {
                if (virtualNow < end)
                    virtualNow = end;
                return eventLoopTimedOutErr;
            }
            if (now >= end)
                return eventLoopTimedOutErr;
            const Nanoseconds wake = std::min(end, NextDue());
            if (wake > now)
                changed.wait_for(lock, std::chrono::nanoseconds(wake - now));
        }
    }

    void Quit()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            quitRequested = true;
        }
        changed.notify_all();
    }

    int Count()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return static_cast<int>(timers.size());
    }

private:
    Nanoseconds Now() const
    {
        return virtualTime ? virtualNow : MonotonicNanoseconds() + clockOffset;
    }

    Nanoseconds NextDue() const
    {
        Nanoseconds next = farFuture;
        for (const auto& entry : timers)
            if (entry.second.scheduled && entry.second.due < next)
                next = entry.second.due;
        return next;
    }

    // Fires, one at a time, the timers due up to the limit (in real time, up
    // to now when that is earlier). The loop looks at the table afresh before
    // each tick and touches no timer after calling its procedure, so a
    // procedure may install, remove or restart any timer, its own included.
    // Returns false when a quit request stopped it (and stopOnQuit is set).
    bool FireDueUpTo(Nanoseconds limit, bool stopOnQuit)
    {
        for (;;) {
            EventLoopTimerProcPtr procedure;
            void* userData;
            uintptr_t id;
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (stopOnQuit && quitRequested) {
                    quitRequested = false;
                    return false;
                }
                const Nanoseconds now = Now();
                const Nanoseconds due = virtualTime ? limit : std::min(limit, now);
                auto next = timers.end();
                for (auto entry = timers.begin(); entry != timers.end(); ++entry) {
                    const Timer& timer = entry->second;
                    if (timer.scheduled && timer.due <= due
                        && (next == timers.end() || timer.due < next->second.due
                            || (timer.due == next->second.due && timer.order < next->second.order)))
                        next = entry;
                }
                if (next == timers.end())
                    return true;
                Timer& timer = next->second;
                if (virtualTime && virtualNow < timer.due)
                    virtualNow = timer.due;
                if (timer.interval > 0) {
                    timer.due += timer.interval;
                    const Nanoseconds present = Now();
                    if (timer.due <= present) // fell behind in real time: skip the missed ticks
                        timer.due += ((present - timer.due) / timer.interval + 1) * timer.interval;
                    timer.order = nextOrder++;
                } else {
                    timer.scheduled = false;
                }
                procedure = timer.procedure;
                userData = timer.userData;
                id = next->first;
            }
            procedure(reinterpret_cast<EventLoopTimerRef>(id), userData);
        }
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::map<uintptr_t, Timer> timers;
    uintptr_t nextId = 1;
    uint64_t nextOrder = 0;
    bool virtualTime = false;
    bool quitRequested = false;
    Nanoseconds virtualNow = 0;
    Nanoseconds clockOffset;
};

// Made on first use and deleted only when the image goes, after every static
// destructor and exit handler of the image has run: timers owned by static
// objects may still be removed on the way out.
std::atomic<MainLoop*> gLoop{nullptr};

MainLoop& TheMainLoop()
{
    static MainLoop* const loop = [] {
        MainLoop* made = new MainLoop;
        gLoop.store(made);
        return made;
    }();
    return *loop;
}

// A prioritised destructor runs after the image's own static destructors
// (which its unnamed destructor list runs), so a library that hosts load and
// unload leaves nothing behind.
__attribute__((destructor(101))) void DeleteMainLoop()
{
    delete gLoop.exchange(nullptr);
}

} // namespace

EventLoopRef GetMainEventLoop()
{
    return reinterpret_cast<EventLoopRef>(&TheMainLoop());
}

OSStatus InstallEventLoopTimer(EventLoopRef loop, EventTimerInterval fireDelay, EventTimerInterval interval,
                               EventLoopTimerUPP procedure, void* userData, EventLoopTimerRef* timer)
{
    if (loop != GetMainEventLoop())
        return paramErr;
    return TheMainLoop().Install(fireDelay, interval, procedure, userData, timer);
}

OSStatus RemoveEventLoopTimer(EventLoopTimerRef timer)
{
    return TheMainLoop().Remove(timer);
}

EventTime GetCurrentEventTime()
{
    return TheMainLoop().CurrentTime();
}

OSStatus RunCurrentEventLoop(EventTimeout timeout)
{
    return TheMainLoop().Run(timeout);
}

OSStatus QuitEventLoop(EventLoopRef loop)
{
    if (loop != GetMainEventLoop())
        return paramErr;
    TheMainLoop().Quit();
    return noErr;
}

void MainEventLoopSetVirtualTime(bool useVirtualTime)
{
    TheMainLoop().SetVirtualTime(useVirtualTime);
}

void MainEventLoopAdvance(EventTime seconds)
{
    TheMainLoop().Advance(seconds);
}

int MainEventLoopTimerCount()
{
    return TheMainLoop().Count();
}
