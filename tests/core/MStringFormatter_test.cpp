/*
 * Tests the placeholder formatter MStringFormatter and the number helpers built on it. Patterns
 * hold numbered placeholders with optional modifiers; arguments are streamed in with operator<< or
 * passed to Format, and GetText returns the result. The groups cover where arguments land, which
 * malformed patterns throw which message, number texts compared with snprintf, texts written out
 * by hand for durations, milliseconds and percentages, translated duration patterns, and the
 * one-number shortcut FormatNumber against the general parser. Number expectations are built while
 * the C locale is in force and are checked again under a comma-decimal locale.
 */
#include "core/MStringFormatter.h"

#include "core/MException.h"
#include "core/MTranslate.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// The text as 8-bit characters; every unit these tests produce is ASCII.
std::string FormatterNarrow(const MString& text)
{
    // The cast keeps only the low byte of each unit, so a non-ASCII unit would produce a wrong
    // comparison rather than a clear failure.
    std::string result;
    for (int32_t index = 0; index < text.GetLength(); ++index)
        result += static_cast<char>(text[index]);
    return result;
}

template <typename... Values>
std::string Printf(const char* format, Values... values)
{
    // snprintf stops at 511 characters and always terminates the buffer; the texts used here stay
    // far below that.
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, format, values...);
    return buffer;
}

// ---------------------------------------------------------------------------
// Placement of arguments.

struct PlacementCase {
    const char* pattern;
    std::vector<const char*> arguments;
    const char* expected;
};

// Each row gives the pattern, the arguments in the order they are streamed, and the expected text.
// A doubled brace writes one brace, a lone closing brace is dropped ("}x}}" gives "x}"), and a
// placeholder whose argument never arrives stays empty.
const PlacementCase placementCases[] = {
    {"a{0}b", {"XY"}, "aXYb"},
    {"{{0}}", {"unused"}, "{0}"},
    {"{0}{1}", {"A", "B"}, "AB"},
    {"{1}{0}", {"A", "B"}, "BA"},
    {"{1} {0}", {"A", "B"}, "B A"},
    {"{2}{0}{1}", {"A", "B", "C"}, "CAB"},
    {"{0}, {1} and {2}.", {"one", "two", "three"}, "one, two and three."},
    {"x{1}y{0}z", {"AA", "BBB"}, "xBBByAAz"},
    {"}x}}", {}, "x}"},
    {"abc}", {}, "abc"},
    {"{0}-{0}", {"A"}, "-A"},                    // a number named twice keeps its last place
    {"{1}", {"A", "B"}, "B"},                    // argument 0 has no placeholder
    {"{0}", {"A", "B", "C"}, "A"},               // extra arguments change nothing
    {"{0} and {1}", {"A"}, "A and "},            // read before the last argument
    {"{0:02}{0x};{+0.2}", {"A"}, ";A"},          // modifiers do not touch texts
    {"{31}{0}", {"first"}, "first"},
    {"", {"A"}, ""},
};

TEST(MStringFormatterPlacement, FillsPlaceholdersInNumberOrder)
{
    for (const PlacementCase& test : placementCases) {
        MStringFormatter formatter(test.pattern);
        for (const char* argument : test.arguments)
            formatter << argument;
        // The pattern goes into the failure message so that a mismatch names its row.
        EXPECT_EQ(FormatterNarrow(formatter.GetText()), test.expected) << test.pattern;
    }
}

// The placeholders run from 31 down to 0 while the arguments arrive from 0 upward, so each value
// must land in the slot of its own number. 31 is the highest number a pattern may use, as the
// error rows show.
TEST(MStringFormatterPlacement, ThirtyTwoArgumentsInReverseOrder)
{
    std::string pattern;
    std::string expected;
    for (int number = 31; number >= 0; --number) {
        pattern += "{" + std::to_string(number) + "}|";
        expected += std::to_string(number) + "|";
    }
    MStringFormatter formatter(MString().CopyFrom8Bit(pattern.c_str()));
    for (int number = 0; number < 32; ++number)
        formatter << number;
    formatter << 32; // no slot left: ignored
    EXPECT_EQ(FormatterNarrow(formatter.GetText()), expected);
}

