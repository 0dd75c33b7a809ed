/*
 * Implements MString, a text held either as a borrowed 8-bit text with no block (IsBorrowed) or as
 * 16-bit units with a terminator in a reference-counted block behind an 8-byte header, allocated
 * with malloc or lent by a BlockLender. Every edit first calls Reserve, or takes the AppendGap
 * fast path, so a borrowed or shared text is copied into an unshared block before any unit is
 * written; copies share one block until one of them changes. Retain and Release keep the block's
 * count, and Release frees the block or gives it back to its lender. Searches, comparisons and the
 * hash read either representation through WithUnits. Case-insensitive comparisons fold accents
 * with MFoldDiacritic and ASCII case with LowerAscii.
 */
#include "core/MString.h"

#include "core/MException.h"
#include "core/MNumberText.h"
#include "core/MStringDiacritics.h"
#include "core/MUnitClasses.h"

#include <algorithm>
#include <bit>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

// Owned blocks come from the system allocator directly: the replaceable
// memory table serves only MReallocate and the loaders.

namespace {

// The header holds the block's capacity in bytes and its reference count; the units start right
// after it.
constexpr uint32_t kHeaderBytes = 8;
// Largest block the 32-bit capacity word can describe as a power of two.
constexpr uint64_t kMaximumBlockBytes = uint64_t(1) << 31;

// A block for n units (terminator counted) takes 2n + 8 bytes rounded up to a
// power of two.
uint32_t BlockBytesFor(int64_t units)
{
    // Example: 5 units give 2*5 + 8 = 18 bytes, and bit_ceil rounds that to a 32-byte block. The
    // sum is done in 64 bits so a huge count cannot wrap before it is checked.
    const uint64_t bytes = 2 * static_cast<uint64_t>(units) + kHeaderBytes;
    if (units < 0 || bytes > kMaximumBlockBytes)
        MThrowOutOfMemory();
    return static_cast<uint32_t>(std::bit_ceil(bytes));
}

// ASCII cases differ by 32 ('A' is 65, 'a' is 97), so this applies only to units IsUpperUnit
// accepts and leaves every other unit unchanged.
char16_t LowerAscii(char16_t unit) noexcept { return IsUpperUnit(unit) ? char16_t(unit + 32) : unit; }
char16_t UpperAscii(char16_t unit) noexcept { return IsLowerUnit(unit) ? char16_t(unit - 32) : unit; }

// Blocks of 16 into a target that overlaps no byte read: the compiler
// widens them as vectors (a reader's lines come through here).
void WidenInto(char16_t* __restrict target, const char* __restrict bytes, int32_t count) noexcept
{
    // Full blocks of 16 come first; the second loop widens the 0 to 15 units that remain.
    int32_t i = 0;
    for (; i + 16 <= count; i += 16)
        for (int32_t k = 0; k < 16; ++k)
            target[i + k] = MString::Widen(bytes[i + k]);
    for (; i < count; ++i)
        target[i] = MString::Widen(bytes[i]);
}

// Read access to either representation without a branch per unit.
struct Units8 {
    // Each byte is widened as it is read, so an 8-bit text is never copied just to be compared or
    // searched.
    const char* text;
    char16_t operator[](int32_t i) const noexcept { return MString::Widen(text[i]); }
};
struct Units16 {
    const char16_t* text;
    char16_t operator[](int32_t i) const noexcept { return text[i]; }
};

// The function is built once for each representation, so a call on two texts produces four loops
// with no representation test inside them.
template <typename Function>
decltype(auto) WithUnits(const MString& text, Function&& function)
{
    if (text.IsBorrowed())
        return function(Units8{text.Get8BitText()});
    return function(Units16{text.GetUnits()});
}

// Folding runs only on units that already differ, and only units above 191 go through the
// diacritic table. The ASCII case fold comes after the accent fold, so an accented capital can end
// as a plain lowercase letter.
template <bool NoCase>
char16_t FoldForCompare(char16_t unit) noexcept
{
    if (unit > 191)
        unit = MFoldDiacritic(unit);
    if constexpr (NoCase)
        unit = LowerAscii(unit);
    return unit;
}

// Positions outside a text read as 0, the terminator.
template <bool NoCase, typename A, typename B>
int64_t CompareUnits(A a, int32_t aStart, int32_t aLength, B b, int32_t bStart, int32_t bLength,
                     int32_t count) noexcept
{
    // The indexes are 64-bit, so a start plus a count near the int32 limit cannot overflow.
    int64_t ai = aStart;
    int64_t bi = bStart;
    for (int64_t step = 0; step < count; ++step, ++ai, ++bi) {
        const char16_t rawA = (ai >= 0 && ai < aLength) ? a[static_cast<int32_t>(ai)] : 0;
        const char16_t rawB = (bi >= 0 && bi < bLength) ? b[static_cast<int32_t>(bi)] : 0;
        // Units that are already equal skip the fold. Two terminators end the comparison as equal
        // even if count has not run out.
        if (rawA == rawB) {
            if (rawA == 0)
                return 0;
            continue;
        }
        const char16_t ua = FoldForCompare<NoCase>(rawA);
        const char16_t ub = FoldForCompare<NoCase>(rawB);
        // The result is the difference of the folded units. Example: "abc" against "ab" over 3
        // units reaches 'c' against the virtual terminator and returns 99.
        if (ua != ub)
            return int64_t(ua) - int64_t(ub);
        if (ua == 0)
            return 0;
    }
    return 0;
}

template <bool NoCase>
int64_t CompareTexts(const MString& a, int32_t aStart, const MString& b, int32_t bStart, int32_t count) noexcept
{
    return WithUnits(a, [&](auto unitsA) {
        return WithUnits(b, [&](auto unitsB) {
            // The lengths bound the reads, so a start or count past either end compares as
            // terminators and never reads outside the text.
            return CompareUnits<NoCase>(unitsA, aStart, a.GetLength(), unitsB, bStart, b.GetLength(), count);
        });
    });
}

template <bool NoCase>
int32_t FindText(const MString& text, const MString& pattern, int32_t from) noexcept
{
    const int32_t length = text.GetLength();
    const int32_t patternLength = pattern.GetLength();
    // A negative start searches from 0. An empty pattern never matches and returns -1.
    if (from < 0)
        from = 0;
    if (patternLength == 0 || from > length)
        return -1;
    return WithUnits(text, [&](auto units) {
        return WithUnits(pattern, [&](auto patternUnits) {
            for (int32_t i = from; i <= length - patternLength; ++i) {
                int32_t k = 0;
                // The case-insensitive search lowers ASCII letters only. Accented units must match
                // exactly, unlike in CompareNoCase.
                if constexpr (NoCase) {
                    while (k < patternLength && LowerAscii(units[i + k]) == LowerAscii(patternUnits[k]))
                        ++k;
                } else {
                    while (k < patternLength && units[i + k] == patternUnits[k])
                        ++k;
                }
                if (k == patternLength)
                    return i;
            }
            return int32_t(-1);
        });
    });
}

// Digits least significant first into the end of a field; returns the text.
MString NumberText(uint64_t magnitude, bool negative, int32_t radix, int8_t width, char16_t fill)
{
    // Any radix outside 2 to 16 throws before anything is written.
    if (radix < 2 || radix > 16)
        MThrow("Invalid radix.", MException::kInvalidArgument);
    static const char digits[] = "0123456789ABCDEF";
    // 64 binary digits, 127 fill units at most and the sign.
    char16_t field[64 + 127 + 1];
    // The field is filled from its end backwards. start points at the first unit written, and end
    // stays one past the last.
    int32_t start = static_cast<int32_t>(sizeof(field) / sizeof(field[0]));
    const int32_t end = start;
    do {
        field[--start] = static_cast<char16_t>(digits[magnitude % static_cast<uint64_t>(radix)]);
        magnitude /= static_cast<uint64_t>(radix);
    } while (magnitude != 0);
    // The width counts digits and fill only. The sign goes in front of the fill, so -5 with width
    // 3 and fill '0' gives "-005".
    while (end - start < width)
        field[--start] = fill;
    if (negative)
        field[--start] = u'-';
    return MString(field + start, end - start);
}

} // namespace

