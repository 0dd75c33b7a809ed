/*
 * Checks MString, a text of 16-bit units that either borrows an 8-bit literal in place or owns a
 * reference-counted block that copies share until one of them changes. Borrowed bytes read as
 * units widened with sign extension, so a byte of 128 or more becomes 0xFF00 plus the byte, and
 * any edit turns the text into an owned 16-bit copy. The tests cover block sizing, copy-on-write,
 * edits with clamped indexes, searching, comparison, hashing and failing input that throws
 * MException. The last group routes blocks through a recording BlockLender. Its global record is
 * reset before each test and checked afterwards, so every lent block must come back exactly once.
 */
#include "core/MString.h"

#include "core/MException.h"

#include "tests/core/MStringTestSupport.h"

#include <gtest/gtest.h>

#include <iterator>
#include <new>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

// An owned copy of a literal (the same text as a borrowed one, but 16-bit).
MString Owned(const char16_t* text)
{
    // A char16_t pointer is copied into an owned block, while a char pointer stays borrowed; tests
    // use this to set the two forms against each other.
    return MString(text);
}

TEST(MStringTest, NullAndClearGiveTheEmptyBorrowedString)
{
    // A null pointer of either width gives length 0 rather than failing, and the 8-bit one stays
    // in the borrowed form.
    const MString fromNull(static_cast<const char*>(nullptr));
    EXPECT_EQ(fromNull.GetLength(), 0);
    EXPECT_TRUE(fromNull.IsBorrowed());
    const MString fromNullUnits(static_cast<const char16_t*>(nullptr));
    EXPECT_EQ(fromNullUnits.GetLength(), 0);

    MString text(u"abc");
    text.Clear();
    EXPECT_EQ(text.GetLength(), 0);
    // Clear drops the owned block and returns to the same empty borrowed form, where reading at
    // the length still yields the terminating 0.
    EXPECT_TRUE(text.IsBorrowed());
    EXPECT_EQ(text.GetChar(0), 0);
}

TEST(MStringTest, LiteralsAreBorrowedUntilChanged)
{
    static const char literal[] = "name";
    // The 8-bit constructor keeps the literal's address instead of copying, so Get8BitText returns
    // that very pointer, and a copy shares it too.
    MString text(literal);
    EXPECT_EQ(text.Get8BitText(), literal);
    EXPECT_EQ(text.GetLength(), 4);
    MString copy(text);
    EXPECT_EQ(copy.Get8BitText(), literal);
    // Appending makes the copy widen into its own owned block, while the source keeps pointing at
    // the literal.
    copy += "s";
    EXPECT_FALSE(copy.IsBorrowed());
    EXPECT_EQ(Units(copy), u"names");
    EXPECT_EQ(text.Get8BitText(), literal);
}

TEST(MStringTest, CopyOnWriteLeavesTheFirstStringAlone)
{
    MString first(u"shared");
    {
        // A copy shares the units and raises the count to 2 instead of allocating.
        MString second(first);
        EXPECT_EQ(first.GetUnits(), second.GetUnits());
        EXPECT_EQ(first.GetReferenceCount(), 2);
        // The first change to a shared text detaches it: second gets a fresh block holding the
        // insert, and both counts drop to 1.
        second.InsertChar(0, u'!');
        EXPECT_EQ(Units(second), u"!shared");
        EXPECT_EQ(Units(first), u"shared");
        EXPECT_EQ(first.GetReferenceCount(), 1);
        EXPECT_EQ(second.GetReferenceCount(), 1);
        MString third;
        // Assignment shares again, so the count returns to 2; leaving the scope releases both
        // references to second's block without touching first.
        third = second;
        EXPECT_EQ(second.GetReferenceCount(), 2);
    }
    EXPECT_EQ(first.GetReferenceCount(), 1);
}

TEST(MStringTest, SelfAssignmentAndSelfAppendKeepTheText)
{
    MString text(u"ab");
    const MString& alias = text;
    // Assigning a text to itself through an alias must leave both the text and its count of 1
    // unchanged.
    text = alias;
    EXPECT_EQ(Units(text), u"ab");
    EXPECT_EQ(text.GetReferenceCount(), 1);
    // Each append of the text to itself doubles it: 2, 4, 8, 16, 32, 64 units.
    for (int i = 0; i < 5; ++i)
        text += alias;
    EXPECT_EQ(text.GetLength(), 64);
    // The source points into the text's own block, which the append may reallocate; units 1 to 3
    // of "abab..." must still arrive as "bab" at index 64, giving 67 units.
    text.Append(text.GetUnits() + 1, 3);
    EXPECT_EQ(Units(text.Mid(64, 3)), u"bab");
    // Inserting the whole text into itself doubles 67 units to 134.
    text.Insert(1, alias);
    EXPECT_EQ(text.GetLength(), 134);
}

