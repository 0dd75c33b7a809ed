/*
 * Tests numeric values of double, float, 16-, 32- and 64-bit integer kinds, each given a range and
 * an MValueBinding that either owns the number or reads and writes a caller's variable. The checks
 * cover increments derived from the range, clamping at construction, StepBy and Increment,
 * normalized positions including the full 64-bit range, and how each kind parses typed text. They
 * also cover format patterns used for both display and parsing, XML definitions and stored values,
 * SetValueText, and that the display text filled into an MContent follows every change of number,
 * variable or pattern, even in a derived class that formats differently.
 */
#include "values/MValueNumber.h"

#include "ValueTestSupport.h"
#include "core/MCharFilter.h"
#include "core/MException.h"
#include "core/MStringFormatter.h"
#include "io/MXMLItem.h"
#include "values/MContent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <type_traits>
#include <vector>
#include <string>
#include <cstring>

namespace {

TEST(ValueNumber, ConstructionDerivesIncrementsFromTheRange)
{
    struct Case {
        double minimum, maximum;
        double increment, maximalIncrement; // real
        long long integerIncrement;
    };
    // Every real row fits range / 2000, for example 100000 / 2000 = 50 and 1 / 2000 = 0.0005, with
    // a maximal increment ten times that; an empty range gives 1 and 10. The integer increment is
    // the same quotient but never below 1.
    const Case cases[] = {
        {0, 100, 0.05, 0.5, 1}, {0, 0, 1, 10, 1}, {0, 1000, 0.5, 5, 1}, {0, 100000, 50, 500, 50}, {0, 1, 0.0005, 0.005, 1},
    };
    for (const Case& c : cases) {
        MValueDouble real(MValueBinding<double>::Own(0), c.minimum, c.maximum);
        EXPECT_DOUBLE_EQ(real.GetIncrement(), c.increment);
        EXPECT_DOUBLE_EQ(real.GetMaximalIncrement(), c.maximalIncrement);
        MValueInt64 integer(MValueBinding<long long>::Own(0), (long long)c.minimum, (long long)c.maximum);
        EXPECT_EQ(integer.GetIncrement(), c.integerIncrement);
        EXPECT_EQ(integer.GetMaximalIncrement(), 10 * c.integerIncrement);
        EXPECT_EQ(NarrowText(integer.GetName()), "value");
    }
    // The 16-bit range is formed in 32 bits.
    MValueInt16 wide(MValueBinding<short>::Own(0), -32768, 32767);
    // The span 65535 / 2000 = 32.7 truncates to 32. The step count 65536 is the span plus one,
    // which does not fit in a short.
    EXPECT_EQ(wide.GetIncrement(), 32);
    EXPECT_EQ(wide.GetStepCount(), 65536);
}

TEST(ValueNumber, BindingToACallersVariable)
{
    int variable = 500;
    MValueInt value(MValueBinding<int>::Variable(variable), 0, 100);
    EXPECT_EQ(variable, 100); // clamped into the variable at construction
    EXPECT_EQ(value.GetDefault(), 100);
    // The binding reads the variable on each access, so a write made behind the value's back is
    // seen at once, and parsed text is written straight into the variable.
    variable = 42;
    EXPECT_EQ(value.GetValue(), 42);
    value.SetFromUserText("7");
    EXPECT_EQ(variable, 7);

    // Own storage: the default is the binding's number, which the clamp does not reach.
    MValueDouble own(MValueBinding<double>::Own(5), 0, 1);
    // The own number 5 lies outside 0..1; the value is clamped to 1 while the default keeps 5.
    EXPECT_EQ(own.GetValue(), 1);
    EXPECT_EQ(own.GetDefault(), 5);
}

TEST(ValueNumber, StepByAndIncrement)
{
    struct Case {
        int count;
        int expected; // from 50, increment 1
    };
    // In these rows, starting from 50 with increment 1, the move is count / 4 truncated toward
    // zero, with at least one step for a nonzero count: 11 gives 2, -9 gives -2, and -1 still
    // gives -1. A count of 0 reports no change.
    const Case steps[] = {{3, 51}, {7, 51}, {8, 52}, {11, 52}, {12, 53}, {-9, 48}, {0, 50}, {-1, 49}};
    for (const Case& c : steps) {
        MValueInt value(MValueBinding<int>::Own(50), 0, 100);
        EXPECT_EQ(value.StepBy(c.count), c.expected != 50) << c.count;
        EXPECT_EQ(value.GetValue(), c.expected) << c.count;
    }
    MValueInt integer(MValueBinding<int>::Own(50), 0, 100);
    EXPECT_FALSE(integer.Increment(1, -1)); // 2^-1 truncates to 0
    EXPECT_TRUE(integer.Increment(1, 10));   // capped at the maximal increment 10
    EXPECT_EQ(integer.GetValue(), 60);
    // The power 1000 is limited to the same cap of 10 before any shift or power is taken, so 60
    // becomes 70.
    EXPECT_TRUE(integer.Increment(1, 1000)); // a huge power is capped, never overflows
    EXPECT_EQ(integer.GetValue(), 70);
    // Downward with power 3 moves 2^3 = 8 increments of 1, below the cap, so 70 becomes 62.
    EXPECT_TRUE(integer.Increment(-1, 3));
    EXPECT_EQ(integer.GetValue(), 62);

    MValueDouble real(MValueBinding<double>::Own(50), 0, 100);
    // For a real value the fractional power is kept: 0.05 × 2^-1 = 0.025, so 50 becomes 50.025.
    // StepBy(-2) then moves two full increments, 50.025 - 0.1 = 49.925.
    EXPECT_TRUE(real.Increment(1, -1));
    EXPECT_DOUBLE_EQ(real.GetValue(), 50.025);
    EXPECT_TRUE(real.StepBy(-2));
    EXPECT_DOUBLE_EQ(real.GetValue(), 49.925);
    real.SetValue(100);
    // At the maximum an upward step is clamped back to 100, so nothing changes and false is
    // returned.
    EXPECT_FALSE(real.StepBy(5));
}

TEST(ValueNumber, NormalisedPositions)
{
    MValueInt small(MValueBinding<int>::Own(0), 0, 3);
    // On 0..3, 0.5 × 3 = 1.5 rounds up to 2, while 0.49 × 3 = 1.47 rounds down to 1.
    EXPECT_TRUE(small.SetNormalized(0.5));
    EXPECT_EQ(small.GetValue(), 2);
    EXPECT_TRUE(small.SetNormalized(0.49));
    EXPECT_EQ(small.GetValue(), 1);

    MValueDouble real(MValueBinding<double>::Own(10), 0, 10);
    EXPECT_TRUE(real.SetNormalized(1.5)); // changed before the clamp
    EXPECT_EQ(real.GetValue(), 10);
    // NaN is rejected outright and the value keeps 10.
    EXPECT_FALSE(real.SetNormalized(NAN));
    EXPECT_EQ(real.GetValue(), 10);

    MValueDouble flat(MValueBinding<double>::Own(3), 3, 3);
    // A range of zero width gives position 0.0 instead of dividing by the zero span.
    EXPECT_EQ(flat.GetNormalized(), 0.0);

    // SetNormalized(GetNormalized()) changes nothing, over many numbers and kinds.
    for (int i = -5; i <= 105; ++i) {
        // The loop starts and ends outside -3..97, so clamped values are included. An integer must
        // report no change at all, while a double may drift by rounding up to 1e-12.
        MValueInt integer(MValueBinding<int>::Own(i), -3, 97);
        const int before = integer.GetValue();
        EXPECT_FALSE(integer.SetNormalized(integer.GetNormalized())) << i;
        EXPECT_EQ(integer.GetValue(), before);
        MValueDouble number(MValueBinding<double>::Own(i * 0.37), -3, 30);
        const double kept = number.GetValue();
        number.SetNormalized(number.GetNormalized());
        EXPECT_NEAR(number.GetValue(), kept, 1e-12);
    }
    // The span of the full 64-bit range does not fit in 64 bits, yet position 1 must land exactly
    // on the maximum, and the step count is capped at the 32-bit maximum.
    MValueInt64 big(MValueBinding<long long>::Own(0), std::numeric_limits<long long>::min(),
                    std::numeric_limits<long long>::max());
    EXPECT_TRUE(big.SetNormalized(1));
    EXPECT_EQ(big.GetValue(), std::numeric_limits<long long>::max());
    EXPECT_EQ(big.GetStepCount(), std::numeric_limits<int32_t>::max());
}

TEST(ValueNumber, ParseTextOfTypedText)
{
    struct Case {
        const char* text;
        double real;     // result on 0..100 starting at 5 (NAN: unchanged)
        double integer;  // 32-bit instance
        double integer64;
    };
    // The kinds read the same text differently. "letters", "nan" and "+7" are refused by the 32-
    // and 16-bit kinds but give 0 in the 64-bit kind. "1e999" is infinity for the real kind and 1
    // for the integers. "4294967296" needs more than 32 bits yet clamps to 100 instead of
    // wrapping. A trailing word is ignored, and the integers stop at the decimal point.
    const Case cases[] = {
        {"", NAN, NAN, NAN},
        {"letters", 0, NAN, 0},
        {"7", 7, 7, 7},
        {"5", NAN, NAN, NAN},
        {"250", 100, 100, 100},
        {"-3", 0, 0, 0},
        {"1e999", 100, 1, 1},
        {"-1e999", 0, 0, 0},
        {"99999999999999999999999", 100, 100, 100},
        {"-99999999999999999999999", 0, 0, 0},
        {"4294967296", 100, 100, 100},
        {"nan", NAN, NAN, 0},
        {"inf", 100, NAN, 0},
        {"+7", 7, NAN, 0},
        {"-", 0, 0, 0},
        {"12.75 apples", 12.75, 12, 12},
    };
    for (const Case& c : cases) {
        MValueDouble real(MValueBinding<double>::Own(5), 0, 100);
        MValueInt integer(MValueBinding<int>::Own(5), 0, 100);
        MValueInt16 integer16(MValueBinding<short>::Own(5), 0, 100);
        MValueInt64 integer64(MValueBinding<long long>::Own(5), 0, 100);
        // The change flag expected from ParseText is derived by comparing with the start value 5,
        // which is why parsing "5" is listed as unchanged.
        const double expectedReal = std::isnan(c.real) ? 5 : c.real;
        const double expectedInteger = std::isnan(c.integer) ? 5 : c.integer;
        const double expected64 = std::isnan(c.integer64) ? 5 : c.integer64;
        EXPECT_EQ(real.ParseText(c.text), expectedReal != 5) << c.text;
        EXPECT_EQ(real.GetValue(), expectedReal) << c.text;
        EXPECT_EQ(integer.ParseText(c.text), expectedInteger != 5) << c.text;
        EXPECT_EQ(integer.GetValue(), expectedInteger) << c.text;
        EXPECT_EQ(integer16.ParseText(c.text), expectedInteger != 5) << c.text;
        EXPECT_EQ(integer16.GetValue(), expectedInteger) << c.text;
        EXPECT_EQ(integer64.ParseText(c.text), expected64 != 5) << c.text;
        EXPECT_EQ(integer64.GetValue(), expected64) << c.text;
    }
}

TEST(ValueNumber, FormatServesBothWays)
{
    MValueDouble value(MValueBinding<double>::Own(5), 0, 100);
    value.SetFormat("{0;.1} dB");
    // The pattern serves output and input alike: 5 shows as "5.0 dB", and "12.5 dB" parses through
    // the same pattern, suffix included.
    EXPECT_EQ(NarrowText(value.FormatValue()), "5.0 dB");
    EXPECT_TRUE(value.ParseText("12.5 dB"));
    EXPECT_EQ(value.GetValue(), 12.5);
    // GetTextAtNormalized formats 0.5 × 100 = 50 without moving the value, which stays 12.5.
    EXPECT_EQ(NarrowText(value.GetTextAtNormalized(0.5).GetText()), "50.0 dB");
    EXPECT_EQ(value.GetTextAtNormalized(0.5).GetTextLayoutFlags(), 0x18);
    EXPECT_EQ(value.GetValue(), 12.5);
    // An unclosed pattern throws, and the earlier pattern stays in force.
    EXPECT_THROW(value.SetFormat("{0"), MException);
    EXPECT_EQ(NarrowText(value.GetFormat()), "{0;.1} dB");

    MValueInt hex(MValueBinding<int>::Own(0), 0, 1000);
    hex.SetFormat("{0x}");
    // Under the hexadecimal pattern, "ff" parses as 255.
    EXPECT_TRUE(hex.ParseText("ff"));
    EXPECT_EQ(hex.GetValue(), 255);

    // text -> value -> text is stable.
    MValueDouble shown(MValueBinding<double>::Own(0), -1000, 1000);
    // Formatting a value, parsing that text back and formatting again must give the same text for
    // values spread over -731..731.
    for (int i = -1000; i <= 1000; i += 7) {
        shown.SetValue(i * 0.731);
        const MString first = shown.FormatValue();
        shown.SetFromUserText(first);
        EXPECT_EQ(NarrowText(shown.FormatValue()), NarrowText(first));
    }
}

TEST(ValueNumber, CharFiltersTellTheKindApart)
{
    MValueDouble real(MValueBinding<double>::Own(0), 0, 1);
    MValueFloat single(MValueBinding<float>::Own(0), 0, 1);
    MValueInt integer(MValueBinding<int>::Own(0), 0, 1);
    // The filters are compared by address, so each kind must return the shared instance for float
    // or integer input.
    EXPECT_EQ(&real.GetCharFilter(), &MCharFilter::FloatFilter::Get());
    EXPECT_EQ(&single.GetCharFilter(), &MCharFilter::FloatFilter::Get());
    EXPECT_EQ(&integer.GetCharFilter(), &MCharFilter::IntegerFilter::Get());
    // A real value has no discrete steps and reports 0, while the integer range 0..1 has two.
    EXPECT_EQ(real.GetStepCount(), 0);
    EXPECT_EQ(integer.GetStepCount(), 2);
}

TEST(ValueNumber, DefinitionFromXml)
{
    {
        // Without a default attribute, "value" sets both value and default, "id" becomes the name,
        // and the range 0..100 is replaced by -10..10.
        MXMLItem item;
        SetAttributes(item, {{"id", "gain"}, {"min", "-10"}, {"max", "10"}, {"value", "3"}, {"inc", "2"}});
        MValueDouble value(MValueBinding<double>::Own(0), 0, 100);
        value.LoadDefinitionFromXml(item);
        EXPECT_EQ(NarrowText(value.GetName()), "gain");
        EXPECT_EQ(value.GetMinimum(), -10);
        EXPECT_EQ(value.GetValue(), 3);
        EXPECT_EQ(value.GetDefault(), 3);
        EXPECT_EQ(value.GetIncrement(), 2);
        EXPECT_EQ(value.GetMaximalIncrement(), 2); // raised to the increment
    }
    {
        MXMLItem item;
        // With an explicit "maxinc" of 1 below the increment 2, the given number is kept rather
        // than raised, and "default" and "value" stay separate.
        SetAttributes(item, {{"default", "4"}, {"value", "6"}, {"inc", "2"}, {"maxinc", "1"}, {"max", "1000"}});
        MValueDouble value(MValueBinding<double>::Own(0), 0, 100);
        value.LoadDefinitionFromXml(item);
        EXPECT_EQ(value.GetValue(), 6);
        EXPECT_EQ(value.GetDefault(), 4);
        EXPECT_EQ(value.GetMaximalIncrement(), 1);
    }
    {
        MXMLItem item;
        SetAttributes(item, {{"max", "1000"}, {"value", "2000"}});
        MValueDouble value(MValueBinding<double>::Own(0), 0, 100);
        value.LoadDefinitionFromXml(item);
        EXPECT_EQ(value.GetIncrement(), 0.05); // not recomputed from the new range
        EXPECT_EQ(value.GetValue(), 2000);    // no clamp
    }
    {
        // Names are matched as the element's own search matches them.
        MXMLItem item;
        // Attribute names are matched without regard to case, and the format attribute changes the
        // display, so 2 shows as "2.0".
        SetAttributes(item, {{"MIN", "-5"}, {"Max", "5"}, {"DeFault", "2"}, {"INC", "0.5"}, {"Format", "{0;.1}"}});
        MValueDouble value(MValueBinding<double>::Own(0), 0, 100);
        value.LoadDefinitionFromXml(item);
        EXPECT_EQ(value.GetMinimum(), -5);
        EXPECT_EQ(value.GetMaximum(), 5);
        EXPECT_EQ(value.GetValue(), 2);
        EXPECT_EQ(value.GetDefault(), 2);
        EXPECT_EQ(value.GetIncrement(), 0.5);
        EXPECT_EQ(value.GetMaximalIncrement(), 0.5);
        EXPECT_EQ(NarrowText(value.FormatValue()), "2.0");
    }
    {
        MXMLItem item;
        // A bad format attribute throws, leaving the constructor's pattern, under which 0 shows as
        // "0.0000".
        SetAttributes(item, {{"format", "{0"}});
        MValueDouble value(MValueBinding<double>::Own(0), 0, 100);
        EXPECT_THROW(value.LoadDefinitionFromXml(item), MException);
        EXPECT_EQ(NarrowText(value.FormatValue()), "0.0000");
    }
}

// Definitions read their numbers as MString::ToDouble reads them, the plain
// decimals included, to the last bit.
TEST(ValueNumber, DefinitionNumbersReadAsToDoubleReadsThem)
{
    // The fixed texts cover signs, spaces, lone points, repeated points, hexadecimal floats, inf
    // and nan, a comma, leading zeros, tiny and huge numbers, and more digits than a double holds.
    std::vector<std::string> texts = {"0", "-0", "1", "-1", "0.5", "-12.75", "3.14159265358979323846",
                                      "0.1", "0.30000000000000004", "123456789012345678901234567890",
                                      "1e3", "+2", " 7", "2 ", "1.", ".5", "-.5", "-", "", "1.2.3", "1-2",
                                      "0x1p3", "inf", "nan", "12abc", "1,5", "00012.500",
                                      "0.000000000000000000000000000000000000001"};
    // Random decimals of every length the direct reader takes.
    uint64_t state = 88172645463325252ull;
    // An xorshift generator with shifts 13, 7 and 17 makes a repeatable run of texts: an optional
    // minus sign, 1 to 18 whole digits and 0 to 19 fraction digits taken from shifted bits of the
    // state.
    for (int32_t i = 0; i < 3000; ++i) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        std::string text = (state & 1) ? "-" : "";
        const int32_t whole = 1 + static_cast<int32_t>((state >> 8) % 18);
        const int32_t fraction = static_cast<int32_t>((state >> 16) % 20);
        for (int32_t d = 0; d < whole; ++d)
            text += static_cast<char>('0' + (state >> (d % 40)) % 10);
        if (fraction) {
            text += '.';
            for (int32_t d = 0; d < fraction; ++d)
                text += static_cast<char>('0' + (state >> ((d * 3) % 50)) % 10);
        }
        texts.push_back(text);
    }
    for (const std::string& text : texts) {
        MXMLItem item;
        SetAttributes(item, {{"min", text.c_str()}});
        MValueDouble value(MValueBinding<double>::Own(0), 0, 100);
        value.LoadDefinitionFromXml(item);
        const double expected = MString(text.c_str()).ToDouble();
        const double read = value.GetMinimum();
        if (std::isnan(expected)) {
            EXPECT_EQ(read, 0) << text;
            continue;
        }
        // The bit patterns are compared with memcmp, so -0 against 0 or a difference in the last
        // bit counts as a failure, which == would let pass.
        EXPECT_EQ(std::memcmp(&read, &expected, sizeof read), 0) << text << " " << read << " " << expected;
        // The same text owned in 16-bit units, through the typed-text setter.
        MValueDouble typed(MValueBinding<double>::Own(7), 0, 100);
        // The same text is widened to 16-bit units, so the typed-text path must read it to the
        // same bits as the definition path.
        typed.SetValueText(MString::From8Bit(text.data(), static_cast<int32_t>(text.size())));
        const double set = typed.GetValue();
        EXPECT_EQ(std::memcmp(&set, &expected, sizeof set), 0) << text << " " << set << " " << expected;
    }
}

