/*
 * Shows the choices of a stepped value as a row of contents, or as a grid of fColumns columns, and
 * keeps one of them selected. Items come from the bound value's step texts or from AddItem, and
 * each is stored as an owned copy. The selection lives behind the fSelection pointer, which points
 * at the control's own integer or at one bound through SetSelectionRef. Every change of the
 * selection goes through SetSelectionRef, which clamps it, writes it back to the value's step,
 * repaints and can post a change notice. Painting, hit testing and hover all share the cell
 * geometry that GetItemRect computes, under the control's read/write lock.
 */
#include "gui/controls/MSelector.h"

#include <algorithm>

#include "core/MSynchronizationObject.h"
#include "graphics/MColor.h"
#include "graphics/MDrawer.h"
#include "graphics/MHeldCoordinates.h"
#include "gui/MContentDrawing.h"
#include "io/MXMLItem.h"
#include "values/MStorable.h"

namespace {

constexpr int32_t kSelectorControlType = 15;
constexpr int32_t kSelectorCursorLink = 4;
constexpr int32_t kSelectorColor = 1;
// The standard colours from red on (red, green, blue) mark words.
constexpr int32_t kSelectorFirstSignalColor = 2;

// Returns a copy of the colour; only the alpha byte is replaced, so callers can scale opacity
// without touching the hue.
MColor SelectorAlpha(MColor color, int32_t alpha)
{
    color.alpha = static_cast<uint8_t>(alpha);
    return color;
}

// The selected item's derived colour: its brightness moved by 40 away from
// the middle.
MColor SelectorDerived(MColor color)
{
    // The strongest channel is moved, and the others are scaled by the same factor, so the hue is
    // kept. For (200,100,0) the level is 160 and the result is (160,80,0). For (50,20,10) the
    // level is 90 and the result is (90,36,18).
    const int32_t brightest = std::max({color.red, color.green, color.blue});
    // Black cannot be scaled because the factor would divide by zero, so it becomes a grey of 40.
    if (brightest == 0) {
        color.red = color.green = color.blue = 40;
        return color;
    }
    const int32_t level = brightest >= 128 ? std::max(brightest - 40, 0) : std::min(brightest + 40, 255);
    const auto scale = [&](uint8_t channel) { return static_cast<uint8_t>(channel * level / brightest); };
    color.red = scale(color.red);
    color.green = scale(color.green);
    color.blue = scale(color.blue);
    return color;
}

// The drawer of the selected item's content on its band. The band is the
// text colour at 180/255 over the ground, a mid tone on which the contrasting
// text keeps 4.5:1 and little else: a red that did would be all but black on
// a dark style's band and all but white on a light one's. Words a content
// marks red, green or blue take the band's text colour there, as a selected
// row's text does in a list.
class SelectorBandDrawer : public MDrawer {
public:
    // Wraps the control's drawer with a zero offset and carries over its text shadow, so band text
    // is shadowed like the rest.
    explicit SelectorBandDrawer(MDrawer& drawer) : MDrawer(&drawer, {0, 0})
    {
        SetTextShadow(drawer.GetTextShadow());
    }
    MColor GetColor(int32_t id) override { return MDrawer::GetColor(id >= kSelectorFirstSignalColor ? 0 : id); }
    // An offset view's text slot passes rectangles on as they come: text
    // reaches the control's drawer with that drawer's origin added here, as
    // its own AlignedTextOut adds it.
    void DrawAlignedText(MFont& font, MRectT<int> rect, const MString& text, uint8_t alignment, const MColor& color,
                         MColorOp op) override
    {
        MDrawer::DrawAlignedText(font, Moved(rect, GetInner()->GetOrigin()), text, alignment, color, op);
    }
};

} // namespace

// Items taken from the value also set the initial selection to the value's current step.
MSelector::MSelector(MControl* parent, const MString& id, MValue* value, uint8_t flags)
    : MControlValue(parent, id, value, flags)
{
    SetControlType(kSelectorControlType);
    SetFlag(MControlFlag::PressRedraw);
    if (value)
        SetItemsFromValue(value);
    // Whatever mode bits came in, grid, frame-always and unclamped are cleared and the highlight
    // band is turned on.
    fMode = static_cast<uint8_t>((fMode & ~(kGrid | kFrameAlways | kUnclamped)) | kHighlight);
    ApplyStyleDefaults();
}

