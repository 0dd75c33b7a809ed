#include "graphics/MRasterShapes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "graphics/MRaster.h"

namespace {

// Runs and single pixels of one shape, clipped, through the kernel table;
// positions are 64-bit so shapes far outside the image cannot wrap.
class ShapePainter {
public:
    ShapePainter(const MRowKernels& kernels, MBitmap& target, const MColor& color)
        : fKernels(kernels), fTarget(target), fClip(target.GetClip()), fColor(color.ToWord())
    {
    }

    // Columns first..last of row y at full coverage.
    void Run(int64_t y, int64_t first, int64_t last) const
    {
        if (y < fClip.y1 || y > fClip.y2)
            return;
        first = std::max<int64_t>(first, fClip.x1);
        last = std::min<int64_t>(last, fClip.x2);
        if (first <= last)
            fKernels.fillRun(fTarget.GetRow(int32_t(y)) + first, int32_t(last - first + 1), fColor);
    }

    // One pixel with its coverage (the mask row's weight is (coverage *
    // (alpha + 1)) >> 8).
    void Pixel(int64_t x, int64_t y, uint8_t coverage) const
    {
        if (x >= fClip.x1 && x <= fClip.x2 && y >= fClip.y1 && y <= fClip.y2)
            fKernels.maskRow(fTarget.GetRow(int32_t(y)) + x, &coverage, 1, fColor, 0);
    }

    // Columns first..last of row y, each with coverageAt(x).
    template <typename Coverage>
    void CoverageRun(int64_t y, int64_t first, int64_t last, Coverage coverageAt) const
    {
        if (y < fClip.y1 || y > fClip.y2)
            return;
        first = std::max<int64_t>(first, fClip.x1);
        last = std::min<int64_t>(last, fClip.x2);
        constexpr int64_t kChunk = 256;
        uint8_t coverage[kChunk];
        for (int64_t x = first; x <= last; x += kChunk) {
            const int64_t count = std::min(kChunk, last - x + 1);
            for (int64_t k = 0; k < count; ++k)
                coverage[k] = coverageAt(x + k);
            fKernels.maskRow(fTarget.GetRow(int32_t(y)) + x, coverage, int32_t(count), fColor, 0);
        }
    }

    const MRectT<int>& Clip() const { return fClip; }

private:
    const MRowKernels& fKernels;
    MBitmap& fTarget;
    MRectT<int> fClip;
    uint32_t fColor;
};

// Full inside distance r of the centre, falling linearly to 0 at r + 1;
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

// Half the width of corner row dy of a filled rounded rectangle.
int64_t CornerHalfWidth(int32_t r, int64_t dy)
{
    const float offset = std::fabs(float(dy)) - 0.5f;
    const float offsetSquared = offset * offset;
    const float q = float(r * r) - offsetSquared;
    const float root = std::sqrt(q);
    return int64_t(root + 0.99f);
}

// Half the width of row dy of a filled circle (the square formed exactly).
int64_t DiscHalfWidth(int32_t r, int64_t dy)
{
    const double offset = double(dy < 0 ? -dy : dy) - 0.5;
    const float q = float(double(r) * r - offset * offset);
    return int64_t(std::sqrt(q) + 0.5f);
}

bool CanPaint(MBitmap& target)
{
    return SurfaceOf(target).pixels != nullptr && !target.GetClip().IsEmpty();
}

}  // namespace

