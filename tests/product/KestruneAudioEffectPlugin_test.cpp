/*
 * Tests the Kestrune effect through the plug-in objects a host creates: its parameter
 * declarations, the latency and tail its group shares, the delay and polarity analysis driven by
 * played blocks, its commands, and saving and loading its state. KestruneEffect makes each
 * instance through the product's interface function and attaches it to a fake adapter.
 * KestruneTwoTracks prepares two one-channel members of one group that hear one noise source, the
 * second late and inverted, and PlayBlocks feeds both at a shared, advancing host position.
 * MPlayingEditor turns the analysis's poll waits into played blocks, so a single thread can both
 * run the analysis and supply its audio.
 */
#include "product/KestruneAudioEffectPlugin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "io/MXMLItem.h"
#include "plugin/MPluginCodes.h"
#include "plugin/MPluginInstance.h"
#include "plugin/MVantrelAudioEffectPlugin.h"
#include "product/KestruneProduct.h"
#include "tests/io/ModuleTestSupport.h"
#include "tests/io/XMLTestSupport.h"
#include "tests/plugin/PluginTestSupport.h"

namespace {

// An editor whose poll interval plays blocks of the whole group instead of sleeping.
class MPlayingEditor : public MTrackAlignmentUI {
public:
    // The interval is ignored; counting calls lets a test bound how many polls the analysis needed
    // before it finished.
    void Wait(int32_t) override
    {
        ++waits;
        if (onWait)
            onWait();
    }
    std::function<void()> onWait;
    int32_t waits = 0;
};

// Host notifications of changed parameters: which host, which index.
std::vector<std::pair<MPluginHost*, int64_t>>& Notifications()
{
    // A function-local static lets the stateless handler below append to one list; it outlives
    // each test, so a test must clear it before relying on its contents.
    static std::vector<std::pair<MPluginHost*, int64_t>> list;
    return list;
}
// Matches the host handler's signature of host, parameter index and arguments; the arguments are
// ignored.
void RecordNotification(MPluginHost* host, int64_t index, MPluginArguments*)
{
    Notifications().push_back({host, index});
}

// Instances made as a host makes them, under their own HOME and data folders.
class KestruneEffect : public DataFoldersTest {
protected:
    // Every instance keeps a pointer to this fixture's adapter, so each must be released before
    // the fixture is; KestruneTwoTracks resets its two in TearDown for this reason.
    std::unique_ptr<MVantrelAudioEffectPlugin> Make()
    {
        std::unique_ptr<MVantrelAudioEffectPlugin> plugin =
            CreatePluginInstance(&KestruneAudioEffectPluginInterface, &kKestruneDescription);
        plugin->SetAdapter(&adapter);
        return plugin;
    }
    static KestruneAudioEffectPlugin& EffectOf(MAudioEffectPluginToAudioPluginAdapter& plugin)
    {
        // The cast goes through MPlugin*, the type the interface function takes, down to the
        // Kestrune class; it holds only for instances made by Make.
        return *static_cast<KestruneAudioEffectPlugin*>(static_cast<MPlugin*>(plugin.GetEffect()));
    }
    // Store writes here because the context's first field is 1, while the tests load with 0
    // through the same call; the returned text lets tests search for keys and compare round trips.
    static std::string Saved(MVantrelAudioEffectPlugin& plugin)
    {
        MXMLItem settings;
        settings.name = "settings";
        XMLStoreContext context{1, &settings};
        plugin.Store(context);
        return WriteText(settings, true);
    }
    plugin_test::FakeAdapter adapter;
};

// Two one-channel instances of group "A" at 8192 Hz, the first the main
// track; the second hears a noise source kLag samples late and inverted.
class KestruneTwoTracks : public KestruneEffect {
protected:
    static constexpr int32_t kBlock = 1024;  // 16 blocks fill a recording of 16384 samples
    // Track 1 reads the source 9 samples earlier than track 0 at the same position, so analysis
    // should delay the main track by 9 to meet it.
    static constexpr int32_t kLag = 9;

    void SetUp() override
    {
        KestruneEffect::SetUp();
        main = Make();
        late = Make();
        for (auto* plugin : {main.get(), late.get()}) {
            plugin->SetChannels(1, 1);
            plugin->SetSampleRate(8192.0);
            plugin->InitProcessing();
        }
        effects[0] = &EffectOf(*main);
        effects[1] = &EffectOf(*late);
        effects[0]->fMainTrack = true;
        // A fixed seed gives the same noise on every run, so the found delay is reproducible; 1 <<
        // 20 samples is far more than any test plays.
        std::mt19937 generator(5);
        std::normal_distribution<float> normal(0.0f, 0.3f);
        source.resize(1 << 20);
        for (float& value : source)
            value = normal(generator);
    }
    void TearDown() override
    {
        // The instances go first, so none outlives the folders and state the base fixture removes.
        main.reset();
        late.reset();
        KestruneEffect::TearDown();
    }

