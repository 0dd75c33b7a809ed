#include "core/MFormatPlaceholder.h"

#include "core/MException.h"

#include <algorithm>

namespace {

// A decimal number of at most `count` (up to 3) characters from index; index
// moves past the characters used (none when no digit is there). The
// characters are copied to a borrowed field on the stack, so reading costs no
// allocation; only ASCII digits and '-' matter to the number, any other unit
// stands as '?'.
int64_t ReadDecimal(const MString& pattern, int32_t& index, int32_t count)
{
    char field[4] = {};
    for (int32_t offset = 0; offset < count && index + offset < pattern.GetLength(); ++offset) {
        const char16_t unit = pattern[index + offset];
        field[offset] = unit != 0 && unit < 128 ? static_cast<char>(unit) : '?';
    }
    int32_t consumed = 0;
    const int64_t value = MString(field).ToInteger(10, &consumed);
    index += consumed;
    return value;
}

// The width or precision after a modifier character at index.
uint8_t ReadModifierNumber(const MString& pattern, int32_t& index)
{
    ++index;
    const int64_t value = ReadDecimal(pattern, index, 2);
    if (value < 0)
        MThrowUntranslated("Formatting string has a negative width or precision.");
    return static_cast<uint8_t>(value);
}

} // namespace

int32_t MReadPlaceholderNumber(const MString& pattern, int32_t& index)
{
    const int64_t number = ReadDecimal(pattern, index, 3);
    if (number < 0 || number >= kFormatPlaceholderCount)
        MThrowUntranslated("Formatting string has an argument number outside 0 to 31.");
    return static_cast<int32_t>(number);
}

void MReadPlaceholderModifiers(const MString& pattern, int32_t& index, MFormatModifiers& modifiers)
{
    const int32_t length = pattern.GetLength();
    for (;;) {
        if (index >= length)
            MThrowUntranslated("Formatting string ends in an argument specification.");
        const char modifier = static_cast<char>(pattern[index] & 0xFF);
        switch (modifier) {
        case '}':
            ++index;
            return;
        case 'x':
            modifiers.flags |= MFormatModifiers::HexadecimalFlag;
            ++index;
            break;
        case '+':
            modifiers.flags |= MFormatModifiers::SignFlag;
            ++index;
            break;
        case '.':
            modifiers.precision = static_cast<int8_t>(ReadModifierNumber(pattern, index));
            break;
        case '0':
        case ' ':
            modifiers.fill = modifier;
            modifiers.width = std::min(ReadModifierNumber(pattern, index), MFormatModifiers::kMaximumWidth);
            break;
        default:
            ++index;
            break;
        }
    }
}
