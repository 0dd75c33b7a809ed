#pragma once
// Runs an action from inside the next modal loop: a one-shot timer of the
// main loop, which the offscreen modal run fires at its first step.

#include <cstdint>
#include <functional>
#include <utility>

#include "gui/MWindowSystemOffscreen.h"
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

// X11's headers name a macro KeyRelease: a test that includes them first
// still reaches the offscreen input kind.
#pragma push_macro("KeyRelease")
#undef KeyRelease
// Queues a key's press and release for a window.
inline void QueueKeyPress(MWindowSystemOffscreen& system, MControl* window, uint32_t key)
{
    for (OffscreenInput::Kind kind : {OffscreenInput::Key, OffscreenInput::KeyRelease}) {
        OffscreenInput input;
        input.kind = kind;
        input.key = key;
        input.window = system.GetWindowNumber(window);
        system.GetDisplay().PostInput(input);
    }
}
#pragma pop_macro("KeyRelease")

}  // namespace gui_test
