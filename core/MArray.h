#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

// The storage of every growable sequence of the framework: {storage,
// capacity, count}. The block comes from the system's realloc and goes back
// with free; its capacity is the count below 3, else the next power of two,
// grown on insertion and shrunk only on request.
//
// Elements are moved inside the block as bytes (one memmove per insertion,
// removal or move; sorts exchange whole slots), so an element type must be
// trivially relocatable: no pointers into itself. Every type of the framework
// (pointers, records, MString) is. The typed lists construct an element when
// it enters and destroy it when it is released, and never otherwise.
//
// This file also holds the one implementation of the sorts and of the sorted
// lookup (MArrayAlgorithms); every sorted array, name table and the
// rasteriser's edge lists use it through the typed wrappers of MArray.

// The non-template part: the three fields and the storage rules, with the
// element width passed in.
class MArrayBase {
public:
    // Counts stay at or below 2^30: the next power of two above it would not
    // fit a signed 32-bit capacity.
    static constexpr int32_t kMaxCount = 0x40000000;

    int32_t GetCount() const noexcept { return fCount; }
    int32_t GetCapacity() const noexcept { return fCapacity; }
    bool IsEmpty() const noexcept { return fCount == 0; }
    bool IsValidIndex(int32_t index) const noexcept { return index >= 0 && index < fCount; }
    // Throws "Index out of range." unless 0 <= index < count.
    void CheckIndex(int32_t index) const;

    // The capacity rule: count itself below 3, else the smallest power of two
    // at or above it.
    static int32_t CapacityFor(int32_t count) noexcept;

protected:
    MArrayBase() noexcept = default;
    ~MArrayBase() = default;
    MArrayBase(const MArrayBase&) = delete;
    MArrayBase& operator=(const MArrayBase&) = delete;

    void* SlotAt(size_t width, int32_t index) const noexcept
    {
        return static_cast<char*>(fStorage) + width * static_cast<size_t>(index);
    }
    // Grow only: the capacity becomes CapacityFor(needed) when that is larger.
    // Throws "Out of memory." and changes nothing when needed exceeds
    // kMaxCount or no block is given.
    void GrowFor(size_t width, int64_t needed);
    // Grow or shrink the capacity to CapacityFor(count).
    void FitToCount(size_t width) noexcept;
    // Makes room for n slots at index clamped to [0, count], growing first;
    // the count rises by n. Returns the clamped position. The new slots hold
    // old bytes: the caller constructs into them.
    int32_t OpenSlots(size_t width, int32_t index, int32_t n);
    // Drops the n slots at index (the caller has released them): the later
    // slots move down, then the capacity is fitted when asked. No checks.
    void CloseSlots(size_t width, int32_t index, int32_t n, bool shrink) noexcept;
    // Throws "Index out of range." unless [index, index + n) lies in the list.
    void CheckRange(int32_t index, int32_t n) const;
    // Takes the slot at from out and puts it back at to, both clamped to
    // [0, count - 1]; the slots between shift toward from.
    void MoveSlot(size_t width, int32_t from, int32_t to) noexcept;
    // Count n: smaller fits the capacity, larger grows it.
    void ChangeCount(size_t width, int32_t n);
    // Appends every slot of source and leaves it empty with no storage; an
    // empty list takes the source's block over as it is.
    void TakeAllFrom(size_t width, MArrayBase& source);
    // Frees the block: storage null, capacity 0. The count is left alone.
    void FreeStorage() noexcept;
    void SwapFields(MArrayBase& other) noexcept;

    // The pointer first and the two counts together: 16 bytes, not 24 with
    // padding around the pointer. Lists sit in many objects.
    void* fStorage = nullptr;
    int32_t fCapacity = 0;
    int32_t fCount = 0;
};
static_assert(sizeof(MArrayBase) == sizeof(void*) + 2 * sizeof(int32_t), "no padding in a list");

// Three-way comparison of two slots (or of a slot and a key): negative, 0 or
// positive; positive means a sorts after b.
using MSlotCompare = int (*)(const void* a, const void* b, void* context);

struct MPartitionResult {
    int32_t leftEnd;     // last index of the part not greater than the pivot
    int32_t rightStart;  // first index of the part not less than the pivot
};

