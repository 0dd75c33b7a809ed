/*
 * Binds a content control to one MValue, or to a pair whose second value is the upper end of a
 * range, and keeps the shown content in step with them. User changes run through ChangeValue,
 * which raises the owner's change counter around the change and the change notification. Actualise
 * then refills the text, first swapping a lower end that has passed the upper one. The kOwnsValue
 * and kOwnsMaximum mode bits decide whether the destructor, SetValue and LoadFromXml free a value
 * before replacing or dropping it. The vertical-dragging subclass turns mouse, wheel and key
 * messages into steps, normalised positions, menus and text edits.
 */
#include "gui/controls/MControlValue.h"

#include <cmath>

#include "core/MSynchronizationObject.h"
#include "graphics/MColor.h"
#include "graphics/MDrawer.h"
#include "gui/MContentDrawing.h"
#include "gui/MControlFlagScope.h"
#include "gui/MControlXmlLoader.h"
#include "gui/controls/MValueStepList.h"
#include "io/MXMLItem.h"
#include "values/MStorable.h"

namespace {

constexpr uint8_t kValueTextSingleLine = 24;
constexpr uint8_t kValueTextCentred = 25;
constexpr int32_t kValueShapeColor = 1;
constexpr int32_t kValueCursorArrowUpDown = 11;
constexpr int32_t kValueCursorHollow = 13;
constexpr int32_t kValueCursorLink = 4;

// The content shown when no value is bound: an empty single-line text, which is also the default
// label.
MContent EmptyValueText()
{
    MContent content = MContent::FromText(MString());
    content.SetTextLayoutFlags(kValueTextSingleLine);
    return content;
}

} // namespace

int32_t MGetValueStepIndex(MValue& value)
{
    const int32_t count = value.GetStepCount();
    if (count < 2)
        return 0;
    // With 5 steps at normalised 0.6, lround(4 x 0.6) = lround(2.4) = 2; at 0.625 the product is
    // 2.5, which lround rounds away from zero to 3.
    return static_cast<int32_t>(std::lround((count - 1) * value.GetNormalized()));
}

// --- MControlValue ----------------------------------------------------------------

MControlValue::MControlValue(MControl* parent, const MString& id, MValue* value, uint8_t flags, MValue* maximum,
                             bool ownsMaximum)
    : MControlContent(parent, id, MContent()), fValue(value), fMaximum(maximum),
      fMode(static_cast<uint8_t>((flags & (kOwnsValue | kDragging | kClickShowsMenu | kClickStepsCyclic |
                                           kSubclassBit)) |
                                 (ownsMaximum ? kOwnsMaximum : 0) | kMenuOfSteps | kEditAsText))
{
    // The flags argument is masked down to value ownership and the click and drag bits. Menu of
    // steps and text editing are always switched on, and ownership of the maximum comes only from
    // ownsMaximum. Without a value, the content stays the empty MContent given to the base.
    if (fValue)
        MControlValue::Actualise();
}

MControlValue::~MControlValue()
{
    // DeleteValues frees only the values whose owning bit is set, but the editor and menu windows
    // are always deleted.
    DeleteValues();
    delete fTextEditor;
    delete fValueMenu;
}

void MControlValue::DeleteValues()
{
    if (fMode & kOwnsValue)
        delete fValue;
    if (fMode & kOwnsMaximum)
        delete fMaximum;
    // Both pointers are cleared and both owning bits dropped, so a second call deletes nothing.
    fValue = fMaximum = nullptr;
    fMode &= static_cast<uint8_t>(~(kOwnsValue | kOwnsMaximum));
}

void MControlValue::RaiseCounter()
{
    // The counter is optional and not owned; with none set, raising and lowering do nothing.
    if (fChangeCounter)
        ++*fChangeCounter;
}

void MControlValue::LowerCounter()
{
    if (fChangeCounter)
        --*fChangeCounter;
}

void MControlValue::SetValue(MValue* value, bool owned)
{
    {
        MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
        // Passing the current pointer again keeps it alive, since it is deleted only when a
        // different value replaces it. Ownership then follows owned, whatever it was before.
        if ((fMode & kOwnsValue) && fValue != value)
            delete fValue;
        fValue = value;
        SetMode(kOwnsValue, owned);
    }
    // Actualise runs after the write guard's scope has ended.
    Actualise();
}

