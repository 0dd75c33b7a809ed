/*
 * Keeps a position inside an integer range and turns input into changes of it. SetPosition and
 * SetRange clamp, redraw and post OnChange when asked to. HandleMouse and GetCursorAt hold the
 * mouse rules, but they are reached through MStyle, which supplies the arrow length, so the style
 * can replace them. A press steps once and arms fRepeat, whose OnRepeat keeps stepping while the
 * button is held. ComputeThumb, run before each paint, turns the range into the thumb's pixels,
 * which AreaAt and GetCursorAt then read.
 */
#include "gui/controls/MScrollBar.h"

#include <algorithm>
#include <cmath>

#include "core/MSynchronizationObject.h"
#include "gui/MStyle.h"
#include "gui/MXmlAttributes.h"
#include "io/MXMLItem.h"

namespace {

constexpr int32_t kScrollCursorArrow = 0;
constexpr int32_t kScrollCursorLink = 4;
constexpr int32_t kScrollCursorMove = 9;

// Halves up.
int32_t ScrollRoundHalfUp(double x) { return static_cast<int32_t>(std::floor(x + 0.5)); }

} // namespace

// The plain style hands the bar its own rules with the skin's arrow length.
int32_t MStyle::ScrollBarMessage(MScrollBar* bar, const MGUIMessage& message)
{
    // This always reports the message as handled, whatever the bar did with it.
    bar->HandleMouse(GetScrollBarArrowSize(bar), message);
    return 1;
}

int32_t MStyle::ScrollBarHitTest(MScrollBar* bar, MVector2DT<int> point)
{
    return bar->GetCursorAt(GetScrollBarArrowSize(bar), point);
}

MScrollBar::MScrollBar(MControl* parent, const MString& id, int32_t orientation, int32_t minimum, int32_t maximum,
                       int32_t position, int32_t pageSize, int32_t lineStep)
    : MControl(parent, id), fPageSize(pageSize), fMinimum(minimum), fMaximum(maximum), fLineStep(lineStep)
{
    SetFlag(MControlFlag::PressRedraw);
    SetFlag(MControlFlag::UseParentHelp);
    SetFlag(MControlFlag::TabStop, false);
    SetLayoutPlacement(0);
    SetOrientation(orientation);
    ApplyStyleDefaults();
    SetPosition(position, false);
    fRepeat.OnTick.AddHandler(this, &MScrollBar::OnRepeat);
}

void MScrollBar::SetOrientation(int32_t orientation)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    const bool horizontal = orientation == kHorizontal;
    SetControlType(horizontal ? kHorizontalType : kVerticalType);
    SetLayoutRatio(horizontal ? MVector2DT<int>{100, 0} : MVector2DT<int>{0, 100});
    ApplyStyleDefaults();
}

void MScrollBar::SetPosition(int32_t position, bool notify)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    int64_t wanted = position;
    // The sum is done in 64 bits so that a position near the int32 limit plus the page size cannot
    // overflow. For example, with range 0..100 and page 10, a wanted 95 gives 95 + 9 = 104 > 100
    // and becomes 91, the last position whose page still ends at the maximum.
    if (wanted < fMinimum)
        wanted = fMinimum;
    else if (wanted + fPageSize - 1 > fMaximum)
        wanted = int64_t(fMaximum) - fPageSize + 1;
    // An unchanged position neither redraws nor posts, so callers may set the same value freely.
    if (wanted == fPosition)
        return;
    fPosition = static_cast<int32_t>(wanted);
    Invalidate();
    if (notify)
        PostOnChange();
}

void MScrollBar::SetRange(int32_t minimum, int32_t maximum, int32_t position, int32_t pageSize, bool notify)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    fMinimum = minimum;
    fMaximum = maximum;
    const int64_t count = int64_t(maximum) - minimum + 1;
    // The page is clamped to 0..count, where count = maximum - minimum + 1, so a page larger than
    // the range shows all of it.
    fPageSize = static_cast<int32_t>(std::max<int64_t>(std::min<int64_t>(count, pageSize), 0));
    fPosition = static_cast<int32_t>(
        std::max<int64_t>(std::min<int64_t>(int64_t(maximum) - fPageSize + 1, position), minimum));
    // The bar is enabled only when the page is smaller than the range. With 0..100 and a page of
    // 101 it is disabled; with a page of 100 it stays enabled.
    SetEnabled(int64_t(minimum) + fPageSize <= maximum);
    Invalidate();
    if (notify)
        PostOnChange();
}

void MScrollBar::Clear(bool notify)
{
    SetRange(0, 100, 0, 100, notify);
    // SetRange(0, 100, 0, 100) leaves the bar enabled, since 0 + 100 <= 100, so it is disabled
    // explicitly here.
    SetEnabled(false);
}

int32_t MScrollBar::GetLength() const
{
    const MVector2DT<int> size = GetCurrentSize();
    return IsHorizontal() ? size.x : size.y;
}

