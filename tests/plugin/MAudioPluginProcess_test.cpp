/*
 * Tests the audio block path of the plug-in: latency-delayed pass-through, channel modes, bypass,
 * accumulating and in-place output, repair of null host pointers, the fallback when the effect
 * throws, and the sub-block driver that cuts each block at queued parameter and MIDI events,
 * advances the musical position and host sample, and ramps smoothed parameters. Each test builds a
 * FakeEffect, prepares it through Prepare with a FakeAdapter, and reads what happened from the
 * shared Journal or, in the sub-block tests, from a FakeRegistry. Host-side channel data lives in
 * HostBuffers, whose pointer tables the plug-in may rewrite, so multi-block runs call Repoint
 * before each block.
 */
#include "plugin/MAudioPlugin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/system/System.h"
#include "plugin/MChannelModes.h"
#include "tests/plugin/PluginTestSupport.h"

using namespace plugin_test;

namespace {

// Absolute margin for float comparisons; ImpulsePosition also treats any sample at or below it as
// silence.
constexpr float kTolerance = 1e-5f;

// Runs `blocks` blocks of `blockSize` through the plug-in with impulses of
// amplitude left and right at sample `at` of the first block; returns the
// two output channels end to end.
struct ImpulseRun {
    // Output samples of every block appended in order, so index block * blockSize + i is sample i
    // of that block.
    std::vector<float> left, right;
};

// One host bus of two channels; with replacing false the plug-in adds to the zeroed outputs, so
// both modes give the same run.
ImpulseRun RunImpulse(MAudioPlugin& plugin, int32_t blockSize, int32_t blocks, int32_t at, float left, float right,
               bool replacing = true)
{
    HostBuffers host(1, 2, blockSize);
    ImpulseRun run;
    for (int32_t block = 0; block < blocks; ++block) {
        // Inputs are cleared each block, so the impulse exists only in block 0 and any later
        // non-zero output comes from the delay line.
        host.ClearInputs();
        if (block == 0) {
            host.In(0, 0, at) = left;
            host.In(0, 1, at) = right;
        }
        // The plug-in may rewrite the host's pointer table (repaired slots), so it is restored
        // before every call.
        host.Repoint();
        // Zeroing the outputs makes an accumulating run read as the plug-in's contribution alone.
        for (auto& channel : host.outputData)
            std::fill(channel.begin(), channel.end(), 0.0f);
        plugin.Process(host.inputs, host.outputs, blockSize, replacing);
        run.left.insert(run.left.end(), host.outputData[0].begin(), host.outputData[0].end());
        run.right.insert(run.right.end(), host.outputData[1].begin(), host.outputData[1].end());
    }
    return run;
}

// The single sample of the channel above the tolerance, or -1 when there is
// none or more than one.
int32_t ImpulsePosition(const std::vector<float>& channel)
{
    int32_t found = -1;
    for (size_t i = 0; i < channel.size(); ++i) {
        // fabs catches negative impulses too, such as the negated right channel of mode 6.
        if (std::fabs(channel[i]) > kTolerance) {
            // A second sample above the tolerance means a smeared or doubled impulse, reported as
            // -1 just like no impulse.
            if (found >= 0)
                return -1;
            found = static_cast<int32_t>(i);
        }
    }
    return found;
}

// An effect whose every sub-block fails.
class Throwing : public FakeEffect {
public:
    using FakeEffect::FakeEffect;
    using FakeEffect::Process;
    // Overrides only the three-argument Process; the using-declaration keeps the four-argument
    // host entry point visible.
    void Process(float**, float**, int32_t) override { MThrow("effect failed"); }
};

class BlockProcessing : public ::testing::Test {
protected:
    // Runs the global event queue after every test so events a plug-in deferred cannot reach the
    // next test.
    void TearDown() override { MGetGlobalEventProcessor()->ProcessEvents(); }
    Journal journal;
    FakeAdapter adapter;
};

// Impulse at sample 5 of four 64-sample blocks: latency 37 puts it at 42, and latency 100 at 105,
// which lies in the second block (64 + 41), so the delay line must carry samples across block
// boundaries.
TEST_F(BlockProcessing, ImpulseArrivesDelayedByTheReportedLatency)
{
    struct Case {
        const char* name;
        int32_t mode;
        bool bypass;
        int32_t latency;
        float expectedLeft, expectedRight;  // for impulses 1.0 and 0.5
    };
    // Bypassed cases expect the same delay as processed ones, so the host's latency compensation
    // holds whether or not the effect runs; mode 6 keeps the right impulse's position but flips
    // its sign, and modes 7 and 8 silence one side entirely.
    const Case cases[] = {
        {"normal, no latency", 0, false, 0, 1.0f, 0.5f},
        {"normal", 0, false, 37, 1.0f, 0.5f},
        {"bypass", 0, true, 37, 1.0f, 0.5f},
        {"bypass, no latency", 0, true, 0, 1.0f, 0.5f},
        {"left", 1, false, 37, 1.0f, 0.5f},
        {"right", 2, false, 37, 1.0f, 0.5f},
        {"mid", 3, false, 37, 1.0f, 0.5f},
        {"side", 4, false, 37, 1.0f, 0.5f},
        {"mid + side", 5, false, 37, 1.0f, 0.5f},
        {"right negated", 6, false, 37, 1.0f, -0.5f},
        {"left, zero right", 7, false, 37, 1.0f, 0.0f},
        {"right, zero left", 8, false, 37, 0.0f, 0.5f},
        {"bypass beats the channel mode", 3, true, 37, 1.0f, 0.5f},
        {"longer than a block", 0, false, 100, 1.0f, 0.5f},
        {"bypass, longer than a block", 0, true, 100, 1.0f, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh plug-in per case, so no delay line or channel mode survives from the previous
        // one.
        FakeEffect plugin(journal, c.latency);
        plugin.fChannelModeRequested = c.mode;
        // Two host input and two output channels; the channel mode requested on the line above is
        // taken up here.
        Prepare(plugin, adapter, 2, 2);
        plugin.SetBypass(c.bypass ? 1 : 0);
        // The reported latency must equal the configured one in every mode and under bypass.
        EXPECT_EQ(plugin.UpdateLatency(), c.latency);
        const ImpulseRun run = RunImpulse(plugin, 64, 4, 5, 1.0f, 0.5f);
        const int32_t expected = 5 + c.latency;
        // A zero expectation means that channel must carry no impulse at all, checked as position
        // -1.
        if (c.expectedLeft != 0.0f) {
            EXPECT_EQ(ImpulsePosition(run.left), expected);
            EXPECT_NEAR(run.left[expected], c.expectedLeft, kTolerance);
        } else {
            EXPECT_EQ(ImpulsePosition(run.left), -1);
        }
        if (c.expectedRight != 0.0f) {
            EXPECT_EQ(ImpulsePosition(run.right), expected);
            EXPECT_NEAR(run.right[expected], c.expectedRight, kTolerance);
        } else {
            EXPECT_EQ(ImpulsePosition(run.right), -1);
        }
        // The journal is shared by every case in the loop, so it is emptied before the next.
        journal.Clear();
    }
}

// The effect runs with denormals switched off, yet the host's thread keeps
// its own mode, and neither its input buffers nor the signal are touched:
// a transparent pass gives back every bit, silence and the tiniest values
// included.
TEST_F(BlockProcessing, TheBlockKeepsTheHostsModeAndTheSignalsBits)
{
    struct Probe : FakeEffect {
        using FakeEffect::FakeEffect;
        using FakeEffect::Process;
        void Process(float** inputs, float** outputs, int32_t samples) override
        {
            // Records the floating-point mode the effect actually runs under, read inside the
            // block.
            modeInBlock = GetFloatingPointMode();
            FakeEffect::Process(inputs, outputs, samples);
        }
        uint32_t modeInBlock = 0;
    };
    Probe plugin(journal);
    Prepare(plugin, adapter, 2, 2);
    HostBuffers host(1, 2, 64);
    // 1e-40f and -1e-38f are below the smallest normal float, so a flush-to-zero effect would
    // change them if it touched the signal.
    const float values[] = {0.0f, 1e-40f, -1e-38f, 1.0f, -0.25f, 3e-30f};
    for (int32_t i = 0; i < 64; ++i) {
        host.In(0, 0, i) = values[i % 6];
        // The right channel takes the next value negated; -values[0] is -0.0f, so the bitwise
        // check also proves the sign of zero survives.
        host.In(0, 1, i) = -values[(i + 1) % 6];
    }
    // Copy of the inputs before the block, to prove the plug-in leaves the host's input buffers
    // unchanged.
    const std::vector<std::vector<float>> inputs = host.inputData;
    const uint32_t hostMode = GetFloatingPointMode();
    plugin.Process(host.inputs, host.outputs, 64, true);
    EXPECT_EQ(GetFloatingPointMode(), hostMode);
    EXPECT_NE(plugin.modeInBlock, hostMode);  // flush-to-zero and denormals-are-zero
    EXPECT_EQ(host.inputData, inputs);
    for (int32_t c = 0; c < 2; ++c) {
        // memcmp rather than float ==, since == treats -0.0f and 0.0f as equal and would miss a
        // flushed denormal of the same sign.
        EXPECT_EQ(std::memcmp(host.outputData[c].data(), inputs[c].data(), 64 * sizeof(float)), 0) << c;
    }
}

TEST_F(BlockProcessing, AccumulatingAddsToWhatTheHostHolds)
{
    // Latency 3 with an impulse of 1.0 at sample 0 and outputs prefilled with 0.25: the processed
    // sample lands at 3 as 0.25 + 1.0 = 1.25, while sample 4 and the silent right channel keep the
    // host's 0.25.
    FakeEffect plugin(journal, 3);
    Prepare(plugin, adapter, 2, 2);
    HostBuffers host(1, 2, 32);
    host.In(0, 0, 0) = 1.0f;
    for (auto& channel : host.outputData)
        std::fill(channel.begin(), channel.end(), 0.25f);
    plugin.Process(host.inputs, host.outputs, 32, false);
    EXPECT_NEAR(host.Out(0, 0, 3), 1.25f, kTolerance);
    EXPECT_NEAR(host.Out(0, 0, 4), 0.25f, kTolerance);
    EXPECT_NEAR(host.Out(0, 1, 3), 0.25f, kTolerance);
}

TEST_F(BlockProcessing, InPlaceProcessingReadsACopyOfTheInputs)
{
    // An effect that writes every output before it reads any input: in
    // place without the copy it would read back its own output.
    class WritesFirst : public FakeEffect {
    public:
        using FakeEffect::FakeEffect;
        using FakeEffect::Process;
        void Process(float** inputs, float** outputs, int32_t samples) override
        {
            // Filling first destroys the inputs if they share memory with the outputs; the += then
            // reads whatever is left.
            for (int32_t c = 0; c < 2; ++c)
                std::fill(outputs[c], outputs[c] + samples, 0.25f);
            for (int32_t c = 0; c < 2; ++c)
                for (int32_t i = 0; i < samples; ++i)
                    outputs[c][i] += inputs[c][i];
        }
    };
    WritesFirst plugin(journal);
    Prepare(plugin, adapter, 2, 2);
    HostBuffers host(1, 2, 16);
    host.In(0, 0, 3) = 1.0f;
    // A pointer table larger than the two channels used, with every other slot null, so the same
    // table serves as both inputs and outputs.
    float* shared[128] = {};
    shared[0] = host.inputData[0].data();
    shared[1] = host.inputData[1].data();
    // Same table for inputs and outputs: with the copy, sample 3 becomes 0.25 + 1.0 = 1.25 and
    // sample 4 becomes 0.25; reading its own output would give 0.25 + 0.25 = 0.5 everywhere.
    plugin.Process(shared, shared, 16, true);
    EXPECT_NEAR(host.inputData[0][3], 1.25f, kTolerance);
    EXPECT_NEAR(host.inputData[0][4], 0.25f, kTolerance);
}

TEST_F(BlockProcessing, AbsurdFirstSamplesSilenceTheChannel)
{
    struct Case {
        float first;
        bool silenced;
    };
    // The limits 99999 and 100001 bracket the magnitude at which a first sample counts as absurd;
    // NaN and infinity silence the channel like an oversized value.
    const Case cases[] = {{100001.0f, true}, {-100001.0f, true}, {99999.0f, false}, {NAN, true}, {INFINITY, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        FakeEffect plugin(journal);
        Prepare(plugin, adapter, 2, 2);
        HostBuffers host(1, 2, 16);
        // Only the first sample is bad; the later 0.5 at sample 8 shows whether the whole block's
        // channel was silenced or just the one sample.
        host.In(0, 0, 0) = c.first;
        host.In(0, 0, 8) = 0.5f;
        plugin.Process(host.inputs, host.outputs, 16, true);
        EXPECT_NEAR(host.Out(0, 0, 8), c.silenced ? 0.0f : 0.5f, kTolerance);
        journal.Clear();
    }
}

TEST_F(BlockProcessing, RepairsMissingHostChannels)
{
    // A mono host input feeds both processing channels.
    {
        FakeEffect plugin(journal);
        // The host provides one input channel but two outputs, so the second processing input has
        // nothing to read.
        Prepare(plugin, adapter, 1, 2);
        HostBuffers host(1, 2, 16);
        host.In(0, 0, 4) = 0.75f;
        // Slot 1 is null, as a mono host may hand it; both outputs must carry the one input
        // channel.
        host.inputs[1] = nullptr;
        plugin.Process(host.inputs, host.outputs, 16, true);
        EXPECT_NEAR(host.Out(0, 0, 4), 0.75f, kTolerance);
        EXPECT_NEAR(host.Out(0, 1, 4), 0.75f, kTolerance);
    }
    // A null first pointer of the side-chain bus reads silence, even while
    // the main bus is a mono input copied to its second channel. A host that
    // keeps its table hands the repaired slots back with the next block; when
    // that block is longer the fill buffers grow (and may move), and the
    // slots are repaired again rather than read where they were.
    {
        // Latency 0, two buses of two channels each, so the second input bus is the side-chain.
        FakeEffect plugin(journal, 0, 2, 2);
        Prepare(plugin, adapter, 1, 2);
        HostBuffers host(2, 2, 256);
        host.In(0, 0, 4) = 0.75f;
        host.In(0, 0, 200) = 0.5f;
        host.inputs[1] = nullptr;
        // Slots 8 and 9 are the side-chain bus's pointers in this table; both are null.
        host.inputs[8] = nullptr;
        host.inputs[9] = nullptr;
        // No Repoint between the calls, so the second and third blocks are given the repaired
        // pointers the plug-in wrote into the table; the 256-sample block needs fill buffers
        // larger than the 16-sample ones.
        for (int32_t samples : {16, 16, 256}) {
            plugin.Process(host.inputs, host.outputs, samples, true);
            // The plug-in must leave a usable pointer in the slot it repaired, and that buffer
            // must read silence for the whole block length.
            ASSERT_NE(host.inputs[8], nullptr) << samples;
            for (int32_t i = 0; i < samples; ++i)
                ASSERT_NEAR(host.inputs[9][i], 0.0f, kTolerance) << samples << " " << i;
        }
        // Checked after the 256-sample block, the only one long enough to reach sample 200, which
        // would read freed memory if stale slots were not repaired.
        EXPECT_NEAR(host.Out(0, 1, 4), 0.75f, kTolerance);
        EXPECT_NEAR(host.Out(0, 1, 200), 0.5f, kTolerance);
    }
    // A null output channel writes into the discard buffer.
    {
        FakeEffect plugin(journal);
        Prepare(plugin, adapter, 2, 2);
        HostBuffers host(1, 2, 16);
        host.In(0, 1, 2) = 1.0f;
        // With no host buffer for channel 1, the plug-in substitutes its own, and the host table
        // then points there.
        host.outputs[1] = nullptr;
        plugin.Process(host.inputs, host.outputs, 16, true);
        EXPECT_NE(host.outputs[1], nullptr);
    }
}

TEST_F(BlockProcessing, ExtraOutputBusesAreSilentInThePassThrough)
{
    FakeEffect plugin(journal, 0, 2, 2);
    // Drops the second bus's two input names, leaving two output buses but one input bus.
    plugin.fInputChannelNames.RemoveRange(2, 2, false, false);  // one input bus, two output buses
    Prepare(plugin, adapter, 2, 2);
    plugin.SetBypass(1);
    HostBuffers host(2, 2, 16);
    host.In(0, 0, 1) = 1.0f;
    // Prefilling with 9.0 means an output bus the plug-in never wrote would fail the zero check.
    for (auto& channel : host.outputData)
        std::fill(channel.begin(), channel.end(), 9.0f);
    plugin.Process(host.inputs, host.outputs, 16, true);
    EXPECT_NEAR(host.Out(0, 0, 1), 1.0f, kTolerance);
    for (int32_t i = 0; i < 16; ++i) {
        // The extra bus has no matching input to pass through, so it must be written with exact
        // zeros.
        EXPECT_EQ(host.Out(1, 0, i), 0.0f);
        EXPECT_EQ(host.Out(1, 1, i), 0.0f);
    }
}

TEST_F(BlockProcessing, AnExceptionFromTheEffectPassesTheBlockThrough)
{
    Throwing plugin(journal, 20);
    Prepare(plugin, adapter, 2, 2);
    // Latency 20 and an impulse at sample 3: the fallback after the exception still goes through
    // the delay line, landing at 23 on both channels.
    const ImpulseRun run = RunImpulse(plugin, 64, 2, 3, 1.0f, 0.5f);
    EXPECT_EQ(ImpulsePosition(run.left), 23);
    EXPECT_EQ(ImpulsePosition(run.right), 23);
}

TEST_F(BlockProcessing, WithoutInputNamesTheFallbackIsSilence)
{
    // The last argument false builds the effect without input channel names, so it has no inputs
    // to fall back on.
    Throwing plugin(journal, 0, 1, 2, false);
    Prepare(plugin, adapter, 0, 2);
    HostBuffers host(1, 2, 16);
    for (auto& channel : host.outputData)
        std::fill(channel.begin(), channel.end(), 9.0f);
    // A null input table is acceptable here because the plug-in has no inputs; the prefilled 9.0
    // must become silence.
    plugin.Process(nullptr, host.outputs, 16, true);
    for (int32_t i = 0; i < 16; ++i)
        EXPECT_EQ(host.Out(0, 0, i), 0.0f);
}

TEST_F(BlockProcessing, ANullFirstOutputOrAnEmptyBlockTouchesNothing)
{
    FakeEffect plugin(journal);
    Prepare(plugin, adapter, 2, 2);
    HostBuffers host(1, 2, 16);
    // A null first output pointer makes the whole block a no-op.
    host.outputs[0] = nullptr;
    plugin.Process(host.inputs, host.outputs, 16, true);
    // Repoint restores the valid output pointer, so the next two calls are skipped for their
    // sample count alone.
    host.Repoint();
    plugin.Process(host.inputs, host.outputs, 0, true);
    // A negative sample count is refused like zero, and none of the three calls may reach the
    // effect.
    plugin.Process(host.inputs, host.outputs, -5, true);
    EXPECT_EQ(journal.processCalls, 0);
}

// --- Sub-block driver -------------------------------------------------------------

class SubBlocks : public BlockProcessing {
protected:
    // The registry is attached before Prepare so parameter changes reach it from the first block
    // on.
    SubBlocks() : registry(journal), plugin(journal)
    {
        plugin.SetParameterRegistry(&registry);
        Prepare(plugin, adapter, 2, 2);
    }
    void RunBlock(int32_t samples)
    {
        // A fresh two-channel buffer per block; these tests read the journal and registry, not the
        // audio.
        HostBuffers host(1, 2, samples);
        plugin.Process(host.inputs, host.outputs, samples, true);
    }
    // Marks parameter `index` smoothed, the way the parameter numbering does.
    void Smooth(int32_t index)
    {
        // One interpolation record per registry parameter, each starting from that parameter's
        // current value.
        plugin.fInterpolationRecords.SetCount(static_cast<int32_t>(registry.values.size()));
        for (int32_t i = 0; i < plugin.fInterpolationRecords.GetCount(); ++i)
            plugin.fInterpolationRecords[i] = MInterpolationRecord{0, i, registry.values[i], 0, 0, 0, 0, 0};
        // Only the chosen index is flagged as smoothed; it must also be listed among the
        // interpolated indices for the driver to ramp it.
        plugin.fInterpolationRecords[index].smoothed = 1;
        plugin.fInterpolatedIndices.Add(index);
    }

    FakeRegistry registry;
    FakeEffect plugin;
};

TEST_F(SubBlocks, EventsCutTheBlockAtTheirOffsets)
{
    // Offsets 100 and 300 in a 512-sample block give sub-blocks of 100, 300 - 100 = 200 and 512 -
    // 300 = 212.
    plugin.ScheduleParameterChange(100, 2, 0.5);
    plugin.ScheduleMIDIEvent(300, MMIDIEvent{0x90, 64, 100, 0, 300});
    RunBlock(512);
    EXPECT_EQ(journal.SubBlocks(), (std::vector<int32_t>{100, 200, 212}));
    std::vector<Happening> events;
    for (const Happening& h : journal.entries)
        if (h.kind != Happening::kProcess)
            events.push_back(h);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, Happening::kParameterSet);
    // callsBefore counts the process calls that ran before the event, so 1 means the change came
    // between the first and second sub-blocks.
    EXPECT_EQ(events[0].callsBefore, 1);
    EXPECT_EQ(events[0].value, 0.5);
    EXPECT_EQ(events[1].kind, Happening::kNote);
    EXPECT_EQ(events[1].callsBefore, 2);
    EXPECT_EQ(events[1].index, 64);
}

TEST_F(SubBlocks, EqualOffsetsKeepTheirArrivalOrder)
{
    plugin.ScheduleParameterChange(50, 1, 0.1);
    plugin.ScheduleParameterChange(50, 1, 0.9);
    plugin.ScheduleParameterChange(20, 3, 0.3);
    RunBlock(128);
    // Offsets 20 and 50 give 20, 30 and 128 - 50 = 78; the two changes at 50 cause one cut, not an
    // empty sub-block.
    EXPECT_EQ(journal.SubBlocks(), (std::vector<int32_t>{20, 30, 78}));
    ASSERT_EQ(registry.sets.size(), 3u);
    EXPECT_EQ(registry.sets[0].index, 3);
    // After index 3 at offset 20, the two changes at offset 50 apply in the order they were
    // scheduled, so 0.9 is the value left.
    EXPECT_EQ(registry.sets[1].value, 0.1);
    EXPECT_EQ(registry.sets[2].value, 0.9);
    EXPECT_EQ(registry.values[1], 0.9);
}

TEST_F(SubBlocks, EventsBeyondTheBlockWaitForTheNext)
{
    plugin.ScheduleParameterChange(600, 0, 0.5);
    RunBlock(512);
    EXPECT_EQ(journal.SubBlocks(), (std::vector<int32_t>{512}));
    EXPECT_TRUE(registry.sets.empty());
    EXPECT_EQ(plugin.GetTimedEventCount(), 1);
    journal.Clear();
    RunBlock(512);
    // The event at 600 outlives the first 512-sample block and lands at 600 - 512 = 88 in the
    // next, which splits as 88 and 424.
    EXPECT_EQ(journal.SubBlocks(), (std::vector<int32_t>{88, 424}));
    EXPECT_EQ(registry.values[0], 0.5);
}

TEST_F(SubBlocks, WithoutSampleAccuracyEventsApplyAtOnce)
{
    plugin.fSampleAccurateEvents = 0;
    plugin.ScheduleParameterChange(100, 2, 0.5);
    // With sample accuracy off, the change reaches the registry when it is scheduled, before any
    // block runs, and the block is not cut.
    EXPECT_EQ(registry.values[2], 0.5);
    RunBlock(512);
    EXPECT_EQ(journal.SubBlocks(), (std::vector<int32_t>{512}));
}

TEST_F(SubBlocks, HostValuesAreClampedAndMIDIDataBytesMasked)
{
    plugin.ScheduleParameterChange(10, 1, 7.0);
    plugin.ScheduleParameterChange(20, 2, -1.0);
    plugin.ScheduleParameterChange(30, 3, std::nan(""));
    plugin.ScheduleMIDIEvent(40, MMIDIEvent{0x90, 0xbc, 0xff, 0, 40});  // 60 | 0x80, 127 | 0x80
    RunBlock(64);
    // 7.0 is clamped to 1.0 and -1.0 to 0.0; the NaN case ends at 0.0.
    EXPECT_EQ(registry.values[1], 1.0);
    EXPECT_EQ(registry.values[2], 0.0);
    EXPECT_EQ(registry.values[3], 0.0);
    // Masking gives key 60 and velocity 127, so the note is held on channel 0 at key 60.
    EXPECT_EQ(plugin.GetHeldNoteCount(0, 60), 1);
}

TEST_F(SubBlocks, AFullQueueAppliesItsEarliestEventInsteadOfDroppingAny)
{
    // Bypassed blocks never consume the queue; note-ons and note-offs keep
    // arriving. None may be lost.
    const int32_t notes = MTimedEventQueue::kCapacity;
    // Each iteration schedules a note-on and its note-off, twice the queue's capacity in all, with
    // keys repeating every 128.
    for (int32_t i = 0; i < notes; ++i) {
        plugin.ScheduleMIDIEvent(1 + i, MMIDIEvent{0x90, static_cast<uint8_t>(i % 128), 100, 0, 0});
        plugin.ScheduleMIDIEvent(2 + i, MMIDIEvent{0x80, static_cast<uint8_t>(i % 128), 0, 0, 0});
    }
    // The queue stays at capacity, and every event that did not fit is counted once in the
    // overflow count.
    EXPECT_EQ(plugin.GetTimedEventCount(), MTimedEventQueue::kCapacity);
    EXPECT_EQ(plugin.GetTimedEventOverflowCount(), notes);
    // Twenty 512-sample blocks are expected to play out every queued offset.
    for (int32_t block = 0; block < 20; ++block)
        RunBlock(512);
    // An empty queue and no held key show that each note-off met its note-on, whether it was
    // queued or applied early.
    EXPECT_EQ(plugin.GetTimedEventCount(), 0);
    for (int32_t note = 0; note < 128; ++note)
        EXPECT_EQ(plugin.GetHeldNoteCount(0, note), 0) << note;
}

// The host's sample advances with the musical position, so that an effect
// that places its blocks by either finds each sub-block where it is: a
// pre-roll's negative sample too; -1 is no sample.
TEST_F(SubBlocks, MusicalPositionAndHostSampleAdvancePerSubBlock)
{
    // first is the host sample at the block start; samples are the values expected at the
    // sub-blocks starting at 0, 100 and 250.
    struct Case {
        const char* what;
        double first;
        std::vector<double> samples;
    };
    const Case cases[] = {
        {"a sample", 4800.0, {4800.0, 4900.0, 5050.0}},
        {"a pre-roll's sample", -4800.0, {-4800.0, -4700.0, -4550.0}},
        {"a pre-roll that passes 0", -100.0, {-100.0, 0.0, 150.0}},
        {"no sample", -1.0, {-1.0, -1.0, -1.0}},
    };
    // Quarter notes per sample at 90 beats per minute and 48000 Hz, so a sub-block starting at
    // sample 100 sees 8.0 + 100 * q.
    const double q = 90.0 / (48000.0 * 60.0);
    for (const Case& c : cases) {
        journal.Clear();
        // Reset on every case so each one starts at 8.0.
        plugin.musicalPosition = 8.0;
        plugin.hostSamplePosition = c.first;
        plugin.tempo = 90.0;
        // Changes at 100 and 250 cut the block into three sub-blocks, one journal process entry
        // each.
        plugin.ScheduleParameterChange(100, 0, 0.5);
        plugin.ScheduleParameterChange(250, 0, 0.7);
        RunBlock(512);
        std::vector<double> positions, samples;
        for (const Happening& h : journal.entries) {
            if (h.kind == Happening::kProcess) {
                positions.push_back(h.value);
                samples.push_back(h.hostSample);
            }
        }
        ASSERT_EQ(positions.size(), 3u) << c.what;
        EXPECT_DOUBLE_EQ(positions[0], 8.0) << c.what;
        EXPECT_DOUBLE_EQ(positions[1], 8.0 + 100 * q) << c.what;
        EXPECT_DOUBLE_EQ(positions[2], 8.0 + 250 * q) << c.what;
        // 4800 advances to 4900 and 5050; -100 reaches 0 and 150 like any other sample; only -1 is
        // left unadvanced.
        EXPECT_EQ(samples, c.samples) << c.what;
    }

    journal.Clear();
    // With advancing switched off, every sub-block reports the block's starting position.
    plugin.fAdvanceMusicalPosition = 0;
    plugin.musicalPosition = 8.0;
    plugin.ScheduleParameterChange(100, 0, 0.1);
    RunBlock(512);
    for (const Happening& h : journal.entries) {
        if (h.kind == Happening::kProcess) {
            EXPECT_EQ(h.value, 8.0);
        }
    }
}

TEST_F(SubBlocks, SmoothingRampsAcrossLongBlocksOnly)
{
    Smooth(4);
    // The first block only records values, so it runs uncut at 1024.
    RunBlock(1024);  // the first long block loads the current values
    EXPECT_EQ(journal.SubBlocks(), (std::vector<int32_t>{1024}));

    registry.values[4] = 0.8;  // the host moved it
    journal.Clear();
    registry.sets.clear();
    RunBlock(1024);
    // The host moved parameter 4, so the next 1024-sample block is cut into four of
    // fInterpolationSubBlock's 256 samples.
    EXPECT_EQ(journal.SubBlocks(), (std::vector<int32_t>{256, 256, 256, 256}));
    std::vector<double> values;
    for (const FakeRegistry::Set& set : registry.sets) {
        // Ramp steps are set quietly.
        EXPECT_EQ(set.quiet, 1);
        values.push_back(set.value);
    }
    // One set at the start of each of the four sub-blocks plus a final set of the target, going
    // 0.0, 0.2, 0.4, 0.6 and 0.8.
    ASSERT_EQ(values.size(), 5u);
    EXPECT_DOUBLE_EQ(values[0], 0.0);
    EXPECT_DOUBLE_EQ(values[1], 0.8 * 256 / 1024);
    EXPECT_DOUBLE_EQ(values[2], 0.8 * 512 / 1024);
    EXPECT_DOUBLE_EQ(values[3], 0.8 * 768 / 1024);
    EXPECT_DOUBLE_EQ(values[4], 0.8);
    // The ramp reached its target, so the parameter no longer counts as interpolating.
    EXPECT_FALSE(registry.interpolating[4]);

    // A short block is never cut: the change applies at once.
    registry.values[4] = 0.2;
    journal.Clear();
    // A 200-sample block stays whole even though parameter 4 changed again.
    RunBlock(200);
    EXPECT_EQ(journal.SubBlocks(), (std::vector<int32_t>{200}));
}

// --- Surround -------------------------------------------------------------------------

TEST_F(BlockProcessing, SurroundPassesDisabledChannelsDelayed)
{
    // Latency 11, one bus of eight channels.
    FakeEffect plugin(journal, 11, 1, 8);
    plugin.fChannelModeRequested = kChannelModeSurround;
    // Switching off channels 2 and 5 leaves six channels for the effect to process.
    plugin.fSurroundEnabledRequested[2] = 0;
    plugin.fSurroundEnabledRequested[5] = 0;
    Prepare(plugin, adapter, 8, 8);
    EXPECT_EQ(plugin.fProcessingOutputChannels, 6);
    HostBuffers host(1, 8, 64);
    for (int32_t c = 0; c < 8; ++c)
        host.In(0, c, 3) = 0.1f * static_cast<float>(c + 1);
    plugin.Process(host.inputs, host.outputs, 64, true);
    for (int32_t c = 0; c < 8; ++c) {
        SCOPED_TRACE(c);
        // The impulse at sample 3 comes out at 3 + 11 = 14 on all eight channels: disabled
        // channels go through a delay of the same length, keeping them aligned with the processed
        // ones.
        EXPECT_EQ(ImpulsePosition(host.outputData[c]), 14);
        EXPECT_NEAR(host.Out(0, c, 14), 0.1f * static_cast<float>(c + 1), kTolerance);
    }
}

TEST_F(BlockProcessing, ChannelModesDoNothingOnAMonoHost)
{
    // Every stereo mode below surround, on a plug-in and host with one channel.
    for (int32_t mode = 1; mode < kChannelModeSurround; ++mode) {
        SCOPED_TRACE(mode);
        FakeEffect plugin(journal, 0, 1, 1);
        plugin.fChannelModeRequested = mode;
        Prepare(plugin, adapter, 1, 1);
        HostBuffers host(1, 1, 16);
        host.In(0, 0, 2) = 0.5f;
        plugin.Process(host.inputs, host.outputs, 16, true);
        // With latency 0 the mono sample must come back unchanged at the same index in every mode.
        EXPECT_NEAR(host.Out(0, 0, 2), 0.5f, kTolerance);
    }
}

}  // namespace
