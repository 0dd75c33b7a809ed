#pragma once

// Character filters: which characters an edit field accepts and which key
// groups an on-screen keyboard offers for it. The seven filters are constant
// singletons, shared by every thread without a lock.

class MString;

namespace MCharFilter {

class Interface {
public:
    virtual bool Accept(const char16_t& unit) const = 0;
    // The key groups a keyboard offers for the field (KeyGroup... bits).
    virtual unsigned char GetKeyGroups() const = 0;

protected:
    ~Interface() = default;
};

// Key groups: the letter rows with the space bar, the number pad, the
// hexadecimal letters (offered when the letter rows are not).
inline constexpr unsigned char KeyGroupLetters = 0x01;
inline constexpr unsigned char KeyGroupNumberPad = 0x02;
inline constexpr unsigned char KeyGroupHexLetters = 0x08;
// What a keyboard offers for a field without a filter.
inline constexpr unsigned char KeyGroupsWithoutFilter = 23;

// What each shared filter accepts.
bool AcceptsFloat(char16_t unit);       // '0' to '9', '-', '.'
bool AcceptsInteger(char16_t unit);     // '0' to '9', '-'
bool AcceptsIntegerHexa(char16_t unit); // '0' to '9'; units whose low 8 bits are 'a' to 'f' or 'A' to 'F'
bool AcceptsAlphaStrict(char16_t unit); // 'a' to 'z', 'A' to 'Z', '0' to '9'
bool AcceptsAlpha(char16_t unit);       // 'a' to 'z', 'A' to 'Z', '0' to '9', ' ', '-', '.'
bool AcceptsLetters(char16_t unit);     // 'a' to 'z', 'A' to 'Z'
bool AcceptsAll(char16_t unit);         // every character

// The shared filters differ only in what they accept and in their key groups;
// Get() hands out the one process-wide instance of each (constant-initialised,
// so it exists before any start-up code runs).
template <class Filter, bool (*accepts)(char16_t), unsigned char keyGroups>
class SharedFilterT : public Interface {
public:
    static const Filter& Get()
    {
        static constexpr Filter instance{};
        return instance;
    }
    bool Accept(const char16_t& unit) const override { return accepts(unit); }
    unsigned char GetKeyGroups() const override { return keyGroups; }
};

class FloatFilter final : public SharedFilterT<FloatFilter, AcceptsFloat, 6> {};
class IntegerFilter final : public SharedFilterT<IntegerFilter, AcceptsInteger, 2> {};
class IntegerHexaFilter final : public SharedFilterT<IntegerHexaFilter, AcceptsIntegerHexa, 10> {};
class AlphaStrictFilter final : public SharedFilterT<AlphaStrictFilter, AcceptsAlphaStrict, 3> {};
class AlphaFilter final : public SharedFilterT<AlphaFilter, AcceptsAlpha, 7> {};
class LettersFilter final : public SharedFilterT<LettersFilter, AcceptsLetters, 1> {};
class AllFilter final : public SharedFilterT<AllFilter, AcceptsAll, KeyGroupsWithoutFilter> {};

// The filter an edit control's "filter" attribute names: "int" or "float",
// letter case ignored; any other text, the empty one included, accepts all.
const Interface& FromEditAttribute(const MString& attribute);

// The key groups of a field's filter; a field without one offers them all.
unsigned char KeyGroupsOf(const Interface* filter);

// Pasted text as an edit field takes it: a single-line field first turns
// every blank or control character into a blank; then only the characters
// the filter accepts are kept.
void ReducePastedText(MString& text, const Interface& filter, bool singleLine);

} // namespace MCharFilter