void RoundRectangleOutline(const MRowKernels& kernels, MBitmap& target, MRectT<int> rect, int32_t radius,
                           const MColor& color)
{
    if (!CanPaint(target))
        return;
    const int64_t left = std::min(rect.x1, rect.x2), right = std::max(rect.x1, rect.x2);
    const int64_t top = std::min(rect.y1, rect.y2), bottom = std::max(rect.y1, rect.y2);
    const int64_t r = std::min({int64_t(radius), (right - left) / 2, (bottom - top) / 2});
    if (r <= 0) {
        // Square corners: the plain outline, each pixel once.
        RectangleOutline(kernels, target, {int(left), int(top), int(right), int(bottom)}, color);
        return;
    }
    if (r > kMaxShapeRadius)
        return;
    const ShapePainter paint(kernels, target, color);
    const int64_t cxl = left + r, cxr = right - r, cyt = top + r, cyb = bottom - r;
    paint.Run(top, cxl, cxr);
    paint.Run(bottom, cxl, cxr);
    VerticalLine(kernels, target, int32_t(left), int32_t(cyt), int32_t(cyb), color);
    VerticalLine(kernels, target, int32_t(right), int32_t(cyt), int32_t(cyb), color);
    kernels.arcs(SurfaceOf(target), {int(cxl), int(cyt), int(cxr), int(cyb)}, int32_t(r), color.ToWord());
}

void FillRoundRectangle(const MRowKernels& kernels, MBitmap& target, MRectT<int> rect, int32_t radius,
                        const MColor& color)
{
    if (!CanPaint(target) || rect.IsEmpty())
        return;
    const ShapePainter paint(kernels, target, color);
    const MRectT<int>& clip = paint.Clip();
    const int64_t x1 = rect.x1, y1 = rect.y1, x2 = rect.x2, y2 = rect.y2;
    const int64_t r64 = std::min({int64_t(radius), (x2 - x1) / 2, (y2 - y1) / 2});
    if (r64 > kMaxShapeRadius)
        return;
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
        // ones cb..y2 (their centre row included).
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
    if (!CanPaint(target) || radius <= 0 || radius > kMaxShapeRadius)
        return;
    const ShapePainter paint(kernels, target, color);
    const MRectT<int>& clip = paint.Clip();
    const int64_t cx = center.x, cy = center.y, r = radius;
    if (cx - r > clip.x2 || cx + r < clip.x1 || cy - r > clip.y2 || cy + r < clip.y1)
        return;
    paint.Run(cy + r, cx, cx);
    paint.Run(cy - r, cx, cx);
    paint.Run(cy, cx + r, cx + r);
    paint.Run(cy, cx - r, cx - r);
    kernels.arcs(SurfaceOf(target), {center.x, center.y, center.x, center.y}, radius, color.ToWord());
}

void FillCircle(const MRowKernels& kernels, MBitmap& target, MVector2DT<int> center, int32_t radius,
                const MColor& color)
{
    if (!CanPaint(target) || radius <= 0 || radius > kMaxShapeRadius)
        return;
    const ShapePainter paint(kernels, target, color);
    const MRectT<int>& clip = paint.Clip();
    const int64_t cx = center.x, cy = center.y, r = radius;
    if (cx - r > clip.x2 || cx + r < clip.x1 || cy - r > clip.y2 || cy + r < clip.y1)
        return;
    const int64_t firstRow = std::max(clip.y1 - cy, -r), lastRow = std::min(clip.y2 - cy, r);
    for (int64_t dy = firstRow; dy <= lastRow; ++dy) {
        const int64_t w = DiscHalfWidth(radius, dy);
        const int64_t first = std::max(clip.x1 - cx, -w), last = std::min(clip.x2 - cx, w);
        if (first > last)
            continue;
        const int64_t y = cy + dy;
        if (dy == -r || dy == r) {
            // The circle's top and bottom rows: every pixel its coverage.
            paint.CoverageRun(y, cx + first, cx + last, [&](int64_t x) { return RoundCoverage(x - cx, dy, radius); });
            continue;
        }
        // Only the circle's own ends are anti-aliased; where the clip cuts
        // the row its pixels stay full, as they are unclipped.
        const uint8_t end = RoundCoverage(w, dy, radius);
        paint.Pixel(cx - w, y, end);
        paint.Run(y, cx - w + 1, cx + w - 1);
        paint.Pixel(cx + w, y, end);
    }
}
