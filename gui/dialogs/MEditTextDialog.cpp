/*
 * Builds and runs a modal window for entering a text in one of three modes: a single-line edit, a
 * multi-line edit, or a single-line name above a multi-line description. The constructor creates
 * every control and arranges them while holding the window's write lock, then gives the main edit
 * focus. The three static runners build the window on the stack, run it modally and copy the
 * edited text back only when it closes with "Ok". PostOnClose fires OnTextAccepted for "Ok"
 * closes, which is how the non-blocking runner delivers its result.
 */
#include "gui/dialogs/MEditTextDialog.h"

#include "core/MSynchronizationObject.h"
#include "gui/MLayouts.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MEdit.h"
#include "gui/controls/MKeyboardControl.h"
#include "gui/controls/MStatic.h"
#include "gui/dialogs/MDialogSupport.h"
#include "gui/dialogs/MValueFrequencyTextEditorPiano.h"
#include "values/MGUIEnumerations.h"
#include "values/MValueUnits.h"

namespace {

constexpr char16_t kEditTextPasswordChar = u'\u25CF';
constexpr int32_t kEditTextButtonHeight = 24;
constexpr int32_t kEditTextWholeText = 2147483647;
// Frequency values offer their note keyboard in this dialog.
[[maybe_unused]] const bool kEditTextFrequencyKeyboard =
    (SetFrequencyKeyboardMaker(&MValueFrequencyTextEditorPiano::Create), true);

// A side layout holding one control, no gap after it.
void AddEditTextBottomLayout(MControl* window, MControl* control)
{
    MLayoutBottom* layout = new MLayoutBottom(window);
    layout->AddControl(control);
    control->SetLayoutData(0);
}

}  // namespace

// The control id is "EditDialog" only for single-line mode; the multi-line and
// name-and-description modes share "EditDialogMultiLine".
MEditTextDialog::MEditTextDialog(MControl* parent, const MContent& info, const MString& text, bool withCancel,
                                 const MString& caption, const MCharFilter::Interface* filter, bool password,
                                 int32_t mode)
    : MControl(nullptr, mode != kSingleLine ? "EditDialogMultiLine" : "EditDialog"), fMode(mode)
{
    InitAsWindow(parent, caption, 1, {0, 0}, {MDialogScreenWidthPart(parent, 4), 1}, false);
    {
        MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
        if (caption.IsEmpty())
            SetCaptionType(MCaptionType::None);
        SetFlag(MControlFlag::AutoSaveState, false);
        SetFlag(MControlFlag::CloseOnEscape);
        SetFlag(MControlFlag::MoveToScreenCenter);
        MLayoutBottom* buttonRow = new MLayoutBottom(this);

        // A plain text becomes the edit's caption; any other content shows
        // in the "Info" static.
        MString infoText;
        // Plain text becomes the edit's small caption (applied after the edit exists), while other
        // non-empty content gets its own static; empty content produces neither, so fInfo stays
        // null.
        if (info.IsPlainText())
            infoText = info.GetText();
        else if (!info.IsEmpty())
            fInfo = new MStatic(this, "Info", info, true);

        if (fMode == kSingleLine) {
            // In single-line mode the info static is the client control and takes the area left
            // after the bottom rows.
            if (fInfo) {
                fInfo->SetLayoutBorder({5, 10});
                SetClientControl(fInfo);
            }
            fEditor = new MEdit(this, "Editor", text, false);
            fEditor->SetLayoutBorder({5, 5});
            fContainer = new MContainer(this, "Container");
            // Side layouts arrange in the order they were made: the
            // keyboard lowest, the edit above the container.
            AddEditTextBottomLayout(this, fEditor->CreateKeyboard(this));
            AddEditTextBottomLayout(this, fContainer);
            AddEditTextBottomLayout(this, fEditor);
        } else {
            MLayoutVertical* column = new MLayoutVertical(this);
            if (fInfo) {
                fInfo->SetLayoutBorder({5, 10});
                // A zero vertical ratio keeps the info, the name edit, the keyboard and the
                // container at their natural height, so extra height goes only to the multi-line
                // edits.
                fInfo->SetLayoutRatio({fInfo->GetLayoutRatio().x, 0});
                column->AddControl(fInfo);
            }
            if (fMode == kMultiLine) {
                fEditor = new MMultiLineEdit(this, "Editor", text, false);
                fEditor->SetMinimalClientSize({200, 200});
            } else {
                fEditor = new MEdit(this, "Editor", text, false);
                fEditor->SetMinimalClientSize({20, 20});
                fEditor->SetLayoutRatio({fEditor->GetLayoutRatio().x, 0});
            }
            fEditor->SetLayoutBorder({5, 5});
            column->AddControl(fEditor);
            if (fMode == kNameAndDescription) {
                // The description edit starts with the same text as the name edit;
                // EditTextInWindow replaces it with the description before showing the window.
                fSecondEditor = new MMultiLineEdit(this, "Editor", text, false);
                fSecondEditor->SetFilter(filter ? filter : &MCharFilter::AllFilter::Get());
                fSecondEditor->SetLayoutBorder({5, 5});
                fSecondEditor->SetMinimalClientSize({200, 200});
                column->AddControl(fSecondEditor);
            }
            MControl* keyboard = fEditor->CreateKeyboard(this);
            keyboard->SetLayoutRatio({keyboard->GetLayoutRatio().x, 0});
            column->AddControl(keyboard);
            fContainer = new MContainer(this, "Container");
            fContainer->SetLayoutRatio({fContainer->GetLayoutRatio().x, 0});
            column->AddControl(fContainer);
        }

        fEditor->SetFilter(filter ? filter : &MCharFilter::AllFilter::Get());
        // Selecting the whole text means the first key the user types replaces the initial value
        // instead of appending to it.
        fEditor->SetSelection(0, kEditTextWholeText);
        if (password)
            fEditor->SetDisplayChar(kEditTextPasswordChar);
        if (!infoText.IsEmpty())
            fEditor->SetCaption(infoText, MCaptionType::Small);

        fOkButton = new MButton(this, "Ok", MDialogIconContent("ok"));
        // "Ok" closes the window with the Ok result, and as the default button it is also
        // triggered by Enter; without "Cancel", Escape still closes the window through
        // CloseOnEscape.
        fOkButton->SetModalValue(MModalValue::Ok);
        MDialogSetMinimalClientHeight(fOkButton, kEditTextButtonHeight);
        fOkButton->MakeDefault();
        buttonRow->AddControl(fOkButton);
        if (withCancel) {
            fCancelButton = new MButton(this, "Cancel", MDialogIconContent("cancel"));
            fCancelButton->SetModalValue(MModalValue::Cancel);
            buttonRow->AddControl(fCancelButton);
        }
    }
    // Focus is set after the guard's scope has ended, so it runs outside the write lock.
    fEditor->SetFocus();
}