TEST(MStringFormatterPlacement, SixteenBitPatternAndArgumentsKeepTheirUnits)
{
    // The non-ASCII units around the placeholders must pass through, and the 16-bit argument keeps
    // its units. The comparison uses == because FormatterNarrow would lose these units.
    MStringFormatter formatter(MString(u"\u00e9{1}\u4e2d{0}\u00fc"));
    formatter << MString(u"\u03b1\u03b2") << "\xe9";
    const MString expected(u"\u00e9\uffe9\u4e2d\u03b1\u03b2\u00fc"); // the byte 0xE9 widens to 0xFFE9
    EXPECT_TRUE(formatter.GetText() == expected);
}

// A copy made before any argument arrives shares the argument list: "x" fills slot 0 through first
// and "y" fills slot 1 through second, so both texts read "x-y". The reference count of 2 shows
// that the two objects share one counted object.
TEST(MStringFormatterPlacement, CopiesShareTheArguments)
{
    MStringFormatter first("{0}-{1}");
    MStringFormatter second = first;
    first << "x";
    second << "y";
    EXPECT_EQ(FormatterNarrow(first.GetText()), "x-y");
    EXPECT_EQ(FormatterNarrow(second.GetText()), "x-y");
    EXPECT_EQ(first.GetReferenceCount(), 2);
}

TEST(MStringFormatterPlacement, FormatHelperChainsMixedArguments)
{
    // Format takes any number of arguments of mixed types, and the zero-fill width modifiers apply
    // to int, unsigned and long alike.
    EXPECT_EQ(FormatterNarrow(MStringFormatter::Format("{0:04}-{1:02}-{2:02} {3}", 2024, 3u, 7L, "x")), "2024-03-07 x");
    EXPECT_EQ(FormatterNarrow(MStringFormatter::Format("plain")), "plain");
}

// ---------------------------------------------------------------------------
// Malformed patterns.

struct ErrorCase {
    const char* pattern;
    const char* message;
};

// The messages are compared unit for unit, so any change of wording in the formatter must be made
// here too.
const char* const kEndsInSpecification = "Formatting string ends in an argument specification.";
const char* const kNumberOutOfRange = "Formatting string has an argument number outside 0 to 31.";
const char* const kNegativeModifier = "Formatting string has a negative width or precision.";

// A pattern that ends inside an open brace throws the first message, even after a '-'. A number
// above 31 or below 0 throws the second, even when the brace never closes ("{-99"). A width or
// precision that begins with '-' followed by digits throws the third.
const ErrorCase errorCases[] = {
    {"abc{", kEndsInSpecification},
    {"abc{0", kEndsInSpecification},
    {"{", kEndsInSpecification},
    {"{{{", kEndsInSpecification},
    {"{0:0", kEndsInSpecification},
    {"{0;.2", kEndsInSpecification},
    {"{0.", kEndsInSpecification},
    {"{0 ", kEndsInSpecification},
    {"{-", kEndsInSpecification},
    {"{0}{1", kEndsInSpecification},
    {"{32}", kNumberOutOfRange},
    {"{999}", kNumberOutOfRange},
    {"{-1}", kNumberOutOfRange},
    {"{-99", kNumberOutOfRange},
    {"{0.-2}", kNegativeModifier},
    {"{0:0-5}", kNegativeModifier},
    {"{0 -1}", kNegativeModifier},
};

TEST(MStringFormatterErrors, MalformedPatternsThrowTheirMessage)
{
    for (const ErrorCase& test : errorCases) {
        try {
            // Parsing happens in the constructor, so a malformed pattern must throw before any
            // argument is added.
            MStringFormatter formatter(test.pattern);
            ADD_FAILURE() << "no exception for " << test.pattern;
        } catch (const MException& exception) {
            EXPECT_EQ(FormatterNarrow(exception.GetMessage()), test.message) << test.pattern;
            // The exception must carry code 0 and an empty context as well as the message.
            EXPECT_EQ(exception.GetCode(), 0) << test.pattern;
            EXPECT_TRUE(exception.GetContext().IsEmpty());
        }
    }
}

