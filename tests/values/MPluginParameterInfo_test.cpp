/*
 * Tests MPluginParameterInfo: the kind and flag word of a new record, the typed setters and which
 * fields each writes, and Assign, which copies the value but keeps the target's range and default.
 * A last test checks that a copy leaves the attached object to the original record, which deletes
 * it.
 */
#include "values/MPluginParameterInfo.h"

#include "core/MObject.h"

#include <gtest/gtest.h>

namespace {

// Counts destructions through the reference, so deaths must outlive the object.
struct CountedObject : MObject {
    explicit CountedObject(int& deaths) : fDeaths(deaths) {}
    ~CountedObject() override { ++fDeaths; }
    int& fDeaths;
};

} // namespace

TEST(PluginParameterInfo, NewRecordHasNoKindAndTheDefaultFlags)
{
    MPluginParameterInfo record;
    EXPECT_EQ(record.kind, MPluginParameterInfo::KindNone);
    // Pins the whole default flag word; the loops below check named flags against it one by one.
    EXPECT_EQ(record.flags, 0x03640561u);
    for (auto flag : {MPluginParameterInfo::FlagAutomatable, MPluginParameterInfo::FlagMarksEffect,
                      MPluginParameterInfo::FlagRandomizable, MPluginParameterInfo::FlagTopLevelGroup,
                      MPluginParameterInfo::FlagTrimmedKey})
        EXPECT_TRUE(record.HasFlag(flag)) << flag;
    for (auto flag : {MPluginParameterInfo::FlagInterpolated, MPluginParameterInfo::FlagInterpolating,
                      MPluginParameterInfo::FlagGroupEnd})
        EXPECT_FALSE(record.HasFlag(flag)) << flag;
    // A new record starts these two entries at 1.
    EXPECT_EQ(record.reservedCounts[0], 1);
    EXPECT_EQ(record.reservedCounts[2], 1);
}

TEST(PluginParameterInfo, SetFloatKeepsFlagsAndCurve)
{
    MPluginParameterInfo record;
    record.curve = MPluginParameterInfo::CurveSquare;
    // Set before SetFloat, the curve and this flag both survive it.
    record.SetFlag(MPluginParameterInfo::FlagInterpolated, true);
    record.SetFloat("Threshold", "Threshold", "", "", nullptr, 0.0001, 1, 0.01);
    EXPECT_EQ(record.kind, MPluginParameterInfo::KindFloat);
    // The last argument (0.01) becomes both value and backupValue; 0.0001 and 1 before it are the
    // minimum and maximum.
    EXPECT_EQ(record.value, 0.01);
    EXPECT_EQ(record.backupValue, 0.01);
    EXPECT_EQ(record.curve, MPluginParameterInfo::CurveSquare);
    EXPECT_TRUE(record.HasFlag(MPluginParameterInfo::FlagInterpolated));
}

// Ranges 0..10 and 0..19 are marked as few values, 0..20 and -32..32 are not, and the full int32
// range must not count as few either.
TEST(PluginParameterInfo, SetIntegerMarksFewValues)
{
    struct Case {
        int32_t minimum, maximum;
        bool few;
    };
    const Case cases[] = {{-32, 32, false}, {0, 10, true}, {0, 19, true}, {0, 20, false},
                          {INT32_MIN, INT32_MAX, false}};
    for (const Case& c : cases) {
        MPluginParameterInfo record;
        record.SetInteger("Delay", "Delay", "", c.minimum, c.maximum, c.minimum, "", nullptr);
        EXPECT_EQ(record.integer.fewValues != 0, c.few) << c.minimum << ".." << c.maximum;
        // The sixth argument (here the minimum) becomes the value.
        EXPECT_EQ(record.integer.value, c.minimum);
    }
}

TEST(PluginParameterInfo, SetEnumAndSetBool)
{
    static const char* const items[] = {"Sine", "Square", "Saw"};
    MPluginParameterInfo shape;
    // Arguments after the items are count 3, index 2, nullptr and extra 7; storeByName becomes 1
    // and itemTexts stays null.
    shape.SetEnum("Shape", "Shape", "", items, 3, 2, nullptr, 7);
    EXPECT_EQ(shape.kind, MPluginParameterInfo::KindEnum);
    EXPECT_EQ(shape.enumeration.index, 2);
    EXPECT_EQ(shape.enumeration.storeByName, 1);
    EXPECT_EQ(shape.enumeration.extra, 7u);
    EXPECT_EQ(shape.enumeration.itemTexts, nullptr);

    MPluginParameterInfo sync;
    // true sets both value and default to 1; 3 goes to style.
    sync.SetBool("Sync", "Sync", "", true, 3);
    EXPECT_EQ(sync.kind, MPluginParameterInfo::KindBool);
    EXPECT_EQ(sync.onOff.value, 1);
    EXPECT_EQ(sync.onOff.defaultValue, 1);
    EXPECT_EQ(sync.onOff.style, 3);
}

// The value and name come from source, while minimum, maximum, default and description stay the
// target's; locked is reset to 0.
TEST(PluginParameterInfo, AssignCopiesTheValueButKeepsRangeAndUnlocks)
{
    MPluginParameterInfo source;
    source.SetFloat("Gain", "Gain", "", "", nullptr, -100, 100, 42);
    MPluginParameterInfo target;
    target.SetFloat("Old", "Old", "help", "", nullptr, 0, 50, 5);
    target.locked = 1;
    target.Assign(source);
    EXPECT_EQ(target.value, 42);
    EXPECT_EQ(target.minimum, 0);
    EXPECT_EQ(target.maximum, 50);
    EXPECT_EQ(target.defaultValue, 5);
    EXPECT_EQ(target.locked, 0);
    EXPECT_EQ(target.name, MString("Gain"));
    EXPECT_EQ(target.description, MString("help"));

    uint8_t sourceSwitch = 1, targetSwitch = 0;
    MPluginParameterInfo groupSource, groupTarget, groupWithout;
    // For groups, Assign writes the source's switch byte through the target's switch pointer.
    groupSource.kind = groupTarget.kind = MPluginParameterInfo::KindGroup;
    groupSource.groupSwitch.onOff = &sourceSwitch;
    groupTarget.groupSwitch.onOff = &targetSwitch;
    groupTarget.Assign(groupSource);
    EXPECT_EQ(targetSwitch, 1);
    groupWithout.Assign(groupSource); // no switch of its own: nothing to write
    EXPECT_EQ(groupWithout.groupSwitch.onOff, nullptr);
}

// The copy gets no attached pointer while the value list entries are copied; only the original's
// destruction deletes the object, once.
TEST(PluginParameterInfo, CopiesNeverOwnTheAttachedObject)
{
    int deaths = 0;
    {
        MPluginParameterInfo record;
        record.attached = new CountedObject(deaths);
        record.valueList.Add(5);
        {
            MPluginParameterInfo copy(record);
            EXPECT_EQ(copy.attached, nullptr);
            EXPECT_EQ(copy.valueList.GetCount(), 1);
        }
        EXPECT_EQ(deaths, 0);
    }
    EXPECT_EQ(deaths, 1);
}