TEST(MStringTest, BlocksFollowTheCapacityRuleAndGrowInPlaceWhenUnshared)
{
    struct Case {
        int32_t units;     // reserved, terminator included
        int32_t capacity;  // units the block then holds
    };
    // 2n + 8 bytes rounded up to a power of two, minus the 8 header bytes.
    const Case cases[] = {{1, 4}, {4, 4}, {5, 12}, {12, 12}, {13, 28}, {100, 124}, {1000, 1020}};
    // Worked example for 5 units: 2*5+8 = 18 bytes round up to 32, and the 24 bytes left after the
    // header hold 12 units; 100 units give 208, then 256, then 124.
    for (const Case& c : cases) {
        MString text;
        text.Reserve(c.units);
        EXPECT_EQ(text.GetCapacity(), c.capacity) << c.units;
        EXPECT_EQ(text.GetReferenceCount(), 1);
    }
    MString text;
    // Adding one unit at a time ends at 1001 units with the terminator, which is 2010 bytes, so
    // the block is 2048 bytes or 1020 units.
    for (int i = 0; i < 1000; ++i)
        text += u'x';
    EXPECT_EQ(text.GetLength(), 1000);
    EXPECT_EQ(text.GetCapacity(), 1020);
    // A block never shrinks.
    text.Delete(0, 990);
    // After 990 units are deleted, a smaller Reserve keeps the 1020-unit block, and the terminator
    // now sits at index 10.
    text.Reserve(2);
    EXPECT_EQ(text.GetCapacity(), 1020);
    EXPECT_EQ(text.GetUnits()[10], 0);
}

TEST(MStringTest, BytesWidenAndSurviveTheRoundTrip)
{
    // Byte 0xE9 widens with sign extension to 0xFFE9, and masking the low byte gives the byte
    // back.
    MString owned(u"caf");
    owned.Append("\xE9", 1);
    EXPECT_EQ(owned.GetChar(3), 0xFFE9);
    EXPECT_EQ(static_cast<char>(owned.GetChar(3) & 0xFF), '\xE9');
    MString copied;
    // CopyFrom8Bit widens each byte the same way: 0x80 becomes 0xFF80 and 0xFF becomes 0xFFFF,
    // while ASCII keeps its value.
    copied.CopyFrom8Bit("a\x80\xFF");
    EXPECT_EQ(Units(copied), std::u16string({u'a', 0xFF80, 0xFFFF}));
    // A borrowed text reads its bytes widened, too.
    const MString borrowed("\xC9t\xE9");
    EXPECT_EQ(Units(borrowed), std::u16string({0xFFC9, u't', 0xFFE9}));
    // CopyFrom8Bit returns the text it filled, so a borrowed text and a widened copy of the same
    // bytes compare equal.
    EXPECT_EQ(borrowed, copied.CopyFrom8Bit("\xC9t\xE9"));
}

TEST(MStringTest, RunsOfBytesWidenLikeSingleBytesAtEveryLength)
{
    // Long runs widen in blocks; every length around a block's edge, from
    // any offset, must match the one-byte widening.
    std::string bytes;
    // Keeping the low 8 bits of i*37+101 mixes ASCII bytes and bytes of 128 or more in an
    // irregular order.
    for (int i = 0; i < 80; ++i)
        bytes += static_cast<char>(i * 37 + 101);
    // Offsets 0, 1 and 7 move the run off any alignment, and every count up to the bytes left is
    // tried.
    for (int32_t offset : {0, 1, 7}) {
        for (int32_t count = 0; count + offset <= 80; ++count) {
            // A leading owned unit makes each append widen into an existing 16-bit block.
            MString text(u"<");
            text.Append(bytes.data() + offset, count);
            ASSERT_EQ(text.GetLength(), count + 1);
            for (int32_t i = 0; i < count; ++i)
                ASSERT_EQ(text.GetChar(i + 1), MString::Widen(bytes[size_t(offset + i)])) << count << " " << i;
            // The unit after the last widened one must be the terminator.
            EXPECT_EQ(text.GetUnits()[count + 1], 0);
        }
    }
}