TEST(MStringFormatterErrors, EdgesOfValidPatternsParse)
{
    // These patterns sit just inside the limits and must parse: lone or doubled braces, the
    // highest number 31, a width or precision of 99, a '-' with no digits after it, repeated
    // separators, and braces holding a sign or a letter but no number.
    const char* const patterns[] = {"}", "{{", "}}}}", "{31}", "{0:99}", "{0.99}", "{0.-}", "{0;;::ab}", "{+}", "{x}"};
    for (const char* pattern : patterns)
        EXPECT_NO_THROW(MStringFormatter formatter(pattern)) << pattern;
}

// ---------------------------------------------------------------------------
// Number texts, compared with snprintf in the C locale. The expected texts
// are made while the C locale is in force; the formatter must give them
// whatever the locale is later.

struct NumberCheck {
    // Each check holds a label for failures, a deferred call that formats only when run, and the
    // text computed up front. Deferring the call lets one list run under another locale.
    std::string description;
    std::function<MString()> format;
    std::string expected;
};

// Gives what a pattern asks of an integer: hexadecimal digits, a plus for positive values, a
// minimum width and the fill. The rows with 99 in the pattern expect a width of 62, and "{0;.2}"
// shows that a precision leaves integers alone.
struct IntegerModifier {
    const char* pattern;
    bool hexadecimal;
    bool sign;
    int width;
    char fill;
};

const IntegerModifier integerModifiers[] = {
    {"{0}", false, false, 0, ' '},      {"{0:04}", false, false, 4, '0'}, {"{0 6}", false, false, 6, ' '},
    {"{0x}", true, false, 0, ' '},      {"{0:08x}", true, false, 8, '0'}, {"{+0}", false, true, 0, ' '},
    {"{+0:03}", false, true, 3, '0'},   {"{x+0 5}", true, true, 5, ' '},  {"{0:099}", false, false, 62, '0'},
    {"{0 99x}", true, false, 62, ' '},  {"{0;.2}", false, false, 0, ' '},
};

// The sign, then the magnitude filled to the width (the sign is not counted).
std::string ExpectedInteger(const IntegerModifier& modifier, bool negative, unsigned long long magnitude)
{
    // Hexadecimal uses uppercase digits. A '0' fill selects zero padding, and any other fill
    // right-aligns with spaces.
    const char* format = modifier.hexadecimal ? (modifier.fill == '0' ? "%0*llX" : "%*llX")
                                              : (modifier.fill == '0' ? "%0*llu" : "%*llu");
    // The sign is written outside the width: "{+0:03}" with 7 gives "+" then "007". Zero gets no
    // plus even with the sign modifier, and a negative value always gets '-'.
    const char* prefix = negative ? "-" : (modifier.sign && magnitude != 0 ? "+" : "");
    return prefix + Printf(format, modifier.width, magnitude);
}

struct RealModifier {
    const char* pattern;
    int precision;
    bool sign;
};

// The default precision is 4, and ".N" or ";.N" sets it. Width and hexadecimal flags have no
// effect on reals: "{0:08.3}" is expected to print like "%.3f".
const RealModifier realModifiers[] = {
    {"{0}", 4, false},       {"{0;.2} dB", 2, false}, {"{0.0}", 0, false},  {"{0.1}", 1, false},
    {"{0.9}", 9, false},     {"{0;.10}", 10, false},  {"{0;.12}", 12, false}, {"{0.17}", 17, false},
    {"{0.99}", 99, false},   {"{+0.2}", 2, true},     {"{0;+.02}", 2, true}, {"{0:08.3}", 3, false},
    {"{0x.1}", 1, false},
};

std::string ExpectedReal(int precision, bool sign, double value)
{
    // Below ten digits the precision counts decimals; from ten up it counts significant digits and
    // drops trailing zeros, so 2.5 at 12 gives "2.5". The plus needs a value above 1e-20, so zero,
    // negatives, 1e-20 itself and NaN get none.
    std::string text = Printf(precision < 10 ? "%.*f" : "%.*g", precision, value);
    return (sign && value > 1e-20 ? "+" : "") + text;
}

