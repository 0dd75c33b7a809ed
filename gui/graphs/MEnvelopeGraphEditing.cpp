// Mouse and keyboard editing of an envelope graph: selecting and dragging
// points, curvature handles, segments and smoothing zones, freehand drawing,
// erasing, adding and deleting points, the cursor and the help entries.

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/MSynchronizationObject.h"
#include "core/MTranslate.h"
#include "dsp/MSettingStore.h"
#include "gui/MMessageBoxes.h"
#include "gui/graphs/MEnvelopeGraph.h"
#include "gui/graphs/MEnvelopeGraphMenu.h"
#include "gui/graphs/MGraphEditor.h"
#include "io/MXMLItem.h"

namespace {

// Fraction of an axis span moved per pixel in fine drags. With a span of 10, a 30 pixel move gives
// 30 * 0.0001 * 10 = 0.003.
constexpr double kEnvelopeFineDrag = 0.0001;
// Curvature change per pixel of vertical mouse motion for handles on curve types that are not
// free. Ten pixels change c by 0.05, and going from -1 to 1 takes 400 pixels.
constexpr double kEnvelopeHandleDrag = 0.005;
// Change in smoothing size per wheel step, so 20 steps take a size from 0 to 1.
constexpr double kEnvelopeWheelStep = 0.05;
// Largest distance in pixels between a neighbour and the straight line through it that still lets
// AddPoint thin that neighbour out.
constexpr double kEnvelopeCollinear = 0.5;
// Half width in pixels of the strip that drawing and erasing cover when the mouse has not moved
// horizontally.
constexpr int32_t kEnvelopeEraseWidth = 3;
// Hit reaches in pixels. Points and handles are hit inside a square box this many pixels from the
// mouse on each axis; the rod reach is horizontal only and the line reach is vertical only.
constexpr int32_t kEnvelopePointReach = 5;
constexpr int32_t kEnvelopeHandleReach = 4;
constexpr int32_t kEnvelopeRodReach = 8;
constexpr int32_t kEnvelopeLineReach = 2;
// Key code compared with message.key; together with kModCommand it selects every point in OnKeyUp.
constexpr uint32_t kEnvelopeKeyA = 65;

// Cursors (MStdCursor) by drag state.
constexpr int32_t kEnvelopeDragCursors[] = {0, 9, 9, 4, 11, 12, 12};
// Cursor values returned by GetCursor while hovering; the table above is indexed by fDragState
// during a drag.
constexpr int32_t kEnvelopeCursorPen = 6;
constexpr int32_t kEnvelopeCursorMove = 9;
constexpr int32_t kEnvelopeCursorLink = 4;
constexpr int32_t kEnvelopeCursorArrowLR = 12;
constexpr int32_t kEnvelopeCursorArrowUD = 11;

// Free types place their handle by interpolating between the segment ends with cx and c instead of
// sampling the curve. The range test depends on the enum order from PointTypeStairs to
// PointTypeSines.
bool IsFreeEnvelopeCurveType(uint32_t type)
{
    return type == PointTypeFree1 || (type >= PointTypeStairs && type <= PointTypeSines);
}

// Smooth types show no curvature handle, so HitHandle skips their segments.
bool EnvelopeTypeHasHandle(uint32_t type) { return type != PointTypeSmooth1 && type != PointTypeSmooth2; }

// Every bit of the kPointFixed mask must be set. A point fixed on only part of that mask does not
// count here, though IsProtectedEnvelopePoint still counts it.
bool IsFullyFixedEnvelopePoint(const MEnvelopePoint& point)
{
    return (point.flags & MEnvelopeGraph::kPointFixed) == MEnvelopeGraph::kPointFixed;
}

bool IsLockedEnvelopePoint(const MEnvelopePoint& point) { return (point.flags & MEnvelopeGraph::kPointLocked) != 0; }

// Any fixed bit or any lock bit protects a point. Deleting by double click, erasing and drawing
// all leave protected points in place.
bool IsProtectedEnvelopePoint(const MEnvelopePoint& point)
{
    return (point.flags & (MEnvelopeGraph::kPointFixed | MEnvelopeGraph::kPointLocked)) != 0;
}

int32_t CountSelectedEnvelopePoints(const MEnvelope& envelope)
{
    int32_t count = 0;
    for (const MEnvelopePoint* point : envelope.points)
        count += (point->flags & MEnvelopeGraph::kPointSelected) ? 1 : 0;
    return count;
}

// A drag fraction along a segment's extent, or the old value where the
// segment has no extent to divide by; always finite within -1..1.
double SegmentFraction(double position, double start, double end, double old)
{
    // Inverse of HandlePosition's interpolation: start maps to -1, end to 1. With start 0, end 10
    // and position 7.5, the result is 2 * 0.75 - 1 = 0.5.
    const double extent = end - start;
    // The negated comparison also returns the old value when the extent is NaN.
    if (!(std::fabs(extent) > 1e-20))
        return old;
    const double fraction = 2 * (position - start) / extent - 1;
    return std::isfinite(fraction) ? ClampToRange(fraction, -1, 1) : old;
}

void RemoveEnvelopePoint(MEnvelope& envelope, int32_t index) { envelope.points.RemoveAt(index, false, false); }

// A value snapped to the editor's grid of the last paint, through the range's fractions.
double SnapEnvelopeValue(double value, double minimum, double maximum, MGraphEditor* editor,
                         double (MGraphEditor::*snapFraction)(double))
{
    // A zero span returns the value unsnapped. Otherwise, with a range of -1..1 and a value of
    // 0.3, the fraction is 0.65; if the editor snaps that to 0.75, the result is -1 + 0.75 * 2 =
    // 0.5.
    const double span = maximum - minimum;
    return span != 0 ? minimum + (editor->*snapFraction)((value - minimum) / span) * span : value;
}

MString EnvelopeTranslate(const char* text) { return MTranslate(MGetTranslationDictionary(), text, MString()); }

} // namespace

// --- Conversions and hit tests --------------------------------------------------------

double MEnvelopeGraph::PixelToValueX(MGraphEditor* editor, double pixel, bool snap)
{
    // Maps through the current transform. Callers pass the envelope's snapToGridX as snap, so grid
    // snapping follows the envelope's own setting.
    const double value = fTransform.x.ToValue(pixel);
    return snap ? SnapEnvelopeValue(value, fEnvelope->minX, fEnvelope->maxX, editor, &MGraphEditor::SnapX) : value;
}

