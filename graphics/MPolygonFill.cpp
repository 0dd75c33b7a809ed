#include "graphics/MPolygonFill.h"

#include <algorithm>
#include <cmath>

#include "graphics/MRaster.h"
#include "graphics/MHeldCoordinates.h"

namespace {

int CompareEdgeSlots(const void* a, const void* b, void*)
{
    return ComparePolygonEdges(*static_cast<const MPolygonEdge*>(a), *static_cast<const MPolygonEdge*>(b));
}

// The active edges of a row, as indices into the sorted edge list; inline up
// to the list's own inline size.
class ActiveEdges {
public:
    explicit ActiveEdges(int32_t capacity)
    {
        if (capacity > MPolygonEdgeList::kInlineEdges) {
            fOverflow.SetCount(capacity);
            fData = fOverflow.GetData();
        }
    }
    ActiveEdges(const ActiveEdges&) = delete;
    ActiveEdges& operator=(const ActiveEdges&) = delete;

    int32_t* fData = fInline;
    int32_t fCount = 0;

private:
    int32_t fInline[MPolygonEdgeList::kInlineEdges];
    MArray<int32_t> fOverflow;
};

int CompareActiveSlots(const void* a, const void* b, void* edges)
{
    const MPolygonEdge* list = static_cast<const MPolygonEdge*>(edges);
    const int64_t xa = list[*static_cast<const int32_t*>(a)].x, xb = list[*static_cast<const int32_t*>(b)].x;
    return (xa > xb) - (xa < xb);
}

uint64_t HeightOf(const MPolygonEdge& edge)
{
    return uint64_t(int64_t(edge.yBottom) - edge.yTop);
}

// The edge's x on row y (yTop <= y <= yBottom): xTop * 65536 plus
// (xBottom - xTop) * (y - yTop) * 65536 / (yBottom - yTop) truncated toward
// zero, formed as quotient and remainder so nothing overflows 64 bits.
void StartEdge(MPolygonEdge& edge, int64_t y)
{
    const uint64_t height = HeightOf(edge);
    const uint64_t k = uint64_t(y - edge.yTop);
    const int64_t dx = int64_t(edge.xBottom) - edge.xTop;
    const uint64_t span = uint64_t(dx < 0 ? -dx : dx) << 16;
    const uint64_t whole = span / height, rest = span % height;
    const uint64_t carried = rest * k;  // rest < height and k <= height, both below 2^32
    const uint64_t moved = whole * k + carried / height;
    edge.remainder = uint32_t(carried % height);
    edge.stepRemainder = uint32_t(rest);
    edge.stepWhole = dx < 0 ? -int64_t(whole) : int64_t(whole);
    edge.x = int64_t(edge.xTop) * 65536 + (dx < 0 ? -int64_t(moved) : int64_t(moved));
}

// The same x one row further down.
void StepEdge(MPolygonEdge& edge)
{
    const uint64_t height = HeightOf(edge);
    edge.x += edge.stepWhole;
    const uint64_t remainder = uint64_t(edge.remainder) + edge.stepRemainder;
    if (remainder >= height) {
        edge.remainder = uint32_t(remainder - height);
        edge.x += edge.xBottom < edge.xTop ? -1 : 1;
    } else {
        edge.remainder = uint32_t(remainder);
    }
}

// An edge counts half on the rows of its ends (each vertex is two halves)
// and whole between them.
int32_t WeightOn(const MPolygonEdge& edge, int64_t y)
{
    return (y == edge.yTop || y == edge.yBottom) ? edge.direction : 2 * edge.direction;
}

// The spans of one row under the non-zero winding rule.
class RowPainter {
public:
    RowPainter(const MRowKernels& kernels, uint32_t* row, const MRectT<int>& clip, uint32_t color)
        : fKernels(kernels), fRow(row), fClip(clip), fColor(color), fNext(clip.x1)
    {
    }

    void Paint(const MPolygonEdge* edges, const ActiveEdges& active, int64_t y)
    {
        int32_t sum = 0;
        int64_t open = 0;
        for (int32_t i = 0; i < active.fCount;) {
            // Edges at one position are taken together: where the winding
            // leaves 0 a span opens, where it comes back it closes, and a
            // group that leaves and comes back at once (a vertex the outline
            // turns at) is a span of its own position.
            const int64_t x = edges[active.fData[i]].x;
            int32_t group = 0;
            do
                group += WeightOn(edges[active.fData[i++]], y);
            while (i < active.fCount && edges[active.fData[i]].x == x);
            const int32_t after = sum + group;
            if (sum == 0 && after != 0)
                open = x;
            else if (after == 0 && !Span(sum == 0 ? x : open, x))
                return;
            sum = after;
        }
    }

private:
    // Columns from the first whole pixel at or right of from to the last at
    // or left of to, at least one, never left of what the row has painted.
    // False when the span starts right of the clip: the row is done.
    bool Span(int64_t from, int64_t to)
    {
        const int64_t start = std::max(fNext, (from + 65535) >> 16);
        if (start > fClip.x2)
            return false;
        int64_t end = to >> 16;
        if (end < fClip.x1)
            return true;
        end = std::max(std::min<int64_t>(end, fClip.x2), start);
        fKernels.fillRun(fRow + start, int32_t(end - start + 1), fColor);
        fNext = end + 1;
        return true;
    }

