#pragma once
// Shared by the dialog tests: UTF-8 text (paths, typed names) as an MString.

#include "tests/support/Utf8Text.h"

namespace dialog_test {

using ::FromUTF8;

}  // namespace dialog_test
