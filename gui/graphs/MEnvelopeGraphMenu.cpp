/*
 * Builds and runs the envelope graph's right-click window, whose check boxes, buttons and
 * curvature selector edit either envelope-wide settings or a listed set of points. The constructor
 * turns point indices into pointers held in fPoints and builds the rows. With no listed points it
 * stops after the global rows, so the point panels, their controls and the previews stay unset.
 * Point handlers go through ChangeListedPoints, which edits under the graph's lock and then posts
 * change events. The step sequencer rebuilds the whole envelope and empties fPoints, and the snap
 * buttons open a pop-up of grid units.
 */
#include "gui/graphs/MEnvelopeGraphMenu.h"

#include <algorithm>
#include <memory>

#include "core/MException.h"
#include "core/MRandom.h"
#include "core/MStringFormatter.h"
#include "core/MSynchronizer.h"
#include "core/MTranslate.h"
#include "dsp/MEnvelope.h"
#include "gui/MControlBuilders.h"
#include "gui/MLayouts.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MCheckBox.h"
#include "gui/controls/MSelector.h"
#include "gui/controls/MStatic.h"
#include "gui/graphs/MEnvelopeGraph.h"
#include "gui/graphs/MGraphEditor.h"
#include "gui/graphs/MStepSequencerEditor.h"
#include "gui/lists/MMenu.h"
#include "gui/lists/MMenuItem.h"
#include "values/MGUIEnumerations.h"

namespace {

// Every caption, help text and tooltip in the menu is looked up in the global translation
// dictionary through this helper.
MString EnvelopeMenuTranslate(const char* text) { return MTranslate(MGetTranslationDictionary(), text, MString()); }

// Point flags as the menu names them.
constexpr uint32_t kEnvelopeMenuFixedX = PointFlagLocked;
constexpr uint32_t kEnvelopeMenuFixedY = PointFlagPinned;
constexpr uint32_t kEnvelopeMenuLocked = PointFlagFrozen;
// The snap buttons' axis.
constexpr uint32_t kEnvelopeMenuAxisTag = 0;
constexpr int32_t kEnvelopeMenuWindowType = 2; // "window"

} // namespace

