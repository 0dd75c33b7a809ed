/*
 * Tests the case-insensitive tables that map names to list indexes, and the EnumFromName lookup
 * built on them. A table hashes a name's characters up to a prefix length. It places each list
 * index in a slot array and links colliding entries through a next array, where the list length
 * marks the end of a chain. The build happens on Build or on the first lookup of a non-empty name.
 * The tests cover fallbacks, hashing of narrow and wide text, chains, case-twins, random lists
 * checked against a case-folding map, and the exact cells built for one list.
 */
#include "core/MNameHashTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/MString.h"
#include "tests/core/NameTestSupport.h"

namespace {

const char* const kPriorityNames[] = {"Idle", "Lowest", "Low", "Normal", "High", "Highest", "Critical"};
const char* const kFollowerModeNames[] = {"Slowest", "Slow",    "Medium", "Fast",
                                          "Fastest", "Extreme", "Custom", "Custom (logarithmic)"};
const char* const kDetectionModeNames[] = {"Quick", "Accurate by detection", "Accurate by pitch"};

struct LookupCase {
    const char* name;
    int32_t expected;
};

TEST(EnumFromName, FindsNamesIgnoringCaseAndFallsBackToTheDefault)
{
    // Only whole names match, in any case. Extra, missing or padded characters and the empty
    // string give the fallback 0, which here is also the index of "Idle".
    const LookupCase cases[] = {
        {"Idle", 0},  {"IDLE", 0},     {"idle", 0},         {"Critical", 6}, {"cRITICAL", 6}, {"Low", 2},
        {"Lowest", 1}, {"Highest", 5}, {"Idlex", 0},        {"Idl", 0},      {"", 0},         {"Normal ", 0},
        {" Normal", 0}, {"high", 4},   {"nothing at all", 0},
    };
    // A static table is built by its first lookup and reused if the test repeats.
    static MNameHashTableT<7> table(kPriorityNames);
    for (const LookupCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(EnumFromName(table, c.name, 0), c.expected);
        // Wide text must give the same indexes as the narrow lookups.
        EXPECT_EQ(EnumFromName(table, Wide(c.name), 0), c.expected);
    }
}

// Each list passes its own fallback, which may itself be a valid index. "Fast" is index 3 in the
// follower modes, so a miss and a hit on it both give 3.
TEST(EnumFromName, UsesEachListsOwnFallback)
{
    struct Case {
        int list;  // 0: follower modes (fallback 3), 1: detection modes (fallback 2)
        const char* name;
        int32_t expected;
    };
    const Case cases[] = {
        {0, "", 3},        {0, "Fast", 3},       {0, "nonsense", 3},           {0, "slowest", 0},
        {0, "EXTREME", 5}, {0, "custom", 6},     {0, "Custom (LOGARITHMIC)", 7}, {0, "Custom (log", 3},
        {1, "", 2},        {1, "quick", 0},      {1, "Accurate by Detection", 1}, {1, "Accurate", 2},
        {1, "Quick!", 2},
    };
    static MNameHashTableT<8> followerModes(kFollowerModeNames);
    static MNameHashTableT<3> detectionModes(kDetectionModeNames);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.list == 0)
            EXPECT_EQ(EnumFromName(followerModes, c.name, 3), c.expected);
        else
            EXPECT_EQ(EnumFromName(detectionModes, c.name, 2), c.expected);
    }
}

TEST(EnumFromName, EmptyNameDoesNotBuildTheTable)
{
    MNameHashTableT<7> table(kPriorityNames);
    // An empty name returns the fallback before any build, so the table stays unbuilt until a real
    // lookup.
    EXPECT_EQ(EnumFromName(table, "", 4), 4);
    EXPECT_FALSE(table.IsBuilt());
    EXPECT_EQ(EnumFromName(table, "High", 0), 4);
    EXPECT_TRUE(table.IsBuilt());
}

TEST(MNameHashTable, BothTextWidthsHashAlike)
{
    MNameHashTableT<7> table(kPriorityNames);
    table.Build();
    for (const char* text : {"Idle", "CRITICAL", "x", "", "Caf\xE9", "a\x80z"}) {
        SCOPED_TRACE(text);
        // Narrow and wide forms of the same text, including bytes above 127, must hash alike, and
        // lower-casing must not change the hash.
        EXPECT_EQ(table.Hash(text), table.Hash(Wide(text)));
        EXPECT_EQ(table.Hash(text), table.Hash(MString(text).ToLower()));
    }
    EXPECT_EQ(table.Hash(""), 1u);
}