void MScrollBar::ComputeThumb(int32_t arrowSize, int32_t minimalThumb)
{
    double start = 0.0, end = 1.0;
    // An empty or inverted range keeps the fractions 0 and 1, so the thumb fills the whole track.
    if (fMaximum >= fMinimum) {
        const double count = double(fMaximum) - fMinimum + 1.0;
        start = std::clamp((double(fPosition) - fMinimum) / count, 0.0, 1.0);
        end = std::clamp((double(fPosition) - fMinimum + fPageSize) / count, 0.0, 1.0);
    }
    const double track = double(GetLength()) - 2.0 * arrowSize;
    start *= track;
    end *= track;
    // A thumb narrower than minimalThumb grows evenly on both sides. For example, with length 100,
    // arrows of 10, track 80, range 0..99, position 50 and page 10, the thumb spans 40..48, 9
    // pixels wide. A minimal thumb of 15 widens it by 3 on each side to 37..51, and adding the
    // arrow gives 47..61.
    if (minimalThumb > end - start + 1.0) {
        const double widen = (minimalThumb - (end - start + 1.0)) / 2.0;
        end += widen;
        start -= widen;
    }
    // A widened thumb that crosses an end of the track is shifted back inside without changing its
    // width. The final max clamp covers a thumb longer than the track.
    if (start < 0.0) {
        end -= start;
        start = 0.0;
    }
    if (end > track) {
        start -= end - track;
        end = track;
    }
    start = std::max(start, 0.0);
    fThumbStart = ScrollRoundHalfUp(start) + arrowSize;
    fThumbEnd = ScrollRoundHalfUp(end) + arrowSize;
}

MScrollBar::Area MScrollBar::AreaAt(int32_t arrowSize, int32_t p) const
{
    const int32_t length = GetLength();
    // The thumb's end pixels count as thumb, and GetCursorAt uses the same boundaries.
    if (p < arrowSize)
        return kFirstArrow;
    if (p > length - arrowSize)
        return kLastArrow;
    if (p < fThumbStart)
        return kTrackBefore;
    if (p > fThumbEnd)
        return kTrackAfter;
    return kThumb;
}

void MScrollBar::StepFor(Area area)
{
    switch (area) {
    case kFirstArrow:
        LineUp(true);
        break;
    case kLastArrow:
        LineDown(true);
        break;
    case kTrackBefore:
        PageUp(true);
        break;
    case kTrackAfter:
        PageDown(true);
        break;
    case kThumb:
        break;
    }
}

void MScrollBar::HandleMouse(int32_t arrowSize, const MGUIMessage& message)
{
    const MVector2DT<int> origin = GetOrigin();
    const int32_t length = GetLength();
    // The point is clamped onto the bar, so a drag past either end still moves the thumb to that
    // end.
    const int32_t p = std::clamp(Along({message.x - origin.x, message.y - origin.y}), 0, std::max(length - 1, 0));
    if (fDragging) {
        if (message.kind == kMsgLeftUp) {
            fDragOffset = -1;
            fDragging = 0;
        } else if (message.kind == kMsgMouseMove) {
            const double track = double(length) - 2.0 * arrowSize;
            if (track > 0) {
                const double count = double(fMaximum) + 1.0 - fMinimum;
                // fDragOffset keeps the grabbed pixel under the pointer. For example, with track
                // 80, count 100, arrow 10, offset 3 and the pointer at 53, the result is (53 - 10
                // - 3) * 100 / 80 = 50. The value is clamped to the int32 range before the cast,
                // and SetPosition then clamps it to the range.
                const double wanted = fMinimum + (p - arrowSize - fDragOffset) * count / track;
                SetPosition(static_cast<int32_t>(std::clamp(wanted, -2147483648.0, 2147483647.0)), true);
            }
        }
        // While dragging, every message ends here, so a press does not step and the repeat does
        // not start.
        return;
    }
    // A press steps once and starts the repeat; the release and the moves
    // while the button is held do not step again.
    if (message.kind == kMsgLeftDown) {
        const Area area = AreaAt(arrowSize, p);
        // A press on the thumb starts a drag instead of a repeat.
        if (area == kThumb) {
            fDragOffset = p - fThumbStart;
            fDragging = 1;
            return;
        }
        StepFor(area);
        // The area and arrow length are kept for OnRepeat, which has no message to take them from.
        fRepeatArea = area;
        fRepeatArrowSize = arrowSize;
        fRepeat.Start(kRepeatFirstDelay);
    } else if (message.kind == kMsgLeftUp) {
        fRepeat.Stop();
    }
}

// A held arrow steps again; a held track pages until the thumb reaches the pointer.
void MScrollBar::OnRepeat(MOnNotifyParams*)
{
    MEntryPoint("MScrollBar::OnRepeat", [this] {
        MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
        // The release may reach another control, so the held flag, not a message, decides when the
        // repeat ends.
        if (!HasFlag(MControlFlag::LeftButtonHeld)) {
            fRepeat.Stop();
            return;
        }
        // Restarting with kRepeatPeriod turns the first, longer delay into the steady period.
        fRepeat.Start(kRepeatPeriod);
        const int32_t p = Along(GetMousePositionInControl());
        // Stepping happens only while the pointer stays in the pressed area. A held track
        // therefore stops paging once the thumb grows under the pointer, because the area there
        // becomes the thumb.
        if (AreaAt(fRepeatArrowSize, p) == fRepeatArea)
            StepFor(fRepeatArea);
    });
}