// A plain lookup in the sorted table rather than MArrayAlgorithms::FindSorted:
// this runs for every differing unit of a case-insensitive comparison, and
// the shared search's out-of-line comparison through a function pointer
// makes such a comparison of accented names about 1.6 times as costly.
char16_t MFoldDiacritic(char16_t unit) noexcept
{
    // Units up to 191 have no entry in the table and come back unchanged.
    if (unit <= 191)
        return unit;
    const MDiacriticPair* const end = kDiacriticPairs + kDiacriticPairCount;
    // The lower_bound search relies on kDiacriticPairs being sorted by character, ascending. A
    // unit with no entry comes back as it is.
    const MDiacriticPair* const pair = std::lower_bound(
        kDiacriticPairs, end, unit, [](const MDiacriticPair& entry, char16_t key) { return entry.character < key; });
    return pair != end && pair->character == unit ? pair->base : unit;
}

// --- Construction, lifetime and assignment -----------------------------------

MString::MString(const char16_t* text) : MString()
{
    // A null pointer leaves the string empty. Otherwise the units are counted up to the
    // terminator, which is not copied.
    if (!text)
        return;
    int32_t count = 0;
    while (text[count] != 0)
        ++count;
    Append(text, count);
}

MString::MString(const char16_t* units, int32_t count) : MString()
{
    if (!units || count <= 0)
        return;
    // Straight into a block of its own: names read by the thousand come here.
    if (count >= kWholeText)
        MThrowOutOfMemory();
    // Reserve on this empty string allocates a new block with room for the units and the
    // terminator.
    Reserve(count + 1);
    std::memcpy(fUnits, units, sizeof(char16_t) * static_cast<size_t>(count));
    fUnits[count] = 0;
    fLength = count;
}

