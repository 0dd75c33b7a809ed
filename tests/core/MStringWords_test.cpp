#include "core/MString.h"
#include "core/MStringList.h"
#include "core/MWordUtilities.h"

#include "tests/core/MStringTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Pieces = std::vector<std::u16string>;

Pieces PiecesOf(const MStringList& list)
{
    Pieces pieces;
    for (const MString& item : list)
        pieces.push_back(Units(item));
    return pieces;
}

// Each case runs on the borrowed literal and on an owned 16-bit copy.
std::vector<MString> BothForms(const char* text)
{
    MString owned;
    owned.CopyFrom8Bit(text);
    return {MString(text), owned};
}

TEST(MStringWordsTest, SplitDropsEveryEmptyPiece)
{
    struct Case {
        const char* text;
        char16_t separator;
        Pieces pieces;
    };
    const Case cases[] = {
        {"", u',', {}},
        {",,", u',', {}},
        {",a,,b,", u',', {u"a", u"b"}},
        {"a", u',', {u"a"}},
        {"abc", u'b', {u"a", u"c"}},
        {"/usr//local/", u'/', {u"usr", u"local"}},
        {"no separator here", u';', {u"no separator here"}},
        {"x;y;z", u';', {u"x", u"y", u"z"}},
    };
    for (const Case& c : cases) {
        for (const MString& text : BothForms(c.text)) {
            MStringList split;
            text.Split(c.separator, split);
            EXPECT_EQ(PiecesOf(split), c.pieces) << c.text;
            MStringList splitAt;
            text.SplitAt(c.separator, splitAt);
            EXPECT_EQ(PiecesOf(splitAt), c.pieces) << c.text;
        }
    }
}

TEST(MStringWordsTest, SplitAppendsToWhatTheListHolds)
{
    MStringList list;
    list.Add(MString("first"));
    MString("a b").Split(u' ', list);
    EXPECT_EQ(PiecesOf(list), (Pieces{u"first", u"a", u"b"}));
}

TEST(MStringWordsTest, SplitWordsTakesEveryUnitBelow33AsSeparator)
{
    struct Case {
        const char16_t* text;
        Pieces pieces;
    };
    const Case cases[] = {
        {u"", {}},
        {u" \t\r\n", {}},
        {u"gain reduction", {u"gain", u"reduction"}},
        {u"\tone\x01two\x1Fthree  ", {u"one", u"two", u"three"}},
        {u"caf\u00E9 au\u00A0lait", {u"caf\u00E9", u"au\u00A0lait"}},  // no-break space is a letter here
        {u"!x!", {u"!x!"}},                                             // 33 is not a separator
    };
    for (const Case& c : cases) {
        MStringList words;
        MString(c.text).SplitWords(words);
        EXPECT_EQ(PiecesOf(words), c.pieces);
    }
}

TEST(MStringWordsTest, SplitByStringKeepsInnerEmptyPiecesButNotATrailingOne)
{
    struct Case {
        const char* text;
        const char* separator;
        Pieces pieces;
    };
    const Case cases[] = {
        {"", ",", {}},
        {",,", ",", {u"", u""}},
        {"a,,b", ",", {u"a", u"", u"b"}},
        {",a", ",", {u"", u"a"}},
        {"a,", ",", {u"a"}},
        {"a", ",", {u"a"}},
        {"one::two::", "::", {u"one", u"two"}},
        {"one:::two", "::", {u"one", u":two"}},
        {"Left AND right and more", "and", {u"Left ", u" right ", u" more"}},  // 'A'-'Z' case ignored
        {"abc", "", {u"abc"}},                                             // an empty separator is never found
        {"abc", "abcd", {u"abc"}},
        {"abc", "abc", {u""}},
    };
    for (const Case& c : cases) {
        for (const MString& text : BothForms(c.text)) {
            MStringList pieces;
            text.SplitByString(MString(c.separator), pieces);
            EXPECT_EQ(PiecesOf(pieces), c.pieces) << c.text << " at " << c.separator;
            MStringList aliased;
            text.SplitByText(MString(c.separator), aliased);
            EXPECT_EQ(PiecesOf(aliased), c.pieces);
        }
    }
}

TEST(MStringWordsTest, JoinConcatenatesWithNothingBetween)
{
    MStringList list;
    EXPECT_TRUE(MString::Join(list).IsEmpty());
    list.Add(MString(""));
    EXPECT_TRUE(MString::Join(list).IsEmpty());
    list.Add(MString("ab"));
    list.Add(MString(u"\u00E9"));
    list.Add(MString(""));
    list.Add(MString("cd"));
    EXPECT_EQ(Units(MString::Join(list)), u"ab\u00E9cd");
}