TEST(ValueNumber, StoreAndLoadThroughXml)
{
    MXMLItem item;
    MValueDouble real(MValueBinding<double>::Own(0.1234567891234), 0, 1);
    real.SaveToXml(item);
    // A double is stored with twelve decimals, a float with six, and an integer without any.
    EXPECT_EQ(NarrowText(item.GetAttribute("value", "")), "0.123456789123");
    MValueFloat single(MValueBinding<float>::Own(0.25f), 0, 1);
    single.SetName("single");
    single.SaveToXml(item);
    EXPECT_EQ(NarrowText(item.GetAttribute("single", "")), "0.250000");
    MValueInt64 integer(MValueBinding<long long>::Own(-42), -100, 100);
    integer.SetName("integer");
    integer.SaveToXml(item);
    EXPECT_EQ(NarrowText(item.GetAttribute("integer", "")), "-42");
    item.SetAttribute("value", "0.5"); // replaced, not added
    // Writing "value" again replaces the attribute, so the item still holds three attributes:
    // value, single and integer.
    EXPECT_EQ(item.GetAttributeCount(), 3);

    struct Case {
        const char* text; // null: attribute absent
        double real;
        int integer;
    };
    // Both loaded values start at 9 with an initial own number of 1. Empty text leaves 9.
    // "letters" gives 0 only for the real value. "200" is stored beyond both ranges without a
    // clamp. An absent attribute returns both values to 1.
    const Case cases[] = {
        {"0.75", 0.75, 0}, {"", 9, 9}, {"letters", 0, 9}, {"200", 200, 200}, {nullptr, 1, 1},
    };
    for (const Case& c : cases) {
        MXMLItem stored;
        if (c.text)
            stored.SetAttribute("value", c.text);
        MValueDouble loaded(MValueBinding<double>::Own(1), 0, 10);
        loaded.SetValue(9);
        loaded.LoadFromXml(stored);
        EXPECT_EQ(loaded.GetValue(), c.real) << (c.text ? c.text : "absent");
        MValueInt loadedInteger(MValueBinding<int>::Own(1), 0, 100);
        loadedInteger.SetValue(9);
        loadedInteger.LoadFromXml(stored);
        // The integer load reads "0.75" up to the point as 0, so that row overrides the integer
        // column.
        EXPECT_EQ(loadedInteger.GetValue(), c.text && std::string(c.text) == "0.75" ? 0 : c.integer);
    }

    // store -> load round trip.
    for (int i = -50; i <= 50; ++i) {
        // Twelve stored decimals bring numbers of magnitude below 10 back to within 1e-11.
        MXMLItem roundTrip;
        MValueDouble source(MValueBinding<double>::Own(i / 7.0), -10, 10);
        source.SaveToXml(roundTrip);
        MValueDouble target(MValueBinding<double>::Own(0), -10, 10);
        target.LoadFromXml(roundTrip);
        EXPECT_NEAR(target.GetValue(), source.GetValue(), 1e-11);
    }
}

