// The benchmark: its length in blocks, the noise and the note it feeds, the
// results text, the host's blocks passing through while it runs, and the
// error box of a run that processed nothing.

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/MRandom.h"
#include "tests/plugin/PluginTestSupport.h"
#include "tests/plugin/RecordingUserInterface.h"
#include "tests/support/Utf8Text.h"

using namespace plugin_test;

namespace {

// Halves its inputs (so a processed block differs from a passed one) and
// notes what the first block brought.
class BenchmarkEffect : public FakeEffect {
public:
    // The tests pass withInputs false together with zero prepared inputs for the instrument case,
    // and true for an effect.
    BenchmarkEffect(Journal& journal, int32_t channels, bool withInputs)
        : FakeEffect(journal, 0, 1, channels, withInputs)
    {
    }
    void Process(float** inputs, float** outputs, int32_t samples) override
    {
        FakeEffect::Process(inputs, outputs, samples);
        // Halving every prepared output after the base class writes it lets a processed block
        // (0.125) be told from a passed one (0.25).
        for (int32_t c = 0; c < fProcessingOutputChannels; ++c)
            for (int32_t i = 0; i < samples; ++i)
                outputs[c][i] *= 0.5f;
        // fSeenFirst is touched only by the processing thread. entered is atomic because the main
        // thread's sleep hook polls it.
        if (!fSeenFirst) {
            fSeenFirst = true;
            entered = true;
            // The inputs check skips a null input array. With no prepared input channels, nothing
            // is recorded.
            for (int32_t c = 0; c < fProcessingInputChannels && inputs; ++c) {
                double energy = 0;
                for (int32_t i = 0; i < samples; ++i)
                    energy += double(inputs[c][i]) * inputs[c][i];
                firstBlockEnergy.push_back(energy);
            }
            // Holds the run until the main thread has passed a host block.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            // With holdFirstBlock set, the worker stays inside its first block, with the plug-in's
            // locks taken, until released is set. The ten-second deadline stops a broken test from
            // hanging.
            while (holdFirstBlock && !released.load() && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    void ReinitializeProcessing() override
    {
        // Throwing here makes the worker fail to set up processing, which
        // RunWithoutFiguresShowsAnError expects to end in an error box.
        if (failReinitialize)
            MThrow("Could not acquire lock.");
        FakeEffect::ReinitializeProcessing();
    }
    std::vector<double> firstBlockEnergy;
    bool holdFirstBlock = false;
    bool failReinitialize = false;
    std::atomic<bool> entered{false};
    std::atomic<bool> released{false};

private:
    bool fSeenFirst = false;
};

using BenchmarkTest = UserInterfaceTest;

TEST_F(BenchmarkTest, ThirtySecondsOfNoiseAt44k)
{
    BenchmarkEffect effect(journal, 2, true);
    Prepare(effect, adapter, 2, 2, 44100.0);
    journal.Clear();
    effect.PerformBenchmark();
    // 30 s at 44100 Hz is 1,323,000 samples, and 1,323,000 / 256 = 5167.97. The expected count
    // therefore covers whole blocks only.
    EXPECT_EQ(journal.processCalls, 5167) << "44100 x 30 samples in blocks of 256";
    EXPECT_EQ(effect.fBenchmarkBlocks.load(), 5167);
    ASSERT_EQ(effect.firstBlockEnergy.size(), 2u);
    for (double energy : effect.firstBlockEnergy)
        EXPECT_GT(energy, 10.0) << "every input channel gets noise";
    for (const Happening& h : journal.entries)
        EXPECT_NE(h.kind, Happening::kNote) << "an effect gets no MIDI";
    // The results go in one information box, with no error, and the cursor is back to 0
    // afterwards.
    ASSERT_EQ(ui.information.size(), 1u);
    EXPECT_TRUE(ui.errors.empty());
    EXPECT_EQ(ui.captions.front(), MString("Performing benchmark"));
    EXPECT_EQ(ui.captions.back(), MString("Benchmark results"));
    EXPECT_GE(effect.fBenchmarkTime.load(), 0.0);
    EXPECT_EQ(ui.cursor, 0);
}

TEST_F(BenchmarkTest, InstrumentHoldsNote40ForTheWholeRun)
{
    BenchmarkEffect effect(journal, 2, false);
    Prepare(effect, adapter, 0, 2, 44100.0);
    journal.Clear();
    effect.PerformBenchmark();
    std::vector<Happening> notes;
    for (const Happening& h : journal.entries)
        if (h.kind == Happening::kNote)
            notes.push_back(h);
    ASSERT_EQ(notes.size(), 1u) << "no note-off follows";
    EXPECT_EQ(notes[0].index, 40);
    // A callsBefore of 0 puts the note-on ahead of the first processed block.
    EXPECT_EQ(notes[0].callsBefore, 0);
    EXPECT_EQ(notes[0].value, 1.0);
}

TEST_F(BenchmarkTest, NoiseIsTheSharedGeneratorsSequence)
{
    // The first sample of the first channel from seed 1: one step of the
    // generator, bits 16..30, centred and scaled.
    MRandom::SetSeeds(1, 1);
    const uint32_t seed = 1u * 214013u + 2531011u;
    const float expected = (float((seed >> 16) & 0x7fff) - 16383.0f) / 16384.0f;
    struct FirstSample : BenchmarkEffect {
        using BenchmarkEffect::BenchmarkEffect;
        void Process(float** inputs, float** outputs, int32_t samples) override
        {
            // first != first is true only while first is still NaN, so only the first block's
            // first input sample is kept.
            if (first != first)
                first = inputs[0][0];
            BenchmarkEffect::Process(inputs, outputs, samples);
        }
        float first = NAN;
    };
    FirstSample effect(journal, 2, true);
    Prepare(effect, adapter, 2, 2, 44100.0);
    // The generator is reseeded after Prepare so the run draws from seed 1 whatever preparing
    // took.
    MRandom::SetSeeds(1, 1);
    effect.PerformBenchmark();
    // The block body adds 1e-15 to every input sample.
    EXPECT_NEAR(effect.first, expected, 1e-6);
}

TEST_F(BenchmarkTest, ResultsText)
{
    // For 1.5 s of processing over a 30 s stream, 1.5 / 30 gives 5.00% of one core, and 30 / 1.5
    // gives 20.0 instances.
    const std::string text = ToUTF8(MAudioPlugin::FormatBenchmarkResults(1.5));
    for (const char* part : {"Audio stream length: <l1>30", "Processing time: <l1>1.50 seconds</l1>",
                             "Single core CPU usage: <l1>5.00%</l1>", "Single core can run: <l1>20.0 instances</l1>",
                             "controlled solely by the host."})
        EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
}

TEST_F(BenchmarkTest, HostBlocksPassThroughWhileItRuns)
{
    BenchmarkEffect effect(journal, 2, true);
    Prepare(effect, adapter, 2, 2, 44100.0);
    effect.holdFirstBlock = true;
    HostBuffers host(1, 2, 256);
    for (int32_t i = 0; i < 256; ++i) {
        host.In(0, 0, i) = 0.25f;
        host.In(0, 1, i) = -0.5f;
    }
    int hostBlocks = 0;
    ui.onSleep = [&] {
        // Only the first sleep passes a host block. Later sleeps only add to the count.
        if (hostBlocks++ > 0)
            return;
        // The worker holds the plug-in's locks from before its first block.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!effect.entered.load() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // BenchmarkEffect's three-argument Process hides the base class overloads, so the host's
        // four-argument entry is reached through an MAudioPlugin reference.
        static_cast<MAudioPlugin&>(effect).Process(host.inputs, host.outputs, 256, true);
        effect.released = true;
    };
    effect.PerformBenchmark();
    ASSERT_GE(hostBlocks, 1);
    // 0.25 means the block went through untouched; a halved block would read 0.125.
    EXPECT_EQ(host.Out(0, 0, 100), 0.25f) << "passed, not halved";
    EXPECT_EQ(host.Out(0, 1, 100), -0.5f);
    EXPECT_EQ(ui.information.size(), 1u);
}

TEST_F(BenchmarkTest, RunWithoutFiguresShowsAnError)
{
    struct Case {
        const char* name;
        double rate;
        bool failReinitialize;
    };
    // 8 Hz: 240 samples, not one block; a worker that cannot set up
    // processing leaves the time at -1.
    const Case cases[] = {{"no block", 8.0, false}, {"failed", 44100.0, true}};
    for (const Case& c : cases) {
        RecordingUserInterface local;
        // Each case gets its own interface and journal, so one case's boxes and blocks don't count
        // in the other.
        MSetPluginUserInterface(&local);
        Journal ownJournal;
        BenchmarkEffect effect(ownJournal, 2, true);
        Prepare(effect, adapter, 2, 2, c.rate);
        effect.failReinitialize = c.failReinitialize;
        effect.PerformBenchmark();
        EXPECT_TRUE(local.information.empty()) << c.name;
        EXPECT_EQ(local.errors.size(), 1u) << c.name;
        EXPECT_EQ(local.cursor, 0) << c.name;
    }
}

TEST_F(BenchmarkTest, CancelShowsTheMessageInsteadOfResults)
{
    BenchmarkEffect effect(journal, 2, true);
    Prepare(effect, adapter, 2, 2, 44100.0);
    effect.holdFirstBlock = true;
    // The first progress report throws as a cancelled window does; the
    // worker is released so that its run can end.
    struct CancellingProgress : MPluginProgress {
        // A throw from the first progress report acts as a cancelled window. The run must then
        // show that message as its only error.
        void SetProgress(double) override { MThrow("Processing has been cancelled."); }
        void CheckCancelled() override {}
    };
    struct CancellingUserInterface : RecordingUserInterface {
        std::unique_ptr<MPluginProgress> OpenProgress(MAudioPlugin&, const MString&, double, double) override
        {
            return std::make_unique<CancellingProgress>();
        }
    } cancelling;
    // Without this the worker would sit in its first block until the ten-second deadline.
    cancelling.onSleep = [&] { effect.released = true; };
    MSetPluginUserInterface(&cancelling);
    effect.PerformBenchmark();
    ASSERT_EQ(cancelling.errors.size(), 1u);
    EXPECT_EQ(cancelling.errors[0], MString("Processing has been cancelled."));
    EXPECT_TRUE(cancelling.information.empty());
    EXPECT_EQ(cancelling.cursor, 0);
}

}  // namespace