// fEnvelope is taken from the graph once, so every handler edits that same envelope object.
MEnvelopeGraphMenu::MEnvelopeGraphMenu(MGraphEditor* editor, MEnvelopeGraph* graph, MVector2DT<int> mouse,
                                       const MArray<int32_t>& points, bool allowInsert)
    : MWindowMenu("EnvelopeMenu"), fEditor(editor), fEnvelope(graph->GetEnvelope()), fGraph(graph), fMouse(mouse)
{
    MEnvelope& envelope = *fEnvelope;
    // Out-of-range indices are dropped silently, and a repeated index is listed twice. fPoints
    // holds pointers into the envelope's own points, so handlers edit them in place.
    for (int32_t index : points)
        if (index >= 0 && index < envelope.GetCount())
            fPoints.Add(&envelope[index]);
    SetHelp(EnvelopeMenuTranslate(
        "<name>Envelope graph menu</name> provides additional features to edit the graph. Open it using right mouse "
        "button in the graph. Note that if you select some points in the graph, or click on a point for example, "
        "the menu will be different and will cover features related to the selected set of points only."));
    // The Locked box starts checked only when fLockedCount equals the listed count. With no listed
    // points both are zero, so it starts checked.
    for (const MEnvelopePoint* point : fPoints)
        if (point->flags & kEnvelopeMenuLocked)
            ++fLockedCount;
    const int32_t count = fPoints.GetCount();
    // The "all points" test comes first, so a one-point envelope with that point listed gets
    // "Properties of all points". For example, 5 of 12 points gives "Properties of 5 points".
    MString title = count == envelope.GetCount() ? EnvelopeMenuTranslate("Properties of all points")
                    : count == 1 ? EnvelopeMenuTranslate("Point properties")
                                 : MStringFormatter::Format(EnvelopeMenuTranslate("Properties of {0} points"),
                                                            MString::Format("%d", count));
    SetCaption(title, MCaptionType::Normal);
    SetControlType(kEnvelopeMenuWindowType);
    MOkCancelButtons buttons;
    CreateOkCancelButtons(buttons, this, false);

    auto* rowA = new MLayoutTop(this);
    rowA->AddControl(fDrawingMode = AddCheckBox(this, "DrawingMode", "Drawing mode",
                                                "Drawing mode hides smoothing and curvatures and lets you draw the "
                                                "shape.",
                                                envelope.drawingMode != 0, &MEnvelopeGraphMenu::OnGlobalChange));
    rowA->AddControl(fLocked = AddCheckBox(this, "Locked", "Locked", "Locked points cannot be moved or changed.",
                                           fLockedCount == count, &MEnvelopeGraphMenu::OnLockChange));
    auto* rowB = new MLayoutTop(this);
    const char* snapText = "In snap to grid mode most operations are moved to the nearest grid.";
    struct Snap {
        MCheckBox*& box;
        bool shown;
        const char* id;
        const char* title;
        bool checked;
        const char* buttonId;
        int32_t icon;
    };
    // A snap box is made only when the editor has snap lines on that axis. Otherwise the
    // referenced fSnapX or fSnapY stays null, which OnGlobalChange and GetCheckBox check for.
    Snap snaps[] = {
        {fSnapX, editor->GetSnapLinesX().GetCount() > 0, "SnaptogridX", "Snap to grid X", envelope.snapToGridX != 0,
         "SnapX", 61},
        {fSnapY, editor->GetSnapLinesY().GetCount() > 0, "SnaptogridY", "Snap to grid Y", envelope.snapToGridY != 0,
         "SnapY", 62},
    };
    for (int32_t axis = 0; axis < 2; ++axis) {
        Snap& s = snaps[axis];
        if (!s.shown)
            continue;
        s.box = AddCheckBox(this, s.id, s.title, snapText, s.checked, &MEnvelopeGraphMenu::OnGlobalChange);
        rowB->AddControl(s.box);
        // The units button is a child of its check box and is tagged with the axis index, 0 or 1,
        // which OnSnapButton reads back.
        auto* button = new MButton(s.box, s.buttonId, MContent(MString(), s.icon));
        button->SetAttachmentValue(kEnvelopeMenuAxisTag, axis);
        button->OnButtonClick.AddHandler(this, &MEnvelopeGraphMenu::OnSnapButton);
        (new MLayoutRight(s.box))->AddControl(button);
    }
    auto* rowC = new MLayoutTop(this);
    if (allowInsert) {
        MButton* insert = AddButton(this, "Insert", 53, "Insert point", "Creates a point at mouse position.");
        // Insert is enabled only while the envelope is below the graph's maximum point count.
        // Clicking it closes the window with kResultInsert rather than running a handler here.
        insert->SetEnabled(envelope.GetCount() < graph->GetMaximumPointCount());
        insert->SetModalValue(kResultInsert);
        rowC->AddControl(insert);
    }
    MButton* steps = AddButton(this, "StepSequencer", 124, "Step sequencer",
                               "Generates the envelope from step sequencer.");
    steps->OnButtonClick.AddHandler(this, &MEnvelopeGraphMenu::OnStepSequencer);
    rowC->AddControl(steps);
    // With no listed points the window ends after the global rows. fCurvature, fLockSides,
    // fProportional and fFasterSmoothness then stay null, and the previews are not drawn.
    if (count == 0) {
        (new MLayoutOccupyBorder(this))->SetBands(0, 2, 0, 0);
        return;
    }
    auto* rowD = new MLayoutTop(this);
    // Distribute is offered only from three points, because the first and last listed points never
    // move and two points leave nothing to space.
    if (count >= 3) {
        MButton* distribute =
            AddButton(this, "Distribute", 120, "Distribute points", "Makes all points equally spaced.");
        distribute->OnButtonClick.AddHandler(this, &MEnvelopeGraphMenu::OnDistribute);
        rowD->AddControl(distribute);
    }
    MButton* randomize = AddButton(this, "Randomize", 119, "Randomize", "Modifies Y coordinates slightly.");
    randomize->OnButtonClick.AddHandler(this, &MEnvelopeGraphMenu::OnRandomize);
    rowD->AddControl(randomize);
    MButton* clear = AddButton(this, "Clear", 17, "Clear points", "Deletes all points.");
    // Clear is enabled only while the envelope has more points than the graph's minimum.
    clear->SetEnabled(envelope.GetCount() > graph->GetMinimumPointCount());
    clear->SetModalValue(kResultClear);
    rowD->AddControl(clear);

    // Each preview is drawn into fPreviews, and the selector items below point at these masks by
    // address. That is why the array must outlive the selector.
    for (int32_t type = 0; type < kEnvelopePreviewTypes; ++type)
        DrawEnvelopePreview(fPreviews[type], type);

    // The first listed point alone sets the starting state of the curvature and smoothing
    // controls, even when other listed points differ.
    const MEnvelopePoint& first = *fPoints[0];
    auto* curvature = new MPanel(this, "Curvature", true);
    curvature->SetCaption(EnvelopeMenuTranslate("Curvature"), MCaptionType::Normal);
    (new MLayoutTop(this))->AddControl(curvature);
    fCurvature = new MSelector(curvature, "Value");
    for (int32_t type = 0; type < kEnvelopePreviewTypes; ++type) {
        MContent item(MString(PointTypeName(static_cast<uint32_t>(type))));
        item.Edit().SetAlphaMask(&fPreviews[type]);
        fCurvature->AddItem(item);
    }
    // An out-of-range point type is shown as the last curvature item rather than leaving the
    // selector without a valid selection.
    fCurvatureIndex = static_cast<int32_t>(std::min<uint32_t>(first.type, kEnvelopePreviewTypes - 1));
    // The selection is bound to fCurvatureIndex, which OnCurvatureChange reads instead of asking
    // the selector.
    fCurvature->SetSelectionRef(MSelectionBinding::External(&fCurvatureIndex), false);
    fCurvature->OnChange.AddHandler(this, &MEnvelopeGraphMenu::OnCurvatureChange);
    (new MLayoutTop(curvature))->AddControl(fCurvature);
    MButton* clearCurvature = AddButton(curvature, "Clear", 123, "Clear curvature",
                                        "Makes the curvature default value, thus straight line.");
    clearCurvature->OnButtonClick.AddHandler(this, &MEnvelopeGraphMenu::OnClearCurvature);
    (new MLayoutTop(curvature))->AddControl(clearCurvature);

    auto* smoothing = new MPanel(this, "Smoothing", true);
    smoothing->SetCaption(EnvelopeMenuTranslate("Smoothing"), MCaptionType::Normal);
    (new MLayoutTop(this))->AddControl(smoothing);
    auto* sides = new MLayoutTop(smoothing);
    sides->AddControl(fLockSides = AddCheckBox(smoothing, "LockSides", "Lock sides",
                                               "If enabled smoothing factor will be equal on both sides.",
                                               (first.flags & PointFlagLockSides) != 0,
                                               &MEnvelopeGraphMenu::OnLockSidesChange));
    sides->AddControl(fProportional = AddCheckBox(
                          smoothing, "Proportional", "Proportional",
                          "If enabled the smoothing area size will be defined by the smaller side.",
                          (first.flags & PointFlagProportional) != 0, &MEnvelopeGraphMenu::OnProportionalChange));
    (new MLayoutTop(smoothing))
        ->AddControl(fFasterSmoothness = AddCheckBox(
                         smoothing, "FasterSmoothness", "Faster smoothing",
                         "Enables slightly faster algorithm, which can however often cause unnecessary curving.",
                         first.smoothingType == SmoothingTypeMode2, &MEnvelopeGraphMenu::OnSmoothnessCheckChange));
    MButton* clearSmoothing = AddButton(smoothing, "Clear", 123, "Clear smoothing",
                                        "Makes the smoothing length zero, thus disabled.");
    clearSmoothing->OnButtonClick.AddHandler(this, &MEnvelopeGraphMenu::OnClearSmoothing);
    (new MLayoutTop(smoothing))->AddControl(clearSmoothing);
}

