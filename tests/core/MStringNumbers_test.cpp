#include "core/MNumberText.h"
#include "core/MString.h"

#include "core/MException.h"

#include "tests/core/MStringTestSupport.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

// Each byte goes through MString::Widen, so expected texts built from snprintf output become units
// the same way as bytes handed to the class.
std::u16string StringNumbersWidened(const std::string& bytes)
{
    std::u16string units;
    for (char byte : bytes)
        units += MString::Widen(byte);
    return units;
}

// Runs the tests of a fixture with LC_NUMERIC set to a locale whose decimal
// point is a comma (a host may set one), restoring the C locale afterwards.
class StringNumbersCommaLocale {
public:
    // The loop stops at the first name that setlocale accepts. IsActive reports whether any name
    // was accepted, and the destructor sets C back either way.
    StringNumbersCommaLocale()
    {
        for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "de_DE.utf8", "fr_FR.utf8", "de_DE", "fr_FR"})
            if (std::setlocale(LC_NUMERIC, name)) {
                fActive = true;
                break;
            }
    }
    ~StringNumbersCommaLocale() { std::setlocale(LC_NUMERIC, "C"); }
    bool IsActive() const { return fActive; }

private:
    bool fActive = false;
};

TEST(MStringNumbersTest, ToInteger)
{
    struct Case {
        const char* text;
        int32_t radix;
        int64_t value;
        int32_t consumed;
    };
    // The rows fix the rules. Only a leading '-' is accepted, not '+' or spaces, and digits are
    // read up to the first one that is invalid in the radix. consumed counts the sign, so a lone
    // sign consumes one unit and gives 0. Above radix 10 letters count as digits in either case:
    // "Ab" in radix 12 is 10*12 + 11 = 131.
    const Case cases[] = {
        {"-12ab", 10, -12, 3},
        {"-12ab", 16, -4779, 5},
        {"+5", 10, 0, 0},
        {" 5", 10, 0, 0},
        {"-", 10, 0, 1},
        {"-x", 16, 0, 1},
        {"", 10, 0, 0},
        {"0", 10, 0, 1},
        {"123456789012345678", 10, 123456789012345678, 18},
        {"9223372036854775807", 10, INT64_MAX, 19},
        {"-9223372036854775808", 10, INT64_MIN, 20},
        // No overflow test: the value wraps around in 64 bits.
        {"18446744073709551617", 10, 1, 20},
        {"ff", 16, 255, 2},
        {"FFz", 16, 255, 2},
        {"ff", 10, 0, 0},
        {"1012", 2, 5, 3},
        {"777", 8, 511, 3},
        {"789", 8, 7, 1},
        {"Ab", 12, 131, 2},
        {"Ac", 12, 10, 1},
        {"12.5", 10, 12, 2},
        {"12e3", 10, 12, 2},
        {"\xB3", 10, 0, 0},
    };
    for (const Case& c : cases) {
        int32_t consumed = -1;
        EXPECT_EQ(MString(c.text).ToInteger(c.radix, &consumed), c.value) << c.text << " radix " << c.radix;
        EXPECT_EQ(consumed, c.consumed) << c.text << " radix " << c.radix;
        // From8Bit builds the same text from an explicit byte count, and it must parse to the same
        // value.
        EXPECT_EQ(MString::From8Bit(c.text, static_cast<int32_t>(strlen(c.text))).ToInteger(c.radix), c.value);
    }
    // Agrees with strtoll where both accept the text.
    for (const char* text : {"0", "42", "-42", "2147483648", "-9000000000000"})
        EXPECT_EQ(MString(text).ToInteger(), std::strtoll(text, nullptr, 10)) << text;
    // A fullwidth digit does not count as a digit, so the value is 0.
    EXPECT_EQ(MString(u"\uFF11").ToInteger(), 0);
}

