#pragma once
// Answers modal windows by their window id (or, for the message boxes,
// whose ids are counters, their caption), in order, from inside the
// modal runs: each step waits (on the loop's clock, up to two seconds)
// until a shown window with its id is open, then acts on it. The next step
// is armed before the action runs, so an action that opens a nested modal
// window is answered from inside that window's own run.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/MList.h"
#include "gui/MControl.h"
#include "gui/MWindows.h"
#include "platform/carbon/EventLoop.h"
#include "tests/io/StreamTestSupport.h"

namespace gui_test {

class DialogScript {
public:
    struct Step {
        std::string windowId;
        std::function<void(MControl&)> action;
    };

    DialogScript(MWindows& windows, std::vector<Step> steps) : fWindows(windows), fSteps(std::move(steps)) { Arm(0); }
    ~DialogScript()
    {
        if (fTimer)
            RemoveEventLoopTimer(fTimer);
    }
    DialogScript(const DialogScript&) = delete;
    DialogScript& operator=(const DialogScript&) = delete;

    // The ids of the steps that ran, in order; those never found.
    const std::vector<std::string>& GetAnswered() const { return fAnswered; }
    const std::vector<std::string>& GetMissed() const { return fMissed; }

private:
    static constexpr int kRetries = 80;
    static constexpr double kRetryDelay = 0.025;

    void Arm(double delay)
    {
        if (fNext < fSteps.size())
            InstallEventLoopTimer(GetMainEventLoop(), delay, 0, &Fire, this, &fTimer);
    }
    MControl* FindShown(const std::string& id) const
    {
        const MPointerList<MControl>& windows = fWindows.GetWindows();
        for (int32_t i = windows.GetCount() - 1; i >= 0; --i)
            if ((Text(windows[i]->GetId()) == id || Text(windows[i]->GetCaption()) == id) &&
                windows[i]->IsVisible())
                return windows[i];
        return nullptr;
    }
    static void Fire(EventLoopTimerRef, void* self)
    {
        auto* me = static_cast<DialogScript*>(self);
        RemoveEventLoopTimer(me->fTimer);
        me->fTimer = nullptr;
        const Step& step = me->fSteps[me->fNext];
        MControl* window = me->FindShown(step.windowId);
        if (!window) {
            if (++me->fTries <= kRetries) {
                me->Arm(kRetryDelay);
                return;
            }
            me->fMissed.push_back(step.windowId);
        }
        me->fTries = 0;
        ++me->fNext;
        me->Arm(0);
        if (window) {
            me->fAnswered.push_back(step.windowId);
            step.action(*window);
        }
    }

    MWindows& fWindows;
    std::vector<Step> fSteps;
    size_t fNext = 0;
    int fTries = 0;
    EventLoopTimerRef fTimer = nullptr;
    std::vector<std::string> fAnswered;
    std::vector<std::string> fMissed;
};

}  // namespace gui_test
