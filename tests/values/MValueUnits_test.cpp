/*
 * Checks how the unit value types turn typed text into stored values, clamp and snap them, format
 * them for display, and map them to and from the 0..1 position. The unit types covered are volume,
 * percent, time, pan, degrees, pitch, shape, the frequency types, step doubles, MIDI notes and the
 * scale wrappers. Most values are built over an owned binding with an explicit range, then driven
 * through SetFromUserText, ParseText, SetNormalized or StepBy, and compared by GetValue or by
 * their NarrowText display text. One test installs a recording keyboard maker through the global
 * SetFrequencyKeyboardMaker hook and removes it again at its end.
 */
#include "values/MValueUnits.h"

#include "ValueTestSupport.h"
#include "core/MStringFormatter.h"
#include "io/MXMLItem.h"
#include "values/MAudioDSPNames.h"
#include "values/MContent.h"
#include "values/MValueTexts.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(ValueUnits, TypedTextInTheUnit)
{
    struct Case {
        const char* text;
        double volume;  // 0..1 from 0.25
        double percent; // 0..1 from 0.25
        double time;    // 0..1 from 0.25
        double pan;     // -1..1 from 0.25
        double degrees; // 0..1 from 0.25
    };
    // Worked rows: volume reads decibels, so "-6" gives 10^(-6/20) = 10^-0.3. Time reads
    // milliseconds, so "50" stores 0.05. Degrees divide by 360. "1e999" overflows to infinity and
    // clamps to each maximum. "nan" leaves every value at its starting 0.25. Text with no number
    // stores 0 in each unit, which for volume is 0 dB, a gain of 1.
    const Case cases[] = {
        {"-6", std::pow(10.0, -0.3), 0, 0, -0.06, 0},
        {"letters", 1, 0, 0, 0, 0},
        {"50", 1, 0.5, 0.05, 0.5, 50 / 360.0},
        {"250", 1, 1, 0.25, 1, 250 / 360.0},
        {"1e999", 1, 1, 1, 1, 1},
        {"nan", 0.25, 0.25, 0.25, 0.25, 0.25},
        {"", 1, 0, 0, 0, 0},
    };
    // Every case builds fresh values from 0.25, so a case never starts from the previous case's
    // result.
    for (const Case& c : cases) {
        MValueVolume volume(MValueBinding<double>::Own(0.25), 0, 1);
        MValuePercents percent(MValueBinding<double>::Own(0.25), 0, 1);
        MValueTimeMS time(MValueBinding<double>::Own(0.25), 0, 1);
        MValuePan pan(MValueBinding<double>::Own(0.25), -1, 1);
        MValueDegreesFrom01 degrees(MValueBinding<double>::Own(0.25), 0, 1);
        volume.SetFromUserText(c.text);
        percent.SetFromUserText(c.text);
        time.SetFromUserText(c.text);
        pan.SetFromUserText(c.text);
        degrees.SetFromUserText(c.text);
        EXPECT_NEAR(volume.GetValue(), c.volume, 1e-12) << c.text;
        EXPECT_NEAR(percent.GetValue(), c.percent, 1e-12) << c.text;
        EXPECT_NEAR(time.GetValue(), c.time, 1e-12) << c.text;
        EXPECT_NEAR(pan.GetValue(), c.pan, 1e-12) << c.text;
        EXPECT_NEAR(degrees.GetValue(), c.degrees, 1e-12) << c.text;
    }
    // The float percent type also divides typed percents by 100.
    MValuePercentsF single(MValueBinding<float>::Own(0), 0, 1);
    EXPECT_TRUE(single.ParseText("50"));
    EXPECT_FLOAT_EQ(single.GetValue(), 0.5f);
}

