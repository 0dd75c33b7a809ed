/*
 * Draws a one-pixel outline of a rectangle with quarter-circle corners. The corners are put in
 * order and the radius is clamped, and a radius of zero falls back to the plain outline. Otherwise
 * the operation's kernels paint the top and bottom runs and the two sides between the corner
 * centres, and the arc walker adds the four quarter arcs around those centres.
 */
#include "graphics/MRasterShapes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "graphics/MRaster.h"
#include "graphics/MShapePainter.h"

namespace {

using raster_shapes::CanPaint;
using raster_shapes::ShapePainter;

}  // namespace

void RoundRectangleOutline(const MRowKernels& kernels, MBitmap& target, MRectT<int> rect, int32_t radius,
                           const MColor& color)
{
    if (!CanPaint(target))
        return;
    const int64_t left = std::min(rect.x1, rect.x2), right = std::max(rect.x1, rect.x2);
    const int64_t top = std::min(rect.y1, rect.y2), bottom = std::max(rect.y1, rect.y2);
    // The radius is cut to half the shorter side: for x 0..10, y 0..6 and radius 5 it becomes
    // min(5, 5, 3) = 3, so the centres are x 3 and 7 at y 3, and the sides shrink to the single
    // row y 3.
    const int64_t r = std::min({int64_t(radius), (right - left) / 2, (bottom - top) / 2});
    if (r <= 0) {
        // Square corners: the plain outline, each pixel once.
        RectangleOutline(kernels, target, {int(left), int(top), int(right), int(bottom)}, color);
        return;
    }
    // The arc walker squares the radius in 32-bit arithmetic, so larger radii draw nothing at all.
    if (r > kMaxShapeRadius)
        return;
    const ShapePainter paint(kernels, target, color);
    const int64_t cxl = left + r, cxr = right - r, cyt = top + r, cyb = bottom - r;
    paint.Run(top, cxl, cxr);
    paint.Run(bottom, cxl, cxr);
    VerticalLine(kernels, target, int32_t(left), int32_t(cyt), int32_t(cyb), color);
    VerticalLine(kernels, target, int32_t(right), int32_t(cyt), int32_t(cyb), color);
    // The walker starts one pixel away from each centre, so the pixels level with the centres come
    // only from the runs and sides above, and each pixel is combined once.
    kernels.arcs(SurfaceOf(target), {int(cxl), int(cyt), int(cxr), int(cyb)}, int32_t(r), color.ToWord());
}
