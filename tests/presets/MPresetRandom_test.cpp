// Random preset names, the clipboard pair and the smart randomizer.
#include "PresetTestSupport.h"

#include "core/MException.h"
#include "core/MRandom.h"
#include "io/MMemoryStream.h"

using namespace presettest;

namespace {

// A 64-bit seed whose next two draws fall at offsets in [a0, a1) and
// [b0, b1) of a text of the size.
uint64_t SeedFor(uint64_t size, uint64_t a0, uint64_t a1, uint64_t b0, uint64_t b1)
{
    // Tries seeds upward until the first two values of MRandom::Step, each reduced modulo the
    // size, fall in the wanted ranges. It fails the test and returns 0 if no seed below a hundred
    // million fits.
    for (uint64_t seed = 1; seed < 100000000; ++seed) {
        const uint64_t first = MRandom::Step(seed);
        const uint64_t second = MRandom::Step(first);
        if (first % size >= a0 && first % size < a1 && second % size >= b0 && second % size < b1)
            return seed;
    }
    ADD_FAILURE() << "no such seed";
    return 0;
}

// Records each error message instead of showing a box, so the tests can read what the user would
// be told.
struct ErrorView : MPresetViewPort {
    std::vector<std::string> errors;
    void ShowErrorMessage(const MString& message, MControl*) override { errors.push_back(Text(message)); }
};

class PresetRandomNameTest : public ::testing::Test {
protected:
    TemporaryFolder folder;
    OwnedManager m{folder.root};
    ErrorView view;
    // The view port is set before each test, so that the manager's errors reach the recorder.
    void SetUp() override { m.manager.SetViewPort(&view); }
};

TEST_F(PresetRandomNameTest, TwoWordsAfterTheLineTheDrawFellIn)
{
    // "skip\n" covers offsets 0 to 4 and "MOUNTAIN/S\n" covers 5 to 15, so draws in [0, 5) and [5,
    // 16) fall in these two lines.
    const std::string words = "skip\nMOUNTAIN/S\nEcho\nlast\n";
    WriteFile(folder.Path("!wordlist.txt"), words);
    // First draw inside "skip" (gives MOUNTAIN), second inside "MOUNTAIN/S" (gives Echo).
    MRandom::SetSeeds(1, SeedFor(words.size(), 0, 5, 5, 16));
    // The "/S" ending is dropped, the first word is capitalised and the second is lower-cased.
    EXPECT_EQ(Text(m.manager.GenerateRandomPresetName()), "Mountain echo");
    // A draw at offset 0 still drops the first line.
    MMemoryStream stream;
    stream.Write(words.data(), int32_t(words.size()));
    MRandom::SetSeeds(1, SeedFor(words.size(), 0, 1, 0, words.size()));
    // Called directly, the picker keeps the word's own case and only drops the ending.
    EXPECT_EQ(Text(MPresetManagerBase::PickRandomWord(stream)), "MOUNTAIN");
}

TEST_F(PresetRandomNameTest, ADrawInTheLastLineTakesTheFirstLine)
{
    struct Case {
        std::string words;
        uint64_t a0, a1, b0, b1; // where the two draws fall
        const char* name;
    };
    // In "first\nlast\n" (11 bytes) offsets 6 to 10 are the last line, which wraps to "first", and
    // offsets 0 to 5 give "last". In "a\nb\nc\n", [4, 6) is "c\n", which wraps to "a", and [2, 4)
    // is "b\n", which gives "c".
    const Case cases[] = {
        {"first\nlast\n", 6, 11, 0, 6, "First last"},        // last line, then first
        {"first\nlast", 6, 10, 6, 10, "First first"},         // no line feed at the end
        {"only/X\n", 0, 7, 0, 7, "Only only"},                // one line: always itself
        {"a\nb\nc\n", 4, 6, 2, 4, "A c"},                    // the ring keeps the order
    };
    for (const Case& c : cases) {
        WriteFile(folder.Path("!wordlist.txt"), c.words);
        MRandom::SetSeeds(1, SeedFor(c.words.size(), c.a0, c.a1, c.b0, c.b1));
        EXPECT_EQ(Text(m.manager.GenerateRandomPresetName()), c.name) << c.words;
    }
    // The "PresetCreate" command then adds the preset instead of failing.
    const std::string words = "a\nb\n";
    WriteFile(folder.Path("!wordlist.txt"), words);
    // Both draws fall in "b\n", so both words are "a" and the name is "A a".
    MRandom::SetSeeds(1, SeedFor(words.size(), 2, 4, 2, 4));
    m.manager.AddPresetWithRandomName(nullptr);
    EXPECT_TRUE(view.errors.empty());
    ASSERT_EQ(m.manager.GetPresets().GetSubItemCount(), 1);
    EXPECT_EQ(Text(m.manager.GetPresets().GetSubItem(0)->GetAttribute("name", MString())), "A a");
}

TEST_F(PresetRandomNameTest, MissingOrEmptyWordListsShowAnErrorAndAddNothing)
{
    struct Case {
        const char* content; // null: no file
        uint64_t seed;
    };
    const Case cases[] = {
        {nullptr, 1},
        {"", 1},
        {"\n\n\n\n", 1},
    };
    for (const Case& c : cases) {
        std::remove(folder.Path("!wordlist.txt").c_str());
        if (c.content)
            WriteFile(folder.Path("!wordlist.txt"), c.content);
        MRandom::SetSeeds(1, c.seed);
        view.errors.clear();
        m.manager.AddPresetWithRandomName(nullptr);
        EXPECT_EQ(view.errors.size(), 1u) << (c.content ? c.content : "(none)");
        // The error comes only from the word list, and the preset tree stays empty.
        EXPECT_EQ(m.manager.GetPresets().GetSubItemCount(), 0);
    }
    WriteFile(folder.Path("!wordlist.txt"), "");
    view.errors.clear();
    m.manager.AddPresetWithRandomName(nullptr);
    ASSERT_EQ(view.errors.size(), 1u);
    EXPECT_EQ(view.errors[0], "The word list is empty.");
}

TEST_F(PresetRandomNameTest, ClipboardCarriesSettingsBetweenOwners)
{
    m.owner.value = "copied";
    // Copying may fail where the system has no clipboard; the test is skipped then, not failed.
    if (!m.manager.ClipboardCopy())
        GTEST_SKIP() << "no clipboard here";
    TemporaryFolder other;
    // A second manager with another name over a second owner, so the paste crosses owners.
    OwnedManager second(other.root, "Other");
    EXPECT_TRUE(second.manager.ClipboardPaste());
    EXPECT_EQ(second.owner.value, "copied");
    second.owner.refuse = true;
    second.owner.value = "own";
    // A refusing owner makes the paste report failure, and the value set just before stays.
    EXPECT_FALSE(second.manager.ClipboardPaste());
    EXPECT_EQ(second.owner.value, "own");
}

// The randomizer's material: folders of presets whose "value" names them.
class PresetRandomizerTest : public ::testing::Test {
protected:
    TemporaryFolder folder;
    OwnedManager m{folder.root};