TEST(ValueUnits, DisplayTextsAreTheValueTexts)
{
    MValueVolume volume(MValueBinding<double>::Own(0.1), 0, 1);
    // A gain of 0.1 is 20·log10(0.1) = -20 dB. The top of the range, gain 1, is shown with two
    // decimals.
    EXPECT_EQ(NarrowText(volume.FormatValue()), "-20.0 dB");
    EXPECT_EQ(NarrowText(volume.GetTextAtNormalized(1).GetText()), "0.00 dB");
    MValuePercents percent(MValueBinding<double>::Own(0.005), 0, 1);
    // Percent and time texts must equal the shared formatters' output for the same number.
    EXPECT_EQ(NarrowText(percent.FormatValue()), NarrowText(FormatPercent(0.005)));
    EXPECT_EQ(NarrowText(percent.GetTextAtNormalized(0.5).GetText()), NarrowText(FormatPercent(0.5)));
    MValueTimeMS time(MValueBinding<double>::Own(0.25), 0, 1);
    EXPECT_EQ(NarrowText(time.FormatValue()), NarrowText(FormatMilliseconds(0.25)));
    MValuePan pan(MValueBinding<double>::Own(-0.5), -1, 1);
    EXPECT_EQ(NarrowText(pan.FormatValue()), "50% left");
    EXPECT_EQ(NarrowText(pan.GetTextAtNormalized(0.5).GetText()), "center");
    // Pitch formats with an explicit sign and parses that sign back.
    MValuePitch pitch(MValueBinding<double>::Own(1), 0.25, 4);
    EXPECT_EQ(NarrowText(pitch.FormatValue()), "+1.00");
    EXPECT_TRUE(pitch.SetFromUserText("+2.50"));
    EXPECT_EQ(pitch.GetValue(), 2.5);
    // 5.3 lies 30% of the way from shape 5 to shape 6, so the text blends the two neighbouring
    // shapes.
    MValueSignalGeneratorShape shape(MValueBinding<double>::Own(5.3), 0, 15);
    EXPECT_EQ(NarrowText(shape.FormatValue()), "70% Sine, 30% Harmonics");
    EXPECT_EQ(NarrowText(shape.GetTextAtNormalized(1.0).GetText()), "Mess");
    MValueFrequencyLinear linear(MValueBinding<double>::Own(440), 20, 20000);
    EXPECT_EQ(NarrowText(linear.FormatValue()), "440 Hz");
    // 9.99 is a two-thousandth of the 19980 Hz range.
    EXPECT_EQ(linear.GetIncrement(), 9.99);
}

