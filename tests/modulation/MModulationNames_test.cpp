/*
 * Tests the name tables of the modulation enumerations and the value wrappers built on them. A
 * lookup ignores case, needs the whole text to match, and gives index 0 for any unknown text. Each
 * table has a fixed count, and every name reads back to its own index. The value wrappers bind an
 * int or double variable. They correct an out-of-range start value, keep a default index, map
 * indices to normalised values and turn the value into text.
 */
#include "modulation/MModulationNames.h"
#include "modulation/MModulatorValues.h"

#include "core/MString.h"
#include "io/MXMLItem.h"
#include "values/MContent.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// Keeps the low byte of each character so an MString can be compared with a std::string literal;
// the names tested are plain ASCII.
std::string ModulationNamesText(const MString& text)
{
    std::string out;
    for (int32_t i = 0; i < text.GetLength(); ++i)
        out += static_cast<char>(text.GetChar(i) & 0xFF);
    return out;
}

struct Lookup {
    const char* enumeration;
    std::function<int32_t(const MString&)> find;
    const char* text;
    int32_t index;
};

// "MIDI Envelope " with its trailing space, "On/Of" as a prefix and names from another table such
// as "Banks" all give 0. A match must cover the whole text, with only letter case ignored.
const Lookup kLookups[] = {
    {"MLFOMode", EnumFromName<MLFOMode>, "midi envelope", 2},
    {"MLFOMode", EnumFromName<MLFOMode>, "MIDI ENVELOPE", 2},
    {"MLFOMode", EnumFromName<MLFOMode>, "MIDI Envelope ", 0},
    {"MLFOMode", EnumFromName<MLFOMode>, "Pitch", 4},
    {"MLFOMode", EnumFromName<MLFOMode>, "Banks", 0},
    {"MLFOMode", EnumFromName<MLFOMode>, "Normal", 0},
    {"MMultiParameterMode", EnumFromName<MMultiParameterMode>, "Normal", 0},
    {"MMultiParameterMode", EnumFromName<MMultiParameterMode>, "banks", 3},
    {"MMultiParameterMode", EnumFromName<MMultiParameterMode>, "Trigger", 2},
    {"MLFOEnvelopeAction", EnumFromName<MLFOEnvelopeAction>, "stop", 4},
    {"MLFOEnvelopeAction", EnumFromName<MLFOEnvelopeAction>, "Stop single", 3},
    {"MLFOEnvelopeAction", EnumFromName<MLFOEnvelopeAction>, "Halt", 0},
    {"MRangeMode", EnumFromName<MRangeMode>, "INTERVAL", 4},
    {"MRangeMode", EnumFromName<MRangeMode>, "down only", 3},
    {"MNoteControllerMode", EnumFromName<MNoteControllerMode>, "on/OFF (ALL octaves)", 3},
    {"MNoteControllerMode", EnumFromName<MNoteControllerMode>, "On/Off", 2},
    {"MNoteControllerMode", EnumFromName<MNoteControllerMode>, "On/Of", 0},
    {"MLFOFollowerMode", EnumFromName<MLFOFollowerMode>, "logarithmic", 2},
    {"MLFOEnvelopeMode", EnumFromName<MLFOEnvelopeMode>, "audio", 1},
    {"MLFORandomMode", EnumFromName<MLFORandomMode>, "STEPS", 1},
    {"MMultiParameterValueMode", EnumFromName<MMultiParameterValueMode>, "by first parameter", 1},
    {"NoteLength", NoteLengthFromName, "1/16 t", 20},
    {"NoteLength", NoteLengthFromName, "1/64 T", 24},
    {"NoteLength", NoteLengthFromName, "3/8", 0},
};

TEST(ModulationNames, LookupsIgnoreCaseAndFallBackToTheFirstValue)
{
    for (const Lookup& lookup : kLookups)
        EXPECT_EQ(lookup.find(lookup.text), lookup.index) << lookup.enumeration << " \"" << lookup.text << "\"";
}