TEST(ValueNumber, SetValueTextDoesNotClampOrMarkTheValue)
{
    MValueInt value(MValueBinding<int>::Own(0), 0, 10);
    value.SetValueText("50");
    EXPECT_EQ(value.GetValue(), 50);
    // SetValueText bypasses the range of 0..10, and a number too large for int saturates at its
    // maximum instead of wrapping.
    value.SetValueText("99999999999999");
    EXPECT_EQ(value.GetValue(), std::numeric_limits<int>::max());
    EXPECT_TRUE(value.SetToDefault());
    EXPECT_EQ(value.GetValue(), 0);
    EXPECT_EQ(NarrowText(value.GetValueText()), "0");
    MValueDouble real(MValueBinding<double>::Own(0.5), 0, 1);
    // GetValueText of a real value uses six decimals, unlike the twelve used when stored to XML.
    EXPECT_EQ(NarrowText(real.GetValueText()), "0.500000");
}

// The display text is remembered between calls; each call must still show
// the number and the pattern as they are now, however they changed.
template <class Value>
std::string FreshlyFormatted(Value& value)
{
    // The expected text is built here from the current pattern and number, so it cannot reuse
    // anything the value remembered. Integral kinds pass through long long and the others through
    // double.
    MStringFormatter formatter(value.GetFormat());
    if constexpr (std::is_integral_v<typename Value::ValueType>)
        formatter << static_cast<long long>(value.GetValue());
    else
        formatter << static_cast<double>(value.GetValue());
    return NarrowText(formatter.GetText());
}