// Member destructors run after this body, so deleting the children here removes the selector
// before fPreviews, whose masks its items reference.
MEnvelopeGraphMenu::~MEnvelopeGraphMenu()
{
    // The selector shows the previews this window holds.
    DeleteChildren(0);
}

MCheckBox* MEnvelopeGraphMenu::AddCheckBox(MControl* parent, const char* id, const char* title,
                                           const char* description, bool checked,
                                           void (MEnvelopeGraphMenu::*handler)(MOnNotifyParams*))
{
    auto* box = new MCheckBoxWithInfo(parent, id, EnvelopeMenuTranslate(title), EnvelopeMenuTranslate(description));
    // IsChecked accepts only state 1, so a box set through this helper reads as either on or off.
    box->SetChecked(checked ? 1 : 0);
    box->OnChange.AddHandler(this, handler);
    return box;
}

MButton* MEnvelopeGraphMenu::AddButton(MControl* parent, const char* id, int32_t icon, const char* title,
                                       const char* description)
{
    return new MButtonWithInfo(parent, id, icon, EnvelopeMenuTranslate(title), EnvelopeMenuTranslate(description));
}

// A box that was never created, such as a hidden snap box, reads as unchecked.
bool MEnvelopeGraphMenu::IsChecked(MCheckBox* box) const { return box && box->GetState() == 1; }

