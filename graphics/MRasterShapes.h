#pragma once

// The round shapes of the software rasteriser: rounded-rectangle outline and
// fill, circle outline and filled circle. Straight parts go through the
// operation's fill run, anti-aliased edge pixels through its mask row (the
// coverage as mask byte) and the arcs of the outlines through its arc
// walker; the names of the form CircleOp<MColorOp::Add> are the
// per-operation entry points.
//
// Every pixel is combined at most once per call, and its coverage depends
// only on its place in the shape, never on the clip. Radii above 46340
// (whose squares leave the 32-bit range) draw nothing.

#include "core/MGeometry.h"
#include "graphics/MBitmap.h"
#include "graphics/MColor.h"
#include "graphics/MRowKernels.h"

// The largest radius the shapes draw.
inline constexpr int32_t kMaxShapeRadius = 46340;

// The one-pixel outline with quarter-circle corners of radius min(radius,
// half the width, half the height) (sides ordered first, as the plain
// outline does); a radius of 0 or below is the plain outline.
void RoundRectangleOutline(const MRowKernels& kernels, MBitmap& target, MRectT<int> rect, int32_t radius,
                           const MColor& color);
template <MColorOp Op>
inline void RoundRectangleOp(MBitmap& target, MRectT<int> rect, int32_t radius, const MColor& color)
{
    static_assert(IsDrawingColorOp(Op), "one routine per operation 1..16");
    RoundRectangleOutline(*GetRowKernels(Op), target, rect, radius, color);
}