TEST(ValueNumberShownText, FollowsEveryChangeOfNumberAndPattern)
{
    double variable = 0.5;
    MValueDouble real(MValueBinding<double>::Variable(variable), -1e9, 1e9);
    int whole = 7;
    MValueInt integer(MValueBinding<int>::Variable(whole), -1000, 1000);
    struct Step {
        const char* what;
        void (*change)(double& variable, MValueDouble& real, int& whole, MValueInt& integer);
    };
    const Step steps[] = {
        {"first", [](double&, MValueDouble&, int&, MValueInt&) {}},
        {"unchanged", [](double&, MValueDouble&, int&, MValueInt&) {}},
        {"owner's variable", [](double& v, MValueDouble&, int& w, MValueInt&) { v = 0.25, w = -3; }},
        {"set", [](double&, MValueDouble& r, int&, MValueInt& i) { r.SetValue(123456.5), i.SetValue(999); }},
        {"zero", [](double& v, MValueDouble&, int& w, MValueInt&) { v = 0.0, w = 0; }},
        {"negative zero", [](double& v, MValueDouble&, int&, MValueInt&) { v = -0.0; }},
        {"pattern", [](double&, MValueDouble& r, int&, MValueInt& i) { r.SetFormat("{0;.1} dB"), i.SetFormat("{0x}"); }},
        {"number under the new pattern", [](double& v, MValueDouble&, int& w, MValueInt&) { v = 2.25, w = 255; }},
        {"pattern back", [](double&, MValueDouble& r, int&, MValueInt& i) { r.SetFormat("{0}"), i.SetFormat("{0}"); }},
        {"infinite", [](double& v, MValueDouble&, int&, MValueInt&) { v = std::numeric_limits<double>::infinity(); }},
        {"not a number", [](double& v, MValueDouble&, int&, MValueInt&) { v = std::nan(""); }},
        {"finite again", [](double& v, MValueDouble&, int&, MValueInt&) { v = 1e-7; }},
    };
    // What a value control keeps and refills on every placement.
    MContent realShown, integerShown;
    // One MContent per value is reused across all steps, as a control would reuse it. Each row's
    // change comes before the fill, so a stale remembered text would show up as a mismatch.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change(variable, real, whole, integer);
        real.FillDisplayContent(realShown, 8);
        integer.FillDisplayContent(integerShown, 8);
        EXPECT_EQ(NarrowText(realShown.GetText()), FreshlyFormatted(real));
        EXPECT_EQ(NarrowText(integerShown.GetText()), FreshlyFormatted(integer));
        EXPECT_EQ(NarrowText(real.FormatValue()), FreshlyFormatted(real));
        EXPECT_EQ(NarrowText(real.GetDisplayText()), FreshlyFormatted(real));
        EXPECT_EQ(NarrowText(integer.FormatValue()), FreshlyFormatted(integer));
    }
}

