/*
 * Runs the standard message and question boxes from small tables of button specs. RunMessageBox
 * builds an MMessageDialogWindow on the stack and replaces each button's empty caption and Ok
 * value with the ones in its spec. It then sets the Escape behaviour and runs the box modally. The
 * public functions differ only in their default title, picture, buttons, default button and Escape
 * setting.
 */
#include "gui/MMessageBoxes.h"

#include "gui/MMessageDialogWindow.h"
#include "gui/MWindow.h"
#include "gui/controls/MButton.h"
#include "gui/dialogs/MDialogSupport.h"
#include "values/MGUIEnumerations.h"

namespace {

// MStdBitmap ids of the boxes' pictures.
constexpr int32_t kBoxNoticeBitmap = 2;
constexpr int32_t kBoxQuestionBitmap = 3;
constexpr int32_t kBoxExclamationBitmap = 4;

struct MessageBoxButtonSpec {
    const char* caption; // null: the icon alone
    const char* icon;
    int32_t modalValue;
};

// Builds the box, gives its buttons their contents and modal values and
// runs it; the modal result.
int32_t RunMessageBox(MControl* owner, const MString& title, const char* defaultTitle, const MContent& text,
                      int32_t bitmap, const MessageBoxButtonSpec* buttons, int32_t count, int32_t defaultButton,
                      bool closeOnEscape, bool asWritten = false)
{
    // Declared before the box, so it is destroyed after the box.
    MCursorOverrideSuspension cursor;
    // An empty title falls back to the default title through MDialogText.
    MMessageDialogWindow box(owner, title.IsEmpty() ? MDialogText(defaultTitle) : title, text,
                             MDialogBitmapContent(bitmap), count, defaultButton);
    for (int32_t i = 0; i < count; ++i) {
        MButton* button = box.GetButton(i);
        // A null caption gives a button with the icon alone.
        button->SetContent(buttons[i].caption ? MDialogTextWithIcon(buttons[i].caption, buttons[i].icon)
                                              : MDialogIconContent(buttons[i].icon));
        button->SetModalValue(buttons[i].modalValue);
    }
    box.SetFlag(MControlFlag::CloseOnEscape, closeOnEscape);
    // Only the text static loses its capitals; the buttons keep the style's look.
    if (asWritten)
        box.GetInfo()->SetFlag(MControlFlag::UpperCase, false);
    // The owner was already given to the constructor, so the modal run keeps it.
    return box.ShowModal(MControl::KeepOwner());
}

const MessageBoxButtonSpec kErrorBoxClose[] = {{"Close", "close", MModalValue::Ok}};

}  // namespace

void ShowErrorMessage(const MContent& text, MControl* owner, const MString& title)
{
    RunMessageBox(owner, title, "Error", text, kBoxExclamationBitmap, kErrorBoxClose, 1, 0, true);
}

void ShowErrorMessageAsWritten(const MContent& text, MControl* owner, const MString& title)
{
    RunMessageBox(owner, title, "Error", text, kBoxExclamationBitmap, kErrorBoxClose, 1, 0, true, true);
}

bool AskQuestion(const MContent& text, MControl* owner, bool yesIsDefault, const MString& title)
{
    static const MessageBoxButtonSpec yesNo[] = {{"Yes", "ok", MModalValue::Yes}, {"No", "cancel", MModalValue::No}};
    // The button at index 0 is Yes and at 1 is No. Any result other than Yes gives false.
    return RunMessageBox(owner, title, "Question", text, kBoxQuestionBitmap, yesNo, 2, yesIsDefault ? 0 : 1,
                         false) == MModalValue::Yes;
}

void ShowInformationMessage(const MContent& text, MControl* owner, const MString& title)
{
    static const MessageBoxButtonSpec ok[] = {{nullptr, "ok", MModalValue::Ok}};
    RunMessageBox(owner, title, "Information", text, kBoxNoticeBitmap, ok, 1, 0, true);
}

int32_t AskQuestionWithCancel(const MContent& text, MControl* owner, int32_t defaultAnswer, const MString& title)
{
    static const MessageBoxButtonSpec yesNoCancel[] = {
        {"Yes", "ok", MModalValue::Yes}, {"No", "cancel", MModalValue::No}, {"Cancel", "cancel", MModalValue::Cancel}};
    // The answers 0 (no), 1 (yes) and 2 (cancel) name the buttons 1, 0 and
    // 2; compared unsigned, so a negative value passes unchanged too.
    static const int32_t buttonOfAnswer[] = {1, 0, 2};
    const int32_t defaultButton =
        static_cast<uint32_t>(defaultAnswer) <= 2 ? buttonOfAnswer[defaultAnswer] : defaultAnswer;
    return RunMessageBox(owner, title, "Question", text, kBoxQuestionBitmap, yesNoCancel, 3, defaultButton, true);
}
