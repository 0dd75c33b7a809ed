#pragma once

#include "core/MBuffer.h"
#include "core/MString.h"

#include <cstdint>

// One pattern prepared once and then found quickly in many texts (a
// quick-search variant of Boyer-Moore): accents are folded and, unless the
// search is case-sensitive, 'A'-'Z' are lowered, on the pattern once and on
// each text unit as it is read. Read-only after Set, so readers may share it.
//
// The pattern is kept as bytes. Characters that stay above U+00FF after
// folding cannot be held in a byte: a pattern with one is never found.
class MTextSearch {
public:
    MTextSearch() noexcept;

    // Prepares the pattern, replacing the previous one.
    void Set(const MString& pattern, bool caseSensitive);
    // Index of the first occurrence at or after from (a negative from counts
    // as 0), or -1. An empty pattern is found at from when from lies within
    // the text. Units of owned texts are accent-folded; the bytes of borrowed
    // 8-bit texts are compared as they are.
    int32_t Find(const MString& text, int32_t from) const noexcept;

    bool IsCaseSensitive() const noexcept { return fCaseSensitive; }
    const MCHARBuffer& GetPattern() const noexcept { return fPattern; }
    // How far the search moves on when the unit after the tried window has
    // these low 8 bits.
    uint32_t GetShift(uint8_t byte) const noexcept { return fShift[byte]; }

private:
    template <bool FoldAccents, typename Units>
    int32_t FindIn(Units units, int32_t length, int32_t from) const noexcept;

    bool fCaseSensitive = false;
    MCHARBuffer fPattern;
    uint32_t fShift[256];
    bool fFindable = true;
};