// A derived class may show more than the number: its text is made afresh.
class SuffixedDoubleValue : public MValueDouble {
public:
    using MValueDouble::MValueDouble;
    // The suffix can change without the value being told, so only formatting afresh on each fill
    // picks up the new text.
    const char* suffix = " a";

protected:
    // The override appends the suffix to the base text, so the number part of the text stays the
    // same while its end follows the suffix.
    MString FormatNumber(double number) override { return MValueDouble::FormatNumber(number) + suffix; }
};

TEST(ValueNumberShownText, DerivedClassesFormatAfresh)
{
    SuffixedDoubleValue value(MValueBinding<double>::Own(1.5), 0, 10);
    MContent shown;
    value.FillDisplayContent(shown, 8);
    const std::string before = NarrowText(value.FormatValue());
    value.suffix = " b";
    // Nothing changed but the suffix, yet the fill must report a change and end in "b".
    EXPECT_TRUE(value.FillDisplayContent(shown, 8));
    EXPECT_EQ(NarrowText(shown.GetText()).back(), 'b');
    const std::string after = NarrowText(value.FormatValue());
    EXPECT_EQ(before.substr(0, before.size() - 1), after.substr(0, after.size() - 1));
    EXPECT_EQ(after.back(), 'b');
}

} // namespace