TEST(MStringNumbersTest, FromInteger)
{
    struct Case {
        int64_t value;
        int32_t radix;
        int8_t width;
        char16_t fill;
        const char16_t* expected;
    };
    // The width counts digits only, and the sign goes in front: -5 at width 3 gives "-005" or "-
    // 5". A negative width adds nothing, and a longer number is never cut. The last row asks for
    // width 70 and expects 69 fill units before the single digit.
    const Case cases[] = {
        {255, 16, 4, u'0', u"00FF"},
        {0, 10, 0, u' ', u"0"},
        {-5, 10, 3, u'0', u"-005"},
        {-5, 10, 3, u' ', u"-  5"},
        {5, 10, -3, u'0', u"5"},
        {12345, 10, 3, u'0', u"12345"},
        {5, 2, 8, u'0', u"00000101"},
        {-255, 16, 0, u' ', u"-FF"},
        {INT64_MAX, 10, 0, u' ', u"9223372036854775807"},
        {INT64_MIN, 10, 0, u' ', u"-9223372036854775808"},
        {INT64_MIN, 16, 0, u' ', u"-8000000000000000"},
        {INT64_MIN, 2, 0, u' ', u"-1000000000000000000000000000000000000000000000000000000000000000"},
        {7, 10, 70, u'.', nullptr},
    };
    for (const Case& c : cases) {
        const MString text = MString::FromInteger(c.value, c.radix, c.width, c.fill);
        if (c.expected) {
            EXPECT_EQ(Units(text), c.expected) << c.value;
        } else {
            EXPECT_EQ(Units(text), std::u16string(69, u'.') + u"7");
        }
    }
    EXPECT_EQ(Units(MString::FromUnsigned(UINT64_MAX, 16, 0, u' ')), u"FFFFFFFFFFFFFFFF");
    EXPECT_EQ(Units(MString::FromUnsigned(UINT64_MAX)), u"18446744073709551615");
    EXPECT_EQ(Units(MString::FromUnsigned(10, 16, 3, u'0')), u"00A");

    // Decimal and hexadecimal texts agree with snprintf.
    const int64_t values[] = {0, 1, -1, 9, 10, 99, -100, 65535, 4294967296, -123456789012, INT64_MAX, INT64_MIN};
    // Each value is also checked in hexadecimal as its unsigned two's-complement bits, and it must
    // come back unchanged through ToInteger.
    for (int64_t value : values) {
        char expected[40];
        std::snprintf(expected, sizeof(expected), "%lld", static_cast<long long>(value));
        EXPECT_EQ(Units(MString::FromInteger(value)), StringNumbersWidened(expected)) << value;
        std::snprintf(expected, sizeof(expected), "%08llX", static_cast<unsigned long long>(value));
        EXPECT_EQ(Units(MString::FromUnsigned(static_cast<uint64_t>(value), 16, 8, u'0')), StringNumbersWidened(expected));
        EXPECT_EQ(MString::FromInteger(value).ToInteger(), value);
    }
}

TEST(MStringNumbersTest, InvalidRadixThrows)
{
    // Every radix listed, including 36, which strtoll would accept, must throw with
    // kInvalidArgument.
    for (int32_t radix : {-2, 0, 1, 17, 36}) {
        try {
            MString::FromInteger(10, radix);
            ADD_FAILURE() << "radix " << radix;
        } catch (const MException& exception) {
            EXPECT_EQ(exception.GetCode(), MException::kInvalidArgument);
        }
    }
}

// The double texts of FromDouble, reproduced with snprintf and the pattern
// the rule names ("%.0Nf" below 10 digits, "%.0NNg" from 10 up).
std::string PrintfDouble(double value, int32_t digits)
{
    // The digits become a zero-led precision, so 12 gives "%.012g", which printf reads as
    // precision 12.
    char pattern[16];
    std::snprintf(pattern, sizeof(pattern), digits < 10 ? "%%.0%df" : "%%.0%dg", digits);
    char text[512];
    std::snprintf(text, sizeof(text), pattern, value);
    return text;
}

