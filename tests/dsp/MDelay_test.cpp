/*
 * Checks the Delay ring buffer and its StretchLinear helper with counting ramps and impulses,
 * whose values show where each output sample came from. RunInBlocks feeds a line through Process
 * or ProcessInPlace in a repeating cycle of block sizes, and Shifted builds the expected result,
 * so the main test crosses every entry of delays with every cycle in blockCycles in both modes.
 * The other tests read the line's state through GetLength, GetRequestedDelay, GetPosition and
 * GetStore. They pin down bypass for requests of zero or below, wrap-around on writes, Compact,
 * stretching when the length changes, store capacity and Reset.
 */
#include "dsp/MDelay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

namespace {

using MAudioFilters::Delay;
using MAudioFilters::StretchLinear;

// 1, 2, 3, ...: every sample tells where it came from.
std::vector<float> Counting(int length)
{
    std::vector<float> values(length);
    // Starting at 1 keeps every sample distinct from the zeros a fresh line holds, so Counting(3)
    // gives {1, 2, 3}.
    std::iota(values.begin(), values.end(), 1.0f);
    return values;
}

// What the line must give: the input shifted by delay samples, zeros first.
std::vector<float> Shifted(const std::vector<float>& input, int delay)
{
    // Starting from zeros matches the silence a new line outputs: delay 2 on {1, 2, 3, 4} gives
    // {0, 0, 1, 2}, and a delay at or past the input size leaves all zeros.
    std::vector<float> expected(input.size(), 0.0f);
    for (size_t t = delay; t < input.size(); ++t)
        expected[t] = input[t - delay];
    return expected;
}

// separateBuffers reads input and writes output. inPlace first copies the block into output and
// lets the line overwrite it there.
enum class Mode { separateBuffers, inPlace };

// Runs input through the line in blocks whose sizes repeat the given cycle.
std::vector<float> RunInBlocks(Delay<float>& line, const std::vector<float>& input, const std::vector<int>& blockSizes,
                       Mode mode)
{
    std::vector<float> output(input.size());
    size_t done = 0;
    for (size_t block = 0; done < input.size(); ++block) {
        // The block index wraps through the cycle and the last block is clipped to what remains:
        // 3000 samples with {512} give five blocks of 512, then one of 440.
        const int n = std::min<int>(blockSizes[block % blockSizes.size()], int(input.size() - done));
        if (mode == Mode::separateBuffers) {
            line.Process(input.data() + done, output.data() + done, n);
        } else {
            // ProcessInPlace must find the input already in the output buffer, so the copy has to
            // come first.
            std::copy(input.begin() + done, input.begin() + done + n, output.begin() + done);
            line.ProcessInPlace(output.data() + done, n);
        }
        done += n;
    }
    return output;
}

// Delays around the switches between sample-by-sample work (below 16), chunks
// of 16 and chunks of 128, against block sizes on both sides of them.
const int delays[] = {1, 5, 8, 10, 15, 16, 17, 100, 127, 128, 129, 300, 1000};
// The mixed cycle puts block boundaries at uneven offsets against both the delay and the internal
// chunk sizes.
const std::vector<int> blockCycles[] = {{1}, {7}, {16}, {64}, {128}, {512}, {1, 13, 64, 3, 512, 100, 129}};

TEST(Delay, EveryDelayAndBlockSizeGivesTheShiftedSignal)
{
    // 3000 samples exceed the largest delay of 1000, so every case checks both the leading zeros
    // and the shifted ramp.
    const std::vector<float> input = Counting(3000);
    for (int delay : delays) {
        for (const std::vector<int>& cycle : blockCycles) {
            for (Mode mode : {Mode::separateBuffers, Mode::inPlace}) {
                SCOPED_TRACE(testing::Message() << "delay " << delay << ", first block " << cycle[0] << ", "
                                                << (mode == Mode::inPlace ? "in place" : "separate"));
                Delay<float> line;
                // A fresh line has length 0, so any positive delay changes the length and SetDelay
                // returns true.
                ASSERT_TRUE(line.SetDelay(delay));
                ASSERT_EQ(RunInBlocks(line, input, cycle, mode), Shifted(input, delay));
            }
        }
    }
}

TEST(Delay, AnImpulseComesOutAfterExactlyTheDelay)
{
    // The longer delays span many 64-sample blocks, so the impulse has to survive block boundaries
    // and ring wrap-around.
    for (int delay : {1, 5, 64, 512, 4097}) {
        Delay<float> line;
        line.SetDelay(delay);
        std::vector<float> input(6000, 0.0f);
        input[0] = 1.0f;
        const std::vector<float> output = RunInBlocks(line, input, {64}, Mode::separateBuffers);
        const auto peak = std::find(output.begin(), output.end(), 1.0f);
        EXPECT_EQ(peak - output.begin(), delay);
        // 5999 zeros out of 6000 means the impulse appears exactly once and nothing else leaks
        // out.
        EXPECT_EQ(std::count(output.begin(), output.end(), 0.0f), 5999) << delay;
    }
}

TEST(Delay, ANewLineHoldsZeros)
{
    Delay<float> line;
    EXPECT_EQ(line.GetLength(), 0);
    EXPECT_EQ(line.GetRequestedDelay(), 0);
    EXPECT_TRUE(line.SetDelay(5));
    EXPECT_EQ(line.GetStore().GetCount(), 5);
    std::vector<float> out(5, -1.0f);
    // out is prefilled with -1, so any entry Read fails to write would show up.
    line.Read(out.data(), 5);
    EXPECT_EQ(out, std::vector<float>(5, 0.0f));
}

TEST(Delay, BypassCopiesAndKeepsTheStaleContents)
{
    Delay<float> line;
    line.SetDelay(1);
    std::vector<float> block = {1, 2, 3};
    std::vector<float> out(3);
    line.Process(block.data(), out.data(), 3);
    // With delay 1 the line now holds the 3.
    EXPECT_EQ(out, (std::vector<float>{0, 1, 2}));

    for (int bypass : {0, -7}) {
        // Zero and negative requests act as bypass. The request is recorded, but the length is
        // kept, so SetDelay reports no change.
        EXPECT_FALSE(line.SetDelay(bypass)); // the length stays 1
        EXPECT_EQ(line.GetLength(), 1);
        EXPECT_EQ(line.GetRequestedDelay(), bypass);
        std::vector<float> passed = {4, 5};
        std::vector<float> copy(2);
        line.Process(passed.data(), copy.data(), 2);
        // In bypass, Process copies its input to the output and ProcessInPlace leaves the buffer
        // as it is.
        EXPECT_EQ(copy, passed);
        line.ProcessInPlace(passed.data(), 2);
        EXPECT_EQ(passed, (std::vector<float>{4, 5}));
    }

    EXPECT_FALSE(line.SetDelay(1));
    float sample = 6;
    line.ProcessInPlace(&sample, 1);
    // Returning to delay 1 is no length change, so SetDelay gives false. The 3 stored before the
    // bypass comes out, which shows the bypass blocks wrote nothing into the ring.
    EXPECT_EQ(sample, 3.0f); // held through the bypass
}

TEST(Delay, WritingExactlyTheLengthReturnsToTheStart)
{
    Delay<float> line;
    line.SetDelay(10);
    const std::vector<float> input = Counting(23);
    line.Write(input.data(), 3);
    EXPECT_EQ(line.GetPosition(), 3);
    line.Write(input.data() + 3, 10);
    // A block exactly as long as the line leaves the position at 0, and Read then gives its
    // samples 4 to 13, oldest first.
    EXPECT_EQ(line.GetPosition(), 0);
    std::vector<float> out(10);
    line.Read(out.data(), 10);
    EXPECT_EQ(out, std::vector<float>(input.begin() + 3, input.begin() + 13));
    // A longer block keeps only its last length samples.
    line.Write(input.data(), 23);
    EXPECT_EQ(line.GetPosition(), 0);
    line.Read(out.data(), 10);
    EXPECT_EQ(out, std::vector<float>(input.begin() + 13, input.end()));
}

TEST(Delay, CompactPutsTheOldestSampleFirst)
{
    Delay<float> line;
    line.SetDelay(6);
    const std::vector<float> input = Counting(10);
    line.Write(input.data(), 10); // position 0, then 4 more
    line.Write(input.data(), 4);
    std::vector<float> before(6), after(6);
    line.Read(before.data(), 6);
    line.Compact();
    EXPECT_EQ(line.GetPosition(), 0);
    line.Read(after.data(), 6);
    EXPECT_EQ(after, before);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), line.GetStore().begin()));
}

