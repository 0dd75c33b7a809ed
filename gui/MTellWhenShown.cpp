#include "gui/MTellWhenShown.h"

#include <deque>
#include <mutex>

#include "core/MException.h"
#include "gui/MControl.h"
#include "gui/MMessageBoxes.h"
#include "gui/MWindowSystem.h"
#include "gui/MWindows.h"
#include "platform/carbon/EventLoop.h"
#include "values/MContent.h"

namespace {

// While texts wait, every turn of the main loop that comes 5 ms after the
// last one looks: a host idles its editor every 10 ms or more, so the first
// idle after the window shows tells them.
constexpr EventTimerInterval kTellWhenShownInterval = 0.005;

class MTextsWaitingToBeShown {
public:
    static MTextsWaitingToBeShown& Get()
    {
        static MTextsWaitingToBeShown waiting;
        return waiting;
    }
    ~MTextsWaitingToBeShown()
    {
        std::lock_guard<std::mutex> lock(fLock);
        if (fTimer)
            RemoveEventLoopTimer(fTimer);
    }

    void Add(const MString& text)
    {
        std::lock_guard<std::mutex> lock(fLock);
        fTexts.push_back(text);
        if (!fTimer)
            InstallEventLoopTimer(GetMainEventLoop(), 0, kTellWhenShownInterval, &OnTimer, this, &fTimer);
    }

    int32_t Count()
    {
        std::lock_guard<std::mutex> lock(fLock);
        return int32_t(fTexts.size());
    }

private:
    static void OnTimer(EventLoopTimerRef, void* self)
    {
        MEntryPoint("MTellWhenShown", [self] { static_cast<MTextsWaitingToBeShown*>(self)->TellWhatWaits(); });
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

    // A box runs the main loop: the boxes of the texts queued meanwhile come
    // after it, not inside it.
    void TellWhatWaits()
    {
        if (fTelling)
            return;
        fTelling = true;
        for (;;) {
            MControl* owner = NewestShownWindow();
            MString text;
            {
                std::lock_guard<std::mutex> lock(fLock);
                if (!owner || fTexts.empty())
                    break;
                text = fTexts.front();
                fTexts.pop_front();
                if (fTexts.empty() && fTimer) {
                    RemoveEventLoopTimer(fTimer);
                    fTimer = nullptr;
                }
            }
            MEntryPoint("MTellWhenShown", [&] { ShowErrorMessageAsWritten(MContent::FromText(text), owner); });
        }
        fTelling = false;
    }

    std::mutex fLock;
    std::deque<MString> fTexts;        // guarded by fLock
    EventLoopTimerRef fTimer = nullptr; // guarded by fLock
    // Only the thread that pumps reads it, under the GUI lock.
    bool fTelling = false;
};

}  // namespace

void MTellWhenShown(const MString& text) { MTextsWaitingToBeShown::Get().Add(text); }

int32_t MCountTextsWaitingToBeShown() { return MTextsWaitingToBeShown::Get().Count(); }
