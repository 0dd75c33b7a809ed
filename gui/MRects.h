#pragma once
// Rectangle arithmetic of the GUI core: inclusive edges, empty when x2 < x1
// or y2 < y1.

#include <algorithm>

#include "core/MGeometry.h"

inline MRectT<int> Intersect(const MRectT<int>& a, const MRectT<int>& b)
{
    return {std::max(a.x1, b.x1), std::max(a.y1, b.y1), std::min(a.x2, b.x2), std::min(a.y2, b.y2)};
}

// The bounding box of both; an empty one adds nothing.
inline MRectT<int> BoundingBox(const MRectT<int>& a, const MRectT<int>& b)
{
    if (b.IsEmpty())
        return a;
    if (a.IsEmpty())
        return b;
    return {std::min(a.x1, b.x1), std::min(a.y1, b.y1), std::max(a.x2, b.x2), std::max(a.y2, b.y2)};
}

inline constexpr MRectT<int> kNoRect{0, 0, -1, -1};

// Moves the span low..high into areaLow..areaHigh: back from the high edge
// first, then from the low edge (a span wider than the area keeps its low
// edge on the area's).
template <class T>
inline void ShiftSpanInto(T& low, T& high, T areaLow, T areaHigh)
{
    if (high > areaHigh) {
        low -= high - areaHigh;
        high = areaHigh;
    }
    if (low < areaLow) {
        high += areaLow - low;
        low = areaLow;
    }
}
