/*
 * Tests the locale name tables. Each language and country table must list non-empty, letters-only
 * names that are unique ignoring case. Looking a name up in its exact or lower-case form must
 * return its own index. Spot checks fix the table sizes and a few indexes. The name lookups must
 * fall back to index 0 for unknown, empty, cut-off or padded names.
 */
#include "core/MLocale.h"

#include "core/MString.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <set>
#include <string>

namespace {

// Lowers ASCII letters byte by byte; the cast to unsigned char keeps negative char values, which
// tolower does not accept, out of the call.
std::string Lowered(const char* name)
{
    std::string lowered(name);
    for (char& c : lowered)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lowered;
}

// Works for any table type with static GetCount, GetNames, GetName and EnumFromName members. A
// failed ASSERT returns from this helper only, not from the calling test.
template <typename Table>
void ExpectEveryNameFindsItsIndex()
{
    std::set<std::string> seen;
    for (int32_t index = 0; index < Table::GetCount(); ++index) {
        const char* name = Table::GetNames()[index];
        ASSERT_NE(name, nullptr);
        EXPECT_STREQ(Table::GetName(index), name);
        EXPECT_GT(std::strlen(name), 0u);
        for (const char* c = name; *c; ++c)
            EXPECT_TRUE(std::isalpha(static_cast<unsigned char>(*c))) << name;  // no blanks inside
        // Lower-cased names must be distinct, or a case-insensitive lookup could not tell them
        // apart.
        EXPECT_TRUE(seen.insert(Lowered(name)).second) << name << " twice";

        EXPECT_EQ(Table::EnumFromName(MString(name)), index) << name;
        const std::string lowered = Lowered(name);
        MString owned;
        owned.CopyFrom8Bit(lowered.c_str());
        // The lower-cased copy must map to the same index, so lookups ignore case.
        EXPECT_EQ(Table::EnumFromName(owned), index) << lowered;
    }
    // Indexes just outside the table on either side give an empty string rather than failing.
    EXPECT_STREQ(Table::GetName(-1), "");
    EXPECT_STREQ(Table::GetName(Table::GetCount()), "");
}

TEST(MLocaleTest, LanguageNames)
{
    EXPECT_EQ(MLocale::Language::GetCount(), 142);
    struct Case {
        int32_t index;
        const char* name;
    };
    const Case cases[] = {{0, "Default"}, {1, "C"},       {31, "English"},        {42, "German"},
                          {94, "RhaetoRomance"}, {101, "SerboCroatian"}, {140, "Zulu"}, {141, "Nynorsk"}};
    for (const Case& c : cases)
        EXPECT_STREQ(MLocale::Language::GetName(c.index), c.name);
    ExpectEveryNameFindsItsIndex<MLocale::Language>();
}

TEST(MLocaleTest, CountryNames)
{
    EXPECT_EQ(MLocale::Country::GetCount(), 241);
    struct Case {
        int32_t index;
        const char* name;
    };
    const Case cases[] = {{0, "Default"},        {1, "Afghanistan"},    {82, "Germany"},
                          {224, "UnitedKingdom"}, {225, "UnitedStates"}, {240, "Zimbabwe"},
                          {196, "SouthGeorgiaAndTheSouthSandwichIslands"}};
    for (const Case& c : cases)
        EXPECT_STREQ(MLocale::Country::GetName(c.index), c.name);
    ExpectEveryNameFindsItsIndex<MLocale::Country>();
}

TEST(MLocaleTest, UnknownAndEmptyNamesGiveDefault)
{
    struct Case {
        const char* text;
        int32_t language;
        int32_t country;
    };
    // A name in both tables, such as "Nauru", gives an index in each. A name in only one table
    // gives 0 from the other. A leading or trailing blank or a cut-off name never matches.
    const Case cases[] = {
        {"germany", 0, 82}, {"GERMAN", 42, 0},   {"", 0, 0},          {"Atlantis", 0, 0},
        {"English ", 0, 0}, {" English", 0, 0},  {"Engl", 0, 0},      {"Nauru", 83, 149},
        {"tonga", 123, 214}, {"Fiji", 35, 72},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MLocale::LanguageFromName(MString(c.text)), c.language) << c.text;
        EXPECT_EQ(MLocale::CountryFromName(MString(c.text)), c.country) << c.text;
    }
}

}  // namespace
