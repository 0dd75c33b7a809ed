/*
 * Checks MTextSearch, which prepares a pattern with Set and then finds it in texts with Find,
 * returning the first match at or after the start, or -1. Set folds diacritics in owned 16-bit
 * units and lowers ASCII letters unless the search is case-sensitive. It then stores the pattern
 * as bytes and builds a shift for each byte value. Borrowed 8-bit texts are matched unfolded, and
 * pattern units beyond one byte never match.
 */
#include "core/MTextSearch.h"

#include "tests/core/MStringTestSupport.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

TEST(MTextSearchTest, FindsWithAccentsAndCaseIgnored)
{
    struct Case {
        const char16_t* pattern;
        bool caseSensitive;
        const char16_t* text;
        int32_t from;
        int32_t found;
    };
    // A negative start counts as 0, a start beyond n - m finds nothing, and the empty pattern is
    // found at any start from 0 to the length.
    const Case cases[] = {
        {u"CAF\u00C9", false, u"Un caf\u00E9 noir", 0, 3},
        {u"CAF\u00C9", true, u"Un caf\u00E9 noir", 0, -1},
        {u"caf\u00E9", true, u"Un caf\u00E9 noir", 0, 3},
        {u"cafe", true, u"Un caf\u00E9 noir", 0, 3},  // both sides folded
        {u"noir", false, u"Un caf\u00E9 noir", 0, 8},
        {u"noir", false, u"Un caf\u00E9 noir", 8, 8},
        {u"noir", false, u"Un caf\u00E9 noir", 9, -1},
        {u"a", false, u"banana", 2, 3},
        {u"ana", false, u"banana", 2, 3},
        {u"nab", false, u"banana", 0, -1},
        {u"\u00DF", false, u"Stra\u00DFe", 0, 4},  // a Latin-1 letter that folds to nothing
        {u"\u4E2D", false, u"x\u4E2Dx", 0, -1},    // beyond one byte: never found
        {u"abc", false, u"ab", 0, -1},
        {u"", false, u"abc", 1, 1},
        {u"", false, u"abc", 3, 3},
        {u"", false, u"abc", 4, -1},
        {u"b", false, u"abc", -5, 1},               // a negative start counts as 0
        {u"abc", false, u"abc", 1, -1},             // from beyond n - m
    };
    for (const Case& c : cases) {
        MTextSearch search;
        search.Set(MString(c.pattern), c.caseSensitive);
        EXPECT_EQ(search.Find(MString(c.text), c.from), c.found)
            << ::testing::PrintToString(MString(c.pattern)) << " in " << ::testing::PrintToString(MString(c.text));
    }
}

TEST(MTextSearchTest, BorrowedTextsAreComparedUnfolded)
{
    MTextSearch search;
    search.Set(MString("RIGHT"), false);
    EXPECT_EQ(search.Find(MString("left right"), 0), 5);
    // A Latin-1 byte of an 8-bit text stands for itself, not its base letter.
    static const char latin1[] = "caf\xE9";
    search.Set(MString("cafe"), false);
    // The pattern "cafe" cannot match the raw byte 0xE9, nor can a pattern whose é folded to e;
    // only the same literal on both sides matches.
    EXPECT_EQ(search.Find(MString(latin1), 0), -1);
    search.Set(MString(u"caf\u00E9"), true);  // folds to "cafe"
    EXPECT_EQ(search.Find(MString(latin1), 0), -1);
    search.Set(MString(latin1), true);        // the same byte on both sides
    EXPECT_EQ(search.Find(MString(latin1), 0), 0);
}

TEST(MTextSearchTest, ShiftTableFollowsTheLastOccurrenceOfEachByte)
{
    MTextSearch search;
    // A byte's shift is m minus its last index in the lowered pattern, or m + 1 when it is absent:
    // in "abca", a at 3 gives 1, b at 1 gives 3, c at 2 gives 2, and 'A' or 0 give 5.
    search.Set(MString("Abca"), false);
    EXPECT_EQ(search.GetPattern().GetSize(), 4);
    EXPECT_EQ(std::string(search.GetPattern().GetBytes(), 4), "abca");
    EXPECT_EQ(search.GetShift('a'), 1u);
    EXPECT_EQ(search.GetShift('b'), 3u);
    EXPECT_EQ(search.GetShift('c'), 2u);
    EXPECT_EQ(search.GetShift('A'), 5u);
    EXPECT_EQ(search.GetShift(0), 5u);
    // Preparing again replaces everything.
    search.Set(MString("XY"), true);
    // With m = 2, an absent byte shifts 3, and X at index 0 shifts 2.
    EXPECT_EQ(search.GetShift('a'), 3u);
    EXPECT_EQ(search.GetShift('X'), 2u);
    EXPECT_TRUE(search.IsCaseSensitive());
}

TEST(MTextSearchTest, NewSearchFindsTheEmptyPattern)
{
    // A default-constructed search holds the empty pattern, which is found at the start.
    const MTextSearch search;
    EXPECT_EQ(search.Find(MString("abc"), 2), 2);
}

// Brute force over random texts from a small alphabet (so that matches and
// near-misses are frequent), with both sides prepared the same way.
TEST(MTextSearchTest, AgreesWithAPlainScan)
{
    const char16_t alphabet[] = {u'a', u'b', u'A', u'B', u'\u00E1', u'\u00C1', u' ', u'\u0100'};
    // Mirrors Set's preparation for the plain scan: diacritics are folded first, then ASCII case
    // when it is ignored.
    auto prepare = [](char16_t unit, bool caseSensitive) {
        unit = MFoldDiacritic(unit);
        if (!caseSensitive && unit >= u'A' && unit <= u'Z')
            unit = char16_t(unit + 32);
        return unit;
    };
    std::mt19937 random(12345);
    for (int round = 0; round < 3000; ++round) {
        std::u16string text(random() % 24, u'a');
        for (char16_t& unit : text)
            unit = alphabet[random() % 7];  // no U+0100 in texts
        std::u16string pattern(1 + random() % 4, u'a');
        for (char16_t& unit : pattern)
            unit = alphabet[random() % 7];
        const bool caseSensitive = random() % 2 == 0;
        // Starts run from -1 to 24, beyond the longest text of 23 units.
        const int32_t from = static_cast<int32_t>(random() % 26) - 1;

        int32_t expected = -1;
        const int32_t n = static_cast<int32_t>(text.size());
        const int32_t m = static_cast<int32_t>(pattern.size());
        // The plain scan stops at the first match, as Find does.
        for (int32_t pos = from < 0 ? 0 : from; pos + m <= n && expected < 0; ++pos) {
            int32_t k = 0;
            while (k < m && prepare(text[pos + k], caseSensitive) == prepare(pattern[k], caseSensitive))
                ++k;
            if (k == m)
                expected = pos;
        }

        MTextSearch search;
        search.Set(MString(pattern.c_str(), m), caseSensitive);
        ASSERT_EQ(search.Find(MString(text.c_str(), n), from), expected)
            << "round " << round << ": " << ::testing::PrintToString(MString(pattern.c_str(), m)) << " in "
            << ::testing::PrintToString(MString(text.c_str(), n)) << " from " << from;
    }
}

}  // namespace
