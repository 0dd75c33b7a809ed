#include "io/MXmlAttributeNames.h"

#include <cstring>

#include "core/MException.h"

namespace {

constexpr int32_t kXmlNameLimit = 32;
constexpr uint32_t kXmlHashBasis = 2166136261u;

uint32_t HashXmlUnit(uint32_t hash, char unit)
{
    return (hash ^ static_cast<uint8_t>(unit)) * 16777619u;
}

uint32_t HashXmlName(const char* name, int32_t length)
{
    uint32_t hash = kXmlHashBasis;
    for (int32_t i = 0; i < length; ++i)
        hash = HashXmlUnit(hash, name[i]);
    return hash;
}

// One unit of a name as FindAttribute compares it: accents and 'A'-'Z'
// folded; false when it cannot be part of a table name (not ASCII).
bool FoldXmlUnit(char16_t unit, char& folded)
{
    if (unit > 191)
        unit = MFoldDiacritic(unit);
    if (unit >= u'A' && unit <= u'Z')
        unit = static_cast<char16_t>(unit + (u'a' - u'A'));
    if (unit >= 128)
        return false;
    folded = static_cast<char>(unit);
    return true;
}

// The folded name, ended by the first 0 unit, and its hash. False when it
// cannot equal a table name (too long or not ASCII once folded). Attribute
// names are read often, and nearly all are lower-case ASCII already.
template <typename Units>
bool FoldXmlUnits(Units units, int32_t count, char (&folded)[kXmlNameLimit], int32_t& length, uint32_t& hash)
{
    if (count >= kXmlNameLimit)
        count = kXmlNameLimit; // one unit more than any table name, unless a 0 unit ends it
    uint32_t running = kXmlHashBasis;
    int32_t i = 0;
    for (; i < count; ++i) {
        char16_t unit = static_cast<char16_t>(units[i]);
        if (static_cast<char16_t>(unit - u'a') >= 26) {
            if (unit == 0)
                break;
            if (!FoldXmlUnit(unit, folded[i]))
                return false;
        } else {
            folded[i] = static_cast<char>(unit);
        }
        running = HashXmlUnit(running, folded[i]);
    }
    if (i >= kXmlNameLimit)
        return false;
    length = i;
    hash = running;
    return true;
}

struct WidenedXmlBytes {
    const char* bytes;
    char16_t operator[](int32_t i) const { return MString::Widen(bytes[i]); }
};

bool FoldXmlName(const MString& name, char (&folded)[kXmlNameLimit], int32_t& length, uint32_t& hash)
{
    if (const char16_t* units = name.GetUnits())
        return FoldXmlUnits(units, name.GetLength(), folded, length, hash);
    return FoldXmlUnits(WidenedXmlBytes{name.Get8BitText()}, name.GetLength(), folded, length, hash);
}

} // namespace

namespace {

template <typename Units>
uint32_t FoldedNameHashOf(Units units, int32_t count) noexcept
{
    uint32_t hash = kXmlHashBasis;
    for (int32_t i = 0; i < count; ++i) {
        char16_t unit = static_cast<char16_t>(units[i]);
        if (static_cast<char16_t>(unit - u'a') >= 26) {
            if (unit > 191)
                unit = MFoldDiacritic(unit);
            if (unit >= u'A' && unit <= u'Z')
                unit = static_cast<char16_t>(unit + (u'a' - u'A'));
            if (unit == 0)
                break;
        }
        // An ASCII unit hashes as the tables' own names do.
        hash = (hash ^ unit) * 16777619u;
    }
    return hash;
}

} // namespace

uint32_t MFoldedNameHash(const MString& name) noexcept
{
    if (const char16_t* units = name.GetUnits())
        return FoldedNameHashOf(units, name.GetLength());
    return FoldedNameHashOf(WidenedXmlBytes{name.Get8BitText()}, name.GetLength());
}

