#include "gui/MMessageBoxes.h"

#include "core/MTranslate.h"
#include "gui/MMessageDialogWindow.h"
#include "gui/MWindow.h"
#include "gui/controls/MButton.h"
#include "values/MGUIEnumerations.h"

namespace {

// MStdBitmap and MStdIcon ids of the boxes' pictures.
constexpr int32_t kBoxQuestionBitmap = 3;
constexpr int32_t kBoxExclamationBitmap = 4;
constexpr int32_t kBoxCloseIcon = 31;
constexpr int32_t kBoxOkIcon = 49;
constexpr int32_t kBoxCancelIcon = 50;

MString TranslateBoxText(const char* text) { return MTranslate(MGetTranslationDictionary(), text, MString()); }

MContent StandardBitmapContent(int32_t id)
{
    MContent picture;
    picture.Edit().SetStdBitmap(id);
    return picture;
}

// The override cursor is suspended for the box's life and restored however
// the box ends.
class SuspendedCursor {
public:
    SuspendedCursor() { CursorOverride::Suspend(fSaved); }
    ~SuspendedCursor() { CursorOverride::Restore(fSaved); }
    SuspendedCursor(const SuspendedCursor&) = delete;
    SuspendedCursor& operator=(const SuspendedCursor&) = delete;

private:
    CursorOverride::SavedState fSaved;
};

void SetBoxButton(MMessageDialogWindow& box, int32_t index, const char* caption, int32_t icon, int32_t modalValue)
{
    MButton* button = box.GetButton(index);
    if (!button)
        return;
    button->SetContent(MContent(TranslateBoxText(caption), icon));
    if (modalValue != MModalValue::None)
        button->SetModalValue(modalValue);
}

}  // namespace

void ShowErrorMessage(const MContent& text, MControl* owner, const MString& title)
{
    SuspendedCursor cursor;
    MMessageDialogWindow box(owner, title.IsEmpty() ? TranslateBoxText("Error") : title, text,
                             StandardBitmapContent(kBoxExclamationBitmap), 1, 0);
    SetBoxButton(box, 0, "Close", kBoxCloseIcon, MModalValue::None);
    box.ShowModal(MControl::KeepOwner());
}

bool AskQuestion(const MContent& text, MControl* owner, bool yesIsDefault, const MString& title)
{
    SuspendedCursor cursor;
    MMessageDialogWindow box(owner, title.IsEmpty() ? TranslateBoxText("Question") : title, text,
                             StandardBitmapContent(kBoxQuestionBitmap), 2, yesIsDefault ? 0 : 1);
    SetBoxButton(box, 0, "Yes", kBoxOkIcon, MModalValue::Yes);
    SetBoxButton(box, 1, "No", kBoxCancelIcon, MModalValue::No);
    box.SetFlag(MControlFlag::CloseOnEscape, false);
    return box.ShowModal(MControl::KeepOwner()) == MModalValue::Yes;
}
