// The sorts and the sorted lookup of every list; elements are exchanged as
// whole slots of bytes.

#include <cstring>

#include "core/MArray.h"
#include "core/MSortOperations.h"
#include "core/MSortedArray.h"

namespace {

// Ranges of at most this many slots are sorted by selection.
constexpr int32_t kSelectionSortMaximum = 7;
// Ranges above this many slots go through the explicit stack.
constexpr int32_t kRecursionMaximum = 1024;

struct MIndexRange {
    int32_t lo;
    int32_t hi;
};

// Slots of any width compared through a function: every list's sort.
class MGenericSlots {
public:
    MGenericSlots(void* slots, size_t width, MSlotCompare compare, void* context) noexcept
        : fSlots(static_cast<char*>(slots)), fWidth(width), fCompare(compare), fContext(context)
    {
    }

    int Compare(int32_t a, int32_t b) const { return fCompare(At(a), At(b), fContext); }

    void Exchange(int32_t a, int32_t b) const noexcept
    {
        if (a == b)
            return;
        char* x = At(a);
        char* y = At(b);
        if (fWidth == sizeof(uint32_t)) {
            ExchangeWord<uint32_t>(x, y);
            return;
        }
        size_t left = fWidth;
        for (; left >= sizeof(uint64_t); left -= sizeof(uint64_t), x += sizeof(uint64_t), y += sizeof(uint64_t))
            ExchangeWord<uint64_t>(x, y);
        for (; left > 0; --left, ++x, ++y) {
            const char t = *x;
            *x = *y;
            *y = t;
        }
    }

private:
    char* At(int32_t index) const noexcept { return fSlots + fWidth * static_cast<size_t>(index); }

    template <typename Word>
    static void ExchangeWord(char* x, char* y) noexcept
    {
        Word u, v;
        std::memcpy(&u, x, sizeof u);
        std::memcpy(&v, y, sizeof v);
        std::memcpy(x, &v, sizeof v);
        std::memcpy(y, &u, sizeof u);
    }

    char* fSlots;
    size_t fWidth;
    MSlotCompare fCompare;
    void* fContext;
};

// Doubles with the 1e-20 tolerance compared inline: the graph editor's
// positions, sorted by the same algorithms without a call per comparison.
class MDoubleSlots {
public:
    explicit MDoubleSlots(double* values) noexcept : fValues(values) {}
    int Compare(int32_t a, int32_t b) const noexcept { return MDoubleOrder{}(fValues[a], fValues[b]); }
    void Exchange(int32_t a, int32_t b) const noexcept
    {
        const double t = fValues[a];
        fValues[a] = fValues[b];
        fValues[b] = t;
    }

private:
    double* fValues;
};

// The sorting algorithms over a slot access (Compare, Exchange).
template <typename Slots>
class MSlotSorter {
public:
    explicit MSlotSorter(const Slots& slots) noexcept : fSlots(slots) {}

    int Compare(int32_t a, int32_t b) const { return fSlots.Compare(a, b); }
    bool Greater(int32_t a, int32_t b) const { return Compare(a, b) > 0; }
    void Exchange(int32_t a, int32_t b) const noexcept { fSlots.Exchange(a, b); }

    void SelectionSort(int32_t lo, int32_t hi) const
    {
        for (int32_t end = hi; end > lo; --end) {
            int32_t greatest = lo;
            for (int32_t k = lo + 1; k <= end; ++k) {
                if (Greater(k, greatest))
                    greatest = k;
            }
            Exchange(greatest, end);
        }
    }

    MPartitionResult Partition(int32_t lo, int32_t hi) const
    {
        // Median of three; p follows the pivot wherever it is exchanged to.
        const int32_t mid = lo + (hi - lo) / 2;
        if (Greater(lo, hi))
            Exchange(lo, hi);
        if (Greater(lo, mid))
            Exchange(lo, mid);
        if (Greater(mid, hi))
            Exchange(mid, hi);
        int32_t p = mid;
        int32_t i = lo;
        int32_t j = hi;
        int32_t m;
        for (;;) {
            if (i < p) {
                ++i;
                while (i < p && !Greater(i, p))
                    ++i;
            }
            if (i >= p) {
                ++i;
                while (i <= hi && !Greater(i, p))
                    ++i;
            }
            m = j - 1;
            while (m > p && Greater(m, p))
                --m;
            if (m < i)
                break;
            Exchange(i, m);
            j = m;
            if (m == p)
                p = i;
        }
        // Slots equal to the pivot next to it are already in place: leave
        // them out of the left part.
        int32_t t = m;
        if (t >= p) {
            while (t > p && Compare(t, p) == 0)
                --t;
            if (t > p)
                return {t, i};
        }
        t = m < p ? m : p - 1;
        while (t > lo && Compare(t, p) == 0)
            --t;
        return {t, i};
    }

