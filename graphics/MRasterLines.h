#pragma once

// The lines of the software rasteriser: anti-aliased segments between whole
// pixels and between real points, the pen-based forms and the polylines.
// Each is one function over the operation's kernel table (the walk itself
// is the table's walker); the names of the form LineOp<MColorOp::Add> are
// the per-operation entry points.
//
// A line's pixels do not depend on the clip: the walk is that of the whole
// segment, and only its visible steps are painted.

#include "core/MArray.h"
#include "core/MGeometry.h"
#include "graphics/MBitmap.h"
#include "graphics/MColor.h"
#include "graphics/MRowKernels.h"

// The integer line from p1 to p2, both end pixels at full coverage; p1 to p2
// and p2 to p1 paint alike.
void DrawLine(const MRowKernels& kernels, MBitmap& target, MVector2DT<int> p1, MVector2DT<int> p2,
              const MColor& color);
// From the integer pen to the point, then the pen moves there (also when
// nothing was visible); nothing at all when the point is the pen.
void DrawLineTo(const MRowKernels& kernels, MBitmap& target, MVector2DT<int> point, const MColor& color);

// The real line from p1 to p2; nothing for an end that is not finite.
void DrawLineF(const MRowKernels& kernels, MBitmap& target, MVector2DT<double> p1, MVector2DT<double> p2,
               const MColor& color);
// From the real pen to the point, then the pen moves there; nothing at all
// when the point lies within 1e-20 of the pen in both coordinates.
void DrawLineToF(const MRowKernels& kernels, MBitmap& target, MVector2DT<double> point, const MColor& color);

// The pen is set to the first point plus the offset and a line is drawn to
// each further point plus the offset; the pen stays on the last one. A
// vertex is combined once: a segment leaves out the end pixel (or sample)
// that the segment before painted, and a segment coming back to the first
// point leaves out that point. An empty list draws nothing and leaves the
// pen. Integer sums beyond the 32-bit range are held at its limits.
void DrawPolyLine(const MRowKernels& kernels, MBitmap& target, const MArray<MVector2DT<int>>& points,
                  MVector2DT<int> offset, const MColor& color);
void DrawPolyLineF(const MRowKernels& kernels, MBitmap& target, const MArray<MVector2DT<double>>& points,
                   MVector2DT<int> offset, const MColor& color);

template <MColorOp Op>
inline void LineOp(MBitmap& target, MVector2DT<int> p1, MVector2DT<int> p2, const MColor& color)
{
    static_assert(IsDrawingColorOp(Op), "one routine per operation 1..16");
    DrawLine(*GetRowKernels(Op), target, p1, p2, color);
}

template <MColorOp Op>
inline void LineToOp(MBitmap& target, MVector2DT<int> point, const MColor& color)
{
    static_assert(IsDrawingColorOp(Op), "one routine per operation 1..16");
    DrawLineTo(*GetRowKernels(Op), target, point, color);
}

template <MColorOp Op>
inline void LineFOp(MBitmap& target, const MColor& color, double x1, double y1, double x2, double y2)
{
    static_assert(IsDrawingColorOp(Op), "one routine per operation 1..16");
    DrawLineF(*GetRowKernels(Op), target, {x1, y1}, {x2, y2}, color);
}

template <MColorOp Op>
inline void LineToFOp(MBitmap& target, MVector2DT<double> point, const MColor& color)
{
    static_assert(IsDrawingColorOp(Op), "one routine per operation 1..16");
    DrawLineToF(*GetRowKernels(Op), target, point, color);
}

template <MColorOp Op>
inline void PolyLineOp(MBitmap& target, const MArray<MVector2DT<int>>& points, MVector2DT<int> offset,
                       const MColor& color)
{
    static_assert(IsDrawingColorOp(Op), "one routine per operation 1..16");
    DrawPolyLine(*GetRowKernels(Op), target, points, offset, color);
}

template <MColorOp Op>
inline void PolyLineFOp(MBitmap& target, const MArray<MVector2DT<double>>& points, MVector2DT<int> offset,
                        const MColor& color)
{
    static_assert(IsDrawingColorOp(Op), "one routine per operation 1..16");
    DrawPolyLineF(*GetRowKernels(Op), target, points, offset, color);
}
