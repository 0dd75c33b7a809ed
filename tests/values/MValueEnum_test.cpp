/*
 * Tests MEnumDescription tables through MValueEnumBase and MValueEnum. For each family it checks
 * count, first and last names, and the fallback for empty and unknown names. Each name is saved,
 * loaded back and checked as format text, normalized position and step text. Further tests cover
 * definitions from XML, the locale lookups, fallbacks and binding to a variable. They also check
 * clamped steps and positions, an index put outside the table, and a converter that decides the
 * stored text.
 */
#include "values/MValueEnum.h"

#include "ValueTestSupport.h"
#include "core/MCharFilter.h"
#include "io/MXMLItem.h"
#include "values/MAudioDSPNames.h"
#include "values/MContent.h"
#include "values/MDrawingEnumerations.h"
#include "values/MGUIEnumerations.h"
#include "values/MLocaleEnumerations.h"
#include "values/MModulationEnumerations.h"
#include "values/MThreadEnumerations.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// count, first, last and fallback are what the description must report.
struct Family {
    const char* name;
    const MEnumDescription& description;
    int32_t count;
    const char* first;
    const char* last;
    int32_t fallback;
};

const Family kFamilies[] = {
    {"MCheckBoxState", MCheckBoxState::Description(), 3, "off", "grayed", 0},
    {"MModalValue", MModalValue::Description(), 5, "none", "no", 0},
    {"MCaptionType", MCaptionType::Description(), 4, "none", "large", 0},
    {"MControlType", MControlType::Description(), 22, "empty", "menubar", 0},
    {"MThreadPriority", MThreadPriority::Description(), 7, "Idle", "Critical", 0},
    {"MVerticalObjectLayout", MVerticalObjectLayout::Description(), 3, "Top", "Bottom", 0},
    {"MHorizontalObjectLayout", MHorizontalObjectLayout::Description(), 3, "Left", "Right", 0},
    {"MStdColor", MStdColor::Description(), 5, "text", "blue", 0},
    {"MStdFont", MStdFont::Description(), 8, "normal", "large4", 0},
    {"MStdCursor", MStdCursor::Description(), 14, "arrow", "hollow", 0},
    {"MStdBitmap", MStdBitmap::Description(), 5, "yes", "exclamation", 0},
    {"MStdIcon", MStdIcon::Description(), 145, "left", "book", 0},
    {"MNoteControllerMode", MNoteControllerMode::Description(), 6, "Linear", "Switch (all octaves)", 0},
    {"MRangeMode", MRangeMode::Description(), 5, "Up and down", "Interval", 0},
    {"MMultiParameterValueMode", MMultiParameterValueMode::Description(), 2, "Percents", "By first parameter", 0},
    {"MLFORandomMode", MLFORandomMode::Description(), 2, "Smooth", "Steps", 0},
    {"MLFOEnvelopeAction", MLFOEnvelopeAction::Description(), 6, "Start single", "Ignore", 0},
    {"MLFOEnvelopeMode", MLFOEnvelopeMode::Description(), 2, "MIDI", "Audio", 0},
    {"MLFOFollowerMode", MLFOFollowerMode::Description(), 4, "Linear", "Direct", 0},
    {"MAttackReleaseMode", MAttackReleaseMode::Description(), 8, "Slowest", "Custom (logarithmic)", 3},
    {"MAxisRendererLevelGeneralizedType", MAxisRendererLevelGeneralizedType::Description(), 7, "None", "EBU +27", 0},
    {"MTempoSync", MTempoSync::Description(), 25, "Off", "1/64 T", 0},
    {"MHarmonicDetectionMode", MHarmonicDetectionMode::Description(), 3, "Quick", "Accurate by pitch", 2},
    {"MLocale::Country", MEnumDescriptionOf<MLocale::Country>::Get(), 241, "Default", "Zimbabwe", 0},
    {"MLocale::Language", MEnumDescriptionOf<MLocale::Language>::Get(), 142, "Default", "Nynorsk", 0},
};

