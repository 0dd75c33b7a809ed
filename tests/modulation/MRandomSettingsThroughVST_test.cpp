// The plug-in's random settings on the modulation test effect behind the VST2
// entry, with a host that records every parameter report: what each random
// operation touches, the choice by modifier keys, the random button's one
// step of undo, and that every operation ends with the sending-automation
// count where it was and one full report to the host.
#include "formats/vst2/MAudioPluginVSTAdapter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "core/MEvent.h"
#include "core/MRandom.h"
#include "io/MXMLItem.h"
#include "modulation/MModulationEngineImpl.h"
#include "plugin/MPluginInstance.h"
#include "plugin/MSmartRandomizer.h"
#include "plugin/MVantrelAudioEffectPlugin.h"
#include "tests/formats/FormatTestSupport.h"
#include "tests/modulation/ModulationTestSupport.h"

using namespace Vst2;

namespace {

// Every audioMasterAutomate the plug-in sends, in order.
std::vector<int32_t> gRandomHostReports;

VstIntPtr RandomSettingsHostCallback(AEffect*, VstInt32 opcode, VstInt32 index, VstIntPtr, void*, float)
{
    if (opcode == audioMasterAutomate)
        gRandomHostReports.push_back(index);
    return opcode == audioMasterVersion ? 2400 : 0;
}

// The preset manager's randomizer stand-in: answers fixed odds, hands over
// the settings it was given (none by default) and notes whether the
// plug-in's set-up lock was free while it mixed.
struct FixedOddsRandomizer : MSmartRandomizer {
    int32_t MixRandomSettings(MXMLItem& settings) override
    {
        ++calls;
        if (mixed)
            XMLNodeCopy(settings, *mixed);
        if (plugin) {
            // Another thread tries the lock: the caller's own hold would
            // let the caller in again.
            std::thread probe([&] {
                MHeldLock setup(plugin->GetSetupLock(), MSynchronizer::kTryOnce);
                setupFreeWhileMixing = setup.IsHeld();
            });
            probe.join();
        }
        return odds;
    }
    int32_t odds = 0;
    int calls = 0;
    const MXMLItem* mixed = nullptr;
    MAudioPlugin* plugin = nullptr;
    bool setupFreeWhileMixing = false;
};

inline const MProductDescription& OneModulatorDescription()
{
    static const MProductDescription description = [] {
        MProductDescription d = TestProductDescription();
        d.modulationEngine = [] {
            MModulationEngineConfiguration configuration;
            configuration.modulators = 1;
            configuration.multiParameters = 1;
            return std::unique_ptr<MModulationEngine>(std::make_unique<MModulationEngineImpl>(configuration));
        };
        return d;
    }();
    return description;
}

template <const MProductDescription& (*Description)()>
class RandomVSTT
    : public format_test::InstalledInterfaceTest<&format_test::FormatTestEffectInterface, Description> {
protected:
    using Base = format_test::InstalledInterfaceTest<&format_test::FormatTestEffectInterface, Description>;
    void SetUp() override { Base::SetUp(); }
    void TearDown() override
    {
        Close();
        Base::TearDown();
    }
    void Open()
    {
        Close();
        MRandom::SetSeeds(11, 11);
        fAdapter = new MAudioPluginVSTAdapter(RandomSettingsHostCallback, MPluginInstance::Create());
        fEffect = fAdapter->getAeffect();
        fEffect->dispatcher(fEffect, effSetSampleRate, 0, 0, nullptr, 48000.0f);
        fEffect->dispatcher(fEffect, effSetBlockSize, 0, 512, nullptr, 0);
        fEffect->dispatcher(fEffect, effMainsChanged, 0, 1, nullptr, 0);
        Plugin().SetSmartRandomizer(&fRandomizer);
        gRandomHostReports.clear();
    }
    void Close()
    {
        if (fEffect)
            fEffect->dispatcher(fEffect, effClose, 0, 0, nullptr, 0);
        fEffect = nullptr;
        MGetGlobalEventProcessor()->ProcessEvents();
    }
    MVantrelAudioEffectPlugin& Plugin() { return static_cast<MVantrelAudioEffectPlugin&>(*fAdapter->GetPlugin()); }
    MModulationEngineImpl& Engine() { return static_cast<MModulationEngineImpl&>(*Plugin().GetModulationEngine()); }
    double Gain()
    {
        MString name("Gain");
        return Plugin().GetParameter(Plugin().FindParameterIndex(name));
    }
    void EnableModulators()
    {
        for (MLFO* modulator : Engine().modulators) {
            modulator->enabledState = true;
            modulator->SetEnabledValue(true);
        }
    }
    int32_t EnabledModulators()
    {
        int32_t count = 0;
        for (MLFO* modulator : Engine().modulators)
            count += modulator->IsEnabled() ? 1 : 0;
        return count;
    }

    MAudioPluginVSTAdapter* fAdapter = nullptr;
    AEffect* fEffect = nullptr;
    FixedOddsRandomizer fRandomizer;
};

using RandomVST = RandomVSTT<&ModulatedTestDescription>;
using RandomVSTOneModulator = RandomVSTT<&OneModulatorDescription>;

TEST_F(RandomVST, EveryOperationBalancesTheCountAndReportsOnce)
{
    Open();
    struct Case {
        const char* name;
        void (*run)(MVantrelAudioEffectPlugin&);
    };
    const Case cases[] = {
        {"plain 0.5", [](MVantrelAudioEffectPlugin& p) { p.GenerateRandomSettings(0.5); }},
        {"plain 1.0", [](MVantrelAudioEffectPlugin& p) { p.GenerateRandomSettings(1.0); }},
        {"smart, sometimes full", [](MVantrelAudioEffectPlugin& p) { p.GenerateRandomSettingsSmart(true); }},
        {"smart only", [](MVantrelAudioEffectPlugin& p) { p.GenerateRandomSettingsSmart(false); }},
        {"multiparameters", [](MVantrelAudioEffectPlugin& p) { p.GenerateRandomSettingsForMultiParameters(0.3); }},
        {"by modifiers, Command", [](MVantrelAudioEffectPlugin& p) { p.RandomizeByModifiers(0x10); }},
    };
    const int32_t count = fEffect->numParams;
    ASSERT_GT(count, 0);
    for (const Case& c : cases) {
        gRandomHostReports.clear();
        c.run(Plugin());
        EXPECT_EQ(Plugin().fSendingAutomation.load(), 0) << c.name;
        ASSERT_EQ(static_cast<int32_t>(gRandomHostReports.size()), count) << c.name;
        for (int32_t i = 0; i < count; ++i)
            EXPECT_EQ(gRandomHostReports[i], i) << c.name;
    }
}

TEST_F(RandomVST, OnlyTheFullAmountTouchesTheSubSystems)
{
    Open();
    MMultiParameter& multi = *Engine().multiParameters[0];
    MArp& arp = *Engine().arp;
    const auto prepare = [&] {
        multi.mode = MultiParameterSwitch;
        arp.running = 1;
        std::memset(arp.velocityMatrix, 0, sizeof arp.velocityMatrix);
        EnableModulators();
    };
    const auto velocitiesSet = [&] {
        for (uint8_t cell : arp.velocityMatrix)
            if (cell)
                return true;
        return false;
    };
    prepare();
    const double gain = Gain();
    Plugin().GenerateRandomSettings(0.5);
    EXPECT_NE(Gain(), gain) << "the host parameters move";
    EXPECT_EQ(multi.mode, uint32_t(MultiParameterSwitch));
    EXPECT_FALSE(velocitiesSet()) << "the arpeggiator keeps its pattern";
    EXPECT_EQ(EnabledModulators(), 2);

    // The host parameters, the arpeggiator's switch among them, are
    // randomised first: the pattern follows only where it stayed on.
    int32_t running = 0;
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        prepare();
        MRandom::SetSeeds(seed, seed);
        Plugin().GenerateRandomSettings(1.0);
        EXPECT_EQ(multi.mode, uint32_t(MultiParameterNormal)) << "multiparameters back to their defaults";
        EXPECT_EQ(velocitiesSet(), arp.IsRunning()) << seed;
        EXPECT_LE(EnabledModulators(), 1) << "at most min(count, 4) - 1 modulators stay on";
        running += arp.IsRunning() ? 1 : 0;
    }
    EXPECT_GT(running, 0);
}