TEST(MStringTest, EditingOperations)
{
    // Trim counts unit 0x01 as blank. TrimLeftDigits strips a mixed run of blanks and digits (" 12
    // ab3" -> "ab3"). RemoveControlCharacters keeps tab, newline and space, and
    // BlankControlCharacters turns tab and newline into spaces.
    struct Case {
        const char* name;
        const char16_t* before;
        void (*edit)(MString&);
        const char16_t* after;
    };
    // A negative or past-the-end Delete index changes nothing, a Delete count that is too large
    // stops at the end, and Insert moves its index into 0..length. Replace returns its count,
    // ignores ASCII case and resumes after the inserted text, so replacing "a" with "aa" in "aa"
    // makes 2 replacements and ends.
    const Case cases[] = {
        {"delete past the end", u"abcd", [](MString& s) { s.Delete(5, 3); }, u"abcd"},
        {"delete tail", u"abcdef", [](MString& s) { s.Delete(4, 100); }, u"abcd"},
        {"delete negative index", u"abcd", [](MString& s) { s.Delete(-1, 2); }, u"abcd"},
        {"delete nothing", u"abcd", [](MString& s) { s.Delete(1, 0); }, u"abcd"},
        {"delete middle", u"abcdef", [](MString& s) { s.Delete(1, 2); }, u"adef"},
        {"insert clamps large index", u"ab", [](MString& s) { s.Insert(99, "cd"); }, u"abcd"},
        {"insert clamps negative index", u"ab", [](MString& s) { s.Insert(-3, "cd"); }, u"cdab"},
        {"insert char", u"ac", [](MString& s) { s.InsertChar(1, u'b'); }, u"abc"},
        {"append repeated", u"a", [](MString& s) { s.AppendRepeated(u'-', 3); }, u"a---"},
        {"append new line", u"a", [](MString& s) { s.AppendNewLine(); }, u"a\n"},
        {"append bytes", u"a", [](MString& s) { s.Append("bcd", 2); }, u"abc"},
        {"trim", u" \t a b \n", [](MString& s) { s.Trim(); }, u"a b"},
        {"trim left", u"  a ", [](MString& s) { s.TrimLeft(); }, u"a "},
        {"trim right", u"  a ", [](MString& s) { s.TrimRight(); }, u"  a"},
        {"trim all blank", u" \x01 ", [](MString& s) { s.Trim(); }, u""},
        {"trim left digits", u" 12 ab3", [](MString& s) { s.TrimLeftDigits(); }, u"ab3"},
        {"trim right digits", u"Voice 12 ", [](MString& s) { s.TrimRightDigits(); }, u"Voice"},
        {"remove blanks", u" a\tb\nc ", [](MString& s) { s.RemoveBlanks(); }, u"abc"},
        {"remove control characters", u"a\x01\tb\n\x1F c\x0B", [](MString& s) { s.RemoveControlCharacters(); },
         u"a\tb\n c"},
        {"blank control characters", u"a\tb\nc", [](MString& s) { s.BlankControlCharacters(); }, u"a b c"},
        {"strip diacritics", u"Éte\u00E7\u00C6\u0958", [](MString& s) { s.StripDiacritics(); },
         u"Etec\u00C6\u0915"},
        {"replace ignores ASCII case", u"a SPEC spec", [](MString& s) { EXPECT_EQ(s.Replace("spec", "x"), 2); },
         u"a x x"},
        {"replace searches after the replacement", u"aa", [](MString& s) { EXPECT_EQ(s.Replace("a", "aa"), 2); },
         u"aaaa"},
        {"replace with empty pattern", u"ab", [](MString& s) { EXPECT_EQ(s.Replace("", "x"), 0); }, u"ab"},
        {"replace char", u"a,b,c", [](MString& s) { EXPECT_EQ(s.ReplaceChar(u',', ", "), 2); }, u"a, b, c"},
        {"replace char by itself twice", u"a,b", [](MString& s) { EXPECT_EQ(s.ReplaceChar(u',', ",,"), 1); },
         u"a,,b"},
        {"replace char removes", u"a,b,", [](MString& s) { EXPECT_EQ(s.ReplaceChar(u',', ""), 2); }, u"ab"},
        {"lower in place", u"MiXeD 1", [](MString& s) { ToLowerInPlace(s); }, u"mixed 1"},
        {"keep only", u"a1b2", [](MString& s) {
             // KeepOnly calls the predicate with the given context pointer and each unit, and
             // keeps the units for which it returns true, so only digits survive here.
             s.KeepOnly([](const void*, char16_t unit) { return unit >= u'0' && unit <= u'9'; }, nullptr);
         },
         u"12"},
    };
    // Each edit starts from an owned copy of the before text, and every result must end in a
    // terminator when read through GetChar at the length.
    for (const Case& c : cases) {
        MString text(c.before);
        c.edit(text);
        EXPECT_EQ(Units(text), c.after) << c.name;
        EXPECT_EQ(text.GetChar(text.GetLength()), 0) << c.name;
        // An edit that empties the text may leave the empty borrowed form, so the raw units are
        // checked only on an owned result.
        if (!text.IsBorrowed()) {
            EXPECT_EQ(text.GetUnits()[text.GetLength()], 0) << c.name;
        }
    }
}

TEST(MStringTest, EditingABorrowedTextWidensIt)
{
    // Deleting from a borrowed text first widens it into an owned block, so byte 0xE9 survives as
    // 0xFFE9.
    MString text("x\xE9y");
    text.Delete(0, 1);
    EXPECT_FALSE(text.IsBorrowed());
    EXPECT_EQ(Units(text), std::u16string({0xFFE9, u'y'}));
    MString trimmed(" ok ");
    trimmed.Trim();
    EXPECT_EQ(Units(trimmed), u"ok");
}

