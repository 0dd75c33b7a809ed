#pragma once

// Shared by the name-table, sorted-array and dictionary tests: ASCII names,
// their case-folded keys for the std:: references, and random names.

#include <cctype>
#include <random>
#include <string>

#include "core/MString.h"

// The key the std:: references file a name under: 'A'-'Z' lowered, as
// CompareNoCase does for ASCII.
inline std::string Folded(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The owned UTF-16 copy of an 8-bit text, to use a name in the other width.
inline MString Wide(const std::string& text)
{
    return MString::From8Bit(text.data(), static_cast<int32_t>(text.size()));
}

inline std::string Ascii(const MString& text)
{
    std::string result;
    for (int32_t i = 0; i < text.GetLength(); ++i)
        result += static_cast<char>(text[i]);
    return result;
}

// Each letter upper-cased or kept at random.
inline std::string RandomCase(std::string text, std::mt19937& random)
{
    for (char& c : text)
        if (random() & 1)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// minLength to maxLength characters drawn from alphabet.
inline std::string RandomName(std::mt19937& random, const std::string& alphabet, int minLength, int maxLength)
{
    const int length = std::uniform_int_distribution<int>(minLength, maxLength)(random);
    std::string name;
    for (int i = 0; i < length; ++i)
        name += alphabet[std::uniform_int_distribution<size_t>(0, alphabet.size() - 1)(random)];
    return name;
}