// The values include halfway cases, the negative smallest subnormal, the smallest normal double,
// 0.1 + 0.2, and the non-finite values.
const double kDoubles[] = {0.0,
                           -0.0,
                           2.5,
                           -2.5,
                           0.125,
                           1.0 / 3.0,
                           -2.0 / 3.0,
                           0.5,
                           1.5,
                           2.675,
                           1e-7,
                           123456.789,
                           -98765.4321,
                           1e15,
                           1.2345678901234567e300,
                           -4.9e-324,
                           2.2250738585072014e-308,
                           440.0,
                           0.1 + 0.2,
                           std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN()};
// The digit counts straddle the switch from fixed to general at 10 and reach 99, the top of the
// clamped range.
const int32_t kDigits[] = {0, 1, 2, 3, 6, 9, 10, 12, 15, 17, 20, 40, 99};

void ExpectDoubleTextsMatchPrintf()
{
    for (double value : kDoubles)
        for (int32_t digits : kDigits)
            EXPECT_EQ(Units(MString::FromDouble(value, digits)), StringNumbersWidened(PrintfDouble(value, digits)))
                << value << " with " << digits << " digits";
}

TEST(MStringNumbersTest, FromDoubleMatchesPrintfInTheCLocale)
{
    std::setlocale(LC_NUMERIC, "C");
    ExpectDoubleTextsMatchPrintf();
    EXPECT_EQ(Units(MString::FromDouble(2.5, 6)), u"2.500000");
    EXPECT_EQ(Units(MString::FromDouble(2.5, 12)), u"2.5");
    EXPECT_EQ(Units(MString::FromDouble(1e20, 12)), u"1e+20");
    // Digits outside 0 to 99 are clamped.
    EXPECT_EQ(Units(MString::FromDouble(2.5, -3)), Units(MString::FromDouble(2.5, 0)));
    EXPECT_EQ(Units(MString::FromDouble(0.1, 500)), Units(MString::FromDouble(0.1, 99)));
}

struct ParseCase {
    const char* text;
};
const ParseCase kParseCases[] = {
    {"0"},       {"1.5"},      {"-2.25"},   {"+3.75"},  {"  \t 12.5e3"}, {"1e-5"},  {"1E+2"},       {".5"},
    {"-.5"},     {"5."},       {"1.5abc"},  {"abc"},    {""},            {"-"},     {"1e"},         {"1,5"},
    {"1e400"},   {"-1e400"},   {"1e-400"},  {"0x10"},   {"inf"},         {"-nan"},  {"12345678901234567890123"},
    {"3.14159265358979323846"}, {"2.2250738585072011e-308"}, {"  -0"},
};

// What strtod gives for each text in the C locale.
std::vector<double> ReferenceParses()
{
    // strtod follows LC_NUMERIC, so the C locale is set here before the reference values are read.
    std::setlocale(LC_NUMERIC, "C");
    std::vector<double> values;
    for (const ParseCase& c : kParseCases)
        values.push_back(std::strtod(c.text, nullptr));
    return values;
}

void ExpectParsesMatch(const std::vector<double>& expected)
{
    for (size_t i = 0; i < std::size(kParseCases); ++i) {
        const char* text = kParseCases[i].text;
        // The sign bit is compared as well as the value, so "  -0" must parse to negative zero.
        // NaNs are matched by kind because NaN never equals itself.
        const double value = MString(text).ToDouble();
        if (std::isnan(expected[i])) {
            EXPECT_TRUE(std::isnan(value)) << text;
        } else {
            EXPECT_EQ(value, expected[i]) << text;
            EXPECT_EQ(std::signbit(value), std::signbit(expected[i])) << text;
        }
        const double owned = MString::From8Bit(text, static_cast<int32_t>(strlen(text))).ToDouble();
        EXPECT_TRUE(owned == value || (std::isnan(owned) && std::isnan(value))) << text;
    }
}

