/*
 * Checks MArray's growth rule, its editing operations and its behaviour on bad input, plus the
 * owning pointer list MList and the string list MStringList. Snapshot, Take and ExpectSame record
 * count, capacity, data pointer and contents, so a call that throws can be shown to change
 * nothing. ExpectIndexOutOfRange runs an operation and requires an MException with an exact
 * message, code 0 and an empty context. The OwningList fixture resets ListCounted's static
 * counters before each test and fails in TearDown if any item is still alive. Every test must
 * therefore delete whatever it took out with keep set.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/MException.h"
#include "core/MList.h"
#include "core/MStringList.h"

namespace {

template <typename T>
std::vector<T> Contents(const MArray<T>& list)
{
    // Copies the elements through the list's iterators into a vector that gtest can print and
    // compare.
    return std::vector<T>(list.begin(), list.end());
}

MArray<int> MakeInts(int n)
{
    MArray<int> list;
    // Added one at a time, so the capacity follows the growth rule: 5 elements give a capacity of
    // 8.
    for (int i = 0; i < n; ++i)
        list.Add(i);
    return list;
}

// What a list looks like from outside; an operation that fails must leave it
// exactly so.
struct Snapshot {
    int32_t count;
    int32_t capacity;
    // Catches a reallocation even when count and values still match.
    const void* data;
    std::vector<int> values;
};

Snapshot Take(const MArray<int>& list)
{
    return {list.GetCount(), list.GetCapacity(), list.GetData(), Contents(list)};
}

void ExpectSame(const Snapshot& before, const MArray<int>& list)
{
    EXPECT_EQ(before.count, list.GetCount());
    EXPECT_EQ(before.capacity, list.GetCapacity());
    EXPECT_EQ(before.data, list.GetData());
    EXPECT_EQ(before.values, Contents(list));
}

void ExpectIndexOutOfRange(const std::function<void()>& operation)
{
    try {
        operation();
        // Reached only if the operation returned normally; an exception of another type escapes
        // the catch and fails the test.
        ADD_FAILURE() << "no exception";
    } catch (const MException& e) {
        EXPECT_TRUE(e.GetMessage() == "Index out of range.");
        EXPECT_EQ(0, e.GetCode());
        EXPECT_TRUE(e.GetContext().IsEmpty());
    }
}

// --- Growth and shrinking -------------------------------------------------

TEST(ListGrowth, CapacityAfterAddingOneByOne)
{
    struct Case {
        int32_t count;
        int32_t capacity;
    };
    // The capacity is the smallest power of two not below the count, and 0 for an empty list: 5
    // gives 8, 1025 gives 2048.
    const Case cases[] = {{0, 0},   {1, 1},    {2, 2},    {3, 4},     {4, 4},     {5, 8},
                          {8, 8},   {9, 16},   {17, 32},  {1023, 1024}, {1024, 1024}, {1025, 2048}};
    for (const Case& c : cases) {
        MArray<double> list;
        for (int i = 0; i < c.count; ++i)
            list.Add(i);
        EXPECT_EQ(c.capacity, list.GetCapacity()) << "count " << c.count;
        EXPECT_EQ(c.count, list.GetCount());
    }
}

TEST(ListGrowth, CapacityRuleAtTheLimits)
{
    struct Case {
        int32_t count;
        int32_t capacity;
    };
    // Negative counts map to 0, and (1 << 29) + 1 rounds up to 1 << 30.
    const Case cases[] = {{-5, 0},
                          {0, 0},
                          {2, 2},
                          {3, 4},
                          {(1 << 29) + 1, 1 << 30},
                          {1 << 30, 1 << 30}};
    for (const Case& c : cases)
        EXPECT_EQ(c.capacity, MArrayBase::CapacityFor(c.count)) << "count " << c.count;
}

TEST(ListGrowth, RemovingWithShrinkFitsTheCapacity)
{
    MArray<int> list = MakeInts(8);
    ASSERT_EQ(8, list.GetCapacity());
    // With the shrink flag set, the capacity drops only when the count fits a smaller power of
    // two: 7 elements keep 8, 4 elements get 4, and 0 elements free the block.
    list.RemoveAt(0, false, true);
    EXPECT_EQ(7, list.GetCount());
    EXPECT_EQ(8, list.GetCapacity());
    for (int i = 0; i < 3; ++i)
        list.RemoveAt(list.GetCount() - 1, false, true);
    EXPECT_EQ(4, list.GetCount());
    EXPECT_EQ(4, list.GetCapacity());
    list.RemoveAt(0, false, true);
    list.RemoveAt(0, false, true);
    EXPECT_EQ(2, list.GetCapacity());
    list.RemoveAt(0, false, true);
    list.RemoveAt(0, false, true);
    EXPECT_EQ(0, list.GetCapacity());
    EXPECT_EQ(nullptr, list.GetData());
    EXPECT_EQ((std::vector<int>{}), Contents(list));
}

TEST(ListGrowth, ShrinkingRemovalsFollowTheCountDown)
{
    struct Case {
        int32_t count;
        int32_t capacity;
    };
    // From 18 elements, removed one at a time from the front with shrink.
    const Case cases[] = {{17, 32}, {16, 16}, {5, 8}, {4, 4}, {3, 4}, {2, 2}, {1, 1}, {0, 0}};
    MArray<void*> list;
    for (int i = 0; i < 18; ++i)
        list.Add(&list);
    for (const Case& c : cases) {
        while (list.GetCount() > c.count)
            list.RemoveAt(0, false, true);
        EXPECT_EQ(c.capacity, list.GetCapacity()) << "count " << c.count;
    }
    // Growing only: a count of 3 leaves a capacity of 8 as it is.
    MArray<void*> grown;
    grown.ReservePow2(8);
    grown.Add(&grown);
    grown.Add(&grown);
    grown.Add(&grown);
    // Asking for less than the current capacity does nothing.
    grown.ReservePow2(3);
    EXPECT_EQ(8, grown.GetCapacity());
}

TEST(ListGrowth, RemovingWithoutShrinkKeepsTheCapacity)
{
    MArray<int> list = MakeInts(9);
    // Nine elements grew the block to 16, and removals without shrink keep it.
    while (!list.IsEmpty())
        list.RemoveAt(0, false, false);
    EXPECT_EQ(16, list.GetCapacity());
    EXPECT_NE(nullptr, list.GetData());
    // Adding again up to the old size does not reallocate.
    const void* block = list.GetData();
    for (int i = 0; i < 16; ++i)
        list.Add(i);
    EXPECT_EQ(block, list.GetData());
}

TEST(ListGrowth, SetCountGrowsAndFits)
{
    struct Case {
        int32_t from;
        int32_t to;
        int32_t count;
        int32_t capacity;
    };
    const Case cases[] = {
        {0, 5, 5, 8},     // grows
        {9, 5, 5, 8},     // shrinks from 16
        {5, 5, 5, 8},     // same count: fitted
        {9, 0, 0, 0},     // empty: no storage
        {4, -3, 0, 0},    // below 0 counts as 0
        {3, 1025, 1025, 2048},
    };
    for (const Case& c : cases) {
        // SetCount sets the capacity to CapacityFor of the new count in both directions: 5
        // elements reserved to 16 and set to 5 end at 8.
        MArray<int> list = MakeInts(c.from);
        list.ReservePow2(c.from * 2);  // a larger capacity that only SetCount down may reduce
        list.SetCount(c.to);
        EXPECT_EQ(c.count, list.GetCount()) << c.from << " -> " << c.to;
        EXPECT_EQ(c.capacity, list.GetCapacity()) << c.from << " -> " << c.to;
        // Only slots present before the call are checked, because the new slots have no expected
        // value.
        for (int i = 0; i < std::min(c.from, c.count); ++i)
            EXPECT_EQ(i, list[i]);
    }
}

TEST(ListGrowth, ReserveNeverShrinksAndResizeFits)
{
    MArray<int> list = MakeInts(3);
    list.ReservePow2(100);
    EXPECT_EQ(128, list.GetCapacity());
    list.ReservePow2(5);
    EXPECT_EQ(128, list.GetCapacity());
    // Fits the capacity to the count: 3 elements get 4, and the contents stay.
    list.ResizePow2();
    EXPECT_EQ(4, list.GetCapacity());
    EXPECT_EQ((std::vector<int>{0, 1, 2}), Contents(list));
}

TEST(ListGrowth, CountsAboveTheLimitThrowAndChangeNothing)
{
    MArray<char> list;
    list.Add('a');
    const MArray<char>::Element* data = list.GetData();
    // One existing element plus kMaxCount new ones exceeds the limit; the call throws before the
    // block is touched.
    EXPECT_THROW(list.AddRepeated('b', MArrayBase::kMaxCount), MException);
    EXPECT_EQ(1, list.GetCount());
    EXPECT_EQ(data, list.GetData());
    // kMaxCount + 1 is rejected before anything is reserved, so the capacity of 1 stays.
    EXPECT_THROW(list.ReservePow2(MArrayBase::kMaxCount + 1), MException);
    EXPECT_EQ(1, list.GetCapacity());
}

// --- Insertion, removal and moves ------------------------------------------

TEST(ListEdit, InsertAtClampsTheIndex)
{
    struct Case {
        int32_t index;
        int32_t position;
        std::vector<int> result;
    };
    // The index is clamped to 0..count, and InsertAt returns the position actually used.
    const Case cases[] = {
        {-7, 0, {9, 0, 1, 2}}, {0, 0, {9, 0, 1, 2}}, {1, 1, {0, 9, 1, 2}},
        {3, 3, {0, 1, 2, 9}},  {99, 3, {0, 1, 2, 9}},
    };
    for (const Case& c : cases) {
        MArray<int> list = MakeInts(3);
        EXPECT_EQ(c.position, list.InsertAt(c.index, 9)) << c.index;
        EXPECT_EQ(c.result, Contents(list)) << c.index;
        // A fourth element grows the capacity from 4 to 4, so no case reallocates twice.
        EXPECT_EQ(4, list.GetCapacity());
    }
}

TEST(ListEdit, RemoveAtEdges)
{
    struct Case {
        int32_t index;
        std::vector<int> result;
    };
    const Case cases[] = {{0, {1, 2, 3, 4}}, {2, {0, 1, 3, 4}}, {4, {0, 1, 2, 3}}};
    for (const Case& c : cases) {
        MArray<int> list = MakeInts(5);
        list.RemoveAt(c.index, false, false);
        EXPECT_EQ(c.result, Contents(list)) << c.index;
    }
}

TEST(ListEdit, RemoveRange)
{
    MArray<int> list = MakeInts(10);
    // Index 2 and count 5 remove elements 2..6; with shrink on, 5 remaining elements get a
    // capacity of 8.
    list.RemoveRange(2, 5, false, true);
    EXPECT_EQ((std::vector<int>{0, 1, 7, 8, 9}), Contents(list));
    EXPECT_EQ(8, list.GetCapacity());
    // An index equal to the count is accepted only together with a count of 0.
    list.RemoveRange(5, 0, false, false);  // an empty range at the end is allowed
    EXPECT_EQ(5, list.GetCount());
}

TEST(ListEdit, OutOfRangeThrowsAndChangesNothing)
{
    struct Case {
        int32_t index;
        int32_t n;
    };
    // Rejected cases: negative indexes, indexes past the end, the lowest int (written as
    // -2147483647 - 1 because 2147483648 does not fit an int), a range running past the end, a
    // negative count, and index 6 even with a count of 0.
    const Case cases[] = {{-1, 1}, {5, 1}, {6, 1}, {-2147483647 - 1, 1}, {3, 3}, {0, 6}, {2, -1}, {6, 0}};
    for (const Case& c : cases) {
        MArray<int> list = MakeInts(5);
        const Snapshot before = Take(list);
        ExpectIndexOutOfRange([&] { list.RemoveRange(c.index, c.n, false, true); });
        ExpectSame(before, list);
    }
    MArray<int> list = MakeInts(5);
    const Snapshot before = Take(list);
    ExpectIndexOutOfRange([&] { list.RemoveAt(-1, false, true); });
    ExpectIndexOutOfRange([&] { list.RemoveAt(5, false, true); });
    ExpectIndexOutOfRange([&] { list.CheckIndex(5); });
    // The upper bound is inclusive, so 5 on a five-element list is out of range.
    ExpectIndexOutOfRange([&] { list.QuickSort(0, 5, [](int a, int b) { return a - b; }); });
    ExpectIndexOutOfRange([&] { list.QuickSort(-1, 3, [](int a, int b) { return a - b; }); });
    ExpectSame(before, list);
    MArray<int> empty;
    // A removal from an empty list throws and leaves the list without storage.
    ExpectIndexOutOfRange([&] { empty.RemoveAt(0, false, false); });
    EXPECT_EQ(0, empty.GetCapacity());
}

TEST(ListEdit, OutOfRangeLeavesEveryListKindUnchanged)
{
    int a = 1, b = 2;
    MPointerList<int> pointers;
    pointers.Add(&a);
    pointers.Add(&b);
    // Pointer and string lists report bad indexes with the same exception and keep their elements.
    ExpectIndexOutOfRange([&] { pointers.RemovePointerAt(2, false, true); });
    ExpectIndexOutOfRange([&] { pointers.RemovePointerAt(-1, false, true); });
    EXPECT_EQ(2, pointers.GetCount());
    EXPECT_EQ(&b, pointers[1]);

    MStringList strings;
    strings.Add("x");
    ExpectIndexOutOfRange([&] { strings.RemoveAt(1, false, true); });
    EXPECT_EQ(1, strings.GetCount());
    EXPECT_TRUE(strings[0] == "x");
}

// Moves every element from every index to every index (beyond the ends
// included) and compares with the same move done on a std::vector.
template <typename T>
void CheckEveryMove(int n, T (*make)(int))
{
    // Both indexes run from two before the start to two past the end, so clamping is tested at
    // each side.
    for (int from = -2; from <= n + 1; ++from) {
        for (int to = -2; to <= n + 1; ++to) {
            MArray<T> list;
            std::vector<T> expected;
            for (int i = 0; i < n; ++i) {
                list.Add(make(i));
                expected.push_back(make(i));
            }
            list.MoveItem(from, to);
            if (n > 0) {
                // The expected move clamps both indexes into 0..n-1: with n of 5, from -2 to 99
                // moves the first element to the end. An empty list stays unchanged.
                const int f = std::clamp(from, 0, n - 1);
                const int t = std::clamp(to, 0, n - 1);
                const T moved = expected[f];
                expected.erase(expected.begin() + f);
                expected.insert(expected.begin() + t, moved);
            }
            ASSERT_EQ(expected, Contents(list)) << "from " << from << " to " << to;
        }
    }
}

struct WideRecord {
    int key;
    // Equality compares every payload byte, so a partial copy during a move would show.
    char payload[96];
    bool operator==(const WideRecord& other) const
    {
        return key == other.key && std::memcmp(payload, other.payload, sizeof payload) == 0;
    }
};

int MakeInt(int i)
{
    return i * 10;
}

WideRecord MakeWide(int i)
{
    WideRecord record{i, {}};
    // Each record is filled with a byte derived from its index, so records can be told apart.
    std::memset(record.payload, 'a' + i, sizeof record.payload);
    return record;
}

TEST(ListEdit, MoveItemMatchesErasingAndInserting)
{
    for (int n : {0, 1, 2, 5})
        CheckEveryMove<int>(n, &MakeInt);
    for (int n : {1, 4})
        CheckEveryMove<WideRecord>(n, &MakeWide);  // records too wide for the small buffer
}

TEST(ListEdit, MoveArrayItemExamples)
{
    int items[5] = {};
    MPointerList<int> list;
    for (int& item : items)
        list.Add(&item);
    // 99 is clamped to the last index: the first pointer ends up at index 4 and the others move up
    // one slot.
    list.MoveArrayItem(0, 99);
    EXPECT_EQ(&items[0], list[4]);
    EXPECT_EQ(&items[1], list[0]);
    EXPECT_EQ(8, list.GetCapacity());
}

TEST(ListEdit, AddingAnElementOfTheListItself)
{
    // The element lives in the block that the insertion reallocates.
    MStringList list;
    list.Add(MString(u"first"));
    list.Add(MString(u"second"));
    // list[0] refers into the list's own block.
    list.Add(list[0]);  // capacity 2 -> 4
    list.InsertAt(0, list[2]);
    // After the insert list[1] holds "first", so three more "first" are appended.
    list.AddRepeated(list[1], 3);  // 4 -> 8
    ASSERT_EQ(7, list.GetCount());
    const char* expected[] = {"first", "first", "second", "first", "first", "first", "first"};
    for (int i = 0; i < 7; ++i)
        EXPECT_TRUE(list[i] == expected[i]) << i;
}

TEST(ListEdit, MoveAllFromIntoAnEmptyListTakesTheBlock)
{
    MArray<int> source = MakeInts(5);
    const int* block = source.GetData();
    MArray<int> target;
    target.ReservePow2(2);  // its own block is released
    // An empty target gives up its own block and takes the source's block as it is, capacity 8
    // included; the source is left with no storage.
    target.MoveAllFrom(source);
    EXPECT_EQ(block, target.GetData());
    EXPECT_EQ(8, target.GetCapacity());
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4}), Contents(target));
    EXPECT_EQ(0, source.GetCount());
    EXPECT_EQ(0, source.GetCapacity());
    EXPECT_EQ(nullptr, source.GetData());
}

TEST(ListEdit, MoveAllFromIntoANonEmptyListAppends)
{
    struct Case {
        int32_t targetCount;
        int32_t targetReserve;
        int32_t sourceCount;
        int32_t capacity;
    };
    // In every case the capacity after appending is the larger of the target's capacity and
    // CapacityFor of the total: 3 + 2 gives 8, 1 + 2 keeps the reserved 64, and 3 + 1 fits 4.
    const Case cases[] = {{3, 0, 2, 8}, {1, 64, 2, 64}, {2, 0, 0, 2}, {3, 0, 1, 4}};
    for (const Case& c : cases) {
        MArray<int> target = MakeInts(c.targetCount);
        target.ReservePow2(c.targetReserve);
        MArray<int> source;
        for (int i = 0; i < c.sourceCount; ++i)
            source.Add(100 + i);
        // The source always has a block to give up, even when it is empty.
        source.ReservePow2(4);
        target.MoveAllFrom(source);
        std::vector<int> expected = Contents(MakeInts(c.targetCount));
        for (int i = 0; i < c.sourceCount; ++i)
            expected.push_back(100 + i);
        EXPECT_EQ(expected, Contents(target));
        EXPECT_EQ(c.capacity, target.GetCapacity());
        EXPECT_EQ(0, source.GetCount());
        EXPECT_EQ(0, source.GetCapacity());
        EXPECT_EQ(nullptr, source.GetData());
    }
    MArray<int> self = MakeInts(3);
    // Moving from itself leaves the list unchanged.
    self.MoveAllFrom(self);
    EXPECT_EQ((std::vector<int>{0, 1, 2}), Contents(self));
}

// --- Owning lists -------------------------------------------------------------

// Counts constructions and deletions, so that a test sees exactly which items
// a list deleted.
struct ListCounted {
    // Statics survive from test to test, so the fixture resets them.
    static inline int live = 0;
    static inline int deleted = 0;
    static inline int copiesBeforeThrow = -1;  // -1: copying never throws

    int value;
    explicit ListCounted(int v) : value(v) { ++live; }
    ListCounted(const ListCounted& other) : value(other.value)
    {
        // A set limit counts down successful copies, and once it reaches 0 the next copy throws
        // before live is raised, so a failed copy leaves nothing alive.
        if (copiesBeforeThrow == 0)
            throw MException("", "copy failed", 0);
        if (copiesBeforeThrow > 0)
            --copiesBeforeThrow;
        ++live;
    }
    // Each destruction is counted, so a test sees exactly which items the list deleted.
    virtual ~ListCounted()
    {
        --live;
        ++deleted;
    }
};

class OwningList : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Resets the counters, because they carry over from earlier tests.
        ListCounted::live = 0;
        ListCounted::deleted = 0;
        ListCounted::copiesBeforeThrow = -1;
    }
    // Any item still alive here was leaked, either by the list or by the test.
    void TearDown() override { EXPECT_EQ(0, ListCounted::live) << "items leaked"; }

    static void Fill(MList<ListCounted>& list, int n)
    {
        for (int i = 0; i < n; ++i)
            list.Add(new ListCounted(i));
    }
    static std::vector<int> Values(const MList<ListCounted>& list)
    {
        std::vector<int> values;
        for (const ListCounted* item : list)
            values.push_back(item ? item->value : -1);
        return values;
    }
};

TEST_F(OwningList, RemoveAtDeletesUnlessKept)
{
    MList<ListCounted> list;
    Fill(list, 4);
    // The arguments are index, keep and shrink: with keep false the item is deleted.
    list.RemoveAt(1, false, false);
    EXPECT_EQ(1, ListCounted::deleted);
    EXPECT_EQ((std::vector<int>{0, 2, 3}), Values(list));

    ListCounted* kept = list[0];
    // With keep true the item is handed back and not deleted, so the test deletes it. With shrink
    // on, 2 elements get a capacity of 2.
    list.RemoveAt(0, true, true);
    EXPECT_EQ(1, ListCounted::deleted);
    EXPECT_EQ((std::vector<int>{2, 3}), Values(list));
    EXPECT_EQ(2, list.GetCapacity());
    delete kept;
}

TEST_F(OwningList, OutOfRangeRemovalDeletesNothing)
{
    MList<ListCounted> list;
    Fill(list, 3);
    // A rejected removal deletes nothing and keeps the capacity of 4.
    ExpectIndexOutOfRange([&] { list.RemoveAt(3, false, true); });
    ExpectIndexOutOfRange([&] { list.RemoveAt(-1, false, true); });
    EXPECT_EQ(0, ListCounted::deleted);
    EXPECT_EQ((std::vector<int>{0, 1, 2}), Values(list));
    EXPECT_EQ(4, list.GetCapacity());
}

TEST_F(OwningList, ClearFlags)
{
    struct Case {
        bool keep;
        bool freeStorage;
        int deleted;
        int32_t capacity;
    };
    // keep decides whether the five items are deleted, and freeStorage whether the block of 8 is
    // freed.
    const Case cases[] = {{false, false, 5, 8}, {false, true, 5, 0}, {true, false, 0, 8}, {true, true, 0, 0}};
    for (const Case& c : cases) {
        ListCounted::deleted = 0;
        MList<ListCounted> list;
        Fill(list, 5);
        std::vector<ListCounted*> items(list.begin(), list.end());
        list.ClearPointerArray(c.keep, c.freeStorage);
        EXPECT_EQ(c.deleted, ListCounted::deleted) << c.keep << c.freeStorage;
        EXPECT_EQ(0, list.GetCount());
        EXPECT_EQ(c.capacity, list.GetCapacity());
        EXPECT_EQ(c.freeStorage, list.GetData() == nullptr);
        if (!c.freeStorage) {
            EXPECT_EQ(nullptr, list.GetData()[0]) << "slots are set to null";
        }
        if (c.keep) {
            // Items kept by the clear are deleted by the test, so TearDown finds none alive.
            for (ListCounted* item : items)
                delete item;
        }
    }
}

TEST_F(OwningList, NullSlotsAreSkipped)
{
    MList<ListCounted> list;
    list.Add(nullptr);
    Fill(list, 2);
    // The list becomes null, null, 0, 1.
    list.InsertAt(1, nullptr);
    // The copy keeps the null slots as null and clones only the two real items.
    MList<ListCounted> copy(list);
    EXPECT_EQ((std::vector<int>{-1, -1, 0, 1}), Values(copy));
    list.RemoveAt(0, false, false);
    list.ClearPointerArray(false, true);
    // Removing a null slot deletes nothing, so only items 0 and 1 count; the copy's clones are
    // deleted when the copy goes out of scope.
    EXPECT_EQ(2, ListCounted::deleted);
}

TEST_F(OwningList, DestructorDeletesEveryItemOnce)
{
    {
        MList<ListCounted> list;
        Fill(list, 6);
    }
    EXPECT_EQ(6, ListCounted::deleted);
}

TEST_F(OwningList, CopyMakesItsOwnItems)
{
    MList<ListCounted> list;
    Fill(list, 3);
    MList<ListCounted> copy(list);
    // Copying clones each item, so 3 originals plus 3 clones are alive.
    EXPECT_EQ(6, ListCounted::live);
    EXPECT_EQ(Values(list), Values(copy));
    EXPECT_NE(list[0], copy[0]);
    copy.ClearPointerArray(false, true);
    EXPECT_EQ((std::vector<int>{0, 1, 2}), Values(list));

    copy.Assign(list);
    // Self-assignment keeps the three items and a capacity of 4.
    copy.Assign(copy);  // assigning a list to itself keeps its items
    EXPECT_EQ((std::vector<int>{0, 1, 2}), Values(copy));
    EXPECT_EQ(4, copy.GetCapacity());
}

TEST_F(OwningList, FailedCopyLeavesNothingBehind)
{
    MList<ListCounted> list;
    Fill(list, 5);
    // Two copies succeed and the third throws; the two finished clones must be deleted again,
    // leaving 5 alive.
    ListCounted::copiesBeforeThrow = 2;
    EXPECT_THROW({ MList<ListCounted> copy(list); }, MException);
    EXPECT_EQ(5, ListCounted::live);

    MList<ListCounted> target;
    Fill(target, 2);
    ListCounted::copiesBeforeThrow = 3;
    // The fourth copy throws. By then the target's two old items are deleted and it has no
    // storage, and the three clones made so far are gone too.
    EXPECT_THROW(target.Assign(list), MException);
    EXPECT_EQ(0, target.GetCount());
    EXPECT_EQ(0, target.GetCapacity());
    EXPECT_EQ(5, ListCounted::live);
}

TEST_F(OwningList, MoveAllFromTransfersOwnership)
{
    MList<ListCounted> a;
    MList<ListCounted> b;
    Fill(a, 2);
    Fill(b, 3);
    // Pointers are appended, not cloned, so a owns all five and b deletes nothing.
    a.MoveAllFrom(b);
    EXPECT_EQ((std::vector<int>{0, 1, 0, 1, 2}), Values(a));
    EXPECT_EQ(0, b.GetCount());
    b.ClearPointerArray(false, true);
    EXPECT_EQ(0, ListCounted::deleted);
}

TEST_F(OwningList, MovingTheListMovesOwnership)
{
    MList<ListCounted> list;
    Fill(list, 3);
    MList<ListCounted> moved(std::move(list));
    EXPECT_EQ(0, list.GetCount());
    EXPECT_EQ((std::vector<int>{0, 1, 2}), Values(moved));
    MList<ListCounted> target;
    Fill(target, 1);
    // Move assignment deletes only the target's own item.
    target = std::move(moved);
    EXPECT_EQ(1, ListCounted::deleted);  // the target's own item
    EXPECT_EQ((std::vector<int>{0, 1, 2}), Values(target));
}

TEST_F(OwningList, MoveItemDeletesNothing)
{
    MList<ListCounted> list;
    Fill(list, 4);
    // Moving index 0 to index 2 gives 1 2 0 3; moving index 3 to index 1 then gives 1 3 2 0.
    list.MoveItem(0, 2);
    EXPECT_EQ((std::vector<int>{1, 2, 0, 3}), Values(list));
    list.MoveItem(3, 1);
    EXPECT_EQ((std::vector<int>{1, 3, 2, 0}), Values(list));
    EXPECT_EQ(0, ListCounted::deleted);
}

TEST_F(OwningList, NotOwnedListDeletesNothing)
{
    ListCounted a(1), b(2);
    {
        // A NotOwned list never deletes its items: removing and copying only move pointers, so the
        // copy holds &b itself.
        MList<ListCounted, MItemType::NotOwned> list;
        list.Add(&a);
        list.Add(&b);
        list.RemoveAt(0, false, true);
        MList<ListCounted, MItemType::NotOwned> copy(list);
        EXPECT_EQ(&b, copy[0]);
    }
    // a and b are stack objects, destroyed only when the test body ends.
    EXPECT_EQ(0, ListCounted::deleted);
}

// --- String lists ------------------------------------------------------------

TEST(StringList, AddSharesAndRemovalReleases)
{
    const MString text(u"owned");
    ASSERT_EQ(1, text.GetReferenceCount());
    MStringList list;
    list.Add(text);
    list.Add(text);
    // Each list slot holds one more reference to the same text.
    EXPECT_EQ(3, text.GetReferenceCount());
    list.RemoveAt(0, false, true);
    EXPECT_EQ(2, text.GetReferenceCount());
    list.Clear(false, false);
    EXPECT_EQ(1, text.GetReferenceCount());
    // Clearing without keep releases the last slot's reference; without freeStorage the capacity
    // of 1 stays.
    EXPECT_EQ(1, list.GetCapacity());
}

TEST(StringList, ClearWithKeepReleasesNothing)
{
    const MString text(u"owned");
    MStringList list;
    list.Add(text);
    list.Add(text);
    list.Clear(true, false);
    EXPECT_EQ(0, list.GetCount());
    EXPECT_EQ(2, list.GetCapacity());
    // With keep set, the slots still hold their references after the count drops to 0.
    EXPECT_EQ(3, text.GetReferenceCount());
    // The caller that kept the strings releases them itself.
    list.GetData()[0].~MString();
    list.GetData()[1].~MString();
    EXPECT_EQ(1, text.GetReferenceCount());
}

TEST(StringList, CopySharesTheTexts)
{
    MStringList list;
    list.Add(MString(u"a"));
    list.Add("b");
    MStringList copy(list);
    // The copy shares each text instead of duplicating it.
    EXPECT_EQ(2, list[0].GetReferenceCount());
    EXPECT_TRUE(copy[1] == "b");
    copy = MStringList();
    // Assigning an empty list releases the copy's references.
    EXPECT_EQ(1, list[0].GetReferenceCount());
}

TEST(StringList, InsertSortedGoesBeforeEqualTexts)
{
    MStringList list;
    for (const char* name : {"beta", "Alpha", "delta", "Gamma"})
        list.InsertSorted(name);
    const char* expected[] = {"Alpha", "beta", "delta", "Gamma"};
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(list[i] == expected[i]) << i;
    // "BETA" equals "beta" when case is ignored and goes before it, at index 1.
    EXPECT_EQ(1, list.InsertSorted("BETA"));
    EXPECT_TRUE(list[1] == "BETA");
    EXPECT_TRUE(list[2] == "beta");
    EXPECT_EQ(5, list.InsertSorted("zeta"));
    // On an empty list the insert position is 0.
    EXPECT_EQ(0, MStringList().InsertSorted("x"));
}

TEST(StringList, FindSortedIgnoresCase)
{
    MStringList list;
    for (const char* name : {"one", "two", "three", "four", "five", "six"})
        list.InsertSorted(name);
    for (int i = 0; i < list.GetCount(); ++i)
        EXPECT_EQ(i, list.FindSorted(list[i].ToUpper()));
    EXPECT_EQ(-1, list.FindSorted("seven"));
    // Absent texts, the empty text and a search in an empty list all return -1.
    EXPECT_EQ(-1, list.FindSorted(""));
    EXPECT_EQ(-1, MStringList().FindSorted("one"));
}

}  // namespace