MString::MString(char16_t unit) : MString()
{
    Append(&unit, 1);
}

MString MString::CopyLent(const BlockLender& lender, const char16_t* units, int32_t count)
{
    MString result;
    if (!units || count <= 0)
        return result;
    if (count >= kWholeText)
        MThrowOutOfMemory();
    // The lender's address, the header and the units, rounded to the 16
    // bytes the lender aligns to: the rounding is capacity, not waste.
    constexpr uint32_t kLenderBytes = sizeof(const BlockLender*);
    static_assert(kLenderBytes <= kHeaderBytes);
    // Layout: an 8-byte slot holding the lender's address, the 8-byte header, then the units and
    // their terminator, rounded up to 16. Example: 5 units need 16 + 12 = 28 bytes, so the block
    // is 32 bytes. The header records 24, which GetCapacity reads as 8 units.
    const uint64_t bytes = (kHeaderBytes + kHeaderBytes + 2 * (static_cast<uint64_t>(count) + 1) + 15) & ~uint64_t(15);
    if (bytes > kMaximumBlockBytes)
        MThrowOutOfMemory();
    auto* block = static_cast<char*>(lender.allocate(bytes));
    *reinterpret_cast<const BlockLender**>(block) = &lender;
    auto* header = reinterpret_cast<BlockHeader*>(block + kHeaderBytes);
    header->capacityBytes = static_cast<uint32_t>(bytes - kHeaderBytes);
    header->referenceCount = 1;
    auto* target = reinterpret_cast<char16_t*>(header + 1);
    std::memcpy(target, units, sizeof(char16_t) * static_cast<size_t>(count));
    target[count] = 0;
    result.fUnits = target;
    result.fLength = count;
    // kLent sends the block back to its lender at the last Release, and makes Reserve move the
    // text to a malloc'd block instead of calling realloc.
    result.fFlags = kLent;
    return result;
}

MString::MString(const MString& other) noexcept : fText8(other.fText8), fLength(other.fLength), fFlags(other.fFlags)
{
    // The copy shares the block and raises its count. A borrowed text has no block, so nothing is
    // counted.
    Retain();
}

MString::MString(MString&& other) noexcept : fText8(other.fText8), fLength(other.fLength), fFlags(other.fFlags)
{
    // The source becomes an empty borrowed text, so its destructor releases nothing.
    other.fText8 = "";
    other.fLength = 0;
    other.fFlags = kBorrowed;
}

MString::~MString()
{
    Release();
}

MString& MString::operator=(const MString& other) noexcept
{
    // Retaining before releasing keeps the block alive when other already shares this block, which
    // includes assigning a string to itself.
    other.Retain();
    Release();
    fText8 = other.fText8;
    fLength = other.fLength;
    fFlags = other.fFlags;
    return *this;
}

MString& MString::operator=(MString&& other) noexcept
{
    if (this != &other) {
        Release();
        fText8 = other.fText8;
        fLength = other.fLength;
        fFlags = other.fFlags;
        other.fText8 = "";
        other.fLength = 0;
        other.fFlags = kBorrowed;
    }
    return *this;
}

MString& MString::operator=(const char* text) noexcept
{
    return *this = MString(text);
}

MString& MString::CopyFrom8Bit(const char* text)
{
    // A null text gives an empty string.
    return *this = From8Bit(text, text ? static_cast<int32_t>(std::strlen(text)) : 0);
}

MString MString::From8Bit(const char* bytes, int32_t count)
{
    MString result;
    if (bytes && count > 0)
        result.Append(bytes, count);
    return result;
}