TEST(MStringTest, MidAndCaseCopiesLeaveTheSource)
{
    struct Case {
        const char* text;
        int32_t index;
        int32_t count;
        const char16_t* expected;
    };
    const Case cases[] = {
        {"abcdef", 2, 100, u"cdef"}, {"abcdef", 0, 6, u"abcdef"}, {"abcdef", 0, 0, u""},
        {"abcdef", -1, 2, u""},      {"abcdef", 6, 1, u""},       {"abcdef", 9, 1, u""},
        {"abcdef", 1, -5, u""},      {"abcdef", 5, 1, u"f"},
    };
    // Mid cuts a count that runs past the end, but returns empty for a negative index, an index at
    // or past the length, or a negative count; the same cases run on a borrowed text and on
    // From8Bit's owned copy.
    for (const Case& c : cases) {
        EXPECT_EQ(Units(MString(c.text).Mid(c.index, c.count)), c.expected) << c.text << " " << c.index;
        EXPECT_EQ(Units(MString::From8Bit(c.text, 6).Mid(c.index, c.count)), c.expected);
    }
    const MString whole(u"abcdef");
    // Asking for the whole text returns a text that shares the same units rather than a copy.
    const MString same = whole.Mid(0, 6);
    EXPECT_EQ(same.GetUnits(), whole.GetUnits());
    // A part taken from a borrowed text comes back widened.
    EXPECT_EQ(Units(MString("a\xE9").Mid(1, 1)), std::u16string({0xFFE9}));

    const MString source(u"Mixed Case é 1");
    // ToUpper and ToLower return changed copies and change only ASCII letters, leaving é and the
    // source as they were.
    EXPECT_EQ(Units(source.ToUpper()), u"MIXED CASE é 1");
    EXPECT_EQ(Units(source.ToLower()), u"mixed case é 1");
    EXPECT_EQ(Units(source), u"Mixed Case é 1");
}

// Units next to the searched one in value (a borrow or a carry between two
// units of a word) must not be taken for it, at any place in a word.
TEST(MStringTest, FindCharAgreesWithAPlainScan)
{
    const char16_t alphabet[] = {0x0000, 0x0001, 0x0002, 0x00FF, 0x0100, 0x0101, 0x7FFF, 0x8000, 0x8001, 0xFFFE, 0xFFFF, u'a'};
    std::mt19937 generator(7);
    std::uniform_int_distribution<size_t> pick(0, std::size(alphabet) - 1);
    // Lengths run from 0 to 22 and starts from -2 to 4, so starts before the text, inside it and
    // past short texts all occur; the fixed seed makes failures repeatable.
    for (int round = 0; round < 2000; ++round) {
        std::u16string units(static_cast<size_t>(round % 23), u'a');
        for (char16_t& unit : units)
            unit = alphabet[pick(generator)];
        MString text(units.data(), static_cast<int32_t>(units.size()));
        const char16_t wanted = alphabet[pick(generator)];
        const int32_t from = static_cast<int32_t>(round % 7) - 2;
        int32_t expected = -1;
        // The plain scan counts a negative start as 0, and FindChar must agree.
        for (size_t i = from < 0 ? 0 : static_cast<size_t>(from); i < units.size(); ++i) {
            if (units[i] == wanted) {
                expected = static_cast<int32_t>(i);
                break;
            }
        }
        ASSERT_EQ(text.FindChar(wanted, from), expected) << "round " << round;
    }
}

TEST(MStringTest, Capitalize)
{
    struct Case {
        const char* text;
        const char16_t* expected;
    };
    const Case cases[] = {
        {"HELLO WORLD", u"Hello world"}, {"hello World", u"Hello World"}, {"  mIXED case ", u"Mixed case"},
        {"a", u"A"},                     {"   ", u""},                     {"ABC", u"Abc"},
        {"x2Y", u"X2y"},                 {"1ABC", u"1abc"},               {"e-Mail", u"E-mail"},
        {"a-b", u"A-b"},
    };
    // Capitalize drops leading and trailing blanks and begins with a capital, as in "  mIXED case
    // " -> "Mixed case"; a leading non-letter stays, and the letters after it are lowered, as in
    // "1ABC" -> "1abc".
    for (const Case& c : cases)
        EXPECT_EQ(Units(MString(c.text).Capitalize()), c.expected) << c.text;
    const MString source("  mIXED case ");
    // Capitalize works on a const text and returns a copy, so the source keeps its blanks and
    // case.
    source.Capitalize();
    EXPECT_EQ(Units(source), u"  mIXED case ");
}

