#pragma once

// Texts between the tests' std::string and MString.

#include <string>

#include "core/MBuffer.h"
#include "core/MString.h"

namespace graphics_test {

inline std::string Text(const MString& text)
{
    const MCHARBuffer bytes = text.ToUTF8(false);
    return std::string(bytes.GetBytes() ? bytes.GetBytes() : "", size_t(bytes.GetSize()));
}

// An owned MString of an ASCII text (a path, a family name).
inline MString Owned(const std::string& text)
{
    MString result;
    result.CopyFrom8Bit(text.c_str());
    return result;
}

}  // namespace graphics_test