void MString::Retain() const noexcept
{
    if (!IsBorrowed())
        ++Header()->referenceCount;
}

void MString::Release() noexcept
{
    // Only the last holder frees the block. A lent block goes back to its lender, any other block
    // to std::free.
    if (!IsBorrowed() && --Header()->referenceCount == 0) {
        if ((fFlags & kLent) != 0)
            ReturnLentBlock();
        else
            std::free(Header());
    }
}

void MString::ReturnLentBlock() noexcept
{
    char* block = reinterpret_cast<char*>(Header()) - kHeaderBytes;
    const BlockLender* lender = *reinterpret_cast<const BlockLender**>(block);
    // The size given back, capacity plus the lender slot, is the byte count CopyLent asked the
    // lender for.
    lender->release(block, Header()->capacityBytes + kHeaderBytes);
}

void MString::Clear() noexcept
{
    Release();
    fText8 = "";
    fLength = 0;
    fFlags = kBorrowed;
}

int32_t MString::GetReferenceCount() const noexcept
{
    // A borrowed text reports 0 because it has no block.
    return IsBorrowed() ? 0 : static_cast<int32_t>(Header()->referenceCount);
}

int32_t MString::GetCapacity() const noexcept
{
    // The capacity is in units and includes the terminator's slot.
    return IsBorrowed() ? 0 : static_cast<int32_t>((Header()->capacityBytes - kHeaderBytes) / 2);
}

void MString::Reserve(int32_t n)
{
    // n counts units including the terminator, and is never less than the current text needs.
    if (n < fLength + 1)
        n = fLength + 1;
    // The common case of appending: an unshared block with room.
    if (!IsBorrowed() && Header()->referenceCount < 2 &&
        Header()->capacityBytes >= 2 * static_cast<uint64_t>(n) + kHeaderBytes)
        return;
    // Reaching this point means the block is shared, is borrowed, or is too small.
    const uint32_t bytes = BlockBytesFor(n);
    // A lent block cannot be reallocated: the text moves to a block of its own.
    if (!IsBorrowed() && Header()->referenceCount < 2 && (fFlags & kLent) == 0) {
        if (Header()->capacityBytes < bytes) {
            // Only an unshared malloc'd block is resized in place; the header's count of 1 moves
            // with it. realloc can move the block, so fUnits is set again from the new header.
            void* moved = std::realloc(Header(), bytes);
            if (!moved)
                MThrowOutOfMemory();
            auto* header = static_cast<BlockHeader*>(moved);
            header->capacityBytes = bytes;
            fUnits = reinterpret_cast<char16_t*>(header + 1);
        }
        return;
    }
    // A shared or borrowed text gets a private copy: 8-bit texts are widened, 16-bit units copied.
    // Release then drops this string's hold on the old block, and fFlags 0 marks an owned malloc'd
    // block.
    auto* header = static_cast<BlockHeader*>(std::malloc(bytes));
    if (!header)
        MThrowOutOfMemory();
    header->capacityBytes = bytes;
    header->referenceCount = 1;
    auto* units = reinterpret_cast<char16_t*>(header + 1);
    if (IsBorrowed())
        WidenInto(units, fText8, fLength);
    else
        std::memcpy(units, fUnits, sizeof(char16_t) * static_cast<size_t>(fLength));
    units[fLength] = 0;
    Release();
    fUnits = units;
    fFlags = 0;
}

char16_t* MString::GetWritableUnits()
{
    // Makes the block unshared, so writes through the pointer change this string only.
    Reserve(fLength + 1);
    return fUnits;
}

void MString::SetLength(int32_t length)
{
    if (length < 0)
        length = 0;
    // When the length grows, the new units keep whatever the block holds; callers fill them. The
    // terminator is always rewritten.
    Reserve((length > fLength ? length : fLength) + 1);
    fLength = length;
    fUnits[length] = 0;
}

// --- Editing -------------------------------------------------------------------

char16_t* MString::InsertGap(int32_t position, int32_t count)
{
    // Out-of-range positions clamp to the ends of the text.
    if (position < 0)
        position = 0;
    if (position > fLength)
        position = fLength;
    if (static_cast<int64_t>(fLength) + count + 1 > kWholeText)
        MThrowOutOfMemory();
    Reserve(fLength + count + 1);
    // The move includes the terminator. The gap it opens is not filled here; the caller writes
    // count units into it.
    std::memmove(fUnits + position + count, fUnits + position,
                 sizeof(char16_t) * static_cast<size_t>(fLength - position + 1));
    fLength += count;
    return fUnits + position;
}

