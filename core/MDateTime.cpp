/*
 * Converts calendar dates to and from a day count starting at 1 January of year 1, turns
 * date-times into seconds or microseconds, formats and parses them as text, and reads the platform
 * clock as local or UTC time. Day counts go through DaysBeforeYear and the cumulative month
 * tables; SetFromDays clamps to the years a 16-bit field holds and corrects its year estimate
 * against DaysBeforeYear before SetDayOfYear places month and day. The same patterns drive both
 * formatting and scanning.
 */
#include "core/MDateTime.h"

#include "core/MException.h"
#include "core/MStringFormatter.h"
#include "core/MStringScanner.h"
#include "platform/system/System.h"

#include <cmath>
#include <ctime>

namespace {

// Days before the first of each month.
constexpr int32_t kDaysBeforeMonth[2][12] = {
    {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334},
    {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335},
};

// These patterns also drive MStringScanner in ParseDate and ParseTime, so a change to one changes
// both the text written and the text read.
const char* const kDatePattern = "{0:04}-{1:02}-{2:02}";
const char* const kTimePattern = "{0:02}:{1:02}:{2:02}";
const char* const kTimePatternWithMicroseconds = "{0:02}:{1:02}:{2:02}.{3}";

// Years a 16-bit year field holds.
constexpr int32_t kFirstYear = -32768;
constexpr int32_t kLastYear = 32767;

const int32_t* MonthTable(int32_t year) noexcept
{
    // Row 1 is the leap-year table; IsLeapYear is false for year 0 and below, so those years use
    // the common table.
    return kDaysBeforeMonth[MDateTime::IsLeapYear(year) ? 1 : 0];
}

// Days from 1 January of year 1 to 1 January of the year (divisions toward
// zero, as the day count is defined).
constexpr int64_t DaysBeforeYear(int64_t year) noexcept
{
    // Year 1 gives 0; year 2000 gives 1999*365 + 499 - 19 + 4 = 730119.
    const int64_t previous = year - 1;
    return previous * 365 + previous / 4 - previous / 100 + previous / 400;
}

// Seconds since 1970 and the microseconds within that second, from the
// platform's wall clock.
struct ClockReading {
    std::time_t seconds;
    int32_t microseconds;
};

ClockReading ReadClock()
{
    // CFAbsoluteTimeGetCurrent counts seconds from 2001; adding kCFAbsoluteTimeIntervalSince1970
    // moves the origin to 1970.
    const double sinceEpoch = CFAbsoluteTimeGetCurrent() + kCFAbsoluteTimeIntervalSince1970;
    // Floor rather than truncation keeps the fraction non-negative for a clock before 1970.
    const double whole = std::floor(sinceEpoch);
    int32_t microseconds = static_cast<int32_t>((sinceEpoch - whole) * 1e6);
    // A fraction just under one can reach 1000000 after the multiplication; the clamp keeps the
    // value within the second.
    if (microseconds > 999999)
        microseconds = 999999;
    return {static_cast<std::time_t>(whole), microseconds};
}

MDateTime LocalTime(std::time_t seconds)
{
    // localtime_r: the shared buffer of localtime would race with any other
    // thread asking for the time.
    std::tm broken{};
    localtime_r(&seconds, &broken);
    MDateTime now;
    now.time.hours = static_cast<uint8_t>(broken.tm_hour);
    now.time.minutes = static_cast<uint8_t>(broken.tm_min);
    now.time.seconds = static_cast<uint8_t>(broken.tm_sec);
    // std::tm has no sub-second field; GetCurrentWithMicroseconds fills it afterwards.
    now.time.microseconds = 0;
    // tm_year counts from 1900 and tm_mon from 0.
    now.date.year = static_cast<int16_t>(1900 + broken.tm_year);
    now.date.month = static_cast<uint8_t>(broken.tm_mon + 1);
    now.date.day = static_cast<uint8_t>(broken.tm_mday);
    return now;
}

}  // namespace

