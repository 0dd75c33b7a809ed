#pragma once
// Shared by the dialog tests: UTF-8 text (paths, typed names) as an MString.

#include <string>

#include "core/MBuffer.h"
#include "core/MString.h"

namespace dialog_test {

inline MString FromUTF8(const std::string& bytes)
{
    MCHARBuffer buffer;
    buffer.CopyFrom(bytes.data(), int32_t(bytes.size()));
    MString text;
    text.AssignFromUTF8(buffer);
    return text;
}

}  // namespace dialog_test
