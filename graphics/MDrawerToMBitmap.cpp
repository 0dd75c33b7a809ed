/*
 * Draws into a target bitmap in software. Each operation picks row kernels for its colour
 * operation and returns early when there are none or no target. Otherwise it hands the target and
 * kernels to a raster helper, several of them inside MEntryPoint so exceptions stop there. A
 * background copy or fill can be registered as an underlay; it is held back with the clip in force
 * when registered, is drawn by FlushUnderlay before the next drawing through CanDraw, and is
 * dropped when an exact FillRectangle covers all of it. LineTo and LineToF count the points of a
 * sequence in fLineCount until EndLineTo, and the graph operations borrow the caller's point list
 * to close a polygon.
 */
#include "graphics/MDrawerToMBitmap.h"

#include <algorithm>
#include <utility>

#include "core/MException.h"
#include "graphics/MBitmap.h"
#include "graphics/MBitmapLayout.h"
#include "graphics/MPolygonFill.h"
#include "graphics/MRaster.h"
#include "graphics/MRasterLines.h"
#include "graphics/MRasterRound.h"
#include "graphics/MRasterShapes.h"
#include "graphics/MRasterText.h"
#include "graphics/MRowKernels.h"

namespace {

// Blit primitives take their opacity as the alpha of white.
MColor OpacityColor(uint8_t opacity)
{
    return MColor(255, 255, 255, opacity);
}

// Shortens a point list back to its length when the scope ends, and lets it
// give back storage above the next power of two.
class RestoreLength {
public:
    RestoreLength(MPointListF& list, int32_t count) : fList(list), fCount(count) {}
    // Runs as the lambda that grew the list unwinds, including when FillPolygon throws, so the
    // caller's list gets its original count back; a list that did not grow is left alone.
    ~RestoreLength()
    {
        if (fList.GetCount() > fCount)
            fList.RemoveRange(fCount, fList.GetCount() - fCount, false, true);
    }
    // Copying is deleted so only one guard shortens the list.
    RestoreLength(const RestoreLength&) = delete;
    RestoreLength& operator=(const RestoreLength&) = delete;

private:
    MPointListF& fList;
    int32_t fCount;
};

}  // namespace

MDrawerToMBitmap::~MDrawerToMBitmap()
{
    // A pending underlay is drawn before the drawer goes away rather than lost.
    FlushUnderlay();
}

bool MDrawerToMBitmap::CanDraw() noexcept
{
    // The drawing operations check this before drawing, so a pending underlay is drawn ahead of
    // the shape that lies over it.
    FlushUnderlay();
    return fTarget != nullptr;
}

const MBitmap* MDrawerToMBitmap::GetPaintedPixels(MVector2DT<int>& offset)
{
    // The pending underlay is made real first so the bitmap shows what has been drawn; this drawer
    // draws at the bitmap's own origin, hence (0, 0).
    FlushUnderlay();
    offset = {0, 0};
    return fTarget;
}

void MDrawerToMBitmap::SetUnderlay(const MBitmap& source, MVector2DT<int> position, const MRectT<int>& area) noexcept
{
    // A previous underlay is drawn first, so at most one is pending. The target's clip at this
    // moment is stored with it and used when it is finally drawn. Only a pointer to source is
    // kept, so the bitmap must outlive the flush.
    FlushUnderlay();
    if (fTarget)
        fUnderlay = {&source, false, {}, position, area, fTarget->GetClip()};
}

void MDrawerToMBitmap::SetUnderlayFill(const MColor& color, const MRectT<int>& area) noexcept
{
    FlushUnderlay();
    // A fill underlay keeps no source; the fill flag tells FlushUnderlay which kind it is. Nothing
    // is recorded without a target.
    if (fTarget)
        fUnderlay = {nullptr, true, color, {}, area, fTarget->GetClip()};
}

