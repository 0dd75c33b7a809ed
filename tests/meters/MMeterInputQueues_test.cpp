// The meters' per-channel input queues: each channel comes out exactly the
// delay later, in its own line, whatever the slices; and the meter set feeds
// its input views through them (its allocation test is with the set's).

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "meters/MMeterInputQueues.h"
#include "meters/MPluginMeterSet.h"

using namespace MMeters;

namespace {

// Channel c's sample i: distinct across channels and along the signal.
float InputQueuesRamp(int32_t channel, int64_t i)
{
    return static_cast<float>(channel * 100000 + i + 1);
}

// The expected output of a channel at sample i behind a delay: the input
// `delay` samples earlier, zeros before the signal began.
float InputQueuesDelayed(int32_t channel, int64_t i, int32_t delay)
{
    return i < delay ? 0.0f : InputQueuesRamp(channel, i - delay);
}

}  // namespace

TEST(MeterInputQueues, EachChannelComesOutExactlyTheDelayLater)
{
    struct Case {
        int32_t delay;
        int32_t channels;
        int32_t largestSlice;
    };
    const Case cases[] = {
        {1, 1, 1},
        {37, 2, 64},
        {1023, 8, MMeterInputQueues::kSlice},
        {1024, 3, MMeterInputQueues::kSlice},
        {5000, 2, 700},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.delay);
        MMeterInputQueues queues;
        queues.SetDelay(c.delay);
        ASSERT_EQ(queues.GetDelay(), c.delay);
        std::mt19937 random(static_cast<uint32_t>(c.delay));
        std::uniform_int_distribution<int32_t> size(1, c.largestSlice);
        const int64_t total = 3 * int64_t{c.delay} + 4000;
        std::vector<std::vector<float>> inputs(c.channels, std::vector<float>(MMeterInputQueues::kSlice));
        std::vector<const float*> pointers(c.channels);
        int64_t position = 0;
        int32_t wrong = 0;
        while (position < total) {
            const int32_t n = size(random);
            for (int32_t ch = 0; ch < c.channels; ++ch) {
                for (int32_t i = 0; i < n; ++i)
                    inputs[ch][i] = InputQueuesRamp(ch, position + i);
                pointers[ch] = inputs[ch].data();
            }
            const float* const* out = queues.Pass(0, pointers.data(), c.channels, 0, n);
            ASSERT_NE(out, nullptr);
            for (int32_t ch = 0; ch < c.channels; ++ch)
                for (int32_t i = 0; i < n; ++i)
                    wrong += out[ch][i] != InputQueuesDelayed(ch, position + i, c.delay);
            position += n;
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(MeterInputQueues, GroupsOffsetsAndMissingChannels)
{
    MMeterInputQueues queues;
    // Without a delay there are no lines: the meters read silence.
    const float one[4] = {1, 2, 3, 4};
    const float* single[1] = {one};
    EXPECT_EQ(queues.Pass(0, single, 1, 0, 4), nullptr);

    queues.SetDelay(2);
    const float inputs[2][6] = {{1, 2, 3, 4, 5, 6}, {-1, -2, -3, -4, -5, -6}};
    const float side[6] = {10, 20, 30, 40, 50, 60};
    const float* in[2] = {inputs[0], inputs[1]};
    const float* sides[2] = {side, nullptr};
    // The last three samples of the block, from offset 3.
    const float* const* a = queues.Pass(0, in, 2, 3, 3);
    const float* const* b = queues.Pass(1, sides, 2, 3, 3);
    EXPECT_EQ(std::vector<float>(a[0], a[0] + 3), (std::vector<float>{0, 0, 4}));
    EXPECT_EQ(std::vector<float>(a[1], a[1] + 3), (std::vector<float>{0, 0, -4}));
    // The side-chain lines are their own; a missing channel is silence.
    EXPECT_EQ(std::vector<float>(b[0], b[0] + 3), (std::vector<float>{0, 0, 40}));
    EXPECT_EQ(std::vector<float>(b[1], b[1] + 3), (std::vector<float>{0, 0, 0}));
    // A null array goes in as silence too, after what the lines held.
    const float* const* c = queues.Pass(0, nullptr, 2, 0, 3);
    EXPECT_EQ(std::vector<float>(c[0], c[0] + 3), (std::vector<float>{5, 6, 0}));

    // Clear: the delay in zeros again, nothing of before.
    queues.Clear();
    const float* const* d = queues.Pass(0, in, 1, 0, 3);
    EXPECT_EQ(std::vector<float>(d[0], d[0] + 3), (std::vector<float>{0, 0, 1}));
}

TEST(MeterInputQueues, ANewDelayKeepsTheQueuedSamples)
{
    struct Case {
        int32_t to;
        std::vector<float> out;  // the next six samples out, after 1 2 3 4 went in
    };
    // Lines of 4 holding 1 2 3 4; then 5 6 7 8 9 10 go in.
    const Case cases[] = {
        {6, {1, 2, 3, 4, 0, 0}},  // longer: zeros after the queued samples
        {2, {3, 4, 5, 6, 7, 8}},  // shorter: the oldest go
        {0, {}},                  // none: no lines in use
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        MMeterInputQueues queues;
        queues.SetDelay(4);
        const float first[4] = {1, 2, 3, 4};
        const float* in[1] = {first};
        queues.Pass(0, in, 1, 0, 4);
        queues.SetDelay(c.to);
        EXPECT_EQ(queues.GetDelay(), c.to);
        if (c.out.empty())
            continue;
        const float next[6] = {5, 6, 7, 8, 9, 10};
        in[0] = next;
        const float* const* out = queues.Pass(0, in, 1, 0, 6);
        EXPECT_EQ(std::vector<float>(out[0], out[0] + 6), c.out);
    }
    MMeterInputQueues negative;
    negative.SetDelay(-5);
    EXPECT_EQ(negative.GetDelay(), 0);
}

// The meter set with a latency: the input and side-chain peaks trail their
// inputs by it, per channel, over blocks longer and shorter than a slice.
TEST(MeterInputQueues, InputViewsTrailTheInputsByTheDelay)
{
    MPluginMeterSet set;
    set.fSideChainOn = true;
    set.InitProcessing(2, 48000, nullptr);
    set.SetInputDelay(3000);
    EXPECT_EQ(set.GetInputDelay(), 3000);
    set.BuildPanel(nullptr, 0);
    std::vector<float> left(2990, 0.5f), right(2990, -0.25f), side(2990, 0.125f);
    const float* inputs[2] = {left.data(), right.data()};
    const float* sides[2] = {side.data(), side.data()};
    set.ProcessInputs(inputs, sides, 2, 2990);
    // Only the zeros of the delay have come out (the peak's floor).
    EXPECT_LT(set.fInput.fSource->GetChannelValue(0), 1e-6);
    EXPECT_LT(set.fSideChain.fSource->GetChannelValue(1), 1e-6);
    set.ProcessInputs(inputs, sides, 2, 20);
    EXPECT_NEAR(set.fInput.fSource->GetChannelValue(0), 0.5, 1e-7);
    EXPECT_NEAR(set.fInput.fSource->GetChannelValue(1), 0.25, 1e-7);
    EXPECT_NEAR(set.fSideChain.fSource->GetChannelValue(0), 0.125, 1e-7);

    // A new editor starts with empty lines, not with the last one's audio.
    set.EditorClosed();
    set.BuildPanel(nullptr, 0);
    set.ProcessInputs(inputs, sides, 2, 2990);
    EXPECT_LT(set.fInput.fSource->GetChannelValue(0), 1e-6);
}
