// The information box and the three-answer question: their buttons and
// defaults, the answers, the cursor override, and nested modal windows
// answered by the scripted modal loop.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gui/MMessageBoxes.h"
#include "gui/MMessageDialogWindow.h"
#include "gui/MWindow.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MEdit.h"
#include "gui/controls/MStatic.h"
#include "gui/dialogs/MEditTextDialog.h"
#include "tests/gui/ModalScript.h"
#include "tests/gui/dialogs/DialogScript.h"
#include "tests/io/StreamTestSupport.h"
#include "tests/support/gui/PaintedControls.h"
#include "tests/support/gui/TestWindows.h"
#include "values/MGUIEnumerations.h"

namespace {

// An owner window with one fixed child, "field", shown so that the boxes have a visible parent.
struct MessageWindowsFixture {
    gui_test::TestWindows test;
    MControl owner{nullptr, "owner"};

    MessageWindowsFixture()
    {
        gui_test::PlaceFixed(new MControl(&owner, "field"), {0, 0}, {60, 30});
        owner.InitAsWindow(nullptr, "", 0, {100, 100}, {200, 100}, false);
        owner.Show();
    }
    MMessageDialogWindow* Box()
    {
        const MPointerList<MControl>& windows = test.windows.GetWindows();
        // Assumes there is at least one window. The box is the last window, and the cast gives
        // null if that window is not a message box.
        return dynamic_cast<MMessageDialogWindow*>(windows[windows.GetCount() - 1]);
    }
};

// What a box showed while it ran.
struct SeenBox {
    std::string title;
    std::vector<std::string> texts;
    std::vector<bool> iconOnly;
    std::vector<int32_t> modalValues;
    // -1 when no button has the focus.
    int32_t focused = -1;
    // Indexes of the buttons using font id 1, which these tests take to be the bold default.
    std::vector<int32_t> bold;
};

// Reads the title from the test window system's record, then walks the buttons in order and checks
// that each id is "Button" plus its index.
SeenBox LookAt(gui_test::TestWindows& test, MMessageDialogWindow& box)
{
    SeenBox seen;
    seen.title = test.system.GetRecord(&box)->title;
    for (int32_t i = 0; i < box.GetButtonCount(); ++i) {
        MButton* button = box.GetButton(i);
        EXPECT_EQ(Text(button->GetId()), "Button" + std::to_string(i));
        seen.texts.push_back(Text(button->GetContent().GetText()));
        seen.modalValues.push_back(button->GetModalValue());
        if (box.GetFocusedControl() == button)
            seen.focused = i;
        if (button->GetFontId() == 1)
            seen.bold.push_back(i);
    }
    return seen;
}

// An empty title falls back to "Information". The box has a single focused Ok button that shows an
// icon and no text, and the box is gone once the call returns.
TEST(MessageWindows, InformationBox)
{
    struct Case {
        const char* title;
        const char* shown;
    };
    for (const Case& c : {Case{"", "Information"}, Case{"Export", "Export"}}) {
        MessageWindowsFixture f;
        SeenBox seen;
        // DuringModalRun calls the lambda inside the box's modal run, while the box is still the
        // last window.
        gui_test::DuringModalRun script([&] { seen = LookAt(f.test, *f.Box()); });
        ShowInformationMessage(MContent::FromText("Done."), &f.owner, c.title);
        EXPECT_EQ(seen.title, c.shown);
        EXPECT_EQ(seen.texts, std::vector<std::string>{""}) << "the ok icon alone";
        EXPECT_EQ(seen.modalValues, std::vector<int32_t>{MModalValue::Ok});
        EXPECT_EQ(seen.focused, 0);
        EXPECT_EQ(f.test.windows.GetWindows().GetCount(), 1) << "the box is gone";
    }
}

TEST(MessageWindows, QuestionWithCancelDefaults)
{
    struct Case {
        int32_t defaultAnswer;
        int32_t focused; // -1: none
    };
    // Default 0 maps to the No button at index 1, 1 maps to Yes at index 0, and 2 maps to Cancel.
    // The values 3, -1 and 7 give no default, so no button is bold and the focus is not checked.
    const Case cases[] = {{0, 1}, {1, 0}, {2, 2}, {3, -1}, {-1, -1}, {7, -1}};
    for (const Case& c : cases) {
        MessageWindowsFixture f;
        SeenBox seen;
        gui_test::DuringModalRun script([&] { seen = LookAt(f.test, *f.Box()); });
        EXPECT_EQ(AskQuestionWithCancel(MContent::FromText("Save?"), &f.owner, c.defaultAnswer),
                  MModalValue::Cancel)
            << "a box left alone ends with cancel";
        EXPECT_EQ(seen.title, "Question");
        EXPECT_EQ(seen.texts, (std::vector<std::string>{"Yes", "No", "Cancel"}));
        EXPECT_EQ(seen.modalValues, (std::vector<int32_t>{MModalValue::Yes, MModalValue::No, MModalValue::Cancel}));
        if (c.focused >= 0) {
            // Without a default the window's own first focus applies.
            EXPECT_EQ(seen.focused, c.focused) << c.defaultAnswer;
        }
        EXPECT_EQ(seen.bold, c.focused < 0 ? std::vector<int32_t>{} : std::vector<int32_t>{c.focused})
            << c.defaultAnswer;
    }
}

TEST(MessageWindows, PressedButtonIsTheAnswer)
{
    struct Case {
        int32_t button;
        int32_t answer;
    };
    // Clicking button 0, 1 or 2 inside the run must return Yes, No or Cancel respectively.
    for (const Case& c : {Case{0, MModalValue::Yes}, Case{1, MModalValue::No}, Case{2, MModalValue::Cancel}}) {
        MessageWindowsFixture f;
        gui_test::DuringModalRun script([&] { f.Box()->GetButton(c.button)->Click(0, 0); });
        EXPECT_EQ(AskQuestionWithCancel(MContent::FromText("Save?"), &f.owner, 1, "Closing"), c.answer);
    }
}

// The wait cursor is lifted (-1) while each box runs and comes back (1) after each box, and a
// single SetNone clears it.
TEST(MessageWindows, TheOverrideCursorComesBackAfterEveryBox)
{
    MessageWindowsFixture f;
    CursorOverride::SetWait();
    std::vector<int32_t> during;
    gui_test::DialogScript script(f.test.windows,
                                  {{"Information", [&](MControl& w) {
                                        during.push_back(f.test.windows.GetOverrideCursor());
                                        w.Close(MModalValue::Ok);
                                    }},
                                   {"Question", [&](MControl& w) {
                                        during.push_back(f.test.windows.GetOverrideCursor());
                                        w.Close(MModalValue::No);
                                    }}});
    ShowInformationMessage(MContent::FromText("!"), &f.owner);
    EXPECT_EQ(f.test.windows.GetOverrideCursor(), 1);
    EXPECT_EQ(AskQuestionWithCancel(MContent::FromText("?"), &f.owner, 0), MModalValue::No);
    EXPECT_EQ(f.test.windows.GetOverrideCursor(), 1);
    // Both boxes saw no override cursor while they were open.
    EXPECT_EQ(during, (std::vector<int32_t>{-1, -1}));
    CursorOverride::SetNone();
    EXPECT_EQ(f.test.windows.GetOverrideCursor(), -1) << "one SetNone ends the wait cursor";
}

TEST(MessageWindows, NestedModalWindowsAnsweredById)
{
    // A text entry whose Ok first asks a question; the question's own run
    // shows an information box. Each is answered inside its own run.
    MessageWindowsFixture f;
    std::vector<int32_t> answers;
    gui_test::DialogScript script(
        f.test.windows,
        {{"EditDialog",
          [&](MControl& w) {
              auto& dialog = static_cast<MEditTextDialog&>(w);
              dialog.GetEditor()->SetText("renamed");
              // Runs inside the edit dialog's run, so it starts a nested modal run that the
              // Confirm step answers before the dialog closes.
              answers.push_back(AskQuestionWithCancel(MContent::FromText("Really?"), &dialog, 1, "Confirm"));
              dialog.Close(MModalValue::Ok);
          }},
         {"Confirm",
          [&](MControl& w) {
              // A third nested run, inside the question's run, answered by the Note step.
              ShowInformationMessage(MContent::FromText("Renaming."), &w, "Note");
              w.Close(MModalValue::Yes);
          }},
         {"Note", [&](MControl& w) { w.Close(MModalValue::Ok); }}});
    MString name("old");
    EXPECT_TRUE(MEditTextDialog::EditText(MContent::FromText("Name"), name, true, &f.owner, "Rename"));
    EXPECT_EQ(Text(name), "renamed");
    EXPECT_EQ(answers, std::vector<int32_t>{MModalValue::Yes});
    // The steps are recorded in the order they began, outermost first.
    EXPECT_EQ(script.GetAnswered(), (std::vector<std::string>{"EditDialog", "Confirm", "Note"}));
    EXPECT_TRUE(script.GetMissed().empty());
    EXPECT_EQ(f.test.windows.GetWindows().GetCount(), 1) << "every window is gone";
}

// Builds a box directly, with count buttons that each get Ok as their value. A default inside 0 to
// count-1 is bold and focused; a negative or out-of-range default is neither.
TEST(MessageWindows, MessageWindowLayout)
{
    struct Case {
        int32_t count;
        int32_t defaultButton;
        int32_t bold; // -1: none
    };
    // Count 0 with default 0 shows that the range check is needed, since there is no button 0 to
    // mark.
    for (const Case& c : {Case{3, 2, 2}, Case{0, 0, -1}, Case{2, 5, -1}, Case{2, -1, -1}}) {
        MessageWindowsFixture f;
        MMessageDialogWindow box(&f.owner, "Box", MContent::FromText("One line"), MContent(), c.count,
                                 c.defaultButton);
        ASSERT_EQ(box.GetButtonCount(), c.count);
        SeenBox seen = LookAt(f.test, box);
        EXPECT_EQ(seen.modalValues, std::vector<int32_t>(size_t(c.count), MModalValue::Ok));
        EXPECT_EQ(seen.bold, c.bold < 0 ? std::vector<int32_t>{} : std::vector<int32_t>{c.bold});
        EXPECT_EQ(seen.focused, c.bold) << "before it is shown only the default button has the focus";
        const MContent shown = static_cast<MStatic*>(box.GetInfo())->GetContent();
        EXPECT_EQ(shown.GetTextLayoutFlags(), 8) << "a single line becomes a wrapping text";
        EXPECT_EQ(box.GetClientControl(), box.GetInfo());
        EXPECT_FALSE(box.HasFlag(MControlFlag::AutoSaveState));
    }
}

}  // namespace
