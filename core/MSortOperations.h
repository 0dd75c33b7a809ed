#pragma once
// The shared sorting and search operations that the plug-in object, the
// meters, the file lists and the graph editor instantiate over their own
// element types. The sorts themselves are MArrayAlgorithms' (one quick sort,
// one exchange sort for the whole framework); this header names their uses
// and adds the floor searches and the sorted record map.

#include <cstdint>

#include "core/MArray.h"
#include "core/MSortedArray.h"

// Stable sort by adjacent exchanges, forward then backward passes until a
// pass exchanges nothing: for short or nearly sorted arrays (the automation
// adapters, a block's timed events, a file list after one rename).
template <typename T, typename Compare>
void ExchangeSort(MArray<T>& array, Compare compare)
{
    array.BubbleSort(compare);
}

// Sorts first..last in place; not stable.
template <typename T, typename Compare>
void QuickSort(MArray<T>& array, int32_t first, int32_t last, Compare compare)
{
    array.QuickSort(first, last, compare);
}

namespace MArrayAlgorithms {
// The quick sort over doubles with MDoubleOrder's 1e-20 tolerance, comparing
// inline (MArraySort.cpp).
void QuickSortDoubles(double* values, int32_t lo, int32_t hi);
}  // namespace MArrayAlgorithms

// The doubles instance: values less than 1e-20 apart count as equal (the
// graph editor's point positions).
inline void QuickSort(MArray<double>& array, int32_t first, int32_t last)
{
    if (last < first)
        return;
    array.CheckIndex(first);
    array.CheckIndex(last);
    MArrayAlgorithms::QuickSortDoubles(array.GetData(), first, last);
}

// Floor search of first..last of an array sorted by a key; compareAt(i)
// answers the sign of (key of element i) - (the key searched). An exact match
// answers its index; otherwise the element below the key (upper clear) or the
// one above it (upper set), the range's ends for keys outside it. -1 for an
// empty range.
template <typename CompareAt>
int32_t FindFloorIndexBy(int32_t first, int32_t last, bool upper, CompareAt compareAt)
{
    if (last < first)
        return -1;
    if (last == first || compareAt(first) >= 0)
        return first;
    if (compareAt(last) <= 0)
        return last;
    while (last - first > 1) {
        const int32_t mid = first + (last - first) / 2;
        const int c = compareAt(mid);
        if (c == 0)
            return mid;
        if (c > 0)
            last = mid;
        else
            first = mid;
    }
    return upper ? last : first;
}

// The instance over a pointer array whose elements carry a 32-bit key
// (keyOf(element)): the automation adapter that owns a global parameter
// index, keyed by each adapter's first index.
template <typename Element, typename KeyOf>
int32_t FindFloorIndex(int32_t first, int32_t last, const Element* array, int32_t key, bool upper, KeyOf keyOf)
{
    return FindFloorIndexBy(first, last, upper, [&](int32_t i) {
        const int32_t k = keyOf(array[i]);
        return (k > key) - (k < key);
    });
}

// Index of the segment (i, i + 1) of first..last of ascending doubles that
// holds value, with the 1e-20 tolerance: first below the range, last - 1
// above it; -1 with fewer than two elements.
int32_t FindSegmentIndex(int32_t first, int32_t last, const double* array, double value);

// A sorted record map: records that begin with a 32-bit key ("key"), in
// ascending key order, equal keys in insertion order reversed (a new record
// goes before the records of its key). The generic parameter panel keeps two.
template <typename Record>
class MSortedRecordMapT {
public:
    // Before the first record whose key is not less than the new one, or
    // appended; returns the new record's index.
    int32_t InsertSorted(const Record& record) { return fRecords.InsertSorted(record, MNumericOrder{}); }
    // At index clamped to 0..count.
    int32_t InsertAt(int32_t index, const Record& record) { return fRecords.InsertAt(index, record); }
    // Bisects first..last (clamped to the map) for exactly the key; -1 when
    // there is none.
    int32_t FindExact(int32_t first, int32_t last, int32_t key) const
    {
        return fRecords.FindSorted(first, last, key, MNumericOrder{});
    }
    int32_t FindExact(int32_t key) const { return FindExact(0, fRecords.GetCount() - 1, key); }

    int32_t GetCount() const noexcept { return fRecords.GetCount(); }
    const Record& operator[](int32_t index) const { return fRecords[index]; }
    Record& operator[](int32_t index) { return fRecords[index]; }
    // "Index out of range." for an index outside the map.
    void RemoveAt(int32_t index) { fRecords.RemoveAt(index, false, false); }

private:
    MArray<Record> fRecords;
};
