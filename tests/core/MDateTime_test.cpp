/*
 * Tests MDateTime's day arithmetic, text conversion, parsing and clock readings. Day counts, days
 * of the year and texts are compared with fixtures produced from Python's datetime and read from
 * the test-data directory. Hand-written cases then cover known dates, out-of-range fields and
 * clamping, the rules of Parse, and agreement of the current time with localtime_r and gmtime_r.
 * Day counts here start at zero, so 1 January of year 1 is day 0, one less than Python's ordinal.
 */
#include "core/MDateTime.h"

#include "core/MException.h"

#include "tests/core/MStringTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Date = MDateTime::Date;
using Time = MDateTime::Time;

std::string DateTimeNarrow(const MString& text)
{
    std::string narrow;
    // Each unit is cut to a char; the texts under test hold only ASCII digits and separators.
    for (char16_t unit : Units(text))
        narrow += static_cast<char>(unit);
    return narrow;
}

std::ifstream OpenFixture(const char* name)
{
    // KESTRUNE_TEST_DATA names the fixture directory. EXPECT_TRUE is used because gtest's ASSERT
    // macros work only in functions returning void. A missing file leaves a stream whose first
    // read fails, so the callers read nothing and their count checks fail.
    std::ifstream in(std::string(KESTRUNE_TEST_DATA) + "/" + name);
    EXPECT_TRUE(in.good()) << name;
    return in;
}

Date MakeDate(int year, int month, int day)
{
    Date date;
    date.year = static_cast<int16_t>(year);
    date.month = static_cast<uint8_t>(month);
    date.day = static_cast<uint8_t>(day);
    return date;
}

std::string DateString(const Date& date)
{
    char text[32];
    // A negative year prints with its sign, so -31073 becomes "-31073". Shorter years are
    // zero-padded to four digits, so year 0 is "0000".
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
    return text;
}

// One line of date_samples.txt (written by generate_date_fixtures.py from
// Python's datetime).
struct Sample {
    std::string dateText;
    std::string timeText;
    int32_t microseconds = 0;
    int64_t ordinal = 0;  // Python's toordinal(): 1 January of year 1 is 1
    // Zero-based: 1 January is 0, as DayOfYear reports it.
    int32_t dayOfYear = 0;
    MDateTime moment;
};

// Each fixture line holds five fields separated by blanks: the date as year-month-day, the time as
// hours:minutes:seconds, the microseconds, the ordinal and the day of the year. The date and time
// texts are kept for comparing formatted output and are also split into the moment's fields.
std::vector<Sample> ReadSamples()
{
    std::vector<Sample> samples;
    std::ifstream in = OpenFixture("date_samples.txt");
    std::string line;
    while (std::getline(in, line)) {
        Sample sample;
        std::istringstream fields(line);
        fields >> sample.dateText >> sample.timeText >> sample.microseconds >> sample.ordinal >> sample.dayOfYear;
        int year = 0, month = 0, day = 0, hours = 0, minutes = 0, seconds = 0;
        std::sscanf(sample.dateText.c_str(), "%d-%d-%d", &year, &month, &day);
        std::sscanf(sample.timeText.c_str(), "%d:%d:%d", &hours, &minutes, &seconds);
        sample.moment.date = MakeDate(year, month, day);
        sample.moment.time.hours = static_cast<uint8_t>(hours);
        sample.moment.time.minutes = static_cast<uint8_t>(minutes);
        sample.moment.time.seconds = static_cast<uint8_t>(seconds);
        sample.moment.time.microseconds = sample.microseconds;
        samples.push_back(sample);
    }
    return samples;
}

TEST(MDateTimeTest, DayCountsMatchPythonOrdinalsForEveryNewYear)
{
    std::ifstream in = OpenFixture("date_years.txt");
    int year = 0;
    int64_t ordinal = 0;
    int64_t previousOrdinal = -1;
    int years = 0;
    // Each line of date_years.txt gives a year and the ordinal of its 1 January. Successive
    // ordinals differ by the length of the earlier year, so a difference of 366 marks a leap year.
    while (in >> year >> ordinal) {
        ++years;
        const Date newYear = MakeDate(year, 1, 1);
        ASSERT_EQ(MDateTime::DayCount(newYear), ordinal - 1) << year;
        Date back;
        MDateTime::SetFromDays(back, ordinal - 1);
        ASSERT_EQ(DateString(back), DateString(newYear));
        if (previousOrdinal >= 0) {
            // The eve of the new year, and the kind of the year before.
            const Date eve = MakeDate(year - 1, 12, 31);
            ASSERT_EQ(MDateTime::DayCount(eve), ordinal - 2) << year - 1;
            MDateTime::SetFromDays(back, ordinal - 2);
            ASSERT_EQ(DateString(back), DateString(eve));
            ASSERT_EQ(MDateTime::IsLeapYear(year - 1), ordinal - previousOrdinal == 366) << year - 1;
        }
        previousOrdinal = ordinal;
    }
    // There is one line per year, so the fixture must cover exactly 9999 years.
    EXPECT_EQ(years, 9999);
}

