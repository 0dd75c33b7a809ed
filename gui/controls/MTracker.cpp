/*
 * Implements the slider's pointer and keyboard handling on top of MControlValue. OnMessage turns
 * presses, drags, the wheel and keys into changes of the lower value, or of the upper one when a
 * maximum is set. The drag state lives in the fine-drag and position-drag bits of fMode, and
 * HitTest reads the same bits to choose the cursor. The style's track geometry, through
 * MStyle::GetTrackerPosition, maps a pointer x to the normalised value that a position drag sets.
 */
#include "gui/controls/MTracker.h"

#include "core/MSynchronizationObject.h"
#include "gui/MStyle.h"
#include "values/MStorable.h"

namespace {

// Control type and the cursor ids that HitTest returns.
constexpr int32_t kTrackerControlType = 9;
constexpr int32_t kTrackerCursorArrow = 0;
constexpr int32_t kTrackerCursorLink = 4;
constexpr int32_t kTrackerCursorHollow = 13;

} // namespace

// Maps x across the inner rectangle without clamping: x1 10, x2 110 and x 60 give 0.5, while x 120
// gives 1.1; an empty or inverted width gives 0.
double MStyle::GetTrackerPosition(MControl* control, int32_t x)
{
    const MRectT<int>& inner = control->GetInnerRect();
    const int32_t length = inner.x2 - inner.x1;
    return length > 0 ? double(x - inner.x1) / length : 0.0;
}

MTracker::MTracker(MControl* parent, const MString& id, MValue* value, uint8_t flags, MValue* maximum,
                   bool ownsMaximum)
    : MControlValue(parent, id, value, flags, maximum, ownsMaximum)
{
    SetControlType(kTrackerControlType);
    // A new tracker starts with neither drag under way, whatever the base left in fMode.
    fMode &= static_cast<uint8_t>(~(kFineDrag | kPositionDrag));
    SetFlag(MControlFlag::PressRedraw);
    SetLayoutRatio({GetLayoutRatio().x, 0});
    ApplyStyleDefaults();
}

void MTracker::SetValueButton(bool on)
{
    if (fValueButton == on)
        return;
    fValueButton = on;
    // The track and the value text move: the layout places the content anew.
    RecomputeSize();
    Invalidate();
}

bool MTracker::OnText(MVector2DT<int> point)
{
    MStyle* style = GetStyle();
    if (!style)
        return false;
    return MRectHoldsPoint(style->GetTrackerTextRect(this), point);
}

double MTracker::PositionAt(int32_t x)
{
    MStyle* style = GetStyle();
    return style ? style->GetTrackerPosition(this, x) : 0.0;
}

