/*
 * Draws a bitmap into an MDrawer as a nine-part layout and paints gradients and frames.
 * ProcessBitmapLayout cuts the destination and the source area by the corner size. It copies the
 * corners 1:1 with BitBlt and hands the edges and the centre to DrawBitmapWithFill, each with its
 * own fill mode. Gradients are painted one line at a time, only within the drawer's clip.
 * PaintFrame picks how to draw from the shape and the corner measure: plain bars, round
 * rectangles, octagons, clipped quarter circles or stepped rows, with the side-bar helpers drawing
 * the straight parts of the border.
 */
#include "graphics/MBitmapLayout.h"

#include <algorithm>

#include "core/MException.h"
#include "graphics/MBitmap.h"
#include "graphics/MDrawer.h"

void DrawBitmapWithFill(MDrawer& drawer, const MRectT<int>& destination, const MBitmap& bitmap,
                        const MRectT<int>& area, MBitmapFill fill, uint8_t opacity, MColorOp op)
{
    const int32_t flags = int32_t(fill);
    // The Disabled bit skips drawing whatever mode the low byte holds.
    if (bitmap.GetWidth() < 1 || bitmap.GetHeight() < 1 || (flags & int32_t(MBitmapFill::Disabled)) != 0)
        return;
    // The low byte selects the drawing mode, and any unknown value throws.
    switch (MBitmapFill(flags & 0xFF)) {
    case MBitmapFill::Stretch: drawer.StretchBlt(destination, bitmap, area, opacity, op); break;
    case MBitmapFill::HPattern: drawer.StretchBltV(destination, bitmap, area, opacity, op); break;
    case MBitmapFill::VPattern: drawer.StretchBltH(destination, bitmap, area, opacity, op); break;
    case MBitmapFill::Pattern: drawer.PatBlt(destination, bitmap, area, opacity, op); break;
    default: MThrow("Invalid bitmap layout flags specified for processing.");
    }
}

void ProcessBitmapLayout(MDrawer& drawer, const MRectT<int>& destination, const MBitmap& bitmap,
                         const MRectT<int>& area, const MVector2DT<int>& corner, MBitmapFill fill, MBitmapFill hfill,
                         MBitmapFill vfill, uint8_t opacity, MColorOp op)
{
    if (bitmap.GetWidth() < 1 || bitmap.GetHeight() < 1)
        return;
    const auto [x1, y1, x2, y2] = destination;
    const auto [sx1, sy1, sx2, sy2] = area;
    const int32_t cx = corner.x, cy = corner.y;
    // Equal extents, such as destination 0..99 and area 0..99, need no stretching, so the whole
    // area is copied in one BitBlt.
    if (x2 - x1 == sx2 - sx1 && y2 - y1 == sy2 - sy1) {
        drawer.BitBlt(destination, bitmap, {sx1, sy1}, opacity, op);
        return;
    }
    // The top and bottom edges run between the corners. With cx = 4, cy = 3 and destination x
    // 0..99, the top edge covers x 4..95 and y 0..2.
    if (cy >= 1) {
        DrawBitmapWithFill(drawer, {x1 + cx, y1, x2 - cx, y1 + cy - 1}, bitmap, {sx1 + cx, sy1, sx2 - cx, sy1 + cy - 1},
                           hfill, opacity, op);
        DrawBitmapWithFill(drawer, {x1 + cx, y2 + 1 - cy, x2 - cx, y2}, bitmap,
                           {sx1 + cx, sy2 + 1 - cy, sx2 - cx, sy2}, hfill, opacity, op);
    }
    // Corners are copied unscaled, and only when both corner sizes are positive.
    if (cx >= 1 && cy >= 1) {
        drawer.BitBlt({x1, y1, x1 + cx - 1, y1 + cy - 1}, bitmap, {sx1, sy1}, opacity, op);
        drawer.BitBlt({x1, y2 + 1 - cy, x1 + cx - 1, y2}, bitmap, {sx1, sy2 + 1 - cy}, opacity, op);
        drawer.BitBlt({x2 + 1 - cx, y1, x2, y1 + cy - 1}, bitmap, {sx2 + 1 - cx, sy1}, opacity, op);
        drawer.BitBlt({x2 + 1 - cx, y2 + 1 - cy, x2, y2}, bitmap, {sx2 + 1 - cx, sy2 + 1 - cy}, opacity, op);
    }
    // The left and right edges fill the height between the top and bottom corners.
    if (cx >= 1) {
        DrawBitmapWithFill(drawer, {x1, y1 + cy, x1 + cx - 1, y2 - cy}, bitmap, {sx1, sy1 + cy, sx1 + cx - 1, sy2 - cy},
                           vfill, opacity, op);
        DrawBitmapWithFill(drawer, {x2 + 1 - cx, y1 + cy, x2, y2 - cy}, bitmap,
                           {sx2 + 1 - cx, sy1 + cy, sx2, sy2 - cy}, vfill, opacity, op);
    }
    // Corner sizes of 0 or less give the centre the whole width or height.
    const int32_t ix = std::max(cx, 0), iy = std::max(cy, 0);
    // The centre takes whatever the corners and edges leave.
    DrawBitmapWithFill(drawer, {x1 + ix, y1 + iy, x2 - ix, y2 - iy}, bitmap, {sx1 + ix, sy1 + iy, sx2 - ix, sy2 - iy},
                       fill, opacity, op);
}