char16_t* MString::AppendGap(int32_t count)
{
    // Appending to an unshared block with room is the hot path of text
    // building: no moves, no reallocation.
    if (!IsBorrowed() && Header()->referenceCount < 2 &&
        Header()->capacityBytes >= 2 * (static_cast<uint64_t>(fLength) + static_cast<uint64_t>(count) + 1) + kHeaderBytes) {
        char16_t* gap = fUnits + fLength;
        fLength += count;
        fUnits[fLength] = 0;
        return gap;
    }
    return InsertGap(fLength, count);
}

void MString::InsertText(int32_t position, const MString& text)
{
    if (text.IsEmpty())
        return;
    // Holding a reference keeps the source alive (and unchanged) when it is
    // this string's own block.
    const MString source(text);
    // Because source holds a reference, a text that shares this string's block makes the count at
    // least 2. Reserve then gives this string a new block and leaves the source's units unchanged.
    char16_t* gap = position >= fLength ? AppendGap(source.fLength) : InsertGap(position, source.fLength);
    if (source.IsBorrowed())
        WidenInto(gap, source.fText8, source.fLength);
    else
        std::memcpy(gap, source.fUnits, sizeof(char16_t) * static_cast<size_t>(source.fLength));
}

MString& MString::operator+=(const MString& text)
{
    InsertText(fLength, text);
    return *this;
}

MString& MString::operator+=(const char* text)
{
    if (text)
        Append(text, static_cast<int32_t>(std::strlen(text)));
    return *this;
}

MString& MString::operator+=(char16_t unit)
{
    *AppendGap(1) = unit;
    return *this;
}

void MString::Append(const char* bytes, int32_t count)
{
    if (bytes && count > 0)
        WidenInto(AppendGap(count), bytes, count);
}

void MString::Append(const char16_t* units, int32_t count)
{
    if (!units || count <= 0)
        return;
    // The test covers the whole capacity, not just the length, because units past the end may
    // still point into this block.
    if (!IsBorrowed() && units >= fUnits && units < fUnits + GetCapacity()) {
        // The units are this string's own, which growing may move.
        InsertText(fLength, MString(units, count));
        return;
    }
    std::memcpy(AppendGap(count), units, sizeof(char16_t) * static_cast<size_t>(count));
}

void MString::AppendRepeated(char16_t unit, int32_t count)
{
    if (count <= 0)
        return;
    char16_t* gap = AppendGap(count);
    for (int32_t i = 0; i < count; ++i)
        gap[i] = unit;
}

void MString::AppendNewLine()
{
    *this += u'\n';
}

void MString::Insert(int32_t index, const MString& text)
{
    InsertText(index, text);
}

void MString::InsertChar(int32_t index, char16_t unit)
{
    *InsertGap(index, 1) = unit;
}

void MString::Delete(int32_t index, int32_t count)
{
    if (index < 0 || index >= fLength || count <= 0)
        return;
    if (count > fLength - index)
        count = fLength - index;
    // Reserve makes the block unshared (and widens an 8-bit text) before the move, so other copies
    // keep their text.
    Reserve(fLength + 1);
    std::memmove(fUnits + index, fUnits + index + count,
                 sizeof(char16_t) * static_cast<size_t>(fLength - index - count + 1));
    fLength -= count;
}

MString MString::Mid(int32_t index, int32_t count) const
{
    if (index < 0 || index >= fLength || count <= 0)
        return MString();
    if (count > fLength - index)
        count = fLength - index;
    // The whole text comes back as a shared copy, without any new block.
    if (index == 0 && count == fLength)
        return *this;
    if (IsBorrowed())
        return From8Bit(fText8 + index, count);
    return MString(fUnits + index, count);
}

int32_t MString::Replace(const MString& pattern, const MString& replacement)
{
    // Copies keep both texts as they were when either is this string.
    const MString kept(pattern);
    const MString with(replacement);
    int32_t replaced = 0;
    // Find ignores ASCII case. An empty pattern finds nothing, so the count is 0.
    int32_t at = Find(kept, 0);
    while (at >= 0) {
        Delete(at, kept.fLength);
        InsertText(at, with);
        ++replaced;
        // The search continues after the inserted text, so a replacement that contains the pattern
        // is not replaced again.
        at = Find(kept, at + with.fLength);
    }
    return replaced;
}