TEST_F(RandomVSTOneModulator, OneModulatorIsAlwaysSwitchedOff)
{
    Open();
    for (uint32_t seed = 1; seed <= 16; ++seed) {
        EnableModulators();
        MRandom::SetSeeds(seed, seed);
        Plugin().GenerateRandomSettings(1.0);
        EXPECT_EQ(EnabledModulators(), 0) << seed;
    }
}

TEST_F(RandomVST, InstrumentNeverRandomisesItsModulators)
{
    // The modulators' randomisation picks new targets; their host
    // parameters may move with every other host parameter. An effect gets
    // new targets for some seed, an instrument for none.
    const auto targetsMoved = [&](bool instrument) {
        Open();
        if (instrument) {
            // The bridge names inputs for every effect of its own; an
            // instrument is a plug-in object without input channel names.
            Plugin().fInputChannelNames.Clear(false, false);
            Plugin().InitProcessing();
        }
        int32_t moved = 0;
        for (uint32_t seed = 1; seed <= 8; ++seed) {
            for (MLFO* modulator : Engine().modulators)
                modulator->FirstTarget().parameterIndex = -7;
            MRandom::SetSeeds(seed, seed);
            Plugin().GenerateRandomSettings(1.0);
            for (MLFO* modulator : Engine().modulators)
                moved += modulator->FirstTarget().parameterIndex != -7 ? 1 : 0;
        }
        return moved;
    };
    EXPECT_GT(targetsMoved(false), 0);
    EXPECT_EQ(targetsMoved(true), 0);
}

