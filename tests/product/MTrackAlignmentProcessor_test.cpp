#include "product/MTrackAlignmentProcessor.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A registered two-channel track at 48 kHz in a group of its own.
class MTestTrack : public MTrackAlignmentProcessor {
public:
    explicit MTestTrack(int32_t group, int32_t channels = 2)
    {
        SetGroup(group);
        Register();
        InitTrack(channels, 48000.0);
    }
    ~MTestTrack() override { Unregister(); }

    // Processes `in` (the same signal on every channel, the second scaled by 0.5)
    // and returns channel 0's output.
    std::vector<float> Run(const std::vector<float>& in, double position = 0.0)
    {
        return RunAt(in, position, static_cast<int64_t>(position * 256.0));
    }
    std::vector<float> RunAt(const std::vector<float>& in, double position, int64_t sample,
        MSampleSource source = MSampleSource::kHost, int32_t subBlockOffset = 0)
    {
        std::vector<std::vector<float>> inputs(fChannels, in), outputs(fChannels, std::vector<float>(in.size()));
        for (size_t c = 1; c < inputs.size(); ++c)
            for (float& value : inputs[c])
                value *= 0.5f;
        std::vector<const float*> inPointers;
        std::vector<float*> outPointers;
        for (int32_t c = 0; c < fChannels; ++c) {
            inPointers.push_back(inputs[c].data());
            outPointers.push_back(outputs[c].data());
        }
        ProcessBlock(position, sample, inPointers.data(), outPointers.data(), static_cast<int32_t>(in.size()), source,
            subBlockOffset);
        if (fChannels > 1) {
            for (size_t i = 0; i < in.size(); ++i)
                EXPECT_FLOAT_EQ(outputs[1][i], 0.5f * outputs[0][i]);
        }
        return outputs[0];
    }
};

