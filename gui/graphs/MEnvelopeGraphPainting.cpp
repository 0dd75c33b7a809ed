// Painting of an envelope graph: the fill under the curve, the curve segment
// by segment from one evaluation per pixel column, and, for an interactive
// graph outside drawing mode, points, smoothing rods, curvature handles, the
// selection band and the hint of the running drag.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "core/MStringFormatter.h"
#include "dsp/MSettingStore.h"
#include "graphics/MDrawer.h"
#include "gui/MRects.h"
#include "gui/graphs/MEnvelopeGraph.h"
#include "gui/graphs/MGraphEditor.h"

namespace {

constexpr MColor kEnvelopeSelectedColor{0, 255, 0, 255};
constexpr MColor kEnvelopeLockedColor{255, 0, 0, 255};
constexpr int32_t kEnvelopeRodHalfWidth = 8;

MColor WithEnvelopeAlpha(MColor color, int32_t weight)
{
    color.alpha = static_cast<uint8_t>(((color.alpha + 1) * weight) / 256);
    return color;
}

bool InsideEnvelopeBand(const MEnvelopePoint& point, double x1, double y1, double x2, double y2)
{
    return point.x >= x1 - 1e-20 && point.x <= x2 + 1e-20 && point.y >= y1 - 1e-20 && point.y <= y2 + 1e-20;
}

static_assert(std::is_trivially_copyable_v<MEnvelopePoint>, "points are copied as bytes");

// Brings the paint's copy up to the envelope, reusing the copy's points; true
// when anything the curve depends on differed. The points are compared with
// a flat snapshot of the last copy (one contiguous run, not a list of
// separate points), and the copy's own points are written only where they
// differ.
bool CopyEnvelopeForPaint(MEnvelope& copy, MArray<MEnvelopePoint>& snapshot, const MEnvelope& source)
{
    bool changed = copy.minX != source.minX || copy.maxX != source.maxX || copy.minY != source.minY ||
                   copy.maxY != source.maxY || copy.GetCount() != source.GetCount();
    copy.minX = source.minX;
    copy.maxX = source.maxX;
    copy.minY = source.minY;
    copy.maxY = source.maxY;
    copy.drawingMode = source.drawingMode;
    copy.snapToGridX = source.snapToGridX;
    copy.snapToGridY = source.snapToGridY;
    copy.overrideUnitsX = source.overrideUnitsX;
    copy.overrideUnitsY = source.overrideUnitsY;
    copy.rangesStored = source.rangesStored;
    const int32_t count = source.GetCount();
    // The snapshot mirrors the copy; one out of step is taken anew.
    if (snapshot.GetCount() != copy.GetCount())
        snapshot.SetCount(0);
    while (copy.GetCount() > count)
        copy.points.RemoveAt(copy.GetCount() - 1, false, false);
    if (snapshot.GetCount() > count)
        snapshot.SetCount(count);
    // New points (or all of them, for a snapshot out of step) are taken
    // whole; the rest are compared.
    const int32_t compared = snapshot.GetCount();
    for (int32_t i = copy.GetCount(); i < count; ++i)
        copy.AddPoint(source[i]);
    for (int32_t i = compared; i < count; ++i) {
        std::memcpy(&copy[i], &source[i], sizeof(MEnvelopePoint));
        snapshot.Add(source[i]);
        changed = true;
    }
    MEnvelopePoint* const flat = snapshot.begin();
    for (int32_t i = 0; i < compared; ++i) {
        // Points are plain bytes: copied and compared whole, padding included,
        // so an unchanged point compares equal on the next paint.
        const MEnvelopePoint& point = source[i];
        if (std::memcmp(&flat[i], &point, sizeof(MEnvelopePoint)) != 0) {
            std::memcpy(&flat[i], &point, sizeof(MEnvelopePoint));
            std::memcpy(&copy[i], &point, sizeof(MEnvelopePoint));
            changed = true;
        }
    }
    return changed;
}

// How far below a column's right boundary (in pixels) a point still counts
// as inside the column without its pixel being computed: far more than the
// rounding of the mapping, far less than a pixel.
constexpr double kEnvelopeColumnMargin = 1e-3;

// The last index j >= i such that the points after i up to j lie at or after
// point i and before the boundary: the segments i .. j - 1 then start and
// end in point i's column (the mapping grows with x), so none of them draws.
int32_t LastPointInColumn(const MArray<MEnvelopePoint>& points, int32_t i, double boundary)
{
    const double from = points[i].x;
    const int32_t count = points.GetCount();
    int32_t j = i;
    while (j + 1 < count && points[j + 1].x >= from && points[j + 1].x < boundary)
        ++j;
    return j;
}

} // namespace