// Joining the pieces with the separator gives the text back, except for a
// separator at the very end, which leaves no piece.
TEST(MStringWordsTest, SplitByStringAndJoinRoundTrip)
{
    const char* const texts[] = {"",        "a",       ",",         ",,",           "a,b",       ",a,,b",
                                 "a,b,,",   ",,,x,,y", "no commas", "trailing,x,", "ü,ä,ö",     ", , ,"};
    for (const char* text : texts) {
        MString original;
        original.CopyFrom8Bit(text);
        MStringList pieces;
        original.SplitByString(MString(","), pieces);

        MStringList withSeparators;
        for (int32_t i = 0; i < pieces.GetCount(); ++i) {
            if (i > 0)
                withSeparators.Add(MString(","));
            withSeparators.Add(pieces[i]);
        }
        MString expected(original);
        if (expected.GetLength() > 0 && expected.GetChar(expected.GetLength() - 1) == u',')
            expected.Delete(expected.GetLength() - 1, 1);
        EXPECT_EQ(Units(MString::Join(withSeparators)), Units(expected)) << text;

        // Split (runs of separators) loses exactly the separators.
        MStringList words;
        original.Split(u',', words);
        MString withoutSeparators(original);
        withoutSeparators.ReplaceChar(u',', MString(""));
        EXPECT_EQ(Units(MString::Join(words)), Units(withoutSeparators)) << text;
    }
}

TEST(MStringWordsTest, Abbreviate)
{
    struct Case {
        const char* text;
        int32_t maximum;
        const char16_t* expected;
    };
    const Case cases[] = {
        {"Mix", 8, u"Mix"},
        {"Mix", 3, u"Mix"},
        {"gain reduction", 13, u"GainReduction"},
        {"gain reduction", 14, u"gain reduction"},  // fits as it is
        {"Attack time", 8, u"AttacTime"},           // cut once, may still be too long
        {"low shelf frequency", 10, u"LowShelfFrequenc"},
        {"a b c d", 3, u"ABC"},                     // one-letter words: the joined text is cut
        {"ab cd ef", 4, u"AbCd"},                   // longest word 2: likewise
        {"   ", 1, u""},                            // no words
        {"x", 0, u""},
        {"already Short", 12, u"AlreadyShort"},
        {"1st stage", 7, u"1stStag"},               // a digit is not raised
    };
    for (const Case& c : cases)
        EXPECT_EQ(Units(MString::Abbreviate(MString(c.text), c.maximum)), c.expected)
            << c.text << " / " << c.maximum;
}

TEST(MStringWordsTest, JoinWithDash)
{
    struct Case {
        const char* a;
        const char* b;
        const char16_t* expected;
    };
    const Case cases[] = {
        {"Filter", "Cutoff", u"Filter - Cutoff"},
        {"", "Cutoff", u"Cutoff"},
        {"Filter", "", u"Filter"},
        {"", "", u""},
        {" ", " ", u"  -  "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Units(JoinWithDash(MString(c.a), MString(c.b))), c.expected);
}

TEST(MStringWordsTest, WordMatchScore)
{
    struct Case {
        const char16_t* a;
        const char16_t* b;
        int32_t score;
    };
    const Case cases[] = {
        {u"Band 1 Gain", u"Band 1 Gain", kWordMatchComplete},
        {u"Low Gain", u"High Gain", 1},
        // Every word of a is in b, in any order.
        {u"Gain Low", u"Low Mid Gain", kWordMatchComplete},
        // As many found as b has words.
        {u"Low Mid Gain", u"Gain", kWordMatchComplete},
        // Only ASCII letters and digits are kept; case decides the complete
        // match but not the runs, and every word of a starts its own search.
        {u"Caf\u00E9 Noir", u"Caf noir", 4 + 1},
        {u"Caf\u00E9 Noir", u"Caf Noir", kWordMatchComplete},
        // The number goes with its word: "Band 1" and "Band 2" differ.
        {u"Band 1 Gain Left", u"Band 2 Gain Right", 1},
        {u"Band 1 Gain Left", u"band 1 gain right", 4 + 1},
        // Runs: "a b c" is one run of 3 (9), then the search for A goes on after
        // it (1); B and C start runs of their own (4, 1).
        {u"A B C X Y", u"a b c z a", 9 + 1 + 4 + 1},
        // Punctuation and control characters vanish; empty words go.
        {u"Q-Factor (dB)", u"QFactor dB Level", kWordMatchComplete},
        {u"Mix, Dry", u"mix level dry", 1 + 1},
        // Nothing shared.
        {u"Alpha Beta", u"Gamma Delta", 0},
        // Nothing to cover, or nothing to cover it with, counts as complete.
        {u"", u"Gamma", kWordMatchComplete},
        {u"Alpha Beta", u"", kWordMatchComplete},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WordMatchScore(MString(c.a), MString(c.b)), c.score) << ::testing::PrintToString(MString(c.a)) << " vs " << ::testing::PrintToString(MString(c.b));
}

}  // namespace
