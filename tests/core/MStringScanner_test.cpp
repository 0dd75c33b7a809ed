#include "core/MStringScanner.h"

#include "core/MException.h"
#include "core/MStringFormatter.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Captures in these tests are ASCII; a wider unit shows as '?'.
std::string StringScannerAscii(const MString& text)
{
    std::string result;
    for (int32_t index = 0; index < text.GetLength(); ++index)
        result += text[index] < 128 ? static_cast<char>(text[index]) : '?';
    return result;
}

// ---------------------------------------------------------------------------
// Matching: what each placeholder captures and how far matching gets.

struct MatchCase {
    const char* pattern;
    const char* input;
    std::vector<const char*> captures; // by placeholder number
    int32_t matchedCount;
};

const MatchCase matchCases[] = {
    {"{0},{1}", "12,34", {"12", "34"}, 2},
    {"{0},{1}", "12, 34", {"12", ""}, 2},         // the capture of 1 stops at the blank
    {"{0},{1}", "12;34", {"12;34", ""}, 1},
    {"{0} {1}", "a   b", {"a", "b"}, 2},
    {"{0}x{1}", "3x4", {"3", "4"}, 2},
    {"{0}x{1}", "3y4", {"3y4", ""}, 1},
    {"{0}X{1}", "3x4", {"3x4", ""}, 1},           // literals match without case folding
    {"{0} dB", "-3.5 dB", {"-3.5"}, 1},
    {"{0;.2} dB", "-3.50 dB", {"-3.50"}, 1},
    {"{0:04}-{1:02}-{2:02}", "2024-03-09", {"2024", "03", "09"}, 3},
    {"{0}\t{1}", "1 \n\r 2", {"1", "2"}, 2},      // any blank run matches any other
    {"{0}  {1}", "1\t2", {"1", "2"}, 2},
    {"{0}  ", "7", {"7"}, 1},                     // a pattern ending in blanks
    {"{0} {1}", "a ", {"a", ""}, 1},              // the input ends in the blank run
    {"{0} {1}", "a,b", {"a,b", ""}, 1},
    {"{1} {0}", "a b", {"b", "a"}, 2},
    {"{0} {0}", "a b", {"b"}, 2},                 // a number met twice keeps the last capture
    {"{{{0}}}", "{5}", {"5"}, 1},                 // "{{" and "}}" are literal braces
    {"{{0}}", "{0}", {""}, 0},                    // no placeholder at all
    {"{0}}x", "5x", {"5"}, 1},                    // "}x" is the literal x: the capture stops there
    {"{0}}", "7 x", {"7"}, 1},                    // a final '}' ends the pattern
    {"a{0}", "b5", {""}, 0},
    {"a{0}", "a", {""}, 0},                       // the input ends before the placeholder
    {"{0}", "", {""}, 0},
    {"", "abc", {""}, 0},
    {"{0}{1}", "1234", {"1234", ""}, 1},          // the capture runs to the next '{' or the end
    {"{0x}", "ff", {"ff"}, 1},
    {"{+0.2}%", "+1.50%", {"+1.50"}, 1},
    {"v{31}", "v9", {}, 1},                       // the highest number (checked below)
};

// Control characters shown as \xNN, so test names stay on one line.
std::string Shown(const char* text)
{
    std::string result;
    for (; *text; ++text) {
        const unsigned char c = static_cast<unsigned char>(*text);
        if (c < 32 || c > 126) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", c);
            result += escape;
        } else {
            result += static_cast<char>(c);
        }
    }
    return result;
}

void PrintTo(const MatchCase& c, std::ostream* out) { *out << Shown(c.pattern) << " / " << Shown(c.input); }

class ScannerMatch : public testing::TestWithParam<MatchCase> {};

TEST_P(ScannerMatch, CapturesAndCount)
{
    const MatchCase& c = GetParam();
    MStringScanner scanner(c.pattern, c.input);
    EXPECT_EQ(scanner.GetCount(), c.matchedCount);
    for (size_t number = 0; number < c.captures.size(); ++number)
        EXPECT_EQ(StringScannerAscii(scanner.GetCapture(static_cast<int32_t>(number))), c.captures[number]) << "capture " << number;
}

INSTANTIATE_TEST_SUITE_P(Cases, ScannerMatch, testing::ValuesIn(matchCases));