    const MRowKernels& fKernels;
    uint32_t* fRow;
    const MRectT<int>& fClip;
    uint32_t fColor;
    int64_t fNext;
};

// Real vertices are floored, not truncated: a shape moved across 0 keeps its
// pixels and does not jump by one.
int32_t FlooredHeld(double value)
{
    return int32_t(std::floor(std::clamp(value, double(INT32_MIN), double(INT32_MAX))));
}

MVector2DT<int> Moved(MVector2DT<double> point, MVector2DT<int> offset)
{
    return {FlooredHeld(double(offset.x) + point.x), FlooredHeld(double(offset.y) + point.y)};
}

template <typename Point>
void FillOutline(const MRowKernels& kernels, MBitmap& target, const MArray<Point>& points, MVector2DT<int> offset,
                 const MColor& color)
{
    const int32_t count = points.GetCount();
    if (count <= 0)
        return;
    MPolygonEdgeList edges;
    MVector2DT<int> previous = Moved(points[count - 1], offset);
    for (int32_t i = 0; i < count; ++i) {
        const MVector2DT<int> point = Moved(points[i], offset);
        edges.AddEdge(previous, point);
        previous = point;
    }
    FillSpans(kernels, target, edges, color);
}

}  // namespace

void MPolygonEdgeList::AddEdge(MVector2DT<int> from, MVector2DT<int> to)
{
    if (from.y == to.y)
        return;
    const bool down = to.y > from.y;
    const MVector2DT<int> top = down ? from : to, bottom = down ? to : from;
    const MPolygonEdge edge{int64_t(top.x) * 65536, top.x, top.y, bottom.x, bottom.y, down ? 1 : -1, 0, 0, 0};
    if (!fOverflowing && fCount == kInlineEdges) {
        fOverflow.ReservePow2(2 * kInlineEdges);
        for (const MPolygonEdge& kept : fInline)
            fOverflow.Add(kept);
        fOverflowing = true;
    }
    if (fOverflowing)
        fOverflow.Add(edge);
    else
        fInline[fCount] = edge;
    ++fCount;
}

int ComparePolygonEdges(const MPolygonEdge& a, const MPolygonEdge& b) noexcept
{
    if (a.yTop != b.yTop)
        return a.yTop < b.yTop ? -1 : 1;
    if (a.x != b.x)
        return a.x < b.x ? -1 : 1;
    if (a.xBottom != b.xBottom)
        return a.xBottom < b.xBottom ? -1 : 1;
    return (a.xTop > b.xTop) - (a.xTop < b.xTop);
}

void FillSpans(const MRowKernels& kernels, MBitmap& target, MPolygonEdgeList& list, const MColor& color)
{
    const int32_t count = list.GetCount();
    const MRasterSurface surface = SurfaceOf(target);
    if (count == 0 || !surface.pixels || surface.clip.IsEmpty())
        return;
    const MRectT<int>& clip = surface.clip;
    MPolygonEdge* edges = list.GetData();
    MArrayAlgorithms::QuickSort(edges, sizeof(MPolygonEdge), 0, count - 1, &CompareEdgeSlots, nullptr);
    int64_t lastRow = edges[0].yBottom;
    for (int32_t i = 1; i < count; ++i)
        lastRow = std::max<int64_t>(lastRow, edges[i].yBottom);
    lastRow = std::min<int64_t>(lastRow, clip.y2);
    int64_t y = std::max(edges[0].yTop, clip.y1);
    if (y > lastRow)
        return;
    ActiveEdges active(count);
    const uint32_t word = color.ToWord();
    int32_t next = 0;
    for (;;) {
        // Edges reaching row y join, their x computed for it; edges that
        // ended above it (all of them, for a first row inside the clip) are
        // passed by.
        for (; next < count && edges[next].yTop <= y; ++next) {
            if (edges[next].yBottom >= y) {
                StartEdge(edges[next], y);
                active.fData[active.fCount++] = next;
            }
        }
        if (active.fCount == 0) {
            // Rows between separate outlines hold nothing.
            if (next == count || edges[next].yTop > lastRow)
                return;
            y = edges[next].yTop;
            continue;
        }
        MArrayAlgorithms::BubbleSort(active.fData, sizeof(int32_t), active.fCount, &CompareActiveSlots, edges);
        RowPainter(kernels, target.GetRow(int32_t(y)), clip, word).Paint(edges, active, y);
        if (y == lastRow)
            return;
        int32_t kept = 0;
        for (int32_t i = 0; i < active.fCount; ++i) {
            MPolygonEdge& edge = edges[active.fData[i]];
            if (edge.yBottom > y) {
                StepEdge(edge);
                active.fData[kept++] = active.fData[i];
            }
        }
        active.fCount = kept;
        ++y;
    }
}

void FillTriangle(const MRowKernels& kernels, MBitmap& target, MVector2DT<int> a, MVector2DT<int> b,
                  MVector2DT<int> c, const MColor& color)
{
    MPolygonEdgeList edges;
    edges.AddEdge(c, a);
    edges.AddEdge(a, b);
    edges.AddEdge(b, c);
    FillSpans(kernels, target, edges, color);
}

void FillPolygon(const MRowKernels& kernels, MBitmap& target, const MArray<MVector2DT<int>>& points,
                 MVector2DT<int> offset, const MColor& color)
{
    FillOutline(kernels, target, points, offset, color);
}

void FillPolygonF(const MRowKernels& kernels, MBitmap& target, const MArray<MVector2DT<double>>& points,
                  MVector2DT<int> offset, const MColor& color)
{
    for (const MVector2DT<double>& point : points)
        if (!std::isfinite(point.x) || !std::isfinite(point.y))
            return;
    FillOutline(kernels, target, points, offset, color);
}