void MDrawerToMBitmap::FlushUnderlay() noexcept
{
    if (!fUnderlay.source && !fUnderlay.fill)
        return;
    // The underlay is cleared before it is drawn, so it is drawn at most once even if the draw
    // throws into MEntryPoint.
    const Underlay underlay = std::exchange(fUnderlay, {});
    const MRectT<int> clip = fTarget->GetClip();
    // Draws under the clip stored with the underlay, then puts back the clip set since then.
    fTarget->SetClip(underlay.clip);
    if (underlay.fill)
        MEntryPoint("MDrawerToMBitmap::FillRectangle", [&] { fTarget->FillRect(underlay.area, underlay.color); });
    else
        MEntryPoint("MDrawerToMBitmap::BitBlt",
                    [&] { fTarget->CopyRect(underlay.area, *underlay.source, underlay.position); });
    fTarget->SetClip(clip);
}

int32_t MDrawerToMBitmap::GetWidth()
{
    return fTarget ? fTarget->GetWidth() : 0;
}

int32_t MDrawerToMBitmap::GetHeight()
{
    return fTarget ? fTarget->GetHeight() : 0;
}

MRectT<int> MDrawerToMBitmap::GetClipRect()
{
    return fTarget ? fTarget->GetClip() : MRectT<int>(0, 0, -1, -1);
}

void MDrawerToMBitmap::SetClipRect(const MRectT<int>& rect)
{
    // Clamps to the bitmap: on a 100-pixel-wide target {-5, 0, 200, 50} becomes {0, 0, 99, 50}.
    // Without a target the call does nothing.
    if (fTarget)
        fTarget->SetClip({std::max(rect.x1, 0), std::max(rect.y1, 0), std::min(rect.x2, fTarget->GetWidth() - 1),
                          std::min(rect.y2, fTarget->GetHeight() - 1)});
}

void MDrawerToMBitmap::PatBlt(MRectT<int> destination, const MBitmap& pattern, MRectT<int> area, uint8_t opacity,
                              MColorOp op)
{
    const MRowKernels* kernels = GetRowKernels(op);
    // A pattern with no width or height has nothing to repeat, so nothing is drawn.
    if (!CanDraw() || !kernels || pattern.GetWidth() < 1 || pattern.GetHeight() < 1)
        return;
    ::PatBlt(*kernels, *fTarget, destination, pattern, area, OpacityColor(opacity), destination.x1, destination.y1);
}

void MDrawerToMBitmap::BitBlt(MRectT<int> destination, const MBitmap& source, MVector2DT<int> position,
                              uint8_t opacity, MColorOp op)
{
    const MRowKernels* kernels = GetRowKernels(op);
    if (!CanDraw() || !kernels)
        return;
    // Copy skips the kernels and copies the pixels directly, so opacity plays no part; kernels
    // must still exist for the op to get this far.
    if (op == MColorOp::Copy) {
        MEntryPoint("MDrawerToMBitmap::BitBlt", [&] { fTarget->CopyRect(destination, source, position); });
        return;
    }
    ::BitBlt(*kernels, *fTarget, destination, source, position, OpacityColor(opacity));
}

void MDrawerToMBitmap::AlphaMask(MRectT<int> destination, const MAlphaMask& mask, MVector2DT<int> position,
                                 const MColor& color, MColorOp op)
{
    // Kernels are checked before CanDraw here, so an op without kernels leaves a pending underlay
    // pending.
    if (const MRowKernels* kernels = GetRowKernels(op); kernels && CanDraw())
        AlphaMaskFill(*kernels, *fTarget, destination, mask, position, color);
}

void MDrawerToMBitmap::StretchBlt(MRectT<int> destination, const MBitmap& source, MRectT<int> area, uint8_t opacity,
                                  MColorOp op)
{
    const MRowKernels* kernels = GetRowKernels(op);
    if (!CanDraw() || !kernels)
        return;
    ::StretchBlt(*kernels, *fTarget, destination, source, OpacityColor(opacity), float(area.x1), float(area.y1),
                 float(area.x2), float(area.y2));
}

// Only the x range of the area goes as floats; area.y1 and area.y2 pass as integers.
void MDrawerToMBitmap::StretchBltH(MRectT<int> destination, const MBitmap& source, MRectT<int> area, uint8_t opacity,
                                   MColorOp op)
{
    const MRowKernels* kernels = GetRowKernels(op);
    if (!CanDraw() || !kernels)
        return;
    ::StretchBltH(*kernels, *fTarget, destination, source, area.y1, area.y2, OpacityColor(opacity), float(area.x1),
                  float(area.x2));
}

