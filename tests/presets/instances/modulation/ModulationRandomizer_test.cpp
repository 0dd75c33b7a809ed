// The smart randomizer through the arpeggiator's library, seeded: which
// folder and presets it takes, what it returns, and the arpeggiator's
// post-processing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <set>

#include "core/MRandom.h"
#include "presets/instances/modulation/MModulationPresets.h"
#include "tests/presets/PresetInstanceSuite.h"
#include "tests/presets/instances/modulation/ModulationPresetsTestSupport.h"

namespace {

using modulation_presets_test::ModulatedPlugin;

// Adds a "Directory" sub-item and returns it, so calls can nest to build a folder inside a folder.
// Probability is written only when it is given, so a null leaves the folder with no weight
// attribute at all.
MXMLItem& RandomizerTestFolder(MXMLItem& parent, const char* name, const char* probability = nullptr)
{
    MXMLItem& folder = *parent.AddSubItem("Directory");
    folder.SetAttribute("Name", name);
    if (probability)
        folder.SetAttribute("Probability", probability);
    return folder;
}

// An arpeggiator preset: Steps, with Rate following from it so that a
// merge of two presets shows.
void RandomizerTestPreset(MXMLItem& folder, int32_t steps)
{
    // The name "Steps N" tells the presets apart. Rate is Steps modulo 8: steps 10 gives Rate 2,
    // and steps 3 gives Rate 3.
    MXMLItem& preset = *folder.AddSubItem("preset");
    preset.SetAttribute("name", MString("Steps ") + MString::FromInteger(steps));
    preset.SetAttribute("Steps", MString::FromInteger(steps));
    preset.SetAttribute("Rate", MString::FromInteger(steps % 8));
}

// The draw below m that follows n steps of the generator from seed.
uint32_t RandomizerTestDraw(uint32_t seed, int32_t steps, uint32_t m)
{
    // Steps the seed `steps` times with MRandom::Step, then takes the upper 16 bits modulo m. The
    // weights table passes 2 steps, so it expects the weight draw to be the second value taken
    // after seeding. If the randomizer takes any other number of draws first, the table fails.
    for (int32_t i = 0; i < steps; ++i)
        seed = MRandom::Step(seed);
    return (seed >> 16) % m;
}

// Each test gets a fresh plugin and its arpeggiator's preset manager, with presets loaded before
// the test adds folders. The table tests call SetUp and TearDown themselves for each row, and call
// SetUp once more at the end. That leaves a live owner for the framework's own TearDown to reset.
class ModulationRandomizer : public DataFoldersTest {
protected:
    void SetUp() override
    {
        DataFoldersTest::SetUp();
        owner = std::make_unique<ModulatedPlugin>(0, 0, true);
        manager = &ArpPresetManager(owner->Arp());
        // The library is loaded while it is still empty. Tests then add their folders through
        // Root() and call SavePresets before drawing.
        manager->LoadPresets(false, nullptr);
    }
    void TearDown() override
    {
        owner.reset();
        DataFoldersTest::TearDown();
    }
    MXMLItem& Root() { return manager->GetPresets(); }
    // Both seeds are set, so each seed gives a repeatable sequence of draws. Steps is forced to 1
    // first, so a Steps other than 1 afterwards shows that a preset was applied. The tests expect
    // the return value to be the number of presets the draw chose among: 3 for the whole tree, 2
    // for a weighted sub-folder, and its square for a Multi folder (17 gives 289).
    int32_t Run(uint32_t seed)
    {
        MRandom::SetSeeds(seed, seed);
        owner->Arp().records[ArpSteps].integer.value = 1;
        return manager->GenerateRandomSettings();
    }
    int32_t Steps() const { return owner->Arp().records[ArpSteps].integer.value; }
    int32_t Rate() const { return owner->Arp().records[ArpRate].integer.value; }