double MEnvelopeGraph::PixelToValueY(MGraphEditor* editor, double pixel, bool snap)
{
    const double value = fTransform.y.ToValue(pixel);
    return snap ? SnapEnvelopeValue(value, fEnvelope->minY, fEnvelope->maxY, editor, &MGraphEditor::SnapY) : value;
}

// Returns the first point in list order whose pixel lies within the reach box, so where points
// overlap the lower index wins; -1 when none is in reach.
int32_t MEnvelopeGraph::HitPoint(const MEnvelope& envelope, int32_t mx, int32_t my) const
{
    for (int32_t i = 0; i < envelope.GetCount(); ++i) {
        const int32_t px = GraphPixel(fTransform.x.ToPixel(envelope[i].x));
        const int32_t py = GraphPixel(fTransform.y.ToPixel(envelope[i].y));
        if (std::abs(px - mx) <= kEnvelopePointReach && std::abs(py - my) <= kEnvelopePointReach)
            return i;
    }
    return -1;
}

// Precondition: segment + 1 must be a valid index. For free types with p.x 0, q.x 10 and cx 0, the
// handle x is 5; with cx 1 it reaches q.x. A near vertical segment gets the midpoint. Any other
// segment takes the curve's value at its middle x from fComputer, which must therefore describe
// this envelope.
MVector2DT<double> MEnvelopeGraph::HandlePosition(const MEnvelope& envelope, int32_t segment)
{
    const MEnvelopePoint& p = envelope[segment];
    const MEnvelopePoint& q = envelope[segment + 1];
    if (IsFreeEnvelopeCurveType(p.type))
        return {((p.cx + 1) * q.x + (1 - p.cx) * p.x) / 2, ((p.c + 1) * q.y + (1 - p.c) * p.y) / 2};
    if (std::fabs(p.x - q.x) < 1e-5)
        return {p.x, (p.y + q.y) / 2};
    const double x = (p.x + q.x) / 2;
    return {x, fComputer.GetValueAt(x)};
}

int32_t MEnvelopeGraph::HitHandle(const MEnvelope& envelope, int32_t mx, int32_t my)
{
    // Only points that have a following point own a segment, so the last point never has a handle.
    for (int32_t i = 0; i + 1 < envelope.GetCount(); ++i) {
        if (!EnvelopeTypeHasHandle(envelope[i].type))
            continue;
        const MVector2DT<double> handle = HandlePosition(envelope, i);
        const int32_t hx = GraphPixel(fTransform.x.ToPixel(handle.x));
        const int32_t hy = GraphPixel(fTransform.y.ToPixel(handle.y));
        if (std::abs(hx - mx) <= kEnvelopeHandleReach && std::abs(hy - my) <= kEnvelopeHandleReach)
            return i;
    }
    return -1;
}

// Returns the default Hit, which callers treat as no hit, when fewer than two points exist or
// nothing is in reach.
MEnvelopeGraph::Hit MEnvelopeGraph::HitSmoothing(const MEnvelope& envelope, int32_t mx, int32_t my) const
{
    Hit hit;
    if (envelope.GetCount() < 2)
        return hit;
    for (int32_t i = 0; i < envelope.GetCount(); ++i) {
        const int32_t px = GraphPixel(fTransform.x.ToPixel(envelope[i].x));
        const int32_t py = GraphPixel(fTransform.y.ToPixel(envelope[i].y));
        // A point is considered only when the mouse is within point reach vertically. Horizontally
        // it is enough to be near the point's rod or anywhere inside its smoothing range.
        if (std::abs(py - my) > kEnvelopePointReach)
            continue;
        double left = 0;
        double right = 0;
        GetSmoothingRange(envelope, i, left, right);
        const double leftPixel = fTransform.x.ToPixel(left);
        const double rightPixel = fTransform.x.ToPixel(right);
        if (std::abs(px - mx) <= kEnvelopeRodReach || (mx >= leftPixel && mx <= rightPixel)) {
            hit.index = i;
            // A mouse left of the point picks the left side, which OnLeftDown turns into a drag of
            // SmoothX1.
            hit.left = px > mx;
            return hit;
        }
    }
    return hit;
}

int32_t MEnvelopeGraph::HitLine(const MEnvelope& envelope, int32_t mx, int32_t my)
{
    const int32_t count = envelope.GetCount();
    if (count == 0)
        return -1;
    // The interval is half open, [first x, last x), so the index found below always has a
    // following point when the points ascend in x.
    const double x = fTransform.x.ToValue(mx);
    if (x < envelope[0].x || x >= envelope[count - 1].x)
        return -1;
    // Only vertical distance to the drawn curve counts, within two pixels.
    const double curve = fTransform.y.ToPixel(fComputer.GetValueAt(x));
    if (std::fabs(curve - my) > kEnvelopeLineReach)
        return -1;
    int32_t index = 0;
    // Finds the last point at or before x, the segment's start. With points at x 0, 5 and 10 and x
    // = 7, the index is 1.
    while (index + 1 < count && envelope[index + 1].x <= x)
        ++index;
    return index;
}

// --- Messages ------------------------------------------------------------------------------

int32_t MEnvelopeGraph::OnMouse(MGraphEditor* editor, MGUIMessage& message)
{
    if (!fEnvelope)
        return 0;
    const MVector2DT<int> origin = editor->GetOrigin();
    // Every hit test and drawing routine works in these coordinates, relative to the editor's
    // origin.
    const MVector2DT<int> local{message.x - origin.x, message.y - origin.y};
    switch (message.kind) {
    case kMsgLeftDown: {
        // BeginEdit runs before the editor's write lock is taken. Each press, double click and
        // menu insert starts an edit this way.
        BeginEdit();
        MSynchronizationGuard guard(editor->GetLock(), MERWLock::kWrite);
        return OnLeftDown(editor, message, local);
    }
    case kMsgRightDown: {
        MSynchronizationGuard guard(editor->GetLock(), MERWLock::kWrite);
        // A right press without Command does nothing here; the context menu opens on release.
        if (!(message.modifiers & kModCommand))
            return 0;
        // Equal mouse and previous x erase the strip from the mouse x to three pixels right of it.
        ErasePointsInRange(editor, local.x, local.x);
        fLastMouse = local;
        return 1;
    }
    // Unlike a left press, a middle press draws without taking the editor lock.
    case kMsgMiddleDown:
        BeginEdit();
        DrawAt(editor, local.x, local.y, local.x);
        fLastMouse = local;
        return 1;
    case kMsgLeftUp: {
        int32_t handled = 0;
        {
            MSynchronizationGuard guard(editor->GetLock(), MERWLock::kWrite);
            handled = OnLeftUp(editor, message);
        }
        // Runs after the guard is released, so any refusal message is shown without the editor
        // lock held.
        TellRefusal(editor);
        return handled;
    }
    case kMsgRightUp: return OnRightUp(editor, message, local);
    // Ends a middle button stroke with a single notification, and only if the stroke changed
    // anything.
    case kMsgMiddleUp:
        TellRefusal(editor);
        if (!HasFlag(kChangesPending))
            return 0;
        SetFlag(kChangesPending, false);
        FireBoth();
        return 1;
    case kMsgLeftDoubleClick: {
        BeginEdit();
        MSynchronizationGuard guard(editor->GetLock(), MERWLock::kWrite);
        return OnDoubleClick(editor, message, local);
    }
    case kMsgMouseMove: {
        MSynchronizationGuard guard(editor->GetLock(), MERWLock::kWrite);
        return OnMove(editor, message, local);
    }
    case kMsgWheel: return OnWheel(editor, message, local);
    case kMsgKeyUp: return OnKeyUp(editor, message);
    default: return 0;
    }
}