void MDrawerToMBitmap::StretchBltV(MRectT<int> destination, const MBitmap& source, MRectT<int> area, uint8_t opacity,
                                   MColorOp op)
{
    const MRowKernels* kernels = GetRowKernels(op);
    if (!CanDraw() || !kernels)
        return;
    ::StretchBltV(*kernels, *fTarget, destination, source, area.x1, area.x2, OpacityColor(opacity), float(area.y1),
                  float(area.y2));
}

void MDrawerToMBitmap::DrawAlignedText(MFont& font, MRectT<int> rect, const MString& text, uint8_t alignment,
                                       const MColor& color, MColorOp op)
{
    const MRowKernels* kernels = GetRowKernels(op);
    if (!CanDraw() || !kernels)
        return;
    // The rectangle already carries any origin; the raster helper's exceptions stop at this entry.
    MEntryPoint("MDrawerToMBitmap::AlignedTextOut",
                [&] { ::AlignedTextOut(*kernels, *fTarget, rect, text, font, alignment, color); });
}

void MDrawerToMBitmap::LineTo(const MVector2DT<int>& point, const MDrawColor& color)
{
    // The first point of a sequence only places the pen.
    if (CanDraw()) {
        // fLineCount counts points since EndLineTo: at 0 the pen is only placed, and later points
        // draw from the pen. The count grows even when there is no target.
        if (fLineCount <= 0)
            fTarget->SetPen(point);
        else if (const MRowKernels* kernels = GetRowKernels(color.op))
            DrawLineTo(*kernels, *fTarget, point, color.color);
    }
    ++fLineCount;
}

void MDrawerToMBitmap::Line(const MVector2DT<int>& from, const MVector2DT<int>& to, const MDrawColor& color)
{
    if (const MRowKernels* kernels = GetRowKernels(color.op); kernels && CanDraw())
        DrawLine(*kernels, *fTarget, from, to, color.color);
}

void MDrawerToMBitmap::LineToF(const MVector2DT<double>& point, const MDrawColor& color)
{
    if (CanDraw()) {
        if (fLineCount <= 0)
            fTarget->SetPenF(point);
        else if (const MRowKernels* kernels = GetRowKernels(color.op))
            DrawLineToF(*kernels, *fTarget, point, color.color);
    }
    ++fLineCount;
}

void MDrawerToMBitmap::LineF(const MVector2DT<double>& from, const MVector2DT<double>& to, const MDrawColor& color)
{
    if (const MRowKernels* kernels = GetRowKernels(color.op); kernels && CanDraw())
        DrawLineF(*kernels, *fTarget, from, to, color.color);
}

void MDrawerToMBitmap::EndLineTo()
{
    // Ends a LineTo or LineToF sequence, so the next point only places the pen.
    fLineCount = 0;
}

void MDrawerToMBitmap::Rectangle(MRectT<int> rect, const MColor& color, MColorOp op)
{
    if (const MRowKernels* kernels = GetRowKernels(op); kernels && CanDraw())
        RectangleOutline(*kernels, *fTarget, rect, color);
}

