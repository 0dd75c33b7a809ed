/*
 * Tests storing, loading and editing multiparameters on a plug-in built with two of them. The
 * fixture finds the "Gain" and "Drive" indices, and Store and Load both call the object's own
 * Store method, once with a writing context and once with a reading one. A round trip is therefore
 * Store on one object followed by Load into another. The cases cover bank counts held to 1..33,
 * bank lookup with and without interpolation, older single-target state, list storage, learning,
 * removal of invalid targets, reordering, and value text with its inverse.
 */
#include <gtest/gtest.h>

#include <string>

#include "modulation/MMultiParameter.h"
#include "tests/modulation/EngineTestSupport.h"

namespace {

using engine_test::ReadFrom;
using engine_test::Written;

class MultiParameterState : public engine_test::EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        MModulationEngineConfiguration configuration;
        configuration.multiParameters = 2;
        plugin = Make(configuration);
        gain = IndexOf(*plugin, "Gain");
        drive = IndexOf(*plugin, "Drive");
        // A fatal failure here skips the test body, so no test runs with an index of -1.
        ASSERT_GE(gain, 0);
        ASSERT_GE(drive, 0);
    }
    // The engine's entry at index i is dereferenced without a range check, so i must stay below
    // the configured count of 2.
    MMultiParameter& Multi(int32_t i) { return *EngineOf(*plugin).multiParameters[i]; }
    std::string Store(MMultiParameter& m)
    {
        return Written([&](XMLStoreContext& context) { m.Store(context); });
    }
    void Load(MMultiParameter& m, const std::string& text)
    {
        // This is the same Store call as in Store above: the context that ReadFrom hands over
        // makes it read attributes instead of writing them.
        ReadFrom(text, [&](XMLStoreContext& context) { m.Store(context); });
    }

    std::unique_ptr<MVantrelAudioEffectPlugin> plugin;
    int32_t gain = -1;
    int32_t drive = -1;
};

TEST_F(MultiParameterState, BanksRoundTripKeepsEverySetting)
{
    MMultiParameter& source = Multi(0);
    source.name = "Wide";
    source.group = "Group A";
    source.enabledRecord.onOff.value = 1;
    source.guiSize = false;
    source.guiSameRow = true;
    source.mode = MultiParameterBanks;
    source.valueMode = ValueModeByFirstParameter;
    source.switchTimeRecord.StoreValue(5);
    source.speedRecord.StoreValue(1.5);
    source.valueRecord.StoreValue(0.3);
    source.valueRecord.defaultValue = 0.7;
    // The count is set to 6 before banks 0..5 are filled, and the loaded copy must report 6.
    source.SetBankCount(6);
    MMultiParameterParameter& first = source.FirstTarget();
    first.BindParameter(gain, *plugin);
    first.parameterEnabled = true;
    first.interpolate = false;
    // Bank b holds 0.125 * b, so bank 5 is 0.625, the value checked on the copy.
    for (int32_t b = 0; b < 6; ++b)
        first.banks[b] = 0.125f * b;
    // The second target goes straight into the list with only bank 5 set, so the stored text must
    // carry a target beyond the first.
    auto second = std::make_unique<MMultiParameterParameter>();
    second->BindParameter(drive, *plugin);
    second->banks[5] = 0.875f;
    source.targets.list.Add(std::move(second));

    const std::string text = Store(source);
    MMultiParameter& copy = Multi(1);
    Load(copy, text);
    // Storing the copy must give the same text byte for byte, so loading keeps every attribute
    // that storing writes.
    EXPECT_EQ(Store(copy), text);
    EXPECT_EQ(copy.name, MString("Wide"));
    EXPECT_EQ(copy.group, MString("Group A"));
    EXPECT_EQ(copy.enabledRecord.onOff.value, 1);
    EXPECT_FALSE(copy.guiSize);
    EXPECT_TRUE(copy.guiSameRow);
    EXPECT_EQ(copy.mode, MultiParameterBanks);
    EXPECT_EQ(copy.valueMode, ValueModeByFirstParameter);
    EXPECT_DOUBLE_EQ(copy.switchTimeRecord.value, 5);
    EXPECT_DOUBLE_EQ(copy.speedRecord.value, 1.5);
    EXPECT_DOUBLE_EQ(copy.GetValue(), 0.3);
    EXPECT_DOUBLE_EQ(copy.valueRecord.defaultValue, 0.7);
    EXPECT_EQ(copy.GetBankCount(), 6);
    EXPECT_EQ(copy.switchPosition, 0);
    ASSERT_EQ(copy.targets.GetCount(), 2);
    EXPECT_FALSE(copy.targets[0].interpolate);
    EXPECT_FLOAT_EQ(copy.targets[0].banks[5], 0.625f);
    EXPECT_EQ(copy.targets[1].parameterIndex, drive);
    EXPECT_FLOAT_EQ(copy.targets[1].banks[5], 0.875f);
    // The targets' value texts are bound to their new owner.
    EXPECT_EQ(copy.targets[1].valueRecord.reservedPointers[0], reinterpret_cast<uintptr_t>(&copy));
}

