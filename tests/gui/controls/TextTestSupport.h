#pragma once
// Texts of the controls' tests as UTF-8, for readable comparisons.

#include <string>

#include "core/MBuffer.h"
#include "core/MString.h"

namespace gui_test {

inline std::string Utf8(const MString& text)
{
    const MCHARBuffer bytes = text.ToUTF8(false);
    return std::string(bytes.GetPointer() ? bytes.GetPointer() : "", size_t(bytes.GetCount()));
}

}  // namespace gui_test
