#pragma once
// UTF-8 bytes as a text and back, for tests that name paths and compare texts.

#include <string>

#include "core/MBuffer.h"
#include "core/MString.h"

// The text of UTF-8 bytes (copied: the text outlives the bytes).
inline MString FromUTF8(const std::string& bytes)
{
    MCHARBuffer buffer;
    buffer.CopyFrom(bytes.data(), int32_t(bytes.size()));
    MString text;
    text.AssignFromUTF8(buffer);
    return text;
}

inline std::string ToUTF8(const MString& text)
{
    const MCHARBuffer bytes = text.ToUTF8(false);
    return std::string(bytes.GetBytes() ? bytes.GetBytes() : "", size_t(bytes.GetSize()));
}
