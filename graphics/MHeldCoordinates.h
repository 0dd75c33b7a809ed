#pragma once

// Sums of coordinates are formed in 64 bits and held inside the 32-bit
// range, so no text, font, view or shape far off the image can make one wrap.

#include <algorithm>
#include <cstdint>

#include "core/MGeometry.h"

inline int32_t Held(int64_t value)
{
    return int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

inline MVector2DT<int> Moved(MVector2DT<int> point, MVector2DT<int> offset)
{
    return {Held(int64_t(point.x) + offset.x), Held(int64_t(point.y) + offset.y)};
}

inline MRectT<int> Moved(const MRectT<int>& rect, MVector2DT<int> offset)
{
    return {Held(int64_t(rect.x1) + offset.x), Held(int64_t(rect.y1) + offset.y), Held(int64_t(rect.x2) + offset.x),
            Held(int64_t(rect.y2) + offset.y)};
}