// Every count read from a state is held to the bank table.
TEST_F(MultiParameterState, StoredBankCountIsClamped)
{
    struct Case {
        const char* stored;
        int32_t expected;
    };
    // With no BankCount attribute the count comes out as 4 on this first, fresh load. Values above
    // 33 give 33, including one too large for int32_t. Values of 0 or below give 1.
    const Case cases[] = {{"", 4}, {"40", 33}, {"33", 33}, {"2", 2}, {"1", 1}, {"0", 1}, {"-5", 1}, {"99999999999", 33}};
    for (const Case& c : cases) {
        std::string xml = "<MultiParameter0 Mode=\"Banks\"";
        if (*c.stored)
            xml += std::string(" BankCount=\"") + c.stored + "\"";
        xml += "/>";
        Load(Multi(0), xml);
        EXPECT_EQ(Multi(0).GetBankCount(), c.expected) << c.stored;
    }
    // SetBankCount holds its argument to the same upper limit as loading does.
    Multi(0).SetBankCount(1000);
    EXPECT_EQ(Multi(0).GetBankCount(), 33);
}

TEST_F(MultiParameterState, BankValuesStayInsideTheTable)
{
    MMultiParameterParameter target;
    // Bank 4 holds 0.9, but with a count of 4 only banks 0..3 are in use, so 0.9 must never appear
    // in a result.
    const float banks[] = {0.0f, 0.25f, 0.5f, 1.0f, 0.9f};
    std::copy(std::begin(banks), std::end(banks), target.banks);
    struct Case {
        const char* what;
        int32_t bankCount;
        bool interpolate;
        double source;
        double expected;
    };
    const Case cases[] = {
        {"half way rounds up to bank 2", 4, false, 0.5, 0.5},
        {"just below half way", 4, false, 0.49, 0.25},
        {"blend of banks 1 and 2", 4, true, 0.5, 0.375},
        {"top without interpolation", 4, false, 1.0, 1.0},
        // The top of the table has no next bank: bank 4 (0.9) must not leak in.
        {"top with interpolation", 4, true, 1.0, 1.0},
        {"bottom", 4, true, 0.0, 0.0},
        {"one bank", 1, true, 0.7, 0.0},
        {"beyond the source range", 4, true, 1.5, 1.0},
    };
    for (const Case& c : cases) {
        target.interpolate = c.interpolate;
        // The position is source * (bankCount - 1). For 0.5 with 4 banks this is 1.5: without
        // interpolation it rounds to bank 2 (0.5), and with interpolation it blends banks 1 and 2
        // to 0.375. With one bank every source gives position 0, so bank 0. For 1.5 the position
        // 4.5 is held to bank 3 (1.0).
        EXPECT_NEAR(target.BankValue(c.source * (c.bankCount - 1), c.bankCount), c.expected, 1e-7) << c.what;
    }
    // The last slot of the table is at kBankCount - 1. The two lookups below show that both the
    // position and the count are held to it: 100 with 500 gives the same 0.75 as 32 with 33.
    target.banks[MMultiParameterParameter::kBankCount - 1] = 0.75f;
    EXPECT_NEAR(target.BankValue(32, 33), 0.75, 1e-7);
    EXPECT_NEAR(target.BankValue(100, 500), 0.75, 1e-7);
}

TEST_F(MultiParameterState, OlderStateKeepsItsTargetOnTheElement)
{
    MMultiParameter& m = Multi(0);
    // The older state keeps the target's attributes on the element itself. Loading it yields
    // exactly one target, bound to Drive, with its maximum and an interval range mode.
    Load(m, "<MultiParameter0 Value=\"0.25\" ParameterName=\"Drive\" MaxValue=\"0.75\" FullRange=\"4\"/>");
    ASSERT_EQ(m.targets.GetCount(), 1);
    EXPECT_EQ(m.FirstTarget().parameterIndex, drive);
    EXPECT_DOUBLE_EQ(m.FirstTarget().maxValueRecord.value, 0.75);
    EXPECT_EQ(m.FirstTarget().rangeMode, RangeInterval);
}

