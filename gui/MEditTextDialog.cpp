/*
 * Builds a text-entry window: a title static at the top, a single- or multi-line edit as the
 * client area with an on-screen keyboard below it, and OK with an optional Cancel. The constructor
 * creates all of it while holding the window's write lock and then focuses the edit. The entered
 * text is reported through OnTextEntered only for an Ok result. It fires at once from ShowModal
 * after a blocking run, and is posted from PostOnClose to the global event processor after a
 * non-blocking one.
 */
#include "gui/MEditTextDialog.h"

#include "core/MSynchronizationObject.h"
#include "gui/MControlBuilders.h"
#include "gui/MLayouts.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MEdit.h"
#include "gui/controls/MKeyboardControl.h"
#include "gui/controls/MStatic.h"
#include "values/MGUIEnumerations.h"
#include "values/MStorable.h"

MEditTextDialog::MEditTextDialog(MControl* owner, const MContent& title, const MString& text, bool withCancel,
                                 const MString& caption, MValue* valueType, bool hiddenText, bool multiLine)
    : MWindow(owner, "edittextdialog", caption, 1), fTitle(title), fValueType(valueType),
      fHiddenText(hiddenText), fMultiLine(multiLine)
{
    {
        // The controls are created while the write lock is held; the focus is set only after the
        // lock's scope has ended.
        MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
        SetFlag(MControlFlag::AutoSaveState, false);
        SetFlag(MControlFlag::CloseOnEscape);
        SetFlag(MControlFlag::MoveToScreenCenter);
        MOkCancelButtons buttons;
        CreateOkCancelButtons(buttons, this, withCancel);
        fOkButton = buttons.okButton;
        fCancelButton = buttons.cancelButton;
        MLayoutTop* top = new MLayoutTop(this);
        fTitleControl = new MStatic(this, "title", fTitle, true);
        top->AddControl(fTitleControl);
        CreateEditField(text);
    }
    // Typing goes to the edit from the start.
    fEditField->SetFocus();
}

void MEditTextDialog::CreateEditField(const MString& text)
{
    // The value type's filter limits what can be typed. Masking with '*' applies to single-line
    // edits only.
    MEdit* edit = fMultiLine ? new MMultiLineEdit(this, "edit", text) : new MEdit(this, "edit", text, false);
    if (fValueType)
        edit->SetFilter(&fValueType->GetCharFilter());
    if (fHiddenText && !fMultiLine)
        edit->SetDisplayChar(u'*');
    // fEditField must be set here, because GetText, SetText and the constructor's focus call all
    // use it.
    SetClientControl(edit);
    fEditField = edit;
    // The on-screen keyboard types into the edit: no Return key of its own
    // is needed, the window's OK answers it.
    MLayoutBottom* below = new MLayoutBottom(this);
    below->AddControl(edit->CreateKeyboard(this));
}

MString MEditTextDialog::GetText()
{
    // The cast holds because CreateEditField always stores an MEdit, or a multi-line edit derived
    // from it.
    return static_cast<MEdit*>(fEditField)->GetText();
}

void MEditTextDialog::SetText(const MString& text)
{
    static_cast<MEdit*>(fEditField)->SetText(text);
}

int32_t MEditTextDialog::ShowModal(MControl* owner)
{
    const int32_t result = MWindow::ShowModal(owner);
    if (result == MModalValue::Ok)
        OnTextEntered.Fire(MOnStringParams(nullptr, this, GetText()));
    return result;
}

// A run without blocking ends here once its result is stored.
void MEditTextDialog::PostOnClose()
{
    // Posted to the global event processor, so the handlers run later rather than inside the
    // closing.
    if (HasFlag(MControlFlag::NonBlocking) && GetModalResult() == MModalValue::Ok)
        OnTextEntered.Post(MGetGlobalEventProcessor(), MOnStringParams(nullptr, this, GetText()));
    MWindow::PostOnClose();
}
