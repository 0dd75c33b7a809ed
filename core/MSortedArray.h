#pragma once

#include <cstdint>
#include <type_traits>

#include "core/MArray.h"
#include "core/MString.h"

// Sorted arrays are plain MArrays kept in ascending order because every
// element enters through MArray::InsertSorted (before any equal elements) and
// is searched with MArray::FindSorted (binary search). These are the orders
// the framework's sorted arrays are kept in.

// The name an element is ordered by: an MString itself, a record's `name` or
// `key` string, or that of the record a pointer designates.
template <typename Element>
const MString& MSortName(const Element& element) noexcept
{
    if constexpr (std::is_pointer_v<Element>)
        return MSortName(*element);
    else if constexpr (std::is_same_v<Element, MString>)
        return element;
    else if constexpr (requires { element.name; })
        return element.name;
    else
        return element.key;
}

// Names compared with MString::CompareNoCase (accents folded, 'A'-'Z'
// lowered): attributes, name lists, font lists and string dictionaries.
struct MNoCaseOrder {
    template <typename A, typename B>
    int64_t operator()(const A& a, const B& b) const noexcept
    {
        return MString::CompareNoCase(MSortName(a), MSortName(b));
    }
};

// The numeric order of a number, or of a record's `key` field (16-bit glyph
// and code-page keys).
struct MNumericOrder {
    template <typename Element>
    static auto NumberOf(const Element& element) noexcept
    {
        if constexpr (std::is_arithmetic_v<Element>)
            return element;
        else
            return element.key;
    }
    template <typename A, typename B>
    int operator()(const A& a, const B& b) const noexcept
    {
        const auto left = NumberOf(a);
        const auto right = NumberOf(b);
        return (left > right) - (left < right);
    }
};

// Doubles that differ by at most 1e-20 are equal, so a new value goes before
// the first element e with e - value >= -1e-20.
struct MDoubleOrder {
    static constexpr double kTolerance = 1e-20;
    int operator()(double a, double b) const noexcept
    {
        const double difference = a - b;
        return difference < -kTolerance ? -1 : (difference > kTolerance ? 1 : 0);
    }
};

// Binary search of lo..hi for an element whose name equals key under
// MString::CompareNoCase; -1 when there is none or the range is empty.
template <typename Element>
int32_t FindSortedNoCase(const MArray<Element>& list, int32_t lo, int32_t hi, const MString& key)
{
    return list.FindSorted(lo, hi, key, MNoCaseOrder{});
}

template <typename Element>
int32_t FindSortedNoCase(const MArray<Element>& list, const MString& key)
{
    return FindSortedNoCase(list, 0, list.GetCount() - 1, key);
}
