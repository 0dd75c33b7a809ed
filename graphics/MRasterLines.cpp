/*
 * Draws the integer and real lines by handing each segment to the kernel table's walker (line for
 * whole pixels, lineF for real points), once SurfaceOf shows the target has pixels. Overloads on
 * the point type let one polyline template serve both kinds: MovedPoint, SamePoint, Walk, PenOf
 * and SetPen each pick the integer or real form. The shared state is the pen held in the target:
 * the To forms and the polylines start a segment there and then move it to the segment's end, even
 * when nothing was painted.
 */
#include "graphics/MRasterLines.h"

#include <cmath>

#include "graphics/MHeldCoordinates.h"
#include "graphics/MRaster.h"

namespace {

// The walkers take integer and real points alike.
MVector2DT<int> MovedPoint(MVector2DT<int> point, MVector2DT<int> offset)
{
    return Moved(point, offset);
}

// The offset is added in double, so a real point is moved without being rounded.
MVector2DT<double> MovedPoint(MVector2DT<double> point, MVector2DT<int> offset)
{
    return {double(offset.x) + point.x, double(offset.y) + point.y};
}

// The real pen counts as reached within 1e-20 on both axes; SamePoint relies on this, so a
// polyline skips such a point just as DrawLineToF does.
bool NearPen(MVector2DT<double> pen, MVector2DT<double> point)
{
    return std::fabs(pen.x - point.x) < 1e-20 && std::fabs(pen.y - point.y) < 1e-20;
}

bool SamePoint(MVector2DT<int> a, MVector2DT<int> b)
{
    return a == b;
}

bool SamePoint(MVector2DT<double> a, MVector2DT<double> b)
{
    return NearPen(a, b);
}

uint32_t Walk(const MRowKernels& kernels, const MRasterSurface& surface, MVector2DT<int> from, MVector2DT<int> to,
              uint32_t color, uint32_t omit)
{
    return kernels.line(surface, from.x, from.y, to.x, to.y, color, omit);
}

uint32_t Walk(const MRowKernels& kernels, const MRasterSurface& surface, MVector2DT<double> from,
              MVector2DT<double> to, uint32_t color, uint32_t omit)
{
    return kernels.lineF(surface, from.x, from.y, to.x, to.y, color, omit);
}

// The unused pointer only picks the overload by point type; WalkPolyLine passes a null Point*.
MVector2DT<int> PenOf(const MBitmap& target, MVector2DT<int>*) { return target.GetPen(); }
MVector2DT<double> PenOf(const MBitmap& target, MVector2DT<double>*) { return target.GetPenF(); }
void SetPen(MBitmap& target, MVector2DT<int> pen) { target.SetPen(pen); }
void SetPen(MBitmap& target, MVector2DT<double> pen) { target.SetPenF(pen); }

// Both polylines: a segment to each point that is not the pen, leaving out
// an end that the polyline has already combined.
template <typename Point>
void WalkPolyLine(const MRowKernels& kernels, MBitmap& target, const MArray<Point>& points, MVector2DT<int> offset,
                  const MColor& color)
{
    const int32_t count = points.GetCount();
    if (count <= 0)
        return;
    const MRasterSurface surface = SurfaceOf(target);
    const uint32_t word = color.ToWord();
    const Point first = MovedPoint(points[0], offset);
    SetPen(target, first);
    bool drawn = false;          // a segment has been walked
    bool penCovered = false;     // the pen lies on an end the segment before painted
    bool firstCovered = false;   // the first point has been painted
    for (int32_t i = 1; i < count; ++i) {
        const Point point = MovedPoint(points[i], offset);
        const Point pen = PenOf(target, static_cast<Point*>(nullptr));
        if (SamePoint(pen, point))
            continue;
        // The walker's result tells which ends it painted. For points A, B, C: A to B reports
        // kLineTo, so B to C walks with kLineFrom and B is combined once.
        uint32_t omit = penCovered ? kLineFrom : 0;
        // Coming back to the first point leaves it out only if the first walked segment really
        // painted it.
        if (firstCovered && SamePoint(point, first))
            omit |= kLineTo;
        // With no pixels nothing is walked and covered is 0, yet the pen below still moves.
        const uint32_t covered = surface.pixels ? Walk(kernels, surface, pen, point, word, omit) : 0;
        // Only the first walked segment sets firstCovered, from its start bit.
        if (!drawn)
            firstCovered = (covered & kLineFrom) != 0;
        drawn = true;
        penCovered = (covered & kLineTo) != 0;
        SetPen(target, point);
    }
}

}  // namespace

void DrawLine(const MRowKernels& kernels, MBitmap& target, MVector2DT<int> p1, MVector2DT<int> p2,
              const MColor& color)
{
    const MRasterSurface surface = SurfaceOf(target);
    // An omit of 0 paints both end pixels.
    if (surface.pixels)
        kernels.line(surface, p1.x, p1.y, p2.x, p2.y, color.ToWord(), 0);
}

void DrawLineTo(const MRowKernels& kernels, MBitmap& target, MVector2DT<int> point, const MColor& color)
{
    const MVector2DT<int> pen = target.GetPen();
    // A point equal to the pen draws nothing and leaves the pen where it is.
    if (point == pen)
        return;
    DrawLine(kernels, target, pen, point, color);
    target.SetPen(point);
}

void DrawLineF(const MRowKernels& kernels, MBitmap& target, MVector2DT<double> p1, MVector2DT<double> p2,
               const MColor& color)
{
    const MRasterSurface surface = SurfaceOf(target);
    if (surface.pixels)
        kernels.lineF(surface, p1.x, p1.y, p2.x, p2.y, color.ToWord(), 0);
}

void DrawLineToF(const MRowKernels& kernels, MBitmap& target, MVector2DT<double> point, const MColor& color)
{
    const MVector2DT<double> pen = target.GetPenF();
    if (NearPen(pen, point))
        return;
    // A point that is not finite draws nothing; the pen still takes it, so
    // the next segment (from it) draws nothing either: a gap, not a bridge.
    DrawLineF(kernels, target, pen, point, color);
    target.SetPenF(point);
}

void DrawPolyLine(const MRowKernels& kernels, MBitmap& target, const MArray<MVector2DT<int>>& points,
                  MVector2DT<int> offset, const MColor& color)
{
    WalkPolyLine(kernels, target, points, offset, color);
}

void DrawPolyLineF(const MRowKernels& kernels, MBitmap& target, const MArray<MVector2DT<double>>& points,
                   MVector2DT<int> offset, const MColor& color)
{
    WalkPolyLine(kernels, target, points, offset, color);
}
