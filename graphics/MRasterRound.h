#pragma once

// The round shapes of the software rasteriser: the filled rounded rectangle,
// the circle outline and the filled circle. Full pixels go through the
// operation's fill run, anti-aliased pixels through its mask row with the
// coverage as mask byte, so every operation sees the same visits; the names
// of the form FillCircleOp<MColorOp::Add> are the per-operation entry points.
//
// Every pixel is combined at most once per call, and its coverage depends
// only on its place in the shape, never on the clip: a partial repaint leaves
// no seam. Positions are taken in 64 bits, so shapes far outside the image
// cannot wrap.

#include <cstdint>

#include "core/MGeometry.h"
#include "graphics/MBitmap.h"
#include "graphics/MColor.h"
#include "graphics/MRowKernels.h"

// The largest radius whose square fits a signed 32-bit integer; the circles
// draw nothing beyond it and the rounded rectangle rounds no further.
inline constexpr int32_t kMaxRoundRadius = 46340;

// The rectangle (inclusive) with quarter-circle corners of radius min(radius,
// half the width, half the height), their rims anti-aliased. A radius below 1
// (also through a side shorter than 3 pixels) fills the plain rectangle; a
// reversed rectangle draws nothing.
void FillRoundRectangle(const MRowKernels& kernels, MBitmap& target, MRectT<int> rect, int32_t radius,
                        const MColor& color);
// The anti-aliased outline: the four axis points, and in every column of each
// octant the pixel just outside and just inside the circle. A radius of 0 or
// below draws nothing.
void CircleOutline(const MRowKernels& kernels, MBitmap& target, MVector2DT<int> center, int32_t radius,
                   const MColor& color);
// The disc with an anti-aliased rim: the rows of half-width
// sqrt(r^2 - (|dy| - 0.5)^2) + 0.5, every pixel farther than r from the centre
// with its own coverage (falling to 0 at r + 1), the others full. A radius of
// 0 or below draws nothing.
void FillCircle(const MRowKernels& kernels, MBitmap& target, MVector2DT<int> center, int32_t radius,
                const MColor& color);

template <MColorOp Op>
inline void FillRoundRectangleOp(MBitmap& target, MRectT<int> rect, int32_t radius, const MColor& color)
{
    static_assert(IsDrawingColorOp(Op), "one routine per operation 1..16");
    FillRoundRectangle(*GetRowKernels(Op), target, rect, radius, color);
}

template <MColorOp Op>
inline void CircleOp(MBitmap& target, const MVector2DT<int>& center, int32_t radius, const MColor& color)
{
    static_assert(IsDrawingColorOp(Op), "one routine per operation 1..16");
    CircleOutline(*GetRowKernels(Op), target, center, radius, color);
}

template <MColorOp Op>
inline void FillCircleOp(MBitmap& target, const MVector2DT<int>& center, int32_t radius, const MColor& color)
{
    static_assert(IsDrawingColorOp(Op), "one routine per operation 1..16");
    FillCircle(*GetRowKernels(Op), target, center, radius, color);
}
