/*
 * Turns an envelope into an ordered list of items, each covering x up to its end and able to give
 * values and slopes. BuildItems lays out a leading constant up to the first point, one segment per
 * pair of points and a trailing constant. It fills the "Smooth" segments afterwards from their
 * neighbours, and SmoothCorners then cuts items short at each smoothed point and inserts corner
 * items. Evaluation keeps a cursor (fSegmentIndex, fPosition) that AdvanceTo only moves forward,
 * so reading back in x needs FindSegmentBackward first. Render and FindSegmentForward then
 * continue from where the cursor stands.
 */
#include "dsp/MEnvelopeComputer.h"

#include "core/MException.h"
#include "dsp/MEnvelope.h"
#include "dsp/MEnvelopeItems.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace {

using Item = MEnvelopeComputer::Item;

// A "Smooth" segment waits for its neighbours' items: its slot holds null
// until the rest of the curve is built.
struct DeferredSmooth {
    int32_t slot;
    uint32_t type;
    MCurvePoint previous, p, q, next;
};

MCurvePoint At(const MEnvelopePoint& point)
{
    return {point.x, point.y};
}

// The item of segment P..Q by P's type (the order of the checks matters).
Item* MakeSegment(const MEnvelopePoint& point, const MEnvelopePoint& nextPoint)
{
    const MCurvePoint p = At(point);
    const MCurvePoint q = At(nextPoint);
    const double c = point.c;
    // A vertical step (width at most 1e-8) becomes a constant holding P's y up to Q's x, whatever
    // the type.
    if (std::fabs(q.x - p.x) <= 1e-8)
        return new MEnvelopeComputer::ItemConstant(q.x, p.y);
    // The periodic shapes are chosen before the flat check because they take their shape from c
    // even when p.y equals q.y.
    switch (point.type) {
    case PointTypeStairs:
        // Fewer than two stairs give a single step, so the segment holds P's y.
        if (PeriodicShapeCount(c) < 2)
            return new MEnvelopeComputer::ItemConstant(q.x, p.y);
        return new MEnvelopeComputer::ItemStairs(p, q, c);
    case PointTypePulses: return new MEnvelopeComputer::ItemPulses(p, q, c);
    case PointTypeSaw: return new MEnvelopeComputer::ItemSaw(p, q, c);
    case PointTypeTriangles: return new MEnvelopeComputer::ItemTriangles(p, q, c);
    case PointTypeSines: return new MEnvelopeComputer::ItemSines(p, q, c);
    default: break;
    }
    if (std::fabs(p.y - q.y) < 1e-20)
        return new MEnvelopeComputer::ItemConstant(q.x, p.y);
    // cx and c in -1 .. 1 map to a fraction (1 + v) / 2 of the segment: 0 places the control at
    // the midpoint, and c = 0.5 places it 75% of the way up the rise.
    const MCurvePoint control{p.x + (1 + point.cx) / 2 * (q.x - p.x), p.y + (1 + c) / 2 * (q.y - p.y)};
    // Free 1 with a horizontal offset is a Bezier even at c = 0, before the linear shortcut below.
    if (point.type == PointTypeFree1 && std::fabs(point.cx) >= 1e-20)
        return new MEnvelopeComputer::ItemBezier(p, control, q);
    if (std::fabs(c) < 1e-20)
        return new MEnvelopeComputer::ItemLinear(p, q);
    switch (point.type) {
    case PointTypeMode1: return new MEnvelopeComputer::ItemQuadratic(p, q, c);
    case PointTypeMode2: return new MEnvelopeComputer::ItemFourthOrder(p, q, c);
    case PointTypeMode3: return new MEnvelopeComputer::ItemExponencial(p, q, c);
    case PointTypeFree1: return new MEnvelopeComputer::ItemBezier(p, control, q);
    case PointTypeDouble1: return new MEnvelopeComputer::ItemDouble(p, q, c);
    // Smooth types never reach this switch: wider ones are deferred by BuildItems and narrow ones
    // returned a constant above. Any other type value throws.
    default: MThrow("Invalid control point type.");
    }
}

// The averaged slope at a point of "Smooth 2", 0 at peaks, ends and jumps.
double NeighbourSlope(MCurvePoint before, MCurvePoint at, MCurvePoint after)
{
    // The slope is the mean of the two chord slopes: (0,0), (1,1), (2,3) give (1 + 2) / 2 = 1.5.
    // It is 0 at an end, where the clamped neighbour equals the point, and when the point is not
    // above the lower neighbour.
    if (std::fabs(before.x - at.x) >= 1e-6 && std::fabs(at.x - after.x) >= 1e-6 &&
        std::min(before.y, after.y) < at.y - 1e-20)
        return ((at.y - before.y) / (at.x - before.x) + (after.y - at.y) / (after.x - at.x)) / 2;
    return 0;
}

} // namespace

