// Formatting patterns come from translations and XML: any pattern must either
// parse or throw MException, and any sequence of arguments must keep the
// insert positions inside the text.
//
// Input: one mode byte (bit 0: the pattern is UTF-16 little-endian, else
// 8-bit), the pattern up to the first 0 byte (pair of 0 bytes in UTF-16),
// then one byte per argument choosing its kind and value (the first also
// picks the number for the one-number shortcut).

#include "core/MException.h"
#include "core/MStringFormatter.h"

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

namespace {

// Eleven values, indexed with % 11 below, so the count and the modulo must change together; they
// include signed zero, the smallest subnormal, the most negative finite value, infinity and NaN.
const double kReals[] = {0.0, -0.0, 0.5, -1.5, 2.5, 1e-21, 1e300, -DBL_MAX, 5e-324,
                         std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()};
// Six values, indexed with % 6; case 2 of SupplyArgument casts them to unsigned, so -1 and
// INT64_MIN become very large unsigned numbers.
const long long kIntegers[] = {0, 1, -1, 255, INT64_MAX, INT64_MIN};

// Traps rather than returning, so the fuzzer reports any broken expectation as a crash.
void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

// Every entry of the slot array is checked, not only the first slotCount; a position of -1 passes,
// as does any offset up to the text length itself.
void CheckPositions(const MStringFormatter& formatter)
{
    const MStringFormatterData& record = *formatter.GetData();
    Check(record.slotCount >= 0 && record.slotCount <= MStringFormatterData::kSlotCount);
    for (const MStringFormatterData::Slot& slot : record.slots) {
        Check(slot.position >= -1 && slot.position <= record.text.GetLength());
        Check(slot.width <= MStringFormatterData::kMaximumWidth);
        Check(slot.precision >= 0 && slot.precision <= 99);
    }
}

// Sets used to the bytes consumed, including the terminator when one is present. For 16-bit input
// the bytes 61 00 00 00 give the pattern "a" with used = 4; an odd trailing byte is never read.
MString ReadPattern(const uint8_t* data, size_t size, bool sixteenBit, size_t& used)
{
    if (!sixteenBit) {
        used = 0;
        while (used < size && data[used] != 0)
            ++used;
        MString pattern = MString::From8Bit(reinterpret_cast<const char*>(data), static_cast<int32_t>(used));
        if (used < size)
            ++used;
        return pattern;
    }
    std::u16string units;
    used = 0;
    while (used + 1 < size) {
        const char16_t unit = static_cast<char16_t>(data[used] | data[used + 1] << 8);
        used += 2;
        if (unit == 0)
            break;
        units += unit;
    }
    return MString(units.data(), static_cast<int32_t>(units.size()));
}

// choice % 6 picks the kind of argument and choice / 6 picks its value.
void SupplyArgument(MStringFormatter& formatter, uint8_t choice)
{
    const int32_t before = formatter.GetText().GetLength();
    switch (choice % 6) {
    case 0: {
        static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz{}0123456789{0}";
        // choice / 6 is at most 42 and the cap keeps it to 40, within the 41 characters of
        // kLetters, whose braces look like pattern syntax.
        const int32_t length = choice / 6;
        MString text;
        text.Append(kLetters, length < 40 ? length : 40);
        formatter.AddArgument(text);
        const int32_t grown = formatter.GetText().GetLength() - before;
        // A text argument must either leave the text unchanged or grow it by exactly its own
        // length.
        Check(grown == 0 || grown == text.GetLength());
        break;
    }
    case 1:
        formatter << kIntegers[(choice / 6) % 6];
        break;
    case 2:
        formatter << static_cast<unsigned long long>(kIntegers[(choice / 6) % 6]);
        break;
    case 3:
        formatter << kReals[(choice / 6) % 11];
        break;
    case 4:
        // The first argument runs from -10 to 32; for example, choice 46 gives AddDouble(-3, 0.5),
        // because 46 / 6 = 7 and 46 % 11 = 2.
        formatter.AddDouble(choice / 6 - 10, kReals[choice % 11]);
        break;
    default:
        // The high bit chooses between 8-bit bytes outside ASCII and a null character pointer.
        formatter << (choice & 0x80 ? "\xe9t\xe9" : nullptr);
        break;
    }
    // No kind of argument may shorten the text.
    Check(formatter.GetText().GetLength() >= before);
}

// The one-number shortcut gives the parser's text, or throws where it throws.
template <typename Number>
void CheckOneNumberShortcut(const MString& pattern, Number value)
{
    MString general;
    bool generalThrew = false;
    try {
        MStringFormatter formatter(pattern);
        formatter << value;
        general = formatter.GetText();
    } catch (const MException&) {
        generalThrew = true;
    }
    try {
        const MString shortcut = MStringFormatter::FormatNumber(pattern, value);
        // The shortcut must throw exactly when the general path throws, and otherwise give the
        // same text.
        Check(!generalThrew && shortcut == general);
    } catch (const MException&) {
        Check(generalThrew);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Without a mode byte there is nothing to read.
    if (size == 0)
        return 0;
    const uint8_t mode = data[0];
    size_t used = 0;
    const MString pattern = ReadPattern(data + 1, size - 1, (mode & 1) != 0, used);
    // Arguments start right after the pattern and its terminator, so they may be empty.
    const uint8_t* arguments = data + 1 + used;
    const size_t argumentCount = size - 1 - used;
    try {
        MStringFormatter formatter(pattern);
        CheckPositions(formatter);
        // At most 40 arguments are supplied, whatever the input length.
        for (size_t index = 0; index < argumentCount && index < 40; ++index) {
            SupplyArgument(formatter, arguments[index]);
            CheckPositions(formatter);
        }
    } catch (const MException& exception) {
        // An exception from parsing or formatting must carry code 0 and a message.
        Check(exception.GetCode() == 0 && !exception.GetMessage().IsEmpty());
    }
    if (argumentCount >= 1) {
        // The same first argument byte picks both numbers for the shortcut comparison.
        CheckOneNumberShortcut(pattern, kReals[arguments[0] % 11]);
        CheckOneNumberShortcut(pattern, kIntegers[arguments[0] % 6]);
    }
    // The value texts take any double.
    if (argumentCount >= 8) {
        // The first eight argument bytes are reused as the raw bits of a double and of a long
        // long, so NaN payloads and extreme values reach the value formatters; their results are
        // discarded.
        double value;
        std::memcpy(&value, arguments, sizeof value);
        FormatMilliseconds(value);
        FormatPercent(value);
        long long seconds;
        std::memcpy(&seconds, arguments, sizeof seconds);
        FormatDuration(seconds);
    }
    return 0;
}