TEST(ScannerMatch, HighestPlaceholderNumber)
{
    MStringScanner scanner("v{31}", "v9");
    EXPECT_EQ(scanner.GetSlotCount(), 32);
    EXPECT_EQ(StringScannerAscii(scanner.GetCapture(31)), "9");
    EXPECT_THROW(scanner.GetCapture(32), MException);
    EXPECT_THROW(scanner.GetCapture(-1), MException);
}

TEST(ScannerMatch, WideCharactersMatchExactly)
{
    // U+00E9 in both texts matches; the borrowed byte 0xE9 widens to U+FFE9,
    // which is another character.
    const MString input(u"\u00e9=5");
    MStringScanner owned(MString(u"\u00e9={0}"), input);
    EXPECT_EQ(owned.GetCount(), 1);
    EXPECT_EQ(StringScannerAscii(owned.GetCapture(0)), "5");
    MStringScanner borrowed("\xe9={0}", input);
    EXPECT_EQ(borrowed.GetCount(), 0);
}

TEST(ScannerMatch, UnitZeroEndsTheInput)
{
    const char16_t units[] = {u'1', u',', 0, u'2'};
    MStringScanner scanner("{0},{1}", MString(units, 4));
    EXPECT_EQ(scanner.GetCount(), 1);
    EXPECT_EQ(StringScannerAscii(scanner.GetCapture(0)), "1");
}

// ---------------------------------------------------------------------------
// Malformed patterns: MException when matching reaches the fault.

struct PatternErrorCase {
    const char* pattern;
    const char* input;
    const char* message; // null: no exception
};

const PatternErrorCase patternErrorCases[] = {
    {"abc{", "abcd", "Formatting string ends in an argument specification."},
    {"abc{0", "abcd", "Formatting string ends in an argument specification."},
    {"{0;.2", "1", "Formatting string ends in an argument specification."},
    {"{32}", "1", "Formatting string has an argument number outside 0 to 31."},
    {"{-1}", "1", "Formatting string has an argument number outside 0 to 31."},
    {"{0.-5}", "1", "Formatting string has a negative width or precision."},
    {"abc{", "abc", nullptr},   // the input ends first
    {"x{", "y", nullptr},       // a literal does not match first
};

void PrintTo(const PatternErrorCase& c, std::ostream* out) { *out << Shown(c.pattern) << " / " << Shown(c.input); }

class ScannerPatternError : public testing::TestWithParam<PatternErrorCase> {};

