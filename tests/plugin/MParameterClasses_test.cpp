#include "plugin/MParameterClasses.h"

#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "tests/core/TextUnits.h"

#include "core/MStringList.h"
#include "values/MValueTexts.h"

namespace {

using Info = MPluginParameterInfo;

// Gives the text's bytes, so assertions can compare them with narrow literals and print them on
// failure.
std::string ParameterClassesUtf8(const MString& text)
{
    return Bytes(text.ToCHARBuffer(false));
}

// Collects each adapter passed to NeedUpdateEditor; the other owner calls do nothing or return 0.
struct RecordingOwner : MAutomationAdapterOwner {
    std::vector<MAutomationAdapter*> refreshes;
    int32_t GetSendingAutomationCount() override { return 0; }
    void SendAutomation(int32_t, double) override {}
    double GetParameter(int32_t) override { return 0; }
    void NeedUpdateEditor(MAutomationAdapter* adapter) override { refreshes.push_back(adapter); }
};

// Logs the indices passed to ParameterChanged and counts pending marks and randomize calls.
struct RecordingEffect : MParameterEffect {
    std::vector<int32_t> changed;
    int pending = 0;
    int randomized = 0;
    void ParameterChanged(int32_t index) override { changed.push_back(index); }
    void SetChangePending() override { ++pending; }
    void RandomizeDeclaration(Info&, bool, double) override { ++randomized; }
};

// Keeps a single-row refresh, logged by index, apart from a whole-panel Refresh, which is counted.
struct RecordingPanel : MParameterPanel {
    std::vector<int32_t> rows;
    int refreshes = 0;
    void RefreshParameter(int32_t index) override { rows.push_back(index); }
    void Refresh() override { ++refreshes; }
};

const char* const kShapes[] = {"Sine", "Square", "Saw"};

// A custom-family parameter of the record's kind.
std::unique_ptr<ParameterBaseCustom> MakeCustom(Info& record, MAutomationAdapterOwner* owner = nullptr)
{
    // The caller owns the result. The record must outlive it, since the parameter writes its
    // values into the record and the record points back at the parameter.
    return std::unique_ptr<ParameterBaseCustom>(MCreateCustomParameter(record, owner));
}

void DeclareFloat(Info& record, double minimum, double maximum, double defaultValue, int32_t curve,
                  MParameterTextConverter converter = nullptr)
{
    // The curve is set on the record before SetFloat is called with the range and default.
    record.curve = curve;
    record.SetFloat("Level", "Level", "", "", converter, minimum, maximum, defaultValue);
}

Info FloatRecord(double minimum, double maximum, double defaultValue, int32_t curve,
                 MParameterTextConverter converter = nullptr)
{
    Info record;
    DeclareFloat(record, minimum, maximum, defaultValue, curve, converter);
    return record;
}

} // namespace

TEST(ParameterMapping, CurvesAndTheirInverses)
{
    struct Case {
        int32_t curve;
        double x, value;
    };
    // Worked over 0..10: the square curve gives 10·0.5² = 2.5 and 10·0.1² = 0.1, and the
    // fourth-power curve gives 10·0.5⁴ = 0.625. Each row is also run back through CurveNormalised.
    const Case cases[] = {
        {Info::CurveLinear, 0.5, 5},      {Info::CurveLinear, 0.25, 2.5},   {Info::CurveSquare, 0.5, 2.5},
        {Info::CurveSquare, 0.1, 0.1},    {Info::CurveFourthPower, 0.5, 0.625},
        {Info::CurveFourthPower, 1, 10},  {7, 0.3, 3}, // unknown curves map linearly
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(MParameterMapping::CurveValue(c.x, 0, 10, c.curve), c.value, 1e-12) << c.curve << " " << c.x;
        EXPECT_NEAR(MParameterMapping::CurveNormalised(c.value, 0, 10, c.curve), c.x, 1e-12) << c.curve;
    }
    // Values a host sends outside 0..1 and values below the range stay inside.
    EXPECT_EQ(MParameterMapping::CurveValue(1.5, 0, 10, Info::CurveSquare), 10);
    EXPECT_EQ(MParameterMapping::CurveValue(-3, 0, 10, Info::CurveLinear), 0);
    EXPECT_EQ(MParameterMapping::CurveValue(NAN, 2, 10, Info::CurveLinear), 2);
    EXPECT_EQ(MParameterMapping::CurveNormalised(-4, 0, 10, Info::CurveSquare), 0);
    EXPECT_EQ(MParameterMapping::CurveNormalised(3, 5, 5, Info::CurveLinear), 0); // empty range
}

