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
    std::vector<float> RunAt(const std::vector<float>& in, double position, int64_t sample)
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
        ProcessBlock(position, sample, inPointers.data(), outPointers.data(), static_cast<int32_t>(in.size()));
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

// The recording takes the host's samples from its start on, wherever the
// blocks begin; a block that leaves a gap, comes back over what was recorded,
// misses the start or has no place breaks it, and records nothing more.
TEST(TrackAlignmentProcessor, RecordsTheHostSamplesFromItsStart)
{
    struct Block {
        int64_t sample;
        int32_t n;
    };
    struct Case {
        const char* what;
        std::vector<Block> blocks;
        int32_t fill;
        bool broken;
    };
    constexpr int64_t kStart = 100000;
    const Case cases[] = {
        {"before the start", {{kStart - 64, 64}}, 0, false},
        {"across the start", {{kStart - 100, 256}}, 156, false},
        {"from the start on", {{kStart, 256}, {kStart + 256, 100}, {kStart + 356, 256}}, 612, false},
        {"a gap", {{kStart, 256}, {kStart + 300, 256}}, 256, true},
        {"the start missed", {{kStart + 1, 256}}, 0, true},
        {"back over recorded samples", {{kStart, 256}, {kStart, 256}}, 256, true},
        {"no place", {{kStart - 64, 64}, {-1, 256}}, 0, true},
        {"the transport far back", {{kStart - 96001 - 64, 64}}, 0, true},
        {"the last block only fills", {{kStart, 131000}, {kStart + 131000, 256}}, 131072, false},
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
        for (const Block& block : c.blocks) {
            // Sample i of a block holds its host sample number (less the start), channel 1 half of it.
            std::vector<float> in(static_cast<size_t>(block.n));
            for (int32_t i = 0; i < block.n; ++i)
                in[size_t(i)] = static_cast<float>(block.sample + i - kStart);
            track.RunAt(in, position += 1.0, block.sample);
        }
        const uint64_t state = step.recordingFill.Look();
        EXPECT_EQ(MTrackAlignmentTrack::MRecordingFill::Fill(state), c.fill) << c.what;
        EXPECT_EQ(MTrackAlignmentTrack::MRecordingFill::IsBroken(state), c.broken) << c.what;
        for (int32_t i = 0; i < c.fill; i += 97) {
            ASSERT_EQ(step.recording[0][size_t(i)], static_cast<float>(i)) << c.what << " at " << i;
            ASSERT_EQ(step.recording[1][size_t(i)], 0.5f * static_cast<float>(i)) << c.what << " at " << i;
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
    // The second channel came after arming: it has no buffer for this recording.
    track.Run(Ramp(64, 1.0f), 0.0);
    EXPECT_EQ(step.recordingFill, 64);
    EXPECT_TRUE(step.recording[1].empty());
    MTrackAlignmentTrack::MRecordingRoom again = track.MakeRecordingRoom();
    track.AllocateRecordingBuffers(again, global);
    EXPECT_EQ(step.recording[0].size(), 262144u);
    EXPECT_GE(step.recording[0].capacity(), 524288u);
    EXPECT_EQ(step.recording[1].size(), 262144u);
}

}  // namespace
