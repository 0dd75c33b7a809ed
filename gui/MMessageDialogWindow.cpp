/*
 * Builds the window shared by the message boxes: a non-resizable, centred window that closes on
 * Escape. The picture static goes in a left layout and the text static is the client control. A
 * bottom layout holds the requested number of buttons, each with an empty caption and the Ok
 * value. The layouts are created in order: first the button row, then an empty bottom layout kept
 * in fSpareLayout, then the left layout with the picture.
 */
#include "gui/MMessageDialogWindow.h"

#include "core/MSynchronizationObject.h"
#include "gui/MLayouts.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MStatic.h"
#include "gui/dialogs/MDialogSupport.h"
#include "values/MGUIEnumerations.h"

namespace {

constexpr int32_t kMessageTextBorder = 10;
constexpr int32_t kMessageButtonHeight = 24;
constexpr uint8_t kMessageSingleLineFormat = 24; // one line, vertically centred
constexpr uint8_t kMessageWrappingFormat = 8;    // wrapping, vertically centred

MString MessageButtonId(int32_t index) { return "Button" + MString::FromInteger(index); }

}  // namespace

MMessageDialogWindow::MMessageDialogWindow(MControl* owner, const MString& title, const MContent& text,
                                           const MContent& picture, int32_t buttonCount, int32_t defaultButton)
    : MControl(nullptr, MString())
{
    InitAsWindow(owner, title, 1, {0, 0}, {MDialogScreenWidthPart(owner, 4), 1}, false);
    // The flags and children are set up under the window's write lock.
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    SetFlag(MControlFlag::ResizableHorizontally, false);
    SetFlag(MControlFlag::ResizableVertically, false);
    SetFlag(MControlFlag::AutoSaveState, false);
    SetFlag(MControlFlag::AutoDetectMinimalSize, false);
    SetFlag(MControlFlag::CloseWhenDeactivated, false);
    SetFlag(MControlFlag::CloseOnEscape);
    SetFlag(MControlFlag::MoveToScreenCenter);

    fImage = new MStatic(this, "Image", picture);

    // The text wraps: a single-line format becomes a wrapping one.
    MContent shown = text;
    shown.Edit().alignment = MAlignment::CenterCenter;
    // Only the exact single-line format is replaced; any other layout flags are kept as given.
    if (shown.GetTextLayoutFlags() == kMessageSingleLineFormat)
        shown.SetTextLayoutFlags(kMessageWrappingFormat);
    fInfo = new MStatic(this, "Info", shown, true);
    // The full layout ratio and PlasticAdaptSize let the text fill the space between the picture
    // and the buttons.
    fInfo->SetLayoutRatio({100, 100});
    fInfo->SetLayoutBorder({kMessageTextBorder, kMessageTextBorder});
    fInfo->SetFlag(MControlFlag::PlasticAdaptSize);
    SetClientControl(fInfo);

    MLayoutBottom* row = new MLayoutBottom(this);
    for (int32_t i = 0; i < buttonCount; ++i) {
        MButton* button = new MButton(this, MessageButtonId(i), MContent::FromText(MString()));
        // Every button starts with Ok; RunMessageBox sets the real values afterwards.
        button->SetModalValue(MModalValue::Ok);
        MDialogSetMinimalClientHeight(button, kMessageButtonHeight);
        row->AddControl(button);
        fButtons.Add(button);
    }
    // A negative or too-large default marks no button and leaves the focus unset.
    if (defaultButton >= 0 && defaultButton < buttonCount) {
        fButtons[defaultButton]->MakeDefault();
        fButtons[defaultButton]->SetFocus();
    }
    fSpareLayout = new MLayoutBottom(this);
    MLayoutLeft* left = new MLayoutLeft(this);
    left->AddControl(fImage);
    SetHelpFlags(0);
}

MButton* MMessageDialogWindow::GetButton(int32_t index) const
{
    // Out-of-range indexes return null instead of indexing fButtons.
    return index >= 0 && index < fButtons.GetCount() ? fButtons[index] : nullptr;
}
