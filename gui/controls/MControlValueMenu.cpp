// The value controls' pickers: the popup menu of the steps (or, for long
// grouped lists, a window of button rows) and the text entry for the value
// or the maximum. Both keep the change protocol of the value control.

#include <memory>

#include "core/MSynchronizationObject.h"
#include "core/MTranslate.h"
#include "gui/dialogs/MEditTextDialog.h"
#include "gui/MLayouts.h"
#include "gui/lists/MMenu.h"
#include "gui/MWindow.h"
#include "gui/MWindowMenu.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MControlValue.h"
#include "gui/controls/MStatic.h"
#include "gui/controls/MValueStepList.h"
#include "values/MStorable.h"

namespace {

// A flat menu with more steps than this gets extra columns: 70 steps give 70 / 32 = 2 columns,
// while 33 to 63 steps still give 1.
constexpr int32_t kValueMenuColumnLength = 32;
// Grouped-window buttons close with this base plus their step, so any result below it means no
// choice was made.
constexpr int32_t kValueMenuModalBase = 100;
constexpr uint8_t kValueMenuLabelFormat = 24;
constexpr int32_t kValueMenuLabelFont = 4; // "large1"
constexpr int32_t kValueMenuEmptyType = 0;

MContent ValueEntryTitle(const char* text)
{
    MContent title = MContent::FromText(MTranslate(MGetTranslationDictionary(), MString(text), MString()));
    title.SetTextLayoutFlags(kValueMenuLabelFormat);
    return title;
}

// Suspends the wait-cursor override for a scope.
class ValueMenuCursorSuspended {
public:
    // The saved state is restored on scope exit, including exit by an exception.
    ValueMenuCursorSuspended() { CursorOverride::Suspend(fSaved); }
    ~ValueMenuCursorSuspended() { CursorOverride::Restore(fSaved); }
    ValueMenuCursorSuspended(const ValueMenuCursorSuspended&) = delete;
    ValueMenuCursorSuspended& operator=(const ValueMenuCursorSuspended&) = delete;

private:
    CursorOverride::SavedState fSaved;
};

} // namespace

void MControlValue::OnValueMenuItem(MOnNotifyParams*)
{
    // Only a flat menu is read here; its chosen id is the step index, and SetStepFromMenu ignores
    // a negative id.
    if (auto* menu = dynamic_cast<MMenu*>(fValueMenu))
        SetStepFromMenu(static_cast<int32_t>(menu->GetChosenId()));
}

void MControlValue::OnValueTextEntered(MOnStringParams* params) { SetFromText(false, params->text); }

void MControlValue::OnMaxValueTextEntered(MOnStringParams* params) { SetFromText(true, params->text); }

void MControlValue::SetStepFromMenu(int32_t step)
{
    if (step < 0)
        return;
    {
        MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
        if (!fValue)
            return;
        // The step is set with the counter raised; Refresh runs after the lock is released.
        ChangeValue([&] { return fValue->SetStep(step); });
    }
    Refresh();
}

void MControlValue::SetFromText(bool maximum, const MString& text)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    MValue* target = Target(maximum);
    if (!target)
        return;
    // Actualise runs even when the text was rejected, so the shown text is always refilled from
    // the value.
    ChangeValue([&] { return target->SetFromUserText(text); });
    Actualise();
}

void MControlValue::ShowValueMenu()
{
    // Nothing is shown for a range pair, a value without steps or a control with kMenuOfSteps
    // cleared.
    if (!IsStepped() || !(fMode & kMenuOfSteps))
        return;
    std::vector<MValueStep> steps = MBuildValueSteps(*fValue);
    // Long grouped lists use the window of button rows instead of the menu.
    if (MValueStepsWantGroupedWindow(steps)) {
        ShowGroupedValueWindow(steps);
        return;
    }
    // fValueMenu is cleared right after the old menu is deleted, so it never points at a freed
    // menu.
    delete fValueMenu;
    fValueMenu = nullptr;
    auto* menu = new MMenu(nullptr, MString());
    fValueMenu = menu;
    for (size_t i = 0; i < steps.size(); ++i) {
        auto* item = new MMenuItem;
        item->content = steps[i].content;
        // Item ids are step indices, which OnValueMenuItem passes on to SetStepFromMenu.
        item->id = int64_t(i);
        menu->AddItem(item);
    }
    if (steps.size() > size_t(kValueMenuColumnLength))
        menu->SetColumnCount(int32_t(steps.size()) / kValueMenuColumnLength);
    menu->OnClose.AddHandler(this, &MControlValue::OnValueMenuItem);
    // The menu does not block; the choice arrives through the OnClose handler.
    menu->ShowModalNonBlocking(this);
}