TEST(MDateTimeTest, SamplesMatchPythonDatetime)
{
    const std::vector<Sample> samples = ReadSamples();
    ASSERT_GT(samples.size(), 3000u);
    // The day count of 1970-01-01 is 719162. It turns each sample's day count into one relative to
    // the Unix epoch.
    const int64_t unixEpochDays = MDateTime::DayCount(MakeDate(1970, 1, 1));
    for (const Sample& sample : samples) {
        const MDateTime& moment = sample.moment;
        const int64_t days = sample.ordinal - 1;
        const int64_t secondsOfDay = moment.time.hours * 3600 + moment.time.minutes * 60 + moment.time.seconds;
        SCOPED_TRACE(sample.dateText + " " + sample.timeText);

        ASSERT_EQ(MDateTime::DayCount(moment.date), days);
        ASSERT_EQ(MDateTime::DayOfYear(moment.date), sample.dayOfYear);
        // Seconds count from midnight of day 0, so 1970-01-01 00:00:00 gives 719162 * 86400 =
        // 62135596800.
        ASSERT_EQ(moment.ToSeconds(), days * 86400 + secondsOfDay);
        ASSERT_EQ(moment.ToMicroseconds(), (days * 86400 + secondsOfDay) * 1000000 + sample.microseconds);

        Date date;
        MDateTime::SetFromDays(date, days);
        ASSERT_EQ(DateString(date), sample.dateText);
        // The month and day are first set to other values, so the check shows that SetDayOfYear
        // overwrites both.
        date = MakeDate(moment.date.year, 7, 7);
        MDateTime::SetDayOfYear(date, sample.dayOfYear);
        ASSERT_EQ(DateString(date), sample.dateText);
        // SetFromYearAndDays takes a day offset from 1 January of the given year. The same date is
        // reached from 1970 with the epoch-relative count, and from its own year with the
        // zero-based day of the year.
        MDateTime::SetFromYearAndDays(date, days - unixEpochDays, 1970);
        ASSERT_EQ(DateString(date), sample.dateText);
        MDateTime::SetFromYearAndDays(date, sample.dayOfYear, moment.date.year);
        ASSERT_EQ(DateString(date), sample.dateText);

        ASSERT_EQ(DateTimeNarrow(MDateTime::DateToText(moment.date)), sample.dateText);
        ASSERT_EQ(DateTimeNarrow(MDateTime::TimeToText(moment.time, false)), sample.timeText);
        // The microseconds are appended without zero padding, so 45 microseconds give ".45".
        ASSERT_EQ(DateTimeNarrow(MDateTime::TimeToText(moment.time, true)),
                  sample.timeText + "." + std::to_string(sample.microseconds));
        ASSERT_EQ(DateTimeNarrow(moment.ToString()), sample.dateText + " " + sample.timeText);

        MString text;
        text.CopyFrom8Bit((sample.dateText + " " + sample.timeText + "." + std::to_string(sample.microseconds)).c_str());
        ASSERT_EQ(MDateTime::Parse(text), moment);
        MDateTime withoutMicroseconds = moment;
        withoutMicroseconds.time.microseconds = 0;
        // ToString carries no microseconds, so parsing it back gives the moment with microseconds
        // set to zero.
        ASSERT_EQ(MDateTime::Parse(moment.ToString()), withoutMicroseconds);
    }
}

TEST(MDateTimeTest, KnownDays)
{
    struct Case {
        int year, month, day;
        int64_t dayCount;
        int32_t dayOfYear;
    };
    // 2000-03-01 is day 60 because 2000 is a leap year. 1900-03-01 is day 59, since 1900 is a
    // century year not divisible by 400 and so is not leap. 1600-02-29 exists because 1600 is
    // divisible by 400.
    const Case cases[] = {
        // Day counts from Python: date(y, m, d).toordinal() - 1.
        {1, 1, 1, 0, 0},
        {1970, 1, 1, 719162, 0},
        {2000, 3, 1, 730179, 60},
        {1900, 3, 1, 693654, 59},
        {2013, 12, 31, 735232, 364},
        {1600, 2, 29, 584081, 59},
        {2000, 12, 31, 730484, 365},
        {2400, 12, 31, 876581, 365},
    };
    for (const Case& c : cases) {
        const Date date = MakeDate(c.year, c.month, c.day);
        EXPECT_EQ(MDateTime::DayCount(date), c.dayCount) << DateString(date);
        EXPECT_EQ(MDateTime::DayOfYear(date), c.dayOfYear) << DateString(date);
    }
    MDateTime epoch;
    epoch.date = MakeDate(1970, 1, 1);
    // Epoch seconds count from year 1, not from 1970: 719162 days of 86400 seconds each.
    EXPECT_EQ(epoch.ToSeconds(), int64_t(719162) * 86400);
}