TEST(ParameterMapping, EnumerationAndIntegerRounding)
{
    struct EnumCase {
        double x;
        int32_t index;
    };
    // Consistent with floor(x·3) clamped to 0..2: 0.34·3 = 1.02 gives item 1, 0.67·3 = 2.01 gives
    // item 2, and 1.0·3 = 3 is held at the last item.
    const EnumCase enums[] = {{0.0, 0}, {0.33, 0}, {0.34, 1}, {0.5, 1}, {0.66, 1}, {0.67, 2}, {1.0, 2}, {7, 2}, {-1, 0}};
    for (const EnumCase& c : enums)
        EXPECT_EQ(MParameterMapping::EnumIndex(c.x, 3), c.index) << c.x;
    // Going back, item i of n maps to i/(n-1), so item 1 of 3 is 0.5.
    EXPECT_EQ(MParameterMapping::EnumNormalised(1, 3), 0.5);
    EXPECT_EQ(MParameterMapping::EnumNormalised(0, 1), 0.0); // one item: no division by zero
    EXPECT_EQ(MParameterMapping::EnumIndex(0.7, 0), 0);

    struct IntCase {
        double x;
        int32_t value;
    };
    // Over -32..32 the value is -32 + 64x, rounded with halves going up. So 0.4921875 gives -0.5,
    // which becomes 0, and 0.4765625 gives -1.5, which becomes -1; 1.2 and -0.5 are clamped.
    const IntCase ints[] = {{0.5, 0}, {0.51, 1}, {0.0, -32}, {1.0, 32}, {1.2, 32}, {-0.5, -32}, {0.4921875, 0},
                            {0.4765625, -1}};
    for (const IntCase& c : ints)
        EXPECT_EQ(MParameterMapping::IntegerOf(c.x, -32, 32), c.value) << c.x;
    // The full int32 range is 2^32 - 1 wide, wider than int32 can hold, yet 0.5 must still give 0:
    // -2147483648 + 2147483647.5 = -0.5, which rounds up to 0.
    EXPECT_EQ(MParameterMapping::IntegerOf(0.5, INT32_MIN, INT32_MAX), 0);
    EXPECT_EQ(MParameterMapping::IntegerNormalised(3, 3, 3), 0.0);
}

TEST(Parameters, FourthPowerCurveRoundTrip)
{
    Info record = FloatRecord(0, 10, 0, Info::CurveFourthPower);
    auto parameter = MakeCustom(record);
    // 0.5 on the fourth-power curve stores 10·0.5⁴ = 0.625 in the record, and GetParameter maps it
    // back to 0.5. The text shows six decimals, and type 1 marks a float.
    parameter->SetParameter(0, 0, 0.5);
    EXPECT_DOUBLE_EQ(record.value, 0.625);
    EXPECT_DOUBLE_EQ(parameter->GetParameter(0), 0.5);
    EXPECT_EQ(ParameterClassesUtf8(parameter->GetParameterValueNameFrom01(0, 0.5)), "0.625000");
    EXPECT_EQ(parameter->GetParameterType(0), 1);
}