// The pattern's literal text after the placeholder (" dB").
std::string Suffix(const char* pattern)
{
    // The pattern must contain '}'. Everything after the first closing brace is the literal tail
    // that each expected text ends with.
    return std::string(std::strchr(pattern, '}') + 1);
}

const long long signedValues[] = {0,          1,          -1,         7,         -7,        9,
                                  10,         255,        -255,       65535,     123456789, -987654321,
                                  INT32_MAX,  INT32_MIN,  INT64_MAX,  INT64_MIN, -INT64_MAX};
const unsigned long long unsignedValues[] = {0, 1, 15, 16, 4294967296ull, 1ull << 63, UINT64_MAX};
// The list covers halfway decimals, values on both sides of the 1e-20 sign threshold, the smallest
// subnormal 5e-324, the largest finite values, integers just above 2^52, and the non-finite
// values.
const double realValues[] = {
    0.0,     -0.0,    0.5,       -1.5,     2.5,          -2.5,    0.125,      0.375,      1.005,
    2.675,   0.05,    9.9999995, 99.995,   123456.789,   1e-21,   1e-20,      2e-20,      -1e-20,
    1e-5,    1e-300,  -1e-300,   5e-324,   1e15,         1e22,    1e300,      -1e300,     DBL_MAX,
    -DBL_MAX, 1234567890123.456, 0.1,      1.0 / 3,      -2.0 / 3, 4503599627370497.0, 1e16 + 2,
    HUGE_VAL, -HUGE_VAL, NAN,
};

std::vector<NumberCheck> NumberChecks()
{
    std::vector<NumberCheck> checks;
    for (const IntegerModifier& modifier : integerModifiers) {
        for (long long value : signedValues) {
            // Negating in unsigned arithmetic gives the magnitude of INT64_MIN, 2^63, which has no
            // positive int64 counterpart.
            const unsigned long long magnitude = value < 0 ? 0ull - static_cast<unsigned long long>(value) : value;
            checks.push_back({std::string(modifier.pattern) + " << " + std::to_string(value),
                              [&modifier, value] { return MStringFormatter::Format(modifier.pattern, value); },
                              ExpectedInteger(modifier, value < 0, magnitude) + Suffix(modifier.pattern)});
        }
        for (unsigned long long value : unsignedValues) {
            checks.push_back({std::string(modifier.pattern) + " << " + std::to_string(value) + "u",
                              [&modifier, value] { return MStringFormatter::Format(modifier.pattern, value); },
                              ExpectedInteger(modifier, false, value) + Suffix(modifier.pattern)});
        }
    }
    for (const RealModifier& modifier : realModifiers) {
        for (double value : realValues) {
            checks.push_back({std::string(modifier.pattern) + " << " + Printf("%.17g", value),
                              [&modifier, value] { return MStringFormatter::Format(modifier.pattern, value); },
                              ExpectedReal(modifier.precision, modifier.sign, value) + Suffix(modifier.pattern)});
        }
    }
    // AddDouble's digit count replaces the pattern's ".3" while the pattern's plus stays, so the
    // expected text is ExpectedReal with those digits and the sign flag set, inside brackets.
    const int addDoubleDigits[] = {0, 1, 3, 6, 9, 10, 12, 15, 17, 99};
    for (int digits : addDoubleDigits) {
        for (double value : realValues) {
            checks.push_back({"AddDouble(" + std::to_string(digits) + ", " + Printf("%.17g", value) + ")",
                              [digits, value] {
                                  MStringFormatter formatter("[{+0.3}]");
                                  formatter.AddDouble(digits, value);
                                  return formatter.GetText();
                              },
                              "[" + ExpectedReal(digits, true, value) + "]"});
        }
    }
    // FormatPercent scales by 100 and uses two decimals when the magnitude is below 0.01,
    // otherwise one: 0.005 gives "0.50%" and 0.01 gives "1.0%".
    for (double value : realValues) {
        const double percent = value * 100;
        checks.push_back({"FormatPercent(" + Printf("%.17g", value) + ")", [value] { return FormatPercent(value); },
                          Printf(std::fabs(value) < 0.01 ? "%.2f%%" : "%.1f%%", percent)});
    }
    return checks;
}

