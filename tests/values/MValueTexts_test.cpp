/*
 * Tests text helpers for audio parameters (decibels, frequencies, note names, pan and phase)
 * against formulas computed here with the standard library and printf formatting. They also test
 * the text converters an MPluginParameterInfo record uses: called with the output text, the record
 * and the input, a converter given input parses it into both value fields and leaves the output
 * alone, while one given empty input writes the text of the record's current value.
 */
#include "values/MPluginParameterInfo.h"
#include "values/MValueTexts.h"

#include "core/MStringFormatter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace {

// Each UTF-16 unit below 0x80 becomes one byte and every other unit a two-byte sequence, which
// covers the degree sign in the expectations below.
std::string Utf8(const MString& text)
{
    std::string out;
    for (int32_t i = 0; i < text.GetLength(); ++i) {
        const char16_t unit = text.GetChar(i);
        if (unit < 0x80) {
            out += static_cast<char>(unit);
        } else {
            out += static_cast<char>(0xC0 | (unit >> 6));
            out += static_cast<char>(0x80 | (unit & 0x3F));
        }
    }
    return out;
}

std::string Printf(const char* format, double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

TEST(ValueTexts, DecibelsAgreeWithTwentyLogTen)
{
    // Below 10 dB in magnitude two decimals are shown, otherwise one: 0.5 gives "-6.02", 0.1 gives
    // "-20.0". 1e-19 still shows as -380.0 dB, while 1e-21 and 0 read "silence".
    const double gains[] = {1, 0.5, 0.1, 2, 3.16227766, 0.316, 0.501187, 1e-3, 1e-19, 10, 100, 0.99};
    for (double gain : gains) {
        const double decibels = 20 * std::log10(gain);
        const char* format = std::fabs(decibels) < 10 ? "%.2f" : "%.1f";
        EXPECT_EQ(Utf8(AmplitudeToDecibelText(gain)), Printf(format, decibels) + " dB") << gain;
        EXPECT_EQ(Utf8(AmplitudeToDecibelNumberText(gain)), Printf(format, decibels)) << gain;
    }
    EXPECT_EQ(Utf8(AmplitudeToDecibelText(0)), "silence");
    EXPECT_EQ(Utf8(AmplitudeToDecibelText(1e-21)), "silence");
    EXPECT_EQ(Utf8(AmplitudeToDecibelNumberText(0)), "silence");
}

TEST(ValueTexts, FrequencyThresholds)
{
    struct Case {
        double hertz;
        const char* text;
        const char* separated; // with "_" as the separator
    };
    // The decimals shrink as the number grows: four below 1 Hz, two up to 10, one up to 100, none
    // up to 10000, where kHz with one decimal takes over. Rounding can carry across a band, so
    // 999.5 shows "1000 Hz" and 9999.6 shows "10000 Hz". Negative numbers mirror positive ones,
    // and 0.000001 shows "0 Hz".
    const Case cases[] = {
        {0.000001, "0 Hz", "0_Hz"},       {0.5, "0.5000 Hz", "0.5000_Hz"}, {5.126, "5.13 Hz", "5.13_Hz"},
        {50, "50.0 Hz", "50.0_Hz"},       {-50, "-50.0 Hz", "-50.0_Hz"},   {999.5, "1000 Hz", "1000_Hz"},
        {999.4, "999 Hz", "999_Hz"},      {9999.6, "10000 Hz", "10000_Hz"}, {10000, "10.0 kHz", "10.0_kHz"},
        {22050, "22.1 kHz", "22.1_kHz"},  {100, "100 Hz", "100_Hz"},       {-0.5, "-0.5000 Hz", "-0.5000_Hz"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Utf8(FormatFrequency(c.hertz)), c.text) << c.hertz;
        EXPECT_EQ(Utf8(FormatFrequencySeparated(c.hertz, "_")), c.separated) << c.hertz;
    }
    // The argument is a base-ten exponent: 10^3 = 1000 Hz.
    EXPECT_EQ(Utf8(FormatFrequencyFromLog10(3)), "1000 Hz");
}

TEST(ValueTexts, NotesAgreeWithTheEqualTemperamentFormula)
{
    const char* const names[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    const double frequencies[] = {440, 261.63, 466.16, 27.5, 8.18, 1000, 4186.01, 450, 430, 20000, 1, 0.01};
    for (double f : frequencies) {
        // Note 69 is A at 440 Hz and each semitone is 1/12 of an octave. The note rounds half up,
        // the cents are the rounded remainder, and the octave is the note floored by 12, so 440 Hz
        // gives note 69 in octave 5, "A5".
        const double x = 12 * std::log2(f / 440) + 69;
        const long note = std::lround(std::floor(x + 0.5));
        const long cents = std::lround(std::floor((x - note) * 100 + 0.5));
        const long pitchClass = ((note % 12) + 12) % 12;
        const long octave = (note - pitchClass) / 12;
        const std::string expected = std::string(names[pitchClass]) + std::to_string(octave) + " (" +
                                     (cents > 0 ? "+" : "") + std::to_string(cents) + " cents)";
        EXPECT_EQ(Utf8(FormatNoteOfFrequency(f)), expected) << f;
    }
    EXPECT_EQ(Utf8(FormatNoteOfFrequency(440)).substr(0, 2), "A5");
    // Zero, negative, NaN and infinite frequencies have no note and give empty text.
    EXPECT_EQ(Utf8(FormatNoteOfFrequency(0)), "");
    EXPECT_EQ(Utf8(FormatNoteOfFrequency(-5)), "");
    EXPECT_EQ(Utf8(FormatNoteOfFrequency(NAN)), "");
    EXPECT_EQ(Utf8(FormatNoteOfFrequency(INFINITY)), "");
}

TEST(ValueTexts, PanAndPhase)
{
    struct Case {
        double number;
        const char* pan;
    };
    // Only near-zero numbers such as 1e-21 read "center"; -0.004 already reads "0% left", and
    // 0.999 shows 99.9 as "99%".
    const Case pans[] = {{0, "center"}, {-0.004, "0% left"}, {0.999, "99% right"},
                         {-1, "100% left"}, {0.5, "50% right"}, {1e-21, "center"}};
    for (const Case& c : pans)
        EXPECT_EQ(Utf8(FormatPan(c.number)), c.pan) << c.number;

    const double fractions[] = {0.25, 0.5, 1, 0.001, -0.25, 0.123456};
    for (double f : fractions) {
        // 0.25 gives 90 degrees and "25.0%"; a phase of 0 drops the decimal and shows "0%".
        const long degrees = std::lround(std::floor(f * 360 + 0.5));
        EXPECT_EQ(Utf8(FormatPhaseDegrees(f)), std::to_string(degrees) + "\u00b0 (" + Printf("%.1f", f * 100) + "%)")
            << f;
    }
    EXPECT_EQ(Utf8(FormatPhaseDegrees(0)), "0\u00b0 (0%)");
    // Unbounded numbers give a text, not undefined behaviour.
    EXPECT_FALSE(FormatPan(1e300).IsEmpty());
    // NaN must still give some text.
    EXPECT_FALSE(FormatPhaseDegrees(NAN).IsEmpty());
}

// One row per call: the converter, the typed input, the value stored before, and the value
// expected after.
struct ConverterCase {
    MParameterTextConverter converter;
    const char* input;
    double before;
    double stored; // NAN: unchanged
};

TEST(ValueTexts, ConvertersStoreTypedTextInBothValueFields)
{
    // Typed text is read in the unit the record stores: 50 percent gives 0.5, 250 ms gives 0.25 s,
    // and 90 degrees gives 0.25 of a turn. The log-frequency converters store log10 Hz, so 1000
    // gives 3 and "10.0 KHZ" gives 4 with the unit matched in any case. "Off", -5 and 0 Hz are
    // refused. -6 dB stores 10^(-6/20) = 10^-0.3, the square-root variant stores its root, and
    // unreadable text stores 1.
    const ConverterCase cases[] = {
        {ConvertPercentText, "50", 0, 0.5},
        {ConvertMillisecondsText, "250 ms", 0, 0.25},
        {ConvertDegreesText, "90", 0, 0.25},
        {ConvertLogFrequencyText, "1000", 2, 3},
        {ConvertLogFrequencyText, "Off", 2, NAN},
        {ConvertLogFrequencyText, "-5", 2, NAN},
        {ConvertLogFrequencyOffAtMinimumText, "100 Hz", 3, 2},
        {ConvertFrequencyText, "440", 1, 440},
        {ConvertFrequencyText, "2.5 kHz", 1, 2500},
        {ConvertLogFrequencyText, "10.0 KHZ", 2, 4},
        {ConvertFrequencyText, "0", 1, NAN},
        {ConvertGainDecibelText, "-6 dB", 1, std::pow(10.0, -0.3)},
        {ConvertSqrtGainDecibelText, "-6", 1, std::sqrt(std::pow(10.0, -0.3))},
        {ConvertGainDecibelText, "letters", 0.5, 1},
    };
    for (const ConverterCase& c : cases) {
        MPluginParameterInfo record;
        record.SetFloat("p", "p", "", "", c.converter, 0, 10, c.before);
        MString output("untouched");
        c.converter(output, record, c.input);
        const double expected = std::isnan(c.stored) ? c.before : c.stored;
        // Both record.value and record.backupValue must take the stored number, and the output
        // text must stay untouched when there is input to parse.
        EXPECT_NEAR(record.value, expected, 1e-12) << c.input;
        EXPECT_EQ(record.value, record.backupValue) << c.input;
        EXPECT_EQ(Utf8(output), "untouched") << c.input;
    }
}

TEST(ValueTexts, ConvertersShowTheCurrentValue)
{
    MPluginParameterInfo record;
    // The range 1.30103..4.30103 is log10 of 20 Hz..20 kHz, and the value 3 shows as "1000 Hz".
    record.SetFloat("Cut-off", "cutoff", "Hz", "", ConvertLogFrequencyOffAtMinimumText, 1.30103, 4.30103, 3);
    EXPECT_EQ(record.kind, MPluginParameterInfo::KindFloat);
    EXPECT_EQ(record.backupValue, 3);
    MString output;
    ConvertLogFrequencyOffAtMinimumText(output, record, "");
    EXPECT_EQ(Utf8(output), "1000 Hz");
    // Within 5e-7 of the minimum the text reads "Off", while 2e-6 above it shows "20.0 Hz"; the
    // maximum variant reads "Off" at the top of the range.
    record.StoreValue(1.30103 + 5e-7);
    ConvertLogFrequencyOffAtMinimumText(output, record, "");
    EXPECT_EQ(Utf8(output), "Off");
    record.StoreValue(1.30103 + 2e-6);
    ConvertLogFrequencyOffAtMinimumText(output, record, "");
    EXPECT_EQ(Utf8(output), "20.0 Hz");
    record.StoreValue(4.30103);
    ConvertLogFrequencyOffAtMaximumText(output, record, "");
    EXPECT_EQ(Utf8(output), "Off");

    struct Case {
        MParameterTextConverter converter;
        double value;
        MString expected;
    };
    // Each expectation comes from the matching format helper. The square-root gain converter shows
    // 0.5 as the decibels of 0.25, its square.
    const Case cases[] = {
        {ConvertPercentText, 0.5, FormatPercent(0.5)},
        {ConvertMillisecondsText, 0.25, FormatMilliseconds(0.25)},
        {ConvertDegreesText, 0.25, FormatPhaseDegrees(0.25)},
        {ConvertFrequencyText, 440, "440 Hz"},
        {ConvertGainDecibelText, 0.1, "-20.0 dB"},
        {ConvertSqrtGainDecibelText, 0.5, AmplitudeToDecibelText(0.25)},
    };
    for (const Case& c : cases) {
        record.StoreValue(c.value);
        c.converter(output, record, "");
        EXPECT_EQ(Utf8(output), Utf8(c.expected));
    }
}

} // namespace