int32_t MScrollBar::GetCursorAt(int32_t arrowSize, MVector2DT<int> point)
{
    if (fDragging)
        return kScrollCursorMove;
    const int32_t q = Along(point);
    const int32_t length = GetLength();
    if (q < arrowSize || q > length - arrowSize)
        return kScrollCursorLink;
    if (q < fThumbStart)
        return kScrollCursorArrow;
    return q <= fThumbEnd ? kScrollCursorMove : kScrollCursorArrow;
}

int32_t MScrollBar::OnMessage(MGUIMessage& message)
{
    MStyle* style = GetStyle();
    switch (message.kind) {
    // Presses and releases are always consumed, even without a style.
    case kMsgLeftDown:
    case kMsgLeftUp:
        if (style)
            style->ScrollBarMessage(this, message);
        return 1;
    case kMsgMouseMove:
        // A plain hover falls through to MControl; only a drag or a held button goes to the style.
        if (fDragging || HasFlag(MControlFlag::LeftButtonHeld)) {
            if (style)
                style->ScrollBarMessage(this, message);
            return 1;
        }
        break;
    case kMsgWheel: {
        MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
        const int32_t w = message.wheel;
        // A delta of at least 120 counts as delta / 120 notches, and a smaller one counts as one
        // notch of its sign. For example, with a line step of 16, a delta of 240 moves 32 and a
        // delta of 30 moves 16. On a vertical bar a positive delta moves toward the minimum; on a
        // horizontal one, toward the maximum.
        const double notches = std::abs(w) >= 120 ? w / 120.0 : (w > 0) - (w < 0);
        const int32_t amount = ScrollRoundHalfUp(fLineStep * notches);
        SetPosition(IsHorizontal() ? fPosition + amount : fPosition - amount, true);
        return 1;
    }
    case kMsgKeyDown:
    case kMsgKeyUp: {
        // Both the press and the release of the keys below are consumed, but only the press acts.
        const bool down = message.kind == kMsgKeyDown;
        switch (message.key) {
        case kKeyHome:
            if (down)
                Home(true);
            return 1;
        case kKeyEnd:
            if (down)
                End(true);
            return 1;
        case kKeyPageUp:
            if (down)
                PageUp(true);
            return 1;
        case kKeyPageDown:
            if (down)
                PageDown(true);
            return 1;
        // Left and up move toward the minimum, right and down toward the maximum.
        case kKeyLeft:
        case kKeyUp:
            if (down)
                LineUp(true);
            return 1;
        case kKeyRight:
        case kKeyDown:
            if (down)
                LineDown(true);
            return 1;
        default:
            break;
        }
        break;
    }
    default:
        break;
    }
    return MControl::OnMessage(message);
}

int32_t MScrollBar::HitTest(MVector2DT<int> point, MCursor*&)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    MStyle* style = GetStyle();
    // Without a style the plain arrow cursor is returned.
    return style ? style->ScrollBarHitTest(this, point) : kScrollCursorArrow;
}

bool MScrollBar::PaintBackground(MDrawer* drawer)
{
    if (MStyle* style = GetStyle())
        ComputeThumb(style->GetScrollBarArrowSize(this), style->GetScrollBarMinimalThumb(this));
    return MControl::PaintBackground(drawer);
}

void MScrollBar::LoadFromXml(const MXMLItem& element)
{
    MControl::LoadFromXml(element);
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    // A missing "vertical" attribute gives a vertical bar. The orientation is set before the range
    // attributes are read.
    int32_t vertical = 1;
    ReadIntAttribute(element, "vertical", vertical);
    SetOrientation(vertical != 0 ? kVertical : kHorizontal);
    ReadIntAttribute(element, "mmin", fMinimum);
    ReadIntAttribute(element, "mmax", fMaximum);
    ReadIntAttribute(element, "pagesize", fPageSize);
    ReadIntAttribute(element, "increase", fLineStep);
    ReadIntAttribute(element, "position", fPosition);
}

bool MScrollBar::SaveState(MXMLItem& item)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    MControl::SaveState(item);
    item.SetAttribute("mmin", fMinimum);
    item.SetAttribute("mmax", fMaximum);
    // The position is stored as "pos", the name LoadState reads; the line step is not saved.
    item.SetAttribute("pos", fPosition);
    item.SetAttribute("pagesize", fPageSize);
    return true;
}

void MScrollBar::LoadState(MXMLItem& item)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    MControl::LoadState(item);
    // Attributes missing from the state keep the current values. SetRange then clamps the result
    // and sets the enabled state without posting.
    int32_t minimum = fMinimum, maximum = fMaximum, position = fPosition, pageSize = fPageSize;
    ReadIntAttribute(item, "mmin", minimum);
    ReadIntAttribute(item, "mmax", maximum);
    ReadIntAttribute(item, "pos", position);
    ReadIntAttribute(item, "pagesize", pageSize);
    SetRange(minimum, maximum, position, pageSize, false);
}