void MSelector::AddItem(const MContent& content)
{
    // The write lock guards fItems against a concurrent Paint or hit test that reads it.
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    auto item = std::make_unique<MContent>(content);
    item->Edit().alignment = 0; // centred in its rectangle
    fItems.Add(std::move(item));
    fNeedsUpdate = 1;
}

// Empties the list and resets the selection to 0, including an integer bound from outside.
void MSelector::ClearItems()
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    fItems.ClearPointerArray(false, true);
    *fSelection = 0;
    fNeedsUpdate = 1;
}

void MSelector::SetItemsFromValue(MValue* value)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    // One item per step, in step order, so item i stands for step i.
    for (int32_t i = 0; i < value->GetStepCount(); ++i)
        AddItem(value->GetStepText(i));
    *fSelection = MGetValueStepIndex(*value);
    fNeedsUpdate = 1;
}

// Removes every old item before adopting the new value. The old value is deleted only when it was
// owned and is a different object. Passing null leaves the control empty.
void MSelector::SetValue(MValue* value, bool owned)
{
    {
        MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
        fItems.ClearPointerArray(false, true);
        if ((fMode & kOwnsValue) && fValue != value)
            delete fValue;
        fValue = value;
        SetMode(kOwnsValue, owned);
        if (value)
            SetItemsFromValue(value);
    }
    // The lock is released before Refresh, which relayouts and repaints.
    Refresh();
}

void MSelector::SetSelectionRef(const MSelectionBinding& binding, bool notify)
{
    {
        MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
        // There are three cases. A binding whose state points somewhere other than its own value
        // field rebinds fSelection to that integer. A set binding stores its value into the
        // current target. Any other binding returns to the control's own integer. Each case
        // returns early when nothing would change, and then there is no clamp, no value update and
        // no notice.
        if (binding.state && binding.state != &binding.value) {
            fNeedsUpdate = 1;
            if (fSelection == binding.state)
                return;
            fSelection = binding.state;
        } else if (binding.set) {
            fNeedsUpdate = 1;
            if (*fSelection == binding.value)
                return;
            *fSelection = binding.value;
        } else {
            if (fSelection == &fOwnSelection)
                return;
            fSelection = &fOwnSelection;
        }
        // Unless the control is unclamped, the selection is forced into 0..count-1. For example, 7
        // becomes 4 with five items, and any value becomes 0 with no items.
        if (!(fMode & kUnclamped)) {
            *fSelection = std::max(0, std::min(fItems.GetCount() - 1, *fSelection));
            fNeedsUpdate = 1;
        }
        // The value's step follows the selection, so the value and the control stay in step.
        if (fValue)
            fValue->SetStep(*fSelection);
    }
    // Invalidate and the change notice run after the lock is released.
    Invalidate();
    if (notify)
        PostOnChange();
}

// Returns the cell of one item in control coordinates, or an empty rectangle (right edge left of
// left edge) for an index out of range.
MRectT<int> MSelector::GetItemRect(int32_t index)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    const int32_t count = fItems.GetCount();
    if (index < 0 || index >= count)
        return {0, 0, -1, -1};
    const MRectT<int>& inner = GetInnerRect();
    // 64-bit arithmetic keeps column*width from overflowing on large rectangles.
    const int64_t width = inner.x2 - inner.x1 + 1, height = inner.y2 - inner.y1 + 1;
    // Without grid mode all items share one row, one column each.
    const int32_t columns = (fMode & kGrid) ? fColumns : count;
    const int32_t rows = (count + columns - 1) / columns;
    const int64_t column = index % columns, row = index / columns;
    // Edges are computed from the cumulative fraction, so the cells tile the inner rectangle with
    // no gaps. For a width of 100 and 3 items, item 1 spans 33..65.
    return {int32_t(inner.x1 + column * width / columns), int32_t(inner.y1 + row * height / rows),
            int32_t(inner.x1 + (column + 1) * width / columns - 1), int32_t(inner.y1 + (row + 1) * height / rows - 1)};
}

