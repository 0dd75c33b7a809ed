#pragma once

#include <cstdint>

class MString;

// The locale name tables: languages and countries, each a fixed list of
// names in index order (index 0 is "Default") with a lookup from text that
// ignores case. An enumerated value shows and stores them by name.
namespace MLocale {

template <class Tag, int32_t Count>
struct NameListT {
    static constexpr int32_t kCount = Count;
    static constexpr int32_t kDefault = 0;

    static int32_t GetCount() noexcept { return kCount; }
    // kCount names, static, never freed.
    static const char* const* GetNames() noexcept;
    // The name at an index; the empty text outside the list.
    static const char* GetName(int32_t index) noexcept;
    // The index of the name, case ignored; kDefault for an empty or unknown
    // name. The lookup table is built at the first lookup, once, whichever
    // thread asks.
    static int32_t EnumFromName(const MString& name) noexcept;
};

struct LanguageTag;
struct CountryTag;
// Default, C, Abkhazian, ... English (31), ... German (42), ... Nynorsk (141).
using Language = NameListT<LanguageTag, 142>;
// Default, Afghanistan, ... Germany (82), ... UnitedKingdom (224),
// UnitedStates (225), ... Zimbabwe (240).
using Country = NameListT<CountryTag, 241>;

inline int32_t LanguageFromName(const MString& name) noexcept
{
    return Language::EnumFromName(name);
}
inline int32_t CountryFromName(const MString& name) noexcept
{
    return Country::EnumFromName(name);
}

}  // namespace MLocale
