#pragma once

#include "core/MArray.h"
#include "core/MString.h"

// MString values stored in place. Adding stores a copy that shares the text;
// removing and clearing release the strings unless keep is true. Sorted
// string lists order by MString::CompareNoCase over whole texts.
class MStringList : public MArray<MString> {
public:
    using MArray<MString>::InsertSorted;
    using MArray<MString>::FindSorted;

    // MString::CompareNoCase over whole texts, as the sorts take it.
    static int CompareNoCase(const MString& a, const MString& b) noexcept;

    // Inserts a copy before the first string that does not sort before text
    // (so before equal ones), or appends; returns the position. It does not
    // look for an equal string first.
    int32_t InsertSorted(const MString& text);
    // Binary search of a list kept in order: the index of a string equal to
    // text ignoring case, or -1.
    int32_t FindSorted(const MString& text) const;
    // Ascending by CompareNoCase; equal texts end in no fixed order.
    void Sort();
};
