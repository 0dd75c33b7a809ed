#pragma once

// The host tools report their failures as MException, so the command line
// prints them as it prints every other error.

#include <string>

#include "core/MException.h"
#include "core/MString.h"

[[noreturn]] inline void Fail(const std::string& message)
{
    MThrowUntranslated(MString::From8Bit(message.data(), static_cast<int32_t>(message.size())));
}
