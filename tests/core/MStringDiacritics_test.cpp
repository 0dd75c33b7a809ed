// The accent-folding table against the Unicode Character Database of the
// Debian package unicode-data.

#include "core/MString.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Checks the accent-folding function MFoldDiacritic against a table rebuilt at run time from the
// system's Unicode character database. ReadDecompositions collects the canonical decomposition
// mappings from that file. ExpectedFolding follows each mapping down to its first base character
// and keeps the 16-bit units that qualify. The first test compares every one of the 65536 units
// with that table, and a second test pins chosen units so that failures stay readable.
const char* const kUnicodeData = "/usr/share/unicode/UnicodeData.txt";

// Canonical decomposition mappings (no compatibility tag), one level.
std::map<uint32_t, std::vector<uint32_t>> ReadDecompositions()
{
    std::map<uint32_t, std::vector<uint32_t>> mappings;
    std::ifstream data(kUnicodeData);
    std::string line;
    // Each line holds semicolon-separated fields: field 0 is the code point in hex and field 5 the
    // decomposition. Empty fields between two semicolons are kept as empty strings, so the indexes
    // stay aligned.
    while (std::getline(data, line)) {
        std::vector<std::string> fields;
        std::stringstream stream(line);
        std::string field;
        while (std::getline(stream, field, ';'))
            fields.push_back(field);
        // Compatibility mappings start with a tag in angle brackets, so skipping them and empty
        // fields leaves only canonical mappings.
        if (fields.size() < 6 || fields[5].empty() || fields[5][0] == '<')
            continue;
        std::vector<uint32_t> mapping;
        std::stringstream codes(fields[5]);
        std::string code;
        // The mapping is a space-separated hex list, so "0041 0300" yields {0x41, 0x300}.
        while (codes >> code)
            mapping.push_back(static_cast<uint32_t>(std::stoul(code, nullptr, 16)));
        mappings[static_cast<uint32_t>(std::stoul(fields[0], nullptr, 16))] = mapping;
    }
    return mappings;
}

// The folding every unit should get: the first character of the full
// canonical decomposition of each character from U+00C0 up whose mapping has
// two or more characters, except the Hangul syllables, U+0344 and eleven
// Balinese letters.
std::map<char16_t, char16_t> ExpectedFolding(const std::map<uint32_t, std::vector<uint32_t>>& mappings)
{
    const uint32_t excluded[] = {0x0344, 0x1B06, 0x1B08, 0x1B0A, 0x1B0C, 0x1B0E,
                                 0x1B12, 0x1B3B, 0x1B3D, 0x1B40, 0x1B41, 0x1B43};
    std::map<char16_t, char16_t> folding;
    for (const auto& [code, mapping] : mappings) {
        // Code points above U+FFFF cannot be held in one char16_t, so they are dropped before the
        // casts below.
        if (code < 0xC0 || code > 0xFFFF || mapping.size() < 2 || (code >= 0xAC00 && code <= 0xD7A3))
            continue;
        if (std::find(std::begin(excluded), std::end(excluded), code) != std::end(excluded))
            continue;
        uint32_t first = code;
        // Mappings are followed one level at a time until the first character has none of its own.
        // For U+1E69 the mapping starts with U+1E63, which maps on to 's', so the loop yields 's',
        // as the Examples test expects.
        for (auto it = mappings.find(first); it != mappings.end(); it = mappings.find(first))
            first = it->second[0];
        folding[static_cast<char16_t>(code)] = static_cast<char16_t>(first);
    }
    return folding;
}

TEST(MStringDiacriticsTest, TableEqualsTheUnicodeDecompositions)
{
    const auto mappings = ReadDecompositions();
    // A missing or unreadable file yields an empty map, and this bound stops the test before it
    // compares against nothing.
    ASSERT_GT(mappings.size(), 2000u) << "cannot read " << kUnicodeData << " (Debian package unicode-data)";
    const auto folding = ExpectedFolding(mappings);
    // The same count is checked against the units MFoldDiacritic really changes, so a folding that
    // the table lacks also fails.
    EXPECT_EQ(folding.size(), 988u);
    int32_t folded = 0;
    // The counter is uint32_t so that the loop can reach 0xFFFF and still end. Surrogates and
    // unassigned units are included and must map to themselves.
    for (uint32_t unit = 0; unit <= 0xFFFF; ++unit) {
        const auto it = folding.find(static_cast<char16_t>(unit));
        const char16_t expected = it == folding.end() ? static_cast<char16_t>(unit) : it->second;
        EXPECT_EQ(MFoldDiacritic(static_cast<char16_t>(unit)), expected) << std::hex << unit;
        folded += MFoldDiacritic(static_cast<char16_t>(unit)) != unit;
    }
    EXPECT_EQ(folded, 988);
}

TEST(MStringDiacriticsTest, Examples)
{
    struct Case {
        char16_t unit;
        char16_t base;
    };
    // Besides folded letters, the rows list units that must stay unchanged: a one-character
    // mapping (U+1F71), units with no decomposition, a Hangul syllable, the excluded U+0344 and
    // U+1B06, units below U+00C0, and a compatibility mapping (U+FFE9).
    const Case cases[] = {
        {0x00C0, u'A'}, {0x00C5, u'A'}, {0x00E7, u'c'},   {0x0958, 0x0915}, {0x1F71, 0x1F71}, {0x00C6, 0x00C6},
        {0x00D8, 0x00D8}, {0x00DF, 0x00DF}, {0x1E69, u's'}, {0xFB4E, 0x05E4}, {0xAC00, 0xAC00}, {0x0344, 0x0344},
        {0x1B06, 0x1B06}, {u'A', u'A'},   {0x00BF, 0x00BF}, {0xFFE9, 0xFFE9},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MFoldDiacritic(c.unit), c.base) << std::hex << int(c.unit);
}

} // namespace
