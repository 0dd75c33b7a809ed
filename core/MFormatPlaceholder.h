#pragma once
// The placeholders of "{0}" patterns, read alike by the formatter, which
// fills them, and the scanner, which reads back what the formatter wrote:
// '{', a number of up to 3 decimal digits (none reads as 0), modifiers, '}'.
// Modifiers are recognised by their low 8 bits: 'x' hexadecimal, '+'
// explicit sign, '.' precision, '0' or ' ' fill with width, the last three
// followed by up to 2 digits; ':', ';' and anything else are ignored.

#include <cstdint>

class MString;

struct MFormatModifiers {
    enum : uint8_t {
        HexadecimalFlag = 0x01, // 'x'
        SignFlag = 0x02,        // '+'
    };
    // A two-digit width can reach 99; an integer text holds 62 characters
    // besides its sign.
    static constexpr uint8_t kMaximumWidth = 62;

    uint8_t flags = 0;
    uint8_t width = 0;    // 0 = none
    char fill = ' ';      // ' ' or '0'
    int8_t precision = 4; // digits after the point (significant digits from 10 up)
};

// Placeholder numbers run from 0 to 31.
inline constexpr int32_t kFormatPlaceholderCount = 32;

// Reads the number that starts at index (just after the '{') and moves index
// past its digits. Throws MException (code 0) for a number outside 0 to 31.
int32_t MReadPlaceholderNumber(const MString& pattern, int32_t& index);

// Reads the modifiers from index up to the closing '}' and moves index past
// it; only what a modifier names changes in `modifiers`. Throws MException
// (code 0) when the pattern ends first or a width or precision is negative.
void MReadPlaceholderModifiers(const MString& pattern, int32_t& index, MFormatModifiers& modifiers);
