// Learning's start and end on the real engine: the parameters the user
// moves become targets with the range they went through, and ending keeps
// only the targets that learning did not leave without a range.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "modulation/MModulationTargets.h"
#include "plugin/MModulationObjects.h"
#include "tests/modulation/EngineTestSupport.h"
#include "tests/support/Utf8Text.h"

namespace {

// The learned minimum and maximum hold this value while learning has caught no move.
constexpr double kLearnUnset = -1.0;

TEST(KeepAfterLearn, TheSurvivalRuleByCase)
{
    struct Case {
        const char* what;
        bool placeholder;
        double learnedMinimum;
        double learnedMaximum;
        double value;
        double maxValue;
        bool kept;
    };
    // A placeholder survives only when learning caught it over a range. Any other target survives
    // if it was untouched, caught over a range, or caught at one value while its own Value and
    // MaxValue differ. A learned span of 1e-21 counts as one value.
    const Case cases[] = {
        {"placeholder, nothing moved", true, kLearnUnset, kLearnUnset, 0.5, 0.5, false},
        {"placeholder moved to one value", true, 0.3, 0.3, 0.5, 0.9, false},
        {"placeholder moved over a range", true, 0.3, 0.6, 0.3, 0.6, true},
        {"untouched", false, kLearnUnset, kLearnUnset, 0.5, 0.5, true},
        {"moved to one value, no range of its own", false, 0.4, 0.4, 0.5, 0.5, false},
        {"moved to one value, a range of its own", false, 0.4, 0.4, 0.2, 0.8, true},
        {"moved over a range", false, 0.2, 0.7, 0.2, 0.7, true},
        {"a range of 1e-21 is none", false, 0.4, 0.4 + 1e-21, 0.5, 0.5, false},
        {"moved to 0 once", false, 0.0, 0.0, 0.0, 0.0, false},
    };
    for (const Case& c : cases) {
        MModulationTarget target;
        target.learnPlaceholder = c.placeholder;
        target.learnedMinimum = c.learnedMinimum;
        target.learnedMaximum = c.learnedMaximum;
        target.valueRecord.value = c.value;
        target.maxValueRecord.value = c.maxValue;
        EXPECT_EQ(KeepAfterLearn(target), c.kept) << c.what;
    }
}

// Each test works on a fresh plug-in and reaches learning through its modulation objects.
class LearnCompletion : public engine_test::EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        MModulationEngineConfiguration configuration;
        // One modulator and one multiparameter are configured, so index 0 is the only valid one
        // and index 1 is already outside.
        configuration.modulators = 1;
        configuration.multiParameters = 1;
        plugin = Make(configuration);
        objects = plugin->GetModulationObjects();
        ASSERT_NE(objects, nullptr);
    }
    // The list is read again at each call, so removals made by learning show here.
    MMultiParameterParameterList& Targets() { return EngineOf(*plugin).multiParameters[0]->targets.list; }
    // The multiparameter's targets become the parameters named, each with
    // Value and MaxValue given.
    void SetTargets(const std::vector<std::tuple<const char*, double, double>>& targets)
    {
        MParameterToEditContainer<MMultiParameterParameter>& container = EngineOf(*plugin).multiParameters[0]->targets;
        // Cuts the list down to its first target, which the loop rebinds; any further targets are
        // added new.
        TruncateTargets(container.list, 1, false);
        for (size_t i = 0; i < targets.size(); ++i) {
            if (i > 0)
                container.list.Add(std::make_unique<MMultiParameterParameter>());
            MMultiParameterParameter& target = *container.list[int32_t(i)];
            // Binds by the parameter's id, then sets Value and MaxValue directly on the records.
            target.BindParameter(IndexOf(*plugin, std::get<0>(targets[i])), *plugin);
            target.valueRecord.value = std::get<1>(targets[i]);
            target.maxValueRecord.value = std::get<2>(targets[i]);
        }
    }
    std::vector<int32_t> TargetParameters()
    {
        std::vector<int32_t> indices;
        for (MMultiParameterParameter* target : Targets())
            indices.push_back(target->parameterIndex);
        return indices;
    }
    // Moves go through the plug-in's SetParameter, which is where learning catches them in these
    // tests.
    void Move(const char* id, double value) { plugin->SetParameter(IndexOf(*plugin, id), 1, value); }

    std::unique_ptr<MVantrelAudioEffectPlugin> plugin;
    MModulationObjects* objects = nullptr;
};

