#pragma once

// Shared by the text tests: readable units and gtest printing of MString.

#include "core/MString.h"
#include "tests/core/TextUnits.h"

#include <ostream>
#include <string>

// Prints ASCII as itself and any other unit as \uXXXX.
inline void PrintTo(const MString& text, std::ostream* out)
{
    static const char hex[] = "0123456789ABCDEF";
    *out << '"';
    for (char16_t unit : Units(text)) {
        if (unit >= 32 && unit < 127)
            *out << static_cast<char>(unit);
        else
            *out << "\\u" << hex[unit >> 12] << hex[(unit >> 8) & 15] << hex[(unit >> 4) & 15] << hex[unit & 15];
    }
    *out << '"';
}
