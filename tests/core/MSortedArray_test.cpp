/*
 * Tests the sorted-array helpers: FindSortedNoCase over whole lists and index ranges,
 * MArray::InsertSorted with the no-case, numeric and double orders, and FindSorted. Hand-written
 * cases pin down where an equal key goes (before every existing equal one) and how ranges are
 * bounded. Randomised runs with fixed seeds compare the results against std::lower_bound and a
 * std::set of names folded by the test support helpers.
 */
#include "core/MSortedArray.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <deque>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "tests/core/NameTestSupport.h"

namespace {

struct NamedItem {
    MString name;
    int32_t tag;
};

TEST(FindSorted, EmptyRangeGivesMinusOne)
{
    MArray<MString> list;
    EXPECT_EQ(FindSortedNoCase(list, 0, -1, "a"), -1);
    list.Add("a");
    EXPECT_EQ(FindSortedNoCase(list, 0, -1, "a"), -1);
    EXPECT_EQ(FindSortedNoCase(list, 1, 0, "a"), -1);
}

TEST(FindSorted, FindsNamesIgnoringCase)
{
    struct Case {
        std::vector<const char*> names;
        const char* key;
        int32_t expected;
    };
    // An empty key matches nothing, and a key longer than every entry misses even when a prefix
    // matches.
    const Case cases[] = {
        {{"alpha", "Beta", "gamma"}, "BETA", 1},
        {{"alpha", "Beta", "gamma"}, "delta", -1},
        {{"alpha", "Beta", "gamma"}, "ALPHA", 0},
        {{"alpha", "Beta", "gamma"}, "Gamma", 2},
        {{"alpha", "Beta", "gamma"}, "", -1},
        {{"a", "b", "b", "b"}, "b", 1},  // the halving reaches index 1 first
        {{"abc"}, "abcd", -1},
        {{"abc", "abcd"}, "ABCD", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        MArray<MString> list;
        for (const char* name : c.names)
            list.Add(name);
        EXPECT_EQ(FindSortedNoCase(list, c.key), c.expected);
    }
}

TEST(FindSorted, SearchesOnlyTheGivenRange)
{
    MArray<MString> list;
    for (const char* name : {"a", "b", "c", "d", "e", "f"})
        list.Add(name);
    // Only indices 2 to 4 (c, d, e) are searched, so b and f miss even though the list holds them.
    EXPECT_EQ(FindSortedNoCase(list, 2, 4, "D"), 3);
    EXPECT_EQ(FindSortedNoCase(list, 2, 4, "b"), -1);
    EXPECT_EQ(FindSortedNoCase(list, 2, 4, "f"), -1);
}

TEST(InsertSorted, EqualKeyGoesBeforeAllEqualOnes)
{
    MArray<NamedItem> list;
    // Trace: b goes to 0 and a before it. B equals b ignoring case, so it goes before it at 1. c
    // goes to the end at 3, and the last b goes before both B and b at 1, leaving tags 2, 5, 3, 1,
    // 4.
    EXPECT_EQ(list.InsertSorted(NamedItem{"b", 1}, MNoCaseOrder{}), 0);
    EXPECT_EQ(list.InsertSorted(NamedItem{"a", 2}, MNoCaseOrder{}), 0);
    EXPECT_EQ(list.InsertSorted(NamedItem{"B", 3}, MNoCaseOrder{}), 1);
    EXPECT_EQ(list.InsertSorted(NamedItem{"c", 4}, MNoCaseOrder{}), 3);
    EXPECT_EQ(list.InsertSorted(NamedItem{"b", 5}, MNoCaseOrder{}), 1);
    std::vector<int32_t> tags;
    for (const NamedItem& item : list)
        tags.push_back(item.tag);
    EXPECT_EQ(tags, (std::vector<int32_t>{2, 5, 3, 1, 4}));
}

TEST(InsertSorted, PointersToNamedRecordsAreOrderedByName)
{
    // The list holds pointers, but they are ordered by the names they point to, ignoring case.
    NamedItem items[] = {{"delta", 0}, {"Alpha", 1}, {"charlie", 2}, {"BRAVO", 3}};
    MArray<NamedItem*> list;
    for (NamedItem& item : items)
        list.InsertSorted(&item, MNoCaseOrder{});
    std::vector<int32_t> tags;
    for (NamedItem* item : list)
        tags.push_back(item->tag);
    EXPECT_EQ(tags, (std::vector<int32_t>{1, 3, 2, 0}));
    EXPECT_EQ(FindSortedNoCase(list, "CHARLIE"), 2);
    EXPECT_EQ(FindSortedNoCase(list, "echo"), -1);
}

std::string RandomSortName(std::mt19937& random)
{
    // Draws from an alphabet with both cases of a to e, so names that are equal after folding are
    // common.
    return RandomName(random, "abcdeABCDE xyz", 0, 5);
}

// Random insertions (many equal keys) against std::lower_bound over the
// folded names, then lookups against a std::set of them.
TEST(InsertSorted, MatchesLowerBoundOnRandomNames)
{
    std::mt19937 random(77);
    for (int run = 0; run < 50; ++run) {
        MArray<MString> list;
        std::vector<std::string> reference;
        std::set<std::string> present;
        std::deque<std::string> borrowed;  // keeps the 8-bit texts the list borrows alive
        const auto foldedLess = [](const std::string& a, const std::string& b) { return Folded(a) < Folded(b); };
        const int count = std::uniform_int_distribution<int>(0, 300)(random);
        for (int i = 0; i < count; ++i) {
            const std::string name = RandomSortName(random);
            // Half of them owned 16-bit texts: both widths compare alike.
            borrowed.push_back(name);
            // Odd iterations use a 16-bit copy. Even ones borrow the text held in the deque, which
            // keeps earlier elements in place as it grows, so the borrowed pointers stay valid.
            const MString text = (i % 2) ? Wide(name)
                                         : MString(borrowed.back().c_str());
            present.insert(Folded(name));
            // lower_bound gives the first position not below the new name, which is before all
            // equal ones, the same rule InsertSorted follows.
            const auto position = std::lower_bound(reference.begin(), reference.end(), name, foldedLess);
            const int32_t expected = static_cast<int32_t>(position - reference.begin());
            reference.insert(position, name);
            ASSERT_EQ(list.InsertSorted(text, MNoCaseOrder{}), expected);
        }
        ASSERT_EQ(list.GetCount(), count);
        for (int32_t i = 0; i < count; ++i)
            ASSERT_EQ(Folded(Ascii(list[i])), Folded(reference[i]));
        for (int q = 0; q < 200; ++q) {
            const std::string key = RandomSortName(random);
            // The keys are 16-bit texts searched in a list of mixed widths.
            const int32_t found = FindSortedNoCase(list, Wide(key));
            // With equal entries any one of them may be found, so only the folded text of the
            // found entry is checked.
            if (present.count(Folded(key))) {
                ASSERT_GE(found, 0) << key;
                EXPECT_EQ(Folded(Ascii(list[found])), Folded(key));
            } else {
                EXPECT_EQ(found, -1) << key;
            }
        }
    }
}

struct CodeRecord {
    uint16_t key;
    uint8_t value;
};

// The encode maps insert (unit, byte) pairs in ascending byte order: the
// pairs of one unit end up in descending byte order.
TEST(InsertSorted, NumericKeysMatchLowerBound)
{
    std::mt19937 random(5);
    MArray<CodeRecord> list;
    std::vector<CodeRecord> reference;
    // Inserts 128 records with bytes 0x80 to 0xFF in ascending order. Keys are drawn from 0 to 40,
    // so many collide.
    for (int b = 0x80; b <= 0xFF; ++b) {
        const CodeRecord record{static_cast<uint16_t>(std::uniform_int_distribution<int>(0, 40)(random)),
                                static_cast<uint8_t>(b)};
        list.InsertSorted(record, MNumericOrder{});
        const auto position = std::lower_bound(reference.begin(), reference.end(), record,
                                               [](const CodeRecord& a, const CodeRecord& c) { return a.key < c.key; });
        reference.insert(position, record);
    }
    ASSERT_EQ(list.GetCount(), 128);
    for (int32_t i = 0; i < 128; ++i) {
        EXPECT_EQ(list[i].key, reference[i].key);
        EXPECT_EQ(list[i].value, reference[i].value);
        // Each record goes before existing equal keys, so among equal keys the later, larger bytes
        // come first.
        if (i > 0 && list[i].key == list[i - 1].key) {
            EXPECT_LT(list[i].value, list[i - 1].value);
        }
    }
    // Key 41 is never drawn, so at least one lookup must miss. FindSorted takes the bare uint16_t
    // key and compares it with each record's key under MNumericOrder.
    for (int key = 0; key <= 41; ++key) {
        const int32_t found = list.FindSorted(0, list.GetCount() - 1, static_cast<uint16_t>(key), MNumericOrder{});
        const bool present = std::any_of(reference.begin(), reference.end(),
                                         [key](const CodeRecord& r) { return r.key == key; });
        if (present)
            EXPECT_EQ(list[found].key, key);
        else
            EXPECT_EQ(found, -1);
    }
}

TEST(InsertSorted, DoublesWithinTheToleranceAreEqual)
{
    MArray<double> list;
    for (double value : {3.0, 1.0, 2.0})
        list.InsertSorted(value, MDoubleOrder{});
    // 2 + 1e-21 is equal to 2 and goes before it; 2 + 1e-3 is not.
    EXPECT_EQ(list.InsertSorted(2.0 + 1e-21, MDoubleOrder{}), 1);
    EXPECT_EQ(list.InsertSorted(2.001, MDoubleOrder{}), 3);
    EXPECT_EQ(list.InsertSorted(1e-21, MDoubleOrder{}), 0);
    EXPECT_EQ(list.InsertSorted(0.0, MDoubleOrder{}), 0);
    const int32_t found = list.FindSorted(0, list.GetCount() - 1, 3.0, MDoubleOrder{});
    ASSERT_GE(found, 0);
    EXPECT_EQ(list[found], 3.0);
    // 2.5 is not within the tolerance of any entry, so the lookup misses.
    EXPECT_EQ(list.FindSorted(0, list.GetCount() - 1, 2.5, MDoubleOrder{}), -1);
    // 2.0 + 1e-21 rounds to exactly 2.0 in double, so the list is also sorted under plain
    // operator<.
    EXPECT_TRUE(std::is_sorted(list.begin(), list.end()));
}

}  // namespace