TEST(Delay, SetDelayWithTheSameLengthChangesOnlyTheRequest)
{
    Delay<float> line;
    line.SetDelay(4);
    const std::vector<float> input = Counting(3);
    line.Write(input.data(), 3);
    // Asking for the current length returns false and leaves the written samples where they are.
    EXPECT_FALSE(line.SetDelay(4));
    EXPECT_EQ(line.GetPosition(), 3); // not compacted
    EXPECT_EQ(line.GetLength(), 4);
    // A bypass request on a one-sample line keeps the length too.
    line.SetDelay(1);
    EXPECT_FALSE(line.SetDelay(-2));
    EXPECT_EQ(line.GetLength(), 1);
    EXPECT_EQ(line.GetRequestedDelay(), -2);
}

TEST(Delay, GrowingFromOneSampleFillsTheLine)
{
    Delay<float> line;
    line.SetDelay(1);
    const float sample = 0.75f;
    line.Write(&sample, 1);
    // The new slots take the single stored value, as the "1 to 4" case of StretchLinear does.
    EXPECT_TRUE(line.SetDelay(6));
    std::vector<float> out(6);
    line.Read(out.data(), 6);
    EXPECT_EQ(out, std::vector<float>(6, 0.75f));
}

// data holds oldLength valid samples with room for newLength. expected covers the whole buffer, so
// when shrinking it also shows the tail left untouched.
struct StretchCase {
    const char* name;
    std::vector<float> data;
    int oldLength;
    int newLength;
    std::vector<float> expected; // the first elements afterwards
};

