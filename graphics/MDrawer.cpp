/*
 * Implements the offset view that every MDrawer operation defaults to. Each drawing call is
 * forwarded to fInner with its integer positions moved by fOrigin. Sizes, the clip and
 * painted-pixel offsets are moved back, so callers work in their own coordinates. Every method
 * checks fInner first and, without one, gives a neutral answer or does nothing. AlignedTextOut is
 * the one non-virtual drawing entry: it moves the text rectangle itself, may add a shadow and then
 * calls the virtual DrawAlignedText. ComputePolylineOffsets is a free helper that turns a polyline
 * into per-point normals scaled by a width.
 */
#include "graphics/MDrawer.h"

#include <algorithm>
#include <cmath>

#include "core/MException.h"
#include "graphics/MFont.h"
#include "graphics/MHeldCoordinates.h"
#include "graphics/MTextFit.h"

namespace {

// Positions moved by an origin are held inside the 32-bit range, so a view
// far off the image cannot make a coordinate wrap.
int Moved(int value, int64_t by)
{
    return Held(int64_t(value) + by);
}

// Subtracts the origin, turning a rectangle in the inner drawer's coordinates into this drawer's.
// The negation is done in 64 bits so an origin of INT_MIN cannot overflow before the sum is held.
MRectT<int> MovedBack(const MRectT<int>& rect, MVector2DT<int> origin)
{
    const int64_t x = -int64_t(origin.x), y = -int64_t(origin.y);
    return {Moved(rect.x1, x), Moved(rect.y1, y), Moved(rect.x2, x), Moved(rect.y2, y)};
}

}  // namespace

MDrawer::MDrawer(MDrawer* inner, MVector2DT<int> origin, MVector2DT<int> sizeOverride)
    : fInner(inner), fOrigin(origin), fSizeOverride(sizeOverride)
{
}

MDrawer::~MDrawer() = default;

void MDrawer::AlignedTextOut(MFont& font, MRectT<int> rect, const MString& text, uint8_t alignment,
                             const MColor& color, MColorOp op)
{
    // A fully transparent colour draws nothing, and the recorder is not told of it either.
    if (color.alpha == 0)
        return;
    MEntryPoint("MDrawer::AlignedTextOut", [&] {
        MTextFitRecorder* recorder = MTextFitRecorder::GetInstalled();
        // The recorder checks the text against this drawer before anything is drawn; TakeShown is
        // called only after both the shadow and the text are drawn.
        if (recorder)
            recorder->CheckDrawnText(*this, font, rect, text, alignment, color);
        // The origin is added here, once, because DrawAlignedText passes its rectangle on
        // unchanged; the shadow rectangle is derived from this moved one.
        const MRectT<int> moved = Moved(rect, fOrigin);
        // A one-pixel shadow in the inverted colour under text of readable size.
        const uint8_t shadowAlpha = uint8_t((uint32_t(fTextShadow) * (uint32_t(color.alpha) + 1)) >> 8);
        // Strength 128 with alpha 255 gives (128 * 256) >> 8 = 128; strength 1 with alpha 100
        // gives 101 >> 8 = 0, so no shadow. A line height under 11 never gets one.
        if (shadowAlpha != 0 && font.GetLineHeight() >= 11) {
            // Each channel is inverted, e.g. red 200 becomes 55, so the shadow contrasts with the
            // text.
            const MColor shadow(uint8_t(255 - color.red), uint8_t(255 - color.green), uint8_t(255 - color.blue),
                                shadowAlpha);
            // The shadow goes first, one pixel right and down, so the text is drawn over it.
            DrawAlignedText(font, Moved(moved, {1, 1}), text, alignment, shadow, op);
        }
        DrawAlignedText(font, moved, text, alignment, color, op);
        if (recorder)
            recorder->TakeShown();
    });
}

// Without an inner drawer a plain drawer has nothing to show: sizes 0, no
// style answers, and drawing goes nowhere.

int32_t MDrawer::GetWidth()
{
    // A non-zero override wins for its own axis only; otherwise the inner width less the origin is
    // reported, e.g. inner width 800 and origin x 100 give 700.
    if (fSizeOverride.x != 0)
        return fSizeOverride.x;
    return fInner ? Moved(fInner->GetWidth(), -int64_t(fOrigin.x)) : 0;
}

