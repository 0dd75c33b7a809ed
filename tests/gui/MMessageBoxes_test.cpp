// The error box and the question box answered inside their modal runs by
// scripted input, the confirm-close question of a window, and the progress
// window's entry points.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/MException.h"
#include "gui/MControl.h"
#include "gui/MGUIMessage.h"
#include "gui/MMessageBoxes.h"
#include "gui/MMessageDialogWindow.h"
#include "gui/MWindow.h"
#include "gui/controls/MButton.h"
#include "tests/gui/ModalScript.h"
#include "tests/support/gui/PaintedControls.h"
#include "tests/io/StreamTestSupport.h"
#include "tests/support/gui/TestWindows.h"
#include "values/MGUIEnumerations.h"

namespace {

using gui_test::DuringModalRun;
using gui_test::PlaceFixed;

// An owner window and a way to reach the box that a call opens.
struct BoxFixture {
    gui_test::TestWindows test;
    MControl owner{nullptr, "owner"};

    BoxFixture()
    {
        PlaceFixed(new MControl(&owner, "field"), {0, 0}, {60, 30});
        owner.InitAsWindow(nullptr, "", 0, {100, 100}, {200, 100}, false);
        owner.Show();
    }
    // The newest window: the box while it runs.
    MMessageDialogWindow* Box()
    {
        const MPointerList<MControl>& windows = test.windows.GetWindows();
        // The owner is the first window, so while a box runs the newest window is the box. This is
        // null when only the owner is left or the newest window is not a message dialog.
        return windows.GetCount() > 1 ? dynamic_cast<MMessageDialogWindow*>(windows[windows.GetCount() - 1])
                                      : nullptr;
    }
    // Must be called while a box is open, since the input is addressed to Box().
    void PressKey(uint32_t key) { gui_test::QueueKeyPress(test.system, Box(), key); }
};

TEST(MessageBoxes, QuestionAnsweredByKeys)
{
    struct Case {
        const char* what;
        bool yesIsDefault;
        std::vector<uint32_t> keys;
        bool answer;
    };
    const Case cases[] = {
        {"Return on a Yes-default question", true, {kKeyReturn}, true},
        {"Return on a No-default question", false, {kKeyReturn}, false},
        {"Escape does not close a question", true, {kKeyEscape, kKeyReturn}, true},
        {"no answer at all", true, {}, false},
    };
    for (const Case& c : cases) {
        BoxFixture f;
        // Runs inside the box's modal run, so the keys reach the open box.
        DuringModalRun script([&] {
            for (uint32_t key : c.keys)
                f.PressKey(key);
            if (!c.keys.empty())
                f.PressKey('X'); // never read when the keys before end the box
        });
        // With no answer the question returns false, even when Yes is the default.
        EXPECT_EQ(AskQuestion(MContent::FromText("Replace it?"), &f.owner, c.yesIsDefault), c.answer) << c.what;
        // Two unread inputs show that the box ended on the keys before the X; with no keys nothing
        // was queued.
        EXPECT_EQ(f.test.system.GetDisplay().GetPendingInputCount(), c.keys.empty() ? 0u : 2u)
            << "answered by the keys, not by the script running out: " << c.what;
        EXPECT_TRUE(script.HasRun()) << c.what;
        // Only the owner window remains.
        EXPECT_EQ(f.test.windows.GetWindows().GetCount(), 1) << "the box is gone: " << c.what;
    }
}

TEST(MessageBoxes, EscapeClosesOnlyTheErrorBox)
{
    BoxFixture f;
    size_t pendingAfterwards = 0;
    DuringModalRun script([&] {
        f.PressKey(kKeyEscape);
        f.PressKey('X'); // never read when Escape ends the box
    });
    ShowErrorMessage(MContent::FromText("Could not save."), &f.owner);
    pendingAfterwards = f.test.system.GetDisplay().GetPendingInputCount();
    // At least the X's inputs are still pending, so Escape ended the error box before they were
    // read.
    EXPECT_GE(pendingAfterwards, 2u) << "the box ended at Escape";
}

TEST(MessageBoxes, TheCaptionsCloseAnswersNo)
{
    BoxFixture f;
    // Closing through CloseIfAllowed counts as No, even with Yes as the default.
    DuringModalRun script([&] { f.Box()->CloseIfAllowed(); });
    EXPECT_FALSE(AskQuestion(MContent::FromText("Replace it?"), &f.owner, true));
    EXPECT_TRUE(script.HasRun());
}

TEST(MessageBoxes, TitlesButtonsAndDefault)
{
    struct Case {
        bool question;
        bool yesIsDefault;
        const char* title;
        const char* shownTitle;
        std::vector<std::string> captions;
        std::vector<int32_t> modalValues;
        int32_t focused;
    };
    // An empty title falls back to "Error" or "Question". The error box has one Close button with
    // Ok. The question's focus goes to Yes (0) or No (1) according to yesIsDefault.
    const Case cases[] = {
        {false, false, "", "Error", {"Close"}, {MModalValue::Ok}, 0},
        {false, false, "Saving", "Saving", {"Close"}, {MModalValue::Ok}, 0},
        {true, true, "", "Question", {"Yes", "No"}, {MModalValue::Yes, MModalValue::No}, 0},
        {true, false, "Replace", "Replace", {"Yes", "No"}, {MModalValue::Yes, MModalValue::No}, 1},
    };
    for (const Case& c : cases) {
        BoxFixture f;
        std::string title;
        std::vector<std::string> captions;
        std::vector<int32_t> modalValues;
        int32_t focused = -1;
        bool closesOnEscape = false;
        // Everything is read while the box is open, because it is gone once the call returns.
        DuringModalRun script([&] {
            MMessageDialogWindow* box = f.Box();
            // The title is the one the window system recorded for the box.
            title = f.test.system.GetRecord(box)->title;
            closesOnEscape = box->HasFlag(MControlFlag::CloseOnEscape);
            for (int32_t i = 0; i < box->GetButtonCount(); ++i) {
                captions.push_back(Text(box->GetButton(i)->GetContent().GetText()));
                modalValues.push_back(box->GetButton(i)->GetModalValue());
                if (box->GetFocusedControl() == box->GetButton(i))
                    focused = i;
            }
        });
        const MString given(c.title);
        if (c.question)
            AskQuestion(MContent::FromText("?"), &f.owner, c.yesIsDefault, given);
        else
            ShowErrorMessage(MContent::FromText("!"), &f.owner, given);
        EXPECT_EQ(title, c.shownTitle);
        EXPECT_EQ(captions, c.captions);
        EXPECT_EQ(modalValues, c.modalValues);
        EXPECT_EQ(focused, c.focused) << c.shownTitle;
        // Only the error box closes on Escape.
        EXPECT_EQ(closesOnEscape, !c.question) << c.shownTitle;
    }
}

TEST(MessageBoxes, TheWaitCursorComesBack)
{
    for (bool question : {false, true}) {
        BoxFixture f;
        // The wait cursor is set before the box opens; the box lifts it for its run and puts it
        // back when it returns.
        CursorOverride::SetWait();
        int32_t during = -2;
        DuringModalRun script([&] { during = f.test.windows.GetOverrideCursor(); });
        if (question)
            AskQuestion(MContent::FromText("?"), &f.owner, true);
        else
            ShowErrorMessage(MContent::FromText("!"), &f.owner);
        EXPECT_EQ(during, -1) << "the normal cursor while the box is up";
        EXPECT_EQ(f.test.windows.GetOverrideCursor(), 1) << "the wait cursor afterwards";
        // Clears the override so the next iteration starts without one.
        CursorOverride::SetNone();
    }
}

TEST(MessageBoxes, ConfirmCloseAsksFirst)
{
    struct Case {
        const char* what;
        bool confirm;
        std::vector<uint32_t> keys;
        bool asked;
        bool closed;
    };
    const Case cases[] = {
        {"without confirm close", false, {}, false, true},
        {"confirmed with Return (Yes is the default)", true, {kKeyReturn}, true, true},
        {"refused: no answer", true, {}, true, false},
    };
    for (const Case& c : cases) {
        BoxFixture f;
        // A second window whose ConfirmClose flag comes from the case.
        MControl window(nullptr, "tool");
        PlaceFixed(new MControl(&window, "x"), {0, 0}, {40, 20});
        window.InitAsWindow(nullptr, "", 0, {300, 300}, {80, 40}, false);
        window.SetFlag(MControlFlag::ConfirmClose, c.confirm);
        window.Show();
        std::string question;
        DuringModalRun script([&] {
            // No box opens when ConfirmClose is off, so the script then does nothing.
            if (MMessageDialogWindow* box = f.Box()) {
                // The question text is read from the box's client control, treated as an
                // MControlContent.
                question = Text(static_cast<MControlContent*>(box->GetClientControl())->GetContent().GetText());
                for (uint32_t key : c.keys)
                    f.PressKey(key);
            }
        });
        window.CloseIfAllowed();
        EXPECT_EQ(question.empty(), !c.asked) << c.what;
        if (c.asked) {
            EXPECT_EQ(question, "Are you sure you want to close the application?") << c.what;
        }
        // A refused close leaves the window visible.
        EXPECT_EQ(f.test.system.IsVisible(&window), !c.closed) << c.what;
    }
}

}  // namespace
