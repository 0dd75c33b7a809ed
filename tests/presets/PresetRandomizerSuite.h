#pragma once
// The smart randomizer in every preset manager instance, over the kinds of
// the shared suite (PresetInstanceSuite.h):
//   INSTANTIATE_TYPED_TEST_SUITE_P(Mine, PresetRandomizerSuite, ::testing::Types<MyKind>);

#include "core/MEvent.h"
#include "core/MRandom.h"
#include "tests/presets/PresetInstanceSuite.h"

template <class Kind>
class PresetRandomizerSuite : public PresetInstanceSuite<Kind> {
protected:
    // Counts the manager's two events.
    struct Events : MEventTarget {
        void OnChanged(MOnNotifyParams*) { ++changed; }
        void OnRandom(MOnNotifyParams* params)
        {
            ++random;
            sender = params ? params->sender : nullptr;
        }
        int changed = 0;
        int random = 0;
        void* sender = nullptr;
    };
};

TYPED_TEST_SUITE_P(PresetRandomizerSuite);

TYPED_TEST_P(PresetRandomizerSuite, APoolOfOneClearsTheRecordAndFiresBothEvents)
{
    TypeParam& kind = this->First();
    MPresetManagerBase& manager = kind.Manager();
    kind.Change(1);
    ASSERT_TRUE(manager.AddPreset("Only"));
    ASSERT_TRUE(manager.LoadNeighbourPreset(nullptr, 1));
    ASSERT_EQ(PresetSuiteText(manager.GetCurrentPreset().name), "Only");

    typename PresetRandomizerSuite<TypeParam>::Events events;
    manager.GetChangeEvent().AddHandler(&events, &PresetRandomizerSuite<TypeParam>::Events::OnChanged);
    manager.GetRandomSettingsEvent().AddHandler(&events, &PresetRandomizerSuite<TypeParam>::Events::OnRandom);
    EXPECT_EQ(manager.GenerateRandomSettings(), 1);
    EXPECT_TRUE(manager.GetCurrentPreset().name.IsEmpty());
    EXPECT_TRUE(manager.GetCurrentPreset().id.IsEmpty());
    EXPECT_EQ(events.random, 1);
    EXPECT_EQ(events.sender, &manager);
    EXPECT_EQ(events.changed, 1);
}

TYPED_TEST_P(PresetRandomizerSuite, SeededRunsRepeatAndTakeTheirSettingsFromThePool)
{
    TypeParam& kind = this->First();
    MPresetManagerBase& manager = kind.Manager();
    kind.Change(1);
    const std::string one = kind.Settings();
    ASSERT_TRUE(manager.AddPreset("One"));
    ASSERT_TRUE(manager.AddPreset("One again"));
    kind.Change(2);
    const std::string two = kind.Settings();

    std::string runs[2];
    for (std::string& run : runs) {
        kind.Change(2);
        MRandom::SetSeeds(4711, 1);
        EXPECT_EQ(manager.GenerateRandomSettings(), 2);
        run = kind.Settings();
    }
    EXPECT_EQ(runs[0], runs[1]);
    // Both presets hold the first variant: the run applied it (a kind's own
    // post-processing may change it further, never back to the second).
    EXPECT_NE(runs[0], two);
    EXPECT_FALSE(one.empty());
}

REGISTER_TYPED_TEST_SUITE_P(PresetRandomizerSuite, APoolOfOneClearsTheRecordAndFiresBothEvents,
                            SeededRunsRepeatAndTakeTheirSettingsFromThePool);