std::vector<float> Ramp(int32_t count, float start)
{
    std::vector<float> ramp(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        ramp[i] = start + static_cast<float>(i);
    return ramp;
}

TEST(TrackAlignmentProcessor, DelaysByTheFoundDelayPlusTheOffset)
{
    struct Case {
        int32_t requested, offset;
        bool invert;
        int32_t expectedDelay;
        float sign;
    };
    const Case cases[] = {
        {0, 0, false, 0, 1.0f},   {3, -5, false, 0, 1.0f}, {10, 2, false, 12, 1.0f},
        {0, 0, true, 0, -1.0f},   {4, 0, true, 4, -1.0f},  {0, 7, false, 7, 1.0f},
    };
    for (const Case& c : cases) {
        MTestTrack track(13);
        track.fRequestedDelay = c.requested;
        track.fDelayValue = c.offset;
        track.fInvertPhase = c.invert;
        const std::vector<float> out = track.Run(Ramp(64, 1.0f));
        for (int32_t i = 0; i < 64; ++i) {
            const float expected = i < c.expectedDelay ? 0.0f : c.sign * (1.0f + static_cast<float>(i - c.expectedDelay));
            ASSERT_EQ(out[i], expected) << c.requested << " " << c.offset << " at " << i;
        }
    }
}

TEST(TrackAlignmentProcessor, BypassPassesTheInputAndKeepsTheLineFilled)
{
    MTestTrack track(14);
    track.fRequestedDelay = 12;
    track.fInvertPhase = true;
    MTrackAlignmentGroups::SetGroupBypass(14, true);
    EXPECT_EQ(track.Run(Ramp(64, 1.0f), 0.0), Ramp(64, 1.0f));
    MTrackAlignmentGroups::SetGroupBypass(14, false);
    const std::vector<float> out = track.Run(Ramp(64, 65.0f), 1.0);
    for (int32_t i = 0; i < 64; ++i)
        EXPECT_EQ(out[i], -(53.0f + static_cast<float>(i))) << i;
}

// The recording holds the track's own blocks whole, one after the other,
// from the second block after its block at the start on, wherever the host's
// position goes from there (a loop's seam, a play rate other than 1), and
// notes where the position jumped, and, from one host's block to the next,
// how much went on and by how much the host's own sample was off. A block
// that passes the start without a block there (the start inside a block, or
// a block skipped), or a block of the recording without a position, breaks
// it and records nothing more.
TEST(TrackAlignmentProcessor, RecordsTheTracksBlocksFromTheSecondBlockAfterItsStart)
{
    struct Block {
        int64_t sample;
        int32_t n;
        bool musical = false;  // worked out from the musical position
        int32_t part = 0;      // samples of the host's block played before this part
    };
    using MBreak = MTrackAlignmentTrack::MRecordingBreak;
    constexpr int64_t kStart = 100000;
    constexpr int64_t kNone = MTrackAlignmentTrack::kUnknownSample;
    struct Case {
        const char* what;
        std::vector<Block> blocks;
        int32_t begins;  // the block the recording begins with, -1: none
        int32_t fill;
        int32_t jumps;   // where the position does not go on, the first block counted
        MBreak broken;
        // Between the host's own samples, from one recorded host's block to
        // the next: the samples of the blocks before, those after which the
        // sample went on, the small offsets' sum and the larger ones.
        int64_t stepSamples = 0, steadySamples = 0, drift = 0;
        int32_t hostJumps = 0;
    };
    const Case cases[] = {
        {"before the start", {{kStart - 64, 64}}, -1, 0, 0, MBreak::kNone},
        {"the block at the start and the one after only mark it", {{kStart, 256}, {kStart + 256, 256}}, -1, 0, 0,
            MBreak::kNone},
        {"from the second block after the start on",
            {{kStart, 256}, {kStart + 256, 64}, {kStart + 320, 100}, {kStart + 420, 256}}, 2, 356, 1, MBreak::kNone,
            100, 100},
        {"back before the start, the track waits for it",
            {{kStart + 5000, 256}, {kStart - 512, 256}, {kStart, 256}, {kStart + 256, 64}, {kStart + 320, 64}}, 4,
            64, 1, MBreak::kNone},
        {"a loop's seam",
            {{kStart, 256}, {kStart + 256, 256}, {kStart + 512, 256}, {kStart - 5000, 256}, {kStart - 4744, 256}}, 2,
            768, 2, MBreak::kNone, 512, 256, 0, 1},
        {"a play rate of 2", {{kStart, 256}, {kStart + 512, 256}, {kStart + 1024, 256}, {kStart + 1536, 256}}, 2,
            512, 2, MBreak::kNone, 256, 0, 0, 1},
        {"a play rate of 0.5",
            {{kStart, 256}, {kStart + 128, 256}, {kStart + 256, 256}, {kStart + 384, 256}, {kStart + 512, 256}}, 2,
            768, 3, MBreak::kNone, 512, 0, 0, 2},
        {"a play rate near 1, a sample more each block",
            {{kStart, 64}, {kStart + 65, 64}, {kStart + 130, 64}, {kStart + 195, 64}, {kStart + 260, 64}}, 2, 192, 3,
            MBreak::kNone, 128, 128, 2, 0},
        {"a sample's rounding",
            {{kStart, 256}, {kStart + 256, 256}, {kStart + 512, 256}, {kStart + 769, 256}, {kStart + 1024, 256}}, 2,
            768, 3, MBreak::kNone, 512, 512, 0, 0},
        {"a jump ahead", {{kStart, 256}, {kStart + 256, 256}, {kStart + 512, 256}, {kStart + 50000, 256}}, 2, 512, 2,
            MBreak::kNone, 256, 0, 0, 1},
        {"the host's blocks played backwards in two parts, which count as one block",
            {{kStart, 100}, {kStart + 100, 200, false, 100}, {kStart - 300, 100}, {kStart - 200, 200, false, 100},
                {kStart - 600, 100}, {kStart - 500, 200, false, 100}},
            2, 600, 2, MBreak::kNone, 300, 0, 0, 1},
        {"a tempo change, the samples from the musical position",
            {{kStart, 256, true}, {kStart + 256, 256, true}, {kStart + 512, 256, true}, {kStart + 746, 256, true},
                {kStart + 986, 256, true}},
            2, 768, 3, MBreak::kNone},
        {"the start inside a block", {{kStart - 100, 256}, {kStart + 156, 256}}, -1, 0, 0, MBreak::kOtherPosition},
        {"a block skipped at the start", {{kStart - 256, 256}, {kStart + 256, 256}}, -1, 0, 0, MBreak::kSkipped},
        {"a block without a position", {{kStart, 256}, {kStart + 256, 256}, {kStart + 512, 256}, {kNone, 256}}, 2, 256,
            1, MBreak::kNoPlace},
        {"the first block without a position", {{kStart, 256}, {kStart + 256, 256}, {kNone, 256}}, -1, 0, 0,
            MBreak::kNoPlace},
        {"the last block only fills",
            {{kStart, 256}, {kStart + 256, 256}, {kStart + 512, 131000}, {kStart + 131512, 256}}, 2, 131072, 1,
            MBreak::kNone, 131000, 131000},
    };
    for (const Case& c : cases) {
        MTestTrack track(15);
        // Every block here runs on the test thread, which holds the global lock throughout.
        MLockGuard global(MTrackAlignmentTrack::GetGlobalLock());
        MTrackAlignmentTrack::MStepState& step = track.fStep.Get(global);
        MTrackAlignmentTrack::MRecordingRoom room = track.MakeRecordingRoom();
        track.AllocateRecordingBuffers(room, global);
        ASSERT_EQ(step.recording[0].size(), 262144u);
        track.fStartMark = MTrackAlignmentTrack::GetCounter(15);
        track.fRecordingStart = kStart;
        step.recordingFill = 0;
        double position = 0.0;
        // What the recording must hold: the blocks from the one it begins with, one after the other.
        std::vector<float> expected;
        for (size_t b = 0; b < c.blocks.size(); ++b) {
            const Block& block = c.blocks[b];
            // Sample i of a block holds a number of its own, channel 1 half of it.
            std::vector<float> in(static_cast<size_t>(block.n));
            for (int32_t i = 0; i < block.n; ++i)
                in[size_t(i)] = static_cast<float>(1000 * b + i);
            if (c.begins >= 0 && b >= size_t(c.begins))
                expected.insert(expected.end(), in.begin(), in.end());
            track.RunAt(in, position += 1.0, block.sample,
                block.musical ? MTrackAlignmentTrack::MSampleSource::kMusicalPosition
                              : MTrackAlignmentTrack::MSampleSource::kHost,
                block.part);
        }
        const uint64_t state = step.recordingFill.Look();
        EXPECT_EQ(MTrackAlignmentTrack::MRecordingFill::Fill(state), c.fill) << c.what;
        EXPECT_EQ(MTrackAlignmentTrack::MRecordingFill::IsBroken(state), c.broken != MBreak::kNone) << c.what;
        if (c.broken != MBreak::kNone) {
            EXPECT_EQ(track.fBreak.load(), c.broken) << c.what;
        }
        EXPECT_EQ(step.trailBreaks, c.jumps) << c.what;
        EXPECT_EQ(step.stepSamples, c.stepSamples) << c.what;
        EXPECT_EQ(step.steadySamples, c.steadySamples) << c.what;
        EXPECT_EQ(step.drift, c.drift) << c.what;
        EXPECT_EQ(step.jumps, c.hostJumps) << c.what;
        for (int32_t i = 0; i < c.fill; i += 97) {
            ASSERT_EQ(step.recording[0][size_t(i)], expected[size_t(i)]) << c.what << " at " << i;
            ASSERT_EQ(step.recording[1][size_t(i)], 0.5f * expected[size_t(i)]) << c.what << " at " << i;
        }
    }
}

// Re-arming at a lower rate sizes the recording down to what the rate's
// transform evaluates, keeping its memory.
TEST(TrackAlignmentProcessor, RecordingBuffersFollowTheRateKeepTheirMemoryAndAddedChannelsStayOut)
{
    MTestTrack track(16, 1);
    // Every block here runs on the test thread, which holds the global lock throughout.
    MLockGuard global(MTrackAlignmentTrack::GetGlobalLock());
    MTrackAlignmentTrack::MStepState& step = track.fStep.Get(global);
    track.InitTrack(1, 96000.0);
    MTrackAlignmentTrack::MRecordingRoom room = track.MakeRecordingRoom();
    track.AllocateRecordingBuffers(room, global);
    track.fStartMark = -1;
    track.fRecordingStart = 0;
    track.InitTrack(2, 48000.0);
    EXPECT_EQ(step.recording[0].size(), 524288u);
    // The second channel came after arming: it has no buffer for this
    // recording, which begins with the second block after the start.
    track.Run(Ramp(64, 1.0f), 0.0);
    track.Run(Ramp(64, 1.0f), 0.25);
    track.Run(Ramp(64, 1.0f), 0.5);
    EXPECT_EQ(step.recordingFill, 64);
    EXPECT_TRUE(step.recording[1].empty());
    MTrackAlignmentTrack::MRecordingRoom again = track.MakeRecordingRoom();
    track.AllocateRecordingBuffers(again, global);
    EXPECT_EQ(step.recording[0].size(), 262144u);
    EXPECT_GE(step.recording[0].capacity(), 524288u);
    EXPECT_EQ(step.recording[1].size(), 262144u);
}

}  // namespace
