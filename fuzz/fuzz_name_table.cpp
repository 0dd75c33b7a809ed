// Names from XML, settings and GUI descriptions are looked up in the
// enumerations' name tables. Any list and any text must give the first list
// name equal to the text ignoring case, or -1, without reading outside a
// table.

#include "core/MNameHashTable.h"
#include "core/MString.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

int32_t FirstEqual(const std::vector<const char*>& names, const MString& text)
{
    for (size_t i = 0; i < names.size(); ++i)
        if (MString::CompareNoCase(text, names[i]) == 0)
            return static_cast<int32_t>(i);
    return -1;
}

} // namespace

// Input: a query line, then one list name per line (at most 300).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<std::string> lines(1);
    for (size_t i = 0; i < size && lines.size() <= 301; ++i) {
        if (data[i] == '\n')
            lines.emplace_back();
        else if (data[i] != 0)
            lines.back() += static_cast<char>(data[i]);
    }
    if (lines.size() < 2)
        return 0;
    const std::string& query = lines[0];
    std::vector<const char*> names;
    for (size_t i = 1; i < lines.size(); ++i)
        names.push_back(lines[i].c_str());
    std::vector<int32_t> slots(names.size()), next(names.size());
    MNameHashTable table(names.data(), static_cast<int32_t>(names.size()), slots.data(), next.data());

    // 8-bit texts fold only 'A'-'Z', as the hash does: the lookup is exact.
    const MString narrow(query.c_str());
    const int32_t expected = FirstEqual(names, narrow);
    Check(table.Find(narrow) == expected);
    Check(EnumFromName(table, narrow, -7) == (narrow.IsEmpty() || expected < 0 ? -7 : expected));

    // The same bytes read as UTF-16 may fold accents that the hash does not
    // see, so the search may start in another chain, even halfway along one:
    // whatever it finds must still be an equal name.
    std::u16string units(query.size() / 2, u'\0');
    std::memcpy(units.data(), query.data(), units.size() * sizeof(char16_t));
    const MString wide(units.data(), static_cast<int32_t>(units.size()));
    const int32_t found = table.Find(wide);
    Check(found >= -1 && found < static_cast<int32_t>(names.size()));
    Check(found == -1 || MString::CompareNoCase(wide, names[static_cast<size_t>(found)]) == 0);
    return 0;
}