void MEnvelopeGraph::Paint(MGraphEditor* editor, MDrawer* drawer)
{
    if (!fEnvelope)
        return;
    const MRectT<int> saved = drawer->GetClipRect();
    const MRectT<int> frame = Intersect(saved, editor->GetFrameRect());
    if (frame.IsEmpty())
        return;
    const MRectT<int> painted = Intersect(frame, editor->GetGraphRect());
    if (painted.x2 < painted.x1)
        return;
    // The copy lives with the graph, so a paint of an unchanged envelope
    // neither allocates its points again nor rebuilds the computer.
    MEnvelope& copy = fPaintCopy;
    bool drawingMode = false;
    {
        MSynchronizerGuard data(GetLock());
        if (fEnvelope->GetCount() == 0)
            return;
        drawingMode = fEnvelope->drawingMode != 0;
        if (CopyEnvelopeForPaint(copy, fPaintSnapshot, *fEnvelope) || !fComputerMatchesCopy) {
            fComputerMatchesCopy = false;
            fComputer.Build(copy);
            fComputerMatchesCopy = true;
        }
    }
    drawer->SetClipRect(frame);
    const int32_t x0 = painted.x1;
    const int32_t x1 = painted.x2;
    const int32_t columns = x1 - x0 + 1;
    const double a = fTransform.x.ToValue(x0);
    const double b = fTransform.x.ToValue(x1);
    if (fColumnValues.GetCount() < columns)
        fColumnValues.AddRepeated(0.0, columns - fColumnValues.GetCount());
    double* values = fColumnValues.begin();
    fComputer.RenderDouble(values, columns, a, (b - a) / columns);

    const MColor color = GetColor(editor, drawer);
    const MColor line = WithEnvelopeAlpha(color, 200);
    const bool interactive = HasFlag(kInteractive);
    const MDrawColor pen{line, MColorOp::Alphablend, interactive ? 1 : 3};

    if (HasFlag(kFill)) {
        drawer->SetClipRect(painted);
        if (fFillBuffer.GetCount() < columns)
            fFillBuffer.AddRepeated({0.0, 0.0}, columns - fFillBuffer.GetCount());
        else if (fFillBuffer.GetCount() > columns)
            fFillBuffer.RemoveRange(columns, fFillBuffer.GetCount() - columns, false, false);
        for (int32_t i = 0; i < columns; ++i)
            fFillBuffer[i] = {double(x0 + i), fTransform.y.ToPixel(ClampToRange(values[i], copy.minY, copy.maxY))};
        drawer->PaintHorizontalGraph(fFillBuffer, GraphPixelRounded(fTransform.y.ToPixel(fFillBase)),
                                     WithEnvelopeAlpha(color, 100), MColorOp::Alphablend, {0, 0});
        drawer->SetClipRect(frame);
    }

    const MRectT<int>& graphRect = editor->GetGraphRect();
    // The segments read the snapshot: the same points as the copy, in one run.
    const MArray<MEnvelopePoint>& points = fPaintSnapshot;
    const int32_t count = points.GetCount();
    // A plain curve skips whole runs of points inside one column at once.
    const bool skipColumnRuns = !interactive && fTransform.x.scale > 0;
    int32_t ex = count > 0 ? GraphPixelRounded(fTransform.x.ToPixel(points[0].x)) : 0;
    for (int32_t i = 0; i + 1 < count; ++i) {
        if (skipColumnRuns) {
            i = LastPointInColumn(points, i, fTransform.x.ToValue(ex + 0.5 - kEnvelopeColumnMargin));
            if (i + 1 >= count)
                break;
        }
        const int32_t sx = ex;
        ex = GraphPixelRounded(fTransform.x.ToPixel(points[i + 1].x));
        if (ex < 0 || sx >= graphRect.x2)
            continue;
        const int32_t s = std::clamp(sx, x0, x1);
        const int32_t e = std::clamp(ex, x0, x1);
        // A plain curve's segment inside one column would be a polyline of one
        // point, which draws nothing.
        if (!interactive && e <= s)
            continue;
        if (!interactive || s != sx)
            drawer->LineToF({double(s), fTransform.y.ToPixel(values[s - x0])}, pen);
        else
            drawer->LineToF({double(sx), fTransform.y.ToPixel(points[i].y)}, pen);
        for (int32_t c = s + 1; c <= e; ++c)
            drawer->LineToF({double(c), fTransform.y.ToPixel(values[c - x0])}, pen);
        if (interactive)
            drawer->LineToF({fTransform.x.ToPixel(points[i + 1].x), fTransform.y.ToPixel(points[i + 1].y)}, pen);
        drawer->EndLineTo();
    }

    if (interactive && !drawingMode) {
        PaintControls(editor, drawer, copy, line);
        PaintDragHint(editor, drawer, copy);
    }
    drawer->SetClipRect(saved);
}

