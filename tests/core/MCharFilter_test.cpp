/*
 * Checks the character filters against a hand-written table of sample characters and against the C
 * library's classification of every UTF-16 unit. It then checks their key-group masks, that each
 * filter has one instance, the lookup from an edit attribute, the reduction of pasted text, and
 * MString::Filter. The filters table gives each filter an index. The accepted strings and the
 * switch in Reference both depend on that index, so all three must change together.
 */
#include "core/MCharFilter.h"

#include "core/MString.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace {

using MCharFilter::Interface;

// Names a filter for failure messages and pairs it with the key-group mask it is expected to
// report.
struct FilterInfo {
    const char* name;
    const Interface& filter;
    unsigned char keyGroups;
};

// Order matters: position f selects letter f of each accepted string and case f in Reference. The
// All filter's mask, 23, is also what KeyGroupsOf gives when there is no filter.
const FilterInfo filters[] = {
    {"Float", MCharFilter::FloatFilter::Get(), 6},
    {"Integer", MCharFilter::IntegerFilter::Get(), 2},
    {"IntegerHexa", MCharFilter::IntegerHexaFilter::Get(), 10},
    {"AlphaStrict", MCharFilter::AlphaStrictFilter::Get(), 3},
    {"Alpha", MCharFilter::AlphaFilter::Get(), 7},
    {"Letters", MCharFilter::LettersFilter::Get(), 1},
    {"All", MCharFilter::AllFilter::Get(), 23},
};

// Characters x filters: one letter per filter in the order above, 'y' when it
// accepts the character.
struct CharacterCase {
    char16_t unit;
    const char* accepted; // Float, Integer, IntegerHexa, AlphaStrict, Alpha, Letters, All
};

// The hexadecimal filter sees only the low byte of U+0161, which is 'a', so it accepts it. U+0130
// has the low byte '0', but digits must be whole ASCII units, so every filter except All refuses
// it.
const CharacterCase characterCases[] = {
    {u'0', "yyyyy-y"},    {u'9', "yyyyy-y"},    {u'-', "yy--y-y"},    {u'.', "y---y-y"},
    {u' ', "----y-y"},    {u',', "------y"},    {u'+', "------y"},    {u'_', "------y"},
    {u'a', "--yyyyy"},    {u'f', "--yyyyy"},    {u'g', "---yyyy"},    {u'z', "---yyyy"},
    {u'A', "--yyyyy"},    {u'F', "--yyyyy"},    {u'G', "---yyyy"},    {u'Z', "---yyyy"},
    {u'@', "------y"},    {u'[', "------y"},    {u'`', "------y"},    {u'{', "------y"},
    {u'/', "------y"},    {u':', "------y"},    {u'\t', "------y"},   {u'\n', "------y"},
    {0, "------y"},       {u'\u00e9', "------y"}, {u'\u00c9', "------y"},
    {u'\u0161', "--y---y"}, // low 8 bits 'a': the hexadecimal filter looks at them alone
    {u'\u0146', "--y---y"}, // low 8 bits 'F'
    {u'\u0130', "------y"}, // low 8 bits '0': digits are whole units
    {u'\uff10', "------y"}, // fullwidth digit zero
    {u'\uff41', "--y---y"}, // fullwidth 'a', low 8 bits 'A'
};

TEST(MCharFilter, CharactersByFilter)
{
    for (const CharacterCase& c : characterCases) {
        for (size_t f = 0; f < std::size(filters); ++f) {
            EXPECT_EQ(filters[f].filter.Accept(c.unit), c.accepted[f] == 'y')
                << filters[f].name << " for U+" << std::hex << static_cast<int>(c.unit);
        }
    }
}

// The C library's classification in the C locale, an independent statement of
// the same sets.
bool Reference(size_t filter, char16_t unit)
{
    // Units of 128 and above are kept away from the classification functions, which take only
    // unsigned char values or EOF. For those units c becomes -1 and is never passed on.
    const bool ascii = unit < 128;
    const int c = ascii ? static_cast<int>(unit) : -1;
    const bool digit = ascii && std::isdigit(c);
    const bool letter = ascii && std::isalpha(c);
    switch (filter) {
    case 0: return digit || unit == u'-' || unit == u'.';
    case 1: return digit || unit == u'-';
    // The hexadecimal case masks to the low byte instead. U+FF41 masks to 0x41, 'A', a hex digit
    // that is not a decimal digit, so it is accepted. U+0130 masks to '0', which the !isdigit test
    // refuses.
    case 2: return digit || (std::isxdigit(unit & 0xFF) && !std::isdigit(unit & 0xFF));
    case 3: return ascii && std::isalnum(c);
    case 4: return (ascii && std::isalnum(c)) || unit == u' ' || unit == u'-' || unit == u'.';
    case 5: return letter;
    default: return true;
    }
}

TEST(MCharFilter, EveryUnitAgreesWithTheCLibrary)
{
    for (size_t f = 0; f < std::size(filters); ++f) {
        int mismatches = 0;
        // The counter is 32 bits wide because a char16_t counter would wrap to 0 after 0xFFFF and
        // the loop would never end. Mismatches are counted so that a bad filter gives one failure,
        // not thousands.
        for (uint32_t unit = 0; unit <= 0xFFFF; ++unit) {
            if (filters[f].filter.Accept(static_cast<char16_t>(unit)) != Reference(f, static_cast<char16_t>(unit)))
                ++mismatches;
        }
        EXPECT_EQ(mismatches, 0) << filters[f].name;
    }
}