// Every name hashes to slot 0 of four and has one character, so no prefix
// length separates them: one chain holds the whole list.
TEST(MNameHashTable, ListThatHashesAlikeIsFoundThroughItsChain)
{
    const char* const names[] = {"a", "e", "i", "m"};
    MNameHashTableT<4> table(names);
    table.Build();
    int32_t chainLength = 0;
    // The chain is walked from slot 0 through GetNext until the list length, 4, marks its end;
    // with all four names on one chain this takes four steps.
    for (int32_t slot = 0; slot != 4; slot = table.GetNext(slot))
        ++chainLength;
    EXPECT_EQ(chainLength, 4);
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(table.Find(names[i]), i);
    EXPECT_EQ(table.Find("q"), -1);  // also home slot 0: walks the chain to its end
}

// "a", "e" and "E" share home slot 0: the later duplicate is linked ahead of
// the earlier one, yet the earlier one must be found.
TEST(MNameHashTable, NamesThatDifferOnlyInCaseFindTheEarliest)
{
    const char* const names[] = {"a", "e", "E", "b"};
    MNameHashTableT<4> table(names);
    // "e" and "E" are both index candidates; Find must return 1, keeping the earliest index.
    EXPECT_EQ(table.Find("e"), 1);
    EXPECT_EQ(table.Find("E"), 1);
    EXPECT_EQ(table.Find("b"), 3);
    const char* const twins[] = {"Mode", "MODE", "mode", "Other"};
    MNameHashTableT<4> twinTable(twins);
    EXPECT_EQ(twinTable.Find("mOdE"), 0);
}

// A table over names held in vectors, for lists of any length.
struct RuntimeTable {
    // The names are copied into storage first and the pointers taken from those copies, so the
    // pointers live as long as this object. The slot and next arrays are sized to the list and
    // handed to the table.
    explicit RuntimeTable(const std::vector<std::string>& texts)
        : storage(texts), pointers(), slots(texts.size()), next(texts.size())
    {
        for (const std::string& text : storage)
            pointers.push_back(text.c_str());
        table = std::make_unique<MNameHashTable>(pointers.data(), static_cast<int32_t>(pointers.size()),
                                                 slots.data(), next.data());
    }
    std::vector<std::string> storage;
    std::vector<const char*> pointers;
    std::vector<int32_t> slots;
    std::vector<int32_t> next;
    // Declared last, so it is destroyed before the vectors it points into.
    std::unique_ptr<MNameHashTable> table;
};

// Names of 1 to 14 characters drawn from letters, digits, a blank and a few punctuation marks.
std::string RandomListName(std::mt19937& random)
{
    return RandomName(random, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ()+-,", 1, 14);
}

// Random lists of 2 to 241 names (with shared prefixes, and some names
// repeated in another case) against a case-folding hash map that keeps the
// first index of each name.
TEST(MNameHashTable, MatchesACaseFoldingMapOnRandomLists)
{
    std::mt19937 random(4242);
    for (int run = 0; run < 200; ++run) {
        const int count = std::uniform_int_distribution<int>(2, 241)(random);
        const std::string prefix = (run % 3 == 0) ? "Channel mode " : "";
        std::vector<std::string> names;
        while (static_cast<int>(names.size()) < count) {
            // About one name in ten repeats an earlier name in random case, so lists contain
            // case-twins whose earliest index must win.
            if (!names.empty() && random() % 10 == 0)
                names.push_back(RandomCase(names[random() % names.size()], random));
            else
                names.push_back(prefix + RandomListName(random));
        }
        std::unordered_map<std::string, int32_t> reference;
        // emplace keeps the first index of each folded name, matching the table's rule that the
        // earliest index wins.
        for (int32_t i = 0; i < count; ++i)
            reference.emplace(Folded(names[i]), i);

        RuntimeTable runtime(names);
        MNameHashTable& table = *runtime.table;
        table.Build();
        SCOPED_TRACE(testing::Message() << "run " << run << " count " << count);

        // Every slot holds exactly one name and every chain ends.
        std::vector<int> seen(count, 0);
        // Each of the count slots must hold a list index in range, and each index must appear
        // once. Following next from any slot must reach the end marker within count steps, which
        // rules out cycles.
        for (int32_t slot = 0; slot < count; ++slot) {
            ASSERT_GE(table.GetSlot(slot), 0);
            ASSERT_LT(table.GetSlot(slot), count);
            ++seen[table.GetSlot(slot)];
            int32_t steps = 0;
            for (int32_t k = slot; k != count; k = table.GetNext(k))
                ASSERT_LE(++steps, count);
        }
        EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), count);

        for (int32_t i = 0; i < count; ++i) {
            const std::string query = RandomCase(names[i], random);
            // The expected index comes from the folded query, so a repeated name yields its first
            // occurrence, not i.
            const int32_t expected = reference.at(Folded(query));
            ASSERT_EQ(table.Find(query.c_str()), expected) << query;
            ASSERT_EQ(table.Find(Wide(query)), expected) << query;
        }
        for (int q = 0; q < 100; ++q) {
            std::string query = RandomListName(random);
            // Half the queries are a real name plus one more character. For names at least as long
            // as the prefix, the query hashes like that name and only the full comparison can tell
            // them apart. The reference decides, since the longer text may itself be another name.
            if (q % 2)
                query = names[random() % count] + query.substr(0, 1);
            const auto found = reference.find(Folded(query));
            const int32_t expected = found == reference.end() ? -1 : found->second;
            ASSERT_EQ(table.Find(query.c_str()), expected) << query;
        }
    }
}

}  // namespace

