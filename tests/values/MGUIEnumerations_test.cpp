/*
 * Tests the name tables of several GUI enumerations. Each table's EnumFromName lookup ignores
 * case, and unknown names go to 0 in the tables listed. The tests also check table sizes and names
 * by index. MAlignment's lookup throws an MException with a fixed message for names not in its
 * table.
 */
#include <gtest/gtest.h>

#include "core/MException.h"
#include "core/MString.h"
#include "values/MGUIEnumerations.h"

namespace {

// lookup is the enumeration's static EnumFromName; table only labels a failure.
struct NameCase {
    const char* table;
    int32_t (*lookup)(const MString&);
    const char* name;
    int32_t value;
};

// "heavy", "bookshelf" and "sometimes" give 0, so unknown names fall to 0 and "book" matching 144
// is a whole-name match, not a prefix. For MAlignment, "" and "yyy" are entries of the table (0
// and 3), while mixed case of "left,top" finds 5.
const NameCase kNames[] = {
    {"MAlignment", &MAlignment::EnumFromName, "LEFT,Top", 5},
    {"MAlignment", &MAlignment::EnumFromName, "left,top", 5},
    {"MAlignment", &MAlignment::EnumFromName, "Left,Top", 5},
    {"MAlignment", &MAlignment::EnumFromName, "", 0},
    {"MAlignment", &MAlignment::EnumFromName, "yyy", 3},
    {"MAlignment", &MAlignment::EnumFromName, "right,bottom", 10},
    {"MStdFont", &MStdFont::EnumFromName, "Bold", 1},
    {"MStdFont", &MStdFont::EnumFromName, "heavy", 0},
    {"MStdIcon", &MStdIcon::EnumFromName, "book", 144},
    {"MStdIcon", &MStdIcon::EnumFromName, "bookshelf", 0},
    {"MStdMetric", &MStdMetric::EnumFromName, "DefGridLayoutSpace", 5},
    {"MStdMetric", &MStdMetric::EnumFromName, "windowbordersizey", 25},
    {"MGradientType", &MGradientType::EnumFromName, "horizontal DOUBLE inverted", 7},
    {"MCornerType", &MCornerType::EnumFromName, "Triangle exterior", 3},
    {"MInversionMode", &MInversionMode::EnumFromName, "by the parent", 2},
    {"MInversionMode", &MInversionMode::EnumFromName, "sometimes", 0},
};

TEST(GUIEnumerationNames, NamesGiveTheirValuesIgnoringCase)
{
    for (const NameCase& c : kNames)
        EXPECT_EQ(c.lookup(c.name), c.value) << c.table << " \"" << c.name << "\"";
}

TEST(GUIEnumerationNames, TablesHaveTheirSizes)
{
    // Counts and names by index come from the table itself; a later edit of a table shows up here.
    EXPECT_EQ(MAlignment::GetCount(), 11);
    EXPECT_EQ(MStdMetric::GetCount(), 26);
    EXPECT_EQ(MGradientType::GetCount(), 8);
    EXPECT_STREQ(MAlignment::GetName(7), "xxx");
    // The table stores this name in lower case, yet "DefGridLayoutSpace" finds entry 5 because
    // lookups ignore case.
    EXPECT_STREQ(MStdMetric::GetName(7), "labelspace");
}

TEST(GUIEnumerationNames, AnAlignmentOutsideTheTableThrows)
{
    // A space after the comma, a name absent from the table and a reversed order all throw, so the
    // whole string must match an entry.
    for (const char* name : {"left, top", "center", "top,left"}) {
        try {
            MAlignment::EnumFromName(name);
            ADD_FAILURE() << "no exception for \"" << name << "\"";
        } catch (const MException& e) {
            // The message embeds the name as given, and the code is 0.
            EXPECT_EQ(e.GetMessage(), MString("Invalid MAlignment identifier to parse (") + name + ").");
            EXPECT_EQ(e.GetCode(), 0);
        }
    }
}

}  // namespace