namespace {

// t runs 0..255 from first toward second, with each channel mixed on its own.
MColor Mix(const MColor& first, const MColor& second, uint32_t t)
{
    auto mix = [t](uint8_t a, uint8_t b) { return uint8_t((b * t + a * (255 - t)) >> 8); };
    return MColor(mix(first.red, second.red), mix(first.green, second.green), mix(first.blue, second.blue),
                  mix(first.alpha, second.alpha));
}

}  // namespace

void PaintLinearGradient(MDrawer& drawer, MRectT<int> rect, const MColor& first, const MColor& second,
                         int32_t direction, MColorOp op)
{
    if (rect.IsEmpty())
        return;
    const MRectT<int> clip = drawer.GetClipRect();
    // Direction 1 steps column by column from left to right; any other value steps row by row from
    // top to bottom.
    const bool across = direction == 1;
    const int32_t start = across ? rect.x1 : rect.y1, end = across ? rect.x2 : rect.y2;
    const int64_t n = std::max<int64_t>(1, int64_t(end) - start);
    // Only lines inside the clip are painted, but t is still measured from the rectangle's start,
    // so the visible part matches the unclipped gradient.
    const int32_t from = std::max(start, across ? clip.x1 : clip.y1);
    const int32_t to = std::min(end, across ? clip.x2 : clip.y2);
    for (int32_t i = from; i <= to; ++i) {
        const MColor color = Mix(first, second, uint32_t((int64_t(i) - start) * 255 / n));
        drawer.FillRectangle(across ? MRectT<int>(i, rect.y1, i, rect.y2) : MRectT<int>(rect.x1, i, rect.x2, i), color,
                             op);
    }
}

void FillRectangleGradientMirrored(MDrawer& drawer, MRectT<int> rect, const MColor& first, const MColor& second,
                                   int32_t direction, MColorOp op)
{
    if (direction == 2) {
        // Computed in 64 bits to avoid overflow. For y 0..9 the middle is 4: rows 0..4 go first to
        // second and rows 5..9 go back.
        const int32_t middle = int32_t((int64_t(rect.y1) + rect.y2) / 2);
        PaintLinearGradient(drawer, {rect.x1, rect.y1, rect.x2, middle}, first, second, 2, op);
        PaintLinearGradient(drawer, {rect.x1, middle + 1, rect.x2, rect.y2}, second, first, 2, op);
    } else {
        const int32_t middle = int32_t((int64_t(rect.x1) + rect.x2) / 2);
        PaintLinearGradient(drawer, {rect.x1, rect.y1, middle, rect.y2}, first, second, direction, op);
        PaintLinearGradient(drawer, {middle + 1, rect.y1, rect.x2, rect.y2}, second, first, direction, op);
    }
}

void FillRectangleGradientByKind(MDrawer& drawer, MRectT<int> rect, const MColor& first, const MColor& second,
                                 int32_t kind, MColorOp op)
{
    // Kinds below 4 are top to bottom and 4..7 are left to right. An odd kind swaps the colours,
    // and kind % 4 of 2 or 3 mirrors. Kind 6, for example, is a left-to-right mirrored gradient in
    // the given order.
    if (kind < 0 || kind > 7)
        return;
    const int32_t direction = kind < 4 ? 2 : 1;
    const bool swapped = kind % 2 == 1;
    const MColor& a = swapped ? second : first;
    const MColor& b = swapped ? first : second;
    if (kind % 4 < 2)
        PaintLinearGradient(drawer, rect, a, b, direction, op);
    else
        FillRectangleGradientMirrored(drawer, rect, a, b, direction, op);
}