int32_t MString::ReplaceChar(char16_t unit, const MString& replacement)
{
    const MString with(replacement);
    int32_t replaced = 0;
    int32_t at = FindChar(unit, 0);
    while (at >= 0) {
        Delete(at, 1);
        InsertText(at, with);
        ++replaced;
        // Unlike Replace, the unit is matched exactly.
        at = FindChar(unit, at + with.fLength);
    }
    return replaced;
}

void MString::MapUnits(char16_t (*map)(char16_t) noexcept)
{
    int32_t first = 0;
    // The text is only read up to its first changed unit. A text that nothing changes is never
    // unshared or copied.
    while (first < fLength && map(GetChar(first)) == GetChar(first))
        ++first;
    if (first == fLength)
        return;
    Reserve(fLength + 1);
    for (int32_t i = first; i < fLength; ++i)
        fUnits[i] = map(fUnits[i]);
}

MString MString::ToUpper() const
{
    MString copy(*this);
    copy.MapUnits(UpperAscii);
    return copy;
}

MString MString::ToLower() const
{
    MString copy(*this);
    copy.MapUnits(LowerAscii);
    return copy;
}

void ToLowerInPlace(MString& text)
{
    text = text.ToLower();
}

MString MString::Capitalize() const
{
    MString result(*this);
    result.Trim();
    if (result.IsEmpty())
        return result;
    // Only an ASCII lowercase first letter is raised. Reserve unshares the copy before fUnits is
    // written.
    if (IsLowerUnit(result.GetChar(0))) {
        result.Reserve(result.fLength + 1);
        result.fUnits[0] = UpperAscii(result.fUnits[0]);
    }
    // A lowercase letter before any capital or digit keeps mixed case: "mcDonald" becomes
    // "McDonald". A capital or digit found first means the rest is lowered.
    for (int32_t i = 1; i < result.fLength; ++i) {
        const char16_t unit = result.GetChar(i);
        if (IsLowerUnit(unit))
            return result;
        if (IsUpperUnit(unit) || IsDigitUnit(unit))
            break;
    }
    const char16_t first = result.GetChar(0);
    result.MapUnits(LowerAscii);
    // MapUnits also lowered the first unit, so the saved one is put back. Example: "hELLO" becomes
    // "Hello". MapUnits had to change that unit, so the block is already unshared.
    if (first != result.GetChar(0))
        result.fUnits[0] = first;
    return result;
}

void MString::StripDiacritics()
{
    MapUnits(MFoldDiacritic);
}

void MString::TrimEnds(bool start, bool end, bool digits)
{
    auto trimmed = [digits](char16_t unit) { return IsBlankUnit(unit) || (digits && IsDigitUnit(unit)); };
    int32_t first = 0;
    int32_t last = fLength;
    if (start)
        while (first < last && trimmed(GetChar(first)))
            ++first;
    if (end)
        while (last > first && trimmed(GetChar(last - 1)))
            --last;
    if (first == 0 && last == fLength)
        return;
    // The end goes first, so the start index still points at the same units. Example: "  ab "
    // deletes 1 unit at 4, then 2 at 0, leaving "ab".
    Delete(last, fLength - last);
    Delete(0, first);
}

void MString::TrimLeft() { TrimEnds(true, false, false); }
void MString::TrimRight() { TrimEnds(false, true, false); }
void MString::Trim() { TrimEnds(true, true, false); }
void MString::TrimLeftDigits() { TrimEnds(true, false, true); }
void MString::TrimRightDigits() { TrimEnds(false, true, true); }

template <typename Keep>
void MString::KeepUnits(Keep keep)
{
    int32_t first = 0;
    while (first < fLength && keep(GetChar(first)))
        ++first;
    // A text in which every unit is kept is left unshared and untouched.
    if (first == fLength)
        return;
    Reserve(fLength + 1);
    // Kept units move down over the dropped ones, and the new terminator goes after the last kept
    // unit.
    int32_t written = first;
    for (int32_t i = first; i < fLength; ++i)
        if (keep(fUnits[i]))
            fUnits[written++] = fUnits[i];
    fLength = written;
    fUnits[written] = 0;
}

void MString::KeepOnly(bool (*accept)(const void* context, char16_t unit), const void* context)
{
    KeepUnits([accept, context](char16_t unit) { return accept(context, unit); });
}

void MString::RemoveBlanks()
{
    KeepUnits([](char16_t unit) { return !IsBlankUnit(unit); });
}

