#include "modulation/MModulatorBlock.h"

#include "modulation/MLFO.h"
#include "plugin/MAudioPlugin.h"
#include "plugin/MModulationEngine.h"
#include "plugin/MPluginDescription.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// A modulator on its own (no plug-in to write targets into) at 1000 Hz.
struct ModulatorFixture : ::testing::Test {
    ModulatorFixture() : modulator(std::make_unique<MLFO>(plugin))
    {
        modulator->Prepare(1000.0);
        context.info = &info;
    }
    double Evaluate(int32_t samples) { return EvaluateModulator(*modulator, context, samples); }

    MAudioPlugin plugin;
    std::unique_ptr<MLFO> modulator;
    MPluginProcessInfo info;
    MModulatorBlockContext context;
};

TEST_F(ModulatorFixture, PhaseAdvancesByFrequencyAndHiSpeed)
{
    struct Case {
        const char* what;
        double frequency;
        bool hiSpeed;
        int32_t samples;
        double phase; // after one evaluation, from 0
    };
    const Case cases[] = {
        {"0.1 Hz over 1000 samples", 0.1, false, 1000, 0.1},
        {"0.1 Hz with HiSpeed runs at 1 Hz", 0.1, true, 250, 0.25},
        {"2 Hz, a quarter second", 2.0, false, 125, 0.25},
        {"the phase keeps only its fraction", 3.0, false, 500, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        modulator->runState.phase = 0;
        modulator->records[LFOFrequency].value = c.frequency;
        modulator->hiSpeed = c.hiSpeed;
        Evaluate(c.samples);
        EXPECT_NEAR(modulator->runState.phase, c.phase, 1e-12);
    }
}

TEST_F(ModulatorFixture, AutomationReadFollowsItsHostParameter)
{
    modulator->automationRead = true;
    modulator->automationWrite = false;
    for (double a : {0.0, 0.3, 1.0}) {
        modulator->records[LFOAutomatedValue].value = a;
        EXPECT_DOUBLE_EQ(Evaluate(64), 2 * a - 1);
    }
    // Writing wins over reading: the value becomes the automation.
    modulator->automationWrite = true;
    const double value = Evaluate(64);
    EXPECT_DOUBLE_EQ(modulator->records[LFOAutomatedValue].value, (value + 1) / 2);
}

TEST_F(ModulatorFixture, RandomModeWithoutTransportKeepsItsOwnTime)
{
    modulator->mode = LFOModeRandom;
    modulator->records[RandomLFOModulation].value = 0; // the random value alone
    modulator->records[RandomSpeed].value = 1;          // u = time x 2
    modulator->randomMode = 1;                          // steps
    modulator->records[RandomSmoothness].value = 1;
    info.musicalPosition = -1;
    modulator->runState.randomTime = 0;
    // Two units of time per second: 1000 samples at 1000 Hz.
    Evaluate(1000);
    EXPECT_DOUBLE_EQ(modulator->runState.randomTime, 2.0);
    // At time 2 and speed 2^1, u = 4: step value r(4).
    EXPECT_DOUBLE_EQ(Evaluate(1), 2 * ModulatorRandomValue(4) - 1);
    // With a host position the position drives it.
    info.musicalPosition = 10.25;
    EXPECT_DOUBLE_EQ(Evaluate(1), 2 * ModulatorRandomValue(20) - 1);
}

TEST_F(ModulatorFixture, PhaseSyncGroupsShareTheLeadersPhase)
{
    auto second = std::make_unique<MLFO>(plugin);
    second->Prepare(1000.0);
    MModulatorSyncTable groups;
    context.groups = &groups;
    modulator->phaseSyncGroup = 2;
    second->phaseSyncGroup = 2;
    modulator->records[LFOFrequency].value = 1.0;
    second->records[LFOFrequency].value = 1.0;
    modulator->runState.phase = 0.5;
    second->runState.phase = 0.1;
    for (int block = 0; block < 3; ++block) {
        groups.BeginBlock();
        Evaluate(100);
        EvaluateModulator(*second, context, 100);
        EXPECT_DOUBLE_EQ(second->runState.phase, modulator->runState.phase);
    }
    EXPECT_NEAR(modulator->runState.phase, 0.8, 1e-12);
}

}  // namespace