// set(get()) keeps the value, for every kind and a spread of values.
TEST(Parameters, SetOfGetIsStable)
{
    Info records[4];
    DeclareFloat(records[0], -48, 12, 0, Info::CurveSquare);
    records[1].SetInteger("Steps", "Steps", "", -32, 32, 3, "", nullptr);
    records[2].SetEnum("Shape", "Shape", "", kShapes, 3, 1, nullptr, 0);
    records[3].SetBool("Sync", "Sync", "", true, 0);
    for (Info& record : records) {
        auto parameter = MakeCustom(record);
        // Quiet sets in steps of 0.0625, which is exact in binary, so x reaches 1.0 itself.
        // Setting the value just read back must change neither the normalised value nor its text.
        for (double x = 0; x <= 1.0; x += 0.0625) {
            parameter->SetParameter(0, 1, x);
            const double once = parameter->GetParameter(0);
            const MString text = parameter->GetParameterValueName(0);
            parameter->SetParameter(0, 1, once);
            EXPECT_DOUBLE_EQ(parameter->GetParameter(0), once) << record.kind << " " << x;
            EXPECT_EQ(parameter->GetParameterValueName(0), text) << record.kind << " " << x;
        }
    }
}

// Parse(ValueText(x)) gives x back within the kind's quantisation: the same
// integer or item, a number within the text's last digit; and the text of
// the parsed value is the text again.
TEST(Parameters, ParsingAValueTextGivesTheValueBack)
{
    struct Case {
        Info record;
        double tolerance; // in the record's own units
    };
    Case cases[8];
    DeclareFloat(cases[0].record, 0, 10, 0, Info::CurveFourthPower);
    cases[0].tolerance = 5.1e-7; // six digits after the point
    DeclareFloat(cases[1].record, 0.001, 1, 0.1, Info::CurveLinear, ConvertMillisecondsText);
    cases[1].tolerance = 0.0005; // whole milliseconds
    DeclareFloat(cases[2].record, 1.30103, 4.30103, 3, Info::CurveLinear, ConvertLogFrequencyText);
    cases[2].tolerance = 0.0023; // three significant digits, in log10 hertz
    DeclareFloat(cases[3].record, -1, 1, 0, Info::CurveSquare, ConvertPercentText);
    cases[3].tolerance = 0.0005;
    cases[4].record.SetInteger("Delay", "Delay", "", 0, 512, 0, "{0} samples", nullptr);
    cases[5].record.SetEnum("Shape", "Shape", "", kShapes, 3, 0, nullptr, 0);
    cases[6].record.SetInteger("Transpose", "Transpose", "", -24, 24, 0, "", nullptr);
    cases[7].record.SetBool("Sync", "Sync", "", false, 0);
    for (Case& c : cases) {
        const Info& r = c.record;
        // Maps a normalised value into the record's units (an integer, an item index, 0 or 1, or a
        // curve value), so two inputs that fall in the same step compare equal.
        const auto own = [&r](double x) {
            switch (r.kind) {
            case Info::KindInteger:
                return double(MParameterMapping::IntegerOf(x, r.integer.minimum, r.integer.maximum));
            case Info::KindEnum:
                return double(MParameterMapping::EnumIndex(x, r.enumeration.count));
            case Info::KindBool:
                return x >= 0.5 ? 1.0 : 0.0;
            default:
                return MParameterMapping::CurveValue(x, r.minimum, r.maximum, r.curve);
            }
        };
        auto parameter = MakeCustom(c.record);
        for (double x = 0; x <= 1.0; x += 0.05) {
            const MString text = parameter->GetParameterValueNameFrom01(0, x);
            const double parsed = parameter->ParseParameterValueName(0, text);
            EXPECT_NEAR(own(parsed), own(x), c.tolerance) << c.record.kind << " " << x << " " << ParameterClassesUtf8(text);
            EXPECT_EQ(parameter->GetParameterValueNameFrom01(0, parsed), text) << c.record.kind << " " << x;
        }
    }
}