TEST_F(MultiParameterState, ListLeavesOutUnusedAndResetsMissing)
{
    MMultiParameterList& list = EngineOf(*plugin).multiParameters;
    Multi(0).FirstTarget().BindParameter(gain, *plugin);
    Multi(0).FirstTarget().parameterEnabled = true;
    Multi(1).FirstTarget().BindParameter(drive, *plugin);
    Multi(1).FirstTarget().parameterEnabled = false;
    // Multi(1)'s only target is disabled, so the list leaves that entry out of the text.
    // Multi(0)'s is enabled, so it is written.
    const std::string text =
        Written([&](XMLStoreContext& context) { StoreMultiParameterList(context, list, "MultiParameter", 0); });
    EXPECT_NE(text.find("<MultiParameter0"), std::string::npos);
    EXPECT_EQ(text.find("<MultiParameter1"), std::string::npos);
    // The name is set after writing. Reading resets each entry the text lacks, so the name comes
    // back empty.
    Multi(1).name = "Kept?";
    ReadFrom(text, [&](XMLStoreContext& context) { StoreMultiParameterList(context, list, "MultiParameter", 0); });
    EXPECT_TRUE(Multi(1).name.IsEmpty());
    EXPECT_TRUE(Multi(0).FirstTarget().parameterEnabled);
}

TEST_F(MultiParameterState, LearningWidensOneTarget)
{
    MMultiParameter& m = Multi(0);
    // Outside recording, learning adds no target.
    m.LearnParameter(gain, 0.2); // not recording: nothing
    EXPECT_EQ(m.targets.GetCount(), 1);
    m.targets.recording = true;
    // Three learned values on the same parameter shape one target: value 0.2 is the lowest,
    // maximum 0.7 is the highest, and range 0.5 is 0.7 - 0.2. The 0.4 in between changes nothing.
    for (double value : {0.2, 0.7, 0.4})
        m.LearnParameter(gain, value);
    int32_t learned = 0;
    for (MMultiParameterParameter* target : m.targets.list) {
        if (target->parameterIndex != gain || !target->parameterEnabled)
            continue;
        ++learned;
        EXPECT_DOUBLE_EQ(target->valueRecord.value, 0.2);
        EXPECT_DOUBLE_EQ(target->maxValueRecord.value, 0.7);
        EXPECT_DOUBLE_EQ(target->rangeRecord.value, 0.5);
        EXPECT_EQ(target->rangeMode, RangeInterval);
        EXPECT_EQ(target->valueRecord.converter, &MultiParameterTargetValueText);
    }
    // Exactly one enabled target points at Gain, so learning it again adds no duplicates.
    EXPECT_EQ(learned, 1);
}

TEST_F(MultiParameterState, InvalidTargetsGoButTheFirstObjectStays)
{
    MMultiParameter& m = Multi(0);
    const MMultiParameterParameter* firstObject = &m.FirstTarget();
    // A name that matches no host parameter makes the target invalid.
    m.FirstTarget().parameterName = "Gone";
    m.FirstTarget().parameterEnabled = true;
    // When the only target is invalid it is kept as the list's first element, but it is disabled.
    m.RemoveInvalidTargets();
    ASSERT_EQ(m.targets.GetCount(), 1);
    EXPECT_FALSE(m.FirstTarget().parameterEnabled);

    m.FirstTarget().parameterName = "Gone";
    m.FirstTarget().parameterEnabled = true;
    // "Drive" and "Gain" resolve; "Xyzzy" and the first target's "Gone" do not, so two targets
    // remain.
    for (const char* name : {"Drive", "Xyzzy", "Gain"}) {
        auto target = std::make_unique<MMultiParameterParameter>();
        target->parameterName = name;
        target->banks[0] = 0.125f;
        m.targets.list.Add(std::move(target));
    }
    m.RemoveInvalidTargets();
    ASSERT_EQ(m.targets.GetCount(), 2);
    // The first object stays in the first place but now holds Drive's settings, including its bank
    // 0 of 0.125.
    EXPECT_EQ(&m.FirstTarget(), firstObject);
    EXPECT_EQ(m.targets[0].parameterIndex, drive);
    EXPECT_FLOAT_EQ(m.targets[0].banks[0], 0.125f);
    EXPECT_EQ(m.targets[1].parameterIndex, gain);
}

