// Date-time texts come from files (cache entries, presets, logs): any text
// must either parse or throw MException "Invalid datetime format.", and what
// parses must survive the trip through its own text form.
//
// Input: one mode byte, then the text. Mode bit 0: the text is UTF-8 read
// into an owned string rather than a borrowed 8-bit text.

#include "core/MBuffer.h"
#include "core/MDateTime.h"
#include "core/MException.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

bool IsCalendarDate(const MDateTime::Date& date)
{
    static const int kMonthDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (date.year < 1 || date.month < 1 || date.month > 12 || date.day < 1)
        return false;
    if (date.month == 2 && !MDateTime::IsLeapYear(date.year))
        return date.day <= 28;
    return date.day <= kMonthDays[date.month - 1];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t mode = data[0];
    // Borrowed texts must outlive the string and end with a zero byte.
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    MString text;
    if (mode & 1) {
        MCHARBuffer buffer;
        buffer.CopyFrom(bytes.data(), static_cast<int32_t>(bytes.size()));
        text.AssignFromUTF8(buffer);
    } else {
        text = MString(bytes.c_str());
    }

    MDateTime parsed;
    try {
        parsed = MDateTime::Parse(text);
    } catch (const MException& exception) {
        // Only a text without a blank after its leading blanks is refused.
        Check(exception.GetMessage() == MString("Invalid datetime format."));
        MString trimmed(text);
        trimmed.TrimLeft();
        Check(trimmed.FindChar(u' ') < 0);
        return 0;
    }

    // Calendar dates survive the day count.
    if (IsCalendarDate(parsed.date)) {
        MDateTime::Date back;
        MDateTime::SetFromDays(back, MDateTime::DayCount(parsed.date));
        Check(back == parsed.date);
        Check(MDateTime::DayOfYear(parsed.date) >= 0 && MDateTime::DayOfYear(parsed.date) < 366);
    } else {
        // Out-of-range fields go through the formulas without failing.
        MDateTime::Date back;
        MDateTime::SetFromDays(back, MDateTime::DayCount(parsed.date));
        MDateTime::SetDayOfYear(back, MDateTime::DayOfYear(parsed.date));
    }
    (void)parsed.ToSeconds();
    (void)parsed.ToMicroseconds();

    // The text form reads back as the same date-time, microseconds aside. A
    // negative year (a 16-bit wrap of a long number) has no text form: its
    // "-" reads as the date's separator.
    if (parsed.date.year < 0)
        return 0;
    MDateTime expected = parsed;
    expected.time.microseconds = 0;
    Check(MDateTime::Parse(parsed.ToString()) == expected);
    MString withMicroseconds = MDateTime::DateToText(parsed.date);
    withMicroseconds += u' ';
    withMicroseconds += MDateTime::TimeToText(parsed.time, true);
    Check(MDateTime::Parse(withMicroseconds) == parsed);

    return 0;
}