TEST(Parameters, LockedAndInterpolatingFloat)
{
    Info record = FloatRecord(0, 1, 0.2, Info::CurveLinear);
    auto parameter = MakeCustom(record);
    // Locking after creation is enough: the next set leaves the stored 0.2 alone.
    record.locked = 1;
    parameter->SetParameter(0, 0, 0.9);
    EXPECT_EQ(record.value, 0.2);
    // Turning interpolation on copies the current value into secondaryValue, and from then on sets
    // write there, even while the parameter is locked.
    parameter->SetParameterInterpolation(0, true);
    EXPECT_EQ(record.secondaryValue, 0.2);
    parameter->SetParameter(0, 0, 0.9);
    EXPECT_EQ(record.value, 0.2);
    EXPECT_EQ(record.secondaryValue, 0.9);
    parameter->SetParameterInterpolation(0, false);
    EXPECT_FALSE(record.HasFlag(Info::FlagInterpolating));

    Info steps;
    steps.SetInteger("Steps", "Steps", "", 0, 10, 4, "", nullptr);
    auto integer = MakeCustom(steps);
    // For an integer, a set of 1.0 puts 10 into secondaryValue while value keeps 4.
    integer->SetParameterInterpolation(0, true);
    integer->SetParameter(0, 0, 1.0);
    EXPECT_EQ(steps.integer.value, 4);
    EXPECT_EQ(steps.integer.secondaryValue, 10);
    // IsParameterInterpolated follows FlagInterpolated on the record, not the interpolation switch
    // that was just turned on.
    EXPECT_FALSE(integer->IsParameterInterpolated(0));
    steps.SetFlag(Info::FlagInterpolated, true);
    EXPECT_TRUE(integer->IsParameterInterpolated(0));
}

TEST(Parameters, EnumerationTexts)
{
    MStringList texts;
    texts.Add("Low");
    texts.Add("Mid");
    texts.Add("High");
    Info record;
    record.SetEnum("Band", "Band", "", nullptr, 3, 0, nullptr, 0);
    // An item list attached after SetEnum supplies the names when the item array passed to SetEnum
    // was null.
    record.enumeration.itemTexts = &texts;
    auto parameter = MakeCustom(record);
    // 0.34 selects item 1, Mid, and GetParameter reports it back as 1/2 = 0.5.
    parameter->SetParameter(0, 0, 0.34);
    EXPECT_EQ(ParameterClassesUtf8(parameter->GetParameterValueName(0)), "Mid");
    EXPECT_EQ(parameter->GetParameter(0), 0.5);
    EXPECT_EQ(ParameterClassesUtf8(parameter->GetParameterValueNameFrom01(0, 0.67)), "High");
    // Item names parse to their normalised value regardless of letter case; an unknown name gives
    // 0.
    EXPECT_EQ(parameter->ParseParameterValueName(0, "hIGH"), 1.0);
    EXPECT_EQ(parameter->ParseParameterValueName(0, "Ultra"), 0.0);
    EXPECT_EQ(parameter->GetParameterType(0), 3);

    Info empty;
    // With no items, the value stays 0 and the text stays empty, whatever is set.
    empty.SetEnum("None", "None", "", nullptr, 0, 0, nullptr, 0);
    auto none = MakeCustom(empty);
    none->SetParameter(0, 0, 0.8);
    EXPECT_EQ(none->GetParameter(0), 0.0);
    EXPECT_EQ(ParameterClassesUtf8(none->GetParameterValueName(0)), "");
}