TEST(MStringTest, Searching)
{
    const MString text("a spec, A SPEC");
    struct Case {
        const char* pattern;
        int32_t from;
        int32_t found;
        int32_t foundExact;
    };
    // Find ignores ASCII case and FindExact does not, so "spec" searched from 3 finds "SPEC" at 10
    // only when case is ignored. Both return -1 for an empty pattern, a start past the end or a
    // pattern longer than the text, and both treat a negative start as 0.
    const Case cases[] = {
        {"SPEC", 0, 2, 10}, {"SPEC", 3, 10, 10}, {"spec", 0, 2, 2},  {"spec", 3, 10, -1}, {"", 0, -1, -1},
        {"c", 14, -1, -1},  {"C", 13, 13, 13},   {"spec", 99, -1, -1}, {"a spec, A SPEC!", 0, -1, -1},
        {"a", -5, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(text.Find(c.pattern, c.from), c.found) << c.pattern << " from " << c.from;
        EXPECT_EQ(text.FindExact(c.pattern, c.from), c.foundExact) << c.pattern << " from " << c.from;
        // Find also takes an MString pattern and gives the same results on an owned text.
        EXPECT_EQ(Owned(u"a spec, A SPEC").Find(MString(c.pattern), c.from), c.found);
    }
    EXPECT_EQ(MString("a spec").Find("SPEC", 0), 2);
    EXPECT_EQ(MString("a spec").Find("SPEC", 3), -1);
    // No accent folding in searches.
    EXPECT_EQ(Owned(u"caf\u00E9").Find("cafe", 0), -1);

    const MString units(u"a/b/c");
    // FindChar treats a negative start as 0 and returns -1 for a start at or past the length.
    EXPECT_EQ(units.FindChar(u'/'), 1);
    EXPECT_EQ(units.FindChar(u'/', 2), 3);
    EXPECT_EQ(units.FindChar(u'/', 5), -1);
    EXPECT_EQ(units.FindChar(u'/', -3), 1);
    // ReverseFindChar searches backward from its start, so from 2 it finds the slash at 1; unlike
    // FindChar, a negative start or an empty text finds nothing.
    EXPECT_EQ(units.ReverseFindChar(u'/'), 3);
    EXPECT_EQ(units.ReverseFindChar(u'/', 2), 1);
    EXPECT_EQ(units.ReverseFindChar(u'/', 0), -1);
    EXPECT_EQ(units.ReverseFindChar(u'a', -1), -1);
    EXPECT_EQ(MString().ReverseFindChar(u'a'), -1);
    // The searched unit is compared against the widened form of a borrowed byte.
    EXPECT_EQ(MString("\xE9").FindChar(0xFFE9), 0);

    // The empty text counts as all digits, and a single blank makes the check fail.
    EXPECT_TRUE(MString("").IsAllDigits());
    EXPECT_TRUE(MString("0123456789").IsAllDigits());
    EXPECT_FALSE(MString("12a").IsAllDigits());
    EXPECT_FALSE(MString(" 1").IsAllDigits());
}

TEST(MStringTest, CompareFoldsAccentsAndCompareNoCaseAlsoLetters)
{
    struct Case {
        MString a;
        MString b;
        int64_t exact;   // sign of Compare
        int64_t noCase;  // sign of CompareNoCase
    };
    // Compare folds accents but keeps case, so Éte folds to "Ete", which is below "ete" ('E' <
    // 'e') and above "ETE" ('t' > 'T'). CompareNoCase also folds ASCII case, so ça against CB
    // flips from 1 (c > C) to -1 (a < b). ß is not expanded to "ss".
    const Case cases[] = {
        {Owned(u"\u00C9te"), MString("ete"), -1, 0},
        {Owned(u"\u00C9te"), MString("ETE"), 1, 0},
        {Owned(u"\u00C9TE"), MString("ETE"), 0, 0},
        {MString("abc"), MString("abcd"), -1, -1},
        {MString("abcd"), MString("abc"), 1, 1},
        {MString("abc"), Owned(u"abc"), 0, 0},
        {MString(""), MString(""), 0, 0},
        {Owned(u"Stra\u00DFe"), MString("STRASSE"), 1, 1},
        {MString("a_b"), MString("A-B"), 1, 1},
        // A byte of 128 or more widens above every table character.
        {MString("\xE9"), MString("e"), 1, 1},
        {Owned(u"\u00E7a"), MString("CB"), 1, -1},
    };
    // Only the sign is checked in the table, because the size of the result is a difference of
    // units.
    auto sign = [](int64_t value) { return value < 0 ? -1 : value > 0 ? 1 : 0; };
    for (const Case& c : cases) {
        EXPECT_EQ(sign(MString::Compare(c.a, c.b)), c.exact) << Units(c.a).size();
        EXPECT_EQ(sign(MString::CompareNoCase(c.a, c.b)), c.noCase);
        EXPECT_EQ(sign(MString::CompareNoCase(c.b, c.a)), -c.noCase);
    }
    // The result is the difference of the first differing units.
    EXPECT_EQ(MString::Compare("abc", "abcd"), -int64_t('d'));
    // CompareNoCase lowers both sides before subtracting, giving b - d rather than B - d.
    EXPECT_EQ(MString::CompareNoCase("aB", "Ad"), int64_t('b') - int64_t('d'));
    // A widened byte subtracts with its full 16-bit value, 0xFFE9 - 'e'.
    EXPECT_EQ(MString::Compare(MString("\xE9"), MString("e")), int64_t(0xFFE9) - int64_t('e'));
}

TEST(MStringTest, CompareWithStartsAndCount)
{
    struct Case {
        const char* a;
        int32_t aStart;
        const char* b;
        int32_t bStart;
        int32_t count;
        int64_t expected;
    };
    // Count limits how many units are compared after each start: 3 units of "ABCD" match "abc",
    // while 4 reach 'd' against 'z'. A start at or past the end reads an empty range, so it equals
    // an empty text; a negative start also reads empty, giving 0 - 'a'. kWholeText compares to the
    // ends.
    const Case cases[] = {
        {"xxABCD", 2, "abcz", 0, 3, 0},
        {"xxABCD", 2, "abcz", 0, 4, int64_t('d') - int64_t('z')},
        {"abc", 0, "abd", 0, 0, 0},
        {"abc", 3, "", 0, 5, 0},
        {"abc", 10, "", 0, 5, 0},
        {"abc", -4, "abc", 0, 1, -int64_t('a')},
        {"abc", 1, "bc", 0, MString::kWholeText, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MString::CompareNoCase(c.a, c.aStart, c.b, c.bStart, c.count), c.expected)
            << c.a << " " << c.aStart << " " << c.b;
}

TEST(MStringTest, EqualityIsExact)
{
    // Equality folds neither case nor accents, yet a borrowed text and an owned text with the same
    // units are equal.
    EXPECT_EQ(MString("abc"), Owned(u"abc"));
    EXPECT_NE(MString("abc"), MString("ABC"));
    EXPECT_NE(MString("ete"), Owned(u"\u00E9te"));
    EXPECT_NE(MString("ab"), MString("abc"));
    EXPECT_TRUE(MString(u"x") == "x");
}

TEST(MStringTest, HashIgnoresCaseAndLooksAtFewPositionsOfLongTexts)
{
    // The rule written out: positions, low byte as signed, shifted by the
    // position, combined by exclusive or.
    auto reference = [](const std::u16string& text) {
        const size_t length = text.size();
        uint32_t hash = 0;
        auto add = [&](size_t i) {
            char16_t unit = text[i];
            if (unit >= u'A' && unit <= u'Z')
                unit += 32;
            // Sign-extending the low byte makes a byte of 128 or more set every high bit before
            // the shift; for example, 0xE9 becomes 0xFFFFFFE9.
            hash ^= static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(unit & 0xFF))) << i;
        };
        // Up to 15 units, every position counts. Longer texts count only positions 0, 4 and so on
        // below min(length / 4, 8), so lengths 16 to 19 use position 0 alone and every length from
        // 20 on uses positions 0 and 4.
        if (length <= 15) {
            for (size_t i = 0; i < length; ++i)
                add(i);
        } else {
            for (size_t i = 0; i < std::min<size_t>(length / 4, 8); i += 4)
                add(i);
        }
        return static_cast<int32_t>(hash);
    };
    // The texts sit on both sides of the 15-unit limit and of the length where position 4 joins,
    // and some include units above 0x7F.
    const char16_t* texts[] = {u"",
                               u"a",
                               u"ABC",
                               u"\u00E9\u00FF\u0180x",
                               u"fifteen chars!!",
                               u"sixteen chars!!!",
                               u"nineteen characters",
                               u"twenty characters  ",
                               u"a text of thirty-five characters ok",
                               u"a text of more than thirty-six characters"};
    for (const char16_t* text : texts)
        EXPECT_EQ(Owned(text).Hash(), reference(text)) << std::u16string(text).size();

    // Hash lowers ASCII letters, so case does not change it in either a borrowed or an owned text.
    EXPECT_EQ(MString("ABC").Hash(), MString("abc").Hash());
    EXPECT_EQ(MString("ABC").Hash(), Owned(u"abc").Hash());
    EXPECT_NE(MString("abc").Hash(), MString("abd").Hash());
    EXPECT_EQ(MString("0123456789abcdefghijklmnopqrstuv").Hash(),
              MString("0123456789ABCDEFGHIJKLMNOPQRSTUV").Hash());
    // These two texts differ only from position 5 on, which the hash of a 32-unit text never
    // reads.
    EXPECT_EQ(MString("abcdeXXXXXXXXXXXXXXXXXXXXXXXXXXX").Hash(),
              MString("abcdeYYYYYYYYYYYYYYYYYYYYYYYYYYY").Hash());
    // These two texts differ at position 4, so their hashes differ too.
    EXPECT_NE(MString("abcdXXXXXXXXXXXXXXXXXXXXXXXXXXXX").Hash(),
              MString("abcdYXXXXXXXXXXXXXXXXXXXXXXXXXXX").Hash());
    // Borrowed bytes hash as their widened units.
    EXPECT_EQ(MString("\xE9t\xE9").Hash(), MString::From8Bit("\xE9t\xE9", 3).Hash());
}