    // Members are destroyed in reverse order, so the plugin goes before the test windows.
    gui_test::TestWindows windows;
    std::unique_ptr<ModulatedPlugin> owner;
    // This pointer does not own the manager; it points into the owner's arpeggiator. It dangles
    // between TearDown's owner.reset() and the next SetUp.
    MPresetManagerT<MArp>* manager = nullptr;
};

// With no "Randomizer" folder, presets at the root and inside an ordinary folder are all
// candidates. Over 60 seeds, each of Steps 3, 5 and 7 must come up.
TEST_F(ModulationRandomizer, WithoutFoldersEveryPresetOfTheTreeCanBeTaken)
{
    RandomizerTestPreset(Root(), 3);
    RandomizerTestPreset(RandomizerTestFolder(Root(), "Mine"), 5);
    RandomizerTestPreset(Root(), 7);
    manager->SavePresets();
    std::set<int32_t> seen;
    for (uint32_t seed = 1; seed <= 60; ++seed) {
        EXPECT_EQ(Run(seed), 3);
        seen.insert(Steps());
    }
    EXPECT_EQ(seen, (std::set<int32_t>{3, 5, 7}));
}

// The sub-folder weights: after the coin, r is a draw below the sum of the
// weights (negative ones counting 0) and the walk takes the first folder
// after whose weight r is 0 or less.
TEST_F(ModulationRandomizer, SubFolderWeightsAsTable)
{
    struct Row {
        const char* weights[3];
        uint32_t sum;
        int32_t (*expected)(uint32_t r);  // the folder index for the draw r
    };
    // First row: the weights sum to 50. A draw of 0 stops at the first folder, whose weight 0
    // leaves r at 0, while any r from 1 to 49 passes both zero weights and ends in the third
    // folder. Second row: -100 counts as 0, so only r = 0 stays in the first folder. In rows whose
    // sum is 0, no weight draw is made.
    const Row rows[] = {
        {{"0", "0", "50"}, 50, [](uint32_t r) { return r == 0 ? 0 : 2; }},
        {{"-100", "50", nullptr}, 50, [](uint32_t r) { return r == 0 ? 0 : 1; }},
        {{"0", "0", nullptr}, 0, [](uint32_t) { return 0; }},
        {{"-5", "-5", nullptr}, 0, [](uint32_t) { return 0; }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.weights[0]);
        SetUp();
        MXMLItem& randomizer = RandomizerTestFolder(Root(), "Randomizer");
        // The loop stops at the first null weight, so rows with a nullptr entry build only two
        // folders.
        for (int32_t i = 0; i < 3 && row.weights[i]; ++i) {
            MXMLItem& folder = RandomizerTestFolder(randomizer, "Part", row.weights[i]);
            // Two presets alike: the folder shows in Steps whatever merges.
            RandomizerTestPreset(folder, 10 + i);
            // Each folder holds two presets, which is why Run must return 2.
            RandomizerTestPreset(folder, 10 + i);
        }
        manager->SavePresets();
        bool sawFirst = false;
        bool sawOther = false;
        // The loop stops once both the first folder and another one have been seen. Rows with a
        // zero sum never set sawOther, so they run all 3000 seeds.
        for (uint32_t seed = 1; seed <= 3000 && !(sawFirst && sawOther); ++seed) {
            ASSERT_EQ(Run(seed), 2);
            // With a zero sum, the walk is expected to take the first folder with no draw, so r is
            // fixed at 0.
            const uint32_t r = row.sum > 0 ? RandomizerTestDraw(seed, 2, row.sum) : 0;
            const int32_t folder = row.expected(r);
            ASSERT_EQ(Steps(), 10 + folder) << "seed " << seed << ", r " << r;
            (folder == 0 ? sawFirst : sawOther) = true;
        }
        EXPECT_TRUE(sawFirst);
        // Another folder must be reached exactly when some weight is positive.
        EXPECT_EQ(sawOther, row.sum > 0);
        TearDown();
    }
    // The last row already tore the fixture down, so it is rebuilt for the framework's TearDown.
    SetUp();
}

// A Randomizer folder with a single preset: Run reports 1 but Steps stays at 1. The current
// preset's id and name are filled in first, so that clearing them can be seen.
TEST_F(ModulationRandomizer, OnePresetAppliesNothingYetClearsTheRecordAndFiresBoth)
{
    RandomizerTestPreset(RandomizerTestFolder(Root(), "Randomizer"), 9);
    manager->SavePresets();
    manager->GetCurrentPreset().id = "Old~One";
    manager->GetCurrentPreset().name = "One";
    modulation_presets_test::EventCounter changes;
    modulation_presets_test::EventCounter randoms;
    manager->GetChangeEvent().AddHandler(&changes, &modulation_presets_test::EventCounter::On);
    manager->GetRandomSettingsEvent().AddHandler(&randoms, &modulation_presets_test::EventCounter::On);
    // The matrix is copied before the run, so the run can be shown to have re-randomized it even
    // though no preset was applied.
    const std::vector<uint8_t> matrix(std::begin(owner->Arp().matrix), std::end(owner->Arp().matrix));

    EXPECT_EQ(Run(5), 1);
    EXPECT_EQ(Steps(), 1) << "nothing applied";
    EXPECT_TRUE(manager->GetCurrentPreset().id.IsEmpty());
    EXPECT_TRUE(manager->GetCurrentPreset().name.IsEmpty());
    EXPECT_EQ(changes.count, 1);
    EXPECT_EQ(randoms.count, 1);
    EXPECT_NE(std::vector<uint8_t>(std::begin(owner->Arp().matrix), std::end(owner->Arp().matrix)), matrix)
        << "new random matrices all the same";
}

TEST_F(ModulationRandomizer, AllowPostProcessingOfTheChosenSubFolder)
{
    struct Row {
        const char* allow;  // null: no attribute
        bool randomized;
    };
    // Only an explicit "0" turns post-processing off; a missing attribute behaves like "1".
    for (const Row row : {Row{"0", false}, Row{nullptr, true}, Row{"1", true}}) {
        SCOPED_TRACE(row.allow ? row.allow : "none");
        SetUp();
        MXMLItem& part = RandomizerTestFolder(RandomizerTestFolder(Root(), "Randomizer"), "Part");
        if (row.allow)
            part.SetAttribute("AllowPostProcessing", row.allow);
        RandomizerTestPreset(part, 4);
        manager->SavePresets();
        MArp& arp = owner->Arp();
        // The octave matrix is zeroed, so any nonzero entry after the run shows that
        // post-processing touched it.
        std::fill(std::begin(arp.octaveMatrix), std::end(arp.octaveMatrix), 0);
        Run(17);
        const bool untouched =
            std::all_of(std::begin(arp.octaveMatrix), std::end(arp.octaveMatrix), [](uint8_t v) { return v == 0; });
        EXPECT_EQ(!untouched, row.randomized);
        TearDown();
    }
    SetUp();
}

// With Merge "0", every result must be one preset whole. Steps 3 taken with the Rate of the Steps
// 5 preset would give Rate 5, not 3, and fail the check.
TEST_F(ModulationRandomizer, MergeZeroTakesExactlyOnePreset)
{
    MXMLItem& randomizer = RandomizerTestFolder(Root(), "Randomizer");
    randomizer.SetAttribute("Merge", "0");
    for (int32_t steps = 2; steps < 12; ++steps)
        RandomizerTestPreset(randomizer, steps);
    manager->SavePresets();
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        EXPECT_EQ(Run(seed), 10);
        EXPECT_EQ(Rate(), Steps() % 8) << "a merge mixed two presets, seed " << seed;
    }
}