TEST_F(LearnCompletion, ClearAndLearnThenBMovedFrom02To07LeavesBAsAnInterval)
{
    SetTargets({{"Gain", 0.5, 0.5}, {"Mix", 0.1, 0.9}, {"Steps", 0.2, 0.4}});
    // A move made before learning starts is not learned: after the start, the placeholder's range
    // is still unset.
    Move("Drive", 0.2);
    objects->StartMultiParameterLearning(0, true);
    ASSERT_TRUE(objects->IsMultiParameterLearning(0));
    ASSERT_EQ(Targets().GetCount(), 1);
    EXPECT_TRUE(Targets()[0]->learnPlaceholder);
    EXPECT_EQ(Targets()[0]->learnedMinimum, kLearnUnset);
    EXPECT_EQ(Targets()[0]->learnedMaximum, kLearnUnset);

    Move("Drive", 0.2);
    Move("Drive", 0.7);
    // Ending turns the placeholder into a Drive target over the caught 0.2 to 0.7, with range 0.7
    // - 0.2 = 0.5 and interval mode.
    objects->EndMultiParameterLearning(0);
    EXPECT_FALSE(objects->IsMultiParameterLearning(0));
    ASSERT_EQ(Targets().GetCount(), 1);
    const MMultiParameterParameter& b = *Targets()[0];
    EXPECT_EQ(b.parameterIndex, IndexOf(*plugin, "Drive"));
    EXPECT_EQ(ToUTF8(b.parameterName), "Drive");
    EXPECT_NEAR(b.valueRecord.value, 0.2, 1e-12);
    EXPECT_NEAR(b.maxValueRecord.value, 0.7, 1e-12);
    EXPECT_NEAR(b.rangeRecord.value, 0.5, 1e-12);
    EXPECT_EQ(b.rangeMode, uint32_t(RangeInterval));
    EXPECT_TRUE(b.parameterEnabled);
    EXPECT_FALSE(b.learnPlaceholder);
}

TEST_F(LearnCompletion, LearnWithNothingMovedKeepsEveryTarget)
{
    SetTargets({{"Gain", 0.5, 0.5}, {"Mix", 0.1, 0.9}, {"Steps", 0.3, 0.3}});
    const std::vector<int32_t> before = TargetParameters();
    std::vector<bool> enabledBefore;
    for (MMultiParameterParameter* target : Targets())
        enabledBefore.push_back(target->parameterEnabled);
    // Learning without clearing keeps the targets, each with an unset learned range and no
    // placeholder mark.
    objects->StartMultiParameterLearning(0, false);
    for (MMultiParameterParameter* target : Targets()) {
        EXPECT_EQ(target->learnedMinimum, kLearnUnset);
        EXPECT_FALSE(target->learnPlaceholder);
    }
    objects->EndMultiParameterLearning(0);
    // Nothing was moved, so every target survives in order and keeps its enabled switch.
    EXPECT_EQ(TargetParameters(), before);
    std::vector<bool> enabledAfter;
    for (MMultiParameterParameter* target : Targets())
        enabledAfter.push_back(target->parameterEnabled);
    EXPECT_EQ(enabledAfter, enabledBefore);
}

