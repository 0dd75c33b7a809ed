#pragma once
// Every message box that comes up while it lives: a timer of the main loop
// keeps its text (UTF-8) and closes the box, as a person reading and
// closing it would.

#include <string>
#include <vector>

#include "gui/MMessageDialogWindow.h"
#include "gui/MWindows.h"
#include "gui/controls/MStatic.h"
#include "platform/carbon/EventLoop.h"
#include "tests/support/Utf8Text.h"

namespace gui_test {

class MessageBoxTexts {
public:
    explicit MessageBoxTexts(MWindows& windows) : fWindows(windows)
    {
        InstallEventLoopTimer(GetMainEventLoop(), 0, 0.025, &Look, this, &fTimer);
    }
    ~MessageBoxTexts() { RemoveEventLoopTimer(fTimer); }
    MessageBoxTexts(const MessageBoxTexts&) = delete;
    MessageBoxTexts& operator=(const MessageBoxTexts&) = delete;

    std::vector<std::string> texts;

private:
    static void Look(EventLoopTimerRef, void* self)
    {
        auto* me = static_cast<MessageBoxTexts*>(self);
        const MPointerList<MControl>& windows = me->fWindows.GetWindows();
        for (int32_t i = 0; i < windows.GetCount(); ++i)
            if (auto* box = dynamic_cast<MMessageDialogWindow*>(windows[i])) {
                me->texts.push_back(ToUTF8(static_cast<MStatic*>(box->GetInfo())->GetContent().GetText()));
                box->Close(1);
                return;
            }
    }

    MWindows& fWindows;
    EventLoopTimerRef fTimer = nullptr;
};

}  // namespace gui_test
