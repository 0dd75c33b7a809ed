/*
 * Tests list values, which pick one entry of a fixed set by index: MValueTextArrayList over a C
 * string array, MValueStringList over an MStringList, and MValueContentList, which wraps one of
 * them so that each index shows a shared MContent. The checks cover clamping the bound index at
 * construction and on an empty list, matching typed text by case and accents to the first equal
 * entry, and storing the entry's text rather than its index in XML. They also cover normalized
 * positions against the entry count, and whether FillDisplayContent reports a change as the list
 * and a number value are changed in turn.
 */
#include "values/MValueList.h"

#include "ValueTestSupport.h"
#include "core/MStringList.h"
#include "io/MXMLItem.h"
#include "values/MValueNumber.h"

#include <gtest/gtest.h>

namespace {

// "Left" and "left" are equal once case is ignored, so a case-blind match has two candidates and
// the parse test can show which one wins.
const char* const kSides[] = {"Left", "Right", "left"};

TEST(ValueList, ConstructionClampsTheBoundIndex)
{
    const char* const four[] = {"a", "b", "c", "d"};
    int32_t variable = 9;
    // The caller's 9 lies past the last index of four entries, so construction clamps it to 3 and
    // writes that back into the variable; the clamped index, not 9, becomes the default.
    MValueTextArrayList value(MValueBinding<int32_t>::Variable(variable), four, 4);
    EXPECT_EQ(variable, 3);
    EXPECT_EQ(value.GetDefaultIndex(), 3);
    // With no entries the own index 5 clamps to 0, and every later operation must cope with a
    // count of zero: parsing fails, the text is empty, there are no steps, and SetStep(3) then
    // Clamp stays at 0 with a normalized position of 0.0 rather than a division by zero.
    MValueTextArrayList empty(MValueBinding<int32_t>::Own(5), nullptr, 0);
    EXPECT_EQ(empty.GetIndex(), 0);
    EXPECT_FALSE(empty.ParseText("a"));
    EXPECT_TRUE(empty.FormatValue().IsEmpty());
    EXPECT_EQ(empty.GetStepCount(), 0);
    empty.SetStep(3);
    empty.Clamp();
    EXPECT_EQ(empty.GetIndex(), 0);
    EXPECT_EQ(empty.GetNormalized(), 0.0);
}

TEST(ValueList, ParseTextSelectsTheFirstEqualEntry)
{
    MValueTextArrayList value(MValueBinding<int32_t>::Own(2), kSides, 3);
    // "LEFT" equals both "Left" at index 0 and "left" at index 2; the result 0 shows that the
    // first equal entry is taken.
    EXPECT_TRUE(value.ParseText("LEFT"));
    EXPECT_EQ(value.GetIndex(), 0);
    // A text that equals no entry returns false and leaves the index where the previous parse put
    // it; the empty text is treated the same way.
    EXPECT_FALSE(value.ParseText("Centre"));
    EXPECT_EQ(value.GetIndex(), 0);
    EXPECT_FALSE(value.ParseText(""));

    MStringList list;
    list.Add("Mono");
    list.Add(MString(u"St\u00e9r\u00e9o"));
    MValueStringList strings(MValueBinding<int32_t>::Own(0), list, 2);
    EXPECT_TRUE(strings.SetFromUserText("STEREO")); // accents folded
    EXPECT_EQ(strings.GetIndex(), 1);
}

TEST(ValueList, StoresTheEntryTextAndIgnoresVanishedEntries)
{
    MValueTextArrayList value(MValueBinding<int32_t>::Own(1), kSides, 3);
    MXMLItem item;
    // The value is saved under its name "value" as the entry's text "Right", so stored data stays
    // readable if entries are reordered.
    value.SaveToXml(item);
    EXPECT_EQ(NarrowText(item.GetAttribute("value", "")), "Right");
    MValueTextArrayList loaded(MValueBinding<int32_t>::Own(2), kSides, 3);
    loaded.LoadFromXml(item);
    EXPECT_EQ(loaded.GetIndex(), 1);
    // "Up" names no entry, so loading it leaves index 1 as it was instead of failing or resetting.
    item.SetAttribute("value", "Up");
    loaded.LoadFromXml(item);
    EXPECT_EQ(loaded.GetIndex(), 1);
    MXMLItem definition;
    SetAttributes(definition, {{"value", "Left"}, {"default", "Right"}});
    loaded.LoadDefinitionFromXml(definition);
    EXPECT_EQ(loaded.GetIndex(), 1);
    EXPECT_EQ(NarrowText(loaded.GetName()), "value");
    MXMLItem missing;
    // The disjunction accepts SetToDefault either moving the index or finding it already at 2;
    // loading an item with no value attribute must then leave the index at 2.
    EXPECT_TRUE(loaded.SetToDefault() || loaded.GetIndex() == 2);
    loaded.LoadFromXml(missing);
    EXPECT_EQ(loaded.GetIndex(), 2);
}

TEST(ValueList, PositionsAndSteps)
{
    const char* const five[] = {"a", "b", "c", "d", "e"};
    MValueTextArrayList value(MValueBinding<int32_t>::Own(2), five, 5);
    // Five entries span indices 0 to 4, so index 2 sits at 2 / 4 = 0.5.
    EXPECT_EQ(value.GetNormalized(), 0.5);
    // 0.625 × 4 = 2.5 selects index 3, so the half-way point rounds up.
    EXPECT_TRUE(value.SetNormalized(0.625));
    EXPECT_EQ(value.GetIndex(), 3);
    value.SetStep(4);
    // After SetStep(4) the index is the last one, so a further increment cannot move it and
    // returns false.
    EXPECT_FALSE(value.Increment(1, 0));
    value.SetStep(1);
    // From index 1, three steps down would reach -2; the value clamps to 0 and still reports a
    // change.
    EXPECT_TRUE(value.StepBy(-3));
    EXPECT_EQ(value.GetIndex(), 0);
    // 0.6 × 4 = 2.4 rounds to index 2, "c". The returned content carries layout flags 0x18, the
    // same flags the number tests expect from GetTextAtNormalized.
    EXPECT_EQ(NarrowText(value.GetTextAtNormalized(0.6).GetText()), "c");
    EXPECT_EQ(value.GetTextAtNormalized(0.6).GetTextLayoutFlags(), 0x18);
}

TEST(ValueList, ContentListSharesItsContents)
{
    MContent first = MContent::FromText("first");
    MContent second = MContent::FromText("second");
    MPointerList<MContent> contents;
    // The list holds pointers to these locals, so they must outlive every use of the value below.
    contents.Add(&first);
    contents.Add(&second);
    const char* const names[] = {"one", "two"};
    MValueContentList<MValueTextArrayList> value(MValueBinding<int32_t>::Own(1), names, 2);
    EXPECT_TRUE(value.GetDisplayContent().GetText().IsEmpty()); // no contents yet
    value.SetContents(&contents);
    MContent shown = value.GetDisplayContent();
    // The display content for index 1 shares the data of the second content, and its reference
    // count of 2 (the local plus the shown copy) shows that it is shared rather than copied.
    EXPECT_EQ(shown.GetData(), second.GetData());
    EXPECT_EQ(second.GetReferenceCount(), 2);
    EXPECT_EQ(value.GetStepText(0).GetData(), first.GetData());
    // With two entries 0.2 × 1 = 0.2 rounds to index 0. A step beyond the list gives empty
    // content, while FormatValue still returns the entry name "two" and not the content's text.
    EXPECT_EQ(value.GetTextAtNormalized(0.2).GetData(), first.GetData());
    EXPECT_TRUE(value.GetStepText(5).GetText().IsEmpty());
    EXPECT_EQ(NarrowText(value.FormatValue()), "two");
}

// What a value control shows: the display content with the control's layout
// flags, for the plain text of a number and a content list's own entries.
TEST(ValueList, FillDisplayContentShowsTheDisplayContentWithTheFlags)
{
    // The font id makes the first content differ from plain text, so the comparison below must
    // keep more than the bare text.
    MContent first = MContent::FromText("first");
    first.Edit().fontId = 3;
    MContent second = MContent::FromText("second");
    MPointerList<MContent> contents;
    contents.Add(&first);
    contents.Add(&second);
    const char* const names[] = {"one", "two"};
    MValueContentList<MValueTextArrayList> list(MValueBinding<int32_t>::Own(0), names, 2);
    list.SetContents(&contents);
    MValueInt number(MValueBinding<int>::Own(50), 0, 100);
    // One row applies a change to a value and states whether the following fill should report that
    // the shown content changed.
    struct Step {
        const char* what;
        MValue* value;
        void (*change)(MValue&);
        bool changes;
    };
    // The rows run in order against one shared `shown`, as a control keeps it between placements.
    // Each "unchanged" row relies on the row before it, and "number, first fill" must report a
    // change because `shown` still holds list content.
    const Step steps[] = {
        {"list, first fill", &list, [](MValue&) {}, true},
        {"list, unchanged", &list, [](MValue&) {}, false},
        {"list, next entry", &list, [](MValue& v) { v.StepBy(1); }, true},
        {"number, first fill", &number, [](MValue&) {}, true},
        {"number, unchanged", &number, [](MValue&) {}, false},
        {"number, changed", &number, [](MValue& v) { v.StepBy(3); }, true},
    };
    constexpr uint8_t kFlags = 25;
    MContent shown;
    for (const Step& step : steps) {
        step.change(*step.value);
        // The expectation is built from GetDisplayContent with the flags applied by hand, so
        // FillDisplayContent must produce the same content plus the flags, and return true only
        // when `shown` had to change.
        MContent expected = step.value->GetDisplayContent();
        expected.SetTextLayoutFlags(kFlags);
        EXPECT_EQ(step.value->FillDisplayContent(shown, kFlags), step.changes) << step.what;
        EXPECT_TRUE(shown.ShowsSameAs(expected)) << step.what;
    }
}

} // namespace