TEST_F(RandomVST, SmartRunsTheFullRandomOnlyWhenAllowed)
{
    Open();
    struct Case {
        int32_t odds;
        bool sometimesFull;
        bool full;
    };
    // Odds 0 or 1 make the extra full randomisation certain when allowed;
    // without the flag it never runs, whatever the odds.
    const Case cases[] = {{0, false, false}, {1, false, false}, {7, false, false}, {1000, false, false},
                          {0, true, true},   {1, true, true}};
    for (const Case& c : cases) {
        fRandomizer.odds = c.odds;
        fRandomizer.calls = 0;
        const double gain = Gain();
        Plugin().GenerateRandomSettingsSmart(c.sometimesFull);
        EXPECT_EQ(fRandomizer.calls, 1) << c.odds;
        EXPECT_EQ(Gain() != gain, c.full) << c.odds << " " << c.sometimesFull;
    }
}

TEST_F(RandomVST, SmartMixesBeforeLockingAndLoadsTheMix)
{
    Open();
    // A mix whose gain is known: the plug-in's own settings at that gain.
    MString name("Gain");
    const int32_t gain = Plugin().FindParameterIndex(name);
    Plugin().SetParameter(gain, 1, 0.8125);
    MXMLItem mix;
    mix.name = "settings";
    XMLStoreContext writing{1, &mix};
    Plugin().StoreSettings(writing);
    Plugin().SetParameter(gain, 1, 0.25);

    fRandomizer.mixed = &mix;
    fRandomizer.plugin = &Plugin();
    fRandomizer.odds = 1000;
    Plugin().GenerateRandomSettingsSmart(false);
    EXPECT_TRUE(fRandomizer.setupFreeWhileMixing) << "the presets are mixed before the plug-in is locked";
    EXPECT_NEAR(Gain(), 0.8125, 1e-6) << "the mix is loaded";
    fRandomizer.mixed = nullptr;
    fRandomizer.plugin = nullptr;
}

TEST_F(RandomVST, ModifiersChooseTheOperation)
{
    Open();
    struct Case {
        uint8_t modifiers;
        bool smart;
        bool subSystems; // amount 1.0, or the smart operation
    };
    const Case cases[] = {{0x00, true, true}, {0x10, false, false}, {0x20, false, true}, {0x30, true, true}};
    for (const Case& c : cases) {
        Engine().multiParameters[0]->mode = MultiParameterSwitch;
        fRandomizer.calls = 0;
        fRandomizer.odds = 1000; // the smart operation seldom adds a full one
        const double gain = Gain();
        Plugin().RandomizeByModifiers(c.modifiers);
        EXPECT_EQ(fRandomizer.calls, c.smart ? 1 : 0) << int(c.modifiers);
        EXPECT_EQ(Engine().multiParameters[0]->mode == MultiParameterNormal, c.subSystems) << int(c.modifiers);
        if (!c.smart) {
            EXPECT_NE(Gain(), gain) << int(c.modifiers);
        }
    }
}

TEST_F(RandomVST, MultiParameterRandomMovesOnlyNamedOnes)
{
    Open();
    MMultiParameter& named = *Engine().multiParameters[0];
    MMultiParameter& unnamed = *Engine().multiParameters[1];
    named.name = "Drive";
    unnamed.name = MString();
    named.valueRecord.value = 0.5;
    unnamed.valueRecord.value = 0.5;
    Plugin().fReinitialized = 0;
    Plugin().GenerateRandomSettingsForMultiParameters(1.0);
    EXPECT_NE(named.GetValue(), 0.5);
    EXPECT_EQ(unnamed.GetValue(), 0.5);
    EXPECT_EQ(Plugin().fReinitialized, 1) << "processing was prepared again";
}

TEST_F(RandomVST, RandomButtonUndoesOneStep)
{
    Open();
    MVantrelAudioEffectPlugin& plugin = Plugin();
    const uint8_t shift = MVantrelAudioEffectPlugin::kRandomShift;
    const uint8_t option = MAudioEffectPluginToAudioPluginAdapter::kRandomOption;
    const double start = Gain();
    EXPECT_FALSE(plugin.OnRandomButton(shift)) << "Shift before any random press does nothing";
    EXPECT_EQ(Gain(), start);

    plugin.OnRandomButton(option);
    const double afterFirst = Gain();
    plugin.OnRandomButton(option);
    ASSERT_NE(Gain(), afterFirst);
    EXPECT_TRUE(plugin.OnRandomButton(shift));
    // The settings pass through their stored text: equal to its precision.
    EXPECT_NEAR(Gain(), afterFirst, 1e-6) << "the settings before the second press return";
    EXPECT_FALSE(plugin.OnRandomButton(shift)) << "only one step";
    EXPECT_NEAR(Gain(), afterFirst, 1e-6);
}

}  // namespace