MXmlAttributeNames::MXmlAttributeNames(std::initializer_list<const char*> names)
{
    std::memset(fSlots, -1, sizeof(fSlots));
    if (names.size() > static_cast<size_t>(kMaxNames))
        MThrowUntranslated("Too many attribute names in one table.");
    for (const char* name : names) {
        const int32_t length = static_cast<int32_t>(std::strlen(name));
        if (length >= kXmlNameLimit)
            MThrowUntranslated("Attribute name too long for its table.");
        uint32_t slot = HashXmlName(name, length) % kSlotCount;
        while (fSlots[slot] >= 0)
            slot = (slot + 1) % kSlotCount;
        fSlots[slot] = static_cast<int8_t>(fCount);
        fLengths[fCount] = static_cast<uint8_t>(length);
        fNames[fCount++] = name;
    }
}

namespace {

bool SameXmlUnits(const char* tableName, const char16_t* units, int32_t length)
{
    for (int32_t i = 0; i < length; ++i)
        if (static_cast<char16_t>(tableName[i]) != units[i])
            return false;
    return true;
}

bool SameXmlUnits(const char* tableName, const char* bytes, int32_t length)
{
    return std::memcmp(tableName, bytes, static_cast<size_t>(length)) == 0;
}

} // namespace

// Nearly every attribute name is written in lower-case letters already: it
// is hashed and compared as it stands, without a folded copy. The hash is
// the one the folding gives, as such a name folds to itself.
template <typename Unit>
int32_t MXmlAttributeNames::IndexOfPlain(const Unit* units, int32_t count) const
{
    if (count >= kXmlNameLimit)
        return kNotPlain;
    uint32_t hash = kXmlHashBasis;
    for (int32_t i = 0; i < count; ++i) {
        const char16_t unit = static_cast<char16_t>(units[i]);
        if (static_cast<char16_t>(unit - u'a') >= 26)
            return kNotPlain;
        hash = HashXmlUnit(hash, static_cast<char>(unit));
    }
    for (uint32_t slot = hash % kSlotCount; fSlots[slot] >= 0; slot = (slot + 1) % kSlotCount) {
        const int32_t index = fSlots[slot];
        if (fLengths[index] == count && SameXmlUnits(fNames[index], units, count))
            return index;
    }
    return -1;
}

int32_t MXmlAttributeNames::IndexOf(const MString& name) const
{
    const int32_t plain = name.GetUnits() ? IndexOfPlain(name.GetUnits(), name.GetLength())
                                          : IndexOfPlain(name.Get8BitText(), name.GetLength());
    return plain != kNotPlain ? plain : IndexOfFolded(name);
}

// Kept out of IndexOf: its buffer would cost every plain lookup a guarded
// stack frame.
int32_t MXmlAttributeNames::IndexOfFolded(const MString& name) const
{
    char folded[kXmlNameLimit];
    int32_t length = 0;
    uint32_t hash = 0;
    if (!FoldXmlName(name, folded, length, hash))
        return -1;
    for (uint32_t slot = hash % kSlotCount; fSlots[slot] >= 0; slot = (slot + 1) % kSlotCount) {
        const int32_t index = fSlots[slot];
        if (fLengths[index] == length && std::memcmp(fNames[index], folded, static_cast<size_t>(length)) == 0)
            return index;
    }
    return -1;
}

uint64_t MXmlAttributeNames::Collect(const MXMLItem& element, const MAttribute** found, int32_t capacity) const
{
    // Only the slots of the bits returned are written.
    const int32_t count = capacity < fCount ? capacity : fCount;
    uint64_t present = 0;
    bool repeated = false;
    for (const MAttribute* attribute : element.GetAttributes()) {
        const int32_t index = IndexOf(attribute->name);
        if (index < 0 || index >= count)
            continue;
        const uint64_t bit = uint64_t(1) << index;
        repeated = repeated || (present & bit) != 0;
        found[index] = attribute;
        present |= bit;
    }
    // Names that differ only in case or accents: the element's own search
    // decides which one counts, as it always has.
    if (repeated)
        for (int32_t i = 0; i < count; ++i)
            if (present & (uint64_t(1) << i))
                found[i] = element.FindAttribute(fNames[i]);
    return present;
}
