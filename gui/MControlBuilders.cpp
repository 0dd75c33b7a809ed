/*
 * Builds the standard dialog pieces: OK/Cancel and Close button rows at the bottom of a window,
 * and labelled value controls (tracker, knob, value button) placed into a grid. Each builder takes
 * the parent's write lock while it creates controls and attaches them to a layout. Labelled
 * controls go into the parent's most recent layout, or into a new two-column grid, as a label
 * followed by its control. The handlers at the end switch the dynamics shape and equalizer editors
 * on or off from mode and enable values.
 */
#include "gui/MControlBuilders.h"

#include "core/MSynchronizationObject.h"
#include "gui/MControl.h"
#include "gui/MLayoutGrid.h"
#include "gui/MLayouts.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MKnob.h"
#include "gui/controls/MStatic.h"
#include "gui/controls/MTracker.h"
#include "values/MGUIEnumerations.h"

namespace {

constexpr int32_t kBuilderOkMinimalClientHeight = 24;
// MStdIcon ids of the dialog buttons.
constexpr int32_t kBuilderOkIcon = 49;
constexpr int32_t kBuilderCancelIcon = 50;
constexpr uint8_t kBuilderIconCentred = 0; // neither side: centred

// The content has only an icon, centred, and no text.
MContent IconOnlyContent(int32_t icon)
{
    MContent content;
    content.Edit().SetIcon(icon);
    content.Edit().picturePlacement = kBuilderIconCentred;
    return content;
}

// Only the height is replaced and the current minimal width is kept, so a minimum of {80, 20}
// becomes {80, 24}.
void SetMinimalClientHeight(MControl* control, int32_t height)
{
    control->SetMinimalClientSize({control->GetMinimalClientSize().x, height});
}

}  // namespace

// When withCancel is false, cancelButton is set to nullptr, so callers can test the record rather
// than the flag.
void CreateOkCancelButtons(MOkCancelButtons& record, MControl* window, bool withCancel)
{
    MSynchronizationGuard guard(window->GetLock(), MERWLock::kWrite);
    record.layout = new MLayoutBottom(window);
    record.okButton = new MButton(window, "okbutton", MButton::kOk);
    SetMinimalClientHeight(record.okButton, kBuilderOkMinimalClientHeight);
    record.okButton->MakeDefault();
    record.layout->AddControl(record.okButton);
    record.cancelButton = nullptr;
    if (withCancel) {
        record.cancelButton = new MButton(window, "cancelbutton", MButton::kCancel);
        record.layout->AddControl(record.cancelButton);
    }
}

void AddDialogButtons(MControl* parent, bool withoutDefault)
{
    MSynchronizationGuard guard(parent->GetLock(), MERWLock::kWrite);
    MLayoutBottom* row = new MLayoutBottom(parent);
    // The new row goes ahead of any layouts the parent already holds.
    parent->MoveLayoutToFront(row);
    MButton* ok = new MButton(parent, "buttonok", IconOnlyContent(kBuilderOkIcon));
    SetMinimalClientHeight(ok, kBuilderOkMinimalClientHeight);
    // These buttons close the dialog through their modal values, not through the MButton kinds
    // used by CreateOkCancelButtons.
    ok->SetModalValue(MModalValue::Ok);
    // When withoutDefault is true, neither button is made default.
    if (!withoutDefault)
        ok->MakeDefault();
    row->AddControl(ok);
    MButton* cancel = new MButton(parent, "buttoncancel", IconOnlyContent(kBuilderCancelIcon));
    cancel->SetModalValue(MModalValue::Cancel);
    if (!withoutDefault)
        cancel->MakeDefault();
    row->AddControl(cancel);
}

void AddCloseButtonLayout(MCloseButtonLayout& record, MControl* window)
{
    MSynchronizationGuard guard(window->GetLock(), MERWLock::kWrite);
    record.layout = new MLayoutBottom(window);
    record.button = new MButton(window, "closebutton", MButton::kClose);
    record.button->MakeDefault();
    record.layout->AddControl(record.button);
}

namespace {

// The parent's current layout, or a new two-column grid when it has none.
MLayout* CurrentGridOf(MControl* parent)
{
    // The last layout is used, so with three layouts the control goes into index 2.
    return parent->GetLayoutCount() > 0 ? parent->GetLayout(parent->GetLayoutCount() - 1)
                                        : new MLayoutGrid(parent, 2, 0);
}

}  // namespace