// Output i reads the source at i*(old-1)/(new-1). "3 to 5" steps by 0.5 and gives 2, 3, 4, 6, 8.
// "5 to 3" steps by 2 and picks 1, 3, 5, leaving 4, 5 after them. "2 to 3" overwrites the 9.
// Targets of 1 or sources of 0 leave the data unchanged.
const StretchCase stretchCases[] = {
    {"3 to 5", {2, 4, 8, 0, 0}, 3, 5, {2, 3, 4, 6, 8}},
    {"5 to 3", {1, 2, 3, 4, 5}, 5, 3, {1, 3, 5, 4, 5}},
    {"1 to 4", {7, 0, 0, 0}, 1, 4, {7, 7, 7, 7}},
    {"equal lengths", {1, 2, 3}, 3, 3, {1, 2, 3}},
    {"to 1", {1, 2, 3}, 3, 1, {1, 2, 3}},
    {"from 0", {1, 2, 3}, 0, 3, {1, 2, 3}},
    {"2 to 3", {0, 1, 9}, 2, 3, {0, 0.5f, 1}},
    {"4 to 2", {1, 2, 3, 4}, 4, 2, {1, 4, 3, 4}},
};

TEST(Delay, StretchLinearCases)
{
    for (const StretchCase& c : stretchCases) {
        std::vector<float> data = c.data;
        StretchLinear(data.data(), c.oldLength, c.newLength);
        EXPECT_EQ(data, c.expected) << c.name;
    }
}

// In place gives what interpolating from an untouched copy gives.
TEST(Delay, StretchLinearInPlaceMatchesACopy)
{
    // The pairs cover mild growth and shrinking, extreme growth from two samples and extreme
    // shrinking to three.
    for (auto [from, to] : {std::pair{100, 137}, std::pair{137, 100}, std::pair{2, 1000}, std::pair{1000, 3}}) {
        // The stretch works in place, so the buffer must fit the larger of the two lengths.
        std::vector<float> data(std::max(from, to));
        for (int i = 0; i < from; ++i)
            data[i] = std::sin(0.1f * i) + 0.01f * i;
        const std::vector<float> source = data;
        StretchLinear(data.data(), from, to);
        // The reference maps the last output onto the last input. k is clamped to from-2 so k+1
        // stays in range. For 100 to 137, i=136 gives x=99, k=98, f=1 and so source[99].
        const double ratio = double(from - 1) / (to - 1);
        for (int i = 0; i < to; ++i) {
            const double x = std::min(i * ratio, double(from - 1));
            const int k = std::min(int(x), from - 2);
            const double f = x - k;
            EXPECT_NEAR(data[i], f * source[k + 1] + (1 - f) * source[k], 1e-6) << from << " to " << to << " at " << i;
        }
    }
}

