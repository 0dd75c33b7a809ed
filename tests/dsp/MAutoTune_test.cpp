#include "dsp/MAutoTune.h"

#include <gtest/gtest.h>

namespace {

AutoTuneState WithClasses(std::initializer_list<int> classes, double speed = 0.5, double depth = 0.5)
{
    AutoTuneState state;
    for (int c : classes)
        state.pitchClasses[c] = true;
    state.speed = speed;
    state.depth = depth;
    state.sampleRate = 48000;
    UpdateSmoothingCoefficients(state);
    return state;
}

} // namespace

TEST(AutoTuner, QuantizesToTheNearestEnabledClass)
{
    struct Case {
        std::initializer_list<int> classes;
        double x;
        int note;
    };
    const Case cases[] = {
        // Candidates alternate around the rounded note, starting on x's side.
        {{0}, 61.4, 60},       {{0}, 65.6, 60},       {{0}, 66.4, 72},  {{0}, 60.0, 60},
        {{0, 4, 7}, 62.4, 64}, {{0, 4, 7}, 61.9, 60}, {{0, 4, 7}, 69.5, 72}, {{}, 61.0, -1},
        {{0}, -0.6, -1},       {{0}, 5.9, 0},         {{0}, 6.0, 0},    {{0}, 6.1, 12},
        // Below note 0 there is nothing to pull towards.
        {{11}, 0.2, -1},
    };
    for (const Case& c : cases) {
        const AutoTuneState state = WithClasses(c.classes);
        EXPECT_EQ(QuantizeNote(state, c.x), c.note) << c.x;
    }
}

TEST(AutoTuner, StepsEngageTheCorrectionAtTheSpeedAndDepth)
{
    // Nothing enabled: the input passes and there is no target.
    AutoTuneState none = WithClasses({});
    AutoTuneStep(none, 512, 61.3);
    EXPECT_EQ(none.outputNote, 61.3);
    EXPECT_EQ(none.targetNote, -1);

    // Speed 1, depth 1: the first block returns the input, every later one
    // the target.
    AutoTuneState full = WithClasses({0}, 1, 1);
    EXPECT_EQ(full.smoothingTime, 0);
    AutoTuneStep(full, 512, 60.4);
    EXPECT_DOUBLE_EQ(full.outputNote, 60.4);
    EXPECT_EQ(full.gain, 1);
    for (double x : {60.4, 59.8, 60.2}) {
        AutoTuneStep(full, 512, x);
        EXPECT_NEAR(full.outputNote, 60, 1e-12) << x;
    }
    // A change of target resets the gain: the first block after it passes.
    AutoTuneStep(full, 512, 71.7);
    EXPECT_EQ(full.targetNote, 72);
    EXPECT_DOUBLE_EQ(full.outputNote, 71.7);

    // Slower settings approach the target gradually and never overshoot.
    AutoTuneState slow = WithClasses({0}, 0.9, 0.9);
    double previous = 60.5;
    for (int block = 0; block < 200; ++block) {
        AutoTuneStep(slow, 256, 60.5);
        EXPECT_LE(slow.outputNote, previous + 1e-12);
        EXPECT_GE(slow.outputNote, 60.0 - 1e-12);
        previous = slow.outputNote;
    }
    EXPECT_LT(previous, 60.05);
    EXPECT_NEAR(slow.gainRamp, 1 / (0.1 * 0.1 * 0.1 * 0.1 * 48000 + 1), 1e-12);
}
