#pragma once
// The shapes our style art is drawn from: a shape tells whether a point lies
// inside, and a mask samples its coverage. Icons, cursors and element images
// are unions, differences and placements of these.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "graphics/MAlphaMask.h"

namespace MStyleArt {

// A shape: whether a point (pixel units, y down) lies inside.
using ArtShape = std::function<bool(double x, double y)>;

// Coverage of the shape, sampled two by two in each pixel.
inline std::unique_ptr<MAlphaMask> ArtMask(int32_t width, int32_t height, const ArtShape& shape)
{
    auto owned = std::make_unique<MAlphaMask>();
    MAlphaMask& mask = *owned;
    mask.SetSize({width, height});
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            int32_t hits = 0;
            for (int32_t sy = 0; sy < 2; ++sy)
                for (int32_t sx = 0; sx < 2; ++sx)
                    hits += shape(x + (sx + 0.5) / 2.0, y + (sy + 0.5) / 2.0) ? 1 : 0;
            mask.GetRow(y)[x] = uint8_t(hits * 255 / 4);
        }
    }
    return owned;
}

inline double SegmentDistance(double x, double y, double x0, double y0, double x1, double y1)
{
    const double dx = x1 - x0, dy = y1 - y0;
    const double length = dx * dx + dy * dy;
    const double t = length > 0 ? std::clamp(((x - x0) * dx + (y - y0) * dy) / length, 0.0, 1.0) : 0.0;
    return std::hypot(x - (x0 + t * dx), y - (y0 + t * dy));
}

inline ArtShape ArtStroke(double x0, double y0, double x1, double y1, double width)
{
    return [=](double x, double y) { return SegmentDistance(x, y, x0, y0, x1, y1) <= width / 2; };
}

inline ArtShape ArtUnion(std::initializer_list<ArtShape> parts)
{
    std::vector<ArtShape> all(parts);
    return [all](double x, double y) {
        for (const ArtShape& part : all)
            if (part(x, y))
                return true;
        return false;
    };
}

// A polygon's inside by the even-odd rule.
inline ArtShape ArtPolygon(std::vector<std::pair<double, double>> points)
{
    return [points](double x, double y) {
        bool inside = false;
        for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
            const auto [xi, yi] = points[i];
            const auto [xj, yj] = points[j];
            if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi)
                inside = !inside;
        }
        return inside;
    };
}

inline ArtShape ArtRing(double cx, double cy, double radius, double width)
{
    return [=](double x, double y) { return std::fabs(std::hypot(x - cx, y - cy) - radius) <= width / 2; };
}

inline ArtShape ArtDisc(double cx, double cy, double radius)
{
    return [=](double x, double y) { return std::hypot(x - cx, y - cy) <= radius; };
}

inline ArtShape ArtBox(double x0, double y0, double x1, double y1)
{
    return [=](double x, double y) { return x >= x0 && x <= x1 && y >= y0 && y <= y1; };
}

// A triangle pointing in a direction (0 right, 1 down, 2 left, 3 up) within the square of side s.
inline ArtShape ArtTriangle(double s, int32_t direction)
{
    return [=](double x, double y) {
        double u = x / s, v = y / s; // turn the point back to "right"
        for (int32_t i = 0; i < direction; ++i) {
            const double t = u;
            u = v;
            v = 1.0 - t;
        }
        return u >= 0.25 && u <= 0.8 && std::fabs(v - 0.5) <= (0.8 - u) * 0.85;
    };
}

// A chevron of the given stroke in the square of side s.
inline ArtShape ArtChevron(double s, int32_t direction, double width)
{
    const double a = 0.3 * s, b = 0.7 * s, m = 0.5 * s;
    switch (direction) {
    case 0: return ArtUnion({ArtStroke(a, 0.2 * s, b, m, width), ArtStroke(b, m, a, 0.8 * s, width)});
    case 1: return ArtUnion({ArtStroke(0.2 * s, a, m, b, width), ArtStroke(m, b, 0.8 * s, a, width)});
    case 2: return ArtUnion({ArtStroke(b, 0.2 * s, a, m, width), ArtStroke(a, m, b, 0.8 * s, width)});
    default: return ArtUnion({ArtStroke(0.2 * s, b, m, a, width), ArtStroke(m, a, 0.8 * s, b, width)});
    }
}

// The icon of a standard icon index at a side length in pixels.
std::unique_ptr<MAlphaMask> ArtIcon(int32_t index, int32_t side);

}  // namespace MStyleArt