TEST(MStringTest, HexDigitValue)
{
    const char16_t digits[] = u"0123456789ABCDEFabcdef";
    const int32_t values[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 10, 11, 12, 13, 14, 15};
    for (size_t i = 0; i < 22; ++i)
        EXPECT_EQ(HexDigitValue(digits[i]), values[i]);
    // Letters past F, the neighbours of the digit and letter ranges, and units above ASCII must
    // all throw.
    for (char16_t unit : {u'g', u'G', u' ', u'/', u':', u'@', char16_t(0xFF10), char16_t(0x0130)}) {
        try {
            HexDigitValue(unit);
            ADD_FAILURE() << "no exception for " << int(unit);
        } catch (const MException& exception) {
            // The exception carries this exact message, code 0 and an empty context.
            EXPECT_EQ(exception.GetMessage(), "Invalid character to be converted to a number.");
            EXPECT_EQ(exception.GetCode(), 0);
            EXPECT_TRUE(exception.GetContext().IsEmpty());
        }
    }
}

TEST(MStringTest, ConstructionFromUnits)
{
    // A single unit gives an owned text.
    const MString one(u'Z');
    EXPECT_EQ(Units(one), u"Z");
    EXPECT_FALSE(one.IsBorrowed());
    const char16_t withZero[] = {u'a', 0, u'b'};
    // With a length, embedded zeros are kept; without one, the text stops at the first zero.
    EXPECT_EQ(MString(withZero, 3).GetLength(), 3);
    EXPECT_EQ(MString(withZero).GetLength(), 1);
    MString moved(u"moved");
    // Moving hands the block over without adding a reference.
    MString target(std::move(moved));
    EXPECT_EQ(Units(target), u"moved");
    EXPECT_EQ(target.GetReferenceCount(), 1);
    MString writer;
    // Reserve makes room before the units are written directly, and SetLength then sets the length
    // to the units written.
    writer.Reserve(4);
    char16_t* units = writer.GetWritableUnits();
    units[0] = u'o';
    units[1] = u'k';
    writer.SetLength(2);
    EXPECT_EQ(Units(writer), u"ok");
}

} // namespace