void MString::RemoveControlCharacters()
{
    // Tab (9), line feed (10), the terminator value 0 and every unit from 32 up are kept.
    KeepUnits([](char16_t unit) { return unit == 0 || unit == 9 || unit == 10 || unit >= 32; });
}

void MString::BlankControlCharacters()
{
    // Every unit IsBlankUnit accepts becomes a space, and the length stays the same.
    MapUnits([](char16_t unit) noexcept { return IsBlankUnit(unit) ? u' ' : unit; });
}

// --- Searching -------------------------------------------------------------------

int32_t MString::FindChar(char16_t unit, int32_t from) const noexcept
{
    int32_t i = from < 0 ? 0 : from;
    // An 8-bit text is widened unit by unit; the word scan below needs 16-bit units.
    if (IsBorrowed()) {
        for (; i < fLength; ++i)
            if (Widen(fText8[i]) == unit)
                return i;
        return -1;
    }
    // Four units at a time until a word holds the unit.
    constexpr uint64_t kOnes = 0x0001000100010001u;
    constexpr uint64_t kHighBits = 0x8000800080008000u;
    // XOR with the unit repeated in four lanes turns any matching lane into zero. The test then
    // flags a word that has a zero lane.
    const uint64_t pattern = kOnes * unit;
    for (; i + 4 <= fLength; i += 4) {
        uint64_t word;
        std::memcpy(&word, fUnits + i, sizeof word);
        word ^= pattern;
        if ((word - kOnes) & ~word & kHighBits)
            break;
    }
    // The unit-by-unit loop finds the exact position inside the flagged word, or checks the last 0
    // to 3 units.
    for (; i < fLength; ++i)
        if (fUnits[i] == unit)
            return i;
    return -1;
}

int32_t MString::ReverseFindChar(char16_t unit, int32_t from) const noexcept
{
    // A start past the end searches from the last unit; a negative start finds nothing.
    if (from >= fLength)
        from = fLength - 1;
    for (int32_t i = from; i >= 0; --i)
        if (GetChar(i) == unit)
            return i;
    return -1;
}

int32_t MString::Find(const MString& pattern, int32_t from) const noexcept
{
    // Find ignores ASCII case; FindExact compares units exactly.
    return FindText<true>(*this, pattern, from);
}

int32_t MString::FindExact(const MString& pattern, int32_t from) const noexcept
{
    return FindText<false>(*this, pattern, from);
}

bool MString::IsAllDigits() const noexcept
{
    for (int32_t i = 0; i < fLength; ++i)
        if (!IsDigitUnit(GetChar(i)))
            return false;
    return true;
}

// --- Comparison and hash -------------------------------------------------------------

int64_t MString::Compare(const MString& a, int32_t aStart, const MString& b, int32_t bStart, int32_t count) noexcept
{
    return CompareTexts<false>(a, aStart, b, bStart, count);
}

int64_t MString::CompareNoCase(const MString& a, int32_t aStart, const MString& b, int32_t bStart,
                               int32_t count) noexcept
{
    return CompareTexts<true>(a, aStart, b, bStart, count);
}

void MString::FoldNoCase(const MString& text, char16_t* folded) noexcept
{
    const int32_t length = text.GetLength();
    WithUnits(text, [&](auto units) {
        for (int32_t i = 0; i < length; ++i)
            folded[i] = FoldForCompare<true>(units[i]);
    });
}

bool MString::operator==(const MString& other) const noexcept
{
    if (fLength != other.fLength)
        return false;
    // Equality is exact and case-sensitive. Two 16-bit texts are compared as memory; otherwise
    // GetChar lets a borrowed "abc" equal a 16-bit "abc".
    if (!IsBorrowed() && !other.IsBorrowed())
        return std::memcmp(fUnits, other.fUnits, sizeof(char16_t) * static_cast<size_t>(fLength)) == 0;
    for (int32_t i = 0; i < fLength; ++i)
        if (GetChar(i) != other.GetChar(i))
            return false;
    return true;
}

int32_t MString::Hash() const noexcept
{
    // Short texts hash every unit; longer ones only positions 0 and 4, which
    // keeps hashing cheap for the long texts of the translation dictionary.
    int32_t step = 1;
    int32_t end = fLength;
    if (fLength > 15) {
        step = 4;
        // Example: a length of 20 gives end 5, so positions 0 and 4 are hashed. A length of 16 to
        // 19 gives end 4, so only position 0 is hashed.
        end = fLength / 4 < 8 ? fLength / 4 : 8;
    }
    return WithUnits(*this, [&](auto units) {
        uint32_t hash = 0;
        for (int32_t i = 0; i < end; i += step) {
            const char16_t unit = LowerAscii(units[i]);
            // The lowered unit's low byte is sign-extended, so bytes 128 to 255 come in negative
            // and set the high bits. Example: "ab" hashes to 97 ^ (98 << 1).
            const int32_t low = static_cast<int8_t>(static_cast<uint8_t>(unit & 0xFF));
            hash ^= static_cast<uint32_t>(low) << (i % 32);
        }
        return static_cast<int32_t>(hash);
    });
}