int32_t MEnvelopeGraph::OnLeftDown(MGraphEditor* editor, MGUIMessage& message, MVector2DT<int> local)
{
    // Clears a drag left over from an earlier press, so a press outside the client rect starts
    // nothing.
    MarkChanged(false);
    SetFlag(kDragging, false);
    if (!GraphRectContains(editor->GetClientRect(), local))
        return 0;
    // Drawing leaves kDragging clear. OnMove then continues the stroke through its button held
    // branch.
    if ((message.modifiers & kModCommand) || fEnvelope->drawingMode) {
        DrawAt(editor, local.x, local.y, local.x);
        fLastMouse = local;
        return 1;
    }
    MSynchronizerGuard data(GetLock());
    MEnvelope& envelope = *fEnvelope;
    // Set before the hit tests, so every branch below, including the band, is a drag.
    SetFlag(kDragging);
    fLastMouse = local;
    const int32_t point = HitPoint(envelope, local.x, local.y);
    // Hit tests run in priority order: point, handle, smoothing rod, line, then band. A point
    // fixed on only one axis still drags, and MoveDraggedPoints leaves the fixed axis alone.
    if (point >= 0 && !IsFullyFixedEnvelopePoint(envelope[point]) && !IsLockedEnvelopePoint(envelope[point])) {
        fDragIndex = point;
        const bool selected = (envelope[point].flags & kPointSelected) != 0;
        // Pressing on a selected point drags the whole selection only when at least two points are
        // selected.
        fDragState = selected && CountSelectedEnvelopePoints(envelope) >= 2 ? kDragSelection : kDragPoint;
        return 1;
    }
    const int32_t handle = HitHandle(envelope, local.x, local.y);
    // A handle belongs to the point that starts its segment, so only that point's lock is checked.
    if (handle >= 0 && !IsLockedEnvelopePoint(envelope[handle])) {
        fDragState = kDragHandle;
        fDragIndex = handle;
        return 1;
    }
    const Hit smoothing = HitSmoothing(envelope, local.x, local.y);
    if (smoothing.index >= 0 && !IsLockedEnvelopePoint(envelope[smoothing.index])) {
        fDragState = smoothing.left ? kDragSmoothingLeft : kDragSmoothingRight;
        fDragIndex = smoothing.index;
        return 1;
    }
    const int32_t line = HitLine(envelope, local.x, local.y);
    // Both ends must be unlocked. Pointers rather than indices are kept, and OnMove checks each
    // one is still in the list before moving it.
    if (line >= 0 && !IsLockedEnvelopePoint(envelope[line]) && !IsLockedEnvelopePoint(envelope[line + 1])) {
        fSegmentPoints[0] = envelope.points[line];
        fSegmentPoints[1] = envelope.points[line + 1];
        fDragState = kDragSegment;
        fDragIndex = line;
        return 1;
    }
    // Both band corners start at the mouse in value space. Without Shift the selection is cleared
    // at once; with Shift the band adds to it.
    fDragState = kDragBand;
    fBandX1 = fBandX2 = fTransform.x.ToValue(local.x);
    fBandY1 = fBandY2 = fTransform.y.ToValue(local.y);
    if (!(message.modifiers & kModShift))
        DeselectAll(envelope);
    editor->Invalidate();
    return 1;
}

int32_t MEnvelopeGraph::OnMove(MGraphEditor* editor, MGUIMessage& message, MVector2DT<int> local)
{
    const bool ctrl = (message.modifiers & kModCommand) != 0;
    // Without a drag, the move continues a draw or erase stroke. fLastMouse is updated in every
    // case, so the next stroke step covers the pixels in between.
    if (!HasFlag(kDragging)) {
        int32_t handled = 1;
        if (editor->HasFlag(MControlFlag::MiddleButtonHeld) ||
            (editor->HasFlag(MControlFlag::LeftButtonHeld) && (fEnvelope->drawingMode || ctrl)))
            DrawAt(editor, local.x, local.y, fLastMouse.x);
        else if (ctrl && editor->HasFlag(MControlFlag::RightButtonHeld))
            ErasePointsInRange(editor, local.x, fLastMouse.x);
        else
            handled = 0;
        fLastMouse = local;
        return handled;
    }
    switch (fDragState) {
    case kDragBand:
        fBandX2 = fTransform.x.ToValue(local.x);
        fBandY2 = fTransform.y.ToValue(local.y);
        editor->Invalidate();
        break;
    case kDragPoint:
    case kDragSelection: MoveDraggedPoints(editor, message, local.x, local.y); break;
    // Uses fLastMouse from the previous move, which is only updated at the end of this method.
    case kDragHandle: {
        MSynchronizerGuard data(GetLock());
        DragHandle(*fEnvelope, local.x, local.y);
        MarkChanged(true);
        editor->Invalidate();
        break;
    }
    case kDragSegment: {
        MSynchronizerGuard data(GetLock());
        MEnvelope& envelope = *fEnvelope;
        double dy = 0;
        // A move to a smaller y raises both ends. With a span of 2 and 10 pixels, dy is 10 *
        // 0.0001 * 2 = 0.002.
        if (ctrl)
            dy = (fLastMouse.y - local.y) * kEnvelopeFineDrag * (envelope.maxY - envelope.minY);
        else
            dy = PixelToValueY(editor, local.y, envelope.snapToGridY) -
                 GetEnvelopeValueAt(envelope, PixelToValueX(editor, local.x, envelope.snapToGridX));
        for (MEnvelopePoint* end : fSegmentPoints) {
            // A point deleted meanwhile is no longer in the list and is left alone.
            if (end && IndexOfPointer(envelope.points, end) >= 0 && !(end->flags & (kPointYFixed | kPointLocked)))
                end->y += dy;
        }
        MarkChanged(true);
        ValidateEnvelopePoints(envelope);
        editor->Invalidate();
        break;
    }
    // The size is the mouse's fraction of the way from the point to its neighbourhood bound on the
    // dragged side.
    case kDragSmoothingLeft:
    case kDragSmoothingRight: {
        MSynchronizerGuard data(GetLock());
        MEnvelope& envelope = *fEnvelope;
        // Validation may have removed points since the press, so the index is checked again.
        if (fDragIndex < 0 || fDragIndex >= envelope.GetCount())
            break;
        MEnvelopePoint& point = envelope[fDragIndex];
        double left = 0;
        double right = 0;
        GetSmoothingNeighbourhood(envelope, fDragIndex, left, right);
        const double v = fTransform.x.ToValue(local.x);
        const bool leftSide = fDragState == kDragSmoothingLeft;
        const double bound = (leftSide ? left : right) - point.x;
        // With the point at x 5, the left bound at 3 and the mouse at 4, the size is (4 - 5) / (3
        // - 5) = 0.5. A mouse on the other side of the point clamps to 0, and so does a bound
        // equal to the point.
        const double size = bound != 0 ? ClampToRange((v - point.x) / bound, 0, 1) : 0.0;
        (leftSide ? point.SmoothX1 : point.SmoothX2) = size;
        // With kPointLockSides, both sides keep the same size.
        if (point.flags & kPointLockSides)
            (leftSide ? point.SmoothX2 : point.SmoothX1) = size;
        MarkChanged(true);
        editor->Invalidate();
        break;
    }
    default: break;
    }
    // Updated for every drag state, so fine drags measure each move from the one before.
    fLastMouse = local;
    return 1;
}