    // Blocks of both tracks at a moving host position.
    void PlayBlocks(int32_t count)
    {
        MVantrelAudioEffectPlugin* plugins[] = {main.get(), late.get()};
        // Both tracks play block b before position moves on, so each member sees the same host
        // position for the same block.
        for (int32_t b = 0; b < count; ++b, position += kBlock) {
            for (int t = 0; t < 2; ++t) {
                for (int32_t s = 0; s < kBlock; ++s) {
                    // The offset of 1000 keeps the index non-negative on the first block, where s
                    // = 0 on track 1 reads sample 991.
                    const float value = source[static_cast<size_t>(1000 + position + s - (t ? kLag : 0))];
                    in[s] = t ? -value : value;
                }
                Process(*plugins[t]);
            }
        }
    }
    void Process(MVantrelAudioEffectPlugin& plugin)
    {
        float* inputs[MAudioPlugin::kChannelSlots] = {in.data()};
        float* outputs[MAudioPlugin::kChannelSlots] = {out.data()};
        // The host's transport fields are set before every block; position 8192 gives a musical
        // position of 2.0.
        plugin.playing = 1;
        plugin.musicalPosition = static_cast<double>(position) / 4096.0;
        plugin.Process(inputs, outputs, kBlock, true);
    }

    std::unique_ptr<MVantrelAudioEffectPlugin> main, late;
    KestruneAudioEffectPlugin* effects[2] = {};
    std::vector<float> source;
    std::vector<float> in = std::vector<float>(kBlock), out = std::vector<float>(kBlock);
    int64_t position = 0;
};

TEST_F(KestruneEffect, DeclarationsAndANewInstance)
{
    auto plugin = Make();
    KestruneAudioEffectPlugin& effect = EffectOf(*plugin);
    struct Case {
        const char* name;
        const char* id;
        MPluginParameterInfo::Kind kind;
        double minimum, maximum, defaultValue;
        bool hostParameter;
    };
    // Enum rows store the highest index as maximum, checked against item count minus one; Group
    // has 26 items, the last named "Z".
    const Case golden[] = {
        {"Group", "Group", MPluginParameterInfo::KindEnum, 0, 25, 0, false},
        {"Algorithm", "Algorithm", MPluginParameterInfo::KindEnum, 0, 1, 1, false},
        {"Maximum delay", "MaxDelay", MPluginParameterInfo::KindFloat, 0.0001, 1.0, 0.01, false},
        {"Delay", "Delay", MPluginParameterInfo::KindInteger, -32, 32, 0, true},
        {"Latency", "Latency", MPluginParameterInfo::KindFloat, 0.0, 0.1, 0.0, false},
        {"Noise floor", "NoiseFloor", MPluginParameterInfo::KindFloat, 0.0, 1.0, 0.01, false},
    };
    ASSERT_EQ(effect.GetDescription().parameterCount, 6);
    for (int32_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const MPluginParameterInfo& record = effect.fParameters[i];
        EXPECT_EQ(Text(record.name), golden[i].name);
        EXPECT_EQ(Text(record.id), golden[i].id);
        EXPECT_EQ(record.kind, golden[i].kind);
        // Only Delay is flagged automatable, which is why the host below sees a single parameter.
        EXPECT_EQ(record.HasFlag(MPluginParameterInfo::FlagAutomatable), golden[i].hostParameter);
        switch (record.kind) {
        case MPluginParameterInfo::KindEnum:
            EXPECT_EQ(record.enumeration.count - 1, golden[i].maximum);
            EXPECT_EQ(record.enumeration.defaultIndex, golden[i].defaultValue);
            EXPECT_EQ(record.enumeration.index, golden[i].defaultValue);
            break;
        case MPluginParameterInfo::KindInteger:
            EXPECT_EQ(record.integer.minimum, golden[i].minimum);
            EXPECT_EQ(record.integer.maximum, golden[i].maximum);
            EXPECT_EQ(record.integer.value, golden[i].defaultValue);
            break;
        default:
            EXPECT_DOUBLE_EQ(record.minimum, golden[i].minimum);
            EXPECT_DOUBLE_EQ(record.maximum, golden[i].maximum);
            EXPECT_DOUBLE_EQ(record.value, golden[i].defaultValue);
        }
    }
    EXPECT_STREQ(effect.fParameters[0].enumeration.itemNames[25], "Z");
    EXPECT_STREQ(effect.fParameters[1].enumeration.itemNames[1], "Standard with phase");

    // Typed texts: Maximum delay in milliseconds, Noise floor in decibels of the gate level.
    MString unused;
    MPluginParameterInfo maxDelay(effect.fParameters[KestruneAudioEffectPlugin::kMaxDelay]);
    // Typed text goes through the parameter's converter: "5" becomes 0.005, a value in seconds.
    maxDelay.converter(unused, maxDelay, MString("5"));
    EXPECT_NEAR(maxDelay.value, 0.005, 1e-12);
    MPluginParameterInfo noiseFloor(effect.fParameters[KestruneAudioEffectPlugin::kNoiseFloor]);
    // The typed decibel text is not stored as is: "-40" becomes a level of 0.1.
    noiseFloor.converter(unused, noiseFloor, MString("-40"));
    EXPECT_NEAR(noiseFloor.value, 0.1, 1e-9);

    // The host sees only Delay: an integer of 65 steps at its middle.
    ASSERT_EQ(plugin->fTotalParameterCount, 1);
    EXPECT_EQ(Text(plugin->GetParameterName(0)), "Delay");
    EXPECT_EQ(Text(plugin->GetParameterID(0)), "Delay");
    // Delay spans -32 to 32 in 65 steps, so its default of 0 normalises to (0 + 32) / 64 = 0.5.
    EXPECT_EQ(plugin->GetParameterType(0), 2);
    EXPECT_NEAR(plugin->GetParameterDefaultValue(0), 0.5, 1e-9);

    plugin->SetChannels(2, 2);
    plugin->SetSampleRate(48000.0);
    plugin->InitProcessing();
    // A fresh instance is alone in group 0 with the default algorithm, and with nothing found it
    // reports no latency and no tail.
    EXPECT_EQ(effect.GetGroup(), 0);
    EXPECT_EQ(effect.GetAlgorithmValue(), 1);
    EXPECT_EQ(effect.fChannels, 2);
    EXPECT_EQ(plugin->GetLatency(), 0);
    EXPECT_EQ(plugin->GetTailSize(), 0);
    std::vector<MTrackAlignmentTrack*> members;
    MTrackAlignmentTrack::GetGroupMembers(&effect, members);
    ASSERT_EQ(members.size(), 1u);
    EXPECT_EQ(members[0], static_cast<MTrackAlignmentTrack*>(&effect));
}

TEST_F(KestruneEffect, LatencyIsSharedByTheGroupAndReportedTruncated)
{
    auto first = Make(), second = Make(), other = Make();
    // Index 1 puts the first two instances in group "B"; the third stays in group 0.
    EffectOf(*first).fParameters[KestruneAudioEffectPlugin::kGroup].enumeration.index = 1;
    EffectOf(*second).fParameters[KestruneAudioEffectPlugin::kGroup].enumeration.index = 1;
    for (auto* plugin : {first.get(), second.get(), other.get()}) {
        plugin->SetChannels(1, 1);
        plugin->SetSampleRate(48000.0);
        plugin->InitProcessing();
    }
    for (auto* plugin : {first.get(), second.get(), other.get()})
        plugin->GetEffectHost()->SetHandler(3, &RecordNotification);
    Notifications().clear();
    KestruneAudioEffectPlugin& effect = EffectOf(*first);
    effect.fParameters[KestruneAudioEffectPlugin::kLatency].value = 0.0104;
    // A change on one member reaches every member of its group, and each member's host is
    // notified.
    effect.ParameterChanged(KestruneAudioEffectPlugin::kLatency);
    // Each member of group "B" tells its own host; the instance of "A" is left alone.
    ASSERT_EQ(Notifications().size(), 2u);
    for (const auto& [host, index] : Notifications()) {
        EXPECT_TRUE(host == first->GetEffectHost() || host == second->GetEffectHost());
        EXPECT_EQ(index, KestruneAudioEffectPlugin::kLatency);
    }
    EXPECT_NE(Notifications()[0].first, Notifications()[1].first);
    EXPECT_DOUBLE_EQ(EffectOf(*second).GetLatencyValue(), 0.0104);
    EXPECT_DOUBLE_EQ(EffectOf(*other).GetLatencyValue(), 0.0);
    // The shared 0.0104 s at 48000 Hz is 499.2 samples, reported truncated as 499.
    EXPECT_EQ(first->GetLatency(), 499);
    EXPECT_EQ(second->GetLatency(), 499);
    EXPECT_EQ(other->GetLatency(), 0);

    // Tail: the found delay plus the manual offset, never negative.
    effect.fRequestedDelay = 12;
    // Tail is fRequestedDelay plus Delay: 12 - 20 = -8 is clamped to 0, and 12 + 5 gives 17.
    effect.fParameters[KestruneAudioEffectPlugin::kDelay].integer.value = -20;
    effect.ParameterChanged(KestruneAudioEffectPlugin::kDelay);
    EXPECT_EQ(first->GetTailSize(), 0);
    effect.fParameters[KestruneAudioEffectPlugin::kDelay].integer.value = 5;
    effect.ParameterChanged(KestruneAudioEffectPlugin::kDelay);
    EXPECT_EQ(first->GetTailSize(), 17);
}

TEST_F(KestruneTwoTracks, AnalysisThroughThePluginObjectsFindsDelayAndPolarity)
{
    PlayBlocks(1);
    MPlayingEditor editor;
    // Each poll plays 8 blocks of 1024 samples on both tracks, so the recording keeps filling
    // while Analyse waits.
    editor.onWait = [&] { PlayBlocks(8); };
    effects[1]->MTrackAlignmentTrack::fEditor = &editor;
    ASSERT_TRUE(effects[1]->Analyse());
    effects[1]->MTrackAlignmentTrack::fEditor = nullptr;
    EXPECT_LT(editor.waits, 80);
    EXPECT_EQ(effects[0]->fRequestedDelay, kLag);
    EXPECT_EQ(effects[1]->fRequestedDelay, 0);
    EXPECT_FALSE(effects[0]->fInvertPhase);
    EXPECT_TRUE(effects[1]->fInvertPhase);
    // With Delay at 0, the tail is just the found delay of 9 samples.
    EXPECT_EQ(main->GetTailSize(), kLag);

    // From now on the main track comes out delayed to meet the late one.
    PlayBlocks(1);
    for (int32_t s = 0; s < kBlock; ++s)
        in[s] = source[static_cast<size_t>(1000 + position + s)];
    Process(*main);
    // Every 97th sample is checked, which spreads the checks across the whole block.
    for (int32_t s = 0; s < kBlock; s += 97)
        ASSERT_FLOAT_EQ(out[s], source[static_cast<size_t>(1000 + position + s - kLag)]) << s;
}

// A host that plays the blocks itself arms the group and asks whether the
// analysis is done, through the interface function the editor's buttons use.
TEST_F(KestruneTwoTracks, ArmAndDoneCommandsLetAHostPlayTheBlocks)
{
    // Commands go through the same interface entry a host or editor calls, with the command number
    // in the arguments; the result is the command's answer.
    auto command = [](KestruneAudioEffectPlugin* effect, uint64_t which) {
        MPluginArguments arguments(which, 0);
        return KestruneAudioEffectPluginInterface(static_cast<MPlugin*>(effect), MPluginCode::kCommand, &arguments);
    };
    struct Step {
        const char* what;
        int32_t blocksBefore;
        uint64_t command;
        int64_t answer;
    };
    // Each step plays blocksBefore blocks and then asks; the 16 blocks cover the 16384-sample
    // recording, and evaluation waits for a later group step.
    const Step steps[] = {
        {"nothing pending counts as done", 1, KestruneAudioEffectPlugin::kCommandIsAnalysisDone, 1},
        {"arming answers at once", 0, KestruneAudioEffectPlugin::kCommandArmAnalysis, 1},
        {"armed", 0, KestruneAudioEffectPlugin::kCommandIsAnalysisDone, 0},
        {"recording from the second block after the start", 16, KestruneAudioEffectPlugin::kCommandIsAnalysisDone, 0},
        {"recorded, not yet evaluated", 1, KestruneAudioEffectPlugin::kCommandIsAnalysisDone, 0},
        {"evaluated by the next group step", 1, KestruneAudioEffectPlugin::kCommandIsAnalysisDone, 1},
        {"unknown command", 0, 6, -1},
    };
    for (const Step& step : steps) {
        PlayBlocks(step.blocksBefore);
        EXPECT_EQ(command(effects[1], step.command), step.answer) << step.what;
        if (step.command == KestruneAudioEffectPlugin::kCommandArmAnalysis) {
            // Every member is armed at the group's present counter, with the pressed instance's settings.
            MLockGuard global(MTrackAlignmentTrack::GetGlobalLock());
            for (KestruneAudioEffectPlugin* effect : effects) {
                EXPECT_EQ(effect->fStartMark, MTrackAlignmentTrack::GetCounter(0));
                // The pressed instance's Maximum delay of 0.01 s at 8192 Hz is 81.92 samples,
                // armed as 81 on every member.
                EXPECT_EQ(effect->fStep.Get(global).maximumDelay, 81);
            }
        }
    }
    // The same result as "Analyse" finds.
    EXPECT_EQ(effects[0]->fRequestedDelay, kLag);
    EXPECT_EQ(effects[1]->fRequestedDelay, 0);
    EXPECT_TRUE(effects[1]->fInvertPhase);
    // Once evaluated, the main track's start mark returns to kIdle, which is why the first step
    // counts as done.
    EXPECT_EQ(effects[0]->fStartMark, MTrackAlignmentTrack::kIdle);
}

TEST_F(KestruneEffect, StateRoundTripKeepsTheExtraKeys)
{
    constexpr int32_t kGroupC = 2;
    auto first = Make();
    KestruneAudioEffectPlugin& effect = EffectOf(*first);
    effect.fParameters[KestruneAudioEffectPlugin::kGroup].enumeration.index = kGroupC;
    // A normalised 1.0 is the top of Delay's range, -32 to 32, so Delay becomes 32.
    first->SetParameter(0, 0, 1.0);  // Delay 32
    effect.fRequestedDelay = 12;
    effect.fMainTrack = true;
    effect.fInvertPhase = true;
    // Bypass belongs to the group, not the instance, yet it is written into each member's state.
    MTrackAlignmentGroups::SetGroupBypass(kGroupC, true);
    const std::string saved = Saved(*first);
    for (const char* key : {"RequestedDelay=\"12\"", "MainTrack=\"1\"", "InvertPhase=\"1\"", "GroupBypass=\"1\""})
        EXPECT_NE(saved.find(key), std::string::npos) << key << "\n" << saved;

    // Cleared before loading, so only the loaded state can set it again.
    MTrackAlignmentGroups::SetGroupBypass(kGroupC, false);
    auto second = Make();
    MXMLItem settings;
    ASSERT_TRUE(LoadText(settings, saved));
    XMLStoreContext read{0, &settings};
    second->Store(read);
    KestruneAudioEffectPlugin& loaded = EffectOf(*second);
    EXPECT_EQ(loaded.GetGroup(), kGroupC);
    EXPECT_EQ(loaded.GetDelayValue(), 32);
    EXPECT_EQ(loaded.fRequestedDelay, 12);
    EXPECT_TRUE(loaded.fMainTrack);
    EXPECT_TRUE(loaded.fInvertPhase);
    EXPECT_TRUE(MTrackAlignmentGroups::GetGroupBypass(kGroupC));
    // Saving the loaded instance must reproduce the text exactly, so no key is lost or
    // reformatted.
    EXPECT_EQ(Saved(*second), saved);

    // A state without the four keys loads them as zero.
    MXMLItem bare;
    bare.name = "settings";
    XMLStoreContext readBare{0, &bare};
    // Loading a state that lacks the keys resets them, including the bypass of the instance's
    // group.
    second->Store(readBare);
    EXPECT_EQ(loaded.fRequestedDelay, 0);
    EXPECT_FALSE(loaded.fMainTrack);
    EXPECT_FALSE(loaded.fInvertPhase);
    EXPECT_FALSE(MTrackAlignmentGroups::GetGroupBypass(loaded.GetGroup()));
    // Group bypass is shared beyond this instance, so it is cleared before later tests run.
    MTrackAlignmentGroups::SetGroupBypass(kGroupC, false);
}

TEST_F(KestruneEffect, StoredDelayIsBoundedWhenTheStateLoads)
{
    struct Case {
        const char* stored;
        int32_t loaded;
    };
    // Loaded delays are clamped to plus or minus 768002; even values beyond 32-bit range load
    // clamped rather than wrapped.
    const Case cases[] = {
        {"768001", 768001},  // two 1 s search windows at 384 kHz, the longest found
        {"768003", 768002},
        {"100000000", 768002},
        {"99999999999999", 768002},
        {"-768002", -768002},
        {"-100000000", -768002},
        {"211", 211},
    };
    auto plugin = Make();
    KestruneAudioEffectPlugin& effect = EffectOf(*plugin);
    for (const Case& c : cases) {
        MXMLItem settings;
        ASSERT_TRUE(LoadText(settings, std::string("<settings RequestedDelay=\"") + c.stored + "\"/>"));
        XMLStoreContext read{0, &settings};
        plugin->Store(read);
        EXPECT_EQ(effect.fRequestedDelay, c.loaded) << c.stored;
    }
}

}  // namespace
