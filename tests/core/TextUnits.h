#pragma once
// Conversions between the text type and standard strings, so that tests can
// compare texts and bytes with gtest's own printing.
#include "core/MBuffer.h"
#include "core/MString.h"

#include <string>

inline std::u16string Units(const MString& text)
{
    std::u16string units;
    for (int32_t i = 0; i < text.GetLength(); ++i)
        units.push_back(text.GetChar(i));
    return units;
}

inline MString Text(const std::u16string& units)
{
    return MString(units.data(), int32_t(units.size()));
}

inline std::string Bytes(const MCHARBuffer& buffer)
{
    return std::string(buffer.GetBytes() ? buffer.GetBytes() : "", std::size_t(buffer.GetSize()));
}

inline MCHARBuffer Buffer(const std::string& bytes)
{
    MCHARBuffer buffer;
    buffer.CopyFrom(bytes.data(), int32_t(bytes.size()));
    return buffer;
}
