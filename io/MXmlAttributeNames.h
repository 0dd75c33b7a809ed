#pragma once
// Reading the optional attributes of an element (the XML GUI dialect, value
// definitions): each is read only when present and left as it was otherwise.

#include <cstdint>
#include <initializer_list>

#include "io/MXMLItem.h"

// Decimal integer, held to the int32_t range (a larger number must not wrap
// to an unrelated one); false (value unchanged) when absent.
inline bool ReadIntAttribute(const MAttribute* attribute, int32_t& value)
{
    if (!attribute)
        return false;
    const int64_t read = attribute->value.ToInteger(10);
    value = static_cast<int32_t>(read < INT32_MIN ? INT32_MIN : read > INT32_MAX ? INT32_MAX : read);
    return true;
}

inline bool ReadIntAttribute(const MXMLItem& element, const char* name, int32_t& value)
{
    return ReadIntAttribute(element.FindAttribute(name), value);
}

// An enumerated attribute through its name table's lookup (case ignored):
// the index found, 0 for an empty text or a name outside the table (the
// lookup's own answer for those must be 0), and the default when the
// element has no such attribute.
inline int32_t ReadEnumAttribute(const MXMLItem& element, const char* name, int32_t (*lookup)(const MString& name),
                                 int32_t fallback)
{
    const MAttribute* attribute = element.FindAttribute(name);
    if (!attribute)
        return fallback;
    const int32_t index = lookup(attribute->value);
    return index >= 0 ? index : 0;
}

// A hash of a name that agrees with MString::CompareNoCase and the element's
// attribute search: case and accents folded, the name ended by its first 0
// unit. Names those find equal hash alike, so registries of element and
// type names can compare the hashes before the texts.
uint32_t MFoldedNameHash(const MString& name) noexcept;

// The attribute names one element reader knows, made once (a static). An
// element's own attributes are few, so the reader looks each of them up
// here instead of searching the element once per known name.
class MXmlAttributeNames {
public:
    // Lower-case ASCII names of fewer than 32 characters; the index of a
    // name is its place in this list.
    MXmlAttributeNames(std::initializer_list<const char*> names);

    int32_t GetCount() const { return fCount; }
    const char* GetName(int32_t index) const { return fNames[index]; }
    // The index of an attribute name, matched as MXMLItem::FindAttribute
    // matches (case and accents folded), or -1.
    int32_t IndexOf(const MString& name) const;
    // found[i] becomes the element's attribute named GetName(i), for the
    // first `capacity` names. Returns the found ones as bits (bit i for
    // found[i]); the slots of the other names are left as they were.
    uint64_t Collect(const MXMLItem& element, const MAttribute** found, int32_t capacity) const;

    static constexpr int32_t kMaxNames = 64;

private:
    static constexpr int32_t kSlotCount = 256;
    static constexpr int32_t kNotPlain = -2;
    // The index of a name of lower-case letters only, or kNotPlain.
    template <typename Unit>
    int32_t IndexOfPlain(const Unit* units, int32_t count) const;
    [[gnu::noinline]] int32_t IndexOfFolded(const MString& name) const;

    const char* fNames[kMaxNames] = {};
    uint8_t fLengths[kMaxNames] = {};
    int32_t fCount = 0;
    // Open addressing by the folded name's hash; -1 is an empty slot.
    int8_t fSlots[kSlotCount];
};

// The attributes of one element that a reader's table names, found in one
// pass over the element's attributes.
template <int32_t Count>
class MXmlFoundAttributes {
public:
    MXmlFoundAttributes(const MXmlAttributeNames& names, const MXMLItem& element)
        : fPresent(names.Collect(element, fFound, Count))
    {
    }

    const MAttribute* operator[](int32_t index) const
    {
        return (fPresent >> index) & 1 ? fFound[index] : nullptr;
    }
    // Whether any attribute other than those of the mask (bit i for index
    // i) is present.
    bool AnyBesides(uint64_t mask) const { return (fPresent & ~mask) != 0; }
    bool ReadInt(int32_t index, int32_t& value) const { return ReadIntAttribute((*this)[index], value); }

private:
    const MAttribute* fFound[Count];
    uint64_t fPresent;
};
