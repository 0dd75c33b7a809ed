#pragma once

// The ASCII classes of a UTF-16 unit that string code tests everywhere.
// Blank is every control character and the space, as the framework's
// trimming and splitting have always treated it.

constexpr bool IsBlankUnit(char16_t unit) noexcept { return unit < 33; }
constexpr bool IsDigitUnit(char16_t unit) noexcept { return unit >= u'0' && unit <= u'9'; }
constexpr bool IsUpperUnit(char16_t unit) noexcept { return unit >= u'A' && unit <= u'Z'; }
constexpr bool IsLowerUnit(char16_t unit) noexcept { return unit >= u'a' && unit <= u'z'; }
constexpr bool IsLetterUnit(char16_t unit) noexcept { return IsUpperUnit(unit) || IsLowerUnit(unit); }