namespace {

// The signal generator's sixteen shape names: a list whose table the shape
// name parser reads, with published cells to hold the build to.
const char* const kNameTableShapeNames[16] = {
    "Exponential",  "Triangle",         "Sine power 8", "Sine power 4", "Sine square", "Sine",
    "Harmonics",    "More harmonics",   "Disharmonics", "Sine square root", "Sine 4-root", "Rectangle",
    "Rect-saw",     "Saw",              "Noise",        "Mess"};

TEST(MNameHashTable, ShapeNamesSettleOnPrefixEightWithTheseCells)
{
    MNameHashTableT<16> table(kNameTableShapeNames);
    table.Build();
    // Build picks prefix length 8 for this list. The cells below fix which name each slot holds
    // and where its chain continues, with 16, the list length, marking a chain's end.
    EXPECT_EQ(table.GetPrefixLength(), 8);
    struct Cell {
        const char* name;
        int32_t next;
    };
    // Only two chains are longer than one cell: slot 3 leads to 12 and then to 1, and slot 11
    // leads to 10.
    const Cell cells[16] = {{"Disharmonics", 16}, {"Sine power 4", 16}, {"Sine", 16},        {"Sine power 8", 12},
                            {"Rect-saw", 16},     {"Harmonics", 16},    {"Exponential", 16}, {"Noise", 16},
                            {"Rectangle", 16},    {"Saw", 16},          {"Sine square root", 16},
                            {"Sine square", 10},  {"Mess", 1},          {"Sine 4-root", 16}, {"Triangle", 16},
                            {"More harmonics", 16}};
    for (int32_t cell = 0; cell < 16; ++cell) {
        SCOPED_TRACE(cell);
        EXPECT_STREQ(table.GetName(table.GetSlot(cell)), cells[cell].name);
        EXPECT_EQ(table.GetNext(cell), cells[cell].next);
    }
}

TEST(MNameHashTable, ShapeNameHashesAndLookups)
{
    MNameHashTableT<16> table(kNameTableShapeNames);
    struct Case {
        const char* text;
        uint32_t hash; // 0: not checked
        int32_t found;
    };
    // "Sine power" shares its first eight characters, "Sine pow", with "Sine power 8" and "Sine
    // power 4", so it hashes like them yet must still miss.
    const Case cases[] = {
        {"Sine", 98, 5},        {"SINE", 98, 5},  {"sine", 98, 5},      {"Mess", 195, 15},
        {"sine power 4", 0, 3}, {"", 1, -1},      {"Sine power", 0, -1}, {"Squiggle", 0, -1},
        {"rect-SAW", 0, 12},    {"Saw ", 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(table.Find(c.text), c.found);
        if (c.hash) {
            EXPECT_EQ(table.Hash(c.text), c.hash);
        }
    }
    // Shorter than the prefix: every character counts; longer: only eight.
    EXPECT_NE(table.Hash("Sin"), table.Hash("Sine"));
    // Both names begin with the same eight characters, "Sine squ", so they hash alike.
    EXPECT_EQ(table.Hash("Sine squ"), table.Hash("Sine square root"));
}

}  // namespace