namespace {

TEST(MStringTest, ImpossibleSizesThrowOutOfMemory)
{
    MString text(u"kept");
    try {
        // A reserve near the int32_t limit cannot be met and throws "Out of memory.", and the text
        // keeps its units.
        text.Reserve(0x7FFFFFF0);
        ADD_FAILURE() << "no exception";
    } catch (const MException& exception) {
        EXPECT_EQ(exception.GetMessage(), "Out of memory.");
    }
    EXPECT_EQ(Units(text), u"kept");
}

} // namespace

namespace {

// A lender that records what it lends and what comes back.
struct LenderRecord {
    // Each pair holds a block's address and its size in bytes, in the order of the calls.
    std::vector<std::pair<void*, size_t>> lent;
    std::vector<std::pair<void*, size_t>> returned;
};
// The lender functions get no context, so they share this global, which SetUp resets.
LenderRecord gLenderRecord;

void* LendBlock(size_t bytes)
{
    // Blocks are 16-byte aligned, so ReturnBlock must free them with the same alignment.
    void* block = ::operator new(bytes, std::align_val_t(16));
    gLenderRecord.lent.push_back({block, bytes});
    return block;
}

void ReturnBlock(void* block, size_t bytes) noexcept
{
    gLenderRecord.returned.push_back({block, bytes});
    ::operator delete(block, std::align_val_t(16));
}

// Its two function pointers lend and take back blocks; passing it to CopyLent routes a text's
// block through the record.
const MString::BlockLender kRecordingLender = {LendBlock, ReturnBlock};

class MStringLentBlockTest : public ::testing::Test {
protected:
    void SetUp() override { gLenderRecord = {}; }
    // Comparing the two vectors requires every block to come back once, with the same size and in
    // the order it was lent.
    void TearDown() override { EXPECT_EQ(gLenderRecord.returned, gLenderRecord.lent) << "every block comes back once"; }