int32_t MSelector::HitItem(int32_t x, int32_t y)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    // Scans the items in order and returns the first cell holding the point, or -1 when none does.
    for (int32_t i = 0; i < fItems.GetCount(); ++i) {
        if (MRectHoldsPoint(GetItemRect(i), {x, y}))
            return i;
    }
    return -1;
}

void MSelector::GetMinimalContentSize(int32_t& width, int32_t& height)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    int32_t cellWidth = 0, cellHeight = 0;
    // Every cell is sized to the largest item, so all cells are equal.
    if (fItems.GetCount() > 0) {
        MMeasuringDrawer drawer(this);
        for (MContent* item : fItems) {
            int32_t w = 0, h = 0;
            GetContentExtent(*item, *drawer, w, h);
            cellWidth = std::max(cellWidth, w);
            cellHeight = std::max(cellHeight, h);
        }
    }
    // Adds one pixel of room on each side of each cell.
    cellWidth += 2;
    cellHeight += 2;
    const int32_t count = fItems.GetCount();
    if (count == 0) {
        // Without items one empty cell, so the control never measures 0.
        width = cellWidth;
        height = cellHeight;
    } else if (fMode & kGrid) {
        width = fColumns * cellWidth;
        // The row count is rounded up. For example, 5 items in 2 columns need 3 rows.
        height = ((count + fColumns - 1) / fColumns) * cellHeight;
    } else {
        width = count * cellWidth;
        height = cellHeight;
    }
}

int32_t MSelector::GetResizeMode() { return (fMode & kGrid) ? 3 : MControlValue::GetResizeMode(); }

void MSelector::UpdatePlacement()
{
    // The selection is synchronised from the value both before and after the base placement,
    // without posting a change notice.
    Actualise();
    MControl::UpdatePlacement();
    Actualise();
}

void MSelector::Actualise()
{
    MControlValue::Actualise();
    // Reading the step goes through SetSelectionRef, so clamping and the early return on no change
    // apply here too.
    if (fValue)
        SetSelectionRef(MSelectionBinding::Set(MGetValueStepIndex(*fValue)), false);
}

void MSelector::Paint(MDrawer* drawer)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    const MColor color = GetColor(kSelectorColor);
    const int32_t alpha = color.alpha;
    if (HasFocus() || (fMode & kFrameAlways))
        drawer->FillRectangle(GetInnerRect(), SelectorAlpha(color, (alpha * 15 + 15) >> 8), MColorOp::Alphablend);
    // The Inverted flag is toggled for the selected item only and is restored after every item, so
    // later items and other code see the original state.
    const bool savedInverted = HasFlag(MControlFlag::Inverted);
    for (int32_t i = 0; i < fItems.GetCount(); ++i) {
        const MRectT<int> rect = GetItemRect(i);
        const bool selected = i == *fSelection;
        if (fMode & kHighlight) {
            if (selected) {
                // The band edge takes about 180/256 of the alpha, which gives 180 at full opacity.
                // The middle keeps that alpha and takes the derived brightness.
                const MColor edge = SelectorAlpha(color, (alpha * 180 + 180) >> 8);
                const MColor middle = SelectorAlpha(SelectorDerived(edge), edge.alpha);
                // Mirrored: the edge colour at the top and bottom, the derived one in the middle.
                const int32_t half = (rect.y1 + rect.y2) / 2;
                drawer->FillRectangleGradient({rect.x1, rect.y1, rect.x2, half}, edge, middle, 2, MColorOp::Alphablend);
                drawer->FillRectangleGradient({rect.x1, half + 1, rect.x2, rect.y2}, middle, edge, 2,
                                              MColorOp::Alphablend);
                // The band is the control's own colour: its text the other one.
                SetFlag(MControlFlag::Inverted, !savedInverted);
                SelectorBandDrawer band(*drawer);
                DrawContent(*fItems[i], band, rect);
            } else {
                DrawContent(*fItems[i], *drawer, rect);
            }
            SetFlag(MControlFlag::Inverted, savedInverted);
        } else {
            // In plain mode, the selected cell gets about 90/256 of the alpha and a hovered one
            // about 30/256.
            if (selected || i == fHovered)
                drawer->FillRectangle(rect, SelectorAlpha(color, ((alpha + 1) * (selected ? 90 : 30)) >> 8),
                                      MColorOp::Alphablend);
            DrawContent(*fItems[i], *drawer, rect);
        }
    }
}

