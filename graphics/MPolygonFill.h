#pragma once

// Filled polygons of the software rasteriser: the edge list of an outline,
// the scan-line span fill (non-zero winding, aliased, both ends of every
// span included) and the filled triangle and polygons built on it. The span
// fill paints through the operation's fill run, one call per span; the
// names of the form FillPolygonOp<MColorOp::Add> are the per-operation entry
// points.
//
// A pixel is filled when its own position lies inside the outline or on it
// (to 1/65536 of a pixel); no pixel is combined twice in one fill.

#include <cstdint>

#include "core/MArray.h"
#include "core/MGeometry.h"
#include "graphics/MBitmap.h"
#include "graphics/MColor.h"
#include "graphics/MRowKernels.h"

// One edge of an outline that is not horizontal. A plain record (the list
// holds a thousand of them without initialising any).
struct MPolygonEdge {
    int64_t x;                 // 16.16 position on the row being filled (xTop * 65536 when built)
    int32_t xTop, yTop;        // the end with the smaller y
    int32_t xBottom, yBottom;  // yBottom > yTop
    int32_t direction;         // +1 when the outline runs down the edge, -1 up
    // The fill's stepping from row to row: x moves by stepWhole and the
    // remainder of |xBottom - xTop| * 65536 / (yBottom - yTop) carries, so
    // every row's x is exact without a division.
    uint32_t remainder;
    uint32_t stepRemainder;
    int64_t stepWhole;
};

// The edges of one or more closed outlines. Up to kInlineEdges edges live in
// the list itself, so an outline of up to 1,024 sides is filled without any
// allocation; longer lists move to a growable array.
class MPolygonEdgeList {
public:
    static constexpr int32_t kInlineEdges = 1024;

    MPolygonEdgeList() noexcept {}
    MPolygonEdgeList(const MPolygonEdgeList&) = delete;
    MPolygonEdgeList& operator=(const MPolygonEdgeList&) = delete;

    // The edge of the outline from one vertex to the next; none when both
    // lie on one row. May throw "Out of memory." past the inline edges.
    void AddEdge(MVector2DT<int> from, MVector2DT<int> to);

    int32_t GetCount() const noexcept { return fCount; }
    MPolygonEdge* GetData() noexcept { return fOverflowing ? fOverflow.GetData() : fInline; }
    MPolygonEdge& operator[](int32_t index) noexcept { return GetData()[index]; }

private:
    MPolygonEdge fInline[kInlineEdges];
    MArray<MPolygonEdge> fOverflow;
    int32_t fCount = 0;
    bool fOverflowing = false;
};

// The edge order of the fill: by yTop, then x, then xBottom, then xTop.
int ComparePolygonEdges(const MPolygonEdge& a, const MPolygonEdge& b) noexcept;

// Fills the outlines of the list row by row (the list is sorted in place).
// The fill starts at the first visible row, each edge's x computed there
// directly, and stops after the last: shapes reaching far beyond the clip
// cost nothing for the rows outside it. Edges that meet at one position of
// a row are taken together, so their order never decides anything.
void FillSpans(const MRowKernels& kernels, MBitmap& target, MPolygonEdgeList& edges, const MColor& color);

// The triangle of three corners, in any order.
void FillTriangle(const MRowKernels& kernels, MBitmap& target, MVector2DT<int> a, MVector2DT<int> b,
                  MVector2DT<int> c, const MColor& color);
// The polygon of the points plus the offset, closed from the last point back
// to the first; sums beyond the 32-bit range are held at its limits.
void FillPolygon(const MRowKernels& kernels, MBitmap& target, const MArray<MVector2DT<int>>& points,
                 MVector2DT<int> offset, const MColor& color);
// The same for real points: each vertex is offset plus point, floored (held
// inside the 32-bit range first). A point that is not finite draws nothing.
void FillPolygonF(const MRowKernels& kernels, MBitmap& target, const MArray<MVector2DT<double>>& points,
                  MVector2DT<int> offset, const MColor& color);

template <MColorOp Op>
inline void FillSpansOp(MBitmap& target, MPolygonEdgeList& edges, const MColor& color)
{
    static_assert(IsDrawingColorOp(Op), "one routine per operation 1..16");
    FillSpans(*GetRowKernels(Op), target, edges, color);
}

template <MColorOp Op>
inline void FillTriangleOp(MBitmap& target, const MVector2DT<int> corners[3], const MColor& color)
{
    static_assert(IsDrawingColorOp(Op), "one routine per operation 1..16");
    FillTriangle(*GetRowKernels(Op), target, corners[0], corners[1], corners[2], color);
}

template <MColorOp Op>
inline void FillPolygonOp(MBitmap& target, const MArray<MVector2DT<int>>& points, MVector2DT<int> offset,
                          const MColor& color)
{
    static_assert(IsDrawingColorOp(Op), "one routine per operation 1..16");
    FillPolygon(*GetRowKernels(Op), target, points, offset, color);
}

template <MColorOp Op>
inline void FillPolygonFOp(MBitmap& target, const MArray<MVector2DT<double>>& points, MVector2DT<int> offset,
                           const MColor& color)
{
    static_assert(IsDrawingColorOp(Op), "one routine per operation 1..16");
    FillPolygonF(*GetRowKernels(Op), target, points, offset, color);
}