TEST(ModulationNames, EveryTableHasItsNamesAndReadsThemBack)
{
    struct Table {
        const MEnumDescription& description;
        int32_t count;
    };
    const Table tables[] = {
        {MRangeMode::Description(), 5},          {MLFOFollowerMode::Description(), 4},
        {MLFOEnvelopeMode::Description(), 2},    {MLFOEnvelopeAction::Description(), 6},
        {MLFORandomMode::Description(), 2},      {MMultiParameterMode::Description(), 4},
        {MMultiParameterValueMode::Description(), 2}, {MLFOMode::Description(), 5},
        {MNoteControllerMode::Description(), 6}, {MTempoSync::Description(), 25},
    };
    for (const Table& table : tables) {
        // The counts are fixed per table: 25 tempo-sync lengths, for example.
        ASSERT_EQ(table.description.count, table.count);
        // The empty text is never looked up and gives the first value.
        EXPECT_EQ(table.description.EnumFromName(""), 0);
        for (int32_t i = 0; i < table.count; ++i)
            EXPECT_EQ(table.description.EnumFromName(table.description.GetName(i)), i) << table.description.GetName(i);
    }
}

TEST(ModulatorValues, EnumerationValues)
{
    int32_t follower = 7;
    // The bound 7 is out of range, so construction replaces it with the default 3, named "Direct".
    MValueLFOFollowerMode followerValue(MValueBinding<int32_t>::Variable(follower));
    EXPECT_EQ(follower, 3);
    EXPECT_EQ(ModulationNamesText(followerValue.FormatValue()), "Direct");
    EXPECT_EQ(followerValue.GetDefaultIndex(), 3);

    int32_t action = 0;
    MValueLFOEnvelopeAction actionValue(MValueBinding<int32_t>::Variable(action), 4);
    EXPECT_EQ(actionValue.GetDefaultIndex(), 4);
    // With six actions, 0.5 scales to 0.5 × 5 = 2.5, which gives index 3. Reading back gives 3 / 5
    // = 0.6.
    EXPECT_TRUE(actionValue.SetNormalized(0.5));
    EXPECT_EQ(action, 3);
    EXPECT_EQ(ModulationNamesText(actionValue.FormatValue()), "Stop single");
    EXPECT_DOUBLE_EQ(actionValue.GetNormalized(), 0.6);
    EXPECT_TRUE(actionValue.SetToDefault());
    EXPECT_EQ(action, 4);
    // A default of 40 is clamped to the last index, 5.
    MValueLFOEnvelopeAction clamped(MValueBinding<int32_t>::Own(0), 40);
    EXPECT_EQ(clamped.GetDefaultIndex(), 5);
    // Names from a definition and from typed text.
    MXMLItem definition;
    definition.SetAttribute("default", "ignore");
    definition.SetAttribute("value", "START FORCED");
    // The definition's "default" attribute moves the default to index 5, and its "value"
    // attribute, matched regardless of case, sets index 2.
    actionValue.LoadDefinitionFromXml(definition);
    EXPECT_EQ(action, 2);
    EXPECT_EQ(actionValue.GetDefaultIndex(), 5);
    // Unknown text is still accepted and sets the first value.
    EXPECT_TRUE(actionValue.ParseText("nothing known"));
    EXPECT_EQ(action, 0);

    MValueLFORandomMode random(MValueBinding<int32_t>::Own(1));
    EXPECT_EQ(random.GetStepCount(), 2);
    EXPECT_EQ(ModulationNamesText(random.GetStepText(0).GetText()), "Smooth");
    // A negative start value becomes index 0.
    MValueLFOEnvelopeMode mode(MValueBinding<int32_t>::Own(-3));
    EXPECT_EQ(mode.GetIndex(), 0);
}

TEST(ModulatorValues, NumberValue)
{
    double bound = 2;
    // The bound 2 is clamped to the maximum 1. For the range 0 to 1, the increment is a
    // two-thousandth of the range and the largest increment a two-hundredth.
    MValueModulatorNumber number(MValueBinding<double>::Variable(bound), 0, 1);
    EXPECT_EQ(bound, 1.0);
    EXPECT_EQ(number.GetIncrement(), 0.0005);
    EXPECT_EQ(number.GetMaximalIncrement(), 0.005);
    EXPECT_EQ(number.GetDefault(), 1.0);
    double flat = 3;
    // A range with no width gives an increment of 1, a normalised value of 0 and no steps, rather
    // than dividing by zero.
    MValueModulatorNumber point(MValueBinding<double>::Variable(flat), 3, 3);
    EXPECT_EQ(point.GetIncrement(), 1.0);
    EXPECT_EQ(point.GetNormalized(), 0.0);
    EXPECT_EQ(point.GetStepCount(), 0);
    EXPECT_EQ(ModulationNamesText(number.GetValueText()), "1.000000");
}

} // namespace