// A delay change mid-stream: the ring is stretched, so the output plays the
// stored ramp slower or faster; it never jumps by more than the
// interpolation's step and never runs backwards.
TEST(Delay, LengthChangesAreSmooth)
{
    struct Case {
        int from;
        int to;
    };
    const Case cases[] = {{100, 110}, {110, 100}, {20, 300}, {300, 20}, {1000, 999}, {5, 64}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " to " << c.to);
        Delay<float> line;
        line.SetDelay(c.from);
        const std::vector<float> input = Counting(4000);
        std::vector<float> output(input.size());
        const int changeAt = 2000 + 17; // the ring holds a full ramp by then
        line.Process(input.data(), output.data(), changeAt);
        EXPECT_TRUE(line.SetDelay(c.to));
        line.Process(input.data() + changeAt, output.data() + changeAt, int(input.size()) - changeAt);
        // The stretched ring plays the ramp at (from-1)/(to-1) per sample, 19/299 ≈ 0.064 for 20
        // to 300, and the steady ramp steps by 1. Every step must lie between these two, with 1e-3
        // allowed for float rounding.
        const double stretchStep = double(c.from - 1) / (c.to - 1);
        const double largest = std::max(1.0, stretchStep) + 1e-3;
        const double smallest = std::min(1.0, stretchStep) - 1e-3;
        // Starting past from skips the leading zeros.
        for (size_t t = c.from + 1; t < output.size(); ++t) {
            const double step = output[t] - output[t - 1];
            ASSERT_LE(step, largest) << "at " << t;
            ASSERT_GE(step, smallest) << "at " << t;
        }
        // Once the stretched ring has played out, the new delay holds exactly.
        for (size_t t = changeAt + c.to; t < output.size(); ++t)
            ASSERT_EQ(output[t], input[t - c.to]) << "at " << t;
    }
}

TEST(Delay, LongLinesGiveMemoryBackOnlyFromTheThreshold)
{
    Delay<float> line;
    line.SetDelay(3000000);
    EXPECT_EQ(line.GetStore().GetCount(), 3000000);
    // 3000000 samples get a capacity of 4194304, the next power of two.
    EXPECT_EQ(line.GetStore().GetCapacity(), 4194304);
    line.SetDelay(1000000);
    // A shrink to 1000000 keeps both the count and the capacity.
    EXPECT_EQ(line.GetStore().GetCount(), 3000000);
    EXPECT_EQ(line.GetStore().GetCapacity(), 4194304);

    Delay<float> other;
    other.SetDelay(3000000);
    other.SetDelay(1300000);
    EXPECT_EQ(other.GetLength(), 1300000);
    EXPECT_EQ(other.GetStore().GetCount(), 1300000);
    // A shrink to 1300000 does resize the store, to that count and a capacity of 2097152, the next
    // power of two above it.
    EXPECT_EQ(other.GetStore().GetCapacity(), 2097152);
}

TEST(Delay, ResetFreesTheStore)
{
    Delay<float> line;
    line.SetDelay(300);
    const std::vector<float> input = Counting(50);
    line.Write(input.data(), 50);
    line.Reset();
    EXPECT_EQ(line.GetLength(), 0);
    EXPECT_EQ(line.GetRequestedDelay(), 0);
    EXPECT_EQ(line.GetPosition(), 0);
    EXPECT_EQ(line.GetStore().GetCount(), 0);
    EXPECT_EQ(line.GetStore().GetCapacity(), 0);
    line.SetDelay(3);
    std::vector<float> out(3, -1.0f);
    line.Read(out.data(), 3);
    // After Reset and a new SetDelay the line reads zeros again, not the ramp written before.
    EXPECT_EQ(out, std::vector<float>(3, 0.0f));
}

} // namespace
