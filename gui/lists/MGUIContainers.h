#pragma once
// The list operations that GUI classes instantiate for their own element
// types beyond what core's lists give (removal, clearing and the cell table
// are core's MList, MArray and gui/controls/MCellTable.h): finding a text
// without regard to case and reversing an array in place.

#include <cstdint>
#include <type_traits>

#include "core/MArray.h"
#include "core/MString.h"

// The text an element stands for: the text itself, a pointed text, or an
// item's id.
inline const MString& MElementText(const MString& text) { return text; }
inline const MString& MElementText(const MString* text) { return *text; }
template <class Item>
MString MElementText(const Item* item)
    requires requires { item->GetItemId(); }
{
    return item->GetItemId();
}

// The index of the first element whose text equals text with ASCII case and
// accents ignored (MString::CompareNoCase), -1 when none. Null elements are
// skipped.
template <class List>
int32_t MFindTextNoCase(const List& list, const MString& text)
{
    for (int32_t i = 0; i < list.GetCount(); ++i) {
        const auto& element = list[i];
        if constexpr (std::is_pointer_v<std::remove_cvref_t<decltype(element)>>)
            if (!element)
                continue;
        if (MString::CompareNoCase(MElementText(element), text) == 0)
            return i;
    }
    return -1;
}

// Swaps element i with element count - 1 - i below the middle.
template <class T>
void MReverseArray(MArray<T>& array) noexcept
{
    for (int32_t i = 0, j = array.GetCount() - 1; i < j; ++i, --j) {
        T swapped = array[i];
        array[i] = array[j];
        array[j] = swapped;
    }
}
