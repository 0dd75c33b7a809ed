#pragma once
// Runs an action from inside the next modal loop: a one-shot timer of the
// main loop, which the offscreen modal run fires at its first step.

#include <functional>
#include <utility>

#include "platform/carbon/EventLoop.h"

namespace gui_test {

class DuringModalRun {
public:
    explicit DuringModalRun(std::function<void()> action) : fAction(std::move(action))
    {
        InstallEventLoopTimer(GetMainEventLoop(), 0, 0, &Fire, this, &fTimer);
    }
    ~DuringModalRun()
    {
        if (fTimer)
            RemoveEventLoopTimer(fTimer);
    }
    DuringModalRun(const DuringModalRun&) = delete;
    DuringModalRun& operator=(const DuringModalRun&) = delete;
    bool HasRun() const { return fRan; }

private:
    static void Fire(EventLoopTimerRef, void* self)
    {
        auto* me = static_cast<DuringModalRun*>(self);
        RemoveEventLoopTimer(me->fTimer);
        me->fTimer = nullptr;
        me->fRan = true;
        me->fAction();
    }

    std::function<void()> fAction;
    EventLoopTimerRef fTimer = nullptr;
    bool fRan = false;
};

}  // namespace gui_test
