/*
 * Formats physical quantities as display text: gain in decibels, frequency in hertz or kilohertz,
 * note with octave and cents, pan, and phase. It also provides parameter converters with one
 * contract: with empty input they write the record's display text to output, and otherwise they
 * read the typed number and pass it to the record's StoreValue. The log-frequency converters keep
 * log10 of hertz in the record and show 10 to that power. Two of them show "Off" when the value
 * sits at the record's minimum or maximum.
 */
#include "values/MValueTexts.h"

#include "core/MStringFormatter.h"
#include "values/MPluginParameterInfo.h"

#include <cmath>
#include <cstdint>

namespace {

constexpr char16_t kDegreeSign = 176;

// An integer from a real already rounded or truncated; the ends of the range
// stand for anything beyond them, and NaN reads as 0.
long long SaturatedInteger(double x)
{
    if (std::isnan(x))
        return 0;
    // Both bounds lie inside the long long range, so the final cast never overflows.
    if (x >= 9.2e18)
        return 9200000000000000000LL;
    if (x <= -9.2e18)
        return -9200000000000000000LL;
    return static_cast<long long>(x);
}

MString DecibelText(double gain, const char* smallPattern, const char* largePattern)
{
    // A gain within 1e-20 of zero shows as "silence" instead of taking the log of zero.
    if (std::fabs(gain) < 1e-20)
        return "silence";
    const double decibels = 20 * std::log10(gain);
    // Gain 0.5 gives about -6.02 dB, shown with the two-decimal pattern; gain 0.01 gives -40 dB
    // and the one-decimal pattern.
    return MStringFormatter::Format(std::fabs(decibels) < 10 ? smallPattern : largePattern, decibels);
}

// The six patterns of one frequency text: {0} or {1} the separator where
// the pattern has one, the number elsewhere.
struct FrequencyPatterns {
    const char* zero;
    const char* belowOne;
    const char* belowTen;
    const char* belowHundred;
    const char* hertz;
    const char* kilohertz;
};

MString FrequencyText(double hertz, const FrequencyPatterns& patterns, const MString* separator)
{
    const double magnitude = std::fabs(hertz);
    // The number fills {0} and the separator {1}, in streaming order.
    auto filled = [&](const char* pattern, auto number) {
        MStringFormatter formatter{MString(pattern)};
        formatter << number;
        if (separator)
            formatter << *separator;
        return formatter.GetText();
    };
    // Below 1e-5 in magnitude the zero pattern shows no number; its {0}, if present, takes the
    // separator.
    if (magnitude < 1e-5) {
        MStringFormatter formatter{MString(patterns.zero)};
        if (separator)
            formatter << *separator;
        return formatter.GetText();
    }
    if (magnitude < 1)
        return filled(patterns.belowOne, hertz);
    if (magnitude < 10)
        return filled(patterns.belowTen, hertz);
    if (magnitude < 100)
        return filled(patterns.belowHundred, hertz);
    // From 100 Hz to below 10 kHz, the number is rounded half up to an integer: 440.6 gives 441.
    if (magnitude < 10000)
        return filled(patterns.hertz, SaturatedInteger(RoundHalfUp(hertz)));
    // From 10 kHz, the number is shown in kilohertz: 12345 Hz is passed as 12.345.
    return filled(patterns.kilohertz, hertz * 0.001);
}

constexpr FrequencyPatterns kPlainFrequency{"0 Hz", "{0;.4} Hz", "{0;.2} Hz", "{0;.1} Hz", "{0} Hz", "{0;.1} kHz"};
constexpr FrequencyPatterns kSeparatedFrequency{"0{0}Hz",      "{0;.4}{1}Hz", "{0;.2}{1}Hz",
                                                "{0;.1}{1}Hz", "{0}{1}Hz",    "{0;.1}{1}kHz"};

const char* const kNoteNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

// Reads a typed frequency in hertz (kilohertz when the text says "kHz", as
// the displayed texts do) and stores what make gives, unless it refuses.
template <typename Make>
void StoreTypedHertz(MPluginParameterInfo& record, const MString& input, Make make)
{
    const double typed = ReadTypedHertz(input);
    double number;
    // When make refuses, the record is not touched.
    if (make(typed, number))
        record.StoreValue(number);
}

// The converter contract over a display text and a reading of typed text.
void ConvertNumberText(MString& output, MPluginParameterInfo& record, const MString& input,
                       MString (*display)(double), double (*fromTyped)(double))
{
    // Empty input asks for display text; any other input is typed text to store.
    if (input.IsEmpty())
        output = display(record.value);
    else
        record.StoreValue(fromTyped(input.ToDouble()));
}

void LogFrequencyText(MString& output, MPluginParameterInfo& record, const MString& input, const double* offAt)
{
    if (!input.IsEmpty()) {
        StoreTypedHertz(record, input, [](double typed, double& number) {
            number = std::log10(typed);
            // Only positive hertz are stored, because log10 of zero or a negative has no finite
            // result. "1 kHz" reads as 1000 and stores 3.
            return typed > 0;
        });
        return;
    }
    // The value counts as off when it lies within 1e-6 of the given end.
    if (offAt && std::fabs(record.value - *offAt) < 1e-6)
        output = "Off";
    else
        output = FormatFrequencySeparated(std::pow(10.0, record.value), " ");
}

} // namespace

double RoundHalfUp(double x)
{
    const double floor = std::floor(x);
    // Negatives round half up too: 2.5 gives 3, -2.5 gives -2.
    return x - floor >= 0.5 ? floor + 1 : floor;
}