MContent MControlValue::GetLabel() { return EmptyValueText(); }

void MControlValue::StepValue(int32_t count, bool maximum)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    MValue* target = Target(maximum);
    // A zero count, or asking for the maximum when there is none, changes nothing and fires no
    // change notification.
    if (count == 0 || !target)
        return;
    ChangeValue([&] {
        // Actualise runs inside the change, before ExecuteOnChange, so listeners see the refreshed
        // content.
        const bool changed = target->StepBy(count);
        if (changed)
            Actualise();
        return changed;
    });
}

void MControlValue::SetValueToDefault()
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    // Both ends are reset even when the first one changed, because the maximum's call sits before
    // the || and is never short-circuited.
    const bool changed = ChangeValue([&] {
        bool any = false;
        if (fValue)
            any = fValue->SetToDefault();
        if (fMaximum)
            any = fMaximum->SetToDefault() || any;
        return any;
    });
    // Here Actualise runs after ExecuteOnChange, not inside the change as in the stepping paths.
    if (changed)
        Actualise();
}

void MControlValue::SetNormalizedValue(bool maximum, double position)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    MValue* target = Target(maximum);
    if (!target)
        return;
    // Out-of-range positions are clamped: -0.2 becomes 0 and 1.5 becomes 1.
    position = position < 0 ? 0 : position > 1 ? 1 : position;
    ChangeValue([&] {
        const bool changed = target->SetNormalized(position);
        if (changed)
            Actualise();
        return changed;
    });
}

bool MControlValue::IsStepped()
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    // A range pair counts as not stepped even when its lower value has steps.
    return fValue && !fMaximum && fValue->GetStepCount() > 0;
}

void MControlValue::StepCyclic(int32_t delta)
{
    {
        MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
        if (!IsStepped())
            return;
        const int64_t count = fValue->GetStepCount();
        const int64_t current = MGetValueStepIndex(*fValue);
        // The bias keeps the remainder non-negative down to -100 x count.
        const int32_t step = static_cast<int32_t>((100 * count + delta + current) % count);
        // With 4 steps, current 0 and delta -1, (400 - 1 + 0) % 4 = 3, so stepping back from the
        // first step wraps to the last; from step 3 with +1, 404 % 4 = 0.
        ChangeValue([&] { return fValue->SetStep(step); });
    }
    Refresh();
}

void MControlValue::LoadFromXml(const MXMLItem& element)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    // The base content is loaded before the values.
    MControlContent::LoadFromXml(element);
    struct Slot {
        const char* name;
        MValue* MControlValue::*value;
        uint8_t ownedBit;
    };
    // Each slot pairs a sub-item name with the member it fills and its owning bit, so one loop
    // reads both the value and the maximum.
    static constexpr Slot kSlots[] = {{"value", &MControlValue::fValue, kOwnsValue},
                                      {"maxvalue", &MControlValue::fMaximum, kOwnsMaximum}};
    for (const Slot& slot : kSlots) {
        MXMLItem* definition = element.FindFirstSubItem(slot.name);
        if (!definition)
            continue;
        MValue* made = MControl::MXmlLoader::Get().CreateValue(*definition);
        // A missing sub-item, or one the loader can't turn into a value, keeps the existing
        // pointer and its ownership.
        if (!made)
            continue;
        // A previously owned value is freed before it is replaced, a borrowed one is left alone,
        // and the new value is always owned.
        if (fMode & slot.ownedBit)
            delete (this->*slot.value);
        this->*slot.value = made;
        fMode |= slot.ownedBit;
    }
    Actualise();
}

void MControlValue::UpdatePlacement()
{
    // The content is refilled for the new geometry after the base placement.
    MControlContent::UpdatePlacement();
    Actualise();
}