MCheckBox* MEnvelopeGraphMenu::GetCheckBox(const char* id) const
{
    // Only boxes that were created are searched, so an id whose box was skipped returns null.
    MCheckBox* const boxes[] = {fDrawingMode, fSnapX, fSnapY, fLocked, fLockSides, fProportional, fFasterSmoothness};
    for (MCheckBox* box : boxes)
        if (box && box->GetId() == id)
            return box;
    return nullptr;
}

void MEnvelopeGraphMenu::PostOnChange()
{
    // Both events are posted to the global event processor rather than sent, so listeners run
    // after the handler returns. The first carries the graph as sender, the second this menu.
    fGraph->OnChange.Post(MGetGlobalEventProcessor(), MOnNotifyParams(nullptr, fGraph));
    fGraph->OnChangeSecond.Post(MGetGlobalEventProcessor(), MOnNotifyParams(nullptr, this));
    fEditor->Invalidate();
}

template <class Change>
void MEnvelopeGraphMenu::ChangeListedPoints(const char* handler, Change change)
{
    // What changed before a failure stays; the menu stays open.
    MEntryPoint(handler, [&] {
        {
            // The guard's scope ends before PostOnChange, so the events are posted and the editor
            // repainted without holding the graph's lock. If change throws, the guard still
            // unlocks, but PostOnChange is skipped.
            MSynchronizerGuard guard(fGraph->GetLock());
            change();
        }
        PostOnChange();
    });
}

void MEnvelopeGraphMenu::OnGlobalChange(MOnNotifyParams*)
{
    // Envelope-wide flags are written without the graph's lock and without change events, so the
    // only other effect is a repaint.
    MEntryPoint("MEnvelopeGraphMenu::OnGlobalChange", [&] {
        fEnvelope->drawingMode = IsChecked(fDrawingMode) ? 1 : 0;
        // The snap boxes may not exist, and a missing box leaves that axis's stored setting
        // untouched.
        if (fSnapX)
            fEnvelope->snapToGridX = IsChecked(fSnapX) ? 1 : 0;
        if (fSnapY)
            fEnvelope->snapToGridY = IsChecked(fSnapY) ? 1 : 0;
        fEditor->Invalidate();
    });
}

void MEnvelopeGraphMenu::OnLockChange(MOnNotifyParams*)
{
    // The box's new state is read once and applied to every listed point, replacing mixed states.
    // fLockedCount is not updated afterwards.
    const bool on = IsChecked(fLocked);
    ChangeListedPoints("MEnvelopeGraphMenu::OnLockChange", [&] {
        for (MEnvelopePoint* point : fPoints)
            point->flags = on ? point->flags | kEnvelopeMenuLocked : point->flags & ~kEnvelopeMenuLocked;
    });
}

void MEnvelopeGraphMenu::OnLockSidesChange(MOnNotifyParams*)
{
    const bool on = IsChecked(fLockSides);
    ChangeListedPoints("MEnvelopeGraphMenu::OnLockSidesChange", [&] {
        for (MEnvelopePoint* point : fPoints)
            point->flags = on ? point->flags | PointFlagLockSides : point->flags & ~PointFlagLockSides;
    });
}

