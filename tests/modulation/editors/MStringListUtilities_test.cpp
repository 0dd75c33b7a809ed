/*
 * Checks the string-list helpers: joining a list with a separator, how the text builder buffers
 * characters before writing them to its target, how a list reacts to removal outside its bounds,
 * and how the sorted key-pointer pairs are inserted and searched. Each test builds small lists
 * through the local helper and compares the UTF-8 form of the results.
 */
#include "modulation/editors/MStringListUtilities.h"

#include "core/MException.h"
#include "core/MStringList.h"
#include "tests/support/Utf8Text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Adds the items in the given order, so an empty vector gives an empty list.
MStringList StringListUtilitiesList(const std::vector<const char*>& items)
{
    MStringList list;
    for (const char* item : items)
        list.Add(MString(item));
    return list;
}

TEST(StringListUtilities, JoinPutsTheSeparatorOnlyBetweenItems)
{
    struct Case {
        std::vector<const char*> items;
        const char* separator;
        const char* joined;
    };
    // Empty items still get their separators: {"", "B", ""} with " - " gives " - B - ".
    const Case cases[] = {
        {{}, "#", ""},
        {{"A"}, "#", "A"},
        {{"A", "B", "C"}, "#", "A#B#C"},
        {{"", "B", ""}, " - ", " - B - "},
        {{"A", "B"}, "", "AB"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ToUTF8(JoinStringList(StringListUtilitiesList(c.items), c.separator)), c.joined) << c.joined;

    // Longer than the builder's buffer: nothing is lost at the flushes.
    MStringList many;
    std::string expected;
    // 300 numbers joined by "--" run far past one buffer of the builder; the first number gets no
    // leading separator.
    for (int i = 0; i < 300; ++i) {
        many.Add(FromUTF8(std::to_string(i)));
        expected += (i ? "--" : "") + std::to_string(i);
    }
    EXPECT_EQ(ToUTF8(JoinStringList(many, "--")), expected);
}

TEST(StringListUtilities, TextBuilderFlushesEvery255Characters)
{
    MString target("<");
    MTextBuilder builder(target);
    // 254 characters stay buffered, so the target stays at "<", length 1; the 255th brings it to 1
    // + 255 = 256.
    for (int i = 0; i < 254; ++i)
        builder.Append(u'a');
    EXPECT_EQ(target.GetLength(), 1) << "nothing reaches the target before the buffer is full";
    builder.Append(u'b');
    EXPECT_EQ(target.GetLength(), 256) << "the 255th character flushes";
    EXPECT_EQ(builder.GetBufferedCount(), 0);
    builder.Flush();
    EXPECT_EQ(target.GetLength(), 256) << "a final flush adds nothing";
    builder.Append(u'c');
    builder.Flush();
    EXPECT_EQ(ToUTF8(target), "<" + std::string(254, 'a') + "bc");
}

TEST(StringListUtilities, RemovingOutsideTheListThrowsAndKeepsIt)
{
    // -1 lies below the first index and 3 one past the last of three items.
    for (int32_t index : {-1, 3}) {
        MStringList list = StringListUtilitiesList({"A", "B", "C"});
        try {
            list.RemoveAt(index, false, true);
            ADD_FAILURE() << index << " was removed";
        } catch (const MException& e) {
            EXPECT_EQ(ToUTF8(e.GetMessage()), "Index out of range.");
        }
        EXPECT_EQ(ToUTF8(JoinStringList(list, ",")), "A,B,C");
    }
    MStringList list = StringListUtilitiesList({"A", "B", "C"});
    list.RemoveAt(1, false, true);
    EXPECT_EQ(ToUTF8(JoinStringList(list, ",")), "A,C");
}

TEST(StringListUtilities, SortedPairsKeepCaseInsensitiveOrder)
{
    MStringPointerPairs pairs;
    int a = 0, b = 0, c = 0, d = 0;
    // The result is the index the pair landed at: "a" goes to 0 ahead of "b", and "B" ties with
    // "b" and lands at 1, before it.
    EXPECT_EQ(InsertSortedStringPair(pairs, "b", &b), 0);
    EXPECT_EQ(InsertSortedStringPair(pairs, "D", &d), 1);
    EXPECT_EQ(InsertSortedStringPair(pairs, "a", &a), 0);
    // An equal key goes before the ones already there.
    EXPECT_EQ(InsertSortedStringPair(pairs, "B", &c), 1);
    ASSERT_EQ(pairs.GetCount(), 4);
    EXPECT_EQ(pairs[1].value, &c);
    EXPECT_EQ(pairs[2].value, &b);

    struct Case {
        const char* what;
        int32_t first;
        int32_t last;
        const char* key;
        int32_t found;
    };
    // first and last are inclusive bounds over the order a, B, b, D; a range with first past last
    // finds nothing.
    const Case cases[] = {
        {"whole range, letter case ignored", 0, 3, "d", 3},
        {"first key", 0, 3, "A", 0},
        {"absent", 0, 3, "c", -1},
        {"empty range", 2, 1, "a", -1},
        {"one item, equal", 0, 0, "A", 0},
        {"one item, different", 0, 0, "b", -1},
        {"range beyond the array is clamped", 2, 99, "d", 3},
    };
    for (const Case& k : cases)
        EXPECT_EQ(BinarySearchStringPointerPairs(k.first, k.last, pairs, k.key), k.found) << k.what;
    MStringPointerPairs none;
    EXPECT_EQ(BinarySearchStringPointerPairs(0, -1, none, "a"), -1);

    // Positions outside the array are clamped: -5 becomes 0, and 99 becomes the count, 5.
    EXPECT_EQ(InsertStringPairAt(pairs, -5, {"z", nullptr}), 0);
    EXPECT_EQ(InsertStringPairAt(pairs, 99, {"y", nullptr}), 5);
    AppendStringPair(pairs, {"x", nullptr});
    EXPECT_EQ(ToUTF8(pairs[6].key), "x");
}

} // namespace
