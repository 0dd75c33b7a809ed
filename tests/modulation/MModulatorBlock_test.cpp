#include "modulation/MModulatorBlock.h"

#include "modulation/MLFO.h"
#include "plugin/MAudioPlugin.h"
#include "plugin/MModulationEngine.h"
#include "plugin/MPluginDescription.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>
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

// Input for the modes that listen: two channels in the first bus.
struct ListeningFixture : ModulatorFixture {
    explicit ListeningFixture(double rate = 1000.0)
    {
        modulator->Prepare(rate);
        left.assign(4096, 0.0f);
        right.assign(4096, 0.0f);
        slots[0] = left.data();
        slots[1] = right.data();
        context.inputs = slots;
        context.inputChannels = 2;
        context.channelsPerBus = 2;
    }
    // The envelope mode, started and stopped by the input's level; a fast
    // envelope held at 0.5.
    void GateTheEnvelopeByTheInput()
    {
        modulator->mode = LFOModeMIDIEnvelope;
        modulator->envelopeSource = 1; // "Audio"
        modulator->actionOn = 0;       // "Start single"
        modulator->actionOff = 3;      // "Stop single"
        modulator->records[EnvelopeLFOModulation].value = 0;
        modulator->records[EnvelopeThresholdOn].value = 0.1;
        modulator->records[EnvelopeThresholdOff].value = 0.05;
        modulator->records[EnvelopeRMSLength].value = 0.001;
        modulator->envelope.attack = 0.01;
        modulator->envelope.decay = 0.01;
        modulator->envelope.sustain = 0.5;
        modulator->envelope.release = 0.01;
    }
    void Fill(float value)
    {
        std::fill(left.begin(), left.end(), value);
        std::fill(right.begin(), right.end(), value);
    }
    std::vector<float> left;
    std::vector<float> right;
    float* slots[16] = {};
};

TEST_F(ListeningFixture, DirectFollowerUsesThePreviousBlocksLevel)
{
    modulator->mode = LFOModeEnvelope;
    modulator->followerMode = 3; // "Direct"
    modulator->records[FollowerLFOModulation].value = 0;
    modulator->records[FollowerLevelMin].value = -40;
    modulator->records[FollowerLevelMax].value = 0;
    Fill(0.5f);
    // The first block reports the level before it (none yet).
    EXPECT_DOUBLE_EQ(Evaluate(256), -1.0);
    const double level = (0.5 + 0.01) / (1.0 + 0.01);
    EXPECT_NEAR(modulator->runState.followerLevel, level, 1e-6);
    EXPECT_NEAR(Evaluate(256), 2 * level - 1, 1e-6);
    // Half the shape mixed back in.
    modulator->records[FollowerLFOModulation].value = 0.5;
    const double value = Evaluate(256);
    EXPECT_GT(value, 2 * level - 1 - 0.5 - 1e-9);
    EXPECT_LT(value, 2 * level - 1 + 0.5 + 1e-9);
}

TEST_F(ListeningFixture, AudioGateStartsAndStopsTheEnvelope)
{
    GateTheEnvelopeByTheInput();
    modulator->envelope.UpdateEnvelope();

    EXPECT_DOUBLE_EQ(Evaluate(100), -1.0); // silence: nothing started
    EXPECT_FALSE(modulator->runState.gateOpen);
    Fill(1.0f);
    double highest = -1;
    for (int i = 0; i < 10; ++i)
        highest = std::max(highest, Evaluate(10));
    EXPECT_TRUE(modulator->runState.gateOpen);
    EXPECT_GT(highest, -1.0);
    // Held at the sustain level.
    for (int i = 0; i < 10; ++i)
        Evaluate(10);
    EXPECT_NEAR(modulator->runState.envelopeValue, 0.5, 1e-6);
    Fill(0.0f);
    for (int i = 0; i < 20; ++i)
        Evaluate(10);
    EXPECT_FALSE(modulator->runState.gateOpen);
    EXPECT_LT(modulator->runState.envelopeValue, 0.01);
}

// The envelope's own tremolo moves the held level by its depth; without it
// the sustain level stays put.
TEST_F(ListeningFixture, TheEnvelopesTremoloMovesTheSustainLevel)
{
    GateTheEnvelopeByTheInput();
    for (const double depth : {0.0, 0.4}) {
        modulator->envelope.tremolo = depth;
        modulator->envelope.tremoloRate = 1.0; // 10 Hz: a tenth of a cycle per block of 10
        modulator->envelope.tremoloFadeIn = 0;
        modulator->envelope.UpdateEnvelope();
        modulator->runState.voice = MADSRVoiceState();
        modulator->runState.gateOpen = false;
        Fill(1.0f);
        for (int i = 0; i < 20; ++i)
            Evaluate(10);
        double lowest = 2, highest = -1;
        for (int i = 0; i < 20; ++i) {
            Evaluate(10);
            lowest = std::min(lowest, modulator->runState.envelopeValue);
            highest = std::max(highest, modulator->runState.envelopeValue);
        }
        if (depth == 0) {
            EXPECT_NEAR(lowest, 0.5, 1e-6);
            EXPECT_NEAR(highest, 0.5, 1e-6);
        } else {
            EXPECT_LT(lowest, 0.5 - 0.3) << "depth " << depth;
            EXPECT_GE(lowest, 0.0);
            EXPECT_LE(highest, 1.0);
        }
        Fill(0.0f);
        for (int i = 0; i < 20; ++i)
            Evaluate(10);
    }
}

struct PitchFixture : ListeningFixture {
    PitchFixture() : ListeningFixture(44100.0) {}
    // Blocks of 512 samples of a 440 Hz sine; the value after the last.
    double FeedSine(int blocks)
    {
        double value = 0;
        for (int block = 0; block < blocks; ++block) {
            for (int i = 0; i < 512; ++i, ++fTime)
                left[i] = right[i] = static_cast<float>(0.5 * std::sin(2 * M_PI * 440.0 * fTime / 44100.0));
            value = Evaluate(512);
        }
        return value;
    }
    int64_t fTime = 0;
};

TEST_F(PitchFixture, DetectedPitchMapsOntoTheRecognisedRange)
{
    modulator->mode = LFOModePitch;
    modulator->records[PitchLFOModulation].value = 0;
    modulator->records[PitchSpeed].value = 1.0;
    // An empty recognition range stands for 20 Hz to 20 kHz.
    modulator->records[PitchMinRecognizedFrequency].value = 3.0;
    modulator->records[PitchMaxRecognizedFrequency].value = 3.0;
    // Below 20 Hz (nothing detected) the value stays where it was.
    EXPECT_DOUBLE_EQ(Evaluate(512), 0.0);
    double value = FeedSine(60);
    const double expected = 2 * (std::log10(440.0) - std::log10(20.0)) / 3 - 1;
    EXPECT_NEAR(value, expected, 0.01);
    // An octave up shifts by 12 semitones.
    modulator->records[PitchShiftOctaves].integer.value = 1;
    value = FeedSine(4);
    EXPECT_NEAR(value, 2 * (std::log10(880.0) - std::log10(20.0)) / 3 - 1, 0.01);
    // The default range, 50 Hz to 2 kHz, without the shift.
    modulator->records[PitchShiftOctaves].integer.value = 0;
    modulator->records[PitchMinRecognizedFrequency].value = std::log10(50.0);
    modulator->records[PitchMaxRecognizedFrequency].value = std::log10(2000.0);
    value = FeedSine(4);
    EXPECT_NEAR(value, 2 * std::log10(440.0 / 50.0) / std::log10(2000.0 / 50.0) - 1, 0.01);
}

}  // namespace
