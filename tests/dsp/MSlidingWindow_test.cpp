/*
 * Tests three signal helpers against worked numbers and brute-force references. The first is a
 * fixed-length ring that keeps a running sum and mean. The second is a sliding maximum. The third
 * is a stereo width value computed over built signals, with and without K-weighting prefiltering.
 * Each window is sized through InitSlidingWindow or SetSlidingMaximumLength before any value is
 * pushed, because the length decides how many slots the ring has.
 */
#include "dsp/MSlidingWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <random>
#include <vector>

namespace {

// Copies the slots in storage order, not arrival order, so callers that care only about the set of
// held values must sort the copy.
std::vector<float> Ring(const MSlidingWindow& window)
{
    return std::vector<float>(window.values.begin(), window.values.end());
}

} // namespace

TEST(SlidingWindowSum, KeepsTheLastValuesOneAtATimeOrAsABlock)
{
    MSlidingWindow window;
    InitSlidingWindow(window, 4);
    // Five single pushes into four slots overwrite the oldest value, 1. The ring then holds 2 to
    // 5, with sum 14 and mean 14 / 4 = 3.5. Where writing wrapped decides the storage order, hence
    // the sort.
    for (float v : {1.0f, 2.0f, 3.0f, 4.0f, 5.0f})
        PushSlidingWindow(window, &v, 1);
    std::vector<float> held = Ring(window);
    std::sort(held.begin(), held.end());
    EXPECT_EQ(held, (std::vector<float>{2, 3, 4, 5}));
    EXPECT_DOUBLE_EQ(window.sum, 14);
    EXPECT_DOUBLE_EQ(window.GetMean(), 3.5);

    const float block[6] = {10, 11, 12, 13, 14, 15};
    // A block longer than the window keeps only its last four values, 12 to 15. The test expects
    // them stored from slot 0 with the position back at 0, and a sum of 12 + 13 + 14 + 15 = 54.
    PushSlidingWindow(window, block, 6);
    EXPECT_EQ(Ring(window), (std::vector<float>{12, 13, 14, 15}));
    EXPECT_EQ(window.position, 0);
    EXPECT_DOUBLE_EQ(window.sum, 54);
}

TEST(SlidingWindowSum, FillAndLengths)
{
    MSlidingWindow window;
    InitSlidingWindow(window, 8);
    // Each slot is expected to hold 0.25, which is 0.5 squared, so eight slots sum to 2.
    FillSlidingWindow(window, 0.5, 8);
    EXPECT_EQ(Ring(window), std::vector<float>(8, 0.25f));
    EXPECT_DOUBLE_EQ(window.sum, 0.25 * 8);
    // Three slots now hold 1.0, which is 1.0 squared, and five keep 0.25, so the sum is 5 × 0.25 +
    // 3 = 4.25.
    FillSlidingWindow(window, 1.0, 3);
    EXPECT_DOUBLE_EQ(window.sum, 0.25 * 5 + 3);

    struct Case {
        double length;
        int slots;
    };
    // Lengths become slot counts. 0.4 × 44100 gives 17640, and fractions round down, so 7.9 gives
    // 7. Anything under one slot, including zero, negative and NaN, still gives one slot.
    const Case cases[] = {{0.4 * 44100, 17640}, {0.3, 1}, {0, 1}, {-5, 1}, {NAN, 1}, {7.9, 7}};
    for (const Case& c : cases) {
        MSlidingWindow w;
        InitSlidingWindow(w, c.length);
        EXPECT_EQ(w.GetLength(), c.slots) << c.length;
    }
    // An unchanged length keeps what the window holds.
    SetSlidingWindowLength(window, 8.5);
    EXPECT_DOUBLE_EQ(window.sum, 0.25 * 5 + 3);
    // A different slot count empties the ring: the sum becomes 0 and all four new slots are zero.
    SetSlidingWindowLength(window, 4);
    EXPECT_EQ(window.sum, 0);
    EXPECT_EQ(Ring(window), std::vector<float>(4, 0.0f));
}

TEST(SlidingWindowMaximum, FollowsTheExampleAndABruteForceReference)
{
    MSlidingMaximum maximum;
    SetSlidingMaximumLength(maximum, 3);
    std::vector<float> got;
    for (float v : {1.0f, 5.0f, 2.0f, 2.0f, 1.0f, 0.0f})
        got.push_back(PushSlidingMaximum(maximum, v));
    // With three slots the maxima run max(1)=1, max(1,5)=5, max(1,5,2)=5, max(5,2,2)=5,
    // max(2,2,1)=2 and max(2,1,0)=2.
    EXPECT_EQ(got, (std::vector<float>{1, 5, 5, 5, 2, 2}));

    // Random data, repeated values and several lengths against a plain scan.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> values(-5, 5);
    for (int length : {1, 2, 5, 17}) {
        MSlidingMaximum m;
        SetSlidingMaximumLength(m, length);
        std::deque<float> last;
        for (int i = 0; i < 2000; ++i) {
            const float v = static_cast<float>(values(random));
            last.push_back(v);
            // The deque trimmed to the window length is the reference window, and its max_element
            // is the expected answer.
            if (static_cast<int>(last.size()) > length)
                last.pop_front();
            ASSERT_EQ(PushSlidingMaximum(m, v), *std::max_element(last.begin(), last.end()))
                << "length " << length << " at " << i;
        }
    }
}

TEST(StereoWidthValue, MonoSideAndOneSilentChannel)
{
    const int n = 512;
    std::vector<float> left(n), right(n), silent(n, 0.0f), tiny(n, 0.00001f);
    for (int i = 0; i < n; ++i)
        left[i] = right[i] = static_cast<float>(0.5 * std::sin(i * 0.05));
    struct Case {
        const char* name;
        const float* l;
        std::vector<float> r;
        double value;
    };
    std::vector<float> inverted(n);
    for (int i = 0; i < n; ++i)
        inverted[i] = -left[i];
    // Expected widths: identical channels give 0, opposite polarity gives 1 and one silent channel
    // gives 0.75. Both channels at 0.00001, below 0.0001, give 0.
    const Case cases[] = {{"identical", left.data(), right, 0.0},
                          {"opposite polarity", left.data(), inverted, 1.0},
                          {"one silent", left.data(), silent, 0.75},
                          {"below 0.0001", tiny.data(), tiny, 0.0}};
    // Both paths must give the same answers, so the K-weighting filter is initialised at 48000 Hz
    // for every case.
    for (bool prefiltering : {false, true}) {
        for (const Case& c : cases) {
            MStereoWidthMeasure measure;
            measure.prefiltering = prefiltering;
            InitKWeightingFilter(measure.kWeighting, 48000);
            const float* channels[2] = {c.l, c.r.data()};
            EXPECT_NEAR(ComputeStereoWidthValue(measure, channels, n, 2), c.value, 1e-6) << c.name;
        }
    }
    MStereoWidthMeasure measure;
    const float* one[1] = {left.data()};
    // A single channel has no width, and the expected result is -1.
    EXPECT_EQ(ComputeStereoWidthValue(measure, one, n, 1), -1);
}