TEST_F(LearnCompletion, ClearAndLearnWithNothingMovedLeavesTheFirstTargetDisabled)
{
    SetTargets({{"Gain", 0.5, 0.5}, {"Mix", 0.1, 0.9}});
    // Clearing leaves one placeholder, and with nothing moved the rule drops it. The list still
    // keeps one target, bound to Gain and switched off.
    objects->StartMultiParameterLearning(0, true);
    objects->EndMultiParameterLearning(0);
    ASSERT_EQ(Targets().GetCount(), 1);
    EXPECT_EQ(Targets()[0]->parameterIndex, IndexOf(*plugin, "Gain"));
    EXPECT_FALSE(Targets()[0]->parameterEnabled);
}

TEST_F(LearnCompletion, TwoDroppedTargetsInARowAreBothRemoved)
{
    // Mix and Steps are moved to one value each and have no range of their
    // own; Gain and Drive keep theirs.
    SetTargets({{"Gain", 0.1, 0.9}, {"Mix", 0.5, 0.5}, {"Steps", 0.5, 0.5}, {"Drive", 0.2, 0.6}});
    objects->StartMultiParameterLearning(0, false);
    Move("Mix", 0.3);
    Move("Steps", 0.4);
    // Mix and Steps sit next to each other, so removing the first must not skip the second.
    objects->EndMultiParameterLearning(0);
    EXPECT_EQ(TargetParameters(), (std::vector<int32_t>{IndexOf(*plugin, "Gain"), IndexOf(*plugin, "Drive")}));
}

TEST_F(LearnCompletion, ADroppedFirstTargetTakesTheNextSurvivorsSettings)
{
    // Gain and Mix have Value equal to MaxValue, so one move each drops them; Drive is untouched
    // and survives.
    SetTargets({{"Gain", 0.5, 0.5}, {"Mix", 0.5, 0.5}, {"Drive", 0.25, 0.75}});
    MMultiParameterParameter* first = Targets()[0];
    objects->StartMultiParameterLearning(0, false);
    Move("Gain", 0.3);
    Move("Mix", 0.6);
    objects->EndMultiParameterLearning(0);
    ASSERT_EQ(Targets().GetCount(), 1);
    // The first object stays (host parameters point into it) with Drive's settings.
    EXPECT_EQ(Targets()[0], first);
    EXPECT_EQ(first->parameterIndex, IndexOf(*plugin, "Drive"));
    EXPECT_DOUBLE_EQ(first->valueRecord.value, 0.25);
    EXPECT_DOUBLE_EQ(first->maxValueRecord.value, 0.75);
    EXPECT_TRUE(first->parameterEnabled);
}

TEST_F(LearnCompletion, AModulatorEndsLearningByTheSameRule)
{
    MLFO& modulator = *EngineOf(*plugin).modulators[0];
    objects->StartModulatorLearning(0, true);
    ASSERT_TRUE(objects->IsModulatorLearning(0));
    // Clearing leaves one placeholder. Mix, caught at one value, is dropped, while Drive, caught
    // from 0.4 to 0.9, is kept with that interval.
    Move("Mix", 0.2);
    Move("Drive", 0.4);
    Move("Drive", 0.9);
    objects->EndModulatorLearning(0);
    EXPECT_FALSE(objects->IsModulatorLearning(0));
    ASSERT_EQ(modulator.targets.GetCount(), 1);
    EXPECT_EQ(modulator.targets[0].parameterIndex, IndexOf(*plugin, "Drive"));
    EXPECT_NEAR(modulator.targets[0].valueRecord.value, 0.4, 1e-12);
    EXPECT_NEAR(modulator.targets[0].maxValueRecord.value, 0.9, 1e-12);
}

TEST_F(LearnCompletion, OutsideTheListsNothingHappens)
{
    // Negative, just past the end and far past the end all start nothing, and index 0 stays off as
    // well.
    for (int32_t index : {-1, 1, 100}) {
        objects->StartMultiParameterLearning(index, true);
        objects->StartModulatorLearning(index, true);
        EXPECT_FALSE(objects->IsMultiParameterLearning(index));
        EXPECT_FALSE(objects->IsModulatorLearning(index));
    }
    EXPECT_FALSE(objects->IsMultiParameterLearning(0));
}

}  // namespace
