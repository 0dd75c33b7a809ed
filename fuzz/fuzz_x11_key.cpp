// The keys an X server sends: a keysym and the UTF-8 text the input method
// typed become the view rules' platform character. Any input gives a
// Unicode scalar value (or nothing) and a keypad code only for keypad keys.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/x11/X11Display.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    uint32_t keysym = 0;
    std::memcpy(&keysym, data, 4);
    const std::string text(reinterpret_cast<const char*>(data + 4), size - 4);
    uint32_t character = 0;
    int32_t hardwareKey = 0;
    X11Display::TranslateKey(keysym, text, character, hardwareKey);
    const bool scalar = character <= 0x10FFFF && !(character >= 0xD800 && character <= 0xDFFF);
    const bool functionKey = character >= 0xF700 && character <= 0xF8FF;
    if (!scalar && !functionKey)
        std::abort();
    if (hardwareKey != -1 && (hardwareKey < 65 || hardwareKey > 92))
        std::abort();
    return 0;
}
