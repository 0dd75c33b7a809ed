/*
 * Tests MValueEnum over MTempoSync (25 entries) and MHarmonicDetectionMode. Names load in any
 * case, unknown names fall back, and values save as names. A definition sets the default from the
 * value only when no default is given. Normalized positions and steps are clamped at both ends.
 */
#include "values/MValueEnum.h"

#include "ValueTestSupport.h"
#include "io/MXMLItem.h"
#include "values/MAudioDSPNames.h"
#include "values/MContent.h"
#include "values/MModulationEnumerations.h"

#include <gtest/gtest.h>

namespace {

TEST(ValueEnumTempoSync, NamesLoadInAnyCase)
{
    struct Case {
        const char* text;
        int32_t index;
    };
    // Each case starts from index 5, so 0 shows a fallback rather than an untouched value; "1/8T"
    // without the space and "1/3" are unknown names.
    const Case cases[] = {{"1/8 T", 18}, {"1/8 t", 18}, {"1/4", 15}, {"1/4 T", 16}, {"32 t", 2}, {"off", 0},
                          {"1/64 T", 24}, {"1/3", 0}, {"", 0}, {"1/8T", 0}};
    for (const Case& c : cases) {
        MValueEnum<MTempoSync> value(MValueBinding<int32_t>::Own(5));
        MXMLItem item;
        item.SetAttribute("value", c.text);
        value.LoadFromXml(item);
        EXPECT_EQ(value.GetIndex(), c.index) << '"' << c.text << '"';
    }
    // Stored as the name, not the number.
    MValueEnum<MTempoSync> value(MValueBinding<int32_t>::Own(16));
    MXMLItem item;
    value.SaveToXml(item);
    EXPECT_EQ(NarrowText(item.GetAttribute("value", "")), "1/4 T");
}

TEST(ValueEnumTempoSync, DefinitionSetsDefaultFromValueOnlyWithoutDefault)
{
    MXMLItem onlyValue;
    SetAttributes(onlyValue, {{"value", "1/16"}});
    MValueEnum<MTempoSync> first(MValueBinding<int32_t>::Own(0));
    // With only a value given, the default follows it.
    first.LoadDefinitionFromXml(onlyValue);
    EXPECT_EQ(first.GetIndex(), 19);
    EXPECT_EQ(first.GetDefaultIndex(), 19);

    MXMLItem both;
    // With both attributes, index and default are set separately.
    SetAttributes(both, {{"default", "1/4"}, {"value", "1/16"}});
    MValueEnum<MTempoSync> second(MValueBinding<int32_t>::Own(0));
    second.LoadDefinitionFromXml(both);
    EXPECT_EQ(second.GetIndex(), 19);
    EXPECT_EQ(second.GetDefaultIndex(), 15);
    EXPECT_TRUE(second.SetToDefault());
    EXPECT_EQ(NarrowText(second.FormatValue()), "1/4");
}

TEST(ValueEnumTempoSync, PositionsAndStepsStopAtTheEnds)
{
    MValueEnum<MTempoSync> value(MValueBinding<int32_t>::Own(0));
    EXPECT_EQ(value.GetStepCount(), 25);
    // 0.5 times 24 (count minus 1) gives index 12, "1 T".
    value.SetNormalized(0.5);
    EXPECT_EQ(value.GetIndex(), 12);
    EXPECT_EQ(NarrowText(value.FormatValue()), "1 T");
    value.SetStep(11);
    // Position is step / (count - 1): 11 / 24.
    EXPECT_DOUBLE_EQ(value.GetNormalized(), 11.0 / 24);
    // 1/48 is half of one step (1/24); exactly there the index rounds up to 1, "32", and just
    // below it stays at 0, "Off".
    EXPECT_EQ(NarrowText(value.GetTextAtNormalized(1.0 / 48).GetText()), "32");
    EXPECT_EQ(NarrowText(value.GetTextAtNormalized(1.0 / 48 - 1e-9).GetText()), "Off");

    value.SetStep(24);
    // At the last index neither Increment nor StepBy can move, so both return false.
    EXPECT_FALSE(value.Increment(1, 3));
    EXPECT_FALSE(value.StepBy(5));
    EXPECT_EQ(value.GetIndex(), 24);
    value.SetStep(0);
    EXPECT_FALSE(value.Increment(-1, 0));
    EXPECT_FALSE(value.StepBy(-1));
    EXPECT_EQ(value.GetIndex(), 0);
    EXPECT_TRUE(value.Increment(1, 7)); // the power is not used
    EXPECT_EQ(value.GetIndex(), 1);
}

TEST(ValueEnumTempoSync, DetectionModeFallsBackToAccurateByPitch)
{
    MValueEnum<MHarmonicDetectionMode> mode(MValueBinding<int32_t>::Own(0));
    // With 3 entries, 0.3 times 2 is 0.6, which rounds to 1; position 1/2 follows.
    EXPECT_TRUE(mode.SetNormalized(0.3));
    EXPECT_EQ(mode.GetIndex(), 1);
    EXPECT_DOUBLE_EQ(mode.GetNormalized(), 0.5);
    MXMLItem item;
    // Not in the table, so the fallback index 2 is taken.
    item.SetAttribute("value", "Very accurate");
    mode.LoadFromXml(item);
    EXPECT_EQ(NarrowText(mode.FormatValue()), "Accurate by pitch");
    // Index 2 is the last of three, so stepping up fails.
    EXPECT_FALSE(mode.Increment(1, 0));
}

} // namespace