void MDrawerToMBitmap::FillRectangle(MRectT<int> rect, const MColor& color, MColorOp op)
{
    const MRowKernels* kernels = GetRowKernels(op);
    // An exact fill writes the colour as is: always with Copy, and with Alphablend only at alpha
    // 255.
    const bool exact = op == MColorOp::Copy || (op == MColorOp::Alphablend && color.alpha == 255);
    // This test must come before CanDraw, which would otherwise draw the underlay that is about to
    // be covered.
    if (exact && kernels && (fUnderlay.source || fUnderlay.fill)) {
        // Every pixel the underlay would give is overwritten: it is dropped.
        MRectT<int> filled = rect, given = fUnderlay.area;
        // The underlay's area is cut to its own clip: area {0, 0, 99, 99} with clip {0, 0, 49, 49}
        // gives {0, 0, 49, 49}, which a fill of {0, 0, 63, 63} covers.
        given.x1 = std::max(given.x1, fUnderlay.clip.x1);
        given.y1 = std::max(given.y1, fUnderlay.clip.y1);
        given.x2 = std::min(given.x2, fUnderlay.clip.x2);
        given.y2 = std::min(given.y2, fUnderlay.clip.y2);
        // The fill is cut to the target's current clip before comparing; when nothing of it
        // remains, ClipRect answers true and the underlay is kept.
        if (given.IsEmpty() || (!fTarget->ClipRect(filled) && filled.x1 <= given.x1 && filled.y1 <= given.y1 &&
                                filled.x2 >= given.x2 && filled.y2 >= given.y2))
            fUnderlay = {};
    }
    if (!CanDraw() || !kernels)
        return;
    // An exact fill, alpha included.
    if (exact) {
        MEntryPoint("MDrawerToMBitmap::FillRectangle", [&] { fTarget->FillRect(rect, color); });
        return;
    }
    // Blended fills need direct pixels: paletted targets, targets without pixel memory and
    // rectangles clipped away entirely draw nothing.
    if (fTarget->IsPaletted() || !fTarget->GetPixels() || fTarget->ClipRect(rect))
        return;
    // One kernel run per row; a clipped rectangle from x 10 to 19 gives runs of 10 pixels.
    for (int32_t y = rect.y1; y <= rect.y2; ++y)
        kernels->fillRun(fTarget->GetRow(y) + rect.x1, rect.x2 - rect.x1 + 1, color.ToWord());
}

void MDrawerToMBitmap::FillRectangleGradient(MRectT<int> rect, const MColor& first, const MColor& second,
                                             int32_t direction, MColorOp op)
{
    // Checks the colour op rather than fetching kernels, and hands this drawer itself to
    // PaintLinearGradient.
    if (!CanDraw() || !IsDrawingColorOp(op))
        return;
    MEntryPoint("MDrawerToMBitmap::FillRectangleGradient",
                [&] { PaintLinearGradient(*this, rect, first, second, direction, op); });
}

void MDrawerToMBitmap::RoundRectangle(MRectT<int> rect, int32_t radius, const MColor& color, MColorOp op)
{
    if (const MRowKernels* kernels = GetRowKernels(op); kernels && CanDraw())
        RoundRectangleOutline(*kernels, *fTarget, rect, radius, color);
}

void MDrawerToMBitmap::FillRoundRectangle(MRectT<int> rect, int32_t radius, const MColor& color, MColorOp op)
{
    if (const MRowKernels* kernels = GetRowKernels(op); kernels && CanDraw())
        ::FillRoundRectangle(*kernels, *fTarget, rect, radius, color);
}

void MDrawerToMBitmap::Circle(MVector2DT<int> center, int32_t radius, const MColor& color, MColorOp op)
{
    if (const MRowKernels* kernels = GetRowKernels(op); kernels && CanDraw())
        CircleOutline(*kernels, *fTarget, center, radius, color);
}

void MDrawerToMBitmap::FillCircle(MVector2DT<int> center, int32_t radius, const MColor& color, MColorOp op)
{
    if (const MRowKernels* kernels = GetRowKernels(op); kernels && CanDraw())
        ::FillCircle(*kernels, *fTarget, center, radius, color);
}

void MDrawerToMBitmap::FillTriangle(MVector2DT<int> a, MVector2DT<int> b, MVector2DT<int> c, const MColor& color,
                                    MColorOp op)
{
    if (const MRowKernels* kernels = GetRowKernels(op); kernels && CanDraw())
        MEntryPoint("MDrawerToMBitmap::FillTriangle", [&] { ::FillTriangle(*kernels, *fTarget, a, b, c, color); });
}

void MDrawerToMBitmap::PolyLine(const MPointList& points, const MDrawColor& color, const MVector2DT<int>& offset)
{
    if (const MRowKernels* kernels = GetRowKernels(color.op); kernels && CanDraw())
        DrawPolyLine(*kernels, *fTarget, points, offset, color.color);
}