// ASCII-only upper-casing, to check that lookups ignore case.
std::string Upper(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

TEST(ValueEnum, EveryTableStoresAndLoadsEveryName)
{
    for (const Family& family : kFamilies) {
        const MEnumDescription& d = family.description;
        // ASSERT, because the loop below reads names up to count - 1.
        ASSERT_EQ(d.count, family.count) << family.name;
        EXPECT_STREQ(d.GetName(0), family.first) << family.name;
        EXPECT_STREQ(d.GetName(d.count - 1), family.last) << family.name;
        EXPECT_EQ(d.fallbackIndex, family.fallback) << family.name;
        EXPECT_EQ(d.EnumFromName(""), family.fallback) << family.name;
        EXPECT_EQ(d.EnumFromName("no such name at all"), family.fallback) << family.name;
        for (int32_t index = 0; index < d.count; ++index) {
            // Names differing only in case within one table select the earliest.
            const int32_t byName = d.EnumFromName(d.GetName(index));
            EXPECT_STREQ(d.GetName(byName), d.GetName(index));
            EXPECT_EQ(d.EnumFromName(Upper(d.GetName(index)).c_str()), byName) << d.GetName(index);

            // Named "choice", so the attribute written is "choice" and not "value".
            MValueEnumBase source(d, MValueBinding<int32_t>::Own(index));
            source.SetName("choice");
            MXMLItem item;
            source.SaveToXml(item);
            EXPECT_EQ(NarrowText(item.GetAttribute("choice", "")), d.GetName(index));
            // The target starts on another index, so a load that did nothing would fail.
            MValueEnumBase target(d, MValueBinding<int32_t>::Own(index == 0 ? 1 : 0));
            target.SetName("choice");
            target.LoadFromXml(item);
            EXPECT_EQ(target.GetIndex(), byName) << family.name << " " << d.GetName(index);
            // The name shows and reads back.
            EXPECT_EQ(NarrowText(target.FormatValue()), d.GetName(index));
            // Position is index / (count - 1); MModalValue index 2 of 5 gives 0.5.
            EXPECT_NEAR(target.GetNormalized(), static_cast<double>(byName) / (d.count - 1), 1e-15);
            // Setting the position it already has changes nothing and returns false.
            EXPECT_FALSE(target.SetNormalized(target.GetNormalized()));
            EXPECT_EQ(NarrowText(target.GetStepText(index).GetText()), d.GetName(index));
        }
    }
}

TEST(ValueEnum, DefinitionFromXml)
{
    struct Case {
        std::initializer_list<std::pair<const char*, const char*>> attributes;
        int32_t index;
        int32_t defaultIndex;
    };
    // Rows: "no" and "ok" set default 4 and index 1 separately. A value alone sets the default
    // too, and a default alone sets the index too. Bogus or empty names fall back to 0 for both.
    const Case modal[] = {
        {{}, 0, 0},
        {{{"default", "no"}, {"value", "ok"}}, 1, 4},
        {{{"value", "YES"}}, 3, 3},
        {{{"default", "cancel"}}, 2, 2},
        {{{"value", "bogus"}}, 0, 0},
        {{{"value", ""}}, 0, 0},
    };
    for (const Case& c : modal) {
        MXMLItem item;
        SetAttributes(item, c.attributes);
        MValueEnum<MModalValue> value(MValueBinding<int32_t>::Own(2));
        value.LoadDefinitionFromXml(item);
        // With no attributes the index stays at the bound 2.
        if (c.attributes.size() == 0) {
            EXPECT_EQ(value.GetIndex(), 2);
            continue;
        }
        EXPECT_EQ(value.GetIndex(), c.index);
        EXPECT_EQ(value.GetDefaultIndex(), c.defaultIndex);
    }
    MXMLItem item;
    // id becomes the name, and "ON" finds "on" at index 1, which also becomes the default.
    SetAttributes(item, {{"id", "state"}, {"value", "ON"}});
    MValueEnum<MCheckBoxState> state(MValueBinding<int32_t>::Own(0));
    state.LoadDefinitionFromXml(item);
    EXPECT_EQ(NarrowText(state.GetName()), "state");
    EXPECT_EQ(state.GetIndex(), 1);
    EXPECT_EQ(state.GetDefaultIndex(), 1);
}

TEST(ValueEnum, LocaleNamesThroughTheLocaleLookup)
{
    MValueEnum<MLocale::Country> country(MValueBinding<int32_t>::Own(0));
    // User text is matched ignoring case.
    EXPECT_TRUE(country.SetFromUserText("germany"));
    EXPECT_EQ(country.GetIndex(), 82);
    EXPECT_EQ(NarrowText(country.FormatValue()), "Germany");
    // An unknown country falls to index 0, which still counts as a change from 82.
    EXPECT_TRUE(country.SetFromUserText("Atlantis"));
    EXPECT_EQ(country.GetIndex(), 0);
    MValueEnum<MLocale::Language> language(MValueBinding<int32_t>::Own(42));
    EXPECT_EQ(NarrowText(language.FormatValue()), "German");
}

TEST(ValueEnum, UnknownNamesSelectTheFallback)
{
    // This table falls back to 3, not 0.
    MValueEnum<MAttackReleaseMode> speed(MValueBinding<int32_t>::Own(0));
    EXPECT_TRUE(speed.SetFromUserText("nonsense"));
    EXPECT_EQ(speed.GetIndex(), 3);
    MValueEnum<MHarmonicDetectionMode> detection(MValueBinding<int32_t>::Own(0));
    EXPECT_TRUE(detection.SetFromUserText(""));
    EXPECT_EQ(detection.GetIndex(), 2);
    MValueEnum<MStdFont> font(MValueBinding<int32_t>::Own(5));
    MXMLItem item;
    item.SetAttribute("value", "Comic Sans");
    font.LoadFromXml(item);
    EXPECT_EQ(font.GetIndex(), 0); // not the previous index
    // The value accepts any typed character.
    EXPECT_EQ(&font.GetCharFilter(), &MCharFilter::AllFilter::Get());
}

TEST(ValueEnum, BindingStepsAndPositions)
{
    int32_t variable = 7;
    // 7 is outside a table of 3, so the value is clamped to 2 and written back to the variable,
    // and the default becomes 2 as well.
    MValueEnum<MCheckBoxState> bound(MValueBinding<int32_t>::Variable(variable));
    EXPECT_EQ(variable, 2);
    EXPECT_EQ(bound.GetDefaultIndex(), 2);
    EXPECT_FALSE(bound.Increment(1, 5));
    EXPECT_TRUE(bound.Increment(-1, 0));
    EXPECT_EQ(variable, 1);
    EXPECT_EQ(bound.GetNormalized(), 0.5);
    // Writing the variable directly is seen by the value: at 0, stepping down fails.
    variable = 0;
    EXPECT_FALSE(bound.Increment(-1, 0));

    MValueEnum<MModalValue> five(MValueBinding<int32_t>::Own(0));
    // 10 steps from 0 clamp to the last index, 4.
    EXPECT_TRUE(five.StepBy(10));
    EXPECT_EQ(five.GetIndex(), 4);
    // Already at the top, the largest step changes nothing; the smallest step lands on 0.
    EXPECT_FALSE(five.StepBy(0x7fffffff));
    EXPECT_TRUE(five.StepBy(-0x7fffffff - 1));
    EXPECT_EQ(five.GetIndex(), 0);
    struct Case {
        double position;
        int32_t index;
    };
    // With 5 entries the index is position times 4, rounded: 0.125 gives 0.5, which rounds up to
    // 1, and 0.1249 gives 0. Positions outside 0..1 clamp to the ends.
    const Case positions[] = {{0.5, 2}, {0.1249, 0}, {0.125, 1}, {1, 4}, {-3, 0}, {1e300, 4}, {-1e300, 0}};
    for (const Case& c : positions) {
        five.SetNormalized(c.position);
        EXPECT_EQ(five.GetIndex(), c.index) << c.position;
    }
    five.SetStep(3);
    EXPECT_EQ(five.GetNormalized(), 0.75);
    // From index 3 (position 0.75), 1.5 clamps to 4, a change.
    EXPECT_TRUE(five.SetNormalized(1.5));
    EXPECT_EQ(five.GetIndex(), 4);
    // Outside the table after an unchecked step: no name read from outside.
    five.SetStep(99);
    EXPECT_TRUE(five.FormatValue().IsEmpty());
    EXPECT_TRUE(five.GetStepText(-4).GetText().IsEmpty());
    EXPECT_TRUE(five.GetTextAtNormalized(7).GetText().IsEmpty());
    // Moves from 99 back to the default 0, so true.
    EXPECT_TRUE(five.SetToDefault());
    EXPECT_EQ(five.GetIndex(), 0);
}

// The stored text is the display text, so a converter decides it.
void ShoutingConverter(MString& output, MStorable& value, const MString& input)
{
    // Empty input asks for the text to show, here the upper-cased name; other input is lower-cased
    // and parsed.
    auto& choice = static_cast<MValueEnumBase&>(value);
    if (input.IsEmpty())
        output = MString(choice.GetDescription().GetName(choice.GetIndex())).ToUpper();
    else
        choice.ParseText(input.ToLower());
}

TEST(ValueEnum, ConverterDecidesTheStoredText)
{
    MValueEnum<MCheckBoxState> value(MValueBinding<int32_t>::Own(1));
    // No target is needed, so none is given.
    value.SetConverter(ShoutingConverter, nullptr, MStorable::NoTarget);
    MXMLItem item;
    value.SaveToXml(item);
    // The saved attribute holds the converter's text, "ON", not the table's "on".
    EXPECT_EQ(NarrowText(item.GetAttribute("value", "")), "ON");
    item.SetAttribute("value", "GRAYED");
    // "GRAYED" is lower-cased by the converter and parsed to index 2.
    value.LoadFromXml(item);
    EXPECT_EQ(value.GetIndex(), 2);
}

} // namespace