TEST(MDateTimeTest, SetFromDaysIsExactWhereTheQuickEstimateIsNot)
{
    // 31 December of 132 and 1508 and 1 January of 3016 sit at the edges of
    // the year estimate.
    const Date dates[] = {MakeDate(132, 12, 31), MakeDate(1508, 12, 31), MakeDate(3016, 1, 1),
                          MakeDate(3016, 12, 31), MakeDate(32767, 12, 31), MakeDate(1, 12, 31)};
    // 32767-12-31 is the last day a 16-bit year can hold, and year 1 is the first. Each date must
    // come back unchanged through its day count.
    for (const Date& expected : dates) {
        Date date;
        MDateTime::SetFromDays(date, MDateTime::DayCount(expected));
        EXPECT_EQ(DateString(date), DateString(expected));
    }
}

TEST(MDateTimeTest, OutOfRangeFieldsGoThroughTheFormulas)
{
    // Month 13 counts as December, month 0 as January; days are not checked.
    EXPECT_EQ(MDateTime::DayOfYear(MakeDate(2013, 13, 1)), 334);
    EXPECT_EQ(MDateTime::DayOfYear(MakeDate(2013, 0, 5)), 4);
    // February 40 of 2013 gives 31 + 39 = 70, and day 70 is 12 March, so DayCount agrees with that
    // date. Month 13 above gives 334, the day of 1 December, which is the sum of the lengths of
    // January to November.
    EXPECT_EQ(MDateTime::DayOfYear(MakeDate(2013, 2, 40)), 70);
    EXPECT_EQ(MDateTime::DayCount(MakeDate(2013, 2, 40)), MDateTime::DayCount(MakeDate(2013, 3, 12)));

    // A day of the year beyond its end stays in December.
    struct Case {
        int32_t dayOfYear;
        int month;
        int day;
    };
    // In 2013, 1 December is day 334. Day 365 is 31 days past it, which gives December 32, and day
    // 400 gives December 67. Day -1 gives January 0. Day -31 gives -30, which wraps in the 8-bit
    // day to 226.
    const Case cases[] = {{365, 12, 32}, {400, 12, 67}, {-1, 1, 0}, {-31, 1, 226}};
    for (const Case& c : cases) {
        Date date = MakeDate(2013, 1, 1);
        MDateTime::SetDayOfYear(date, c.dayOfYear);
        EXPECT_EQ(date.month, c.month) << c.dayOfYear;
        EXPECT_EQ(date.day, c.day) << c.dayOfYear;
    }
    Date date;
    // Even the extremes of int32_t land in December and January.
    MDateTime::SetDayOfYear(date, INT32_MAX);
    EXPECT_EQ(date.month, 12);
    MDateTime::SetDayOfYear(date, INT32_MIN);
    EXPECT_EQ(date.month, 1);

    // Counts beyond a 16-bit year are clamped to it.
    MDateTime::SetFromDays(date, INT64_MAX);
    // INT64_MAX clamps to the last day of year 32767, and INT64_MIN clamps to year -32768: these
    // are the int16_t limits.
    EXPECT_EQ(DateString(date), "32767-12-31");
    MDateTime::SetFromDays(date, INT64_MIN);
    EXPECT_EQ(date.year, -32768);
    MDateTime::SetFromYearAndDays(date, INT64_MAX, 1970);
    EXPECT_EQ(DateString(date), "32767-12-31");
}