int32_t MTracker::OnMessage(MGUIMessage& message)
{
    // Mouse coordinates are made control-relative before the text and track tests.
    const MVector2DT<int> point{message.x - GetOrigin().x, message.y - GetOrigin().y};
    const bool command = (message.modifiers & kModCommand) != 0;
    const bool shift = (message.modifiers & kModShift) != 0;
    // The upper end applies only to a range tracker; without a maximum, option is ignored.
    const bool upper = fMaximum && (message.modifiers & kModOption) != 0;
    // Text editing takes over a press when the mode allows it and shift is held or the pointer is
    // over the value text; the editor then opens on release, not on press.
    const bool editsHere = (fMode & kEditAsText) && (shift || OnText(point));
    const auto clearBits = [this](uint8_t bits) { fMode &= static_cast<uint8_t>(~bits); };
    switch (message.kind) {
    case kMsgLeftDoubleClick:
        if (fMode & kEditAsText) {
            EditValueAsText(false);
            return 1;
        }
        // Without text editing, a double click acts as a plain press.
        [[fallthrough]];
    case kMsgLeftDown:
        // Recorded at the press and handed to OnValueKey with each key message.
        if (MValue* target = Target(upper))
            fValueAtPress = target->GetNormalized();
        if (command) {
            fMode |= kFineDrag;
            fDragPoint = point;
        } else if (!editsHere) {
            fMode |= kPositionDrag;
            // The lower end jumps to the pointer at once, before any move.
            SetNormalizedValue(false, PositionAt(point.x));
        }
        return 1;
    case kMsgRightDoubleClick:
        if (fMode & kEditAsText) {
            EditValueAsText(true);
            return 1;
        }
        [[fallthrough]];
    case kMsgRightDown:
        if (command) {
            fMode |= kFineDrag;
            fDragPoint = point;
        } else if (!editsHere) {
            // Without a maximum the right button resets instead of dragging, and the matching
            // release goes to the base handler.
            if (!fMaximum) {
                SetValueToDefault();
            } else {
                fMode |= kPositionDrag;
                SetNormalizedValue(true, PositionAt(point.x));
            }
        }
        return 1;
    case kMsgMiddleDown:
        fMode |= kFineDrag;
        fDragPoint = point;
        return 1;
    case kMsgLeftUp:
        // A release whose press this control did not see is swallowed.
        if (!HasFlag(MControlFlag::LeftButtonHeld))
            return 1;
        if (fMode & kPositionDrag)
            clearBits(kPositionDrag);
        else if (!(fMode & kFineDrag) && editsHere)
            EditValueAsText(false);
        clearBits(kFineDrag);
        return 1;
    case kMsgRightUp:
        if (!HasFlag(MControlFlag::RightButtonHeld) || !fMaximum)
            return MControlValue::OnMessage(message);
        clearBits(kFineDrag);
        if (fMode & kPositionDrag)
            clearBits(kPositionDrag);
        else if (editsHere)
            EditValueAsText(true);
        return 1;
    case kMsgMiddleUp:
        clearBits(kFineDrag);
        return 1;
    case kMsgMouseMove:
        if (fMode & kFineDrag) {
            // Upward movement raises the value: 5 pixels up gives a step of 5. The pointer is then
            // sent back to the anchor and the returned position becomes the anchor, so each move
            // is measured from the same point.
            StepValue(fDragPoint.y - point.y, upper);
            if (point.x != fDragPoint.x || point.y != fDragPoint.y)
                fDragPoint = SetMousePosition(fDragPoint);
            return 1;
        }
        if (fMode & kPositionDrag) {
            // The end that follows the pointer is chosen by the button held during the move, not
            // by the one that started the drag.
            if (message.modifiers & kModLeftButton) {
                SetNormalizedValue(false, PositionAt(point.x));
                return 1;
            }
            if ((message.modifiers & kModRightButton) && fMaximum) {
                SetNormalizedValue(true, PositionAt(point.x));
                return 1;
            }
        }
        return MControlValue::OnMessage(message);
    case kMsgWheel:
        StepValue(MControlValueVerticalDragging::WheelSteps(message.wheel), upper);
        return 1;
    case kMsgKeyDown:
    case kMsgKeyUp:
        // Keys are delegated with the drag bits and the value at press; keys that OnValueKey does
        // not take go to the base.
        return OnValueKey(message, upper, kFineDrag | kPositionDrag, kFineDrag, fValueAtPress)
                   ? 1
                   : MControlValue::OnMessage(message);
    default:
        return MControlValue::OnMessage(message);
    }
}

int32_t MTracker::HitTest(MVector2DT<int> point, MCursor*& custom)
{
    custom = nullptr;
    // Cursor priority: editable text (or shift held) first, then fine drag, then position drag,
    // else the base's cursor.
    if (fMode & kEditAsText) {
        if ((GetKeyModifiers() & kModShift) || OnText(point))
            return kTrackerCursorLink;
    }
    if (fMode & kFineDrag)
        return kTrackerCursorHollow;
    if (fMode & kPositionDrag)
        return kTrackerCursorArrow;
    return MControlValue::HitTest(point, custom);
}
