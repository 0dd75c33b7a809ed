/*
 * Prepares a pattern as bytes with a quick-search shift table, then scans texts with it. Set folds
 * accents and case on the pattern and records, for each byte, how far the window may jump when
 * that byte follows it. Find rejects impossible ranges and picks a reader for the text's storage.
 * FindIn applies the same folding to each text unit as it compares and jumps.
 */
#include "core/MTextSearch.h"

namespace {

// A unit that no pattern byte equals.
constexpr uint16_t kNoByte = 0x100;

// The byte a prepared unit stands for: Latin-1 units as themselves, widened
// bytes of 8-bit texts (0xFF80 up) as their byte, anything else none.
inline uint16_t ByteOf(char16_t unit) noexcept
{
    if (unit < 0x100)
        return unit;
    // For example, 0xFFE9 gives 0xE9; units from 0x100 to 0xFF7F give kNoByte, which equals no
    // pattern byte.
    if (unit >= 0xFF80)
        return unit & 0xFF;
    return kNoByte;
}

template <bool FoldAccents>
inline char16_t PrepareUnit(char16_t unit, bool caseSensitive) noexcept
{
    if constexpr (FoldAccents) {
        if (unit > 191)
            unit = MFoldDiacritic(unit);
    }
    if (!caseSensitive && unit >= u'A' && unit <= u'Z')
        unit = char16_t(unit + 32);
    return unit;
}

struct BorrowedUnits {
    const char* text;
    char16_t operator[](int32_t i) const noexcept { return MString::Widen(text[i]); }
};
struct OwnedUnits {
    const char16_t* text;
    char16_t operator[](int32_t i) const noexcept { return text[i]; }
};

}  // namespace

MTextSearch::MTextSearch() noexcept
{
    for (uint32_t& shift : fShift)
        shift = 1;
}

void MTextSearch::Set(const MString& pattern, bool caseSensitive)
{
    MString prepared(pattern);
    prepared.StripDiacritics();
    if (!caseSensitive)
        ToLowerInPlace(prepared);

    const int32_t m = prepared.GetLength();
    MCHARBuffer bytes;
    bytes.Resize(m);
    char* out = bytes.GetWritableBytes();
    bool findable = true;
    for (int32_t i = 0; i < m; ++i) {
        const uint16_t byte = ByteOf(prepared.GetChar(i));
        findable = findable && byte != kNoByte;
        out[i] = static_cast<char>(byte & 0xFF);
    }

    for (uint32_t& shift : fShift)
        shift = static_cast<uint32_t>(m) + 1;
    // Later positions overwrite earlier ones, so the rightmost occurrence sets the shift: for
    // "abca", a gets 1, b 3, c 2 and every other byte 5.
    for (int32_t i = 0; i < m; ++i)
        fShift[static_cast<uint8_t>(out[i])] = static_cast<uint32_t>(m - i);

    fCaseSensitive = caseSensitive;
    fPattern = bytes;
    fFindable = findable;
}

template <bool FoldAccents, typename Units>
int32_t MTextSearch::FindIn(Units units, int32_t length, int32_t from) const noexcept
{
    const auto* pattern = reinterpret_cast<const uint8_t*>(fPattern.GetBytes());
    const int32_t m = fPattern.GetSize();
    const int32_t last = length - m;
    // Kept 64-bit so that adding a shift of up to m + 1 near the int32 limit cannot wrap before
    // the test against last.
    int64_t position = from;
    for (;;) {
        const int32_t at = static_cast<int32_t>(position);
        int32_t k = 0;
        while (k < m && ByteOf(PrepareUnit<FoldAccents>(units[at + k], fCaseSensitive)) == pattern[k])
            ++k;
        if (k == m)
            return at;
        // The unit just past the window decides the jump; past the end it is
        // the terminator.
        const char16_t next = at + m < length ? PrepareUnit<FoldAccents>(units[at + m], fCaseSensitive) : 0;
        // A unit above 0xFF that no pattern byte matches reads the shift of its low byte, which is
        // at most m + 1 and so never skips a match.
        position += fShift[next & 0xFF];
        if (position > last)
            return -1;
    }
}

int32_t MTextSearch::Find(const MString& text, int32_t from) const noexcept
{
    const int32_t length = text.GetLength();
    const int32_t m = fPattern.GetSize();
    if (from < 0)
        from = 0;
    // Checked in 64 bits; for a length of 10 and a pattern of 3, a from of 8 already leaves no
    // room and returns -1.
    if (int64_t(length) - m < from)
        return -1;
    if (m == 0)
        return from;
    if (!fFindable)
        return -1;
    if (text.IsBorrowed())
        return FindIn<false>(BorrowedUnits{text.Get8BitText()}, length, from);
    return FindIn<true>(OwnedUnits{text.GetUnits()}, length, from);
}