TEST_F(ModulationRandomizer, ResultsByFolderAsTable)
{
    struct Row {
        const char* folder;
        const char* iterations;
        int32_t presets;
        int32_t result;
    };
    // Iterations 100 and 0 both return 6 for six presets. A Multi folder returns the square of its
    // count (17 gives 289, 3 gives 9), and its name is matched whatever the case of its letters.
    const Row rows[] = {
        {"Randomizer", "100", 6, 6},
        {"Randomizer", "0", 6, 6},
        {"Randomizer Multi", nullptr, 17, 289},
        {"randomizer multi", nullptr, 3, 9},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.folder);
        SetUp();
        MXMLItem& folder = RandomizerTestFolder(Root(), row.folder);
        if (row.iterations)
            folder.SetAttribute("Iterations", row.iterations);
        for (int32_t i = 0; i < row.presets; ++i)
            RandomizerTestPreset(folder, 2 + i);
        manager->SavePresets();
        // Run resets Steps to 1 and the presets start at 2, so a value of at least 2 shows that a
        // preset was applied.
        EXPECT_EQ(Run(23), row.result);
        EXPECT_GE(Steps(), 2);
        TearDown();
    }
    SetUp();
}

TEST_F(ModulationRandomizer, ArpeggiatorEntryRandomizesASwitchedOffArpeggiatorToo)
{
    // Both presets have Steps 6, so a merge or either choice gives 6.
    MXMLItem& folder = RandomizerTestFolder(Root(), "Randomizer");
    RandomizerTestPreset(folder, 6);
    RandomizerTestPreset(folder, 6);
    manager->SavePresets();
    owner->Arp().records[ArpEnabled].onOff.value = 0;
    owner->Arp().records[ArpSteps].integer.value = 1;
    // The arpeggiator entry applies a preset even though ArpEnabled is 0, and it leaves ArpEnabled
    // at 0.
    GenerateArpRandomSettings(owner->Arp());
    EXPECT_EQ(Steps(), 6);
    EXPECT_EQ(owner->Arp().records[ArpEnabled].onOff.value, 0);

    // The engine's random settings take the same road, for an arpeggiator
    // that runs only.
    InstallModulationPresets();
    owner->Arp().records[ArpSteps].integer.value = 1;
    // The engine's path depends on `running`: with it still 0, Steps keeps the 1 set above; after
    // `running` is set to 1, a preset is applied.
    owner->Engine().RandomizeArpeggiator();
    EXPECT_EQ(Steps(), 1) << "switched off: left alone";
    owner->Arp().running = 1;
    owner->Engine().RandomizeArpeggiator();
    EXPECT_EQ(Steps(), 6);
}

}  // namespace
