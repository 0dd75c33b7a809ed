/*
 * Checks, for each kind of the shared instance suite, how a preset manager builds random settings
 * from its stored presets. Each test takes the first instance, sets its settings with Change,
 * stores presets with AddPreset and then calls GenerateRandomSettings. The tests compare the
 * kind's Settings text or the manager's current-preset record with what they expect. Events counts
 * the change and random-settings events the manager fires during a call.
 */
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
            // Null params leave sender null, so the later comparison with the manager fails
            // instead of crashing.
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
    // With a single stored preset the call is expected to report 1, the size of its pool.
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

    // Each run restarts from the second variant and reseeds before generating, so any difference
    // between the two runs comes from the randomizer rather than from leftover state.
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
    // Shows that Change(1) produced some settings, so that the inequality with two tests
    // something.
    EXPECT_FALSE(one.empty());
}

TYPED_TEST_P(PresetRandomizerSuite, ASetThatForbidsPostProcessingGivesItsPresetUnchanged)
{
    TypeParam& kind = this->First();
    MPresetManagerBase& manager = kind.Manager();
    kind.Change(1);
    const std::string stored = kind.Settings();
    ASSERT_TRUE(manager.AddPreset("One"));
    ASSERT_TRUE(manager.AddPreset("Two"));
    // Both presets into "Randomizer" / "Set", which mixes nothing.
    manager.ChangePresets([&] {
        MXMLItem& root = manager.GetPresets();
        MXMLItem* randomizer = root.AddSubItem("Directory");
        randomizer->SetAttribute("Name", "Randomizer");
        MXMLItem* set = randomizer->AddSubItem("Directory");
        set->SetAttribute("Name", "Set");
        set->SetAttribute("Merge", "0");
        // Each pass moves one top-level preset into the set: it copies the element and then
        // deletes it, so FindFirstSubItem next finds the following preset and the loop stops once
        // the root holds none.
        while (MXMLItem* preset = root.FindFirstSubItem("preset")) {
            XMLNodeCopy(*set->AddSubItem("preset"), *preset);
            MXMLItem::Delete(preset);
        }
        return true;
    });
    // Only the lowest 8 bits count: 256 forbids it as 0 does. A kind's own
    // post-processing would change the settings it applies.
    for (const char* allow : {"0", "256"}) {
        manager.ChangePresets([&] {
            MXMLItem* randomizer = manager.GetPresets().FindSubItemByAttribute("Directory", "Name", "Randomizer");
            randomizer->FindFirstSubItem("Directory")->SetAttribute("AllowPostProcessing", allow);
            return true;
        });
        // Five runs give the randomizer several chances to choose either preset; both hold the
        // stored settings, so every run must match them exactly.
        for (int run = 0; run < 5; ++run) {
            kind.Change(2);
            // The expected 2 is the two presets moved into the set.
            EXPECT_EQ(manager.GenerateRandomSettings(), 2) << allow;
            EXPECT_EQ(kind.Settings(), stored) << allow;
        }
    }
}

// gtest needs every test defined with TYPED_TEST_P to be listed here; leaving one out makes the
// registration fail.
REGISTER_TYPED_TEST_SUITE_P(PresetRandomizerSuite, APoolOfOneClearsTheRecordAndFiresBothEvents,
                            SeededRunsRepeatAndTakeTheirSettingsFromThePool,
                            ASetThatForbidsPostProcessingGivesItsPresetUnchanged);