void ExpectAllChecksHold(const std::vector<NumberCheck>& checks)
{
    for (const NumberCheck& check : checks)
        EXPECT_EQ(FormatterNarrow(check.format()), check.expected) << check.description;
}

// Switches LC_NUMERIC to a locale whose decimal separator is a comma for the
// lifetime of the object.
class CommaLocale {
public:
    // Installed locale names differ between systems, so several are tried and the first that
    // setlocale accepts is kept. If none is accepted, fName stays null and LC_NUMERIC is
    // unchanged.
    CommaLocale()
    {
        const char* const names[] = {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "fr_FR.utf8", "fr_FR"};
        for (const char* name : names) {
            if (std::setlocale(LC_NUMERIC, name)) {
                fName = name;
                return;
            }
        }
    }
    // The destructor restores "C" rather than the earlier setting, so callers are expected to
    // start in the C locale.
    ~CommaLocale() { std::setlocale(LC_NUMERIC, "C"); }
    const char* GetName() const { return fName; }

private:
    const char* fName = nullptr;
};

TEST(MStringFormatterNumbers, AgreeWithSnprintfInTheCLocale)
{
    // The expected texts come from snprintf, so a locale left behind by an earlier test stops this
    // test here.
    ASSERT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    ExpectAllChecksHold(NumberChecks());
}

TEST(MStringFormatterNumbers, IgnoreACommaLocale)
{
    // The checks, and with them every expected text, are built before the comma locale is switched
    // on; built afterwards, the expectations would hold commas.
    const std::vector<NumberCheck> checks = NumberChecks();
    CommaLocale locale;
    ASSERT_NE(locale.GetName(), nullptr) << "no German or French locale installed (Debian package locales-all)";
    // This probe proves that the locale really writes a comma; otherwise the test would show
    // nothing about ignoring it.
    ASSERT_EQ(Printf("%.1f", 0.5), "0,5") << "the locale " << locale.GetName() << " does not write a comma";
    ExpectAllChecksHold(checks);
}

// The texts printf has no single pattern for, written out.
template <typename Value>
struct TextCase {
    const char* pattern; // for the value texts, the function's name
    Value value;
    const char* expected;
};

// These rows show the sign outside the width: -7 in four zero-filled places gives "-0007", and -5
// in three spaced places gives "-  5".
const TextCase<long long> integerTexts[] = {
    {"{0:04}", 7, "0007"},  {"{0:04}", -7, "-0007"}, {"{0 3}", -5, "-  5"},
    {"{0x}", 255, "FF"},    {"{0x}", -255, "-FF"},   {"{+0}", 5, "+5"},
    {"{+0}", 0, "0"},
};

// "{0.0}" rounds an exact half to even, like printf: 0.5 gives "0" and 1.5 gives "2".
const TextCase<double> realTexts[] = {
    {"{0}", 0.5, "0.5000"},    {"{0;.2}", 0.5, "0.50"},           {"{+0.2}", -1.5, "-1.50"},
    {"{+0.2}", 1.5, "+1.50"},  {"{0;.12}", 2.5, "2.5"},           {"{0;.2} dB", 0.125, "0.12 dB"},
    {"{0.0}", 0.5, "0"},       {"{0.0}", 1.5, "2"},
};

// Seconds keep their two largest units. A day or more shows days and hours, an hour or more shows
// hours and minutes, and anything less shows minutes and seconds. For example, 90061 is 86400 +
// 3600 + 61, so it gives "1 days, 1 hours". Each part of a negative duration carries its own sign
// and is cut toward zero, and the int64 extremes are expected in full.
const TextCase<long long> durationTexts[] = {
    {"FormatDuration", 90061, "1 days, 1 hours"},
    {"FormatDuration", 86400, "1 days, 0 hours"},
    {"FormatDuration", 86399, "23 hours, 59 min"},
    {"FormatDuration", 3725, "1 hours, 2 min"},
    {"FormatDuration", 3600, "1 hours, 0 min"},
    {"FormatDuration", 3599, "59 min, 59 sec"},
    {"FormatDuration", 59, "0 min, 59 sec"},
    {"FormatDuration", 0, "0 min, 0 sec"},
    {"FormatDuration", -90, "-1 min, -30 sec"},
    {"FormatDuration", -3725, "-1 hours, -2 min"},
    {"FormatDuration", -100000, "-1 days, -3 hours"},
    {"FormatDuration", INT64_MAX, "106751991167300 days, 15 hours"},
    {"FormatDuration", INT64_MIN, "-106751991167300 days, -15 hours"},
};