TEST(MCharFilter, KeyGroups)
{
    for (const FilterInfo& info : filters) {
        EXPECT_EQ(info.filter.GetKeyGroups(), info.keyGroups) << info.name;
        EXPECT_EQ(MCharFilter::KeyGroupsOf(&info.filter), info.keyGroups) << info.name;
    }
    // With no filter, KeyGroupsOf gives the same mask as the All filter.
    EXPECT_EQ(MCharFilter::KeyGroupsOf(nullptr), 23);
    // The keyboard's pages: letters for the alphabetic filters, the number pad
    // for the numeric ones, hexadecimal letters only without the letter rows.
    EXPECT_TRUE(MCharFilter::KeyGroupsOf(&MCharFilter::IntegerHexaFilter::Get()) & MCharFilter::KeyGroupHexLetters);
    EXPECT_FALSE(MCharFilter::KeyGroupsOf(&MCharFilter::IntegerHexaFilter::Get()) & MCharFilter::KeyGroupLetters);
    EXPECT_TRUE(MCharFilter::KeyGroupsOf(&MCharFilter::FloatFilter::Get()) & MCharFilter::KeyGroupNumberPad);
    EXPECT_FALSE(MCharFilter::KeyGroupsOf(&MCharFilter::FloatFilter::Get()) & MCharFilter::KeyGroupLetters);
}

TEST(MCharFilter, OneInstanceEach)
{
    // Get returns the same object on every call.
    EXPECT_EQ(&MCharFilter::FloatFilter::Get(), &MCharFilter::FloatFilter::Get());
    // Both pointers are cast to the common Interface type so that the addresses of two distinct
    // filter classes can be compared.
    EXPECT_NE(static_cast<const Interface*>(&MCharFilter::FloatFilter::Get()),
              static_cast<const Interface*>(&MCharFilter::IntegerFilter::Get()));
}

struct AttributeCase {
    const char* attribute;
    const Interface& expected;
};

// Only a whole, case-insensitive "int" or "float" picks a numeric filter. An extra or missing
// character, the empty attribute and "hex" all fall back to the All filter.
const AttributeCase attributeCases[] = {
    {"int", MCharFilter::IntegerFilter::Get()},   {"INT", MCharFilter::IntegerFilter::Get()},
    {"Float", MCharFilter::FloatFilter::Get()},   {"float", MCharFilter::FloatFilter::Get()},
    {"", MCharFilter::AllFilter::Get()},          {"integer", MCharFilter::AllFilter::Get()},
    {"int ", MCharFilter::AllFilter::Get()},      {"hex", MCharFilter::AllFilter::Get()},
    {"floa", MCharFilter::AllFilter::Get()},
};

TEST(MCharFilter, EditAttribute)
{
    for (const AttributeCase& c : attributeCases)
        EXPECT_EQ(&MCharFilter::FromEditAttribute(c.attribute), &c.expected) << '"' << c.attribute << '"';
}

// Keeps the low 8 bits of each unit, which is enough to compare ASCII results with narrow
// literals.
std::string Narrow(const MString& text)
{
    std::string result;
    for (int32_t index = 0; index < text.GetLength(); ++index)
        result += static_cast<char>(text[index] & 0xFF);
    return result;
}

struct PasteCase {
    const char* pasted;
    const Interface& filter;
    bool singleLine;
    const char* expected;
};

// With singleLine, each tab and line-end character becomes a space before filtering. So Alpha,
// which accepts spaces, turns the first text into "12 ab-3.5 ", while Float drops those spaces.
// Without singleLine, Alpha drops the tab and newline outright, and All keeps the carriage return
// and line feed as they are.
const PasteCase pasteCases[] = {
    {"12\tab-3.5\n", MCharFilter::FloatFilter::Get(), true, "12-3.5"},
    {"12\tab-3.5\n", MCharFilter::AlphaFilter::Get(), true, "12 ab-3.5 "},
    {"12\tab-3.5\n", MCharFilter::AlphaFilter::Get(), false, "12ab-3.5"},
    {"line\r\nnext", MCharFilter::AllFilter::Get(), true, "line  next"},
    {"line\r\nnext", MCharFilter::AllFilter::Get(), false, "line\r\nnext"},
    {"x=1,y=2", MCharFilter::IntegerFilter::Get(), true, "12"},
    {"", MCharFilter::LettersFilter::Get(), true, ""},
};

TEST(MCharFilter, PastedText)
{
    for (const PasteCase& c : pasteCases) {
        MString text(c.pasted);
        MCharFilter::ReducePastedText(text, c.filter, c.singleLine);
        EXPECT_EQ(Narrow(text), c.expected) << c.pasted;
    }
}

TEST(MCharFilter, StringFilterKeepsWideCharactersTheFilterAccepts)
{
    // The hexadecimal filter keeps U+0161 by its low byte 'a', and keeps 'a' and '1'. It drops
    // U+00E9, whose low byte is no hex digit, and '-', leaving three units.
    MString text(u"\u0161a\u00e9-1");
    text.Filter(MCharFilter::IntegerHexaFilter::Get());
    ASSERT_EQ(text.GetLength(), 3);
    EXPECT_EQ(text[0], u'\u0161');
    EXPECT_EQ(text[1], u'a');
    EXPECT_EQ(text[2], u'1');
    // The All filter keeps every unit, control characters included.
    MString all(u"\u00e9 \u0001");
    all.Filter(MCharFilter::AllFilter::Get());
    EXPECT_EQ(all.GetLength(), 3);
}

} // namespace