TEST(Parameters, IntegerAndOnOffTexts)
{
    struct Case {
        const char* format;
        double x;
        const char* text;
    };
    // At 1.0 the delay is the maximum, 64. The empty format gives the bare number: 32 at 0.5 and 0
    // at 0.0. Both the text made from a 0..1 value and the text of the stored value are checked.
    const Case cases[] = {{"{0.2} samples", 1.0, "64 samples"}, {"", 0.5, "32"}, {"", 0.0, "0"}};
    for (const Case& c : cases) {
        Info record;
        record.SetInteger("Delay", "Delay", "", 0, 64, 0, c.format, nullptr);
        auto parameter = MakeCustom(record);
        EXPECT_EQ(ParameterClassesUtf8(parameter->GetParameterValueNameFrom01(0, c.x)), c.text);
        parameter->SetParameter(0, 0, c.x);
        EXPECT_EQ(ParameterClassesUtf8(parameter->GetParameterValueName(0)), c.text);
    }
    Info sync;
    sync.SetBool("Sync", "Sync", "", false, 0);
    auto onOff = MakeCustom(sync);
    // 0.3 stores off and shows Off, while 0.5 already shows On.
    onOff->SetParameter(0, 0, 0.3);
    EXPECT_EQ(sync.onOff.value, 0);
    EXPECT_EQ(ParameterClassesUtf8(onOff->GetParameterValueNameFrom01(0, 0.3)), "Off");
    EXPECT_EQ(ParameterClassesUtf8(onOff->GetParameterValueNameFrom01(0, 0.5)), "On");
    EXPECT_EQ(onOff->GetParameterType(0), 4);
    // Parsing accepts a digit, and "on" or "off" in any letter case.
    EXPECT_EQ(onOff->ParseParameterValueName(0, "1"), 1.0);
    EXPECT_EQ(onOff->ParseParameterValueName(0, "on"), 1.0);
    EXPECT_EQ(onOff->ParseParameterValueName(0, "OFF"), 0.0);
    EXPECT_EQ(onOff->ParseParameterValueName(0, "7"), 1.0); // host texts stay in 0..1
}

// The host's default is the declared default, normalised.
TEST(Parameters, DefaultsAreTheDeclaredOnes)
{
    Info records[4];
    DeclareFloat(records[0], 0, 10, 2.5, Info::CurveSquare);
    records[1].SetInteger("Steps", "Steps", "", -32, 32, 16, "", nullptr);
    records[2].SetEnum("Shape", "Shape", "", kShapes, 3, 2, nullptr, 0);
    records[3].SetBool("Sync", "Sync", "", true, 0);
    // Worked: 2.5 on a 0..10 square curve is sqrt(0.25) = 0.5; 16 on -32..32 is 48/64 = 0.75; item
    // 2 of 3 is 1.0; true is 1.0.
    const double expected[4] = {0.5, 0.75, 1.0, 1.0};
    for (int i = 0; i < 4; ++i) {
        auto parameter = MakeCustom(records[i]);
        parameter->SetParameter(0, 0, 0.0); // the current value plays no part
        EXPECT_DOUBLE_EQ(parameter->GetParameterDefaultValue(0), expected[i]) << i;
    }
    records[3].onOff.defaultValue = 0;
    EXPECT_EQ(MakeCustom(records[3])->GetParameterDefaultValue(0), 0.0);
}

TEST(Parameters, CallbackTextsUseACopyOfTheRecord)
{
    Info record = FloatRecord(0, 1, 0.25, Info::CurveLinear, ConvertPercentText);
    auto parameter = MakeCustom(record);
    // 0.25 with the percent converter reads 25.0%, and parsing "80" gives 0.8 as the normalised
    // value on the 0..1 range.
    EXPECT_EQ(ParameterClassesUtf8(parameter->GetParameterValueName(0)), "25.0%");
    EXPECT_EQ(ParameterClassesUtf8(parameter->GetParameterValueNameFrom01(0, 0.5)), "50.0%");
    EXPECT_DOUBLE_EQ(parameter->ParseParameterValueName(0, "80"), 0.8);
    // Formatting and parsing leave both the stored value and backupValue as they were.
    EXPECT_EQ(record.value, 0.25);
    EXPECT_EQ(record.backupValue, 0.25);
}

TEST(Parameters, NaNIsNotStored)
{
    Info record = FloatRecord(0, 1, 0.25, Info::CurveLinear);
    auto parameter = MakeCustom(record);
    // Unlike CurveValue, which maps NaN to the minimum, a set with NaN keeps the old value.
    parameter->SetParameter(0, 0, NAN);
    EXPECT_EQ(record.value, 0.25);
}

namespace {

// Counts the events raised on a parameter, so tests can tell a change from an editor update.
struct ChangeCounter : MEventTarget {
    int changes = 0;
    int editorUpdates = 0;
    void OnChanged(MOnNotifyParams*) { ++changes; }
    void OnEditor(MOnNotifyParams*) { ++editorUpdates; }
};

} // namespace