TEST_P(ScannerPatternError, ThrowsWhenReached)
{
    const PatternErrorCase& c = GetParam();
    if (!c.message) {
        EXPECT_NO_THROW(MStringScanner(c.pattern, c.input));
        return;
    }
    try {
        MStringScanner scanner(c.pattern, c.input);
        FAIL() << "no exception for " << c.pattern;
    } catch (const MException& exception) {
        EXPECT_EQ(StringScannerAscii(exception.GetMessage()), c.message);
        EXPECT_EQ(exception.GetCode(), 0);
        EXPECT_TRUE(exception.GetContext().IsEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ScannerPatternError, testing::ValuesIn(patternErrorCases));

// ---------------------------------------------------------------------------
// Reading.

// Two reads of one type into variables that start at -1.
struct TwoReadsCase {
    const char* pattern;
    const char* input;
    char type;            // 'i' int, 'l' long long, 'd' double
    double first, second; // -1 when untouched
    int32_t count;        // GetCount afterwards
};

const TwoReadsCase twoReadsCases[] = {
    {"{0},{1}", "abc,5", 'i', 0, -1, 0},   // no digits: 0 is stored and reading stops
    {"{0},{1}", "abc,5", 'l', 0, 5, 2},    // a long long read goes on
    {"{0},{1}", "abc,2.5", 'd', 0, 2.5, 2},
    {"{0},{1}", ",5", 'i', 0, -1, 0},      // an empty capture has no digits either
    {"{0}x{1}", "3y4", 'i', 3, -1, 1},     // the second placeholder was never reached
    {"{0},{1}", "-,8", 'i', 0, 8, 2},      // a lone '-' reads as 0 and goes on
    {"{0x},{1x}", "ff,-7FfF", 'i', 255, -0x7fff, 2},
    {"{0x},{1}", "ff,ff", 'l', 255, 0, 2}, // the radix is each placeholder's own
    {"{0x},{1}", "12,12", 'i', 18, 12, 2},
    {"{0},{1}", "12abc,007", 'i', 12, 7, 2},
};

template <typename T>
int32_t ReadTwo(const TwoReadsCase& c, double& first, double& second)
{
    T a = -1, b = -1;
    MStringScanner scanner(c.pattern, c.input);
    scanner >> a >> b;
    first = static_cast<double>(a);
    second = static_cast<double>(b);
    return scanner.GetCount();
}

TEST(ScannerRead, TwoReads)
{
    for (const TwoReadsCase& c : twoReadsCases) {
        double first = 0, second = 0;
        const int32_t count = c.type == 'i'   ? ReadTwo<int>(c, first, second)
                              : c.type == 'l' ? ReadTwo<long long>(c, first, second)
                                              : ReadTwo<double>(c, first, second);
        EXPECT_EQ(first, c.first) << c.pattern << " / " << c.input << " as " << c.type;
        EXPECT_EQ(second, c.second) << c.pattern << " / " << c.input << " as " << c.type;
        EXPECT_EQ(count, c.count) << c.pattern << " / " << c.input << " as " << c.type;
    }
}

TEST(ScannerRead, ReadsBeyondTheMatchLeaveVariablesUntouched)
{
    double d = -1;
    float f = -1;
    long long ll = -1;
    unsigned short us = 7;
    unsigned char uc = 7;
    int i = -1;
    MStringScanner scanner("{0}", "1");
    scanner >> i >> d >> f >> ll >> us >> uc;
    EXPECT_EQ(i, 1);
    EXPECT_EQ(d, -1.0);
    EXPECT_EQ(f, -1.0f);
    EXPECT_EQ(ll, -1);
    EXPECT_EQ(us, 7);
    EXPECT_EQ(uc, 7);
}

TEST(ScannerRead, NarrowTypesKeepTheLowBits)
{
    unsigned short us = 0;
    unsigned char uc = 0;
    int i = 0;
    MStringScanner("{0} {1} {2}", "70000 300 -1") >> us >> uc >> i;
    EXPECT_EQ(us, 70000 & 0xFFFF);
    EXPECT_EQ(uc, 300 & 0xFF);
    EXPECT_EQ(i, -1);
    unsigned char stopped = 9;
    unsigned short after = 9;
    MStringScanner("{0} {1}", "x 5") >> stopped >> after;
    EXPECT_EQ(stopped, 0);
    EXPECT_EQ(after, 9);
}

TEST(ScannerRead, IntegerWiderThanIntIsCut)
{
    int value = 0;
    long long wide = 0;
    int64_t fixed = 0, untouched = -1;
    MStringScanner("{0} {1} {2}", "4294967297 4294967297 -9223372036854775807") >> value >> wide >> fixed >> untouched;
    EXPECT_EQ(value, 1);
    EXPECT_EQ(wide, 4294967297LL);
    EXPECT_EQ(fixed, -9223372036854775807LL);
    EXPECT_EQ(untouched, -1);
}

TEST(ScannerRead, ExplicitSignPlaceholderReadsItsPlus)
{
    // "{+0}" writes "+5"; reading it back must give 5.
    // ("{+1}" would be placeholder 0: its number must come first.)
    int value = 0, negative = 0;
    MStringScanner("{0+} {1+}", "+5 -3") >> value >> negative;
    EXPECT_EQ(value, 5);
    EXPECT_EQ(negative, -3);
    // Without the '+' modifier a leading '+' is no number.
    int plain = -1, next = -1;
    MStringScanner("{0} {1}", "+5 6") >> plain >> next;
    EXPECT_EQ(plain, 0);
    EXPECT_EQ(next, -1);
    // A lone '+' is no number either.
    int lone = -1;
    MStringScanner scanner("{+0}", "+");
    scanner >> lone;
    EXPECT_EQ(lone, 0);
    EXPECT_EQ(scanner.GetCount(), 0);
}

struct RealCase {
    const char* input;
    double expected;
};

// strtod in the C locale gives the same values (the literals below).
const RealCase realCases[] = {
    {"1.5", 1.5}, {"-2e3", -2000.0}, {"+0.25", 0.25}, {"3.25abc", 3.25}, {".5", 0.5},
    {"1e-3", 0.001}, {"12.5 dB", 12.5}, {"-0", -0.0}, {"0.1", 0.1}, {"1,5", 1.0},
    {"abc", 0.0}, {"-", 0.0}, {"1e400", HUGE_VAL},
};

TEST(ScannerRead, RealsAreReadWithThePointWhateverTheLocale)
{
    // A locale with a decimal comma must not change what is read.
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = previous ? previous : "C";
    const bool commaLocale = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    for (const RealCase& c : realCases) {
        double value = -99;
        float single = -99;
        MStringScanner("{0}", c.input) >> value;
        MStringScanner("{0}", c.input) >> single;
        EXPECT_EQ(value, c.expected) << c.input;
        EXPECT_EQ(single, static_cast<float>(c.expected)) << c.input;
    }
    std::setlocale(LC_NUMERIC, saved.c_str());
    if (!commaLocale)
        GTEST_SKIP() << "no de_DE locale installed; read in the C locale only";
}

TEST(ScannerRead, HugeRealBecomesInfiniteFloat)
{
    float value = 0;
    MStringScanner("{0}", "1e300") >> value;
    EXPECT_TRUE(std::isinf(value));
}

TEST(ScannerRead, MoreThan32PlaceholdersReadOnly32Captures)
{
    // 40 placeholders reached, but only 32 captures exist.
    std::string pattern, input;
    for (int i = 0; i < 40; ++i) {
        pattern += "{" + std::to_string(i % 32) + "} ";
        input += std::to_string(i) + " ";
    }
    MStringScanner scanner(MString::Format("%s", pattern.c_str()), MString::Format("%s", input.c_str()));
    EXPECT_EQ(scanner.GetCount(), 40);
    std::vector<long long> values(40, -1);
    for (long long& value : values)
        scanner >> value;
    EXPECT_EQ(values[0], 32); // capture 0 was taken again by placeholder 32
    EXPECT_EQ(values[8], 8);
    EXPECT_EQ(values[31], 31);
    for (int i = 32; i < 40; ++i)
        EXPECT_EQ(values[i], -1) << i;
}

TEST(ScannerRead, CopiesShareTheReadPosition)
{
    MStringScanner scanner("{0} {1}", "1 2");
    MStringScanner copy = scanner;
    int first = 0, second = 0;
    copy >> first;
    scanner >> second;
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
    EXPECT_EQ(scanner.GetReferenceCount(), 2);
}

// ---------------------------------------------------------------------------
// Round trip: what the formatter writes with a pattern, the scanner reads
// back with the same pattern.

struct IntegerRoundTrip {
    const char* pattern;
    std::vector<long long> values; // in placeholder-number order
};

const IntegerRoundTrip integerRoundTrips[] = {
    {"{0},{1}", {640, 480}},
    {"{0},{1}", {-5, -7}},
    {"{0};{1}", {0, 0}},
    {"{0},{1}", {2147483647, -2147483647 - 1}},
    {"{0.6},{1.6}", {800, 600}}, // the precision does not apply to integers
    {"{0:04}-{1:02}-{2:02}", {2024, 3, 9}},
    {"{0:04}-{1:02}-{2:02}", {1, 12, 31}},
    {"{0:02}:{1:02}:{2:02}.{3:06}", {23, 5, 0, 42}},
    {"{0x}", {255}},
    {"{0x}", {-255}},
    {"{0x04}h", {10}},
    {"#{0x06}", {0xC0FFEE}},
    {"{0+} / {1+} / {2+}", {5, -3, 0}},
    {"{1} of {0}", {3, 12}},
    {"{0} days, {1} hours", {1, 23}},
    {"{{{0}}} {1}", {7, 8}},
    {"a}}b{0}c", {99}},
};

TEST(ScannerRoundTrip, Integers)
{
    for (const IntegerRoundTrip& c : integerRoundTrips) {
        MStringFormatter formatter(c.pattern);
        for (long long value : c.values)
            formatter << value;
        const MString text = formatter.GetText();

        MStringScanner asInt(c.pattern, text);
        MStringScanner asLongLong(c.pattern, text);
        for (long long value : c.values) {
            int narrow = -99;
            long long wide = -99;
            asInt >> narrow;
            asLongLong >> wide;
            EXPECT_EQ(narrow, value) << c.pattern << " -> " << StringScannerAscii(text);
            EXPECT_EQ(wide, value) << c.pattern << " -> " << StringScannerAscii(text);
        }
        EXPECT_EQ(asInt.GetCount(), static_cast<int32_t>(c.values.size())) << c.pattern;
    }
}

TEST(ScannerRoundTrip, DateIntoNarrowFields)
{
    const char* pattern = "{0:04}-{1:02}-{2:02}";
    MStringFormatter formatter(pattern);
    formatter << 1999LL << 12LL << 31LL;
    unsigned short year = 0;
    unsigned char month = 0, day = 0;
    MStringScanner(pattern, formatter.GetText()) >> year >> month >> day;
    EXPECT_EQ(year, 1999);
    EXPECT_EQ(month, 12);
    EXPECT_EQ(day, 31);
}

struct RealRoundTrip {
    const char* pattern;
    int digits;       // the pattern's precision
    int placeholders; // values per text
    std::vector<double> values;
};

const RealRoundTrip realRoundTrips[] = {
    {"{0}", 4, 1, {0.5, -1.25, 1234.5678, 0.0, 1.0 / 3.0}},
    {"{0;.2} dB", 2, 1, {-3.5, 12.25, 4.125, -0.004, 96.0}},
    {"{+0.2}%", 2, 1, {1.5, -1.5, 0.0, 99.999}},
    {"{0;.12}", 12, 1, {0.1, 1e20, -2.5e-7, 123456.789012, DBL_MAX, 5e-324, 1.0 / 3.0}},
    {"{0.6},{1.6}", 6, 2, {800.5, -600.25, 0.1, 1e-7}},
    {"{0;.1}x{1;.1}", 1, 2, {3.5, 4.25}},
    {"{0.0} Hz", 0, 1, {440.0, 439.5, -12.7}},
};

// What printf writes with the precision and strtod reads back, both in the
// C locale: the value the text can carry.
double ThroughPrintf(double value, int digits)
{
    char text[512];
    if (digits < 10)
        std::snprintf(text, sizeof text, "%.*f", digits, value);
    else
        std::snprintf(text, sizeof text, "%.*g", digits, value);
    return std::strtod(text, nullptr);
}

TEST(ScannerRoundTrip, Reals)
{
    for (const RealRoundTrip& c : realRoundTrips) {
        for (size_t first = 0; first < c.values.size(); first += c.placeholders) {
            const std::vector<double> values(c.values.begin() + first, c.values.begin() + first + c.placeholders);
            MStringFormatter formatter(c.pattern);
            for (double value : values)
                formatter << value;
            const MString text = formatter.GetText();

            MStringScanner asDouble(c.pattern, text);
            MStringScanner asFloat(c.pattern, text);
            for (double value : values) {
                double wide = -99;
                float narrow = -99;
                asDouble >> wide;
                asFloat >> narrow;
                const double expected = ThroughPrintf(value, c.digits);
                EXPECT_EQ(wide, expected) << c.pattern << " -> " << StringScannerAscii(text);
                EXPECT_EQ(narrow, static_cast<float>(expected)) << c.pattern << " -> " << StringScannerAscii(text);
            }
            EXPECT_EQ(asDouble.GetCount(), c.placeholders) << c.pattern;
        }
    }
}

TEST(ScannerRoundTrip, ExactValuesComeBackUnchanged)
{
    // Values with no more digits than the pattern shows return exactly.
    const double values[] = {0.1, -2.5, 1e-7, 123456.789, 6.02214076e23};
    for (double value : values) {
        MStringFormatter formatter("{0;.12}");
        formatter << value;
        double back = 0;
        MStringScanner("{0;.12}", formatter.GetText()) >> back;
        EXPECT_EQ(back, value);
    }
}

// ---------------------------------------------------------------------------
// ScanIntPair.

struct PairCase {
    const char* text;
    int first;
    int second;
};

const PairCase pairCases[] = {
    {"640,480", 640, 480}, {"640;480", 640, 480}, {"640", 640, 0},     {"", 0, 0},
    {"-5,-7", -5, -7},     {"800,", 800, 0},      {"x,5", 0, 0},       {"12, 34", 12, 0},
    {"1;2,3", 1, 3},       {"1,2;3", 1, 2},       {"a;9", 0, 0},       {"7;x", 7, 0},
};

TEST(ScanIntPair, Cases)
{
    for (const PairCase& c : pairCases) {
        const std::pair<int, int> pair = ScanIntPair(c.text);
        EXPECT_EQ(pair.first, c.first) << c.text;
        EXPECT_EQ(pair.second, c.second) << c.text;
    }
}

} // namespace
