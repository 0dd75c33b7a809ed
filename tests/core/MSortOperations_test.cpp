/*
 * Tests the sort and search helpers from MSortOperations and a few other utilities: ExchangeSort
 * stability on records and pointers, QuickSort on doubles with its tolerance, FindFloorIndex and
 * FindSegmentIndex on small tables, MSortedRecordMapT insertion and lookup, a name hash table,
 * MArrayQueue.RemoveFirst on a wrapped ring, the limiter gain step and ParseVector2DText. The
 * randomised tests use fixed seeds and compare with std::stable_sort, std::sort and
 * std::upper_bound, so any failure repeats.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "core/MArrayQueue.h"
#include "core/MException.h"
#include "core/MLimiterGain.h"
#include "core/MNameHashTable.h"
#include "core/MSortOperations.h"
#include "core/MString.h"
#include "core/MStringScanner.h"

namespace {

// tag stores the insertion index, so the order among equal offsets can be checked after sorting.
struct SortOpsTimedEvent {
    uint8_t kind;
    int32_t sampleOffset;
    int32_t tag;  // tells equal offsets apart
};

int CompareSortOpsOffsets(const SortOpsTimedEvent& a, const SortOpsTimedEvent& b)
{
    // Three-way comparison without subtraction: 5 against 2 gives 1 - 0 = 1, equal offsets give 0,
    // and the reverse gives -1.
    return (a.sampleOffset > b.sampleOffset) - (a.sampleOffset < b.sampleOffset);
}

struct SortOpsAdapter {
    bool excluded;
    int32_t orderKey;
};

// Excluded adapters are greater; otherwise the order keys decide.
int CompareSortOpsAdapters(const SortOpsAdapter* a, const SortOpsAdapter* b)
{
    // The excluded flag decides first; the order keys are compared only when both flags match.
    if (a->excluded != b->excluded)
        return a->excluded ? 1 : -1;
    return a->orderKey - b->orderKey;
}

struct SortOpsRecord {
    int32_t key;
    int32_t value;
};

}  // namespace

TEST(SortOperations, TimedEventsKeepTheirOrderAtEqualOffsets)
{
    MArray<SortOpsTimedEvent> events;
    for (const SortOpsTimedEvent& e : {SortOpsTimedEvent{0, 5, 0}, {1, 0, 1}, {0, 5, 2}, {1, 2, 3}})
        events.Add(e);
    // Offsets 5, 0, 5, 2 carry tags 0 to 3. After sorting, the two 5s must still hold tags 0 then
    // 2, which shows the sort is stable.
    ExchangeSort(events, &CompareSortOpsOffsets);
    const int32_t offsets[] = {0, 2, 5, 5};
    const int32_t tags[] = {1, 3, 0, 2};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(events[i].sampleOffset, offsets[i]) << i;
        EXPECT_EQ(events[i].tag, tags[i]) << i;
    }
}

TEST(SortOperations, ExcludedAdapterSortsLast)
{
    SortOpsAdapter excluded{true, 0}, three{false, 3}, one{false, 1};
    MArray<SortOpsAdapter*> adapters;
    adapters.Add(&excluded);
    adapters.Add(&three);
    adapters.Add(&one);
    ExchangeSort(adapters, &CompareSortOpsAdapters);
    EXPECT_EQ(adapters[0], &one);
    EXPECT_EQ(adapters[1], &three);
    EXPECT_EQ(adapters[2], &excluded);
}

TEST(SortOperations, ExchangeSortEqualsStableSort)
{
    // The fixed seed makes every random case repeat from run to run.
    std::mt19937 random(20261214);
    // Sizes include empty and single-element arrays. Two distinct keys force long runs of equal
    // keys to test stability; 1000 keys make most keys distinct.
    for (const int n : {0, 1, 2, 7, 33, 200}) {
        for (const int distinct : {2, 1000}) {
            std::uniform_int_distribution<int> key(0, distinct - 1);
            std::vector<SortOpsRecord> reference(n);
            MArray<SortOpsRecord> sorted;
            for (int i = 0; i < n; ++i) {
                // value records the original position, so a record can match the reference only if
                // equal keys keep their input order.
                reference[i] = {key(random), i};
                sorted.Add(reference[i]);
            }
            std::stable_sort(reference.begin(), reference.end(),
                             [](const SortOpsRecord& a, const SortOpsRecord& b) { return a.key < b.key; });
            // ExchangeSort takes a three-way comparator (negative, zero, positive), unlike the
            // less-than predicate that std::stable_sort takes.
            ExchangeSort(sorted, [](const SortOpsRecord& a, const SortOpsRecord& b) { return a.key - b.key; });
            for (int i = 0; i < n; ++i) {
                ASSERT_EQ(sorted[i].key, reference[i].key) << n << " " << i;
                ASSERT_EQ(sorted[i].value, reference[i].value) << n << " " << i;
            }
        }
    }
}

TEST(SortOperations, QuickSortOfDoublesEqualsStdSort)
{
    std::mt19937 random(7);
    // Sizes on both sides of the selection sort (8) and of the work stack (1025).
    for (const int n : {1, 7, 8, 100, 1025, 5000}) {
        std::uniform_real_distribution<double> value(-1.0, 1.0);
        // The loop pushes each value r + 1 times, which is 1 to 4 copies, so every size contains
        // duplicates.
        std::uniform_int_distribution<int> repeat(0, 3);
        std::vector<double> reference;
        while (static_cast<int>(reference.size()) < n) {
            const double v = value(random);
            for (int r = repeat(random); r >= 0 && static_cast<int>(reference.size()) < n; --r)
                reference.push_back(v);
        }
        MArray<double> sorted;
        for (double v : reference)
            sorted.Add(v);
        std::sort(reference.begin(), reference.end());
        // QuickSort takes inclusive bounds, so the last index is n - 1.
        QuickSort(sorted, 0, n - 1);
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(sorted[i], reference[i]) << n << " " << i;
    }
}

TEST(SortOperations, QuickSortOfDoublesTreatsTinyDifferencesAsEqual)
{
    // 1e-21 apart is "equal": both orders are sorted, and 1.0 stays above.
    MArray<double> values;
    for (double v : {1.0, 2e-21, 1e-21, 0.0, 3e-21, 0.5, 0.25, 0.75, 0.125})
        values.Add(v);
    QuickSort(values, 0, values.GetCount() - 1);
    // The four values below 1e-20 compare as equal under the tolerance, so only their group is
    // checked, not their order; 0.125 must come right after them.
    for (int i = 0; i < 4; ++i)
        EXPECT_LT(values[i], 1e-20) << i;
    EXPECT_EQ(values[4], 0.125);
    EXPECT_EQ(values[8], 1.0);
}

TEST(SortOperations, FindFloorIndexOfAdapterFirstIndices)
{
    // Sorted first indices. Without upper, the cases expect the last index whose key is at or
    // below the searched key, and 0 when the key is below the first entry (-3 gives 0). With
    // upper, they expect the first index whose key is greater (12 gives 2, 1 gives 1).
    const int32_t firstIndices[] = {0, 10, 25};
    const int32_t* keys[] = {&firstIndices[0], &firstIndices[1], &firstIndices[2]};
    const auto keyOf = [](const int32_t* p) { return *p; };
    struct Case {
        int32_t key;
        bool upper;
        int32_t expected;
    };
    const Case cases[] = {
        {12, false, 1}, {40, false, 2}, {0, false, 0}, {-3, false, 0}, {10, false, 1},
        {25, false, 2}, {12, true, 2},  {24, true, 2}, {1, true, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindFloorIndex(0, 2, keys, c.key, c.upper, keyOf), c.expected) << c.key << " " << c.upper;
    // When last is below first the result is -1. A one-element range returns its index even though
    // 5 is below its key of 10.
    EXPECT_EQ(FindFloorIndex(0, -1, keys, 5, false, keyOf), -1);
    EXPECT_EQ(FindFloorIndex(1, 1, keys, 5, false, keyOf), 1);
}

TEST(SortOperations, FindFloorIndexAgainstUpperBound)
{
    std::mt19937 random(3);
    std::vector<int32_t> keys{0};
    for (int i = 1; i < 300; ++i)
        keys.push_back(keys.back() + 1 + static_cast<int32_t>(random() % 20));
    std::vector<const int32_t*> pointers;
    for (const int32_t& k : keys)
        pointers.push_back(&k);
    const int32_t last = static_cast<int32_t>(keys.size()) - 1;
    // Runs 5 past the largest key to cover keys beyond the end. keys[0] is 0 and the loop starts
    // at 0, so the expected index never drops below 0.
    for (int32_t key = 0; key <= keys.back() + 5; ++key) {
        const int32_t expected =
            static_cast<int32_t>(std::upper_bound(keys.begin(), keys.end(), key) - keys.begin()) - 1;
        ASSERT_EQ(FindFloorIndex(0, last, pointers.data(), key, false, [](const int32_t* p) { return *p; }),
                  expected)
            << key;
    }
}

TEST(SortOperations, FindSegmentIndexCases)
{
    // The cases expect the segment i between points[i] and points[i+1] that holds value within
    // first..last. Values outside clamp to the first or last segment. A value on an inner point
    // belongs to the segment it starts (0.5 gives 1), but the last point stays in the final
    // segment (1.0 gives 1). Ranges with fewer than two points give -1.
    const double points[] = {0.0, 0.5, 1.0, 1.5};
    struct Case {
        int32_t first, last;
        double value;
        int32_t expected;
    };
    const Case cases[] = {
        {0, 2, 0.25, 0},   {0, 2, 0.75, 1}, {0, 2, 2.0, 1},    {0, 2, -1.0, 0}, {0, 2, 0.5, 1},
        {0, 2, 1.0, 1},    {0, 2, 0.0, 0},  {0, 3, 1.25, 2},   {1, 3, 0.2, 1},  {1, 3, 1.75, 2},
        {0, 1, 7.0, 0},    {2, 3, 0.0, 2},  {0, 0, 0.0, -1},   {3, 2, 0.0, -1},
        {0, 2, 1.0 - 1e-21, 1},  // within the tolerance of the last point
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindSegmentIndex(c.first, c.last, points, c.value), c.expected)
            << c.first << ".." << c.last << " " << c.value;
}

TEST(SortOperations, SortedRecordMapInsertsBeforeEqualKeys)
{
    // InsertSorted returns the index it used and puts an equal key before existing ones. InsertAt
    // clamps its index: -4 inserts at 0 and 99 at the end, index 5. The keys end as 0, 2, 5, 5, 9,
    // 10.
    MSortedRecordMapT<SortOpsRecord> map;
    EXPECT_EQ(map.InsertSorted({5, 0}), 0);
    EXPECT_EQ(map.InsertSorted({2, 1}), 0);
    EXPECT_EQ(map.InsertSorted({9, 2}), 2);
    EXPECT_EQ(map.InsertSorted({5, 3}), 1);  // before the earlier 5
    EXPECT_EQ(map.InsertAt(-4, {0, 4}), 0);
    EXPECT_EQ(map.InsertAt(99, {10, 5}), 5);
    const int32_t values[] = {4, 1, 3, 0, 2, 5};
    for (int i = 0; i < map.GetCount(); ++i)
        EXPECT_EQ(map[i].value, values[i]) << i;
    // Key 2 is at index 1 because the key-0 record went in at index 0.
    EXPECT_EQ(map.FindExact(2), 1);
    EXPECT_EQ(map[map.FindExact(9)].value, 2);
    EXPECT_EQ(map.FindExact(3), -1);
    EXPECT_EQ(map.FindExact(11), -1);
    // The three-argument form is first, last, key. Key 2 sits at index 1, outside 3..5, so it is
    // not found; with last 99 beyond the count, key 10 is still found at 5.
    EXPECT_EQ(map.FindExact(3, 5, 2), -1);  // outside the range searched
    EXPECT_EQ(map.FindExact(0, 99, 10), 5);
    // Six records means index 6 is one past the end, and RemoveAt throws MException.
    EXPECT_THROW(map.RemoveAt(6), MException);
}

TEST(SortOperations, TempoSyncNameTable)
{
    static const char* const kTempoSyncNames[] = {
        "Off", "32",  "32 T",  "16",  "16 T",  "8",    "8 T",    "4",    "4 T",    "2",    "2 T",    "1",     "1 T",
        "1/2", "1/2 T", "1/4", "1/4 T", "1/8", "1/8 T", "1/16", "1/16 T", "1/32", "1/32 T", "1/64", "1/64 T"};
    // One slot per name: 25 names in a 25-slot table.
    static MNameHashTableT<25> table(kTempoSyncNames);
    for (const char* name : {"1/4 T", "1/4 t"})
        EXPECT_EQ(EnumFromName(table, MString(name), 0), 16) << name;
    for (int32_t i = 0; i < 25; ++i)
        EXPECT_EQ(EnumFromName(table, MString(kTempoSyncNames[i]), 0), i) << kTempoSyncNames[i];
    // The default passed is 0, which is also the index of "Off", so these two checks give 0
    // whether the name matches or misses.
    EXPECT_EQ(EnumFromName(table, MString("1/128"), 0), 0);
    EXPECT_EQ(EnumFromName(table, MString("OFF"), 0), 0);
    // Every slot holds one name and every chain ends.
    std::vector<int> seen(25, 0);
    // Each of the 25 name indices seen exactly once means the slots hold a permutation of the
    // names.
    for (int32_t slot = 0; slot < 25; ++slot)
        ++seen[table.GetSlot(slot)];
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), 25);
}

TEST(SortOperations, QueueRemoveFirst)
{
    struct Case {
        int32_t remove;
        std::vector<float> left;
    };
    // Removing 2 from logical 1..5 leaves 3, 4, 5. Counts 0 and -1 remove nothing, and 5 or more
    // empty the queue.
    const Case cases[] = {{2, {3, 4, 5}}, {0, {1, 2, 3, 4, 5}}, {-1, {1, 2, 3, 4, 5}}, {5, {}}, {9, {}}};
    for (const Case& c : cases) {
        MArrayQueue<float> queue;
        // A ring whose logical order starts at offset 2: storage {4, 5, 1, 2, 3}.
        queue.ReserveStorage(5);
        const float ring[] = {4, 5, 1, 2, 3};
        std::copy(ring, ring + 5, queue.GetStorage());
        // Five valid samples with the logical start at storage index 2, so the logical order reads
        // 1, 2, 3, 4, 5.
        queue.SetRing(5, 2);
        queue.RemoveFirst(c.remove);
        ASSERT_EQ(queue.GetLength(), static_cast<int32_t>(c.left.size())) << c.remove;
        // Rearranges the storage so GetSamples reads in logical order from index 0.
        queue.Linearize();
        for (size_t i = 0; i < c.left.size(); ++i)
            EXPECT_EQ(queue.GetSamples()[i], c.left[i]) << c.remove << " " << i;
    }
}

TEST(SortOperations, LimiterGainIsOneBelowTheCeiling)
{
    // Fast envelopes: the amplitude follows sqrt(mean square) at once.
    const MLimiterParameters fast{1.0, 0.0, 0.0, 0.0, 0.0};
    MLimiterState state;
    // The argument is the squared level. Every level up to 0.994 must give a gain of exactly 1.
    for (const double level : {0.0, 0.1, 0.5, 0.99, 0.994})
        EXPECT_EQ(LimiterGainStep(fast, state, level * level), 1.0) << level;
    // Amplitude 1.988520148 (twice the ceiling) held: the gain is one half.
    const MLimiterParameters frozen{0.0, 1.0, 1.0, 1.0, 0.0};
    // With the frozen coefficients the held amplitude stays at 1.988520148, and the gain brings it
    // down to the ceiling: 0.994260074 / 1.988520148 = 0.5.
    state = {0.0, 1.988520148};
    EXPECT_NEAR(LimiterGainStep(frozen, state, 0.0), 0.5, 1e-12);
}

TEST(SortOperations, LimiterHoldsALoudSignalAtTheCeiling)
{
    // A steady signal of amplitude 2 with the usual smoothing: the envelopes
    // settle and the limited level ends at the ceiling, never above it after.
    const MLimiterParameters smooth{0.01, 0.99, 0.9, 0.999, 0.0};
    MLimiterState state;
    double gain = 1.0;
    // 20000 steps of power 4.0, which is amplitude 2, let the envelopes settle.
    for (int i = 0; i < 20000; ++i)
        gain = LimiterGainStep(smooth, state, 4.0);
    // The limited amplitude, gain × 2, must equal the ceiling 0.994260074 to within 1e-6.
    EXPECT_NEAR(gain * 2.0, 0.994260074, 1e-6);
    // Silence: the power decays, and the amplitude with it.
    for (int i = 0; i < 50000; ++i)
        gain = LimiterGainStep(smooth, state, 0.0);
    // After 50000 silent steps the amplitude is back below the ceiling, so the gain returns to
    // exactly 1.
    EXPECT_EQ(gain, 1.0);
}

TEST(SortOperations, ParseVector2DText)
{
    struct Case {
        const char* text;
        double x, y;
    };
    // Either ';' or ',' separates the pair. A part that does not parse, or a missing second part,
    // gives 0: "abc" gives (0, 0), "1;x" gives (1, 0) and "7," gives (7, 0).
    const Case cases[] = {
        {"0.5;0.25", 0.5, 0.25}, {"0.5,0.25", 0.5, 0.25}, {"abc", 0.0, 0.0},  {"-1.5,2", -1.5, 2.0},
        {"3", 3.0, 0.0},         {"", 0.0, 0.0},          {"1;x", 1.0, 0.0}, {"7,", 7.0, 0.0},
    };
    for (const Case& c : cases) {
        const auto v = ParseVector2DText(MString(c.text));
        EXPECT_EQ(v.first, c.x) << c.text;
        EXPECT_EQ(v.second, c.y) << c.text;
    }
}
