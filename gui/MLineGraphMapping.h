#pragma once
// How a line graph maps values to pixels: from its pixel rectangle and its
// value range, an offset, a scale and an origin per axis (y grows upward, so
// its scale is negative), with the inverse scale for the way back.

#include "core/MGeometry.h"

struct MLineGraphMapping {
    double xOffset = 0, xScale = 0, xInverseScale = 0, xOrigin = 0;
    double yOffset = 0, yScale = 0, yInverseScale = 0, yOrigin = 0;
    double xFactor = 1.0, yFactor = 1.0;
    // The normalised window shown.
    double xFrom = 0, xTo = 1, yFrom = 0, yTo = 1;

    double ToPixelX(double value) const { return (value + xOffset) * xScale + xOrigin; }
    double ToPixelY(double value) const { return (value + yOffset) * yScale + yOrigin; }
    double ToValueX(double pixel) const { return (pixel - xOrigin) * xInverseScale - xOffset; }
    double ToValueY(double pixel) const { return (pixel - yOrigin) * yInverseScale - yOffset; }
};

// The mapping of a pixel rectangle (left, top, right, bottom) and a value
// range. An empty range or rectangle (or one that gives no finite ratio)
// gets scale and inverse scale 0 on that axis: every value lands on the
// origin, never at an infinite or undefined pixel.
MLineGraphMapping MComputeLineGraphMapping(const MRectT<int>& pixels, double minX, double maxX, double minY,
                                           double maxY);