// The label is added before the control, so in a two-column grid the label takes the first cell of
// a row and the control the second. The label's id is the control's id plus "Label", so "gain"
// gives "gainLabel". This returns the label, not the control.
MLabel* CreateLabeledControl(MControl* parent, const MString& text, MControl* control)
{
    MSynchronizationGuard guard(parent->GetLock(), MERWLock::kWrite);
    MLayout* grid = CurrentGridOf(parent);
    MLabel* label = new MLabel(parent, control->GetId() + "Label", MContent(text));
    label->SetLayoutPlacement(1);
    // A ratio of {0, 0} keeps the label at its own size, while the control takes a horizontal
    // ratio of 100 and keeps its vertical one.
    label->SetLayoutRatio({0, 0});
    grid->AddControl(label);
    control->SetLayoutRatio({100, control->GetLayoutRatio().y});
    control->SetCompanion(label);
    grid->AddControl(control);
    return label;
}

MControl* CreateValueControl(MControl* parent, int32_t kind, const MString& text, const MString& id, MValue* value,
                             uint8_t flags)
{
    switch (kind) {
    // Cases 0 and 2 build the control before any lock is held, because CreateLabeledControl takes
    // the lock itself.
    case 0: {
        MControl* tracker = new MTracker(parent, id, value, flags);
        CreateLabeledControl(parent, text, tracker);
        return tracker;
    }
    case 1: {
        MSynchronizationGuard guard(parent->GetLock(), MERWLock::kWrite);
        MKnob* knob = new MKnob(parent, id, value, flags);
        // The knob carries its own label, so it spans both grid columns in a single row.
        knob->SetLabel(MContent(text));
        MLayout* grid = CurrentGridOf(parent);
        grid->AddControl(knob);
        grid->SetControlSpan(knob, 2, 1);
        return knob;
    }
    case 2: {
        MControl* button = new MValueButton(parent, id, value, flags);
        CreateLabeledControl(parent, text, button);
        return button;
    }
    default:
        return nullptr;
    }
}

// No label or layout is added here, kinds 1 and 2 both give a value button, and unknown kinds give
// nullptr.
MControl* CreateValueControlOnly(MControl* parent, int32_t kind, const MString& id, MValue* value, uint8_t flags)
{
    switch (kind) {
    case 0:
        return new MTracker(parent, id, value, flags);
    case 1:
    case 2:
        return new MValueButton(parent, id, value, flags);
    default:
        return nullptr;
    }
}

MControl* CreateLabeledValueControl(MControl* parent, int32_t kind, const MString& text, const MString& id,
                                    MValue* value, uint8_t flags)
{
    MControl* control = CreateValueControlOnly(parent, kind, id, value, flags);
    // A label is added only when the kind produced a control.
    if (control)
        CreateLabeledControl(parent, text, control);
    return control;
}

void ForEachControlSetEnabled(const MPointerList<MControl>& controls, bool enabled)
{
    for (int32_t i = 0; i < controls.GetCount(); ++i)
        controls[i]->SetEnabled(enabled);
}

void MLayoutGrid::ForEachControlActualise(const MPointerList<MControl>& controls)
{
    for (int32_t i = 0; i < controls.GetCount(); ++i)
        controls[i]->Actualise();
}

namespace {

// Only modes 6 and 7 enable a shape editor.
bool IsCustomDynamicsShape(int32_t mode) { return mode == 6 || mode == 7; }

} // namespace

// Each editor follows its own mode, and a null editor is skipped.
void OnDynamicsShapeModeChanged(const MDynamicsSettingsControls& controls, int32_t attackMode, int32_t releaseMode)
{
    if (controls.attackShapeEditor)
        controls.attackShapeEditor->SetEnabled(IsCustomDynamicsShape(attackMode));
    if (controls.releaseShapeEditor)
        controls.releaseShapeEditor->SetEnabled(IsCustomDynamicsShape(releaseMode));
}

void OnDynamicsEqualizerEnableChanged(const MDynamicsSettingsControls& controls, bool equalizerEnabled)
{
    if (controls.equalizerEditor)
        controls.equalizerEditor->SetDisabledLook(!equalizerEnabled);
    if (controls.window) {
        controls.window->Refresh();
        controls.window->PostOnChange();
    }
}
