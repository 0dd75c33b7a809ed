#pragma once
// Every message box that comes up while it lives: a timer of the main loop
// keeps its text (UTF-8), whether the style draws it in capitals, and
// closes the box, as a person reading and closing it would; seen, when
// given, looks at the box first.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/MEvent.h"
#include "graphics/MFreeTypeFont.h"
#include "gui/MControl.h"
#include "gui/MMessageDialogWindow.h"
#include "gui/MWindows.h"
#include "gui/controls/MStatic.h"
#include "platform/carbon/EventLoop.h"
#include "tests/support/Utf8Text.h"
#include "tests/support/gui/VirtualMainLoopTime.h"
#include "values/MGUIEnumerations.h"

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
        for (int32_t i = 0; i < windows.GetCount(); ++i) {
            auto* box = dynamic_cast<MMessageDialogWindow*>(windows[i]);
            // A box closed here stays listed until its run ends.
            if (box == nullptr || box->GetModalResult() != MModalValue::None)
                continue;
            me->texts.push_back(ToUTF8(static_cast<MStatic*>(box->GetInfo())->GetContent().GetText()));
            // The font the style hands the text's control draws it.
            auto* font = dynamic_cast<MFreeTypeFont*>(box->GetInfo()->GetFont());
            me->inCapitals.push_back(font != nullptr && font->GetUpperCase());
            if (me->fSeen)
                me->fSeen(*box);
            box->Close(1);
            // The next box may come as soon as this one ends (opened by what
            // opened this one), and an unanswered run without a script ends
            // in a few steps of a real-time loop: it is looked for at once.
            RemoveEventLoopTimer(me->fTimer);
            InstallEventLoopTimer(GetMainEventLoop(), 0, 0.025, &Look, me, &me->fTimer);
            return;
        }
    }

    MWindows& fWindows;
    std::function<void(MMessageDialogWindow&)> fSeen;
    EventLoopTimerRef fTimer = nullptr;
};

// The boxes that came while no window of ours showed, and then those that
// came once one showed (the editor a host shows later): each a few turns of
// the main loop, on its virtual clock so that every step of a box's modal
// run is looked at, however fast the machine.
struct BoxesAroundAShownWindow {
    std::vector<std::string> before;
    std::vector<std::string> after;
};

inline BoxesAroundAShownWindow BoxesBeforeAndAfterAWindowShows(MWindows& windows)
{
    VirtualMainLoopTime time;
    MessageBoxTexts boxes(windows);
    auto turns = [] {
        for (int32_t step = 0; step < 4; ++step) {
            MGetGlobalEventProcessor()->ProcessEvents();
            MainEventLoopAdvance(0.1);
        }
    };
    turns();
    BoxesAroundAShownWindow told;
    told.before = std::exchange(boxes.texts, {});
    MControl editor(nullptr, "editor");
    editor.InitAsWindow(nullptr, "", 0, {100, 100}, {200, 100}, false);
    editor.Show();
    turns();
    editor.HideWindow();
    told.after = std::move(boxes.texts);
    return told;
}

}  // namespace gui_test
