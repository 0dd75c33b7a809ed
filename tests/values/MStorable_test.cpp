/*
 * Tests MStorable behaviour through MValueInt and MValueDouble. Converter targets may be owned or
 * shared, and a converter decides display and user text. The plain storable saves an empty value
 * and has no default to restore. Step texts are checked at degenerate ranges, and an "id" from a
 * definition renames the saved attribute. MContent copy-on-write is checked on layout flags.
 */
#include "values/MStorable.h"

#include "ValueTestSupport.h"
#include "io/MXMLItem.h"
#include "values/MContent.h"
#include "values/MValueNumber.h"

#include <gtest/gtest.h>

namespace {

// deaths is a pointer, so the counter must outlive the target; calls is raised by
// CountingConverter.
struct Target : MObject {
    explicit Target(int* deaths) : deaths(deaths) {}
    ~Target() override { ++*deaths; }
    int* deaths;
    int calls = 0;
    int formatCalls = 0;
};

// Writes typed text into the target's count; shows "converted".
void CountingConverter(MString& output, MStorable& value, const MString& input)
{
    // The value hands back the target it was given, which must be a Target for this cast.
    auto* target = static_cast<Target*>(value.GetConverterTarget());
    ++target->calls;
    // Empty input asks for display text; for typed text nothing is written, so the value keeps
    // what it had.
    if (input.IsEmpty())
        output = "converted";
}

TEST(Storable, ConverterTargetOwnership)
{
    int deaths = 0;
    {
        MValueInt value(MValueBinding<int>::Own(0), 0, 10);
        value.SetConverter(CountingConverter, new Target(&deaths), MStorable::OwnedTarget);
        // Replacing an owned target deletes the previous one at once.
        value.SetConverter(CountingConverter, new Target(&deaths), MStorable::OwnedTarget);
        EXPECT_EQ(deaths, 1); // the first target went when the second came
    }
    // Destroying the value deleted the current owned target too.
    EXPECT_EQ(deaths, 2);
    Target kept(&deaths);
    {
        MValueInt value(MValueBinding<int>::Own(0), 0, 10);
        // A shared target stays with its caller, so destroying the value deletes nothing.
        value.SetConverter(CountingConverter, &kept, MStorable::SharedTarget);
    }
    EXPECT_EQ(deaths, 2);
}

TEST(Storable, ConverterDecidesDisplayAndUserText)
{
    int deaths = 0;
    Target target(&deaths);
    MValueInt value(MValueBinding<int>::Own(50), 0, 10); // outside the range until a clamp
    value.SetConverter(CountingConverter, &target, MStorable::SharedTarget);
    EXPECT_EQ(NarrowText(value.GetDisplayText()), "converted");
    EXPECT_EQ(NarrowText(value.GetDisplayContent().GetText()), "converted");
    // Converted display content gets these layout flags.
    EXPECT_EQ(value.GetDisplayContent().GetTextLayoutFlags(), 0x18);
    EXPECT_TRUE(value.SetFromUserText("7")); // true although the converter changed nothing
    EXPECT_EQ(target.calls, 4);
    // 50 lies above the maximum 10, so the clamp brings it to 10.
    EXPECT_EQ(value.GetValue(), 10); // Clamp still ran
}

TEST(Storable, BaseStorableAndStepTexts)
{
    MStorable plain;
    MXMLItem item;
    // Saving succeeds and writes the value attribute with empty text, since the fallback "x" is
    // not returned.
    EXPECT_TRUE(plain.SaveToXml(item));
    EXPECT_EQ(NarrowText(item.GetAttribute("value", "x")), "");
    plain.LoadFromXml(item);
    // A plain storable has no default to go back to, so nothing changes.
    EXPECT_FALSE(plain.SetToDefault());

    MValueDouble continuous(MValueBinding<double>::Own(3), 0, 10);
    // A double value has no steps, so any step maps to position 0: the minimum 0, shown with four
    // decimals.
    EXPECT_EQ(NarrowText(continuous.GetStepText(7).GetText()), "0.0000"); // 0 steps: position 0
    EXPECT_TRUE(continuous.SetStep(9));
    // SetStep(9) still reports a change, moving 3 to the minimum.
    EXPECT_EQ(continuous.GetValue(), 0);
    MValueInt single(MValueBinding<int>::Own(4), 4, 4);
    // With minimum equal to maximum, any step shows the one value.
    EXPECT_EQ(NarrowText(single.GetStepText(3).GetText()), "4");
}

// The definition's id becomes the name, which the saved attribute uses instead of "value"; a value
// named the same with SetName loads it back.
TEST(Storable, IdRenamesTheAttribute)
{
    MXMLItem definition;
    definition.SetAttribute("id", "cutoff");
    MValueDouble value(MValueBinding<double>::Own(0.5), 0, 1);
    value.LoadDefinitionFromXml(definition);
    MXMLItem settings;
    value.SaveToXml(settings);
    EXPECT_TRUE(settings.HasAttribute("cutoff"));
    EXPECT_FALSE(settings.HasAttribute("value"));
    MValueDouble other(MValueBinding<double>::Own(0.1), 0, 1);
    other.SetName("cutoff");
    other.LoadFromXml(settings);
    EXPECT_EQ(other.GetValue(), 0.5);
}

// FromText gives layout flags 0x18 while a default MContentData has 0x08; changing b's flags
// detaches it, so a drops to a count of 1.
TEST(Content, CopyOnWrite)
{
    MContent a = MContent::FromText("a");
    MContent b = a;
    EXPECT_EQ(a.GetReferenceCount(), 2);
    b.SetTextLayoutFlags(0x08);
    EXPECT_EQ(a.GetTextLayoutFlags(), 0x18);
    EXPECT_EQ(b.GetTextLayoutFlags(), 0x08);
    EXPECT_EQ(NarrowText(b.GetText()), "a");
    EXPECT_EQ(a.GetReferenceCount(), 1);
    MContentData fresh;
    EXPECT_EQ(fresh.textLayoutFlags, 0x08);
}

} // namespace