// --- Numbers -----------------------------------------------------------------------------

int64_t MString::ToInteger(int32_t radix, int32_t* consumed) const noexcept
{
    int32_t i = 0;
    // Only '-' is read as a sign, and only at position 0.
    const bool negative = GetChar(0) == u'-';
    if (negative)
        i = 1;
    const int32_t firstDigit = i;
    uint64_t value = 0;
    for (; i < fLength; ++i) {
        const char16_t unit = GetChar(i);
        int32_t digit;
        if (IsDigitUnit(unit))
            digit = unit - u'0';
        else if (radix != 10 && unit >= u'A' && unit <= u'F')
            digit = unit - u'A' + 10;
        else if (radix != 10 && unit >= u'a' && unit <= u'f')
            digit = unit - u'a' + 10;
        else
            break;
        // With radix 10, letters stop the number and the check is skipped. With any other radix, a
        // digit or letter at or above the radix stops it, so '9' ends an octal number.
        if (radix != 10 && digit >= radix)
            break;
        // The value builds in unsigned 64-bit arithmetic, which wraps on overflow.
        value = value * static_cast<uint64_t>(radix) + static_cast<uint64_t>(digit);
    }
    // consumed is the index where reading stopped, counting the sign: "-12x" in radix 10 gives -12
    // and 3, and "1F" in radix 16 gives 31 and 2. A sign or text with no digits gives 0.
    if (consumed)
        *consumed = i;
    if (i == firstDigit)
        return 0;
    return static_cast<int64_t>(negative ? 0 - value : value);
}

double MString::ToDouble() const noexcept
{
    // The text is read as bytes (accents folded), like the 8-bit reduction.
    char shortText[128];
    // Texts under 128 units use the stack. Longer ones use malloc, and the result is 0 if it
    // fails.
    char* bytes = fLength < static_cast<int32_t>(sizeof(shortText))
                      ? shortText
                      : static_cast<char*>(std::malloc(static_cast<size_t>(fLength) + 1));
    if (!bytes)
        return 0;
    for (int32_t i = 0; i < fLength; ++i) {
        char16_t unit = GetChar(i);
        if (unit > 191)
            unit = MFoldDiacritic(unit);
        // After folding, only each unit's low byte goes to MParseDouble.
        bytes[i] = static_cast<char>(unit & 0xFF);
    }
    bytes[fLength] = 0;
    const double value = MParseDouble(bytes);
    if (bytes != shortText)
        std::free(bytes);
    return value;
}

MString MString::FromInteger(int64_t value, int32_t radix, int8_t width, char16_t fill)
{
    const bool negative = value < 0;
    // Negating in unsigned arithmetic also gives the magnitude of the most negative int64 without
    // overflow.
    const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    return NumberText(magnitude, negative, radix, width, fill);
}

MString MString::FromUnsigned(uint64_t value, int32_t radix, int8_t width, char16_t fill)
{
    return NumberText(value, false, radix, width, fill);
}

MString MString::FromDouble(double value, int32_t digits)
{
    char text[400];
    MFormatDouble(text, sizeof(text), value, digits);
    return From8Bit(text, static_cast<int32_t>(std::strlen(text)));
}

MString MString::Format(const char* format, ...)
{
    char text[8191];
    va_list arguments;
    va_start(arguments, format);
    const int32_t written = MFormatPrintf(text, sizeof(text), format, arguments);
    va_end(arguments);
    // A failed format gives an empty string.
    if (written < 0)
        text[0] = 0;
    MString result;
    result.CopyFrom8Bit(text);
    return result;
}

int32_t HexDigitValue(char16_t unit)
{
    if (IsDigitUnit(unit))
        return unit - u'0';
    if (unit >= u'A' && unit <= u'F')
        return unit - u'A' + 10;
    if (unit >= u'a' && unit <= u'f')
        return unit - u'a' + 10;
    // Any unit that is not a hex digit, in either case, throws.
    MThrow("Invalid character to be converted to a number.");
}