void MControlValue::ShowGroupedValueWindow(std::vector<MValueStep>& steps)
{
    const std::vector<MValueMenuRow> rows = MPlanValueMenuRows(steps);
    int32_t result = 0;
    {
        // ShowAtCursor returns the pressed button's modal value before the window is destroyed at
        // the end of this scope.
        MWindowMenu window(GetId() + "Menu");
        auto* column = new MLayoutTop(&window);
        for (const MValueMenuRow& plan : rows) {
            // Each row is a band of its own, laid out left to right.
            auto* row = new MControl(&window, MString());
            row->SetControlType(kValueMenuEmptyType);
            column->AddControl(row);
            auto* layout = new MLayoutLeft(row);
            MContent labelText = MContent::FromText(plan.label);
            labelText.SetTextLayoutFlags(kValueMenuLabelFormat);
            auto* label = new MStatic(row, MString(), labelText);
            label->SetLayoutPlacement(0);
            label->SetLayoutBorder({4, label->GetLayoutBorder().y});
            label->SetLayoutRatio({0, 0});
            label->SetFont(kValueMenuLabelFont);
            layout->AddControl(label);
            for (size_t i = 0; i < plan.steps.size(); ++i) {
                auto* button = new MButton(row, MString::FromInteger(plan.steps[i]), plan.buttons[i]);
                // The button of step 7 closes with modal value 107.
                button->SetModalValue(kValueMenuModalBase + plan.steps[i]);
                button->SetFlag(MControlFlag::UpperCase, false);
                layout->AddControl(button);
            }
        }
        result = window.ShowAtCursor();
    }
    // A result of 107 sets step 7; lower results change nothing.
    if (result >= kValueMenuModalBase)
        SetStepFromMenu(result - kValueMenuModalBase);
}

MControl* MControlValue::OpenTextEditor(const MContent& title, const MString& text, bool withCancel, MControl* owner,
                                        const MString& caption, MValue* valueType,
                                        void (MControlValue::*handler)(MOnStringParams*))
{
    ValueMenuCursorSuspended suspended;
    // Without valueType, the dialog gets a null filter.
    auto* dialog = new MEditTextDialog(owner, title, text, withCancel, caption,
                                       valueType ? &valueType->GetCharFilter() : nullptr, false,
                                       MEditTextDialog::kSingleLine);
    dialog->OnTextAccepted.AddHandler(this, handler);
    // The dialog is returned so that the caller can keep it as fTextEditor.
    dialog->ShowModalNonBlocking(owner);
    return dialog;
}

void MControlValue::EditValueAsText(bool maximum)
{
    ValueMenuCursorSuspended suspended;
    MValue* target = Target(maximum);
    if (!target)
        return;
    // Any earlier entry dialog is deleted before a new one opens.
    delete fTextEditor;
    fTextEditor = nullptr;
    // The maximum uses the shared opener, while the value's dialog is built here so that the value
    // can add its own extras before it shows.
    if (maximum) {
        fTextEditor = OpenTextEditor(ValueEntryTitle("Enter new maximum value"), target->GetDisplayText(), true, this,
                                     MString(), target, &MControlValue::OnMaxValueTextEntered);
        return;
    }
    auto* dialog = new MEditTextDialog(this, ValueEntryTitle("Enter new value"), target->GetDisplayText(), true,
                                       MString(), &target->GetCharFilter(), false, MEditTextDialog::kSingleLine);
    fTextEditor = dialog;
    target->CreateTextEditorExtras(*dialog);
    dialog->OnTextAccepted.AddHandler(this, &MControlValue::OnValueTextEntered);
    dialog->ShowModalNonBlocking(this);
}
