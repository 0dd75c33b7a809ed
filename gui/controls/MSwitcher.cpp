/*
 * Builds a value control that moves its value one step at a time, with optional repeating arrow
 * buttons at the right edge. The arrows, the up and down keys and the wheel all go to the value's
 * own stepping, while a click or Return on a stepped value opens the value menu instead. Each
 * change passes through AfterChange, which refreshes the display and runs OnChange only when the
 * value reports that it moved.
 */
#include "gui/controls/MSwitcher.h"

#include "core/MSynchronizationObject.h"
#include "gui/MLayouts.h"
#include "gui/controls/MButton.h"
#include "values/MStorable.h"

namespace {

constexpr int32_t kSwitcherControlType = 15;
constexpr int32_t kSwitcherArrowType = 1; // "nobackground"
constexpr int32_t kSwitcherRightIcon = 12;
constexpr int32_t kSwitcherLeftIcon = 13;
constexpr int32_t kSwitcherCursorLink = 4;

// Each arrow shows only its icon with no background, takes its help from the switcher, and gets
// its own right layout inside the switcher.
MRepeaterButton* MakeSwitcherArrow(MSwitcher* switcher, const char* id, int32_t icon)
{
    MContent content;
    content.Edit().SetIcon(icon);
    auto* arrow = new MRepeaterButton(switcher, MString(id), content);
    arrow->SetControlType(kSwitcherArrowType);
    arrow->ApplyStyleDefaults();
    arrow->SetFlag(MControlFlag::UseParentHelp);
    (new MLayoutRight(switcher))->AddControl(arrow);
    return arrow;
}

} // namespace

MSwitcher::MSwitcher(MControl* parent, const MString& id, MValue* value, uint8_t flags, bool arrows)
    : MControlValue(parent, id, value, flags)
{
    SetFlag(MControlFlag::TabStop);
    SetControlType(kSwitcherControlType);
    if (arrows) {
        fRightArrow = MakeSwitcherArrow(this, "Right", kSwitcherRightIcon);
        fRightArrow->OnButtonClick.AddHandler(this, &MSwitcher::OnRightArrow);
        fLeftArrow = MakeSwitcherArrow(this, "Left", kSwitcherLeftIcon);
        fLeftArrow->OnButtonClick.AddHandler(this, &MSwitcher::OnLeftArrow);
    }
    SetLayoutRatio({GetLayoutRatio().x, 0});
    ApplyStyleDefaults();
}

void MSwitcher::AfterChange(bool changed)
{
    if (!changed)
        return;
    Actualise();
    ExecuteOnChange();
}

void MSwitcher::Increment(int32_t direction)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    // Without a value nothing happens. Increment's boolean result tells AfterChange whether
    // anything moved.
    if (fValue)
        AfterChange(fValue->Increment(direction, 0));
}

void MSwitcher::StepWithoutCounter(int32_t count)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    // A wheel movement that yields zero steps is skipped, so no change is signalled.
    if (fValue && count != 0)
        AfterChange(fValue->StepBy(count));
}

int32_t MSwitcher::OnMessage(MGUIMessage& message)
{
    switch (message.kind) {
    case kMsgLeftUp: {
        const MVector2DT<int> point{message.x - GetOrigin().x, message.y - GetOrigin().y};
        // A release inside the client rect opens the menu only for stepped values; any other
        // release goes to the base.
        if (MRectHoldsPoint(GetClientRect(), point) && IsStepped()) {
            ShowValueMenu();
            return 1;
        }
        return MControlValue::OnMessage(message);
    }
    case kMsgWheel:
        // The wheel delta is converted to whole steps by the same helper that vertical dragging
        // uses.
        StepWithoutCounter(MControlValueVerticalDragging::WheelSteps(message.wheel));
        return 1;
    case kMsgKeyDown:
        if (message.key == kKeyUp || message.key == kKeyDown) {
            Increment(message.key == kKeyUp ? +1 : -1);
            return 1;
        }
        if (message.key == kKeyReturn && IsStepped()) {
            ShowValueMenu();
            return 1;
        }
        return MControlValue::OnMessage(message);
    case kMsgKeyUp:
        // The key-up for any key whose key-down was consumed above is swallowed as well, so the
        // base never sees a release without its press.
        if (message.key == kKeyUp || message.key == kKeyDown)
            return 1;
        if (message.key == kKeyReturn && IsStepped())
            return 1;
        return MControlValue::OnMessage(message);
    default:
        return MControlValue::OnMessage(message);
    }
}

int32_t MSwitcher::HitTest(MVector2DT<int> point, MCursor*& custom)
{
    if (IsStepped()) {
        // The custom cursor is cleared so the standard link cursor returned below is the one
        // shown.
        custom = nullptr;
        return kSwitcherCursorLink;
    }
    return MControlValue::HitTest(point, custom);
}