int32_t MDrawer::GetHeight()
{
    if (fSizeOverride.y != 0)
        return fSizeOverride.y;
    return fInner ? Moved(fInner->GetHeight(), -int64_t(fOrigin.y)) : 0;
}

MCursor* MDrawer::GetCursor(int32_t id) { return fInner ? fInner->GetCursor(id) : nullptr; }
MBitmap* MDrawer::GetBitmap(int32_t id) { return fInner ? fInner->GetBitmap(id) : nullptr; }
MAlphaMask* MDrawer::GetIcon(int32_t id) { return fInner ? fInner->GetIcon(id) : nullptr; }
MFont* MDrawer::GetFont(int32_t index) { return fInner ? fInner->GetFont(index) : nullptr; }
MColor MDrawer::GetColor(int32_t id) { return fInner ? fInner->GetColor(id) : MColor(); }
// Without an inner drawer, colours and scaled values come back unchanged rather than zeroed.
MColor MDrawer::AdjustColor(const MColor& color) { return fInner ? fInner->AdjustColor(color) : color; }
int32_t MDrawer::GetMetric(int32_t id) { return fInner ? fInner->GetMetric(id) : 0; }
int32_t MDrawer::ScaleX(int32_t value) { return fInner ? fInner->ScaleX(value) : value; }
int32_t MDrawer::ScaleY(int32_t value) { return fInner ? fInner->ScaleY(value) : value; }
uint8_t MDrawer::GetState() { return fInner ? fInner->GetState() : 0; }
bool MDrawer::KnowsPaintState() { return fInner && fInner->KnowsPaintState(); }

const MBitmap* MDrawer::GetPaintedPixels(MVector2DT<int>& offset)
{
    if (!fInner)
        return nullptr;
    const MBitmap* pixels = fInner->GetPaintedPixels(offset);
    // The inner drawer's (0, 0) sits at the inner offset, and this drawer's (0, 0) lies fOrigin
    // further on: inner offset (5, 0) with origin (10, 20) gives (15, 20). The offset is changed
    // even when the inner drawer returns null.
    offset = {Moved(offset.x, fOrigin.x), Moved(offset.y, fOrigin.y)};
    return pixels;
}

void MDrawer::SetState(uint8_t state)
{
    if (fInner)
        fInner->SetState(state);
}

MRectT<int> MDrawer::GetClipRect()
{
    // The rectangle {0, 0, -1, -1} has x2 below x1, so it stands for an empty clip.
    if (!fInner)
        return {0, 0, -1, -1};
    // Clip {10, 10, 99, 99} in inner coordinates with origin (10, 10) comes back as {0, 0, 89,
    // 89}.
    return MovedBack(fInner->GetClipRect(), fOrigin);
}

void MDrawer::SetClipRect(const MRectT<int>& rect)
{
    // Moves the opposite way to GetClipRect, so a clip read back matches the one set unless
    // holding or the inner drawer alters it.
    if (fInner)
        fInner->SetClipRect(Moved(rect, fOrigin));
}

void MDrawer::PatBlt(MRectT<int> destination, const MBitmap& pattern, MRectT<int> area, uint8_t opacity, MColorOp op)
{
    // Only the destination is moved; area and position refer to the source bitmap and stay as
    // given.
    if (fInner)
        fInner->PatBlt(Moved(destination, fOrigin), pattern, area, opacity, op);
}

void MDrawer::BitBlt(MRectT<int> destination, const MBitmap& source, MVector2DT<int> position, uint8_t opacity,
                     MColorOp op)
{
    if (fInner)
        fInner->BitBlt(Moved(destination, fOrigin), source, position, opacity, op);
}

void MDrawer::AlphaMask(MRectT<int> destination, const MAlphaMask& mask, MVector2DT<int> position,
                        const MColor& color, MColorOp op)
{
    if (fInner)
        fInner->AlphaMask(Moved(destination, fOrigin), mask, position, color, op);
}

void MDrawer::StretchBlt(MRectT<int> destination, const MBitmap& source, MRectT<int> area, uint8_t opacity,
                         MColorOp op)
{
    if (fInner)
        fInner->StretchBlt(Moved(destination, fOrigin), source, area, opacity, op);
}

void MDrawer::StretchBltH(MRectT<int> destination, const MBitmap& source, MRectT<int> area, uint8_t opacity,
                          MColorOp op)
{
    if (fInner)
        fInner->StretchBltH(Moved(destination, fOrigin), source, area, opacity, op);
}

