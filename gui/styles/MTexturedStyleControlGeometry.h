#pragma once
// The small geometry rules of the textured style's control painting: the
// window's resize grip, a check box's mark, a tree's expander and the
// luminance that picks black or white over a colour.

#include <cstdint>

#include "core/MGeometry.h"
#include "graphics/MColor.h"

namespace MTexturedStyleControlGeometry {

// (red x 19595 + green x 38469 + blue x 7471) >> 16: 0.299, 0.587 and 0.114
// in 16-bit fixed point.
int32_t Luminance(const MColor& color);

struct GripTriangle {
    MVector2DT<int> a, b, c;
};
// The grip in the corner (the window's bottom-right pixel): legs of
// d - g pixels, g = max(2, line width + 1), d = max(g + 4, the smaller border).
GripTriangle ComputeGrip(int32_t lineWidth, int32_t borderX, int32_t borderY, MVector2DT<int> corner);

// Where a check box's mark goes: centred under the "on" mark's width past
// the border, vertically centred in the box's height.
MRectT<int> CheckMarkRect(int32_t onWidth, int32_t borderX, MVector2DT<int> mark, int32_t height);

struct ExpanderGeometry {
    MVector2DT<int> centre;
    int32_t radius = 0;
    MVector2DT<int> horizontal; // the cross's x range
    MVector2DT<int> vertical;   // the cross's y range
};
ExpanderGeometry ComputeExpander(const MRectT<int>& rect, int32_t crossOffset);

}  // namespace MTexturedStyleControlGeometry