// Reordering moves settings, not objects: the host parameters stay with
// their places.
TEST_F(MultiParameterState, ReorderMovesTheSettings)
{
    MModulationEngineConfiguration configuration;
    configuration.multiParameters = 3;
    auto three = Make(configuration);
    MModulationEngineImpl& engine = EngineOf(*three);
    const char* names[] = {"A", "B", "C"};
    for (int32_t i = 0; i < 3; ++i) {
        engine.multiParameters[i]->name = names[i];
        engine.multiParameters[i]->valueRecord.StoreValue(0.25 * (i + 1));
    }
    engine.multiParameters[0]->FirstTarget().BindParameter(drive, *three);
    engine.multiParameters[0]->FirstTarget().parameterEnabled = true;
    const MMultiParameter* firstObject = engine.multiParameters[0];
    // Moving place 0 to place 2 shifts B and C up one place each. The objects keep their places
    // while names, values and targets move between them.
    engine.ReorderMultiParameter(0, 2);
    EXPECT_EQ(engine.multiParameters[0], firstObject);
    EXPECT_EQ(engine.multiParameters[0]->name, MString("B"));
    EXPECT_EQ(engine.multiParameters[1]->name, MString("C"));
    EXPECT_EQ(engine.multiParameters[2]->name, MString("A"));
    EXPECT_DOUBLE_EQ(engine.multiParameters[2]->GetValue(), 0.25);
    EXPECT_EQ(engine.multiParameters[2]->FirstTarget().parameterIndex, drive);
    // Slot 0 now holds B's settings, and B had no enabled target.
    EXPECT_FALSE(engine.multiParameters[0]->FirstTarget().parameterEnabled);
    // A destination of 7 lies outside the three places, so the order is left unchanged.
    engine.ReorderMultiParameter(2, 7); // outside: nothing
    EXPECT_EQ(engine.multiParameters[2]->name, MString("A"));
}

TEST_F(MultiParameterState, ValueTextAndItsInverse)
{
    MMultiParameter& m = Multi(0);
    struct Case {
        uint32_t mode;
        int32_t bankCount;
        double value;
        const char* text;
    };
    // Normal mode shows the value as a percentage. Banks mode shows value * (bankCount - 1) + 1
    // with two decimals: 0.5 with 4 banks gives 2.50, and 1.0 with 5 banks gives 5.00.
    const Case cases[] = {
        {MultiParameterNormal, 4, 0.25, "25.0%"},
        {MultiParameterBanks, 4, 0.5, "2.50"},
        {MultiParameterBanks, 5, 1.0, "5.00"},
    };
    for (const Case& c : cases) {
        m.mode = c.mode;
        m.valueMode = ValueModePercents;
        m.SetBankCount(c.bankCount);
        m.valueRecord.StoreValue(c.value);
        // An empty text asks for the current value's text. A non-empty text is parsed into the
        // value and returns an empty string.
        EXPECT_EQ(m.ValueText(MString()), MString(c.text)) << c.text;
        // Setting 0.9 first means the parse below must visibly move the value back.
        m.valueRecord.StoreValue(0.9);
        EXPECT_EQ(m.ValueText(MString(c.text)), MString());
        EXPECT_NEAR(m.GetValue(), c.value, 1e-9) << c.text;
    }
    // "By first parameter": the first target's own text of the mapped value,
    // and back through it.
    m.mode = MultiParameterNormal;
    m.valueMode = ValueModeByFirstParameter;
    MMultiParameterParameter& first = m.FirstTarget();
    first.BindParameter(drive, *plugin);
    first.parameterEnabled = true;
    // The interval 0.2..0.6 maps a value of 0.5 to 0.2 + 0.5 * 0.4 = 0.4. The shown text is
    // Drive's own text at 0.4.
    first.rangeMode = RangeInterval;
    first.valueRecord.StoreValue(0.2);
    first.maxValueRecord.StoreValue(0.6);
    m.valueRecord.StoreValue(0.5);
    const MString shown = m.ValueText(MString());
    EXPECT_EQ(shown, plugin->GetParameterValueNameFrom01(drive, 0.4));
    m.valueRecord.StoreValue(0.9);
    // Parsing the shown text goes back through the first target's interval, giving 0.5.
    m.ValueText(shown);
    EXPECT_NEAR(m.GetValue(), 0.5, 1e-6);
}

}  // namespace