    // True when the text's units lie in the block lent last.
    static bool InLastBlock(const MString& text)
    {
        // This needs at least one lent block. The units must start strictly after the block's
        // start, leaving room for a header, and capacity units of 2 bytes each must end inside the
        // block.
        const auto [block, bytes] = gLenderRecord.lent.back();
        const char* units = reinterpret_cast<const char*>(text.GetUnits());
        return units > static_cast<const char*>(block) &&
               units + 2 * text.GetCapacity() <= static_cast<const char*>(block) + bytes;
    }
};

TEST_F(MStringLentBlockTest, ABlockOfAboutItsSizeSharedByCopiesAndReturnedWithTheLast)
{
    const std::u16string units(300, u'h');
    {
        // CopyLent asks the lender for one block and copies the 300 units and a terminator into
        // it.
        MString text = MString::CopyLent(kRecordingLender, units.data(), 300);
        ASSERT_EQ(gLenderRecord.lent.size(), 1u);
        EXPECT_TRUE(text.IsLent());
        EXPECT_FALSE(text.IsBorrowed());
        EXPECT_EQ(Units(text), units);
        EXPECT_EQ(text.GetUnits()[300], 0);
        EXPECT_TRUE(InLastBlock(text));
        // Not the 508 units of a power-of-two block.
        EXPECT_GE(text.GetCapacity(), 301);
        // A power-of-two block would hold 508 units (2*301+8 = 610 bytes, rounded to 1024, minus
        // 8, halved); a lent block sized to the text keeps its capacity within 8 units of 301.
        EXPECT_LT(text.GetCapacity(), 301 + 8);
        const MString copy = text;
        EXPECT_EQ(copy.GetUnits(), text.GetUnits());
        EXPECT_EQ(copy.GetReferenceCount(), 2);
        // Clearing one holder only drops a reference, and the copy keeps the block.
        text.Clear();
        EXPECT_TRUE(gLenderRecord.returned.empty()) << "a copy still uses the block";
        EXPECT_EQ(Units(copy), units);
    }
    // When the copy goes out of scope, the last reference is released and the block returns.
    EXPECT_EQ(gLenderRecord.returned.size(), 1u);
    // Nothing to copy: no block.
    EXPECT_TRUE(MString::CopyLent(kRecordingLender, units.data(), 0).IsBorrowed());
    EXPECT_TRUE(MString::CopyLent(kRecordingLender, nullptr, 3).IsBorrowed());
    EXPECT_EQ(gLenderRecord.lent.size(), 1u);
}

TEST_F(MStringLentBlockTest, EditsThatFitStayInTheBlockAndGrowthMovesOut)
{
    struct Case {
        const char* name;
        void (*edit)(MString& text);
        const char16_t* expected;
        bool staysLent;
    };
    const Case cases[] = {
        {"delete", [](MString& text) { text.Delete(1, 2); }, u"adef", true},
        {"shorten and write", [](MString& text) { text.GetWritableUnits()[0] = u'A'; text.SetLength(3); }, u"Abc", true},
        {"append within the block", [](MString& text) { text += u'g'; }, u"abcdefg", true},
        {"grow past the block", [](MString& text) { text += MString(u"ghijklmnopqrstuvwxyz"); },
         u"abcdefghijklmnopqrstuvwxyz", false},
        {"reserve more", [](MString& text) { text.Reserve(100); }, u"abcdef", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case lends a fresh 6-unit block; the record keeps earlier blocks, so returnedBefore
        // isolates this case's returns.
        MString text = MString::CopyLent(kRecordingLender, u"abcdef", 6);
        const size_t returnedBefore = gLenderRecord.returned.size();
        c.edit(text);
        EXPECT_EQ(Units(text), c.expected);
        EXPECT_EQ(text.IsLent(), c.staysLent);
        // InLastBlock confirms that the units really lie in the block lent for this case.
        EXPECT_EQ(InLastBlock(text), c.staysLent);
        // A text that moved out gave its block back at once.
        EXPECT_EQ(gLenderRecord.returned.size(), returnedBefore + (c.staysLent ? 0u : 1u));
    }
}

TEST_F(MStringLentBlockTest, EditingASharedLentTextLeavesTheOtherInTheBlock)
{
    MString first = MString::CopyLent(kRecordingLender, u"shared", 6);
    MString second = first;
    // Deleting from a shared lent text detaches it into an ordinary block, leaving first alone in
    // the lent block with a count of 1.
    second.Delete(0, 1);
    EXPECT_EQ(Units(second), u"hared");
    EXPECT_FALSE(second.IsLent());
    EXPECT_EQ(Units(first), u"shared");
    EXPECT_TRUE(first.IsLent());
    EXPECT_EQ(first.GetReferenceCount(), 1);
    // Moving and assigning carry the lent block like any other.
    MString moved = std::move(first);
    EXPECT_TRUE(moved.IsLent());
    // After the move, second shares the lent block, so emptying moved returns nothing; the block
    // comes back when second is destroyed, which TearDown checks.
    second = moved;
    moved = MString();
    EXPECT_TRUE(gLenderRecord.returned.empty());
    EXPECT_EQ(Units(second), u"shared");
}

} // namespace
