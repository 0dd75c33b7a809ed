#include "graphics/MRasterRound.h"

#include <algorithm>
#include <cmath>

#include "graphics/MRaster.h"
#include "graphics/MRasterWalkers.h"
#include "graphics/MShapePainter.h"

namespace {

using raster_shapes::CanPaint;
using RoundPainter = raster_shapes::ShapePainter;

// Full within distance r of the centre, falling linearly to 0 at r + 1; in
// single precision, each operation apart so none is fused.
uint8_t RoundCoverage(int64_t dx, int64_t dy, int32_t r)
{
    const float distance = std::sqrt(float(dx * dx + dy * dy));
    const float inside = float(r) - distance;
    const float t = inside + 1.0f;
    if (t > 1.0f)
        return 255;
    if (t < 0.0f)
        return 0;
    const float scaled = 255.0f * t;
    return uint8_t(int32_t(scaled));
}

// Half the width of corner row dy of a rounded rectangle.
int64_t CornerHalfWidth(int32_t r, int64_t dy)
{
    const float offset = std::fabs(float(dy)) - 0.5f;
    const float offsetSquared = offset * offset;
    const float q = float(r * r) - offsetSquared;
    const float root = std::sqrt(q);
    return int64_t(root + 0.99f);
}

// The largest whole number whose square is at most q (q >= 0).
int64_t InsideHalfWidth(int64_t q)
{
    int64_t root = int64_t(std::sqrt(double(q)));
    while (root * root > q)
        --root;
    while ((root + 1) * (root + 1) <= q)
        ++root;
    return root;
}

// Half the width of row dy of a disc: the largest dx with (|dx| - 1/2)^2 +
// (|dy| - 1/2)^2 <= r^2, rows 0 and +-1 taking the same square. Formed in
// whole numbers (times 4), so a column's reach equals the row's and the disc
// stays symmetric where single precision would round the two apart (from
// radius 2070 on). r >= 1 keeps the root's argument positive.
int64_t DiscHalfWidth(int64_t r, int64_t dy)
{
    const int64_t k = 2 * (dy < 0 ? -dy : dy) - 1;
    return (InsideHalfWidth(4 * r * r - k * k) + 1) / 2;
}

bool MissesClip(const MRectT<int>& clip, int64_t cx, int64_t cy, int64_t r)
{
    return cx - r > clip.x2 || cx + r < clip.x1 || cy - r > clip.y2 || cy + r < clip.y1;
}

}  // namespace

void FillRoundRectangle(const MRowKernels& kernels, MBitmap& target, MRectT<int> rect, int32_t radius,
                        const MColor& color)
{
    if (!CanPaint(target) || rect.x2 < rect.x1 || rect.y2 < rect.y1)
        return;
    const RoundPainter paint(kernels, target, color);
    const MRectT<int>& clip = paint.Clip();
    const int64_t x1 = rect.x1, y1 = rect.y1, x2 = rect.x2, y2 = rect.y2;
    const int64_t r64 = std::min({int64_t(radius), (x2 - x1) / 2, (y2 - y1) / 2, int64_t(kMaxRoundRadius)});
    const int64_t firstRow = std::max<int64_t>(y1, clip.y1), lastRow = std::min<int64_t>(y2, clip.y2);
    if (r64 < 1) {
        for (int64_t y = firstRow; y <= lastRow; ++y)
            paint.Run(y, x1, x2);
        return;
    }
    const int32_t r = int32_t(r64);
    const int64_t cl = x1 + r, cr = x2 - r, ct = y1 + r, cb = y2 - r;
    for (int64_t y = firstRow; y <= lastRow; ++y) {
        if (y >= ct && y < cb) {
            paint.Run(y, x1, x2);
            continue;
        }
        // A corner row: the top corners span rows y1..ct - 1, the bottom
        // ones cb..y2 (their centre row included); the left corners leave
        // their centre column to the band between them, the right ones paint
        // theirs.
        const int64_t dy = y < ct ? y - ct : y - cb;
        const int64_t w = CornerHalfWidth(r, dy);
        if (dy == -r || dy == r) {
            paint.CoverageRun(y, cl - w, cl - 1, [&](int64_t x) { return RoundCoverage(x - cl, dy, r); });
            paint.Run(y, cl, cr - 1);
            paint.CoverageRun(y, cr, cr + w, [&](int64_t x) { return RoundCoverage(x - cr, dy, r); });
            continue;
        }
        const uint8_t end = RoundCoverage(w, dy, r);
        paint.Pixel(cl - w, y, end);
        paint.Run(y, cl - w + 1, cr + w - 1);
        paint.Pixel(cr + w, y, end);
    }
}

void CircleOutline(const MRowKernels& kernels, MBitmap& target, MVector2DT<int> center, int32_t radius,
                   const MColor& color)
{
    if (!CanPaint(target) || radius <= 0 || radius > kMaxRoundRadius)
        return;
    const RoundPainter paint(kernels, target, color);
    const int64_t cx = center.x, cy = center.y;
    if (MissesClip(paint.Clip(), cx, cy, radius))
        return;
    paint.Pixel(cx, cy + radius, 255);
    paint.Pixel(cx, cy - radius, 255);
    paint.Pixel(cx + radius, cy, 255);
    paint.Pixel(cx - radius, cy, 255);
    // The rest of the ring is the operation's arc walker around one centre:
    // one call, every pixel combined inline.
    kernels.arcs(SurfaceOf(target), {center.x, center.y, center.x, center.y}, radius, color.ToWord());
}

void FillCircle(const MRowKernels& kernels, MBitmap& target, MVector2DT<int> center, int32_t radius,
                const MColor& color)
{
    if (!CanPaint(target) || radius <= 0 || radius > kMaxRoundRadius)
        return;
    const RoundPainter paint(kernels, target, color);
    const MRectT<int>& clip = paint.Clip();
    const int64_t cx = center.x, cy = center.y, r = radius;
    if (MissesClip(clip, cx, cy, r))
        return;
    const int64_t firstRow = std::max(clip.y1 - cy, -r), lastRow = std::min(clip.y2 - cy, r);
    const auto coverageAt = [&](int64_t dy) {
        return [&, dy](int64_t x) { return RoundCoverage(x - cx, dy, radius); };
    };
    for (int64_t dy = firstRow; dy <= lastRow; ++dy) {
        // Pixels within distance r of the centre are full; the others, at
        // both ends of the row, take their own coverage. That depends on the
        // pixel alone, never on the clip or on which row is first, so the
        // disc is the same under all eight symmetries and in every repaint.
        const int64_t w = DiscHalfWidth(r, dy);
        const int64_t full = std::min(InsideHalfWidth(r * r - dy * dy), w);
        const int64_t y = cy + dy;
        paint.CoverageRun(y, cx - w, cx - full - 1, coverageAt(dy));
        paint.Run(y, cx - full, cx + full);
        paint.CoverageRun(y, cx + full + 1, cx + w, coverageAt(dy));
    }
}