TEST(MStringNumbersTest, ToDoubleMatchesStrtodInTheCLocale)
{
    ExpectParsesMatch(ReferenceParses());
    // In the C locale a comma ends the number, so "1,5" reads as 1.
    EXPECT_EQ(MString("1,5").ToDouble(), 1.0);
    // Accented letters are read as their base letters, other units by their
    // low byte.
    EXPECT_EQ(MString(u"2\u00C95").ToDouble(), 2e5);
    // Long texts are read whole.
    MString zeros("0.");
    zeros.AppendRepeated(u'0', 600);
    zeros += "1e601";
    // The 600 zeros put the 1 at 1e-601 and the exponent brings it back, so 1.0 comes out only
    // when the whole text is read.
    EXPECT_EQ(zeros.ToDouble(), 1.0);
}

TEST(MStringNumbersTest, NumberTextsIgnoreACommaDecimalLocale)
{
    StringNumbersCommaLocale locale;
    ASSERT_TRUE(locale.IsActive()) << "no locale with a comma decimal point is installed (Debian: locales-all)";
    char probe[16];
    std::snprintf(probe, sizeof(probe), "%.1f", 1.5);
    ASSERT_STREQ(probe, "1,5") << "the locale did not change the decimal point";

    EXPECT_EQ(Units(MString::FromDouble(2.5, 6)), u"2.500000");
    EXPECT_EQ(Units(MString::FromDouble(-0.125, 12)), u"-0.125");
    EXPECT_EQ(MString("1.5").ToDouble(), 1.5);
    EXPECT_EQ(MString("1,5").ToDouble(), 1.0);
    EXPECT_EQ(Units(MString::Format("%.2f|%g|%d", 1.5, 0.25, 7)), u"1.50|0.25|7");
    // The texts and values are those snprintf and strtod give in the C locale.
    const std::vector<double> parses = ReferenceParses();
    // ReferenceParses set LC_NUMERIC back to C, so these snprintf texts are C-locale texts even
    // though a comma locale was switched on above.
    std::string expected[std::size(kDoubles)][std::size(kDigits)];
    for (size_t v = 0; v < std::size(kDoubles); ++v)
        for (size_t d = 0; d < std::size(kDigits); ++d)
            expected[v][d] = PrintfDouble(kDoubles[v], kDigits[d]);
    // A second locale object switches the comma back on before the comparisons.
    StringNumbersCommaLocale again;
    for (size_t v = 0; v < std::size(kDoubles); ++v)
        for (size_t d = 0; d < std::size(kDigits); ++d)
            EXPECT_EQ(Units(MString::FromDouble(kDoubles[v], kDigits[d])), StringNumbersWidened(expected[v][d]));
    ExpectParsesMatch(parses);
}

TEST(MStringNumbersTest, FormatCutsAt8190Bytes)
{
    std::string big(9000, 'x');
    // Format keeps 8190 bytes of the 9000-character argument, and the result is not borrowed.
    const MString text = MString::Format("%s", big.c_str());
    EXPECT_EQ(text.GetLength(), 8190);
    EXPECT_FALSE(text.IsBorrowed());
    EXPECT_EQ(Units(MString::Format("%d-%s-\xE9", 42, "ok")), (u"42-ok-" + std::u16string(1, char16_t(0xFFE9))));
}

TEST(MStringNumbersTest, NumberTextHelpersTerminateShortFields)
{
    char text[4];
    // A 4-byte buffer holds three characters and the terminator, so 1.25 at two decimals is cut to
    // "1.2" and the count returned is the 3 characters written.
    EXPECT_EQ(MFormatFixed(text, sizeof(text), 1.25, 2), 3);
    EXPECT_STREQ(text, "1.2");
    EXPECT_EQ(MFormatGeneral(text, sizeof(text), 1.5, 12), 3);
    EXPECT_STREQ(text, "1.5");
    // A null text parses as 0.
    EXPECT_EQ(MParseDouble(nullptr), 0.0);
}

} // namespace