// Seconds print as milliseconds with three decimals below 0.1 ms, two below 1 ms, one below 10 ms,
// and none from 10 ms up. -1e-21 is expected as a plain "0 ms", while 1e-19 takes the
// three-decimal form.
const TextCase<double> millisecondTexts[] = {
    {"FormatMilliseconds", 0.00005, "0.050 ms"},
    {"FormatMilliseconds", -0.00005, "-0.050 ms"},
    {"FormatMilliseconds", 1e-5, "0.010 ms"},
    {"FormatMilliseconds", 1e-19, "0.000 ms"},
    {"FormatMilliseconds", 0.0001, "0.10 ms"},
    {"FormatMilliseconds", 0.0005, "0.50 ms"},
    {"FormatMilliseconds", 0.001, "1.0 ms"},
    {"FormatMilliseconds", 0.005, "5.0 ms"},
    {"FormatMilliseconds", 0.01, "10 ms"},
    {"FormatMilliseconds", 0.0123, "12 ms"},
    {"FormatMilliseconds", 0.0125, "13 ms"},
    {"FormatMilliseconds", -0.0125, "-12 ms"},
    {"FormatMilliseconds", -0.0126, "-13 ms"},
    {"FormatMilliseconds", 2, "2000 ms"},
    {"FormatMilliseconds", 1e20, "99999999999999991611392 ms"},
    {"FormatMilliseconds", 0, "0 ms"},
    {"FormatMilliseconds", -1e-21, "0 ms"},
};

const TextCase<double> percentTexts[] = {
    {"FormatPercent", 0.005, "0.50%"},
    {"FormatPercent", 0.5, "50.0%"},
    {"FormatPercent", -0.005, "-0.50%"},
    {"FormatPercent", 0.01, "1.0%"},
};

// Passing the array by reference lets count be deduced. format is any callable that takes a row,
// and locale only labels failures.
template <typename Value, size_t count, typename Format>
void ExpectTexts(const TextCase<Value> (&cases)[count], Format format, const char* locale)
{
    for (const TextCase<Value>& test : cases) {
        EXPECT_EQ(FormatterNarrow(format(test)), test.expected) << test.pattern << " " << test.value << " in " << locale;
    }
}

void ExpectWrittenOutTexts(const char* locale)
{
    // A generic lambda lets one call serve both the integer rows and the real rows.
    const auto formatted = [](const auto& test) { return MStringFormatter::Format(test.pattern, test.value); };
    ExpectTexts(integerTexts, formatted, locale);
    ExpectTexts(realTexts, formatted, locale);
    ExpectTexts(durationTexts, [](const auto& test) { return FormatDuration(test.value); }, locale);
    ExpectTexts(millisecondTexts, [](const auto& test) { return FormatMilliseconds(test.value); }, locale);
    ExpectTexts(percentTexts, [](const auto& test) { return FormatPercent(test.value); }, locale);
}

TEST(MStringFormatterNumbers, WrittenOutTextsInBothLocales)
{
    ExpectWrittenOutTexts("C");
    CommaLocale locale;
    ASSERT_NE(locale.GetName(), nullptr) << "no German or French locale installed (Debian package locales-all)";
    ExpectWrittenOutTexts(locale.GetName());
}

