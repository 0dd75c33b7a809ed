#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

// Number texts that read and write '.' as the decimal point whatever locale
// the host process has set.

// Like atof in the C locale: leading blanks, optional sign, digits with '.',
// optional exponent; 0 when the text starts with no number.
double MParseDouble(const char* text) noexcept;

// printf's "%.<precision>f" and "%.<precision>g" in the C locale, precision
// clamped to 0-99. They write a zero-terminated text (cut to size - 1
// characters) and return its length.
int32_t MFormatFixed(char* text, size_t size, double value, int32_t precision) noexcept;
int32_t MFormatGeneral(char* text, size_t size, double value, int32_t precision) noexcept;

// The framework's double text: below 10 digits that many digits after the
// point ("%.0Nf"), from 10 up that many significant digits ("%.0NNg");
// digits are clamped to 0-99.
int32_t MFormatDouble(char* text, size_t size, double value, int32_t digits) noexcept;

// vsnprintf in the C locale; returns what vsnprintf returns.
int32_t MFormatPrintf(char* text, size_t size, const char* format, va_list arguments) noexcept;