void MEnvelopeGraph::MoveDraggedPoints(MGraphEditor* editor, const MGUIMessage& message, int32_t mx, int32_t my)
{
    MSynchronizerGuard data(GetLock());
    MEnvelope& envelope = *fEnvelope;
    // fDragIndex is -1 once validation has removed the dragged point, which stops all further
    // moves of this drag.
    if (fDragIndex < 0 || fDragIndex >= envelope.GetCount())
        return;
    MEnvelopePoint* dragged = envelope.points[fDragIndex];
    if (IsFullyFixedEnvelopePoint(*dragged) || IsLockedEnvelopePoint(*dragged))
        return;
    const double spanX = envelope.maxX - envelope.minX;
    const double spanY = envelope.maxY - envelope.minY;
    const bool fine = (message.modifiers & kModShift) != 0;
    // A plain single point drag places the point at the mouse, snapped per axis. Fine drags and
    // selection drags instead move by a delta.
    if (!fine && fDragState == kDragPoint) {
        if (!(dragged->flags & kPointXFixed))
            dragged->x = PixelToValueX(editor, mx, envelope.snapToGridX);
        if (!(dragged->flags & kPointYFixed))
            dragged->y = PixelToValueY(editor, my, envelope.snapToGridY);
    } else {
        double dx = 0;
        double dy = 0;
        if (!(dragged->flags & kPointXFixed)) {
            // A fine delta comes from pixel motion since the last move; with spanX 10 and 30
            // pixels right, dx is 0.003. Without fine, the delta is the snapped mouse value minus
            // the point's value.
            dx = fine ? (mx - fLastMouse.x) * kEnvelopeFineDrag * spanX
                      : PixelToValueX(editor, mx, envelope.snapToGridX) - dragged->x;
            // The delta is clamped so the dragged point stays inside the envelope's range; the
            // same delta then moves every point.
            dx = ClampToRange(dragged->x + dx, envelope.minX, envelope.maxX) - dragged->x;
        }
        if (!(dragged->flags & kPointYFixed)) {
            dy = fine ? (fLastMouse.y - my) * kEnvelopeFineDrag * spanY
                      : PixelToValueY(editor, my, envelope.snapToGridY) - dragged->y;
            dy = ClampToRange(dragged->y + dy, envelope.minY, envelope.maxY) - dragged->y;
        }
        for (MEnvelopePoint* point : envelope.points) {
            // In kDragPoint only the dragged point moves. In kDragSelection every selected point
            // moves, the dragged one included, since it was selected when pressed.
            if (fDragState == kDragPoint ? point != dragged : !(point->flags & kPointSelected))
                continue;
            if (!(point->flags & (kPointXFixed | kPointLocked)))
                point->x += dx;
            if (!(point->flags & (kPointYFixed | kPointLocked)))
                point->y += dy;
        }
    }
    // Validation may reorder or remove points, so the dragged point is found again by pointer.
    ValidateEnvelopePoints(envelope);
    fDragIndex = IndexOfPointer(envelope.points, dragged);
    MarkChanged(true);
    editor->Invalidate();
}

void MEnvelopeGraph::DragHandle(MEnvelope& envelope, int32_t mx, int32_t my)
{
    // Needs a following point, since the handle belongs to a segment.
    if (fDragIndex < 0 || fDragIndex + 1 >= envelope.GetCount())
        return;
    MEnvelopePoint& p = envelope[fDragIndex];
    const MEnvelopePoint& q = envelope[fDragIndex + 1];
    if (IsFreeEnvelopeCurveType(p.type)) {
        const double vx = fTransform.x.ToValue(mx);
        const double vy = fTransform.y.ToValue(my);
        // Only Free1 takes a horizontal fraction; the other free types keep their cx.
        if (p.type == PointTypeFree1)
            p.cx = SegmentFraction(vx, p.x, q.x, p.cx);
        p.c = SegmentFraction(vy, p.y, q.y, p.c);
    } else {
        // Ten pixels upward give a step of 0.05. The sign depends on whether the segment rises, so
        // a rising segment's c falls by the step and a falling one's rises.
        const double step = (fLastMouse.y - my) * kEnvelopeHandleDrag;
        p.c += q.y > p.y ? -step : step;
    }
    // Clamped after either branch, so c and cx always end within -1..1.
    p.cx = ClampToRange(p.cx, -1, 1);
    p.c = ClampToRange(p.c, -1, 1);
}