void MDrawer::StretchBltV(MRectT<int> destination, const MBitmap& source, MRectT<int> area, uint8_t opacity,
                          MColorOp op)
{
    if (fInner)
        fInner->StretchBltV(Moved(destination, fOrigin), source, area, opacity, op);
}

void MDrawer::DrawAlignedText(MFont& font, MRectT<int> rect, const MString& text, uint8_t alignment,
                              const MColor& color, MColorOp op)
{
    // No origin is added here; a caller going through AlignedTextOut has already moved the
    // rectangle.
    if (fInner)
        fInner->DrawAlignedText(font, rect, text, alignment, color, op);
}

void MDrawer::LineTo(const MVector2DT<int>& point, const MDrawColor& color)
{
    if (fInner)
        fInner->LineTo(Moved(point, fOrigin), color);
}

void MDrawer::Line(const MVector2DT<int>& from, const MVector2DT<int>& to, const MDrawColor& color)
{
    if (fInner)
        fInner->Line(Moved(from, fOrigin), Moved(to, fOrigin), color);
}

namespace {
// Converts the origin for the real-valued line operations, which add it in double precision and so
// are not held to the 32-bit range.
MVector2DT<double> Real(MVector2DT<int> v) { return {double(v.x), double(v.y)}; }
}  // namespace

void MDrawer::LineToF(const MVector2DT<double>& point, const MDrawColor& color)
{
    if (fInner)
        fInner->LineToF(point + Real(fOrigin), color);
}

void MDrawer::LineF(const MVector2DT<double>& from, const MVector2DT<double>& to, const MDrawColor& color)
{
    if (fInner)
        fInner->LineF(from + Real(fOrigin), to + Real(fOrigin), color);
}

void MDrawer::EndLineTo()
{
    if (fInner)
        fInner->EndLineTo();
}

void MDrawer::Rectangle(MRectT<int> rect, const MColor& color, MColorOp op)
{
    if (fInner)
        fInner->Rectangle(Moved(rect, fOrigin), color, op);
}

void MDrawer::FillRectangle(MRectT<int> rect, const MColor& color, MColorOp op)
{
    if (fInner)
        fInner->FillRectangle(Moved(rect, fOrigin), color, op);
}

void MDrawer::FillRectangleGradient(MRectT<int> rect, const MColor& first, const MColor& second, int32_t direction,
                                    MColorOp op)
{
    if (fInner)
        fInner->FillRectangleGradient(Moved(rect, fOrigin), first, second, direction, op);
}

void MDrawer::RoundRectangle(MRectT<int> rect, int32_t radius, const MColor& color, MColorOp op)
{
    if (fInner)
        fInner->RoundRectangle(Moved(rect, fOrigin), radius, color, op);
}

void MDrawer::FillRoundRectangle(MRectT<int> rect, int32_t radius, const MColor& color, MColorOp op)
{
    if (fInner)
        fInner->FillRoundRectangle(Moved(rect, fOrigin), radius, color, op);
}

void MDrawer::Circle(MVector2DT<int> center, int32_t radius, const MColor& color, MColorOp op)
{
    if (fInner)
        fInner->Circle(Moved(center, fOrigin), radius, color, op);
}

void MDrawer::FillCircle(MVector2DT<int> center, int32_t radius, const MColor& color, MColorOp op)
{
    if (fInner)
        fInner->FillCircle(Moved(center, fOrigin), radius, color, op);
}

void MDrawer::FillTriangle(MVector2DT<int> a, MVector2DT<int> b, MVector2DT<int> c, const MColor& color, MColorOp op)
{
    if (fInner)
        fInner->FillTriangle(Moved(a, fOrigin), Moved(b, fOrigin), Moved(c, fOrigin), color, op);
}

void MDrawer::PolyLine(const MPointList& points, const MDrawColor& color, const MVector2DT<int>& offset)
{
    // The point list itself is not moved; only the offset that is added to every point carries the
    // origin.
    if (fInner)
        fInner->PolyLine(points, color, Moved(offset, fOrigin));
}

void MDrawer::PolyLineF(const MPointListF& points, const MDrawColor& color, const MVector2DT<int>& offset)
{
    if (fInner)
        fInner->PolyLineF(points, color, Moved(offset, fOrigin));
}

void MDrawer::FillPolygon(const MPointList& points, const MColor& color, MColorOp op, const MVector2DT<int>& offset)
{
    if (fInner)
        fInner->FillPolygon(points, color, op, Moved(offset, fOrigin));
}

