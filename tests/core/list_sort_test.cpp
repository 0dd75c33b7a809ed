/*
 * Checks the sorting and sorted-lookup members of MArray, MPointerList and MStringList against the
 * standard library. Inputs come from seeded std::mt19937 generators, so every run sees the same
 * data. Each result is compared with std::sort, std::stable_sort or std::binary_search applied to
 * a std::vector copy. MArrayAlgorithms::Partition is tested on its own by CheckPartition, over
 * every small input and over random subranges. Lambdas that count their calls pin down how many
 * comparisons a sort or search makes, not just its result.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "core/MException.h"
#include "core/MList.h"
#include "core/MStringList.h"

namespace {

// Three-way comparison built from two bools, so it yields only -1, 0 or 1 and, unlike a
// subtraction, cannot overflow for any pair of ints.
int CompareInts(const int& a, const int& b)
{
    return (a > b) - (a < b);
}

// A record whose key decides the order and whose tag tells equal keys apart.
struct Tagged {
    int key;
    int tag;
    bool operator==(const Tagged& other) const { return key == other.key && tag == other.tag; }
};

// Subtracts keys; the keys used with it are small, so the difference always fits in an int.
int CompareKeys(const Tagged& a, const Tagged& b)
{
    return a.key - b.key;
}

// Draws n values uniformly from 0..distinct-1; a small distinct gives many duplicates, and
// distinct must be at least 1 for the distribution to be valid. n of 0 gives an empty vector.
std::vector<int> RandomInts(std::mt19937& random, int n, int distinct)
{
    std::uniform_int_distribution<int> value(0, distinct - 1);
    std::vector<int> values(n);
    for (int& v : values)
        v = value(random);
    return values;
}

// Builds the list through Add, so its capacity follows the list's own growth rule rather than
// being preset.
MArray<int> ToArray(const std::vector<int>& values)
{
    MArray<int> list;
    for (int v : values)
        list.Add(v);
    return list;
}

// Counts sit on both sides of 8 and 1024, and duplicate density ranges from two values to about a
// billion, each case repeated for three rounds.
TEST(ListSort, QuickSortMatchesStdSort)
{
    struct Case {
        int count;
        int distinct;
    };
    const Case cases[] = {{0, 10},       {1, 10},    {2, 2},      {7, 100},    {8, 100},    {9, 3},
                          {100, 1000},   {100, 2},   {1023, 5},   {1024, 100000}, {1025, 100000},
                          {3000, 4},     {5000, 100000}, {20000, 50}, {20000, 1 << 30}};
    // A fixed seed makes any failing case reproducible.
    std::mt19937 random(1107);
    for (const Case& c : cases) {
        for (int round = 0; round < 3; ++round) {
            std::vector<int> expected = RandomInts(random, c.count, c.distinct);
            MArray<int> list = ToArray(expected);
            list.QuickSort(&CompareInts);
            std::sort(expected.begin(), expected.end());
            // On failure the message names the count and the number of distinct values of the
            // case.
            ASSERT_EQ(expected, std::vector<int>(list.begin(), list.end())) << c.count << " of " << c.distinct;
        }
    }
}

// Already ordered, fully reversed and rise-then-fall inputs must come out the same as with
// std::sort.
TEST(ListSort, QuickSortOfOrderedAndReversedInput)
{
    for (int n : {8, 1024, 1025, 4096}) {
        std::vector<int> ascending(n);
        for (int i = 0; i < n; ++i)
            ascending[i] = i;
        std::vector<int> descending(ascending.rbegin(), ascending.rend());
        std::vector<int> organ(ascending);  // rises then falls
        // For n of 8 this gives 0 1 2 3 7 6 5 4.
        std::reverse(organ.begin() + n / 2, organ.end());
        for (const std::vector<int>* input : {&ascending, &descending, &organ}) {
            MArray<int> list = ToArray(*input);
            list.QuickSort(&CompareInts);
            std::vector<int> expected(*input);
            std::sort(expected.begin(), expected.end());
            ASSERT_EQ(expected, std::vector<int>(list.begin(), list.end())) << n;
        }
    }
}

TEST(ListSort, QuickSortOfASubrangeLeavesTheRestAlone)
{
    std::mt19937 random(7);
    std::vector<int> values = RandomInts(random, 3000, 1000);
    MArray<int> list = ToArray(values);
    // Both bounds are inclusive, so the matching std::sort range ends at begin() + 2501; elements
    // 0..99 and 2501..2999 must not move.
    list.QuickSort(100, 2500, &CompareInts);
    std::sort(values.begin() + 100, values.begin() + 2501);
    EXPECT_EQ(values, std::vector<int>(list.begin(), list.end()));
}

TEST(ListSort, ManyEqualElementsAllStay)
{
    MArray<Tagged> list;
    // Every key is equal; the tags show afterwards that no element was lost or duplicated.
    for (int i = 0; i < 3000; ++i)
        list.Add({5, i});
    list.QuickSort(&CompareKeys);
    std::vector<bool> seen(3000, false);
    for (const Tagged& t : list) {
        EXPECT_EQ(5, t.key);
        seen[t.tag] = true;
    }
    // 3000 distinct tags seen in 3000 slots means each element appears exactly once.
    EXPECT_EQ(3000, std::count(seen.begin(), seen.end(), true));
}

TEST(ListSort, SevenElementsAreSortedBySelection)
{
    // Selection over 7 slots compares 6 + 5 + ... + 1 times, whatever the
    // input; a partition would compare differently.
    int comparisons = 0;
    auto counting = [&](const Tagged& a, const Tagged& b) {
        ++comparisons;
        return a.key - b.key;
    };
    MArray<Tagged> list;
    const int keys[] = {3, 1, 3, 0, 2, 1, 3};
    for (int i = 0; i < 7; ++i)
        list.Add({keys[i], i});
    list.QuickSort(counting);
    // 21 is 6 + 5 + 4 + 3 + 2 + 1.
    EXPECT_EQ(21, comparisons);
    // The first of equal greatest elements goes to the end.
    const std::vector<Tagged> expected = {{0, 3}, {1, 1}, {1, 5}, {2, 4}, {3, 2}, {3, 6}, {3, 0}};
    // Traced by taking the first greatest key of each shrinking prefix and swapping it into the
    // prefix's last slot: pass one swaps 3/0 with 3/6, pass two moves 3/6 to slot 5, pass three
    // moves 3/2 to slot 4, ending in the order below.
    EXPECT_EQ(expected, std::vector<Tagged>(list.begin(), list.end()));
}

// After a partition: left part not greater than the pivot, right part not
// less, everything between equal to it, both parts smaller than the range,
// and the same elements as before.
void CheckPartition(std::vector<int> values, int lo, int hi)
{
    std::vector<int> before = values;
    using Compare = int (*)(const int&, const int&);
    Compare compare = &CompareInts;
    // Partition works on raw slots: base pointer, element size, inclusive lo..hi, and a slot
    // comparison that receives the comparator through a pointer. leftEnd is the last index of the
    // left part and rightStart the first of the right part.
    const MPartitionResult parts = MArrayAlgorithms::Partition(
        values.data(), sizeof(int), lo, hi, &MArrayAlgorithms::CompareSlots<int, int, Compare>, &compare);
    ASSERT_GE(parts.leftEnd, lo - 1);
    ASSERT_LE(parts.rightStart, hi + 1);
    ASSERT_LT(parts.leftEnd, parts.rightStart);
    // Each part must be strictly shorter than the whole range, or sorting that part next would not
    // shrink the work.
    ASSERT_LT(parts.leftEnd - lo + 1, hi - lo + 1) << "no progress on the left";
    ASSERT_LT(hi - parts.rightStart + 1, hi - lo + 1) << "no progress on the right";
    std::vector<int> middle(values.begin() + parts.leftEnd + 1, values.begin() + parts.rightStart);
    if (!middle.empty()) {
        const int pivot = middle.front();
        for (int v : middle)
            ASSERT_EQ(pivot, v);
        for (int i = lo; i <= parts.leftEnd; ++i)
            ASSERT_LE(values[i], pivot);
        for (int i = parts.rightStart; i <= hi; ++i)
            ASSERT_GE(values[i], pivot);
    } else if (parts.leftEnd >= lo) {
        const int leftMax = *std::max_element(values.begin() + lo, values.begin() + parts.leftEnd + 1);
        for (int i = parts.rightStart; i <= hi; ++i)
            ASSERT_GE(values[i], leftMax);
    }
    // Slots outside lo..hi must keep their exact values.
    for (int i = 0; i < static_cast<int>(values.size()); ++i) {
        if (i < lo || i > hi) {
            ASSERT_EQ(before[i], values[i]);
        }
    }
    // Sorting both copies and comparing them shows the partition only permuted the elements.
    std::sort(before.begin(), before.end());
    std::sort(values.begin(), values.end());
    ASSERT_EQ(before, values);
}

TEST(ListSort, PartitionOfEverySmallInput)
{
    // Every array of 8 to 10 elements over three values.
    for (int n = 8; n <= 10; ++n) {
        // total is 3^n, so 6561 + 19683 + 59049 arrays are checked in all.
        int total = 1;
        for (int i = 0; i < n; ++i)
            total *= 3;
        std::vector<int> values(n);
        for (int code = 0; code < total; ++code) {
            int rest = code;
            // code is read as base-3 digits, least significant first: code 5 gives 2, 1, 0, 0, ...
            for (int i = 0; i < n; ++i, rest /= 3)
                values[i] = rest % 3;
            CheckPartition(values, 0, n - 1);
            // An ASSERT inside CheckPartition only returns from the helper, so the test stops here
            // after the first failing array.
            if (::testing::Test::HasFatalFailure())
                return;
        }
    }
}

TEST(ListSort, PartitionOfRandomRanges)
{
    std::mt19937 random(42);
    for (int round = 0; round < 2000; ++round) {
        // Range lengths run from 8 to 307.
        const int n = 8 + static_cast<int>(random() % 300);
        // Three extra slots on each side (lo of 3, hi of n + 2, size n + 6) let the checker see
        // that neighbours outside the range stay untouched.
        std::vector<int> values = RandomInts(random, n + 6, 1 + static_cast<int>(random() % 20));
        CheckPartition(values, 3, n + 2);
        if (::testing::Test::HasFatalFailure())
            return;
    }
}

TEST(ListSort, BubbleSortIsStable)
{
    std::mt19937 random(3);
    for (int n : {0, 1, 2, 10, 500}) {
        // Keys take only 8 values, so ties are common and stability actually matters.
        const std::vector<int> keys = RandomInts(random, n, 8);
        MArray<Tagged> list;
        std::vector<Tagged> expected;
        for (int i = 0; i < n; ++i) {
            list.Add({keys[i], i});
            expected.push_back({keys[i], i});
        }
        list.BubbleSort(&CompareKeys);
        // std::stable_sort keeps ascending tags within equal keys; BubbleSort must give the same
        // order.
        std::stable_sort(expected.begin(), expected.end(),
                         [](const Tagged& a, const Tagged& b) { return a.key < b.key; });
        EXPECT_EQ(expected, std::vector<Tagged>(list.begin(), list.end())) << n;
    }
}

TEST(ListSort, BubbleSortOfAnOrderedListIsOnePass)
{
    int comparisons = 0;
    MArray<int> list;
    // The values are 0 0 0 1 1 1 ..., already in order, with equal neighbours.
    for (int i = 0; i < 50; ++i)
        list.Add(i / 3);
    list.BubbleSort([&](int a, int b) {
        ++comparisons;
        return a - b;
    });
    // 49 is one comparison per adjacent pair: one pass with no swap, after which the sort stops,
    // because equal neighbours do not count as out of order.
    EXPECT_EQ(49, comparisons);
}

TEST(ListSort, StringListSortMatchesStdSort)
{
    std::mt19937 random(11);
    std::uniform_int_distribution<int> length(0, 6);
    std::uniform_int_distribution<int> letter(0, 5);
    MStringList list;
    std::vector<std::u16string> texts;
    for (int i = 0; i < 2500; ++i) {
        std::u16string text;
        for (int k = length(random); k > 0; --k) {
            const int l = letter(random);
            // l of 0..2 gives a..c and 3..5 gives A..C, so many texts differ only in case.
            text += static_cast<char16_t>(l < 3 ? u'a' + l : u'A' + l - 3);
        }
        texts.push_back(text);
        list.Add(MString(text.c_str(), static_cast<int32_t>(text.size())));
    }
    list.Sort();
    // Folds only ASCII A-Z. Both sides are compared folded, because texts equal apart from case
    // may end up in either order.
    auto lowered = [](std::u16string text) {
        for (char16_t& c : text) {
            if (c >= u'A' && c <= u'Z')
                c += 32;
        }
        return text;
    };
    std::vector<std::u16string> expected;
    for (const std::u16string& text : texts)
        expected.push_back(lowered(text));
    std::sort(expected.begin(), expected.end());
    ASSERT_EQ(2500, list.GetCount());
    for (int i = 0; i < list.GetCount(); ++i) {
        const MString& s = list[i];
        EXPECT_EQ(expected[i], lowered(std::u16string(s.GetUnits(), s.GetLength()))) << i;
    }
}

TEST(ListSort, PointerListSortedByPointee)
{
    int values[] = {5, 3, 9, 1, 7, 2, 8, 6, 4, 0, 11, 10};
    MPointerList<int> list;
    for (int& v : values)
        list.Add(&v);
    // The comparator orders by the pointed-to values 0..11, not by address.
    list.QuickSort([](const int* a, const int* b) { return *a - *b; });
    for (int i = 0; i < list.GetCount(); ++i)
        EXPECT_EQ(i, *list[i]);
}

TEST(ListSort, ExceptionFromTheComparisonPassesThrough)
{
    MArray<int> list;
    // Descending input from 5000 down to 1.
    for (int i = 0; i < 5000; ++i)
        list.Add(5000 - i);
    int calls = 0;
    auto failing = [&](int a, int b) {
        // Throws on the 20000th call, part way through the sort.
        if (++calls == 20000)
            throw MException("", "stop", 0);
        return a - b;
    };
    EXPECT_THROW(list.QuickSort(failing), MException);  // the work stack is freed (ASan)
    // The exception leaves the element count as it was.
    EXPECT_EQ(5000, list.GetCount());
}

// --- Sorted lookup -------------------------------------------------------------

TEST(ListSearch, FindSortedAgainstBinarySearch)
{
    std::mt19937 random(5);
    for (int n : {1, 2, 3, 10, 257}) {
        // Values are drawn from 0..3n-1 and may repeat; every key from -1 to 3n is probed, so
        // misses below, between and above the values are all covered.
        std::vector<int> values = RandomInts(random, n, 3 * n);
        std::sort(values.begin(), values.end());
        const MArray<int> list = ToArray(values);
        for (int key = -1; key <= 3 * n; ++key) {
            const int found = list.FindSorted(key, &CompareInts);
            if (std::binary_search(values.begin(), values.end(), key)) {
                ASSERT_GE(found, 0) << key;
                // With duplicates any matching index is accepted, as long as it holds the key.
                EXPECT_EQ(key, values[found]);
            } else {
                EXPECT_EQ(-1, found) << key;
            }
        }
    }
}

TEST(ListSearch, FindSortedOnAnEmptyRangeComparesNothing)
{
    int comparisons = 0;
    auto counting = [&](int a, int b) {
        ++comparisons;
        return a - b;
    };
    MArray<int> list;
    // The arguments are lo, hi, key and comparator; lo above hi is an empty range, which returns
    // -1 without calling the comparator.
    EXPECT_EQ(-1, list.FindSorted(0, -1, 3, counting));
    list.Add(3);
    EXPECT_EQ(-1, list.FindSorted(1, 0, 3, counting));
    EXPECT_EQ(0, comparisons);
    // Bounds of -5 and 99 on a one-element list become 0..0, and the element 3 is found at index
    // 0.
    EXPECT_EQ(0, list.FindSorted(-5, 99, 3, counting));  // the range is clamped to the list
}

TEST(ListSearch, FindSortedByAKeyOfAnotherType)
{
    MArray<Tagged> list;
    for (int i = 0; i < 20; ++i)
        list.Add({i * 2, 100 + i});
    // The comparator takes an element and a bare int key, so the search needs no Tagged to be
    // built.
    auto byKey = [](const Tagged& element, int key) { return element.key - key; };
    // Keys are 0, 2, ..., 38, so 14 sits at index 7 and the odd key 15 is absent.
    EXPECT_EQ(7, list.FindSorted(14, byKey));
    EXPECT_EQ(-1, list.FindSorted(15, byKey));
}

TEST(ListSearch, InsertSortedGoesBeforeEqualElements)
{
    MArray<Tagged> list;
    struct Case {
        Tagged element;
        int position;
    };
    // Each result is the position right before the first element not less than the new one: {5,2}
    // lands at 1 in [3, 5/0], and {5,4} again at 1, ahead of {5,2}.
    const Case cases[] = {{{5, 0}, 0}, {{3, 1}, 0}, {{5, 2}, 1}, {{9, 3}, 3}, {{5, 4}, 1}, {{0, 5}, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(c.position, list.InsertSorted(c.element, &CompareKeys));
    const std::vector<Tagged> expected = {{0, 5}, {3, 1}, {5, 4}, {5, 2}, {5, 0}, {9, 3}};
    EXPECT_EQ(expected, std::vector<Tagged>(list.begin(), list.end()));
}

}  // namespace

// Long lists are sorted through texts folded once; the order, equal texts
// included, must be the one the comparison of whole texts gives.
TEST(ListSort, StringListSortOfFoldedTextsMatchesTheTextComparison)
{
    // The texts differ only in case, in length around various sizes, by units outside ASCII, or by
    // embedded null units that std::u16string keeps.
    const std::u16string tricky[] = {
        u"", u"a", u"A", u"\u00E0", u"\u00C0", u"ab", u"aB", u"Ab", u"\u00E1b", u"abc", u"abcd", u"ABCD",
        u"abcde", u"abcd\u00E9", u"ABCDE", u"abcdefgh", u"abcdefgH", u"abcdefghi", u"Entry 0000001.wav",
        u"entry 0000001.wav", u"\u00C9ntry 0000001.wav", u"entry 0000010.wav", u"entry 0000002.WAV",
        u"file10", u"file9", u"file09", u"File 9", u"zz", u"Zz", u"\u00DF", u"ss", u"\u00D8ystein", u"Oystein",
        u"[x]", u"_x", u"x_", u"\uFFFF", u"\U0001F3B5 tune", u"\u0430\u0431", u"\u0410\u0411",
        std::u16string(u"ab\0c", 4), std::u16string(u"ab\0d", 4), std::u16string(u"abc\0", 4),
    };
    const int tableSize = static_cast<int>(std::size(tricky));
    std::mt19937 random(5);
    std::uniform_int_distribution<int> pick(0, tableSize - 1);
    // The counts sit on both sides of 32 and well above it.
    for (int count : {31, 32, 33, 200, 3000}) {
        MStringList folded;
        MStringList reference;
        for (int i = 0; i < count; ++i) {
            // The table is used in order until it runs out, and after that entries are picked at
            // random.
            const std::u16string& text = tricky[i < tableSize ? i : pick(random)];
            // Separate copies, so that equal texts can be told apart by address.
            folded.Add(MString(text.data(), static_cast<int32_t>(text.size())));
        }
        // Two more texts enter through the narrow-string constructor.
        folded.Add(MString("plain bytes"));
        folded.Add(MString("PLAIN BYTES"));
        // The reference holds the same MString objects, so its texts share units with the folded
        // list.
        for (int32_t i = 0; i < folded.GetCount(); ++i)
            reference.Add(folded[i]);
        folded.Sort();
        reference.QuickSort(&MStringList::CompareNoCase);
        ASSERT_EQ(reference.GetCount(), folded.GetCount());
        for (int32_t i = 0; i < folded.GetCount(); ++i) {
            EXPECT_TRUE(folded[i] == reference[i]) << count << " at " << i;
            // Equal units pointers show that the same string object, not just an equal text, sits
            // at each index. This pins the order of equal texts to the one QuickSort gives with
            // CompareNoCase.
            EXPECT_EQ(folded[i].GetUnits(), reference[i].GetUnits()) << count << " at " << i;
        }
    }
}
