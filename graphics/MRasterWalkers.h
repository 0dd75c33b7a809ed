#pragma once

// The per-pixel walkers of the rasteriser: geometry whose coverage changes
// from pixel to pixel. Each is written once as a template over a painter,
// paint(x, y, coverage), which it calls only for pixels inside the clip;
// MRasterWalkers.cpp makes them once per colour operation for the kernel
// tables, and the tests make them with a painter that records.
//
// The lines walk the whole segment as if nothing were clipped and paint the
// visible steps only, starting the walk at the first visible step: a line's
// pixels never depend on the clip, so a partial repaint leaves no seam.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "core/MGeometry.h"
#include "graphics/MLineClip.h"
#include "graphics/MRowKernels.h"

namespace MRasterWalk {

inline bool Inside(const MRectT<int>& clip, int64_t x, int64_t y)
{
    return x >= clip.x1 && x <= clip.x2 && y >= clip.y1 && y <= clip.y2;
}

// What a step of an integer line's walk adds, and the divisor of its
// coverage: the share floor(n / 2D) for n <= 256 D is (n * magic) >> shift,
// magic = ceil(2^shift / 2D), shift = 63 + floor(log2 2D). The rounding up
// of magic adds less than n * 2D / 2^shift <= 1/2D, and a quotient that
// is not whole lies at least 1/2D below the next whole, so the floor holds.
struct LineSteps {
    int64_t twoD, D, step, stepBack, majorDirection, minorDirection, minorLow, minorHigh;
    uint64_t magic;
    int highShift;

    uint32_t Share(uint64_t n) const
    {
        return uint32_t(uint64_t((unsigned __int128)n * magic >> 64) >> highShift);
    }
};

// The walk carries t = e + 2D in [0, 2D): a step adds 2d and, when t
// reaches 2D, takes 2D off and steps the minor coordinate. That chain is
// two operations long; c = trunc((t - D) * 256 / 2D) is derived from t
// apart, as its sign and its magnitude |c| = floor(|t - D| * 256 / 2D).
struct LineWalk {
    int64_t major = 0, minor = 0, t = 0;

    void Advance(const LineSteps& s)
    {
        const int64_t minorStep = AdvanceError(s);
        minor += s.minorDirection & -minorStep;
        major += s.majorDirection;
    }
    // t only; 1 when the minor coordinate steps (no branches to mispredict).
    int64_t AdvanceError(const LineSteps& s)
    {
        const int64_t back = t + s.stepBack;  // t + 2d - 2D
        const int64_t minorStep = back >= 0;
        t = minorStep ? back : t + s.step;
        return minorStep;
    }
    // |c|, and whether the neighbour lies on the side the minor coordinate
    // grows to (c > 0).
    uint32_t Share(const LineSteps& s) const
    {
        const int64_t offset = t - s.D;
        return s.Share(uint64_t(offset < 0 ? -offset : offset) * 256);
    }

