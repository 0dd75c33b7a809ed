#include "gui/MMessageDialogWindow.h"

#include "core/MSynchronizationObject.h"
#include "gui/MLayouts.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MStatic.h"
#include "values/MGUIEnumerations.h"

namespace {

constexpr int32_t kMessageTextBorder = 10;
constexpr uint8_t kMessageSingleLineFormat = 24; // one line, vertically centred
constexpr uint8_t kMessageWrappingFormat = 8;    // wrapping, vertically centred

MString MessageButtonId(int32_t index) { return "Button" + MString::FromInteger(index); }

}  // namespace

MMessageDialogWindow::MMessageDialogWindow(MControl* owner, const MString& title, const MContent& text,
                                           const MContent& picture, int32_t buttonCount, int32_t defaultButton)
    : MWindow(owner, "messagedialog", title, 1), fButtonCount(buttonCount < 0 ? 0 : buttonCount)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    SetFlag(MControlFlag::ResizableHorizontally, false);
    SetFlag(MControlFlag::ResizableVertically, false);
    SetFlag(MControlFlag::AutoSaveState, false);
    SetFlag(MControlFlag::CloseWhenDeactivated, false);
    SetFlag(MControlFlag::CloseOnEscape);
    SetFlag(MControlFlag::MoveToScreenCenter);

    MLayoutBottom* buttons = new MLayoutBottom(this);
    MLayoutLeft* left = new MLayoutLeft(this);
    left->AddControl(new MStatic(this, "Image", picture));

    MContent shown = text;
    if (shown.GetTextLayoutFlags() == kMessageSingleLineFormat)
        shown.SetTextLayoutFlags(kMessageWrappingFormat);
    MStatic* info = new MStatic(this, "Info", shown, true);
    info->SetLayoutBorder({kMessageTextBorder, kMessageTextBorder});
    SetClientControl(info);

    for (int32_t i = 0; i < fButtonCount; ++i) {
        MButton* button = new MButton(this, MessageButtonId(i));
        button->SetModalValue(MModalValue::Ok);
        buttons->AddControl(button);
        if (i == defaultButton) {
            button->MakeDefault();
            button->SetFocus();
        }
    }
}

MButton* MMessageDialogWindow::GetButton(int32_t index)
{
    if (index < 0 || index >= fButtonCount)
        return nullptr;
    const MString id = MessageButtonId(index);
    for (int32_t i = 0; i < GetChildCount(); ++i)
        if (GetChild(i)->GetId() == id)
            return static_cast<MButton*>(GetChild(i));
    return nullptr;
}
