/*
 * Builds the linear map from a line graph's value range to its pixel rectangle, one axis at a
 * time. Each axis gets an offset of minus its minimum, a scale and an inverse scale that are
 * guarded against zero, infinite and undefined ratios, and an origin at the left or the bottom
 * edge.
 */
#include "gui/MLineGraphMapping.h"

#include <cmath>

namespace {

// The ratio a / b, or 0 when it is not a finite number.
double FiniteRatioOrZero(double a, double b)
{
    if (b == 0.0)
        return 0.0;
    const double ratio = a / b;
    return std::isfinite(ratio) ? ratio : 0.0;
}

}  // namespace

MLineGraphMapping MComputeLineGraphMapping(const MRectT<int>& pixels, double minX, double maxX, double minY,
                                           double maxY)
{
    MLineGraphMapping mapping;
    const double left = pixels.x1, top = pixels.y1, right = pixels.x2, bottom = pixels.y2;
    const double xRange = maxX - minX, yRange = maxY - minY;
    // An axis is usable only when its value range is finite and nonzero and its pixel extent is
    // nonzero; otherwise both of its scales stay 0.
    const bool xUsable = xRange != 0.0 && right != left && std::isfinite(xRange);
    const bool yUsable = yRange != 0.0 && top != bottom && std::isfinite(yRange);
    mapping.xOffset = -minX;
    mapping.xScale = xUsable ? FiniteRatioOrZero(right - left, xRange) : 0.0;
    mapping.xInverseScale = xUsable ? FiniteRatioOrZero(xRange, right - left) : 0.0;
    mapping.xOrigin = left;
    mapping.yOffset = -minY;
    // For a normal rectangle, top minus bottom is negative. For example, y pixels 10 to 110 and
    // values 0 to 50 give a scale of -100 / 50 = -2, so the value 50 maps to 50 * -2 + 110 = 10,
    // the top edge.
    mapping.yScale = yUsable ? FiniteRatioOrZero(top - bottom, yRange) : 0.0;
    mapping.yInverseScale = yUsable ? FiniteRatioOrZero(yRange, top - bottom) : 0.0;
    mapping.yOrigin = bottom;
    return mapping;
}