    MXMLItem* AddFolder(MXMLItem& parent, const char* name)
    {
        MXMLItem* item = parent.AddSubItem("Directory");
        item->SetAttribute("Name", name);
        return item;
    }
    // Each preset's value equals its name ("a0", "a1"…), so the owner's last loaded value shows
    // which preset and which set were chosen.
    void AddPresets(MXMLItem& parent, const char* prefix, int count)
    {
        for (int i = 0; i < count; ++i) {
            MXMLItem* preset = parent.AddSubItem("preset");
            const MString name = MString::Format("%s%d", prefix, i);
            preset->SetAttribute("name", name);
            preset->SetAttribute("value", name);
        }
    }
};

TEST_F(PresetRandomizerTest, ChoiceSetsWeightedOneToThreePickTheFirstAQuarterOfTheTime)
{
    MXMLItem* randomizer = AddFolder(m.manager.GetPresets(), "Randomizer");
    MXMLItem* first = AddFolder(*randomizer, "First");
    // Weights of 100 and 300 give the first set 100 / 400 = 0.25 of the runs, and 10,000 runs are
    // allowed 0.02 either way.
    first->SetAttribute("Probability", "100");
    first->SetAttribute("Merge", "0");
    AddPresets(*first, "a", 2);
    MXMLItem* second = AddFolder(*randomizer, "Second");
    second->SetAttribute("Probability", "300");
    second->SetAttribute("Merge", "0");
    AddPresets(*second, "b", 2);
    // Kept in memory, uncompressed (no file): each run is only the draws.
    MRandom::SetSeeds(20260101, 1);
    int firsts = 0;
    constexpr int kRuns = 10000;
    for (int run = 0; run < kRuns; ++run) {
        // Either set holds two presets, and the call returns 2 on every run; in these tests the
        // result matches the size of the pool drawn from.
        ASSERT_EQ(m.manager.GenerateRandomSettings(), 2);
        firsts += m.owner.lastLoaded[0] == 'a';
    }
    EXPECT_NEAR(firsts / double(kRuns), 0.25, 0.02);
    EXPECT_TRUE(m.owner.lastHadActivePresetEdit);
}

TEST(PresetRandomizerIterations, MixCountsFollowThePoolSize)
{
    struct Case {
        int32_t presets; // the pool with the base
        bool multi;
        int32_t mixed;
    };
    const Case cases[] = {
        {32, false, 3}, {100, false, 6}, {200, false, 7}, {2, false, 1},
        {20, true, 8}, {10, true, 4}, {4, true, 3},
    };
    // The count is asked for with the pool minus its base preset: a pool of 32 gives 3 mixes, and
    // a pool of 2 gives 1.
    for (const Case& c : cases)
        EXPECT_EQ(MPresetManagerBase::RandomizerIterations(c.presets - 1, c.multi), c.mixed) << c.presets;
}

TEST_F(PresetRandomizerTest, SmallPoolsGiveNothingButStillClearAndNotify)
{
    AddPresets(m.manager.GetPresets(), "only", 1);
    m.manager.SavePresets();
    // A current preset is set so that its clearing can be seen.
    m.manager.GetCurrentPreset().id = "only0";
    EXPECT_EQ(m.manager.GenerateRandomSettings(), 1);
    EXPECT_EQ(m.owner.loads, 0);
    EXPECT_EQ(m.owner.postProcessed, 1);
    // One preset is too small a pool to mix: nothing is loaded, yet post-processing runs once and
    // the current preset is cleared.
    EXPECT_TRUE(m.manager.GetCurrentPreset().id.IsEmpty());
}

TEST_F(PresetRandomizerTest, RefusedMixtureReturnsZeroAndSameSeedGivesSameSettings)
{
    AddPresets(m.manager.GetPresets(), "p", 5);
    m.manager.SavePresets();
    MRandom::SetSeeds(77, 1);
    EXPECT_EQ(m.manager.GenerateRandomSettings(), 5);
    const std::string firstRun = m.owner.lastLoaded;
    // Resetting the seeds repeats the draws, so the second run loads exactly what the first did.
    MRandom::SetSeeds(77, 1);
    EXPECT_EQ(m.manager.GenerateRandomSettings(), 5);
    EXPECT_EQ(m.owner.lastLoaded, firstRun);
    m.owner.refuse = true;
    // A refusing owner makes the call return 0.
    EXPECT_EQ(m.manager.GenerateRandomSettings(), 0);
}

TEST_F(PresetRandomizerTest, PostProcessingFollowsTheChoiceSet)
{
    MXMLItem* randomizer = AddFolder(m.manager.GetPresets(), "Randomizer");
    MXMLItem* set = AddFolder(*randomizer, "Only");
    set->SetAttribute("AllowPostProcessing", "0");
    AddPresets(*set, "x", 3);
    m.manager.SavePresets();
    EXPECT_EQ(m.manager.GenerateRandomSettings(), 3);
    EXPECT_EQ(m.owner.postProcessed, 0);
    EXPECT_EQ(m.owner.lastLoaded[0], 'x');
}

TEST_F(PresetRandomizerTest, OnlyTheChosenSubFoldersLowestEightBitsOfAllowPostProcessingDecide)
{
    struct Case {
        const char* subFolder;  // the sub-folder's value; null: none
        const char* randomizer; // the "Randomizer" folder's own value; null: none
        bool withSubFolder;
        int postProcessed;
    };
    // Only the low eight bits count, so "256" is off and "257" is on. "off" counts as off, and a
    // missing value counts as on. The "Randomizer" folder's own "0" is ignored, both when presets
    // sit directly in it and when a sub-folder says "1".
    const Case cases[] = {
        {"0", nullptr, true, 0},   {"256", nullptr, true, 0}, {"1", nullptr, true, 1},
        {nullptr, nullptr, true, 1}, {"257", nullptr, true, 1}, {"off", nullptr, true, 0},
        {nullptr, "0", false, 1},  {"1", "0", true, 1},
    };
    for (const Case& c : cases) {
        // Each case gets its own folder and manager, so randomizer folders from earlier cases do
        // not pile up.
        TemporaryFolder own;
        OwnedManager fresh{own.root};
        MXMLItem* randomizer = AddFolder(fresh.manager.GetPresets(), "Randomizer");
        if (c.randomizer)
            randomizer->SetAttribute("AllowPostProcessing", c.randomizer);
        MXMLItem* source = randomizer;
        if (c.withSubFolder) {
            source = AddFolder(*randomizer, "Set");
            if (c.subFolder)
                source->SetAttribute("AllowPostProcessing", c.subFolder);
        }
        AddPresets(*source, "x", 3);
        fresh.manager.SavePresets();
        EXPECT_EQ(fresh.manager.GenerateRandomSettings(), 3);
        EXPECT_EQ(fresh.owner.postProcessed, c.postProcessed)
            << (c.subFolder ? c.subFolder : "none") << " / " << (c.randomizer ? c.randomizer : "none");
    }
    // Without any randomizer folder the pool is the whole file: on.
    AddPresets(m.manager.GetPresets(), "y", 2);
    m.manager.SavePresets();
    EXPECT_EQ(m.manager.GenerateRandomSettings(), 2);
    EXPECT_EQ(m.owner.postProcessed, 1);
}

TEST_F(PresetRandomizerTest, NegativeWeightsCountAsZeroAndHugeWeightsDoNotWrap)
{
    struct Case {
        const char* weights[3]; // of the sets "a", "b" and "c"
        char letter;
        double low, high; // the share of runs that chose that set
    };
    const Case cases[] = {
        // A negative weight would cancel the third set's weight: it would
        // never be chosen.
        {{"100", "-100", "100"}, 'c', 0.4, 0.6},
        // A 32-bit sum of these wraps below zero and always picks the first.
        {{"1", "2147483647", "2147483647"}, 'b', 0.99, 1.0},
        // A weight of 0 first is still taken for a draw of 0.
        {{"0", "100", "-5"}, 'b', 0.97, 1.0},
    };
    for (const Case& c : cases) {
        TemporaryFolder own;
        OwnedManager fresh{own.root};
        MXMLItem* randomizer = AddFolder(fresh.manager.GetPresets(), "Randomizer");
        const char* const prefixes[3] = {"a", "b", "c"};
        for (int i = 0; i < 3; ++i) {
            MXMLItem* set = AddFolder(*randomizer, prefixes[i]);
            set->SetAttribute("Probability", c.weights[i]);
            AddPresets(*set, prefixes[i], 2);
        }
        // The same seeds for every case, so the shares are repeatable.
        MRandom::SetSeeds(99, 1);
        constexpr int kRuns = 1000;
        int chosen = 0;
        for (int run = 0; run < kRuns; ++run) {
            ASSERT_EQ(fresh.manager.GenerateRandomSettings(), 2);
            // The first letter of the loaded value names the set the run chose.
            chosen += fresh.owner.lastLoaded[0] == c.letter;
        }
        const double share = chosen / double(kRuns);
        EXPECT_GE(share, c.low) << c.weights[0] << " " << c.weights[1] << " " << c.weights[2];
        EXPECT_LE(share, c.high) << c.weights[0] << " " << c.weights[1] << " " << c.weights[2];
    }
}

TEST_F(PresetRandomizerTest, AnOwnerThatThrowsCountsAsRefusingAndNothingChanges)
{
    AddPresets(m.manager.GetPresets(), "p", 3);
    m.manager.SavePresets();
    // A current preset is set so that the test can see it is kept.
    m.manager.GetCurrentPreset().id = "p0";
    // The owner throws while loading; the manager must treat this as a refusal, not let it escape.
    m.owner.throwOnLoad = true;
    struct Events : MEventTarget {
        void OnChanged(MOnNotifyParams*) { ++changed; }
        void OnRandom(MOnNotifyParams*) { ++random; }
        int changed = 0;
        int random = 0;
    } events;
    m.manager.GetChangeEvent().AddHandler(&events, &Events::OnChanged);
    m.manager.GetRandomSettingsEvent().AddHandler(&events, &Events::OnRandom);
    // The caller falls back to plain random settings on 0.
    EXPECT_EQ(m.manager.GenerateRandomSettings(), 0);
    EXPECT_EQ(Text(m.manager.GetCurrentPreset().id), "p0");
    EXPECT_EQ(events.random, 0);
    EXPECT_EQ(events.changed, 0);
    // No change or random-settings event fired, and no post-processing ran, so the failed load
    // left no trace.
    EXPECT_EQ(m.owner.postProcessed, 0);
}

}  // namespace