MEnvelopeComputer::MEnvelopeComputer(const MEnvelope& envelope)
{
    try {
        Build(envelope);
    } catch (...) {
        // A throwing constructor never runs the destructor, so the items left by Build are
        // released here.
        Clear();
        throw;
    }
}

MEnvelopeComputer::~MEnvelopeComputer()
{
    Clear();
}

void MEnvelopeComputer::Clear() noexcept
{
    fItems.ClearPointerArray(false, true);
}

void MEnvelopeComputer::AssignCursor(const MEnvelopeComputer& other) noexcept
{
    fPosition = other.fPosition;
    fSegmentIndex = other.fSegmentIndex;
    fMinX = other.fMinX;
    fMaxX = other.fMaxX;
}

// The cursor is copied before the items are replaced; the other computer's null slots are kept as
// null.
MEnvelopeComputer& MEnvelopeComputer::Assign(const MEnvelopeComputer& other)
{
    if (this == &other)
        return *this;
    AssignCursor(other);
    Clear();
    fItems.ReservePow2(other.fItems.GetCount());
    for (const Item* item : other.fItems)
        fItems.Add(item ? item->Clone() : nullptr);
    return *this;
}

void MEnvelopeComputer::Build(const MEnvelope& envelope)
{
    try {
        BuildItems(envelope);
    } catch (...) {
        // A half-built list has empty slots and no final item; what is left
        // is the empty envelope's constant, safe to evaluate.
        Clear();
        // The fallback item repeats the empty-envelope case of BuildItems before the exception
        // goes on.
        fItems.Add(new ItemConstant(kLastEnd, (envelope.minY + envelope.maxY) / 2));
        throw;
    }
}

void MEnvelopeComputer::BuildItems(const MEnvelope& envelope)
{
    fSegmentIndex = 0;
    Clear();
    fMinX = envelope.minX;
    fMaxX = envelope.maxX;
    fPosition = fMinX;
    const int32_t count = envelope.GetCount();
    // The list is reserved first, so no Add below can fail and lose an item.
    fItems.ReservePow2(count + 1);
    if (count == 0) {
        fItems.Add(new ItemConstant(kLastEnd, (envelope.minY + envelope.maxY) / 2));
        return;
    }
    if (count == 1) {
        fItems.Add(new ItemConstant(kLastEnd, envelope[0].y));
        return;
    }
    MArray<DeferredSmooth> deferred;
    // The leading constant ends at the first point's x, so fItems[i + 1] is the segment that
    // starts at point i.
    fItems.Add(new ItemConstant(envelope[0].x, envelope[0].y));
    for (int32_t i = 0; i + 1 < count; ++i) {
        const MEnvelopePoint& p = envelope[i];
        const MEnvelopePoint& q = envelope[i + 1];
        if (std::fabs(q.x - p.x) > 1e-8 && (p.type == PointTypeSmooth1 || p.type == PointTypeSmooth2)) {
            // Neighbours are clamped at the ends, so the first segment's previous point is P
            // itself and the last segment's next point is Q.
            deferred.Add(DeferredSmooth{fItems.GetCount(), p.type, At(envelope[std::max(i - 1, 0)]), At(p), At(q),
                                        At(envelope[std::min(i + 2, count - 1)])});
            fItems.Add(nullptr);
            continue;
        }
        fItems.Add(MakeSegment(p, q));
    }
    fItems.Add(new ItemConstant(kLastEnd, envelope[count - 1].y));
    // Slots are filled in ascending order, so a Smooth 1 segment after another deferred one
    // already finds a cubic in slot - 1.
    for (const DeferredSmooth& segment : deferred) {
        double s1;
        double s2;
        if (segment.type == PointTypeSmooth1) {
            s1 = fItems[segment.slot - 1]->GetEndSlope(segment.p.x);
            const Item* after = fItems[segment.slot + 1];
            // A following slot that is still deferred is null, and its slope is taken as 0.
            s2 = after ? after->GetStartSlope(segment.q.x) : 0;
        } else {
            s1 = NeighbourSlope(segment.previous, segment.p, segment.q);
            s2 = NeighbourSlope(segment.p, segment.q, segment.next);
        }
        fItems[segment.slot] = new ItemCubic(segment.p, s1, segment.q, s2);
    }
    SmoothCorners(envelope);
}

