#pragma once
// An enumeration's fixed name table: its count, its names in index order and
// its name lookup (case ignored) with the index an empty or unknown name
// falls back to. Each enumeration is a small type that hands out its one
// description; the table is built at the first lookup.
//
//     struct MCheckBoxState : MEnumeration<MCheckBoxState> {
//         enum Value : int32_t { Off, On, Grayed };
//         static const MEnumDescription& Description();
//     };
//     MDEFINE_ENUMERATION(MCheckBoxState, 0, "off", "on", "grayed")  // in its .cpp

#include "core/MNameHashTable.h"

#include <cstdint>
#include <iterator>

class MString;

struct MEnumDescription {
    const char* const* names;
    int32_t count;
    int32_t fallbackIndex;
    MNameHashTable* table;
    // For a table its owner keeps: the owner's lookup instead of table.
    int32_t (*lookup)(const MString& name) = nullptr;

    int32_t EnumFromName(const MString& name) const
    {
        return lookup ? lookup(name) : ::EnumFromName(*table, name, fallbackIndex);
    }
    // The name at an index; the empty text outside the table.
    const char* GetName(int32_t index) const { return index >= 0 && index < count ? names[index] : ""; }
};

template <int32_t N>
struct MEnumDescriptionT : MEnumDescription {
    MEnumDescriptionT(const char* const (&nameList)[N], int32_t fallback)
        : MEnumDescription{nameList, N, fallback, &fTable}, fTable(nameList)
    {
    }
    MNameHashTableT<N> fTable;
};

template <class Enumeration>
struct MEnumeration {
    static int32_t GetCount() { return Enumeration::Description().count; }
    static const char* const* GetNames() { return Enumeration::Description().names; }
    static const char* GetName(int32_t index) { return Enumeration::Description().GetName(index); }
    static int32_t EnumFromName(const MString& name) { return Enumeration::Description().EnumFromName(name); }
};

// The description of an enumeration type; types whose owner keeps the
// table elsewhere specialise this.
template <class Enumeration>
struct MEnumDescriptionOf {
    static const MEnumDescription& Get() { return Enumeration::Description(); }
};

// Defines Type::Description() over the names given, in index order.
#define MDEFINE_ENUMERATION(Type, fallbackIndex, ...)                                                             \
    const MEnumDescription& Type::Description()                                                                    \
    {                                                                                                              \
        static const char* const names[] = {__VA_ARGS__};                                                          \
        static MEnumDescriptionT<static_cast<int32_t>(std::size(names))> description(names, fallbackIndex);        \
        return description;                                                                                        \
    }