// Left and right bars of the border width, shortened by inset at top and bottom.
void PaintFrameSideBars(MDrawer& drawer, const MFrameStyle& frame, int32_t inset)
{
    const auto [x1, y1, x2, y2] = frame.rect;
    const int32_t w = frame.borderWidth;
    drawer.FillRectangle({x1, y1 + inset, x1 + w - 1, y2 - inset}, frame.borderColor, frame.borderOp);
    drawer.FillRectangle({x2 + 1 - w, y1 + inset, x2, y2 - inset}, frame.borderColor, frame.borderOp);
}

// Top and bottom bars of the border width, shortened by inset at left and right.
void PaintFrameTopBottomBars(MDrawer& drawer, const MFrameStyle& frame, int32_t inset)
{
    const auto [x1, y1, x2, y2] = frame.rect;
    const int32_t w = frame.borderWidth;
    drawer.FillRectangle({x1 + inset, y1, x2 - inset, y1 + w - 1}, frame.borderColor, frame.borderOp);
    drawer.FillRectangle({x1 + inset, y2 + 1 - w, x2 - inset, y2}, frame.borderColor, frame.borderOp);
}

namespace {

// The fill of a plain frame: inside the border when there is one; a
// gradient when the two fill colours differ.
void PaintPlainFill(MDrawer& drawer, const MFrameStyle& frame, bool border)
{
    MRectT<int> fill = frame.rect;
    if (border) {
        const int32_t w = frame.borderWidth;
        fill = {fill.x1 + w, fill.y1 + w, fill.x2 - w, fill.y2 - w};
    }
    if (frame.fillColor2 != frame.fillColor)
        FillRectangleGradientByKind(drawer, fill, frame.fillColor, frame.fillColor2, frame.gradientKind, frame.fillOp);
    else
        drawer.FillRectangle(fill, frame.fillColor, frame.fillOp);
}

MPointList Points(std::initializer_list<MVector2DT<int>> points)
{
    MPointList list;
    for (const MVector2DT<int>& point : points)
        list.Add(point);
    return list;
}

}  // namespace

