/*
 * Locates the segment of ascending doubles that holds a value, using a lower floor search under
 * MDoubleOrder.
 */
#include "core/MSortOperations.h"

int32_t FindSegmentIndex(int32_t first, int32_t last, const double* array, double value)
{
    const int32_t n = last - first + 1;
    if (n < 2)
        return -1;
    if (n == 2)
        return first;
    const MDoubleOrder order;
    if (order(array[first], value) > 0)
        return first;
    if (order(array[last], value) < 0)
        return last - 1;
    const int32_t floor =
        FindFloorIndexBy(first, last, false, [&](int32_t i) { return order(array[i], value); });
    // A floor at last, meaning a value equal to the final element, maps to the last segment.
    return floor < last ? floor : last - 1;
}