TEST(Parameters, CustomFamilyEventsAndQuietSets)
{
    RecordingOwner owner;
    ChangeCounter counter;
    Info record = FloatRecord(0, 1, 0, Info::CurveLinear);
    auto parameter = MakeCustom(record, &owner);
    // Creation links the record back to its parameter.
    EXPECT_EQ(record.parameter, parameter.get());
    parameter->fChangedEvent.AddHandler(&counter, &ChangeCounter::OnChanged);

    // The changed event fires on every set, quiet or not; the check below expects three. The owner
    // refresh needs both an editor handler and a set that is not quiet.
    parameter->SetParameter(0, 0, 0.5); // no editor handler: nothing to refresh
    EXPECT_TRUE(owner.refreshes.empty());
    parameter->fUpdateEditorEvent.AddHandler(&counter, &ChangeCounter::OnEditor);
    parameter->SetParameter(0, 1, 0.6);
    EXPECT_TRUE(owner.refreshes.empty());
    parameter->SetParameter(0, 0, 0.7);
    ASSERT_EQ(owner.refreshes.size(), 1u);
    EXPECT_EQ(owner.refreshes[0], parameter.get());
    EXPECT_EQ(counter.changes, 3);

    // 0.7 + 1e-21 rounds to 0.7 in double, because 1e-21 is far below the spacing of doubles near
    // 0.7, so nothing changes and no event fires.
    parameter->SetParameterIfChanged(0, 0, 0.7 + 1e-21);
    EXPECT_EQ(counter.changes, 3);
    parameter->SetParameterIfChanged(0, 0, 0.8);
    EXPECT_EQ(counter.changes, 4);

    // The editor refresh goes through the main thread's queue, once.
    parameter->UpdateEditor();
    // Nothing is delivered until ProcessEvents runs, and this second request merges with the
    // first.
    parameter->UpdateEditor();
    MGetGlobalEventProcessor()->ProcessEvents();
    EXPECT_EQ(counter.editorUpdates, 1);
}

TEST(Parameters, CustomUserDataIsOwnedOnlyAsAnObject)
{
    struct Counted : MObject {
        explicit Counted(int& d) : deaths(d) {}
        ~Counted() override { ++deaths; }
        int& deaths;
    };
    int deaths = 0;
    Info record = FloatRecord(0, 1, 0, Info::CurveLinear);
    {
        auto parameter = MakeCustom(record);
        parameter->SetUserObject(new Counted(deaths));
        // Storing a plain value destroys the held object, and GetUserObject then gives null.
        parameter->SetUserValue(4);
        EXPECT_EQ(deaths, 1);
        EXPECT_EQ(parameter->GetUserValue(), 4);
        EXPECT_EQ(parameter->GetUserObject(), nullptr);
        // An object still held when the parameter is destroyed goes with it, for two deaths in
        // all.
        parameter->SetUserObject(new Counted(deaths));
    }
    EXPECT_EQ(deaths, 2);
}