void MEnvelopeGraph::PaintControls(MGraphEditor* editor, MDrawer* drawer, const MEnvelope& copy, MColor line)
{
    double bx1 = 0, by1 = 0, bx2 = -1, by2 = -1; // empty unless a band is running
    if (HasFlag(kDragging) && fDragState == kDragBand) {
        bx1 = std::min(fBandX1, fBandX2), bx2 = std::max(fBandX1, fBandX2);
        by1 = std::min(fBandY1, fBandY2), by2 = std::max(fBandY1, fBandY2);
    }
    const MRectT<int> frameClip = drawer->GetClipRect();
    drawer->SetClipRect(Intersect(frameClip, editor->GetOverlayRect()));
    const int32_t count = copy.GetCount();
    for (int32_t i = 0; i < count; ++i) {
        const MEnvelopePoint& point = copy[i];
        const int32_t px = GraphPixelRounded(fTransform.x.ToPixel(point.x));
        const int32_t py = GraphPixelRounded(fTransform.y.ToPixel(point.y));
        if (count >= 2) {
            double left = 0;
            double right = 0;
            GetSmoothingRange(copy, i, left, right);
            const int32_t l = std::min(GraphPixelRounded(fTransform.x.ToPixel(left)), px - kEnvelopeRodHalfWidth);
            const int32_t r = std::max(GraphPixelRounded(fTransform.x.ToPixel(right)), px + kEnvelopeRodHalfWidth);
            drawer->FillRectangle({l, py - 1, r, py + 1}, line, MColorOp::Alphablend);
            drawer->FillRectangle({l - 1, py - 5, l + 1, py + 5}, line, MColorOp::Alphablend);
            drawer->FillRectangle({r - 1, py - 5, r + 1, py + 5}, line, MColorOp::Alphablend);
        }
        MColor dot = line;
        if ((point.flags & kPointSelected) || InsideEnvelopeBand(point, bx1, by1, bx2, by2))
            dot = kEnvelopeSelectedColor;
        else if (point.flags & kPointLocked)
            dot = kEnvelopeLockedColor;
        drawer->FillCircle({px, py}, 2, dot, MColorOp::Alphablend);
    }
    drawer->SetClipRect(frameClip);
    MColor handleFill = line;
    MColor::MakeContrasting(handleFill);
    for (int32_t i = 0; i + 1 < count; ++i) {
        if (copy[i].type == PointTypeSmooth1 || copy[i].type == PointTypeSmooth2)
            continue;
        const MVector2DT<double> handle = HandlePosition(copy, i);
        const MVector2DT<int> at{GraphPixel(fTransform.x.ToPixel(handle.x)), GraphPixel(fTransform.y.ToPixel(handle.y))};
        drawer->FillCircle(at, 3, handleFill, MColorOp::Alphablend);
        drawer->Circle(at, 3, line, MColorOp::Alphablend);
    }
}

MString MEnvelopeGraph::PointHintText(MGraphEditor* editor, const MEnvelopePoint& point)
{
    if (fPointTextFunction)
        return fPointTextFunction(this, point);
    return editor->PointTextOf({point.x, point.y});
}

void MEnvelopeGraph::PaintDragHint(MGraphEditor* editor, MDrawer* drawer, const MEnvelope& copy)
{
    if (!HasFlag(kDragging))
        return;
    const bool validIndex = fDragIndex >= 0 && fDragIndex < copy.GetCount();
    MString text;
    switch (fDragState) {
    case kDragBand: {
        const MVector2DT<int> first{GraphPixel(fTransform.x.ToPixel(fBandX1)), GraphPixel(fTransform.y.ToPixel(fBandY1))};
        const MVector2DT<int> second{GraphPixel(fTransform.x.ToPixel(fBandX2)), GraphPixel(fTransform.y.ToPixel(fBandY2))};
        PaintSelectionRectangle(*drawer, first, second, 3);
        const auto valueX = [editor](int32_t pixel) {
            return editor->GetMinX() + editor->PixelToFractionX(pixel) * (editor->GetMaxX() - editor->GetMinX());
        };
        const auto valueY = [editor](int32_t pixel) {
            return editor->GetMinY() + editor->PixelToFractionY(pixel) * (editor->GetMaxY() - editor->GetMinY());
        };
        text = MStringFormatter::Format("{0}, {1}\n{2}, {3}", editor->XText(valueX(first.x)),
                                        editor->YText(valueY(first.y)), editor->XText(valueX(second.x)),
                                        editor->YText(valueY(second.y)));
        break;
    }
    case kDragPoint:
    case kDragSelection:
        if (validIndex)
            text = PointHintText(editor, copy[fDragIndex]);
        break;
    case kDragHandle:
        if (validIndex)
            text = copy[fDragIndex].GetCurvatureText();
        break;
    case kDragSegment:
        if (validIndex && fDragIndex + 1 < copy.GetCount())
            text = MStringFormatter::Format("A = {0}\nB = {1}", PointHintText(editor, copy[fDragIndex]),
                                            PointHintText(editor, copy[fDragIndex + 1]));
        break;
    case kDragSmoothingLeft:
    case kDragSmoothingRight:
        if (validIndex)
            text = FormatPercent(fDragState == kDragSmoothingLeft ? copy[fDragIndex].SmoothX1
                                                                  : copy[fDragIndex].SmoothX2);
        break;
    default: break;
    }
    if (!text.IsEmpty())
        editor->SetHint(text, MColor{0, 0, 0, 0},
                        {MGraphEditor::kHintAtMouse, MGraphEditor::kHintAtMouse});
}