int32_t MEnvelopeGraph::OnLeftUp(MGraphEditor* editor, MGUIMessage& message)
{
    int32_t handled = 0;
    if (HasFlag(kDragging)) {
        SetFlag(kDragging, false);
        if (fDragState == kDragBand) {
            MSynchronizerGuard data(GetLock());
            MEnvelope& envelope = *fEnvelope;
            // Without Shift the selection is cleared again at release; with Shift the band's
            // points join the existing selection.
            if (!(message.modifiers & kModShift))
                DeselectAll(envelope);
            const double x1 = std::min(fBandX1, fBandX2), x2 = std::max(fBandX1, fBandX2);
            const double y1 = std::min(fBandY1, fBandY2), y2 = std::max(fBandY1, fBandY2);
            // Corners are ordered first, so the band can be dragged in any direction. Points on
            // the border are included, within a 1e-20 tolerance.
            for (MEnvelopePoint* point : envelope.points)
                if (point->x >= x1 - 1e-20 && point->x <= x2 + 1e-20 && point->y >= y1 - 1e-20 &&
                    point->y <= y2 + 1e-20)
                    point->flags |= kPointSelected;
            editor->Invalidate();
        }
        handled = 1;
    }
    // Changes marked during the drag are announced once here, through FireBoth.
    if (HasFlag(kChangesPending)) {
        SetFlag(kChangesPending, false);
        FireBoth();
        handled = 1;
    }
    return handled;
}

int32_t MEnvelopeGraph::OnRightUp(MGraphEditor* editor, MGUIMessage& message, MVector2DT<int> local)
{
    // Command or Shift ends a right button erase stroke and announces what it changed; no menu
    // opens.
    if (message.modifiers & (kModCommand | kModShift)) {
        if (!HasFlag(kChangesPending))
            return 0;
        SetFlag(kChangesPending, false);
        FireBoth();
        return 1;
    }
    MArray<int32_t> points;
    bool offerInsert = true;
    {
        MSynchronizerGuard data(GetLock());
        const MEnvelope& envelope = *fEnvelope;
        int32_t hit = -1;
        // Target priority matches the left press: a point, or the selection when the hit point is
        // selected along with at least one other; then a handle's or rod's owning point; then a
        // line's two ends.
        if (!envelope.drawingMode) {
            if ((hit = HitPoint(envelope, local.x, local.y)) >= 0) {
                // The menu offers to insert a point only when the click is not over a point.
                offerInsert = false;
                if ((envelope[hit].flags & kPointSelected) && CountSelectedEnvelopePoints(envelope) >= 2)
                    GetTargetPoints(points);
                else
                    points.Add(hit);
            } else if ((hit = HitHandle(envelope, local.x, local.y)) >= 0) {
                points.Add(hit);
            } else if ((hit = HitSmoothing(envelope, local.x, local.y).index) >= 0) {
                points.Add(hit);
            } else if ((hit = HitLine(envelope, local.x, local.y)) >= 0) {
                points.Add(hit);
                points.Add(hit + 1);
            }
        }
        // Drawing mode, or a click over nothing, targets the selection, or every point when none
        // is selected.
        if (hit < 0)
            GetTargetPoints(points);
    }
    // The menu is shown after the data lock is released.
    ShowContextMenu(editor, message, points, offerInsert);
    return 1;
}

int32_t MEnvelopeGraph::OnDoubleClick(MGraphEditor* editor, MGUIMessage&, MVector2DT<int> local)
{
    if (!GraphRectContains(editor->GetClientRect(), local))
        return 0;
    // A double click first tries to delete the point under the mouse. A protected point, or one at
    // the minimum count, falls through to the tests below.
    if (DeletePointAt(editor, local.x, local.y))
        return 1;
    {
        MSynchronizerGuard data(GetLock());
        MEnvelope& envelope = *fEnvelope;
        const int32_t handle = HitHandle(envelope, local.x, local.y);
        // Smoothing is tested only when no handle is hit. A locked handle therefore also blocks a
        // smoothing reset, and the double click adds a point instead.
        const Hit smoothing = handle >= 0 ? Hit() : HitSmoothing(envelope, local.x, local.y);
        bool reset = false;
        if (handle >= 0 && !IsLockedEnvelopePoint(envelope[handle])) {
            envelope[handle].c = 0;
            envelope[handle].cx = 0;
            reset = true;
        } else if (handle < 0 && smoothing.index >= 0 && !IsLockedEnvelopePoint(envelope[smoothing.index])) {
            envelope[smoothing.index].SmoothX1 = 0;
            envelope[smoothing.index].SmoothX2 = 0;
            reset = true;
        }
        if (reset) {
            editor->Invalidate();
            FireBoth();
            return 1;
        }
        // The new point is added with nothing else selected.
        DeselectAll(envelope);
    }
    // The new point is dragged as a single point while the button stays down. AddPoint clears
    // kDragging again when it adds nothing.
    fDragState = kDragPoint;
    SetFlag(kDragging);
    AddPoint(editor, local.x, local.y, 0);
    fLastMouse = local;
    return 1;
}

int32_t MEnvelopeGraph::OnWheel(MGraphEditor* editor, MGUIMessage& message, MVector2DT<int> local)
{
    // Returns 0 in drawing mode or away from any rod, so the wheel reaches the editor instead.
    if (fEnvelope->drawingMode)
        return 0;
    {
        MSynchronizerGuard data(GetLock());
        MEnvelope& envelope = *fEnvelope;
        const Hit hit = HitSmoothing(envelope, local.x, local.y);
        if (hit.index < 0)
            return 0;
        const int32_t d = message.wheel;
        // Deltas of 120 or more give whole steps by integer division, so 240 gives 2 and 130 gives
        // 1. Smaller deltas give their sign, so 30 gives 1, -30 gives -1 and 0 gives 0.
        const int32_t steps = std::abs(d) >= 120 ? d / 120 : (d > 0) - (d < 0);
        // Over a selected point, every selected point changes; otherwise only the point under the
        // mouse. Two steps add 0.1, clamped to 0..1.
        const bool all = (envelope[hit.index].flags & kPointSelected) != 0;
        for (int32_t i = 0; i < envelope.GetCount(); ++i) {
            MEnvelopePoint& point = envelope[i];
            if (all ? !(point.flags & kPointSelected) : i != hit.index)
                continue;
            point.SmoothX1 = ClampToRange(point.SmoothX1 + kEnvelopeWheelStep * steps, 0, 1);
            // With kPointLockSides, the right size copies the new left size instead of stepping on
            // its own.
            point.SmoothX2 = (point.flags & kPointLockSides)
                                 ? point.SmoothX1
                                 : ClampToRange(point.SmoothX2 + kEnvelopeWheelStep * steps, 0, 1);
        }
    }
    // A wheel step is not a drag, so it is announced at once.
    FireBoth();
    editor->Invalidate();
    return 1;
}

