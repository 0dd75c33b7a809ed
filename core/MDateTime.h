#pragma once

#include "core/MString.h"

#include <cstdint>

// A calendar date and clock time, local or universal, with microseconds. The
// calendar is the Gregorian one for all years (proleptic); day 0 of the day
// count is 1 January of year 1. Years of 0 or less count as common years.
//
// Text form, for files and logs: "2013-05-01 14:03:27" (microseconds are
// written only by TimeToText when asked: "14:03:27.5" for 5 microseconds).
// Fields are not range-checked: a month 13 or a day 40 goes into the day
// count as the formulas give.
class MDateTime {
public:
    struct Time {
        uint8_t hours = 0;  // 0-23
        uint8_t minutes = 0;
        uint8_t seconds = 0;
        int32_t microseconds = 0;
        bool operator==(const Time&) const = default;
    };
    struct Date {
        int16_t year = 1980;  // the full year, such as 2013
        uint8_t month = 1;    // 1-12
        uint8_t day = 1;      // 1-31
        bool operator==(const Date&) const = default;
    };

    Time time;
    Date date;

    bool operator==(const MDateTime&) const = default;

    // Local time now, microseconds 0.
    static MDateTime GetCurrent();
    // Universal time now, microseconds 0.
    static MDateTime GetCurrentUTC();
    // Local time now with the clock's microseconds (the random seeds).
    static MDateTime GetCurrentWithMicroseconds();

    // days * 86400 + hours * 3600 + minutes * 60 + seconds; microseconds are
    // ignored.
    int64_t ToSeconds() const noexcept;
    int64_t ToMicroseconds() const noexcept;
    // Date text, " ", time text without microseconds.
    MString ToString() const;

    // "{0:04}-{1:02}-{2:02}" (year, month, day).
    static MString DateToText(const Date& date);
    // "{0:02}:{1:02}:{2:02}", with microseconds "{0:02}:{1:02}:{2:02}.{3}".
    static MString TimeToText(const Time& time, bool withMicroseconds);

    // The date text before the first blank and the time text after it. Throws
    // MException "Invalid datetime format." when there is no blank (an empty
    // text included); malformed numbers never throw.
    static MDateTime Parse(const MString& text);
    // From 1980-01-01, the fields the text supplies ("2013-05-01").
    static Date ParseDate(const MString& text);
    // From 00:00:00.0, the fields the text supplies ("14:03:27.123456").
    static Time ParseTime(const MString& text);

    static bool IsLeapYear(int32_t year) noexcept;
    // Days from 1 January of year 1 to the date.
    static int64_t DayCount(const Date& date) noexcept;
    // 0 for 1 January.
    static int32_t DayOfYear(const Date& date) noexcept;
    // Sets month and day from a day of the date's own year (0 = 1 January).
    static void SetDayOfYear(Date& date, int32_t dayOfYear) noexcept;
    // Sets the date from a day count; exact for years 1 to 32767. Counts
    // beyond what a 16-bit year holds are clamped to it.
    static void SetFromDays(Date& date, int64_t days) noexcept;
    // The date that lies days after 1 January of the year (days may exceed a
    // year).
    static void SetFromYearAndDays(Date& date, int64_t days, int32_t year) noexcept;
};