void MEnvelopeGraphMenu::OnProportionalChange(MOnNotifyParams*)
{
    const bool on = IsChecked(fProportional);
    ChangeListedPoints("MEnvelopeGraphMenu::OnProportionalChange", [&] {
        for (MEnvelopePoint* point : fPoints)
            point->flags = on ? point->flags | PointFlagProportional : point->flags & ~PointFlagProportional;
    });
}

void MEnvelopeGraphMenu::OnSmoothnessCheckChange(MOnNotifyParams*)
{
    // Unchecking sets Mode1 on every listed point, whatever smoothing type each had before.
    const uint32_t type = IsChecked(fFasterSmoothness) ? SmoothingTypeMode2 : SmoothingTypeMode1;
    ChangeListedPoints("MEnvelopeGraphMenu::OnSmoothnessCheckChange", [&] {
        for (MEnvelopePoint* point : fPoints)
            point->smoothingType = type;
    });
}

void MEnvelopeGraphMenu::OnCurvatureChange(MOnNotifyParams*)
{
    // The bound index is clamped to the preview range before it becomes a point type, so a stray
    // selection value cannot store an unknown type.
    const uint32_t type = static_cast<uint32_t>(std::clamp(fCurvatureIndex, 0, kEnvelopePreviewTypes - 1));
    ChangeListedPoints("MEnvelopeGraphMenu::OnCurvatureChange", [&] {
        for (MEnvelopePoint* point : fPoints)
            point->type = type;
    });
}

void MEnvelopeGraphMenu::OnClearCurvature(MOnClickParams*)
{
    ChangeListedPoints("MEnvelopeGraphMenu::OnClearCurvature", [&] {
        // Both curvature fields are zeroed together.
        for (MEnvelopePoint* point : fPoints)
            point->cx = point->c = 0;
    });
}

void MEnvelopeGraphMenu::OnClearSmoothing(MOnClickParams*)
{
    ChangeListedPoints("MEnvelopeGraphMenu::OnClearSmoothing", [&] {
        for (MEnvelopePoint* point : fPoints)
            point->SmoothX1 = point->SmoothX2 = 0;
    });
}

void MEnvelopeGraphMenu::OnDistribute(MOnClickParams*)
{
    ChangeListedPoints("MEnvelopeGraphMenu::OnDistribute", [&] {
        // The spacing follows the listing order, not x order. For example, five listed points with
        // first x 0 and last x 8 give n 4 and step 2, so the middle three move to 2, 4 and 6
        // unless locked or fixed in X.
        const int32_t n = fPoints.GetCount() - 1;
        // Returning here leaves only the lambda, so change events are still posted.
        if (n < 2)
            return;
        const double x0 = fPoints[0]->x;
        const double step = (fPoints[n]->x - x0) / n;
        for (int32_t k = 1; k < n; ++k)
            if (!(fPoints[k]->flags & (kEnvelopeMenuLocked | kEnvelopeMenuFixedX)))
                fPoints[k]->x = x0 + k * step;
        // The whole envelope is validated, not just the listed points, since moved points may now
        // break its rules.
        ValidateEnvelopePoints(*fEnvelope);
    });
}

void MEnvelopeGraphMenu::OnRandomize(MOnClickParams*)
{
    ChangeListedPoints("MEnvelopeGraphMenu::OnRandomize", [&] {
        // For example, minY 0 and maxY 1 give a range of 0.1.
        const double range = 0.1 * (fEnvelope->maxY - fEnvelope->minY);
        for (MEnvelopePoint* point : fPoints) {
            // Every listed point draws, so the others move alike whatever is locked.
            const uint32_t s = MRandom::Next();
            // The 15 bits taken give 0 to 32767, less 16383 gives -16383 to 16384, and times
            // 1/16384 gives about -1 to +1. A range of 0.1 therefore moves y by at most about 0.1
            // either way.
            if (!(point->flags & (kEnvelopeMenuLocked | kEnvelopeMenuFixedY)))
                point->y += ((static_cast<int32_t>((s >> 16) & 0x7fff)) - 16383) * 6.103515625e-5 * range;
        }
        ValidateEnvelopePoints(*fEnvelope);
    });
}

