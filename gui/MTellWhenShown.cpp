#include "gui/MTellWhenShown.h"

#include <deque>
#include <mutex>
#include <utility>

#include "core/MException.h"
#include "core/MGUIDriver.h"
#include "gui/MControl.h"
#include "gui/MMessageBoxes.h"
#include "gui/MWindowSystem.h"
#include "gui/MWindows.h"
#include "platform/carbon/EventLoop.h"
#include "values/MContent.h"

namespace {

// While anything waits, every turn of the main loop that comes 5 ms after the
// last one looks: a host idles its editor every 10 ms or more, so the first
// idle after the window shows runs it.
constexpr EventTimerInterval kTellWhenShownInterval = 0.005;

class MWaitingUntilShown {
public:
    static MWaitingUntilShown& Get()
    {
        static MWaitingUntilShown waiting;
        return waiting;
    }
    ~MWaitingUntilShown()
    {
        std::lock_guard<std::mutex> lock(fLock);
        if (fTimer)
            RemoveEventLoopTimer(fTimer);
    }

    void Add(std::function<void(MControl&)> action)
    {
        std::lock_guard<std::mutex> lock(fLock);
        fActions.push_back(std::move(action));
        if (!fTimer)
            InstallEventLoopTimer(GetMainEventLoop(), 0, kTellWhenShownInterval, &OnTimer, this, &fTimer);
    }

    int32_t Count()
    {
        std::lock_guard<std::mutex> lock(fLock);
        return int32_t(fActions.size());
    }

private:
    static void OnTimer(EventLoopTimerRef, void* self)
    {
        MEntryPoint("MTellWhenShown", [self] { static_cast<MWaitingUntilShown*>(self)->RunWhatWaits(); });
    }

    // The newest window of ours the user sees; null for none.
    static MControl* NewestShownWindow()
    {
        MWindows* windows = MWindows::Get();
        if (!windows)
            return nullptr;
        const MPointerList<MControl>& list = windows->GetWindows();
        for (int32_t i = list.GetCount(); i-- > 0;) {
            MWindowSystem* system = list[i]->GetWindowSystem();
            if (list[i]->IsVisible() && system && system->IsShownOnScreen(list[i]))
                return list[i];
        }
        return nullptr;
    }

    // A modal window runs the main loop: what was queued meanwhile comes
    // after it, not inside it. Our message thread holds the GUI lock while
    // it pumps: a window run there would hold every call of the host (the
    // editor's close, a save) until the user answered it, so what waits
    // comes with the host's own idle or run loop.
    void RunWhatWaits()
    {
        if (fRunning || MGUIDriver::IsMessageThread())
            return;
        fRunning = true;
        for (;;) {
            MControl* owner = NewestShownWindow();
            std::function<void(MControl&)> action;
            {
                std::lock_guard<std::mutex> lock(fLock);
                if (!owner || fActions.empty())
                    break;
                action = std::move(fActions.front());
                fActions.pop_front();
                if (fActions.empty() && fTimer) {
                    RemoveEventLoopTimer(fTimer);
                    fTimer = nullptr;
                }
            }
            MEntryPoint("MRunWhenShown", [&] { action(*owner); });
        }
        fRunning = false;
    }

    std::mutex fLock;
    std::deque<std::function<void(MControl&)>> fActions; // guarded by fLock
    EventLoopTimerRef fTimer = nullptr;                  // guarded by fLock
    // Only the thread that pumps reads it, under the GUI lock.
    bool fRunning = false;
};

}  // namespace

void MRunWhenShown(std::function<void(MControl& owner)> action) { MWaitingUntilShown::Get().Add(std::move(action)); }

void MTellWhenShown(const MString& text)
{
    MRunWhenShown([text](MControl& owner) { ShowErrorMessageAsWritten(MContent::FromText(text), &owner); });
}

int32_t MCountWaitingUntilShown() { return MWaitingUntilShown::Get().Count(); }