void MDrawer::FillPolygon(const MPointListF& points, const MColor& color, MColorOp op, const MVector2DT<int>& offset)
{
    if (fInner)
        fInner->FillPolygon(points, color, op, Moved(offset, fOrigin));
}

void MDrawer::PaintHorizontalPolyLine(const MPointListF& points, const MDrawColor& color,
                                      const MVector2DT<int>& offset)
{
    if (fInner)
        fInner->PaintHorizontalPolyLine(points, color, Moved(offset, fOrigin));
}

void MDrawer::PaintHorizontalGraph(MPointListF& points, int32_t baseline, const MColor& color, MColorOp op,
                                   const MVector2DT<int>& offset)
{
    // Like the points, the baseline is moved only through the offset.
    if (fInner)
        fInner->PaintHorizontalGraph(points, baseline, color, op, Moved(offset, fOrigin));
}

void MDrawer::PaintHorizontalIntervalGraph(MPointListF& upper, const MPointListF& lower, const MColor& color,
                                           MColorOp op, const MVector2DT<int>& offset)
{
    if (fInner)
        fInner->PaintHorizontalIntervalGraph(upper, lower, color, op, Moved(offset, fOrigin));
}

void MDrawer::SetPixel(const MVector2DT<int>& point, const MColor& color)
{
    if (fInner)
        fInner->SetPixel(Moved(point, fOrigin), color);
}

namespace {

// Makes each vector of offsets[first..last] unit length (a length below
// 1e-10 counts as 1e-10).
void Normalise(MPointListF& offsets, int32_t first, int32_t last)
{
    for (int32_t i = first; i <= last; ++i) {
        MVector2DT<double>& v = offsets[i];
        // A (3, 4) vector has length 5 and becomes (0.6, 0.8); a zero vector stays zero, as the
        // 1e-10 floor only avoids dividing by zero.
        const double length = std::max(std::sqrt(v.x * v.x + v.y * v.y), 1e-10);
        const double inverse = 1.0 / length;
        v = {v.x * inverse, v.y * inverse};
    }
}

}  // namespace

void ComputePolylineOffsets(const MPointListF& points, double width, MPointListF& offsets)
{
    const int32_t n = points.GetCount();
    offsets.Clear(false, false);
    // With no points or one point the result still holds one zero offset per point.
    if (n < 2) {
        offsets.AddRepeated({0.0, 0.0}, n);  // a lone point has no direction
        return;
    }
    offsets.AddRepeated({0.0, 0.0}, n);
    // Entry i first holds the direction of the segment ending at point i; entry 0 has no incoming
    // segment and later copies entry 1.
    for (int32_t i = 1; i < n; ++i)
        offsets[i] = points[i] - points[i - 1];
    Normalise(offsets, 1, n - 1);
    offsets[0] = offsets[1];
    // Rotates each unit direction by 90 degrees, (x, y) to (-y, x), so a segment heading (1, 0)
    // gets the normal (0, 1).
    for (int32_t i = 0; i < n; ++i)
        offsets[i] = {-offsets[i].y, offsets[i].x};
    // Inner points: the bisector of the two adjacent normals, unless they
    // cancel (the line folds back) and the incoming normal stays.
    MVector2DT<double> previous = offsets[1];
    // previous keeps the unaltered normal of the incoming segment, because offsets[i] is
    // overwritten by the sum before the next step reads it. For (0, 0), (1, 0), (1, 1) the normals
    // (0, 1) and (-1, 0) sum to (-1, 1), whose L1 norm 2 passes the 0.5 test. For (0, 0), (1, 0),
    // (0, 0) they cancel to (0, 0), and point 1 keeps (0, 1).
    for (int32_t i = 1; i + 1 < n; ++i) {
        const MVector2DT<double> next = offsets[i + 1];
        const MVector2DT<double> sum = previous + next;
        previous = next;
        if (std::fabs(sum.x) + std::fabs(sum.y) > 0.5)
            offsets[i] = sum;
    }
    // Only inner points need normalising again; the two ends are unit normals already. (-1, 1)
    // becomes about (-0.707, 0.707).
    Normalise(offsets, 1, n - 2);
    // A width equal to 1 skips the scaling, leaving unit vectors.
    if (std::fabs(width - 1.0) >= 1e-20)
        for (MVector2DT<double>& v : offsets)
            v = {v.x * width, v.y * width};
}