    // Ranges of at most kRecursionMaximum slots. The smaller part is sorted
    // by recursion and the larger one by the loop, so the depth stays near
    // log2 of the range; the parts are disjoint, so the result is the same
    // in either order.
    void SortRange(int32_t lo, int32_t hi) const
    {
        while (hi - lo + 1 > kSelectionSortMaximum) {
            const MPartitionResult parts = Partition(lo, hi);
            if (parts.leftEnd - lo <= hi - parts.rightStart) {
                SortRange(lo, parts.leftEnd);
                lo = parts.rightStart;
            } else {
                SortRange(parts.rightStart, hi);
                hi = parts.leftEnd;
            }
        }
        SelectionSort(lo, hi);
    }

    bool ForwardPass(int32_t count) const
    {
        bool exchanged = false;
        for (int32_t i = 1; i < count; ++i) {
            if (Greater(i - 1, i)) {
                Exchange(i - 1, i);
                exchanged = true;
            }
        }
        return exchanged;
    }

    bool BackwardPass(int32_t count) const
    {
        bool exchanged = false;
        for (int32_t k = count - 1; k >= 1; --k) {
            if (Greater(k - 1, k)) {
                Exchange(k - 1, k);
                exchanged = true;
            }
        }
        return exchanged;
    }

private:
    Slots fSlots;
};

// Ranges above kRecursionMaximum are split onto an explicit stack; smaller
// ones recurse (SortRange).
template <typename Slots>
void QuickSortRange(const MSlotSorter<Slots>& sorter, int32_t lo, int32_t hi)
{
    if (hi - lo + 1 <= kSelectionSortMaximum) {
        sorter.SelectionSort(lo, hi);
        return;
    }
    MArray<MIndexRange> stack;  // freed on the way out, also by an exception
    for (;;) {
        if (hi - lo < kRecursionMaximum) {
            sorter.SortRange(lo, hi);
        } else {
            const MPartitionResult parts = sorter.Partition(lo, hi);
            stack.Add({lo, parts.leftEnd});
            stack.Add({parts.rightStart, hi});
        }
        if (stack.IsEmpty())
            return;
        const MIndexRange next = stack[stack.GetCount() - 1];
        stack.RemoveAt(stack.GetCount() - 1, false, false);
        lo = next.lo;
        hi = next.hi;
    }
}

}  // namespace

namespace MArrayAlgorithms {

void QuickSort(void* slots, size_t width, int32_t lo, int32_t hi, MSlotCompare compare, void* context)
{
    QuickSortRange(MSlotSorter<MGenericSlots>(MGenericSlots(slots, width, compare, context)), lo, hi);
}

void QuickSortDoubles(double* values, int32_t lo, int32_t hi)
{
    QuickSortRange(MSlotSorter<MDoubleSlots>(MDoubleSlots(values)), lo, hi);
}

MPartitionResult Partition(void* slots, size_t width, int32_t lo, int32_t hi, MSlotCompare compare,
                           void* context)
{
    return MSlotSorter<MGenericSlots>(MGenericSlots(slots, width, compare, context)).Partition(lo, hi);
}

void SelectionSort(void* slots, size_t width, int32_t lo, int32_t hi, MSlotCompare compare, void* context)
{
    MSlotSorter<MGenericSlots>(MGenericSlots(slots, width, compare, context)).SelectionSort(lo, hi);
}

bool BubbleSort(void* slots, size_t width, int32_t count, MSlotCompare compare, void* context)
{
    const MSlotSorter<MGenericSlots> sorter(MGenericSlots(slots, width, compare, context));
    bool exchanged = false;
    while (sorter.ForwardPass(count)) {
        exchanged = true;
        if (!sorter.BackwardPass(count))
            break;
    }
    return exchanged;
}

int32_t FindSorted(const void* slots, size_t width, int32_t lo, int32_t hi, const void* key,
                   MSlotCompare compare, void* context)
{
    const char* base = static_cast<const char*>(slots);
    while (hi >= lo) {
        if (hi == lo)
            return compare(base + width * static_cast<size_t>(lo), key, context) == 0 ? lo : -1;
        const int32_t mid = lo + (hi - lo) / 2;
        const int c = compare(base + width * static_cast<size_t>(mid), key, context);
        if (c == 0)
            return mid;
        if (c > 0)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return -1;
}

int32_t FindInsertPosition(const void* slots, size_t width, int32_t count, const void* element,
                           MSlotCompare compare, void* context)
{
    const char* base = static_cast<const char*>(slots);
    for (int32_t i = 0; i < count; ++i) {
        if (compare(base + width * static_cast<size_t>(i), element, context) >= 0)
            return i;
    }
    return count;
}

}  // namespace MArrayAlgorithms