void MDrawerToMBitmap::PolyLineF(const MPointListF& points, const MDrawColor& color, const MVector2DT<int>& offset)
{
    if (const MRowKernels* kernels = GetRowKernels(color.op); kernels && CanDraw())
        DrawPolyLineF(*kernels, *fTarget, points, offset, color.color);
}

void MDrawerToMBitmap::FillPolygon(const MPointList& points, const MColor& color, MColorOp op,
                                   const MVector2DT<int>& offset)
{
    if (const MRowKernels* kernels = GetRowKernels(op); kernels && CanDraw())
        MEntryPoint("MDrawerToMBitmap::FillPolygon",
                    [&] { ::FillPolygon(*kernels, *fTarget, points, offset, color); });
}

void MDrawerToMBitmap::FillPolygon(const MPointListF& points, const MColor& color, MColorOp op,
                                   const MVector2DT<int>& offset)
{
    if (const MRowKernels* kernels = GetRowKernels(op); kernels && CanDraw())
        MEntryPoint("MDrawerToMBitmap::FillPolygon",
                    [&] { FillPolygonF(*kernels, *fTarget, points, offset, color); });
}

void MDrawerToMBitmap::PaintHorizontalPolyLine(const MPointListF& points, const MDrawColor& color,
                                               const MVector2DT<int>& offset)
{
    // No separate horizontal path: the points are drawn as an ordinary real-valued polyline.
    PolyLineF(points, color, offset);
}

void MDrawerToMBitmap::PaintHorizontalGraph(MPointListF& points, int32_t baseline, const MColor& color, MColorOp op,
                                            const MVector2DT<int>& offset)
{
    // Fewer than two points enclose no area.
    if (points.GetCount() < 2)
        return;
    MEntryPoint("MDrawerToMBitmap::PaintHorizontalGraph", [&] {
        const int32_t count = points.GetCount();
        const RestoreLength restore(points, count);
        // Closes the curve down to the baseline: points (0, 5), (10, 3) with baseline 20 become
        // the polygon (0, 5), (10, 3), (10, 20), (0, 20).
        points.Add({points[count - 1].x, double(baseline)});
        points.Add({points[0].x, double(baseline)});
        // Goes through the virtual FillPolygon for real-valued points, which applies the offset;
        // the two added points are removed when restore ends.
        FillPolygon(points, color, op, offset);
    });
}

void MDrawerToMBitmap::PaintHorizontalIntervalGraph(MPointListF& upper, const MPointListF& lower, const MColor& color,
                                                    MColorOp op, const MVector2DT<int>& offset)
{
    if (upper.GetCount() < 2)
        return;
    MEntryPoint("MDrawerToMBitmap::PaintHorizontalGraph", [&] {
        const int32_t count = upper.GetCount();
        // The lower list may be the upper one itself: read it before growing.
        const MPointListF reversed = [&] {
            MPointListF copy;
            // Reversing lower makes the outline run along upper and back along lower: upper (0,
            // 1), (10, 1) with lower (0, 5), (10, 6) gives (0, 1), (10, 1), (10, 6), (0, 5).
            for (int32_t i = lower.GetCount() - 1; i >= 0; --i)
                copy.Add(lower[i]);
            return copy;
        }();
        const RestoreLength restore(upper, count);
        // An empty lower list leaves just the upper points as the polygon.
        for (const MVector2DT<double>& point : reversed)
            upper.Add(point);
        FillPolygon(upper, color, op, offset);
    });
}

void MDrawerToMBitmap::SetPixel(const MVector2DT<int>& point, const MColor& color)
{
    if (!CanDraw() || fTarget->IsPaletted() || !fTarget->GetPixels())
        return;
    const MRectT<int>& clip = fTarget->GetClip();
    // The clip bounds are inclusive: a clip {0, 0, 99, 99} accepts x 99 but not 100.
    if (point.x >= clip.x1 && point.x <= clip.x2 && point.y >= clip.y1 && point.y <= clip.y2)
        fTarget->SetPixel(point.x, point.y, color);
}
