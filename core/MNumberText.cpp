/*
 * Reads and writes number texts with '.' as the decimal point, whatever locale the process has
 * set. Parsing uses strtod_l with a cached C locale. The fixed and general formatters share one
 * helper over std::to_chars, which needs no locale. Printf-style formatting switches only the
 * calling thread's locale for the duration of vsnprintf.
 */
#include "core/MNumberText.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>

namespace {

locale_t CLocale() noexcept
{
    // Created on first use; because it is a function-local static, creation happens a single time
    // even when several threads call at once.
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

int32_t Format(char* text, size_t size, double value, std::chars_format format, int32_t precision) noexcept
{
    if (size == 0)
        return 0;
    if (precision < 0)
        precision = 0;
    if (precision > 99)
        precision = 99;
    // Enough for the longest text: sign, 309 integer digits, point, 99 decimals.
    char whole[512];
    const std::to_chars_result result = std::to_chars(whole, whole + sizeof(whole), value, format, precision);
    // A conversion error gives the empty text. A text too long for the buffer is cut: size 4 with
    // "3.14159" gives "3.1", length 3.
    size_t length = result.ec == std::errc() ? static_cast<size_t>(result.ptr - whole) : 0;
    if (length > size - 1)
        length = size - 1;
    std::memcpy(text, whole, length);
    text[length] = 0;
    return static_cast<int32_t>(length);
}

} // namespace

double MParseDouble(const char* text) noexcept
{
    if (!text)
        return 0;
    return strtod_l(text, nullptr, CLocale());
}

int32_t MFormatFixed(char* text, size_t size, double value, int32_t precision) noexcept
{
    return Format(text, size, value, std::chars_format::fixed, precision);
}

int32_t MFormatGeneral(char* text, size_t size, double value, int32_t precision) noexcept
{
    return Format(text, size, value, std::chars_format::general, precision);
}

int32_t MFormatDouble(char* text, size_t size, double value, int32_t digits) noexcept
{
    if (digits < 0)
        digits = 0;
    if (digits > 99)
        digits = 99;
    // For example, 3 digits of 2.5 give "2.500", while 12 digits give "2.5".
    if (digits < 10)
        return MFormatFixed(text, size, value, digits);
    return MFormatGeneral(text, size, value, digits);
}

int32_t MFormatPrintf(char* text, size_t size, const char* format, va_list arguments) noexcept
{
    // uselocale changes only this thread's locale, so other threads are not
    // disturbed.
    const locale_t previous = uselocale(CLocale());
    const int written = std::vsnprintf(text, size, format, arguments);
    uselocale(previous);
    return written;
}