TEST(MDateTimeTest, ParseTakesTheTextsBeforeAndAfterTheFirstBlank)
{
    struct Case {
        const char* text;
        const char* date;
        int hours, minutes, seconds, microseconds;
    };
    // Leading blanks are skipped, then the text splits at the first space. Missing fields keep
    // their start values. A field that is reached but holds no digits reads as 0 and stops its
    // part, so "xx" makes the month 0 and the day stays 1. A fraction is read as a whole number,
    // not scaled. Numbers wrap into their field types: 99999 minus 65536 is 34463, which is beyond
    // 32767, so it ends as -31073, and 300 in an 8-bit field is 44.
    const Case cases[] = {
        {"2013-05-01 14:03:27", "2013-05-01", 14, 3, 27, 0},
        {"2013-05-01 ", "2013-05-01", 0, 0, 0, 0},
        {"  2013-05-01 14:03:27  ", "2013-05-01", 14, 3, 27, 0},
        {"2013-5-1 1:2:3.45", "2013-05-01", 1, 2, 3, 45},
        {"2013-05 14", "2013-05-01", 14, 0, 0, 0},           // fields not given keep their start
        {"2013 14:03", "2013-01-01", 14, 3, 0, 0},
        {"abc def", "0000-01-01", 0, 0, 0, 0},               // no digits: 0, and reading stops
        {"2013-xx-05 10:yy:30", "2013-00-01", 10, 0, 0, 0},
        {"2013-05-01 14:03:27 extra", "2013-05-01", 14, 3, 27, 0},
        {"99999-300-1 300:0:0", "-31073-44-01", 44, 0, 0, 0},  // numbers cut to their fields
    };
    for (const Case& c : cases) {
        const MDateTime parsed = MDateTime::Parse(MString(c.text));
        EXPECT_EQ(DateString(parsed.date), c.date) << c.text;
        EXPECT_EQ(parsed.time.hours, c.hours) << c.text;
        EXPECT_EQ(parsed.time.minutes, c.minutes) << c.text;
        EXPECT_EQ(parsed.time.seconds, c.seconds) << c.text;
        EXPECT_EQ(parsed.time.microseconds, c.microseconds) << c.text;
    }
}

TEST(MDateTimeTest, ParseWithoutABlankThrows)
{
    // A tab or newline is not the separator, and blanks before the date are skipped. So "   "
    // throws while "2013-05-01 " does not.
    const char* const texts[] = {"", "   ", "2013-05-01", "2013-05-01\t14:03:27", "\n"};
    for (const char* text : texts) {
        try {
            MDateTime::Parse(MString(text));
            ADD_FAILURE() << "no exception for \"" << text << "\"";
        } catch (const MException& exception) {
            EXPECT_EQ(Units(exception.GetMessage()), u"Invalid datetime format.");
            EXPECT_EQ(exception.GetCode(), 0);
        }
    }
}

TEST(MDateTimeTest, ParseDateAndTimeStartFromTheirDefaults)
{
    // ParseDate starts from 1980-01-01 and ParseTime from a default Time, so empty text returns
    // those unchanged.
    EXPECT_EQ(DateString(MDateTime::ParseDate(MString(""))), "1980-01-01");
    EXPECT_EQ(DateString(MDateTime::ParseDate(MString("1999"))), "1999-01-01");
    const Time time = MDateTime::ParseTime(MString(""));
    EXPECT_EQ(time, Time{});
    EXPECT_EQ(MDateTime::ParseTime(MString("23:59:59.999999")).microseconds, 999999);
}

TEST(MDateTimeTest, CurrentTimeAgreesWithTheCLibrary)
{
    // The C library's clock is read before MDateTime's, then localtime_r and gmtime_r split it
    // into local and universal fields.
    const std::time_t before = std::time(nullptr);
    const MDateTime local = MDateTime::GetCurrent();
    const MDateTime universal = MDateTime::GetCurrentUTC();
    const MDateTime precise = MDateTime::GetCurrentWithMicroseconds();

    std::tm brokenLocal{};
    std::tm brokenUniversal{};
    localtime_r(&before, &brokenLocal);
    gmtime_r(&before, &brokenUniversal);
    // Builds the same seconds count from broken-down fields, where tm_year counts from 1900 and
    // tm_mon from 0.
    auto secondsOf = [](const std::tm& broken) {
        MDateTime moment;
        moment.date = MakeDate(broken.tm_year + 1900, broken.tm_mon + 1, broken.tm_mday);
        moment.time.hours = static_cast<uint8_t>(broken.tm_hour);
        moment.time.minutes = static_cast<uint8_t>(broken.tm_min);
        moment.time.seconds = static_cast<uint8_t>(broken.tm_sec);
        return moment.ToSeconds();
    };
    // The clocks are read a moment apart.
    EXPECT_LE(std::abs(local.ToSeconds() - secondsOf(brokenLocal)), 2);
    EXPECT_LE(std::abs(universal.ToSeconds() - secondsOf(brokenUniversal)), 2);
    EXPECT_LE(std::abs(precise.ToSeconds() - local.ToSeconds()), 2);
    // Only GetCurrentWithMicroseconds fills the microseconds; the other two leave them at zero.
    EXPECT_EQ(local.time.microseconds, 0);
    EXPECT_EQ(universal.time.microseconds, 0);
    EXPECT_GE(precise.time.microseconds, 0);
    EXPECT_LE(precise.time.microseconds, 999999);
}

}  // namespace