bool MDateTime::IsLeapYear(int32_t year) noexcept
{
    // Years 0 and below are never leap years here.
    return year > 0 && year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int64_t MDateTime::DayCount(const Date& date) noexcept
{
    // 1 March 2000 gives 730119 + 60 = 730179.
    return DaysBeforeYear(date.year) + DayOfYear(date);
}

int32_t MDateTime::DayOfYear(const Date& date) noexcept
{
    int32_t monthIndex = date.month - 1;
    // An out-of-range month is clamped to January or December rather than indexing outside the
    // table; the day is not checked.
    if (monthIndex > 11)
        monthIndex = 11;
    if (monthIndex < 0)
        monthIndex = 0;
    return MonthTable(date.year)[monthIndex] + date.day - 1;
}

void MDateTime::SetDayOfYear(Date& date, int32_t dayOfYear) noexcept
{
    const int32_t* table = MonthTable(date.year);
    // Since no month has more than 31 days, dayOfYear / 31 + 1 is at or before the right month,
    // and the loop steps forward: day 59 of a leap year starts at month 2, table[2] = 60 is above
    // 59, so it is February, day 59 + 1 - 31 = 29.
    int32_t month = dayOfYear < -30 ? 1 : dayOfYear / 31 + 1;
    // A day beyond the year would index past December.
    if (month > 12)
        month = 12;
    while (month < 12 && table[month] <= dayOfYear)
        ++month;
    date.month = static_cast<uint8_t>(month);
    date.day = static_cast<uint8_t>(int64_t(dayOfYear) + 1 - table[month - 1]);
}

void MDateTime::SetFromDays(Date& date, int64_t days) noexcept
{
    // The count is clamped to 1 January -32768 through 31 December 32767, so the year found always
    // fits the int16_t field.
    const int64_t first = DaysBeforeYear(kFirstYear);
    const int64_t last = DaysBeforeYear(int64_t(kLastYear) + 1) - 1;
    if (days < first)
        days = first;
    if (days > last)
        days = last;

    // An estimate that is exact from 1509 to 3015 and off by one year at a
    // few year boundaries outside; the year is then moved onto the day.
    const int64_t y0 = days / 365;
    const int64_t adjusted = days - (y0 - 1) / 4 + (y0 - 1) / 100 - (y0 - 1) / 400;
    // For 730179: y0 = 2000, adjusted = 730179 - 499 + 19 - 4 = 729695, so the estimate is 1999 +
    // 1 = 2000, already right.
    int64_t year = adjusted / 365 + 1;
    if (year < kFirstYear)
        year = kFirstYear;
    if (year > kLastYear)
        year = kLastYear;
    // The two loops move the year until DaysBeforeYear(year) <= days < DaysBeforeYear(year + 1),
    // stopping at the year limits.
    while (year > kFirstYear && days < DaysBeforeYear(year))
        --year;
    while (year < kLastYear && days >= DaysBeforeYear(year + 1))
        ++year;

    date.year = static_cast<int16_t>(year);
    SetDayOfYear(date, static_cast<int32_t>(days - DaysBeforeYear(year)));
}

void MDateTime::SetFromYearAndDays(Date& date, int64_t days, int32_t year) noexcept
{
    // Clamped so that the sum cannot overflow; SetFromDays clamps further.
    constexpr int64_t kLimit = int64_t(1) << 40;
    if (days > kLimit)
        days = kLimit;
    if (days < -kLimit)
        days = -kLimit;
    // Year 1970 with 0 days is day 719162, 1 January 1970.
    SetFromDays(date, DaysBeforeYear(year) + days);
}

int64_t MDateTime::ToSeconds() const noexcept
{
    // Seconds from midnight of 1 January of year 1; microseconds are dropped.
    return DayCount(date) * 86400 + time.hours * 3600 + time.minutes * 60 + time.seconds;
}

int64_t MDateTime::ToMicroseconds() const noexcept
{
    // The day count is multiplied in 64 bits; the time of day is summed in int and widened before
    // the multiplication by a million.
    return DayCount(date) * 86400000000LL +
           int64_t(time.hours * 3600 + time.minutes * 60 + time.seconds) * 1000000 + time.microseconds;
}

MString MDateTime::DateToText(const Date& date)
{
    return MStringFormatter::Format(kDatePattern, date.year, date.month, date.day);
}

MString MDateTime::TimeToText(const Time& time, bool withMicroseconds)
{
    if (withMicroseconds)
        return MStringFormatter::Format(kTimePatternWithMicroseconds, time.hours, time.minutes, time.seconds,
                                        time.microseconds);
    return MStringFormatter::Format(kTimePattern, time.hours, time.minutes, time.seconds);
}

MString MDateTime::ToString() const
{
    MString text = DateToText(date);
    text += u' ';
    text += TimeToText(time, false);
    return text;
}

MDateTime::Date MDateTime::ParseDate(const MString& text)
{
    // The scanner reads into locals that start from a default Date's fields; the year passes
    // through unsigned short and is cast back to int16_t.
    const Date start;
    unsigned short year = static_cast<unsigned short>(start.year);
    unsigned char month = start.month;
    unsigned char day = start.day;
    MStringScanner(kDatePattern, text) >> year >> month >> day;
    Date date;
    date.year = static_cast<int16_t>(year);
    date.month = month;
    date.day = day;
    return date;
}

MDateTime::Time MDateTime::ParseTime(const MString& text)
{
    Time time;
    int microseconds = 0;
    MStringScanner(kTimePatternWithMicroseconds, text) >> time.hours >> time.minutes >> time.seconds >>
        microseconds;
    time.microseconds = microseconds;
    return time;
}

MDateTime MDateTime::Parse(const MString& text)
{
    // Only the start is trimmed: "2013-05-01 " is a date with an empty time.
    MString trimmed(text);
    trimmed.TrimLeft();
    // The first blank after the trimmed start separates date from time; text without a blank
    // throws.
    const int32_t blank = trimmed.FindChar(u' ');
    if (blank < 0)
        MThrowUntranslated("Invalid datetime format.");
    MDateTime parsed;
    parsed.date = ParseDate(trimmed.Mid(0, blank));
    // Everything after that blank, any further blanks included, goes to ParseTime.
    parsed.time = ParseTime(trimmed.Mid(blank + 1, trimmed.GetLength() - blank - 1));
    return parsed;
}

MDateTime MDateTime::GetCurrent()
{
    // Local time here has whole seconds; microseconds stay 0.
    return LocalTime(ReadClock().seconds);
}

MDateTime MDateTime::GetCurrentWithMicroseconds()
{
    const ClockReading reading = ReadClock();
    MDateTime now = LocalTime(reading.seconds);
    now.time.microseconds = reading.microseconds;
    return now;
}

MDateTime MDateTime::GetCurrentUTC()
{
    const int64_t seconds = ReadClock().seconds;
    // Floor division, so a clock before 1970 still gives a valid time of day.
    int64_t days = seconds / 86400;
    if (seconds % 86400 < 0)
        --days;
    const int64_t rest = seconds - days * 86400;
    MDateTime now;
    now.time.hours = static_cast<uint8_t>(rest / 3600);
    now.time.minutes = static_cast<uint8_t>(rest / 60 % 60);
    now.time.seconds = static_cast<uint8_t>(rest % 60);
    now.time.microseconds = 0;
    // The days are counted from 1 January 1970, so year 1970 anchors them.
    SetFromYearAndDays(now.date, days, 1970);
    return now;
}
