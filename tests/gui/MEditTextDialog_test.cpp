// The text-entry window tells its text only when the user confirms: posted
// after a run without blocking, at once after a blocking run.

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/MEvent.h"
#include "gui/MEditTextDialog.h"
#include "gui/MGUIMessage.h"
#include "tests/gui/ModalScript.h"
#include "tests/support/gui/TestWindows.h"
#include "gui/controls/MEdit.h"
#include "values/MGUIEnumerations.h"
#include "values/MValueNumber.h"

namespace {

// Records each text OnTextEntered hands over, in order.
class TextListener : public MEventTarget {
public:
    void Entered(MOnStringParams* params) { texts.push_back(params->text); }
    std::vector<MString> texts;
};

// Non-blocking runs post the text after Close; blocking runs deliver it before ShowModal returns.
// Cancel, or a blocking run whose scripted input runs out (closeWith 0), delivers nothing.
TEST(EditTextDialog, TellsTheTextOnlyWhenConfirmed)
{
    struct Case {
        const char* what;
        bool blocking;
        int32_t closeWith;
        bool told;
    };
    const Case cases[] = {
        {"non-blocking, ok", false, MModalValue::Ok, true},
        {"non-blocking, cancel", false, MModalValue::Cancel, false},
        {"blocking, ok", true, MModalValue::Ok, true},
        {"blocking, the input runs out", true, 0, false},
    };
    for (const Case& c : cases) {
        gui_test::TestWindows test;
        MControl owner(nullptr, "owner");
        owner.InitAsWindow(nullptr, "", 0, {0, 0}, {100, 100}, false);
        MEditTextDialog dialog(&owner, MContent::FromText("Enter new value"), "1.5", true, "", nullptr, false, false);
        TextListener listener;
        dialog.OnTextEntered.AddHandler(&listener, &TextListener::Entered);
        // Replaces the initial "1.5", so a confirmed run reports "2.25", the edited text.
        dialog.SetText("2.25");
        if (c.blocking) {
            // Confirmed from inside the modal run, as the OK button would.
            std::optional<gui_test::DuringModalRun> confirm;
            if (c.closeWith)
                confirm.emplace([&dialog] { dialog.Confirm(); });
            EXPECT_EQ(dialog.ShowModal(&owner), c.closeWith ? MModalValue::Ok : MModalValue::Cancel) << c.what;
        } else {
            dialog.ShowModalNonBlocking(&owner);
            dialog.Close(c.closeWith);
            // Close only posts the text; the listener still holds nothing until the global
            // processor runs.
            EXPECT_TRUE(listener.texts.empty()) << "posted, not fired at once: " << c.what;
            MGetGlobalEventProcessor()->ProcessEvents();
        }
        ASSERT_EQ(listener.texts.size(), c.told ? 1u : 0u) << c.what;
        if (c.told) {
            EXPECT_TRUE(listener.texts[0] == MString("2.25")) << c.what;
        }
    }
}

// Return acts on the default OK button whether or not a Cancel button is requested; the text
// reported is the unchanged initial text.
TEST(EditTextDialog, ReturnPressesOkAndCancelIsOptional)
{
    for (bool withCancel : {true, false}) {
        gui_test::TestWindows test;
        MControl owner(nullptr, "owner");
        owner.InitAsWindow(nullptr, "", 0, {0, 0}, {100, 100}, false);
        MEditTextDialog dialog(&owner, MContent::FromText("Name"), "Preset 1", withCancel, "Rename", nullptr, false,
                               false);
        EXPECT_EQ(dialog.GetCancelButton() != nullptr, withCancel);
        ASSERT_NE(dialog.GetOkButton(), nullptr);
        EXPECT_TRUE(dialog.GetOkButton()->HasFlag(MControlFlag::Default));
        TextListener listener;
        dialog.OnTextEntered.AddHandler(&listener, &TextListener::Entered);
        dialog.ShowModalNonBlocking(&owner);
        // The key press is queued, the window system delivers it to the dialog, and the global
        // processor then fires the posted text.
        gui_test::QueueKeyPress(test.system, &dialog, kKeyReturn);
        test.system.ProcessEvents(&dialog);
        MGetGlobalEventProcessor()->ProcessEvents();
        EXPECT_FALSE(test.system.IsVisible(&dialog));
        ASSERT_EQ(listener.texts.size(), 1u);
        EXPECT_TRUE(listener.texts[0] == MString("Preset 1"));
    }
}

// Typed keys go to the focused edit. With an integer value only digits are kept; with hidden text
// the edit shows asterisks while the real text is reported.
TEST(EditTextDialog, TypedCharactersReachTheEditThroughTheValuesFilter)
{
    struct Case {
        const char* what;
        bool numberValue;
        bool hidden;
        const char* typed;
        const char* text;
        const char* shown;
    };
    const Case cases[] = {
        {"free text", false, false, "a1b", "a1b", "a1b"},
        {"an integer takes digits only", true, false, "a1b2", "12", "12"},
        {"hidden text", false, true, "pw", "pw", "**"},
    };
    for (const Case& c : cases) {
        gui_test::TestWindows test;
        MControl owner(nullptr, "owner");
        owner.InitAsWindow(nullptr, "", 0, {0, 0}, {100, 100}, false);
        // An integer value from 0 to 100, passed only in the number case so that the edit filters
        // by it.
        MValueInt number(MValueBinding<int>::Own(0), 0, 100);
        MEditTextDialog dialog(&owner, MContent::FromText("Enter"), "", true, "", c.numberValue ? &number : nullptr,
                               c.hidden, false);
        auto* edit = dynamic_cast<MEdit*>(dialog.GetEditField());
        ASSERT_NE(edit, nullptr);
        TextListener listener;
        dialog.OnTextEntered.AddHandler(&listener, &TextListener::Entered);
        dialog.ShowModalNonBlocking(&owner);
        EXPECT_EQ(dialog.GetFocusedControl(), edit) << c.what;
        for (const char* ch = c.typed; *ch; ++ch) {
            OffscreenInput input;
            input.window = test.system.GetWindowNumber(&dialog);
            // Lower-case letters get their upper-case key code, 'a' (97) minus 32 giving 'A' (65);
            // digits keep their code. The character field keeps the typed case.
            input.key = uint32_t(*ch >= 'a' && *ch <= 'z' ? *ch - 32 : *ch);
            input.character = uint32_t(*ch);
            // Each character is a press followed by a release, both queued before any event is
            // processed.
            for (OffscreenInput::Kind kind : {OffscreenInput::Key, OffscreenInput::KeyRelease}) {
                input.kind = kind;
                test.system.GetDisplay().PostInput(input);
            }
        }
        gui_test::QueueKeyPress(test.system, &dialog, kKeyReturn);
        test.system.ProcessEvents(&dialog);
        MGetGlobalEventProcessor()->ProcessEvents();
        EXPECT_TRUE(edit->GetDisplayText() == MString(c.shown)) << c.what;
        ASSERT_EQ(listener.texts.size(), 1u) << c.what;
        EXPECT_TRUE(listener.texts[0] == MString(c.text)) << c.what;
    }
}

}  // namespace