void MEnvelopeGraphMenu::ApplyStepSequence()
{
    // The sequence belongs to the graph, so its count and levels persist between openings of the
    // menu.
    MEnvelopeGraph::StepSequence& steps = fGraph->GetStepSequence();
    {
        MSynchronizerGuard guard(fGraph->GetLock());
        MEnvelope& envelope = *fEnvelope;
        // The points are removed and rebuilt under the graph's lock, so nothing reading the
        // envelope under that lock sees a half-built list.
        envelope.points.ClearPointerArray(false, true);
        // The dialog keeps the count within its range; a stored one may not be.
        const int32_t count = std::clamp(steps.count, 0, 32);
        for (int32_t k = 0; k < count; ++k) {
            MEnvelopePoint point(envelope.minX + (double(k) / count) * (envelope.maxX - envelope.minX),
                                 static_cast<double>(steps.levels[k]), PointFlagLockSides | PointFlagProportional);
            point.type = PointTypeStairs;
            point.smoothingType = SmoothingTypeMode1;
            envelope.AddPoint(point);
        }
    }
    // The old pointers referred to points this rebuild removed, so the list is emptied and later
    // point handlers act on nothing.
    fPoints.Clear(false, true);
    PostOnChange();
}

void MEnvelopeGraphMenu::OnStepSequencer(MOnClickParams*)
{
    MEntryPoint("MEnvelopeGraphMenu::OnStepSequencer", [&] {
        MEnvelopeGraph::StepSequence& steps = fGraph->GetStepSequence();
        // A negative count marks a sequence never set up, which starts as 8 steps at the default
        // level.
        if (steps.count < 0) {
            steps.count = 8;
            std::fill(std::begin(steps.levels), std::end(steps.levels), static_cast<float>(steps.defaultLevel));
        }
        MStepSequencerEditor dialog("EnvelopeStepSequencerEditor", EnvelopeMenuTranslate("Step sequencer"),
                                    &steps.count, steps.levels, 2, nullptr, nullptr);
        dialog.GetGraph().SetRange(fEnvelope->minY, fEnvelope->maxY);
        dialog.GetGraph().SetBaseValue(steps.defaultLevel);
        // Only Ok rebuilds the envelope and closes the menu with kResultStepSequencer. Any other
        // result leaves the envelope as it was.
        if (dialog.ShowModal(this) != MModalValue::Ok)
            return;
        ApplyStepSequence();
        Close(kResultStepSequencer);
    });
}

MMenu* MEnvelopeGraphMenu::BuildSnapMenu(int32_t axis)
{
    // Axis 0 reads X, and any other value reads Y.
    const int32_t current = axis == 0 ? fEnvelope->overrideUnitsX : fEnvelope->overrideUnitsY;
    auto* menu = new MMenu(this, "SnapUnits");
    // Item ids are 0 and 3 to 16, which are exactly the values ApplySnapUnits stores unchanged.
    menu->AddItem(new MMenuItem(EnvelopeMenuTranslate("Disable"), SnapItemIcon(current, 0), 0));
    for (int32_t units = 3; units <= 16; ++units)
        menu->AddItem(new MMenuItem(MString::Format("%d", units), SnapItemIcon(current, units), units));
    return menu;
}

void MEnvelopeGraphMenu::ApplySnapUnits(int32_t axis, int64_t id)
{
    // Ids outside 3 to 16 become 0. For example, id 2 or 17 switches the units off.
    const int32_t units = id < 3 || id > 16 ? 0 : static_cast<int32_t>(id);
    (axis == 0 ? fEnvelope->overrideUnitsX : fEnvelope->overrideUnitsY) = units;
    // The graph recomputes its view from the new units before the editor repaints.
    fGraph->OnViewChanged(fEditor);
    fEditor->Invalidate();
}

void MEnvelopeGraphMenu::OnSnapButton(MOnClickParams* params)
{
    // The sender is taken to be the units button, and a missing axis tag falls back to 0, the X
    // axis.
    const auto* button = static_cast<const MButton*>(params->sender);
    const int32_t axis = static_cast<int32_t>(button->GetAttachmentValue(kEnvelopeMenuAxisTag, 0));
    // The pop-up is owned here and freed on return. A choice is applied only on Ok with a
    // non-negative id.
    const std::unique_ptr<MMenu> menu(BuildSnapMenu(axis));
    if (menu->ShowModal(this) == MModalValue::Ok && menu->GetChosenId() >= 0)
        ApplySnapUnits(axis, menu->GetChosenId());
}
