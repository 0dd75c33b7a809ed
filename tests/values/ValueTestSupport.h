#pragma once
// Small helpers shared by the value tests.

#include "core/MString.h"
#include "io/MXMLItem.h"

#include <string>

inline std::string NarrowText(const MString& text)
{
    std::string out;
    for (int32_t i = 0; i < text.GetLength(); ++i)
        out += static_cast<char>(text.GetChar(i) & 0xFF);
    return out;
}

// An element with the given attributes, as a GUI description holds them.
inline void SetAttributes(MXMLItem& item, std::initializer_list<std::pair<const char*, const char*>> attributes)
{
    for (const auto& [name, value] : attributes)
        item.SetAttribute(name, value);
}