TEST(Parameters, EffectFamilyTellsTheEffectUnlessQuiet)
{
    RecordingOwner owner;
    RecordingEffect effect;
    RecordingPanel panel;
    MParameterPanel* slot = nullptr;
    Info record = FloatRecord(0, 1, 0, Info::CurveLinear);
    record.group = "Filter";
    record.subGroup = "Low";
    ParameterFloatT<ParameterBase> parameter;
    // Bound at index 5 with the address of the panel slot, so a panel placed in the slot later is
    // still found.
    parameter.Bind(&effect, &record, 5, &slot, &owner, "Band");
    parameter.fGroupName = "FX";
    // The group name joins fGroupName, the record's group and subgroup, and the bound name,
    // separated by " - ".
    EXPECT_EQ(ParameterClassesUtf8(parameter.GetParameterGroupName(0)), "FX - Filter - Low - Band");

    parameter.SetParameter(0, 1, 0.5);
    EXPECT_TRUE(effect.changed.empty());
    EXPECT_EQ(effect.pending, 0);
    EXPECT_TRUE(owner.refreshes.empty());

    // A normal set reports index 5 to the effect, marks one pending change and asks the owner for
    // one editor refresh.
    parameter.SetParameter(0, 0, 0.6);
    EXPECT_EQ(effect.changed, std::vector<int32_t>{5});
    EXPECT_EQ(effect.pending, 1);
    EXPECT_EQ(owner.refreshes.size(), 1u);

    // Without FlagMarksEffect, a set no longer marks a pending change.
    record.SetFlag(Info::FlagMarksEffect, false);
    parameter.SetParameter(0, 0, 0.7);
    EXPECT_EQ(effect.pending, 1);

    // While the slot is empty nothing is refreshed; once it holds a panel, only row 5 is
    // refreshed.
    parameter.UpdateEditor(); // no panel yet
    slot = &panel;
    parameter.UpdateEditor();
    EXPECT_EQ(panel.rows, std::vector<int32_t>{5});

    // Randomizing is handed to the effect's RandomizeDeclaration.
    parameter.Randomize(0.5);
    EXPECT_EQ(effect.randomized, 1);
}

TEST(Parameters, GroupSwitch)
{
    RecordingEffect effect;
    RecordingPanel panel;
    MParameterPanel* slot = &panel;
    uint8_t onOff = 0;
    Info record;
    record.kind = Info::KindGroup;
    // A group switch stores into an outside byte: 0.5 counts as on and writes 1 there.
    record.groupSwitch.onOff = &onOff;
    record.groupSwitch.defaultValue = 1;
    ParameterGroupT<ParameterBase> group;
    group.Bind(&effect, &record, 0, &slot, nullptr, MString());
    group.SetParameter(0, 0, 0.5);
    EXPECT_EQ(onOff, 1);
    EXPECT_EQ(group.GetParameter(0), 1.0);
    EXPECT_EQ(ParameterClassesUtf8(group.GetParameterValueName(0)), "On");
    EXPECT_EQ(ParameterClassesUtf8(group.GetParameterValueNameFrom01(0, 0.2)), "Off");
    // Shown and typed like an on/off parameter; its default comes from groupSwitch.defaultValue.
    EXPECT_EQ(group.GetParameterType(0), 4);
    EXPECT_EQ(group.GetParameterDefaultValue(0), 1.0);
    // A group switch refreshes the whole panel, not a single row.
    group.UpdateEditor();
    EXPECT_EQ(panel.refreshes, 1);
}

TEST(Parameters, CreatorsMakeHostParametersOfTheirKindsOnly)
{
    struct Case {
        uint32_t kind;
        bool custom, effect;
        int32_t type;
    };
    // Custom parameters exist only for float, integer, enum and bool; the effect family adds the
    // group switch. The type codes are 1 for float, 2 for integer, 3 for enum, and 4 for bool and
    // group.
    const Case cases[] = {
        {Info::KindNone, false, false, 0},  {Info::KindFloat, true, true, 1},  {Info::KindInteger, true, true, 2},
        {Info::KindEnum, true, true, 3},    {Info::KindBool, true, true, 4},   {Info::KindReserved, false, false, 0},
        {Info::KindText, false, false, 0},  {Info::KindGroup, false, true, 4}, {Info::KindGroupBoundary, false, false, 0},
    };
    for (const Case& c : cases) {
        Info record;
        record.kind = MPluginParameterInfo::Kind(c.kind);
        std::unique_ptr<ParameterBaseCustom> custom(MCreateCustomParameter(record, nullptr));
        std::unique_ptr<ParameterBase> effect(MCreateEffectParameter(c.kind));
        EXPECT_EQ(custom != nullptr, c.custom) << c.kind;
        EXPECT_EQ(effect != nullptr, c.effect) << c.kind;
        if (custom) {
            EXPECT_EQ(custom->GetParameterType(0), c.type);
            EXPECT_EQ(record.parameter, custom.get());
        }
        if (effect) {
            EXPECT_EQ(effect->GetParameterType(0), c.type);
        }
    }
}