// FormatDuration looks up its patterns in the installed dictionary, so a translation can reorder
// the parts or add modifiers. "{1} h + {0} d" puts the hours first, and "{0}:{1:02}" writes 65
// seconds as "1:05". The hours-and-minutes pattern has no entry and keeps its own text.
TEST(MStringFormatterNumbers, DurationPatternsAreTranslated)
{
    auto* dictionary = new MTranslationDictionary;
    dictionary->Add("{0} days, {1} hours", "", "{1} h + {0} d");
    dictionary->Add("{0} min, {1} sec", "", "{0}:{1:02}");
    MInstallTranslationDictionary(dictionary);
    const std::string days = FormatterNarrow(FormatDuration(90061));
    const std::string minutes = FormatterNarrow(FormatDuration(65));
    const std::string hours = FormatterNarrow(FormatDuration(3725));
    // The texts are captured first and the dictionary is released before the checks, so no later
    // test sees the translated patterns.
    MReleaseTranslationDictionary();
    EXPECT_EQ(days, "1 h + 1 d");
    EXPECT_EQ(minutes, "1:05");
    EXPECT_EQ(hours, "1 hours, 2 min");
}

// The one-number shortcut against the parser's general path: the same units
// for every pattern and number, and a throw wherever the general path throws.
const char16_t* const kOneNumberPatterns[] = {
    u"{0}", u"{0} dB", u"{0} %", u"x = {0} Hz", u"{0} ms", u"", u"no placeholder", u"\u00fc{0}\u20ac",
    u"{0:04}", u"{0;.2} dB", u"{+0.2}", u"{0x}", u"{0.1}%", u"{0}{0}", u"{1} {0}", u"{{0}", u"{0}}x",
    u"}{0}", u"{00}", u"{0", u"{0} {", u"{ 0}", u"{1}",
};

// The general path: parse the pattern, stream the one value, then read the text.
template <typename Number>
MString FormatOneThroughParser(const MString& pattern, Number value)
{
    MStringFormatter formatter(pattern);
    formatter << value;
    return formatter.GetText();
}

template <typename Number>
void ExpectOneNumberShortcutMatches(const MString& pattern, Number value, const std::string& what)
{
    MString expected;
    bool expectedThrow = false;
    // Both paths always run, so a shortcut that throws where the parser does not is caught, and so
    // is the reverse.
    try {
        expected = FormatOneThroughParser(pattern, value);
    } catch (const MException&) {
        expectedThrow = true;
    }
    bool shortcutThrew = false;
    MString shortcut;
    try {
        shortcut = MStringFormatter::FormatNumber(pattern, value);
    } catch (const MException&) {
        shortcutThrew = true;
    }
    EXPECT_EQ(shortcutThrew, expectedThrow) << what;
    if (!expectedThrow) {
        // Units are compared one by one because the patterns hold non-ASCII units. ASSERT ends
        // this helper at the first mismatch, which keeps a bad pattern from flooding the output.
        ASSERT_EQ(shortcut.GetLength(), expected.GetLength()) << what;
        for (int32_t i = 0; i < expected.GetLength(); ++i)
            ASSERT_EQ(shortcut[i], expected[i]) << what << " at " << i;
    }
}

TEST(MStringFormatterOneNumber, SameTextAsTheParserForEveryPatternAndNumber)
{
    // The reals include signed zeros, NaNs of both signs, infinities, the extremes of the range
    // and tiny values on both sides of the sign threshold.
    const double reals[] = {0.0, -0.0, NAN, -NAN, INFINITY, -INFINITY, 1e300, -1e-300, 5e-324, DBL_MAX,
                            0.5, -2.25, 1234.5678, 0.00001234, 1e20, 123456789.123, 0.99995, -1e-21};
    const long long integers[] = {0, 1, -1, 42, -32768, 65535, INT64_MIN, INT64_MAX};
    std::vector<MString> patterns;
    for (const char16_t* units : kOneNumberPatterns)
        patterns.emplace_back(units);
    for (const char* bytes : {"{0}", "{0} dB", "a{0}b", "{+0.2}"}) // stored as bytes
        patterns.emplace_back(bytes);
    for (const MString& pattern : patterns) {
        const std::string name = FormatterNarrow(pattern);
        for (double real : reals)
            ExpectOneNumberShortcutMatches(pattern, real, name + " with " + std::to_string(real));
        for (long long integer : integers)
            ExpectOneNumberShortcutMatches(pattern, integer, name + " with " + std::to_string(integer));
    }
}

} // namespace