void MControlValue::Actualise()
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    // Without a value, the content becomes the empty text and a repaint is requested.
    if (!fValue) {
        SetContentNoRepaint(EmptyValueText());
        Invalidate();
        return;
    }
    MString range;
    if (fMaximum) {
        const double lower = fValue->GetNormalized();
        const double upper = fMaximum->GetNormalized();
        // An inverted range is repaired by swapping the normalised positions under the change
        // protocol: lower 0.7 and upper 0.3 become 0.3 and 0.7. The maximum's call comes before
        // the ||, so both ends are always set.
        if (lower > upper)
            ChangeValue([&] {
                const bool first = fValue->SetNormalized(upper);
                return fMaximum->SetNormalized(lower) || first;
            });
        // The range text is built from both display texts, read after any swap.
        range = fValue->GetDisplayText() + " .. " + fMaximum->GetDisplayText();
    }
    // Most placements show what is shown already: the record stays, and a
    // new text refills it in place. The repaint stays, as a bar or knob
    // follows the number, not the text.
    {
        MLockGuard contentGuard(GetContentLock());
        // A range shows plain centred text, while a single value fills the content itself.
        // OnContentChanged is called only when the fill reports a change.
        const bool changed = fMaximum ? fContent.ShowText(range, kValueTextCentred)
                                      : fValue->FillDisplayContent(fContent, kValueTextCentred);
        if (changed)
            OnContentChanged(fContent);
    }
    Invalidate();
}

void MControlValue::Paint(MDrawer* drawer)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    // The bar is drawn beneath the content, and only when the opacity is non-zero and a value is
    // bound.
    if (fBarOpacity != 0 && fValue) {
        const MRectT<int> inner = GetInnerRect();
        // The right edge is inner width times the normalised value, rounded half up and clamped
        // into the rectangle: width 100 at 0.375 gives 37.5, so the edge is x1 + 38.
        const double x = (inner.x2 - inner.x1) * fValue->GetNormalized();
        const double whole = std::floor(x);
        int32_t edge = inner.x1 + static_cast<int32_t>(whole) + (x - whole >= 0.5 ? 1 : 0);
        edge = edge < inner.x1 ? inner.x1 : edge > inner.x2 ? inner.x2 : edge;
        MColor color = GetColor(kValueShapeColor);
        // The shape colour's alpha is scaled by the opacity: alpha 255 at opacity 128 gives (128 x
        // 256) >> 8 = 128, and opacity 255 keeps 255.
        color.alpha = static_cast<uint8_t>((fBarOpacity * (color.alpha + 1)) >> 8);
        drawer->FillRectangle({inner.x1, inner.y1, edge, inner.y2}, color, MColorOp::Alphablend);
    }
    MLockGuard contentGuard(GetContentLock());
    // Value texts keep their case.
    const MControlFlagScope valueCase(this, MControlFlag::UpperCase, false);
    PaintContent(drawer);
}

bool MControlValue::SaveState(MXMLItem& item)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    // The value's result replaces the base's, and the maximum's result is or-ed in. The maximum is
    // written to a MaxValue sub-item.
    bool wrote = MControlContent::SaveState(item);
    if (fValue)
        wrote = fValue->SaveToXml(item);
    if (fMaximum)
        wrote = fMaximum->SaveToXml(*item.GetOrCreateSubItem("MaxValue")) || wrote;
    return wrote;
}

void MControlValue::LoadState(MXMLItem& item)
{
    {
        MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
        MControlContent::LoadState(item);
        // A selected attribute restores a step index and skips the XML values entirely, the
        // maximum included.
        if (const MAttribute* selected = item.FindAttribute("selected")) {
            if (fValue)
                fValue->SetStep(static_cast<int32_t>(selected->value.ToInteger()));
        } else {
            if (fValue)
                fValue->LoadFromXml(item);
            if (fMaximum)
                fMaximum->LoadFromXml(*item.GetOrCreateSubItem("MaxValue"));
        }
        // Actualise runs under the guard; OnRestore fires only after the guard is released.
        Actualise();
    }
    OnRestore.Fire(MOnNotifyParams(nullptr, this));
}

void MControlValue::SetToDefault()
{
    {
        MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
        // These resets bypass ChangeValue, so the counter is not raised and no change is executed;
        // listeners learn of the reset through OnRestore.
        if (fValue)
            fValue->SetToDefault();
        if (fMaximum)
            fMaximum->SetToDefault();
        Actualise();
    }
    OnRestore.Fire(MOnNotifyParams(nullptr, this));
}

