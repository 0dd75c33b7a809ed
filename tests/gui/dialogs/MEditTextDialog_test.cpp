// The text-entry dialog: what its information content becomes, its
// buttons and edits per mode, the runners' copy-back only on "Ok", and the
// non-blocking runner's handler.

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/MEvent.h"
#include "gui/MGUIMessage.h"
#include "gui/MWindow.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MEdit.h"
#include "gui/controls/MStatic.h"
#include "gui/dialogs/MEditTextDialog.h"
#include "tests/gui/ModalScript.h"
#include "tests/io/StreamTestSupport.h"
#include "tests/support/gui/TestWindows.h"
#include "values/MGUIEnumerations.h"
#include "values/MValueNumber.h"

namespace {

class EditTextListener : public MEventTarget {
public:
    // Records the text of every accepted notification, in order.
    void Accepted(MOnStringParams* params) { texts.push_back(Text(params->text)); }
    std::vector<std::string> texts;
};

struct EditTextOwner {
    gui_test::TestWindows test;
    MControl owner{nullptr, "owner"};
    EditTextOwner() { owner.InitAsWindow(nullptr, "", 0, {0, 0}, {100, 100}, false); }
    // The newest window: the dialog while it runs.
    MEditTextDialog* Dialog()
    {
        // The dynamic_cast returns null if the newest window is not an MEditTextDialog.
        const MPointerList<MControl>& windows = test.windows.GetWindows();
        return dynamic_cast<MEditTextDialog*>(windows[windows.GetCount() - 1]);
    }
};

// Content holding an icon and no text. It takes the picture path in the information-content cases.
MContent PictureContent()
{
    MContent content;
    content.Edit().SetIcon(MStdIcon::EnumFromName("ok"));
    return content;
}

// Text content becomes the editor's small caption, with no information static. A picture gets its
// own static, which is the client area only in mode 0. Empty content gets neither. Mode 0 uses id
// EditDialog and any other mode EditDialogMultiLine. Only mode 1 is multi-line, and only mode 2
// adds a second editor.
TEST(EditTextDialogFull, InformationContentPerMode)
{
    struct Case {
        const char* what;
        MContent info;
        int32_t mode;
        bool infoStatic;
        const char* editorCaption;
        bool infoIsClient;
    };
    const Case cases[] = {
        {"plain text, single line", MContent::FromText("Name"), 0, false, "Name", false},
        {"plain text, multi-line", MContent::FromText("Note"), 1, false, "Note", false},
        {"a picture, single line: the client area", PictureContent(), 0, true, "", true},
        {"a picture, multi-line: above the edit", PictureContent(), 1, true, "", false},
        {"a picture, name and description", PictureContent(), 2, true, "", false},
        {"empty", MContent(), 0, false, "", false},
    };
    for (const Case& c : cases) {
        EditTextOwner f;
        // The arguments are: owner, information content, initial text, whether there is a Cancel
        // button, caption, character filter, password mode and mode. The other tests confirm this
        // from how they use the same positions.
        MEditTextDialog dialog(&f.owner, c.info, "x", true, "Rename", nullptr, false, c.mode);
        EXPECT_EQ(dialog.GetInfo() != nullptr, c.infoStatic) << c.what;
        EXPECT_EQ(Text(dialog.GetEditor()->GetCaption()), c.editorCaption) << c.what;
        // The caption style is checked only where the editor actually has a caption.
        if (*c.editorCaption) {
            EXPECT_EQ(dialog.GetEditor()->GetCaptionType(), MCaptionType::Small) << c.what;
        }
        EXPECT_EQ(dialog.GetInfo() && dialog.GetClientControl() == dialog.GetInfo(), c.infoIsClient) << c.what;
        EXPECT_EQ(Text(dialog.GetId()), c.mode ? "EditDialogMultiLine" : "EditDialog") << c.what;
        EXPECT_EQ(dialog.GetEditor()->IsMultiLine(), c.mode == 1) << c.what;
        EXPECT_EQ(dialog.GetSecondEditor() != nullptr, c.mode == 2) << c.what;
        EXPECT_EQ(Text(dialog.GetContainer()->GetId()), "Container") << c.what;
    }
}

// Password mode shows one U+25CF per character: six for "secret". GetText still returns the real
// text.
TEST(EditTextDialogFull, CaptionButtonsSelectionAndPassword)
{
    for (bool withCancel : {false, true}) {
        EditTextOwner f;
        MEditTextDialog dialog(&f.owner, MContent(), "secret", withCancel, "", nullptr, true, 0);
        EXPECT_EQ(dialog.GetCaptionType(), MCaptionType::None) << "an empty caption: no caption text";
        ASSERT_NE(dialog.GetOkButton(), nullptr);
        EXPECT_EQ(Text(dialog.GetOkButton()->GetId()), "Ok");
        EXPECT_EQ(dialog.GetOkButton()->GetModalValue(), MModalValue::Ok);
        EXPECT_TRUE(dialog.GetOkButton()->GetContent().GetText().IsEmpty()) << "the icon alone";
        EXPECT_EQ(dialog.GetCancelButton() != nullptr, withCancel);
        if (withCancel) {
            EXPECT_EQ(Text(dialog.GetCancelButton()->GetId()), "Cancel");
            EXPECT_EQ(dialog.GetCancelButton()->GetModalValue(), MModalValue::Cancel);
        }
        int32_t start = -1, end = -1;
        dialog.GetEditor()->GetSelection(start, end);
        EXPECT_EQ(start, 0);
        EXPECT_EQ(end, 5) << "the whole initial text is selected (last index), so typing replaces it";
        EXPECT_EQ(dialog.GetEditor()->GetDisplayChar(), u'\u25CF');
        EXPECT_EQ(Text(dialog.GetEditor()->GetDisplayText()), "\u25CF\u25CF\u25CF\u25CF\u25CF\u25CF");
        EXPECT_EQ(Text(dialog.GetText()), "secret") << "the text itself is the typed one";
        EXPECT_EQ(dialog.GetFocusedControl(), dialog.GetEditor());
    }
}

// A "true" result must go together with the new name, and only mode 2 also brings back the new
// description. Cancel, or closing without Ok, leaves both strings unchanged.
TEST(EditTextDialogFull, RunnersCopyBackOnlyOnOk)
{
    enum Runner { kLine, kMultiLine, kNameAndDescription };
    struct Case {
        const char* what;
        Runner runner;
        int32_t closeWith; // 0: the input runs out
        bool result;
        const char* name;
        const char* description;
    };
    const Case cases[] = {
        {"single line, ok", kLine, MModalValue::Ok, true, "new", "old description"},
        {"single line, cancel", kLine, MModalValue::Cancel, false, "old", "old description"},
        {"multi-line, ok", kMultiLine, MModalValue::Ok, true, "new", "old description"},
        {"multi-line, closed otherwise", kMultiLine, 0, false, "old", "old description"},
        {"name and description, ok", kNameAndDescription, MModalValue::Ok, true, "new", "new description"},
        {"name and description, cancel", kNameAndDescription, MModalValue::Cancel, false, "old", "old description"},
    };
    for (const Case& c : cases) {
        EditTextOwner f;
        // A wait cursor is set before each run. The checks expect it lifted while the dialog runs
        // and back afterwards.
        CursorOverride::SetWait();
        MString name("old"), description("old description");
        // Starts at a value that differs from the expected one, so the check fails if the script
        // never reads the cursor.
        int32_t cursorDuring = -2;
        std::string descriptionCaption;
        // The lambda is expected to run while the runner's dialog is open; both HasRun and
        // f.Dialog() rely on that.
        gui_test::DuringModalRun script([&] {
            MEditTextDialog* dialog = f.Dialog();
            cursorDuring = f.test.windows.GetOverrideCursor();
            dialog->GetEditor()->SetText("new");
            // Only the name-and-description runner has a second editor. Its caption and starting
            // text come from the runner's arguments.
            if (MEdit* second = dialog->GetSecondEditor()) {
                descriptionCaption = Text(second->GetCaption());
                EXPECT_EQ(Text(second->GetText()), "old description") << c.what;
                second->SetText("new description");
            }
            if (c.closeWith)
                dialog->Close(c.closeWith);
        });
        bool result = false;
        switch (c.runner) {
        case kLine:
            result = MEditTextDialog::EditText(MContent::FromText("Name"), name, true, &f.owner, "Rename");
            break;
        case kMultiLine:
            result = MEditTextDialog::EditMultiLineText(MContent(), name, true, &f.owner, "Note");
            break;
        case kNameAndDescription:
            result = MEditTextDialog::EditTextInWindow(MContent(), name, "Description", description, true, &f.owner,
                                                       "Preset");
            EXPECT_EQ(descriptionCaption, "Description") << c.what;
            break;
        }
        EXPECT_TRUE(script.HasRun()) << c.what;
        EXPECT_EQ(result, c.result) << c.what;
        EXPECT_EQ(Text(name), c.name) << c.what;
        EXPECT_EQ(Text(description), c.description) << c.what;
        EXPECT_EQ(cursorDuring, -1) << "the normal cursor while the dialog runs: " << c.what;
        EXPECT_EQ(f.test.windows.GetOverrideCursor(), 1) << "the wait cursor comes back: " << c.what;
        // Only the owner window is left, so each runner removes its dialog before returning.
        EXPECT_EQ(f.test.windows.GetWindows().GetCount(), 1) << "the dialog is gone: " << c.what;
        // Clears the override so the next case starts without a wait cursor.
        CursorOverride::SetNone();
    }
}

TEST(EditTextDialogFull, NonBlockingRunnerCallsItsHandlerOnceOnOk)
{
    struct Case {
        int32_t closeWith;
        std::vector<std::string> texts;
    };
    const Case cases[] = {{MModalValue::Ok, {"typed"}}, {MModalValue::Cancel, {}}};
    for (const Case& c : cases) {
        EditTextOwner f;
        EditTextListener listener;
        // The test owns the returned dialog, which must still be visible when the call returns.
        std::unique_ptr<MEditTextDialog> dialog(MEditTextDialog::EditMultiLineTextNonBlocking(
            MContent(), "start", true, &f.owner, "Note", nullptr, &listener, &EditTextListener::Accepted));
        EXPECT_TRUE(f.test.system.IsVisible(dialog.get())) << "the runner returns before the answer";
        EXPECT_TRUE(listener.texts.empty());
        dialog->GetEditor()->SetText("typed");
        // Closing with Ok calls the handler at once with the typed text; Cancel calls nothing.
        dialog->Close(c.closeWith);
        EXPECT_EQ(listener.texts, c.texts) << "called at once when the window closes";
        MGetGlobalEventProcessor()->ProcessEvents();
        // A second close, after posted events have run, must not call the handler again.
        dialog->Close(c.closeWith);
        EXPECT_EQ(listener.texts, c.texts) << "only once";
    }
}

TEST(EditTextDialogFull, TypedCharactersPassTheFilter)
{
    struct Case {
        const char* what;
        bool numberFilter;
        const char* typed;
        const char* text;
    };
    const Case cases[] = {
        {"free text", false, "a1b", "a1b"},
        {"an integer's filter takes digits only", true, "a1b2", "12"},
    };
    for (const Case& c : cases) {
        EditTextOwner f;
        // An integer value with range 0 to 100, used only for its character filter.
        MValueInt number(MValueBinding<int>::Own(0), 0, 100);
        MEditTextDialog dialog(&f.owner, MContent::FromText("Enter"), "", true, "",
                               c.numberFilter ? &number.GetCharFilter() : nullptr, false, 0);
        EditTextListener listener;
        dialog.OnTextAccepted.AddHandler(&listener, &EditTextListener::Accepted);
        // The dialog is shown without blocking, so key input can be posted to its window and
        // processed afterwards.
        dialog.ShowModalNonBlocking(&f.owner);
        for (const char* ch = c.typed; *ch; ++ch) {
            OffscreenInput input;
            input.window = f.test.system.GetWindowNumber(&dialog);
            // The key code of a lower-case letter is its upper-case code (32 less, e.g. 'a' gives
            // 'A'). Digits keep their own code, and the character is always the one typed.
            input.key = uint32_t(*ch >= 'a' && *ch <= 'z' ? *ch - 32 : *ch);
            input.character = uint32_t(*ch);
            // Each character is posted as a press followed by a release.
            for (OffscreenInput::Kind kind : {OffscreenInput::Key, OffscreenInput::KeyRelease}) {
                input.kind = kind;
                f.test.system.GetDisplay().PostInput(input);
            }
        }
        // Return presses Ok, so after processing, the dialog is closed. The listener holds the
        // text after the filter: "a1b2" becomes "12".
        gui_test::QueueKeyPress(f.test.system, &dialog, kKeyReturn);
        f.test.system.ProcessEvents(&dialog);
        EXPECT_FALSE(f.test.system.IsVisible(&dialog)) << "Return presses Ok: " << c.what;
        EXPECT_EQ(listener.texts, std::vector<std::string>{c.text}) << c.what;
    }
}

}  // namespace
