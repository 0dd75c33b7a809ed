// The scanner reads typed values and file texts: any pattern must either
// match or throw MException, any input must be read without reading outside
// it, and reads must stop where matching stopped.
//
// Input: one mode byte, the pattern as 8-bit text up to the first line feed,
// then the input text. Mode bit 0: the pattern is an owned copy rather than a
// borrowed literal; bit 1: the input is UTF-8 rather than 8-bit; the higher
// bits choose the order of the read types.

#include "core/MBuffer.h"
#include "core/MException.h"
#include "core/MStringScanner.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

int32_t CountOf(const MString& text, char16_t unit)
{
    int32_t count = 0;
    for (int32_t index = 0; index < text.GetLength(); ++index)
        count += text[index] == unit;
    return count;
}

// One read of the type the choice names; true when it stored a value.
bool Read(MStringScanner& scanner, int choice)
{
    constexpr long long kUntouched = 0x5A5A5A;
    switch (choice % 6) {
    case 0: {
        long long value = kUntouched;
        scanner >> value;
        return value != kUntouched;
    }
    case 1: {
        int value = kUntouched;
        scanner >> value;
        return value != kUntouched;
    }
    case 2: {
        unsigned short value = 0x5A5A;
        scanner >> value;
        return value != 0x5A5A;
    }
    case 3: {
        unsigned char value = 0x5A;
        scanner >> value;
        return value != 0x5A;
    }
    case 4: {
        double value = kUntouched;
        scanner >> value;
        return value != kUntouched;
    }
    default: {
        float value = kUntouched;
        scanner >> value;
        return value != kUntouched;
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t mode = data[0];
    const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const size_t lineEnd = rest.find('\n');
    const std::string patternBytes = rest.substr(0, lineEnd);
    const std::string inputBytes = lineEnd == std::string::npos ? std::string() : rest.substr(lineEnd + 1);

    // A borrowed text ends at its first 0 byte; the owned copy keeps them.
    const MString pattern = (mode & 1) ? MString::From8Bit(patternBytes.data(), static_cast<int32_t>(patternBytes.size()))
                                       : MString(patternBytes.c_str());
    MString input;
    if (mode & 2) {
        MCHARBuffer buffer;
        buffer.SetBorrowed(inputBytes.data(), static_cast<int32_t>(inputBytes.size()), true);
        input.AssignFromUTF8(buffer);
    } else {
        input = MString(inputBytes.c_str());
    }

    try {
        MStringScanner scanner(pattern, input);
        const int32_t matched = scanner.GetCount();
        Check(matched >= 0 && matched <= CountOf(pattern, u'{'));
        Check(scanner.GetSlotCount() >= 0 && scanner.GetSlotCount() <= kFormatPlaceholderCount);
        for (int32_t number = 0; number < kFormatPlaceholderCount; ++number)
            Check(scanner.GetCapture(number).GetLength() <= input.GetLength());

        int32_t delivered = 0;
        for (int read = 0; read < 36; ++read) {
            if (Read(scanner, (mode >> 2) + read * 5))
                ++delivered;
        }
        Check(delivered <= matched && delivered <= kFormatPlaceholderCount);
        Check(scanner.GetCount() <= matched);
    } catch (const MException& exception) {
        Check(exception.GetCode() == 0 && !exception.GetMessage().IsEmpty());
    }

    const std::pair<int, int> pair = ScanIntPair(input);
    (void)pair;
    return 0;
}