void MControlValue::RestorePosition(bool maximum, double position)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    MValue* target = Target(maximum);
    if (!target)
        return;
    // Unlike SetNormalizedValue, the position is not clamped here, and Actualise runs whether or
    // not the value changed.
    ChangeValue([&] { return target->SetNormalized(position); });
    Actualise();
}

bool MControlValue::OnValueKey(const MGUIMessage& message, bool maximum, uint8_t dragBits, uint8_t keyUpDragBits,
                               double pressPosition)
{
    // The arrows step by 10, or by 1 while command is held.
    const int32_t fine = (message.modifiers & kModCommand) ? 1 : 10;
    switch (message.key) {
    case kKeyHome:
    case kKeyEnd:
        // Home and End act on key down only, but both key down and key up are claimed.
        if (message.kind == kMsgKeyDown)
            SetNormalizedValue(maximum, message.key == kKeyEnd ? 1.0 : 0.0);
        return true;
    case kKeyLeft:
    case kKeyDown:
    case kKeyRight:
    case kKeyUp:
        if (message.kind == kMsgKeyDown)
            StepValue(message.key == kKeyRight || message.key == kKeyUp ? fine : -fine, maximum);
        return true;
    case kKeyBackspace:
    case kKeyEscape:
        // A Backspace or Escape key up is claimed only while keyUpDragBits are set; a key down
        // outside a drag is left to the base.
        if (message.kind == kMsgKeyUp)
            return (fMode & keyUpDragBits) != 0;
        if (!(fMode & dragBits))
            return false;
        RestorePosition(maximum, pressPosition);
        return true;
    default:
        return false;
    }
}

// --- MControlValueVerticalDragging ------------------------------------------------

MControlValueVerticalDragging::MControlValueVerticalDragging(MControl* parent, const MString& id, MValue* value,
                                                             uint8_t flags)
    : MControlValue(parent, id, value, flags)
{
    // The click modes and any initial drag bit are cleared, so the control starts idle and a left
    // press drags or edits.
    fMode &= static_cast<uint8_t>(~(kDragging | kClickShowsMenu | kClickStepsCyclic));
    const int32_t steps = value ? value->GetStepCount() : 0;
    // Fewer steps give more pixels per step: 2 steps give floor(sqrt(99)) = 9, 99 steps give
    // floor(sqrt(2)) = 1. Values with 0 steps or 100 and more use 1.
    fPixelsPerStep = steps >= 1 && steps <= 99 ? std::max(1, static_cast<int32_t>(std::sqrt(101.0 - steps))) : 1;
}

int32_t MControlValueVerticalDragging::WheelSteps(int32_t amount)
{
    // Whole notches truncate toward zero, so 250 gives 2 and -130 gives -1; a partial amount such
    // as 40 still moves one step.
    if (amount >= 120 || amount <= -120)
        return amount / 120;
    return amount > 0 ? 1 : amount < 0 ? -1 : 0;
}

void MControlValueVerticalDragging::EditOnClick()
{
    // Only a stepped value with at least 2 pixels per step (1 to 97 steps) gets the menu; every
    // other value gets the text entry.
    if (fPixelsPerStep >= 2 && IsStepped() && (fMode & kMenuOfSteps))
        ShowValueMenu();
    else
        EditValueAsText(false);
}