void MSelector::UpdateHover(MVector2DT<int> point)
{
    // Repaints only when the hovered index actually changes; -1 means that no item is hovered.
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    const int32_t hovered = HitItem(point.x, point.y);
    if (hovered == fHovered)
        return;
    fHovered = hovered;
    Invalidate();
}

int32_t MSelector::OnMessage(MGUIMessage& message)
{
    // Message coordinates are shifted into the control's own coordinates, which GetItemRect and
    // HitItem use.
    const MVector2DT<int> point{message.x - GetOrigin().x, message.y - GetOrigin().y};
    switch (message.kind) {
    case kMsgLeftDown: {
        int32_t hit = -1;
        {
            MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
            // Only presses inside the inner rectangle can select. The read lock is dropped before
            // SetSelectionRef takes the write lock and notifies.
            if (MRectHoldsPoint(GetInnerRect(), point))
                hit = HitItem(point.x, point.y);
        }
        if (hit >= 0)
            SetSelectionRef(MSelectionBinding::Set(hit), true);
        UpdateHover(point);
        return 1;
    }
    case kMsgMouseMove:
        UpdateHover(point);
        return 1;
    case kMsgMouseLeave: {
        MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
        if (fHovered >= 0) {
            fHovered = -1;
            Invalidate();
        }
        return 1;
    }
    case kMsgKeyDown:
        // The arrows step one item and stop at the ends, also in grid mode. The key is consumed
        // even when the selection cannot move.
        if (message.key == kKeyRight || message.key == kKeyLeft) {
            const int32_t selected = *fSelection;
            if (message.key == kKeyRight && selected < fItems.GetCount() - 1)
                SetSelectionRef(MSelectionBinding::Set(selected + 1), true);
            else if (message.key == kKeyLeft && selected > 0)
                SetSelectionRef(MSelectionBinding::Set(selected - 1), true);
            return 1;
        }
        return MControlValue::OnMessage(message);
    case kMsgKeyUp:
        // Arrow key-ups are swallowed to match their consumed key-downs.
        if (message.key == kKeyRight || message.key == kKeyLeft)
            return 1;
        return MControlValue::OnMessage(message);
    default:
        return MControlValue::OnMessage(message);
    }
}

int32_t MSelector::HitTest(MVector2DT<int>, MCursor*& custom)
{
    // Every point of the control gets the link cursor, and no custom cursor is supplied.
    custom = nullptr;
    return kSelectorCursorLink;
}

bool MSelector::SaveState(MXMLItem& item)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    MControl::SaveState(item);
    // The selection is stored by index, not by item text.
    item.SetAttribute("selected", *fSelection);
    return true;
}

void MSelector::LoadState(MXMLItem& item)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    const MAttribute* selected = item.FindAttribute("selected");
    // Without a saved selection, the whole base state is loaded. With one, only the MControl level
    // is loaded and the selection is restored here.
    if (!selected) {
        MControlValue::LoadState(item);
        return;
    }
    MControl::LoadState(item);
    const int64_t wanted = selected->value.ToInteger();
    const int32_t last = std::max(0, fItems.GetCount() - 1);
    // The clamp is done in 64 bits, so huge saved numbers do not wrap. Nine with three items gives
    // 2, and a negative number gives 0.
    SetSelectionRef(MSelectionBinding::Set(int32_t(std::clamp<int64_t>(wanted, 0, last))), false);
}