void MEnvelopeComputer::SmoothCorners(const MEnvelope& envelope)
{
    const int32_t count = envelope.GetCount();
    // From the last point down, so that inserted items never shift the items
    // of the points still to come.
    for (int32_t k = count - 1; k >= 0; --k) {
        const MEnvelopePoint& point = envelope[k];
        const bool jumpBefore = k > 0 && std::fabs(envelope[k - 1].x - point.x) <= 1e-8;
        const bool jumpAfter = k + 1 < count && std::fabs(envelope[k + 1].x - point.x) <= 1e-8;
        if (jumpBefore || jumpAfter)
            continue;
        // Points with both widths below 1e-5 keep their sharp corner.
        if (std::fabs(point.SmoothX1) < 1e-5 && std::fabs(point.SmoothX2) < 1e-5)
            continue;
        double x1;
        double x2;
        GetSmoothingRange(envelope, k, x1, x2);
        Item* before = fItems[k];
        const Item* after = fItems[k + 1];
        const double y1 = before->GetValue(x1);
        const double y2 = after->GetValue(x2);
        // A corner that is flat at the point's own level is left alone.
        if (std::fabs(y1 - y2) < 1e-20 && std::fabs(y1 - point.y) < 1e-20)
            continue;
        const double s1 = before->GetEndSlope(x1);
        const double s2 = after->GetStartSlope(x2);
        Item* corner = nullptr;
        if (point.smoothingType == SmoothingTypeMode1 && std::fabs(s1 - s2) >= 1e-20) {
            // t is the distance from x1 to where the two tangent lines cross: solving y1 + s1 t =
            // y2 + s2 (t - (x2 - x1)) gives this expression.
            const double t = ((y1 - y2) - (x1 - x2) * s2) / (s2 - s1);
            // The crossing must lie strictly inside the span for the Bezier control point to work;
            // otherwise the cubic below is used.
            if (t >= 1e-10 && t <= (x2 - x1) - 1e-10)
                corner = new ItemBezier({x1, y1}, {x1 + t, y1 + s1 * t}, {x2, y2});
        }
        if (!corner && point.smoothingType <= SmoothingTypeMode2)
            corner = new ItemCubic({x1, y1}, s1, {x2, y2}, s2);
        if (corner)
            fItems.InsertAt(k + 1, corner);
        // The item before is cut at x1 even when no corner item was made, so the item after then
        // serves from x1 on.
        before->end = x1;
    }
}

void MEnvelopeComputer::AdvanceTo(double x)
{
    // The last item's end stops the walk; the bound keeps an infinite x in.
    const int32_t last = fItems.GetCount() - 1;
    // The walk goes forward only; a smaller x leaves the cursor where it is.
    while (fSegmentIndex < last && x >= fItems[fSegmentIndex]->end)
        ++fSegmentIndex;
}

double MEnvelopeComputer::FindSegmentForward(const double& x)
{
    AdvanceTo(x);
    fPosition = x;
    return fItems[fSegmentIndex]->GetValue(x);
}

void MEnvelopeComputer::FindSegmentBackward(const double& x)
{
    if (x < fPosition) {
        // The cursor steps back while the previous item still ends after x, so x lands in the
        // first item whose end is above it.
        while (fSegmentIndex > 0 && fItems[fSegmentIndex - 1]->end > x)
            --fSegmentIndex;
    }
    fPosition = x;
}

template <typename T>
void MEnvelopeComputer::Render(T* out, int n, double x, double dx)
{
    AdvanceTo(x);
    const int32_t last = fItems.GetCount() - 1;
    while (n > 0) {
        int k = n;
        bool advance = false;
        if (fSegmentIndex < last) {
            // m is the number of samples that fall before the item's end: end 1.0, x 0.9, dx 0.04
            // give ceil(2.5) = 3 samples, at 0.9, 0.94 and 0.98.
            const double m = std::ceil((fItems[fSegmentIndex]->end - x) / dx);
            if (m < n) {
                // A sample already at or past the end gives k = 0, so the loop just moves on to
                // the next item.
                k = m > 0 ? static_cast<int>(m) : 0;
                advance = true;
            }
        }
        if constexpr (std::is_same_v<T, float>)
            fItems[fSegmentIndex]->RenderFloat(out, k, x, dx);
        else
            fItems[fSegmentIndex]->RenderDouble(out, k, x, dx);
        x += k * dx;
        out += k;
        n -= k;
        if (advance) {
            // The float form does not let rounding start the next item
            // before its start.
            if constexpr (std::is_same_v<T, float>)
                x = std::max(x, fItems[fSegmentIndex]->end);
            ++fSegmentIndex;
        }
    }
    // fPosition becomes the x of the next sample, so the next block continues without a gap.
    fPosition = x;
}

void MEnvelopeComputer::RenderDouble(double* out, int n, double x, double dx)
{
    Render(out, n, x, dx);
}

void MEnvelopeComputer::RenderFloat(float* out, int n, double x, double dx)
{
    Render(out, n, x, dx);
}