namespace MArrayAlgorithms {

// Sorts slots lo..hi inclusive; not stable. Ranges of up to 7 slots are
// sorted by selection; ranges above 1024 are split with an explicit stack so
// that recursion only ever works on ranges of at most 1024 slots.
void QuickSort(void* slots, size_t width, int32_t lo, int32_t hi, MSlotCompare compare, void* context);
// Median-of-three partition of a range of more than 7 slots. Slots between
// leftEnd and rightStart equal the pivot and are in their final places;
// either part may be empty.
MPartitionResult Partition(void* slots, size_t width, int32_t lo, int32_t hi, MSlotCompare compare,
                           void* context);
// Selection sort of lo..hi; the first of equal greatest slots goes last.
void SelectionSort(void* slots, size_t width, int32_t lo, int32_t hi, MSlotCompare compare, void* context);
// Bidirectional bubble sort of count slots; stable. Returns whether anything
// was exchanged.
bool BubbleSort(void* slots, size_t width, int32_t count, MSlotCompare compare, void* context);
// Binary search of lo..hi for a slot that compares equal to key (compare is
// called with the slot first); -1 when there is none.
int32_t FindSorted(const void* slots, size_t width, int32_t lo, int32_t hi, const void* key,
                   MSlotCompare compare, void* context);
// The first index whose slot does not sort before element (comparison >= 0),
// scanning from 0; count when every slot sorts before it.
int32_t FindInsertPosition(const void* slots, size_t width, int32_t count, const void* element,
                           MSlotCompare compare, void* context);

// Adapts a typed comparison (a function object taking (const A&, const B&)
// and returning any signed number) to MSlotCompare; the function object is
// the context.
template <typename A, typename B, typename Compare>
int CompareSlots(const void* a, const void* b, void* context)
{
    const auto result = (*static_cast<Compare*>(context))(*static_cast<const A*>(a), *static_cast<const B*>(b));
    return (result > 0) - (result < 0);
}

}  // namespace MArrayAlgorithms

// Elements of type T stored in place. Adding constructs a copy in the new
// slot; removing and clearing destroy the elements unless keep is true (the
// caller has taken them over). For pointers and plain records destroying
// does nothing.
template <typename T>
class MArray : public MArrayBase {
public:
    using Element = T;

    MArray() noexcept = default;
    MArray(const MArray& other) : MArrayBase() { AppendCopies(other); }
    MArray(MArray&& other) noexcept : MArrayBase() { SwapFields(other); }
    MArray& operator=(const MArray& other)
    {
        if (this != &other) {
            MArray copy(other);
            SwapFields(copy);
        }
        return *this;
    }
    MArray& operator=(MArray&& other) noexcept
    {
        if (this != &other) {
            Clear(false, true);
            SwapFields(other);
        }
        return *this;
    }
    ~MArray() { Clear(false, true); }

    T* GetData() noexcept { return static_cast<T*>(fStorage); }
    const T* GetData() const noexcept { return static_cast<const T*>(fStorage); }
    // Unchecked; see CheckIndex and IsValidIndex.
    T& operator[](int32_t index) noexcept { return GetData()[index]; }
    const T& operator[](int32_t index) const noexcept { return GetData()[index]; }
    T* begin() noexcept { return GetData(); }
    T* end() noexcept { return GetData() + fCount; }
    const T* begin() const noexcept { return GetData(); }
    const T* end() const noexcept { return GetData() + fCount; }

    // Appends a copy; returns its index.
    int32_t Add(const T& element)
    {
        if (fCount < fCapacity) {  // no growth: element cannot move under us
            ConstructAt(fCount, element);
            return fCount++;
        }
        return InsertAt(fCount, element);
    }
    // Appends n copies (nothing for n <= 0); returns the index of the first.
    int32_t AddRepeated(const T& element, int32_t n)
    {
        if (n <= 0)
            return fCount;
        const T value(element);  // element may live in the block that grows
        const int32_t position = OpenSlots(sizeof(T), fCount, n);
        for (int32_t i = 0; i < n; ++i)
            ConstructAt(position + i, value);
        return position;
    }
    // Inserts a copy at index clamped to [0, count]; returns that position.
    int32_t InsertAt(int32_t index, const T& element)
    {
        T value(element);  // element may live in the block that grows
        const int32_t position = OpenSlots(sizeof(T), index, 1);
        ::new (static_cast<void*>(GetData() + position)) T(std::move(value));
        return position;
    }