TEST(ValueUnits, ShapeMorphTexts)
{
    struct Case {
        double position;
        const char* text;
    };
    // Positions below 0, including NaN, read as the first shape, and positions from 15 up read as
    // "Mess". The blend is given in whole percents: 1.5 is halfway between shapes 1 and 2, 5.01
    // gives 99/1, and 14.999 already reads as "Mess" alone.
    const Case cases[] = {
        {0, "Exponential"},  {15, "Mess"},  {20, "Mess"},  {-3, "Exponential"},
        {5.01, "99% Sine, 1% Harmonics"}, {14.999, "Mess"}, {1.5, "50% Triangle, 50% Sine power 8"},
        {NAN, "Exponential"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NarrowText(FormatShapeMorph(c.position)), c.text) << c.position;
}

TEST(ValueUnits, LogarithmicFrequency)
{
    // This type stores log10 of the frequency. The stored 2 is 100 Hz, and position 0.5 is
    // 10^(1.30103 + 1.5), about 632 Hz.
    MValueFrequencyLog log(MValueBinding<double>::Own(2), std::log10(20.0), std::log10(20000.0));
    EXPECT_EQ(NarrowText(log.FormatValue()), "100 Hz");
    EXPECT_EQ(NarrowText(log.GetTextAtNormalized(0.5).GetText()), "632 Hz");
    // Zero and negative hertz have no logarithm; they are rejected and the value stays 2.
    EXPECT_FALSE(log.ParseText("0"));
    EXPECT_FALSE(log.ParseText("-5"));
    EXPECT_EQ(log.GetValue(), 2);
    EXPECT_TRUE(log.ParseText("1000"));
    EXPECT_DOUBLE_EQ(log.GetValue(), 3);

    // This type stores hertz, but its position is logarithmic. 1000 Hz sits at (3 - log10 20) / 3,
    // since log10 20000 - log10 20 is exactly 3.
    MValueFrequency frequency(MValueBinding<double>::Own(1000), 20, 20000);
    EXPECT_EQ(frequency.GetIncrement(), 1);
    EXPECT_EQ(frequency.GetMaximalIncrement(), 100);
    EXPECT_NEAR(frequency.GetNormalized(), (3 - std::log10(20.0)) / 3, 1e-12);
    EXPECT_TRUE(frequency.SetNormalized(0.5));
    EXPECT_NEAR(frequency.GetValue(), std::pow(10.0, std::log10(20.0) + 1.5), 1e-9);
    const double before = frequency.GetNormalized();
    // Ten steps move the position by 0.01.
    EXPECT_TRUE(frequency.StepBy(10));
    EXPECT_NEAR(frequency.GetNormalized(), before + 0.01, 1e-12);
    // Setting a value's own position must reproduce it, within a relative 1e-12, anywhere on the
    // scale.
    for (double x = 0; x <= 1; x += 0.01) {
        frequency.SetNormalized(x);
        const double value = frequency.GetValue();
        frequency.SetNormalized(frequency.GetNormalized());
        EXPECT_NEAR(frequency.GetValue(), value, value * 1e-12);
    }

    // In a narrow range the increments become a hundredth and a tenth of the 49 Hz span.
    MValueFrequency narrow(MValueBinding<double>::Own(10), 1, 50);
    EXPECT_DOUBLE_EQ(narrow.GetIncrement(), 0.49);
    EXPECT_DOUBLE_EQ(narrow.GetMaximalIncrement(), 4.9);
    // An empty range reports position 1 instead of dividing by zero.
    MValueFrequency flat(MValueBinding<double>::Own(100), 100, 100);
    EXPECT_EQ(flat.GetNormalized(), 1.0);
    MValueFrequency outside(MValueBinding<double>::Own(100), 100, 1000);
    // SetValue does not clamp here, so a value past the maximum reports a position above 1.
    outside.SetValue(10000);
    EXPECT_GT(outside.GetNormalized(), 1.0);

    MXMLItem item;
    item.SetAttribute("min", "100");
    MValueFrequency defined(MValueBinding<double>::Own(1000), 20, 20000);
    // Only "min" is given, so the maximum stays 20000 and 1000 Hz sits at (3 - 2) / (log10 20000 -
    // 2). The increment stays 1.
    defined.LoadDefinitionFromXml(item);
    EXPECT_NEAR(defined.GetNormalized(), 1 / (std::log10(20000.0) - 2), 1e-12);
    EXPECT_EQ(defined.GetIncrement(), 1);
}

// Filled by RecordKeyboard and reset before each case, so the count shows how many values asked
// for a keyboard.
struct KeyboardRequest {
    int count = 0;
    double minimum = 0;
    double maximum = 0;
} gRequest;

void RecordKeyboard(MObject&, double minimum, double maximum)
{
    ++gRequest.count;
    gRequest.minimum = minimum;
    gRequest.maximum = maximum;
}

TEST(ValueUnits, NoteKeyboardOfferedInsideTheAudibleRange)
{
    SetFrequencyKeyboardMaker(RecordKeyboard);
    MObject editor;
    struct Case {
        double minimum, maximum;
        bool offered;
    };
    // The keyboard is offered for 30..60 and 1..21, but not for 1..19 or 20000..22000. The count
    // grows by one for each of the three frequency types that offers it.
    const Case cases[] = {{30, 60, true}, {20000, 22000, false}, {1, 19, false}, {1, 21, true}};
    for (const Case& c : cases) {
        gRequest = {};
        MValueFrequency frequency(MValueBinding<double>::Own(c.minimum), c.minimum, c.maximum);
        frequency.CreateTextEditorExtras(editor);
        EXPECT_EQ(gRequest.count, c.offered ? 1 : 0) << c.minimum;
        MValueFrequencyLinear linear(MValueBinding<double>::Own(c.minimum), c.minimum, c.maximum);
        linear.CreateTextEditorExtras(editor);
        EXPECT_EQ(gRequest.count, c.offered ? 2 : 0) << c.minimum;
        // The log type gets log10 bounds, yet the requested maximum checked below is in hertz.
        MValueFrequencyLog log(MValueBinding<double>::Own(0), std::log10(c.minimum), std::log10(c.maximum));
        log.CreateTextEditorExtras(editor);
        EXPECT_EQ(gRequest.count, c.offered ? 3 : 0) << c.minimum;
        if (c.offered) {
            EXPECT_NEAR(gRequest.maximum, c.maximum, 1e-9);
        }
    }
    // Removes the recorder so later tests never write into gRequest.
    SetFrequencyKeyboardMaker(nullptr);
}

TEST(ValueUnits, StepDoubleIncrementsAreTheStepUnlessItIsCoarserThanOnePercent)
{
    struct Case {
        double step, minimum, maximum;
        double small, large;
    };
    // The small increment is the step unless the step exceeds 1% of the range; then it is
    // range/100, as 2 over 0..100 gives 1. The large increment is ten small ones.
    const Case cases[] = {
        {0.01, 0, 15, 0.01, 0.1}, {1, 0, 50, 0.5, 5}, {0.5, 0, 50, 0.5, 5}, {0.25, -50, 50, 0.25, 2.5},
        {2, 0, 100, 1, 10},
    };
    for (const Case& c : cases) {
        double storage = 0;
        // Variable binds to the local storage rather than owning the number.
        MValueStepDouble value(MValueBinding<double>::Variable(storage), c.step, c.minimum, c.maximum);
        EXPECT_DOUBLE_EQ(value.GetIncrement(), c.small) << c.step << " over " << c.maximum - c.minimum;
        EXPECT_DOUBLE_EQ(value.GetMaximalIncrement(), c.large) << c.step << " over " << c.maximum - c.minimum;
        EXPECT_DOUBLE_EQ(value.GetStepSize(), c.step);
        EXPECT_EQ(value.GetMinimum(), c.minimum);
        EXPECT_EQ(value.GetMaximum(), c.maximum);
    }
}

TEST(ValueUnits, StepDoubleSnapsOnEveryClamp)
{
    MValueStepDouble value(MValueBinding<double>::Own(0), 0, 100);
    value.SetStepSize(0.25);
    struct Case {
        const char* typed;
        double stored;
    };
    // With step 0.25, 0.375/0.25 = 1.5 rounds up to 0.5 while 0.374 falls to 0.25. 33.33 becomes
    // 33.25, and out-of-range text clamps before the snap.
    const Case cases[] = {{"0.374", 0.25}, {"0.375", 0.5}, {"1000", 100}, {"-1", 0}, {"33.33", 33.25}};
    for (const Case& c : cases) {
        value.SetFromUserText(c.typed);
        EXPECT_EQ(value.GetValue(), c.stored) << c.typed;
    }
    MXMLItem item;
    item.SetAttribute("step", "0.5");
    value.LoadDefinitionFromXml(item);
    // After "step" 0.5 is loaded, Clamp snaps 1.3 (2.6 steps) to 1.5.
    value.SetValue(1.3);
    value.Clamp();
    EXPECT_EQ(value.GetValue(), 1.5);
}

TEST(ValueUnits, MidiNotesAndSpecialValues)
{
    MValueMIDINote note(MValueBinding<int>::Own(60), 0, 127);
    // Octaves count from note 0 as C0, so 60 is C5 and 69 is A5.
    EXPECT_EQ(NarrowText(note.FormatValue()), "C5");
    note.SetValue(69);
    EXPECT_EQ(NarrowText(note.FormatValue()), "A5");
    note.SetValue(0);
    EXPECT_EQ(NarrowText(note.FormatValue()), "C0");
    EXPECT_EQ(NarrowText(note.GetStepText(61).GetText()), "C#5");
    // Steps past 127 or below 0 give no non-empty text.
    EXPECT_FALSE(note.GetStepText(128).HasText() && !note.GetStepText(128).GetText().IsEmpty());
    EXPECT_TRUE(note.GetStepText(-1).GetText().IsEmpty());

    MValueIntWithSpecialValue0 steps(MValueBinding<int>::Own(1), 1, 100);
    // The special text replaces the display of the minimum. Step texts count from the minimum, so
    // step 0 is "Off" and step 1 is 2.
    steps.SetSpecialValue(1, "Off");
    EXPECT_EQ(NarrowText(steps.FormatValue()), "Off");
    steps.SetValue(2);
    EXPECT_EQ(NarrowText(steps.FormatValue()), "2");
    EXPECT_EQ(NarrowText(steps.GetStepText(0).GetText()), "Off");
    EXPECT_EQ(NarrowText(steps.GetStepText(1).GetText()), "2");
}

TEST(ValueUnits, ScaleWrappersBendThePosition)
{
    // The position is the square root of the inner position: 0.25 shows at 0.5, and position 0.7
    // stores 0.49. The true argument hands the new inner value to the wrapper, as the false
    // further down leaves kept with its owner.
    MValueScaleSqr square(new MValueDouble(MValueBinding<double>::Own(0.25), 0, 1), true);
    EXPECT_DOUBLE_EQ(square.GetNormalized(), 0.5);
    // SetNormalized answers false when nothing changes.
    EXPECT_FALSE(square.SetNormalized(0.5)); // already there
    auto& inner = static_cast<MValueDouble&>(square.GetInner());
    EXPECT_DOUBLE_EQ(inner.GetValue(), 0.25);
    EXPECT_TRUE(square.SetNormalized(0.7));
    EXPECT_DOUBLE_EQ(inner.GetValue(), 0.49);
    // Texts at a position show the inner value, squared back: 0.5 gives 0.25.
    EXPECT_EQ(NarrowText(square.GetTextAtNormalized(0.5).GetText()), "0.2500");
    // 100 steps move the bent position from 0.7 to 0.8.
    EXPECT_TRUE(square.StepBy(100));
    EXPECT_NEAR(square.GetNormalized(), 0.8, 1e-12);
    // Typed text is read in inner units, not as a position.
    EXPECT_TRUE(square.ParseText("0.36"));
    EXPECT_DOUBLE_EQ(inner.GetValue(), 0.36);
    EXPECT_TRUE(square.ParseText("7")); // the inner value's clamp applies
    EXPECT_DOUBLE_EQ(inner.GetValue(), 1);

    MValueDouble kept(MValueBinding<double>::Own(0.0625), 0, 1);
    {
        // The fourth root of 0.0625 is 0.5. The saved XML holds the inner value, not the position.
        MValueScalePower<4> fourth(&kept, false);
        EXPECT_DOUBLE_EQ(fourth.GetNormalized(), 0.5);
        MXMLItem item;
        fourth.SaveToXml(item);
        EXPECT_EQ(NarrowText(item.GetAttribute("value", "")), "0.0625");
    }
    EXPECT_DOUBLE_EQ(kept.GetValue(), 0.0625); // not owned: still alive
}

} // namespace

