// The optimal output gain: the offline render of an instrument (its length,
// its notes, the K-weighted level against an independent reference, no
// allocation in the render) and the live measurement of an effect.

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "plugin/MPluginUserInterface.h"
#include "tests/plugin/PluginTestSupport.h"
#include "tests/plugin/RecordingUserInterface.h"

using namespace plugin_test;

namespace {

// tests/plugin/data/kweighted_peak_reference.py: the peak 50 ms K-weighted
// RMS of a 1 kHz sine of amplitude 1 rendered for 15 s at 48 kHz.
constexpr double kOutputGainReferencePeak = 0.7662531080471519;

// An instrument (or, with inputs, an effect) that writes a 1 kHz sine on its
// first output channel and silence on the others, and records the gains it
// is handed.
class OutputGainEffect : public FakeEffect {
public:
    OutputGainEffect(Journal& journal, int32_t channels, double amplitude, bool withInputs = false)
        : FakeEffect(journal, 0, 1, channels, withInputs), fAmplitude(amplitude)
    {
    }
    void Process(float** inputs, float** outputs, int32_t samples) override
    {
        FakeEffect::Process(inputs, outputs, samples);
        for (int32_t i = 0; i < samples; ++i, ++fSample) {
            const double phase = 2.0 * M_PI * 1000.0 * static_cast<double>(fSample) / processingSampleRate;
            outputs[0][i] = static_cast<float>(fAmplitude * std::sin(phase));
            for (int32_t c = 1; c < fProcessingOutputChannels; ++c)
                outputs[c][i] = 0.0f;
        }
    }
    void ProcessNotePerform(MMIDINoteEvent& note) override
    {
        FakeEffect::ProcessNotePerform(note);
        noteKinds.push_back(note.kind);
    }
    bool ApplyOutputGain(double* gain) override
    {
        gains.push_back(*gain);
        return true;
    }
    std::vector<double> gains;
    std::vector<uint8_t> noteKinds;

private:
    double fAmplitude;
    int64_t fSample = 0;
};

using OutputGainTest = UserInterfaceTest;

TEST_F(OutputGainTest, OfflineRenderLengthAndNotesAt48k)
{
    OutputGainEffect effect(journal, 2, 0.5);
    Prepare(effect, adapter, 0, 2, 48000.0);
    journal.Clear();
    effect.ComputeOptimalOutputGain();

    EXPECT_EQ(journal.processCalls, 2812) << "720000 samples in blocks of 256";
    for (int32_t length : journal.SubBlocks())
        ASSERT_EQ(length, 256);
    struct Note {
        int32_t block;
        int32_t note;
        bool on;
    };
    const Note expected[] = {{0, 40, true},     {468, 40, false},  {936, 59, true},
                             {1404, 59, false}, {1872, 78, true}, {2340, 78, false}};
    std::vector<Happening> notes;
    for (const Happening& h : journal.entries)
        if (h.kind == Happening::kNote)
            notes.push_back(h);
    ASSERT_EQ(notes.size(), std::size(expected));
    for (size_t i = 0; i < notes.size(); ++i) {
        EXPECT_EQ(notes[i].callsBefore, expected[i].block) << i;
        EXPECT_EQ(notes[i].index, expected[i].note) << i;
        EXPECT_EQ(notes[i].value, 1.0) << i;
        EXPECT_EQ(effect.noteKinds[i] == MMIDINoteEvent::kNoteOn, expected[i].on) << i;
    }
    EXPECT_EQ(ui.cursor, 0) << "the wait cursor is cleared again";
    EXPECT_TRUE(ui.captions.empty()) << "the offline branch shows no progress window";
}

TEST_F(OutputGainTest, OfflineLengthRoundsTheRate)
{
    struct Case {
        double rate;
        int32_t blocks;
    };
    // 44100.5 Hz counts as 44101 samples a second; a rate too low for one
    // block renders nothing.
    const Case cases[] = {{44100.5, 44101 * 15 / 256}, {44100.4, 44100 * 15 / 256}, {17.0, 0}};
    for (const Case& c : cases) {
        Journal local;
        OutputGainEffect effect(local, 1, 0.5);
        Prepare(effect, adapter, 0, 1, c.rate);
        local.Clear();
        effect.ComputeOptimalOutputGain();
        EXPECT_EQ(local.processCalls, c.blocks) << c.rate;
        EXPECT_EQ(effect.gains.empty(), c.blocks == 0) << c.rate;
    }
}

TEST_F(OutputGainTest, KWeightedLevelMatchesTheReference)
{
    // The amplitude that gives a K-weighted loudness of 0.1: gain 2.0 for one
    // channel, and 2 sqrt 2 when a silent second channel halves the mean
    // square.
    const double amplitude = 0.1 / kOutputGainReferencePeak;
    struct Case {
        int32_t channels;
        double gain;
    };
    const Case cases[] = {{1, 2.0}, {2, 2.0 * std::sqrt(2.0)}};
    for (const Case& c : cases) {
        OutputGainEffect effect(journal, c.channels, amplitude);
        Prepare(effect, adapter, 0, c.channels, 48000.0);
        effect.ComputeOptimalOutputGain();
        ASSERT_EQ(effect.gains.size(), 1u) << c.channels;
        const double measuredPeak = 0.2 / effect.gains[0] * (c.channels == 2 ? std::sqrt(2.0) : 1.0);
        EXPECT_NEAR(measuredPeak, 0.1, 1e-6) << c.channels;
        EXPECT_NEAR(effect.gains[0], c.gain, 1e-4) << c.channels;
    }
}

TEST_F(OutputGainTest, SilentInstrumentKeepsItsGain)
{
    OutputGainEffect effect(journal, 2, 0.0);
    Prepare(effect, adapter, 0, 2, 48000.0);
    effect.ComputeOptimalOutputGain();
    EXPECT_TRUE(effect.gains.empty());
}

TEST_F(OutputGainTest, LiveMeasurementAppliesTheAnalyserOnceAfterFortySteps)
{
    OutputGainEffect effect(journal, 2, 0.5, true);
    Prepare(effect, adapter, 2, 2, 48000.0);
    effect.ComputeOptimalOutputGain();
    ASSERT_EQ(ui.captions.size(), 1u);
    EXPECT_EQ(ui.captions[0], MString("Computing optimal output gain using AGC"));
    EXPECT_EQ(ui.maxima[0], 40.0);
    ASSERT_EQ(ui.progress.size(), 40u);
    EXPECT_EQ(ui.progress.back(), 40.0);
    EXPECT_EQ(ui.slept, 4000);
    ASSERT_EQ(effect.gains.size(), 1u);
    EXPECT_EQ(effect.gains[0], effect.GetMeasuredOutputGain());
    EXPECT_EQ(effect.fOutputGainMeasurementRequested, 0);
    EXPECT_EQ(effect.fOutputGainMeasurement, 0) << "the analyser stops with the measurement";
    EXPECT_EQ(ui.cursor, 0);
}

TEST_F(OutputGainTest, CancelledLiveMeasurementIsUsedByTheNextCall)
{
    OutputGainEffect effect(journal, 2, 0.5, true);
    Prepare(effect, adapter, 2, 2, 48000.0);
    ui.cancelAfter = 5;
    EXPECT_THROW(effect.ComputeOptimalOutputGain(), MException);
    EXPECT_TRUE(effect.gains.empty());
    EXPECT_EQ(effect.fOutputGainMeasurement, 1) << "the analyser keeps running";
    EXPECT_EQ(ui.cursor, 0);
    ui.cancelAfter = -1;
    ui.progress.clear();
    effect.ComputeOptimalOutputGain();
    EXPECT_TRUE(ui.progress.empty()) << "no second measurement";
    ASSERT_EQ(effect.gains.size(), 1u);
}

}  // namespace