    // Throws "Index out of range." for an index outside the list and changes
    // nothing; otherwise the element is destroyed unless keep is true, the
    // later elements move down and, with shrink, the capacity is fitted.
    void RemoveAt(int32_t index, bool keep, bool shrink) { RemoveRange(index, 1, keep, shrink); }
    // The same for n elements from index; the whole range must lie in the list.
    void RemoveRange(int32_t index, int32_t n, bool keep, bool shrink)
    {
        CheckRange(index, n);
        if (!keep)
            DestroyRange(index, n);
        CloseSlots(sizeof(T), index, n, shrink);
    }
    // Destroys every element unless keep is true; the count becomes 0; with
    // freeStorage the block is freed and the capacity becomes 0.
    void Clear(bool keep, bool freeStorage) noexcept
    {
        if (!keep && fStorage)
            DestroyRange(0, fCount);
        fCount = 0;
        if (freeStorage)
            FreeStorage();
    }

    // Smaller n fits the capacity (n below 0 counts as 0), larger n grows it;
    // new slots are not initialised, the caller fills them.
    void SetCount(int32_t n)
    {
        static_assert(std::is_trivially_copyable_v<T>, "SetCount leaves slots raw: plain elements only");
        ChangeCount(sizeof(T), n);
    }
    // Grows the capacity for needed elements (never shrinks it).
    void ReservePow2(int32_t needed) { GrowFor(sizeof(T), needed); }
    // Fits the capacity to the count, growing or shrinking it.
    void ResizePow2() { FitToCount(sizeof(T)); }

    // Moves the element at from to to (both clamped to [0, count - 1]); the
    // elements between shift by one toward from. Nothing on an empty list.
    void MoveItem(int32_t from, int32_t to) noexcept { MoveSlot(sizeof(T), from, to); }
    // Moves every element of source to the end of this list and leaves
    // source empty with no storage.
    void MoveAllFrom(MArray& source) { TakeAllFrom(sizeof(T), source); }

    // compare(const T&, const T&) -> negative, 0 or positive. lo..hi inclusive
    // must lie in the list ("Index out of range." otherwise); hi < lo sorts
    // nothing.
    template <typename Compare>
    void QuickSort(int32_t lo, int32_t hi, Compare compare)
    {
        if (hi < lo)
            return;
        CheckIndex(lo);
        CheckIndex(hi);
        MArrayAlgorithms::QuickSort(fStorage, sizeof(T), lo, hi,
                                    &MArrayAlgorithms::CompareSlots<T, T, Compare>, &compare);
    }
    template <typename Compare>
    void QuickSort(Compare compare) { QuickSort(0, fCount - 1, compare); }
    // Stable sort by adjacent exchanges; cheap on a list that is nearly in order.
    template <typename Compare>
    void BubbleSort(Compare compare)
    {
        MArrayAlgorithms::BubbleSort(fStorage, sizeof(T), fCount,
                                     &MArrayAlgorithms::CompareSlots<T, T, Compare>, &compare);
    }
    // Inserts before the first element that does not sort before element
    // (so before equal ones), or appends; returns the index.
    template <typename Compare>
    int32_t InsertSorted(const T& element, Compare compare)
    {
        const int32_t position = MArrayAlgorithms::FindInsertPosition(
            fStorage, sizeof(T), fCount, &element, &MArrayAlgorithms::CompareSlots<T, T, Compare>, &compare);
        return InsertAt(position, element);
    }
    // Binary search of lo..hi (clamped to the list) for an element equal to
    // key; compare(const T&, const Key&). Returns its index or -1.
    template <typename Key, typename Compare>
    int32_t FindSorted(int32_t lo, int32_t hi, const Key& key, Compare compare) const
    {
        return MArrayAlgorithms::FindSorted(fStorage, sizeof(T), lo < 0 ? 0 : lo, hi < fCount ? hi : fCount - 1,
                                            &key, &MArrayAlgorithms::CompareSlots<T, Key, Compare>, &compare);
    }
    template <typename Key, typename Compare>
    int32_t FindSorted(const Key& key, Compare compare) const { return FindSorted(0, fCount - 1, key, compare); }

protected:
    void ConstructAt(int32_t index, const T& value) { ::new (static_cast<void*>(GetData() + index)) T(value); }
    void DestroyRange(int32_t index, int32_t n) noexcept
    {
        if constexpr (!std::is_trivially_destructible_v<T>) {
            for (int32_t i = index; i < index + n; ++i)
                GetData()[i].~T();
        }
    }
    // Appends copies of every element of source; on failure the copies
    // already made are released and the exception passes on.
    void AppendCopies(const MArray& source)
    {
        const int32_t first = fCount;
        GrowFor(sizeof(T), first + source.fCount);
        try {
            for (const T& element : source) {
                ConstructAt(fCount, element);
                ++fCount;
            }
        } catch (...) {
            DestroyRange(first, fCount - first);
            fCount = first;
            throw;
        }
    }
};