    // count steps, each painting the pixel nearest the line with 255 - |c|
    // and, for c != 0, its neighbour across the line with |c|.
    // Checked: the minor coordinate may leave the clip on the way; a walk
    // that stays a pixel inside it is run unchecked.
    template <bool XMajor, bool Checked, typename Paint>
    void Run(const LineSteps& s, int64_t count, Paint& paint)
    {
        const auto plot = [&](int64_t minorAt, uint32_t coverage) {
            if (Checked && (minorAt < s.minorLow || minorAt > s.minorHigh))
                return;
            if constexpr (XMajor)
                paint(major, minorAt, coverage);
            else
                paint(minorAt, major, coverage);
        };
        if constexpr (!Checked && requires { paint.AtPair(paint.Address(major, minor), nullptr, 0u); }) {
            // Inside the clip with a painter that addresses pixels and paints
            // a pixel with its neighbour at once: the walk steps a pixel
            // pointer instead of its coordinates, without a branch. The painter
            // is copied so that no pixel written can alias its colour.
            const Paint local = paint;
            uint32_t* pixel = XMajor ? local.Address(major, minor) : local.Address(minor, major);
            const ptrdiff_t width = local.RowLength();
            const ptrdiff_t majorStride = XMajor ? s.majorDirection : s.majorDirection * width;
            const ptrdiff_t minorStride = XMajor ? s.minorDirection * width : s.minorDirection;
            for (; count > 0; --count) {
                const uint32_t share = Share(s);
                const ptrdiff_t across = share == 0 ? 0 : t > s.D ? minorStride : -minorStride;
                local.AtPair(pixel, pixel + across, share);
                pixel += majorStride + (minorStride & -ptrdiff_t(AdvanceError(s)));
            }
            return;
        }
        for (; count > 0; --count) {
            const uint32_t share = Share(s);
            plot(minor, 255 - share);
            if (share != 0)
                plot(t > s.D ? minor + s.minorDirection : minor - s.minorDirection, share);
            Advance(s);
        }
    }
};

// The integer anti-aliased line. The ends are ordered by x, so A to B and B
// to A walk alike. The major coordinate steps once per pixel; at each step
// the pixel nearest the ideal line gets 255 - |c| and its neighbour across
// the line |c|, where c = ((e + D) * 256) / (2D) truncated, e the error term
// of the walk; both ends get 255. The state at the first visible step is
// computed directly (128-bit product), and c is carried as quotient and
// remainder, so no step divides and no coordinate can overflow.
template <typename Paint>
void IntegerLine(const MRectT<int>& clip, int32_t ax, int32_t ay, int32_t bx, int32_t by, uint32_t omit, Paint& paint)
{
    int64_t x1 = ax, y1 = ay, x2 = bx, y2 = by;
    bool omitStart = (omit & kLineFrom) != 0, omitEnd = (omit & kLineTo) != 0;
    if (x1 > x2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
        std::swap(omitStart, omitEnd);
    }
    if (clip.IsEmpty())
        return;
    const int64_t dx = x2 - x1, dy = y2 - y1, ady = dy < 0 ? -dy : dy;
    if (dx == 0 && dy == 0) {
        if (!omitStart && !omitEnd && Inside(clip, x1, y1))
            paint(x1, y1, 255);
        return;
    }
    const bool xMajor = dx > ady;
    const int64_t D = xMajor ? dx : ady, d = xMajor ? ady : dx;
    const int64_t majorStart = xMajor ? x1 : y1, minorStart = xMajor ? y1 : x1;
    const int64_t majorDirection = xMajor ? 1 : (dy < 0 ? -1 : 1);
    const int64_t minorDirection = xMajor ? (dy < 0 ? -1 : 1) : 1;
    const int64_t majorLow = xMajor ? clip.x1 : clip.y1, majorHigh = xMajor ? clip.x2 : clip.y2;
    const int64_t minorLow = xMajor ? clip.y1 : clip.x1, minorHigh = xMajor ? clip.y2 : clip.x2;
    int64_t kFirst = majorDirection > 0 ? majorLow - majorStart : majorStart - majorHigh;
    int64_t kLast = majorDirection > 0 ? majorHigh - majorStart : majorStart - majorLow;
    kFirst = std::max<int64_t>(kFirst, 0);
    kLast = std::min<int64_t>(kLast, D);
    if (kFirst > kLast)
        return;
    // Step k has taken floor((2dk + D) / 2D) minor steps; e = -D + 2dk - 2D * that.
    const int64_t twoD = 2 * D;
    const __int128 progress = __int128(2 * d) * kFirst;
    const int64_t minorSteps = int64_t((progress + D) / twoD);
    const int64_t e = int64_t(progress - __int128(twoD) * minorSteps) - D;
    LineWalk walk;
    walk.minor = minorStart + minorDirection * minorSteps;
    walk.major = majorStart + majorDirection * kFirst;
    walk.t = e + twoD;
    const int shift = 63 + std::bit_width(uint64_t(twoD)) - 1;
    const uint64_t magic = uint64_t(((unsigned __int128)1 << shift) / uint64_t(twoD) +
                                    (((unsigned __int128)1 << shift) % uint64_t(twoD) != 0));
    const LineSteps steps{twoD,           D,     2 * d,    2 * d - twoD, majorDirection, minorDirection,
                          minorLow,       minorHigh, magic, shift - 64};
    // The end pixel is painted apart: its coverage is 255 and it has no neighbour.
    const int64_t walked = std::min(kLast, D - 1);
    int64_t k = kFirst;
    if (k == 0 && omitStart && walked >= 0) {
        walk.Advance(steps);  // the start is left out: its pixel alone, no neighbour (c = 0)
        ++k;
    }
    if (walked >= k) {
        // The minor coordinate at the last walked step, and whether the
        // walk with its neighbours stays inside the clip across.
        const int64_t lastMinor =
            minorStart + minorDirection * int64_t((__int128(2 * d) * walked + D) / twoD);
        const bool inside = std::min(walk.minor, lastMinor) - 1 >= minorLow &&
                            std::max(walk.minor, lastMinor) + 1 <= minorHigh;
        const int64_t count = walked - k + 1;
        if (xMajor)
            inside ? walk.Run<true, false>(steps, count, paint) : walk.Run<true, true>(steps, count, paint);
        else
            inside ? walk.Run<false, false>(steps, count, paint) : walk.Run<false, true>(steps, count, paint);
    }
    if (kLast == D && !omitEnd) {
        const int64_t endMinor = xMajor ? y2 : x2, endMajor = xMajor ? x2 : y2;
        if (endMinor >= minorLow && endMinor <= minorHigh) {
            if (xMajor)
                paint(endMajor, endMinor, 255);
            else
                paint(endMinor, endMajor, 255);
        }
    }
}

// Ends farther out than this are first cut to the square of this half-side;
// the square does not depend on the clip, so neither do the samples.
inline constexpr double kRealLineGuard = 2147483648.0;
// Added to the far end in the walk's stop test (a single-precision constant).
inline constexpr double kRealLineEndTolerance = double(1.2e-38f);

// The real anti-aliased line: samples one unit apart from one end, each
// spread bilinearly over the 2 x 2 pixels around it. The walk runs along x
// from the end with the smaller x, or, for a segment steeper than
// |ux| < 0.001, along y from the end with the smaller y; sample k is
// start + k * step, computed afresh. Returns the ends a sample lies on.
template <typename Paint>
uint32_t RealLine(const MRectT<int>& clip, double ax, double ay, double bx, double by, uint32_t omit, Paint& paint)
{
    if (!std::isfinite(ax) || !std::isfinite(ay) || !std::isfinite(bx) || !std::isfinite(by))
        return 0;
    MVector2DT<double> p1(ax, ay), p2(bx, by);
    uint32_t end1 = kLineFrom, end2 = kLineTo;  // which caller's end each point is (0: a cut end)
    if (p1.x > p2.x) {
        std::swap(p1, p2);
        std::swap(end1, end2);
    }
    const double farthest = std::max({std::fabs(p1.x), std::fabs(p1.y), std::fabs(p2.x), std::fabs(p2.y)});
    if (farthest > kRealLineGuard) {
        MVector2DT<double> c1 = p1, c2 = p2;
        if (!ClipLineToRect({-kRealLineGuard, -kRealLineGuard, kRealLineGuard, kRealLineGuard}, c1, c2))
            return 0;
        end1 = c1 == p1 ? end1 : 0;
        end2 = c2 == p2 ? end2 : 0;
        p1 = c1;
        p2 = c2;
        if (p1.x > p2.x) {  // a cut end may land a rounding past the other
            std::swap(p1, p2);
            std::swap(end1, end2);
        }
    }
    const double dx = p2.x - p1.x, dy = p2.y - p1.y;
    const double length = std::sqrt(dy * dy + dx * dx);
    double ux = 1.0, uy = dy;
    if (length != 0) {
        const double inverse = 1.0 / length;
        ux = dx * inverse;
        uy = dy * inverse;
    }
    const bool alongX = std::fabs(ux) >= 0.001;
    const bool fromP1 = alongX || p1.y <= p2.y;
    const MVector2DT<double> start = fromP1 ? p1 : p2, finish = fromP1 ? p2 : p1;
    const double stepX = fromP1 ? ux : -ux, stepY = fromP1 ? uy : -uy;
    const uint32_t startEnd = fromP1 ? end1 : end2, finishEnd = fromP1 ? end2 : end1;

    // Samples k = 0..last: the last one does not pass the far end.
    const double origin = alongX ? start.x : start.y, step = alongX ? stepX : stepY;
    const double limit = (alongX ? finish.x : finish.y) + kRealLineEndTolerance;
    // Inside the guard square the walk holds at most 2^32 / 0.001 samples;
    // anything else (a step that rounding turned) draws nothing.
    const double span = std::floor((limit - origin) / step);
    if (!(step > 0 && span >= 0 && span <= 1e13))
        return 0;
    int64_t last = int64_t(span);
    while (last > 0 && origin + double(last) * step > limit)
        --last;
    while (origin + double(last + 1) * step <= limit)
        ++last;
    const auto sampleX = [&](int64_t k) { return start.x + double(k) * stepX; };
    const auto sampleY = [&](int64_t k) { return start.y + double(k) * stepY; };
    const bool onFinish = std::fabs(sampleX(last) - finish.x) <= 1e-9 && std::fabs(sampleY(last) - finish.y) <= 1e-9;
    const uint32_t sampled = startEnd | (onFinish ? finishEnd : 0);
    const bool omitFirst = (omit & startEnd) != 0, omitLast = onFinish && (omit & finishEnd) != 0;
    if (clip.IsEmpty())
        return sampled;

    // The samples whose footprint can reach the clip: x in [left - 1, right
    // + 1) and y likewise, with a step to spare; each pixel is tested anyway.
    double kLow = 0, kHigh = double(last);
    const auto narrow = [&](double s, double v, double low, double high) {
        if (v == 0) {
            if (s < low || s >= high)
                kHigh = -1;
            return;
        }
        double a = (low - s) / v, b = (high - s) / v;
        if (a > b)
            std::swap(a, b);
        kLow = std::max(kLow, std::floor(a) - 1);
        kHigh = std::min(kHigh, std::ceil(b) + 1);
    };
    narrow(start.x, stepX, double(clip.x1) - 1, double(clip.x2) + 1);
    narrow(start.y, stepY, double(clip.y1) - 1, double(clip.y2) + 1);
    if (!(kLow <= kHigh))
        return sampled;
    for (int64_t k = int64_t(kLow); k <= int64_t(kHigh); ++k) {
        if ((k == 0 && omitFirst) || (k == last && omitLast))
            continue;
        const double cx = sampleX(k), cy = sampleY(k);
        const double left = std::floor(cx), top = std::floor(cy);
        const int64_t ix = int64_t(left), iy = int64_t(top);
        const double scaledX = (cx - left) * 255.0, scaledY = (cy - top) * 255.0;
        const uint32_t fx = uint32_t(int32_t(scaledX)) & 255, fy = uint32_t(int32_t(scaledY)) & 255;
        const auto plot = [&](int64_t x, int64_t y, uint32_t coverage) {
            if (coverage != 0 && Inside(clip, x, y))
                paint(x, y, coverage);
        };
        plot(ix + 1, iy + 1, ((fx + 1) * fy) >> 8);
        plot(ix + 1, iy, ((fx + 1) * (255 - fy)) >> 8);
        plot(ix, iy + 1, ((256 - fx) * fy) >> 8);
        plot(ix, iy, ((256 - fx) * (255 - fy)) >> 8);
    }
    return sampled;
}

// One column i of an arc of radius r: the circle crosses it at e = sqrt(r^2
// - i^2) (single precision); n is the first whole offset beyond it, the
// outer pixel, with coverage 255 - 255 * |n - e|; the inner pixel n - 1
// takes the rest.
struct ArcColumn {
    int32_t n;
    uint32_t outer;
};

inline ArcColumn ComputeArcColumn(int32_t r, int32_t i)
{
    const float e = std::sqrt(float(r * r - i * i));
    const int32_t n = int32_t(e + 1.0f);
    const float fraction = std::fabs(float(n) - e);
    const float scaled = 255.0f * fraction;  // apart, so no fused multiply-add changes it
    return {n, uint32_t(int32_t(255.0f - scaled))};
}

// The four quarter arcs around the corner centres (left, top, right,
// bottom of centres): one eighth of a circle column by column, every point
// (u, v) painted at (right + u, bottom + v), (right + u, top - v), (left - u,
// bottom + v) and (left - u, top - v), and its mirror (v, u) likewise. Each
// pixel once for r >= 1.
template <typename Paint>
void Arcs(const MRectT<int>& clip, const MRectT<int>& centres, int32_t r, Paint& paint)
{
    if (r < 1 || r > 46340 || clip.IsEmpty())
        return;
    const int64_t left = centres.x1, top = centres.y1, right = centres.x2, bottom = centres.y2;
    const auto four = [&](int64_t u, int64_t v, uint32_t coverage) {
        const int64_t xs[2] = {right + u, left - u};
        const int64_t ys[2] = {bottom + v, top - v};
        for (const int64_t x : xs)
            for (const int64_t y : ys)
                if (Inside(clip, x, y))
                    paint(x, y, coverage);
    };
    int32_t i = 1;
    ArcColumn column = ComputeArcColumn(r, i);
    while (column.n >= i + 2) {
        four(i, column.n, column.outer);
        four(column.n, i, column.outer);
        if (column.outer < 255) {
            four(i, column.n - 1, 255 - column.outer);
            four(column.n - 1, i, 255 - column.outer);
        }
        column = ComputeArcColumn(r, ++i);
    }
    four(i, column.n, column.outer);
    if (column.n > i) {
        four(column.n, i, column.outer);
        if (column.outer < 255)
            four(i, column.n - 1, 255 - column.outer);  // the diagonal pixel (i, i)
    }
}

}  // namespace MRasterWalk