void PaintFrame(MDrawer& drawer, const MFrameStyle& frame)
{
    // A colour with alpha 0 is not drawn at all.
    const bool border = frame.borderColor.alpha != 0;
    const bool fill = frame.fillColor.alpha != 0;
    if (!border && !fill)
        return;
    const auto [x1, y1, x2, y2] = frame.rect;
    const int32_t w = frame.borderWidth, r = frame.cornerSize;
    // Shapes 1 and 3 measure the corner by the border width minus one, and every other shape by
    // cornerSize. Shape 1 with a 1-pixel border therefore gets a plain frame.
    const int32_t cornerMeasure = frame.shape == 1 || frame.shape == 3 ? w - 1 : r;
    if (cornerMeasure < 1) {
        if (fill)
            PaintPlainFill(drawer, frame, border);
        if (border) {
            // The top and bottom bars are inset by w so that no corner pixel is covered twice,
            // which matters for blending ops.
            if (w > 1) {
                PaintFrameSideBars(drawer, frame, 0);
                PaintFrameTopBottomBars(drawer, frame, w);
            } else {
                drawer.Rectangle(frame.rect, frame.borderColor, frame.borderOp);
            }
        }
        return;
    }
    // Shape 0 uses the drawer's own rounded shapes of radius r.
    if (frame.shape == 0) {
        if (fill)
            drawer.FillRoundRectangle(frame.rect, r, frame.fillColor, frame.fillOp);
        if (border)
            drawer.RoundRectangle(frame.rect, r, frame.borderColor, frame.borderOp);
        return;
    }
    // Shape 2 with a border thinner than the corner is an octagon. Shape 2 with a thicker border
    // falls through to the stepped rows below.
    if (frame.shape == 2 && w < r) {
        if (w < 2) {
            MPointList octagon = Points({{x1, y1 + r}, {x1, y2 - r}, {x1 + r, y2}, {x2 - r, y2}, {x2, y2 - r},
                                         {x2, y1 + r}, {x2 - r, y1}, {x1 + r, y1}});
            if (fill)
                drawer.FillPolygon(octagon, frame.fillColor, frame.fillOp, {0, 0});
            if (border) {
                // The first point is added again so the outline closes.
                octagon.Add(octagon[0]);
                drawer.PolyLine(octagon, {frame.borderColor, frame.borderOp, 1}, {0, 0});
            }
            return;
        }
        // The fill octagon lies w inside the outer one, leaving room for the border.
        if (fill)
            drawer.FillPolygon(Points({{x1 + w, y1 + r}, {x1 + w, y2 - r}, {x1 + r, y2 - w}, {x2 - r, y2 - w},
                                       {x2 - w, y2 - r}, {x2 - w, y1 + r}, {x2 - r, y1 + w}, {x1 + r, y1 + w}}),
                               frame.fillColor, frame.fillOp, {0, 0});
        if (border) {
            const MColor& color = frame.borderColor;
            const MColorOp op = frame.borderOp;
            // Each corner's border is a four-point band between the outer and inner octagon edges.
            drawer.FillPolygon(Points({{x1, y1 + r}, {x1 + w, y1 + r}, {x1 + r, y1 + w}, {x1 + r, y1}}), color, op, {0, 0});
            drawer.FillPolygon(Points({{x1, y2 - r}, {x1 + w, y2 - r}, {x1 + r, y2 - w}, {x1 + r, y2}}), color, op, {0, 0});
            drawer.FillPolygon(Points({{x2, y2 - r}, {x2 - w, y2 - r}, {x2 - r, y2 - w}, {x2 - r, y2}}), color, op, {0, 0});
            drawer.FillPolygon(Points({{x2, y1 + r}, {x2 - w, y1 + r}, {x2 - r, y1 + w}, {x2 - r, y1}}), color, op, {0, 0});
            // The straight bars start one past the corner pieces, so the two do not overlap.
            PaintFrameSideBars(drawer, frame, r + 1);
            PaintFrameTopBottomBars(drawer, frame, r + 1);
        }
        return;
    }
    if (frame.shape != 1 && frame.shape != 2 && frame.shape != 3)
        return;  // no such shape
    if (fill)
        PaintPlainFill(drawer, frame, border);
    if (!border)
        return;
    if (frame.shape == 1) {
        // Each corner gets a circle of radius w, centred w inside both edges and clipped to its w
        // x w corner square within the current clip. This leaves a quarter ring.
        const MRectT<int> saved = drawer.GetClipRect();
        const MRectT<int> corners[4] = {{x1, y1, x1 + w - 1, y1 + w - 1},
                                        {x1, y2 + 1 - w, x1 + w - 1, y2},
                                        {x2 + 1 - w, y2 + 1 - w, x2, y2},
                                        {x2 + 1 - w, y1, x2, y1 + w - 1}};
        const MVector2DT<int> centres[4] = {{x1 + w, y1 + w}, {x1 + w, y2 - w}, {x2 - w, y2 - w}, {x2 - w, y1 + w}};
        for (int i = 0; i < 4; ++i) {
            const MRectT<int> square(std::max(corners[i].x1, saved.x1), std::max(corners[i].y1, saved.y1),
                                     std::min(corners[i].x2, saved.x2), std::min(corners[i].y2, saved.y2));
            // A corner that lies wholly outside the drawer's clip is skipped.
            if (square.IsEmpty())
                continue;
            drawer.SetClipRect(square);
            drawer.FillCircle(centres[i], w, frame.borderColor, frame.borderOp);
        }
        // The caller's clip is restored before the straight bars are drawn.
        drawer.SetClipRect(saved);
        PaintFrameSideBars(drawer, frame, w);
        PaintFrameTopBottomBars(drawer, frame, w);
        return;
    }
    // Bevelled (and chamfered wider than its corner): stepped rows, then the sides.
    for (int32_t i = 0; i < w; ++i) {
        const int32_t indent = w - 1 - i;
        drawer.FillRectangle({x1 + indent, y1 + i, x2 - indent, y1 + i}, frame.borderColor, frame.borderOp);
        drawer.FillRectangle({x1 + indent, y2 - i, x2 - indent, y2 - i}, frame.borderColor, frame.borderOp);
    }
    // The stepped rows already cover the top and bottom, so only the sides are added, inset by w.
    PaintFrameSideBars(drawer, frame, w);
}
