#pragma once
// Every message box that comes up while it lives: a timer of the main loop
// keeps its text (UTF-8), whether the style draws it in capitals, and
// closes the box, as a person reading and closing it would; seen, when
// given, looks at the box first.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "graphics/MFreeTypeFont.h"
#include "gui/MMessageDialogWindow.h"
#include "gui/MWindows.h"
#include "gui/controls/MStatic.h"
#include "platform/carbon/EventLoop.h"
#include "tests/support/Utf8Text.h"

namespace gui_test {

class MessageBoxTexts {
public:
    explicit MessageBoxTexts(MWindows& windows, std::function<void(MMessageDialogWindow&)> seen = {})
        : fWindows(windows), fSeen(std::move(seen))
    {
        InstallEventLoopTimer(GetMainEventLoop(), 0, 0.025, &Look, this, &fTimer);
    }
    ~MessageBoxTexts() { RemoveEventLoopTimer(fTimer); }
    MessageBoxTexts(const MessageBoxTexts&) = delete;
    MessageBoxTexts& operator=(const MessageBoxTexts&) = delete;

    std::vector<std::string> texts;
    std::vector<bool> inCapitals;

private:
    static void Look(EventLoopTimerRef, void* self)
    {
        auto* me = static_cast<MessageBoxTexts*>(self);
        const MPointerList<MControl>& windows = me->fWindows.GetWindows();
        for (int32_t i = 0; i < windows.GetCount(); ++i)
            if (auto* box = dynamic_cast<MMessageDialogWindow*>(windows[i])) {
                me->texts.push_back(ToUTF8(static_cast<MStatic*>(box->GetInfo())->GetContent().GetText()));
                // The font the style hands the text's control draws it.
                auto* font = dynamic_cast<MFreeTypeFont*>(box->GetInfo()->GetFont());
                me->inCapitals.push_back(font != nullptr && font->GetUpperCase());
                if (me->fSeen)
                    me->fSeen(*box);
                box->Close(1);
                return;
            }
    }

    MWindows& fWindows;
    std::function<void(MMessageDialogWindow&)> fSeen;
    EventLoopTimerRef fTimer = nullptr;
};

}  // namespace gui_test