int32_t MControlValueVerticalDragging::OnMessage(MGUIMessage& message)
{
    // Positions are made relative to the control's origin before they are compared with the anchor
    // or with edit points.
    const MVector2DT<int> point{message.x - GetOrigin().x, message.y - GetOrigin().y};
    const bool command = (message.modifiers & kModCommand) != 0;
    const bool shift = (message.modifiers & kModShift) != 0;
    switch (message.kind) {
    case kMsgLeftDown:
        // In the click modes a press does nothing, because the action comes on release.
        if (fMode & (kClickShowsMenu | kClickStepsCyclic))
            return 1;
        // A shift press, or a press on an edit point, waits for the release to edit instead of
        // starting a drag.
        if ((fMode & kEditAsText) && (shift || IsEditPoint(point)))
            return 1;
        // A left drag records the anchor, drops any leftover pixels and remembers the start
        // position that Escape restores.
        fMode |= kDragging;
        fAnchor = point;
        fDragRemainder = 0;
        if (fValue)
            fDragStartValue = fValue->GetNormalized();
        return 1;
    case kMsgRightDown:
        // In cyclic mode without command, a right press steps back; otherwise it resets both ends
        // to their defaults.
        if ((fMode & kClickStepsCyclic) && !command)
            StepCyclic(-1);
        else
            SetValueToDefault();
        return 1;
    // A middle drag keeps the old fDragRemainder and fDragStartValue.
    case kMsgMiddleDown:
        fMode |= kDragging;
        fAnchor = point;
        return 1;
    case kMsgLeftUp:
        // A release is acted on only while the LeftButtonHeld flag is set.
        if (!HasFlag(MControlFlag::LeftButtonHeld))
            return 1;
        // Ending a drag takes precedence over the click actions.
        if (fMode & kDragging) {
            fMode &= static_cast<uint8_t>(~kDragging);
        } else if ((fMode & kClickStepsCyclic) && !command) {
            StepCyclic(+1);
        } else if (fMode & kClickShowsMenu) {
            if (IsStepped())
                ShowValueMenu();
        } else if ((fMode & kEditAsText) && (shift || IsEditPoint(point))) {
            EditOnClick();
        }
        return 1;
    case kMsgMiddleUp:
        fMode &= static_cast<uint8_t>(~kDragging);
        return 1;
    case kMsgLeftDoubleClick:
        if (!(fMode & kEditAsText))
            return MControlValue::OnMessage(message);
        fMode &= static_cast<uint8_t>(~kDragging);
        EditOnClick();
        return 1;
    case kMsgMouseMove: {
        if (!(fMode & kDragging))
            return MControlValue::OnMessage(message);
        // Upward movement counts as positive, and leftover pixels carry over: at 9 pixels per
        // step, 20 pixels give 2 steps and 2 pixels wait for the next move. Moving 20 down gives
        // -2 steps and -2 pixels.
        const int32_t distance = fAnchor.y - point.y + fDragRemainder;
        int32_t steps = distance / fPixelsPerStep;
        fDragRemainder = distance % fPixelsPerStep;
        // Values at 1 pixel per step move 4 steps per pixel, unless command or the middle button
        // is held.
        if (!command && !(message.modifiers & kModMiddleButton) && fPixelsPerStep < 2)
            steps *= 4;
        StepValue(steps, false);
        // After each move the pointer is put back at the anchor, so every move is measured from
        // the same point; the anchor takes the position SetMousePosition returns.
        if (point.x != fAnchor.x || point.y != fAnchor.y)
            fAnchor = SetMousePosition(fAnchor);
        return 1;
    }
    case kMsgWheel:
        StepValue(WheelSteps(message.wheel), false);
        return 1;
    case kMsgKeyDown:
    case kMsgKeyUp:
        // Keys act on the value, never the maximum, and Escape restores fDragStartValue only while
        // kDragging is set.
        return OnValueKey(message, false, kDragging, kDragging, fDragStartValue) ? 1 : MControlValue::OnMessage(message);
    case kMsgFocusLost:
        // Losing focus ends any drag, so a later move no longer steps the value.
        fMode &= static_cast<uint8_t>(~kDragging);
        return MControlValue::OnMessage(message);
    default:
        return MControlValue::OnMessage(message);
    }
}

int32_t MControlValueVerticalDragging::HitTest(MVector2DT<int> point, MCursor*& custom)
{
    custom = nullptr;
    // The click modes always show the link cursor. Otherwise shift or an edit point shows it, and
    // anywhere else the up-down cursor is shown, or the hollow one while dragging.
    const int32_t drag = (fMode & kDragging) ? kValueCursorHollow : kValueCursorArrowUpDown;
    if (fMode & (kClickShowsMenu | kClickStepsCyclic))
        return kValueCursorLink;
    if (!(fMode & kEditAsText))
        return drag;
    if ((GetKeyModifiers() & kModShift) || IsEditPoint(point))
        return kValueCursorLink;
    return drag;
}
