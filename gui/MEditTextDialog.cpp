#include "gui/MEditTextDialog.h"

#include "core/MSynchronizationObject.h"
#include "gui/MControlBuilders.h"
#include "gui/MLayouts.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MStatic.h"
#include "values/MGUIEnumerations.h"

MEditTextDialog::MEditTextDialog(MControl* owner, const MContent& title, const MString& text, bool withCancel,
                                 const MString& caption, MValue* valueType, bool hiddenText, bool multiLine)
    : MWindow(owner, "edittextdialog", caption, 1), fTitle(title), fText(text), fValueType(valueType),
      fHiddenText(hiddenText), fMultiLine(multiLine)
{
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
    CreateEditField();
}

void MEditTextDialog::CreateEditField() {}

MString MEditTextDialog::GetText()
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    return fText;
}

void MEditTextDialog::SetText(const MString& text)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    fText = text;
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
    if (HasFlag(MControlFlag::NonBlocking) && GetModalResult() == MModalValue::Ok)
        OnTextEntered.Post(MGetGlobalEventProcessor(), MOnStringParams(nullptr, this, GetText()));
    MWindow::PostOnClose();
}