// The displayed texts of large frequencies say "kHz"; typed back unchanged
// they must give the same frequency, not a thousandth of it.
TEST(ValueUnitsTypedHertz, KilohertzTextsReadAsKilohertz)
{
    struct Case {
        const char* text;
        double hertz;
    };
    // The "k" prefix is matched in any case and multiplies by 1000. A bare number is hertz, and
    // text with no number reads as 0.
    const Case cases[] = {{"12.5 kHz", 12500}, {"3KHZ", 3000}, {"440", 440}, {"440 Hz", 440}, {"", 0}, {"k", 0}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(ReadTypedHertz(MString(c.text)), c.hertz) << c.text;
    MValueFrequency frequency(MValueBinding<double>::Own(1000), 20, 20000);
    EXPECT_TRUE(frequency.ParseText("12.5 kHz"));
    EXPECT_DOUBLE_EQ(frequency.GetValue(), 12500);
    frequency.SetValue(100);
    // The display text of 15000 Hz must parse back to 15000.
    frequency.ParseText(MString("15.0 kHz"));
    EXPECT_DOUBLE_EQ(frequency.GetValue(), 15000);
    EXPECT_EQ(NarrowText(frequency.FormatValue()), "15.0 kHz") << "the display text reads back as itself";
    MValueFrequencyLog log(MValueBinding<double>::Own(2), std::log10(20.0), std::log10(20000.0));
    // The log type reads kilohertz the same way, then stores the logarithm.
    EXPECT_TRUE(log.ParseText("2 kHz"));
    EXPECT_DOUBLE_EQ(log.GetValue(), std::log10(2000.0));
}