int32_t MEnvelopeGraph::OnKeyUp(MGraphEditor* editor, MGUIMessage& message)
{
    // Selecting all changes only flags, so no change is announced.
    if (message.key == kEnvelopeKeyA && (message.modifiers & kModCommand)) {
        MSynchronizerGuard data(GetLock());
        for (MEnvelopePoint* point : fEnvelope->points)
            point->flags |= kPointSelected;
        editor->Invalidate();
        return 1;
    }
    if (message.key == kKeyDelete) {
        {
            MSynchronizerGuard data(GetLock());
            // Returns 0 with nothing selected, so the key can go on to other handlers.
            if (CountSelectedEnvelopePoints(*fEnvelope) == 0)
                return 0;
            DeleteSelectedPoints(*fEnvelope);
        }
        FireBoth();
        editor->Invalidate();
        return 1;
    }
    return 0;
}

void MEnvelopeGraph::DeselectAll(MEnvelope& envelope)
{
    // Clears only the selection bit and leaves all other flags as they were.
    for (MEnvelopePoint* point : envelope.points)
        point->flags &= ~uint32_t(kPointSelected);
}

// Appends without clearing the array. Indices are ascending, which the reverse loop in
// ExecuteMenuCommand relies on. Callers hold the data lock.
void MEnvelopeGraph::GetTargetPoints(MArray<int32_t>& indices)
{
    const MEnvelope& envelope = *fEnvelope;
    const bool any = CountSelectedEnvelopePoints(envelope) > 0;
    for (int32_t i = 0; i < envelope.GetCount(); ++i)
        if (!any || (envelope[i].flags & kPointSelected))
            indices.Add(i);
}

void MEnvelopeGraph::ShowContextMenu(MGraphEditor* editor, const MGUIMessage& message, const MArray<int32_t>& points,
                                     bool offerInsert)
{
    // Recomputed from the message so the command gets the same coordinates the menu was opened at.
    const MVector2DT<int> mouse{message.x - editor->GetOrigin().x, message.y - editor->GetOrigin().y};
    int32_t result = 0;
    {
        // The menu is destroyed at the end of this scope, so the chosen command runs with the menu
        // closed.
        MEnvelopeGraphMenu menu(editor, this, mouse, points, offerInsert);
        result = menu.ShowAtCursor(editor);
    }
    ExecuteMenuCommand(editor, result, mouse, points);
}

// Builds the same menu that right clicks open, with insert offered and a zero mouse position, only
// so its entries can be documented.
void MEnvelopeGraph::GenerateDoc(MGraphEditor* editor, MDocumentationContext* context)
{
    if (!fEnvelope)
        return;
    MArray<int32_t> points;
    {
        MSynchronizerGuard data(GetLock());
        GetTargetPoints(points);
    }
    MEnvelopeGraphMenu menu(editor, this, MVector2DT<int>{0, 0}, points, true);
    menu.PrepareWindowForDisplay();
    menu.ShowSubWindowForDocumentation(context, MString(), 0);
}

void MEnvelopeGraph::ExecuteMenuCommand(MGraphEditor* editor, int32_t command, MVector2DT<int> mouse,
                                        const MArray<int32_t>& points)
{
    // Insert adds a point without thinning (direction 0) and shows any refusal once it is done.
    if (command == kMenuInsertPoint) {
        BeginEdit();
        AddPoint(editor, mouse.x, mouse.y, 0);
        TellRefusal(editor);
        return;
    }
    // Other menu results are not handled here.
    if (command != kMenuClearPoints)
        return;
    {
        MSynchronizerGuard data(GetLock());
        MEnvelope& envelope = *fEnvelope;
        // From the last target down, so the earlier indices stay valid.
        for (int32_t i = points.GetCount() - 1; i >= 0; --i) {
            const int32_t index = points[i];
            // Skips indices outside the list and points with any fixed bit.
            if (index >= 0 && index < envelope.GetCount() && !(envelope[index].flags & kPointFixed))
                RemoveEnvelopePoint(envelope, index);
        }
    }
    // Posted directly, as there is no pending drag change to collect.
    OnChange.Post(MGetGlobalEventProcessor(), MOnNotifyParams(nullptr, this));
    OnChangeSecond.Post(MGetGlobalEventProcessor(), MOnNotifyParams(nullptr, this));
    editor->Invalidate();
}

// --- Editing operations --------------------------------------------------------------------

void MEnvelopeGraph::SetDocumentRoom(DocumentRoom room, const MString& refusal)
{
    // An empty callback means no limit on the document's size.
    fDocumentRoom = std::move(room);
    fRoomRefusal = refusal;
}

bool MEnvelopeGraph::HasRoomForPoint(MGraphEditor* editor)
{
    // With no callback, every point fits.
    if (!fDocumentRoom)
        return true;
    // After one refusal, every later point of the same edit is refused too.
    if (fEditRoom.refused)
        return false;
    // Measured once per edit. The budget is the remaining room plus the envelope's current text,
    // which is the most text the envelope may grow to. The snapshot is what a refusal restores.
    if (!fEditRoom.measured) {
        // The document's owner writes it whole to count it: without the
        // data lock, which its store takes.
        const int64_t room = fDocumentRoom();
        MSynchronizerGuard data(GetLock());
        fEditRoom.budget = room + EnvelopeTextBytes(*fEnvelope);
        fEditRoom.before = *fEnvelope;
        fEditRoom.measured = true;
    }
    {
        MSynchronizerGuard data(GetLock());
        // Every point at its longest first, which spares counting the text
        // while the room is ample.
        const int64_t count = fEnvelope->GetCount() + 1;
        // Worst case first: with a budget of 1000, a frame at most 100 and points at most 50 bytes
        // each, 10 points plus one more need 650 bytes and pass without counting. Only past that
        // is the actual text counted.
        if (kMaximumEnvelopeFrameTextBytes + count * kMaximumEnvelopePointTextBytes <= fEditRoom.budget ||
            EnvelopeTextBytes(*fEnvelope) + kMaximumEnvelopePointTextBytes <= fEditRoom.budget)
            return true;
        // Undone whole: a shape cut off where the room ran out is no shape
        // the user drew.
        *fEnvelope = fEditRoom.before;
        // Releases the snapshot's points once they have been restored.
        fEditRoom.before = MEnvelope();
        fEditRoom.refused = true;
    }
    // Ends the drag so later moves do nothing. MarkChanged ensures the restored envelope is
    // announced on release.
    SetFlag(kDragging, false);
    fDragIndex = -1;
    MarkChanged(true);
    editor->Invalidate();
    return false;
}