const char* NoteName(int64_t note)
{
    const int64_t pitchClass = note % 12;
    // The C++ remainder keeps the sign, so -1 % 12 is -1, which becomes 11, "B".
    return kNoteNames[pitchClass < 0 ? pitchClass + 12 : pitchClass];
}

MString AmplitudeToDecibelText(double gain)
{
    return DecibelText(gain, "{0;.2} dB", "{0;.1} dB");
}

MString AmplitudeToDecibelNumberText(double gain)
{
    return DecibelText(gain, "{0;.2}", "{0;.1}");
}

double ReadTypedHertz(const MString& text)
{
    // The number is multiplied by 1000 when Find locates "khz": "1.5khz" gives 1500.
    return text.ToDouble() * (text.Find("khz") >= 0 ? 1000 : 1);
}

MString FormatFrequency(double hertz)
{
    return FrequencyText(hertz, kPlainFrequency, nullptr);
}

MString FormatFrequencyFromLog10(double log10Hertz)
{
    return FormatFrequency(std::pow(10.0, log10Hertz));
}

MString FormatFrequencySeparated(double hertz, const MString& separator)
{
    return FrequencyText(hertz, kSeparatedFrequency, &separator);
}

MString FormatNoteOfFrequency(double hertz)
{
    // Note 69 is A at 440 Hz; 100 octaves up keeps low frequencies positive.
    const double x = std::log(hertz / 440) * 1.4426950408889634 * 12 + 69 + 1200;
    // Non-positive or NaN hertz and an infinite x give an empty text. 440 Hz gives x = 1269, which
    // is pitch class 9, "A", and octave 1269 / 12 - 100 = 5.
    if (!(hertz > 0) || !std::isfinite(x))
        return MString();
    const long long note = SaturatedInteger(RoundHalfUp(x));
    // A note still negative after the offset is too low to name.
    if (note < 0)
        return MString();
    // Since note is x rounded, the remainder lies in [-0.5, 0.5) and the cents within -50..50.
    const long long cents = SaturatedInteger(RoundHalfUp((x - static_cast<double>(note)) * 100));
    return MStringFormatter::Format("{0}{1} ({2+} cents)", NoteName(note), note / 12 - 100, cents);
}

MString FormatPan(double pan)
{
    if (std::fabs(pan) < 1e-20)
        return "center";
    if (pan < 0)
        return MStringFormatter::Format("{0}% left", SaturatedInteger(std::trunc(-pan * 100)));
    return MStringFormatter::Format("{0}% right", SaturatedInteger(std::trunc(pan * 100)));
}

MString FormatPhaseDegrees(double fraction)
{
    const MString degree(kDegreeSign);
    if (std::fabs(fraction) < 1e-20)
        return MStringFormatter::Format("0{0} (0%)", degree);
    // A fraction of 0.25 gives 90 degrees and 25%.
    return MStringFormatter::Format("{0}{1} ({2.1}%)", SaturatedInteger(RoundHalfUp(fraction * 360)), degree,
                                    fraction * 100);
}

void ConvertPercentText(MString& output, MPluginParameterInfo& record, const MString& input)
{
    // Typed 50 stores 0.5.
    ConvertNumberText(output, record, input, FormatPercent, [](double typed) { return typed * 0.01; });
}

void ConvertMillisecondsText(MString& output, MPluginParameterInfo& record, const MString& input)
{
    // Typed 250 stores 0.25.
    ConvertNumberText(output, record, input, FormatMilliseconds, [](double typed) { return typed * 0.001; });
}

void ConvertDegreesText(MString& output, MPluginParameterInfo& record, const MString& input)
{
    // This undoes the 360 of FormatPhaseDegrees: typed 90 stores 0.25.
    ConvertNumberText(output, record, input, FormatPhaseDegrees,
                      [](double typed) { return typed * 0.002777777777777778; });
}

void ConvertLogFrequencyText(MString& output, MPluginParameterInfo& record, const MString& input)
{
    LogFrequencyText(output, record, input, nullptr);
}

void ConvertLogFrequencyOffAtMinimumText(MString& output, MPluginParameterInfo& record, const MString& input)
{
    // Shows "Off" when the value sits at the record's minimum.
    LogFrequencyText(output, record, input, &record.minimum);
}

void ConvertLogFrequencyOffAtMaximumText(MString& output, MPluginParameterInfo& record, const MString& input)
{
    // Shows "Off" when the value sits at the record's maximum.
    LogFrequencyText(output, record, input, &record.maximum);
}

void ConvertFrequencyText(MString& output, MPluginParameterInfo& record, const MString& input)
{
    if (input.IsEmpty()) {
        // The record holds hertz directly, not their log.
        output = FormatFrequencySeparated(record.value, " ");
        return;
    }
    StoreTypedHertz(record, input, [](double typed, double& number) {
        number = typed;
        return typed > 0;
    });
}

void ConvertSqrtGainDecibelText(MString& output, MPluginParameterInfo& record, const MString& input)
{
    // The record holds the square root of a gain. Typed -6 dB gives sqrt(10^-0.3), about 0.708,
    // and displaying squares it back to about -6 dB.
    ConvertNumberText(
        output, record, input, [](double value) { return AmplitudeToDecibelText(value * value); },
        [](double typed) { return std::sqrt(std::pow(10.0, typed * 0.05)); });
}

void ConvertGainDecibelText(MString& output, MPluginParameterInfo& record, const MString& input)
{
    ConvertNumberText(output, record, input, AmplitudeToDecibelText,
                      [](double typed) { return std::pow(10.0, typed * 0.05); });
}
