#pragma once
// What the help and documentation tests share: the main loop on its
// virtual clock (documentation mode lets windows settle for 2.5 s of it),
// and the error box's text.


#include <string>
#include <vector>

#include "core/MBuffer.h"
#include "gui/MMessageDialogWindow.h"
#include "gui/controls/MStatic.h"
#include "platform/carbon/EventLoop.h"
#include "tests/support/gui/TestWindows.h"
#include "tests/support/gui/VirtualMainLoopTime.h"

namespace gui_test {

// Reads the text of the first error box shown while it lives: a timer of
// the main loop looks for the box (the newest window) every millisecond of
// the loop's clock, also across other modal runs and waits, and stops once
// it has read one. Its text is the static "Info".
class ErrorBoxWatch {
public:
    explicit ErrorBoxWatch(TestWindows& test) : fTest(test)
    {
        InstallEventLoopTimer(GetMainEventLoop(), 0, kEventDurationMillisecond, &Fire, this, &fTimer);
    }
    ~ErrorBoxWatch()
    {
        if (fTimer)
            RemoveEventLoopTimer(fTimer);
    }
    ErrorBoxWatch(const ErrorBoxWatch&) = delete;
    ErrorBoxWatch& operator=(const ErrorBoxWatch&) = delete;
    // The box's text, or nothing when no box was shown.
    const std::vector<std::string>& GetTexts() const { return fTexts; }

private:
    static void Fire(EventLoopTimerRef, void* self) { static_cast<ErrorBoxWatch*>(self)->Read(); }
    void Read()
    {
        const MPointerList<MControl>& windows = fTest.windows.GetWindows();
        auto* box = windows.GetCount() ? dynamic_cast<MMessageDialogWindow*>(windows[windows.GetCount() - 1]) : nullptr;
        if (!box || fTimer == nullptr)
            return;
        std::string text;
        for (int32_t i = 0; i < box->GetChildCount(); ++i) {
            if (auto* info = dynamic_cast<MStatic*>(box->GetChild(i)); info && info->GetId() == "Info") {
                const MCHARBuffer bytes = info->GetContent().GetText().ToUTF8(false);
                text.assign(bytes.GetBytes() ? bytes.GetBytes() : "", size_t(bytes.GetSize()));
            }
        }
        fTexts.push_back(text);
        RemoveEventLoopTimer(fTimer);
        fTimer = nullptr;
    }

    TestWindows& fTest;
    std::vector<std::string> fTexts;
    EventLoopTimerRef fTimer = nullptr;
};

}  // namespace gui_test