void MEnvelopeGraph::TellRefusal(MGraphEditor* editor)
{
    // Shows the message at most once per refused edit, and only after a refusal.
    if (!fEditRoom.refused || fEditRoom.told)
        return;
    fEditRoom.told = true;
    ShowErrorMessage(MContent::FromText(fRoomRefusal), editor);
}

void MEnvelopeGraph::AddPoint(MGraphEditor* editor, int32_t mx, int32_t my, int32_t direction)
{
    if (!HasRoomForPoint(editor))
        return;
    {
        MSynchronizerGuard data(GetLock());
        MEnvelope& envelope = *fEnvelope;
        // At the maximum count nothing is added. Clearing kDragging keeps a double click from
        // dragging a point that does not exist.
        if (envelope.GetCount() >= fMaximumPointCount) {
            SetFlag(kDragging, false);
            return;
        }
        const double x = PixelToValueX(editor, mx, envelope.snapToGridX);
        int32_t index = 0;
        // Inserts after every point with x at or below the new x, so a point at an equal x goes
        // after the existing one.
        while (index < envelope.GetCount() && envelope[index].x <= x)
            ++index;
        MEnvelopePoint point(x, PixelToValueY(editor, my, envelope.snapToGridY), kPointLockSides | kPointProportional);
        point.type = PointTypeMode2;
        point.smoothingType = SmoothingTypeMode1;
        // Copies type and smoothing from the point before the insertion place, or from the first
        // point when inserting at the front. Of its flags, only side locking and proportionality
        // carry over, never selection, fixing or locking.
        if (envelope.GetCount() > 0) {
            const MEnvelopePoint& model = envelope[index > 0 ? index - 1 : 0];
            point.type = model.type;
            point.smoothingType = model.smoothingType;
            point.flags = model.flags & (kPointLockSides | kPointProportional);
        }
        // The list owns the point after InsertAt. If insertion throws, the point is deleted here
        // and the exception passes on.
        auto* added = new MEnvelopePoint(point);
        try {
            envelope.points.InsertAt(index, added);
        } catch (...) {
            delete added;
            throw;
        }
        ValidateEnvelopePoints(envelope);
        // Validation may move or drop the new point, so it is found again by pointer.
        const int32_t i = IndexOfPointer(envelope.points, added);
        fDragIndex = i;
        if (i < 0) {
            SetFlag(kDragging, false);
        } else {
            // Thinning: a neighbour on the straight line from the mouse onwards goes.
            const auto nearLine = [&](int32_t middle, int32_t far) {
                const double x0 = mx, y0 = my;
                const double x1 = fTransform.x.ToPixel(envelope[middle].x), y1 = fTransform.y.ToPixel(envelope[middle].y);
                const double x2 = fTransform.x.ToPixel(envelope[far].x), y2 = fTransform.y.ToPixel(envelope[far].y);
                // An equal x would divide by zero, so such a neighbour is kept.
                if (x2 == x0)
                    return false;
                const double onLine = y0 + (y2 - y0) * (x1 - x0) / (x2 - x0);
                return std::fabs(onLine - y1) <= kEnvelopeCollinear;
            };
            const int32_t count = envelope.GetCount();
            // direction is previous x minus mouse x. A positive direction thins the point passed
            // on the right; a negative one thins the point on the left, which moves the new point
            // down one index. Zero never thins.
            if (direction > 0 && i < count - 2 && nearLine(i + 1, i + 2)) {
                RemoveEnvelopePoint(envelope, i + 1);
            } else if (direction < 0 && i >= 2 && nearLine(i - 1, i - 2)) {
                RemoveEnvelopePoint(envelope, i - 1);
                fDragIndex = i - 1;
            }
        }
    }
    editor->Invalidate();
    // Marked after the lock is released; the change is announced when the button is released.
    MarkChanged(true);
}

bool MEnvelopeGraph::DeletePointAt(MGraphEditor* editor, int32_t mx, int32_t my)
{
    {
        MSynchronizerGuard data(GetLock());
        MEnvelope& envelope = *fEnvelope;
        // At or below the minimum count, nothing is deleted and false is returned.
        if (envelope.GetCount() <= fMinimumPointCount)
            return false;
        // fDragIndex is left on the hit index, even after that point is removed.
        fDragIndex = HitPoint(envelope, mx, my);
        if (fDragIndex < 0 || IsProtectedEnvelopePoint(envelope[fDragIndex]))
            return false;
        RemoveEnvelopePoint(envelope, fDragIndex);
        MarkChanged(true);
        ValidateEnvelopePoints(envelope);
    }
    editor->Invalidate();
    return true;
}

void MEnvelopeGraph::ErasePointsInRange(MGraphEditor* editor, int32_t mx, int32_t previousX)
{
    // When the mouse moves right from 100 to 110, the strip is 101..113; when it moves left, mouse
    // minus 3 up to previous minus 1; when x is unchanged, mouse x to mouse x plus 3.
    int32_t low = mx;
    int32_t high = mx + kEnvelopeEraseWidth;
    if (previousX < mx) {
        low = previousX + 1;
    } else if (previousX > mx) {
        low = mx - kEnvelopeEraseWidth;
        high = previousX - 1;
    }
    {
        MSynchronizerGuard data(GetLock());
        MEnvelope& envelope = *fEnvelope;
        // Runs backwards so removals do not shift points still to be checked. Protected points
        // stay.
        for (int32_t i = envelope.GetCount() - 1; i >= 0; --i) {
            const int32_t px = GraphPixel(fTransform.x.ToPixel(envelope[i].x));
            if (px >= low && px <= high && !IsProtectedEnvelopePoint(envelope[i])) {
                RemoveEnvelopePoint(envelope, i);
                MarkChanged(true);
            }
        }
        ValidateEnvelopePoints(envelope);
    }
    editor->Invalidate();
}