MEditTextDialog::~MEditTextDialog() = default;

MString MEditTextDialog::GetText() const { return fEditor->GetText(); }

void MEditTextDialog::SetText(const MString& text) { fEditor->SetText(text); }

MString MEditTextDialog::GetSecondText() const { return fSecondEditor ? fSecondEditor->GetText() : MString(); }

void MEditTextDialog::PostOnClose()
{
    // The base close handling runs first; handlers of OnTextAccepted are called only when the
    // modal result is Ok, with the main edit's text.
    MControl::PostOnClose();
    if (GetModalResult() == MModalValue::Ok)
        OnTextAccepted.Fire(MOnStringParams(nullptr, this, GetText()));
}

bool MEditTextDialog::EditText(const MContent& info, MString& text, bool withCancel, MControl* parent,
                               const MString& caption, const MCharFilter::Interface* filter, bool password)
{
    MCursorOverrideSuspension cursor;
    MEditTextDialog dialog(parent, info, text, withCancel, caption, filter, password, kSingleLine);
    // Any result other than Ok, including an Escape close, returns false and leaves the caller's
    // text untouched.
    if (dialog.ShowModal(parent) != MModalValue::Ok)
        return false;
    text = dialog.GetText();
    return true;
}

bool MEditTextDialog::EditMultiLineText(const MContent& info, MString& text, bool withCancel, MControl* parent,
                                        const MString& caption, const MCharFilter::Interface* filter, bool password)
{
    MCursorOverrideSuspension cursor;
    MEditTextDialog dialog(parent, info, text, withCancel, caption, filter, password, kMultiLine);
    if (dialog.ShowModal(KeepOwner()) != MModalValue::Ok)
        return false;
    text = dialog.GetText();
    return true;
}

bool MEditTextDialog::EditTextInWindow(const MContent& info, MString& name, const MString& descriptionCaption,
                                       MString& description, bool withCancel, MControl* parent,
                                       const MString& caption, const MCharFilter::Interface* filter, bool password)
{
    MCursorOverrideSuspension cursor;
    MEditTextDialog dialog(parent, info, name, withCancel, caption, filter, password, kNameAndDescription);
    // fSecondEditor is non-null here because mode kNameAndDescription always creates it in the
    // constructor.
    dialog.fSecondEditor->SetCaption(descriptionCaption, MCaptionType::Small);
    dialog.fSecondEditor->SetText(description);
    if (dialog.ShowModal(parent) != MModalValue::Ok)
        return false;
    name = dialog.GetText();
    // Name and description are written back together, and only on "Ok".
    description = dialog.GetSecondText();
    return true;
}