void MEnvelopeGraph::DrawAt(MGraphEditor* editor, int32_t mx, int32_t my, int32_t previousX)
{
    // Checked before the points under the stroke go, which a refused
    // stroke leaves as they were.
    if (!HasRoomForPoint(editor))
        return;
    bool kept = false;
    bool roomForPoint = false;
    // Passed to AddPoint so thinning removes the points the stroke has just passed.
    const int32_t direction = previousX - mx;
    {
        MSynchronizerGuard data(GetLock());
        MEnvelope& envelope = *fEnvelope;
        // The same strip as erasing, but with unchanged x it extends three pixels on both sides of
        // the mouse.
        int32_t low = mx - kEnvelopeEraseWidth;
        int32_t high = mx + kEnvelopeEraseWidth;
        if (previousX > mx)
            high = previousX - 1;
        else if (previousX < mx)
            low = previousX + 1;
        // With X snapping, the strip widens to the snapped grid positions plus a pixel on each
        // side.
        if (envelope.snapToGridX) {
            low = GraphPixelRounded(fTransform.x.ToPixel(PixelToValueX(editor, low, true))) - 1;
            high = GraphPixelRounded(fTransform.x.ToPixel(PixelToValueX(editor, high, true))) + 1;
        }
        // The strip is held inside the envelope's x range in pixels.
        low = std::max(low, GraphPixelRounded(fTransform.x.ToPixel(envelope.minX)));
        high = std::min(high, GraphPixelRounded(fTransform.x.ToPixel(envelope.maxX)));
        // i advances only past kept points, since a removal moves the next point into place i.
        for (int32_t i = 0; i < envelope.GetCount();) {
            MEnvelopePoint& point = envelope[i];
            const int32_t px = GraphPixel(fTransform.x.ToPixel(point.x));
            if (px < low || px > high) {
                ++i;
                continue;
            }
            // Protected points, and every point when snapping in X, are kept and moved to the
            // mouse y unless their y is fixed. Any kept point stops a new point from being added.
            if (IsProtectedEnvelopePoint(point) || envelope.snapToGridX) {
                if (!(point.flags & kPointYFixed))
                    point.y = PixelToValueY(editor, my, envelope.snapToGridY);
                kept = true;
                ++i;
            } else {
                RemoveEnvelopePoint(envelope, i);
            }
        }
        ValidateEnvelopePoints(envelope);
        RemoveDuplicatePoints(envelope);
        // Read under the lock, so AddPoint can be called afterwards without it.
        roomForPoint = envelope.GetCount() < fMaximumPointCount;
    }
    MarkChanged(true);
    editor->Invalidate();
    // AddPoint checks the room again and may still refuse.
    if (!kept && roomForPoint)
        AddPoint(editor, mx, my, direction);
}

// --- Cursor and help -----------------------------------------------------------------------

int32_t MEnvelopeGraph::GetCursor(MGraphEditor* editor, MVector2DT<int> point)
{
    // fDragState is checked against the table's range before indexing. Other states fall through
    // to the hover tests.
    if (HasFlag(kDragging) && fDragState >= 0 && fDragState <= kDragSmoothingRight)
        return kEnvelopeDragCursors[fDragState];
    // Reads modifiers only when the editor has a window.
    const uint8_t modifiers = editor->GetWindow() ? editor->GetKeyModifiers() : 0;
    if (modifiers & kModOption)
        return -1;
    if (!fEnvelope)
        return 0;
    if (fEnvelope->drawingMode)
        return kEnvelopeCursorPen;
    {
        MSynchronizerGuard data(GetLock());
        const MEnvelope& envelope = *fEnvelope;
        // Tests in the same order and with the same lock rules as OnLeftDown, so the cursor shows
        // what a left press would start.
        const int32_t hitPoint = HitPoint(envelope, point.x, point.y);
        if (hitPoint >= 0 && !IsFullyFixedEnvelopePoint(envelope[hitPoint]) && !IsLockedEnvelopePoint(envelope[hitPoint]))
            return kEnvelopeCursorMove;
        const int32_t handle = HitHandle(envelope, point.x, point.y);
        if (handle >= 0 && !IsLockedEnvelopePoint(envelope[handle]))
            return kEnvelopeCursorLink;
        const Hit smoothing = HitSmoothing(envelope, point.x, point.y);
        if (smoothing.index >= 0 && !IsLockedEnvelopePoint(envelope[smoothing.index]))
            return kEnvelopeCursorArrowLR;
        const int32_t line = HitLine(envelope, point.x, point.y);
        if (line >= 0 && !IsLockedEnvelopePoint(envelope[line]) && !IsLockedEnvelopePoint(envelope[line + 1]))
            return kEnvelopeCursorArrowUD;
    }
    // Over nothing, Command shows the pen, since a left press would then draw.
    return (modifiers & kModCommand) ? kEnvelopeCursorPen : 0;
}

void MEnvelopeGraph::GetDocumentationInfo(MXMLItem& info)
{
    // Only interactive graphs add documentation.
    if (!HasFlag(kInteractive))
        return;
    info.SetAttribute("controlname", EnvelopeTranslate("Envelope graph"));
    info.SetAttribute(
        "control",
        EnvelopeTranslate(
            "Envelope graph provides an extremely advanced way to edit any kind of shape you can imagine. An envelope "
            "has a potentially unlimited number of points, connected by several types of curves with adjustable "
            "curvature (dot in the middle) and surroundings of each point can also be automatically smoothed using "
            "the smoothness (horizontal pull rod). You can also literally draw the shape in drawing mode available "
            "via the main context menu."));
    static const char* const kLines[] = {
        "<control>Left mouse button</control> can be used to select points. If there is a <i>point</i>, you can move "
        "it (or the entire selection) by dragging it. If there is a <i>curvature circle</i>, you can setup tension by "
        "dragging it. If there is a <i>line</i>, you can drag both edge points of it. If there is a <i>smoothing "
        "controller</i>, you can drag its size. Hold <control>Shift</control> to drag more accurately. Hold "
        "<control>Ctrl</control> to create a new point and remove any points above or below.",
        "<control>Left mouse button double click</control> can be used to create a new point. If there is a "
        "<i>point</i>, it will be removed instead. If there is a <i>curvature circle</i>, zero tension will be set. If "
        "there is a <i>smoothing controller</i>, zero size will be set.",
        "<control>Right mouse button</control> shows a context menu relevant to object under the cursor or the entire "
        "selection. Hold <control>Ctrl</control> to create or remove any points above or below.",
        "<control>Middle mouse button</control> drag creates a new point and removes any points above or below. It is "
        "equal to holding Ctrl and dragging using left mouse button.",
        "<control>Mouse wheel</control> over a point modifies its smoothing controller. If no point is selected, the "
        "entire selection is modified.",
        "<control>Ctrl+A</control> selects all points. <control>Delete</control> deletes all selected points.",
    };
    // Each entry is translated separately and becomes its own sub item.
    for (const char* line : kLines)
        info.AddSubItem("controlitem")->text = EnvelopeTranslate(line);
}
