#include "modulation/MModulationProcessing.h"

#include "modulation/MMultiParameter.h"
#include "plugin/MAudioPlugin.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A multiparameter stepped in blocks of 250 samples at 1000 Hz: a quarter
// of a second per block.
TEST(MultiParameterStepTable, SwitchesTriggersAndGlides)
{
    struct Case {
        const char* what;
        uint32_t mode;
        double start;    // switch position or smoothed value
        double value;    // "Value"
        double time;     // "SwitchTime" or "Speed", seconds
        bool learning;
        std::vector<double> positions; // after each block
        bool switchingAtEnd;
    };
    const Case cases[] = {
        {"a switch moves to on over its time and stops", MultiParameterSwitch, 0, 1, 1.0, false,
         {0.25, 0.5, 0.75, 1.0, 1.0}, false},
        {"a switch to off", MultiParameterSwitch, 1, 0, 0.5, false, {0.5, 0.0, 0.0}, false},
        // A position turns at the block that would take it past the top.
        {"a trigger turns back at the top and stops at 0", MultiParameterTrigger, 0, 1, 0.5, false,
         {0.5, 1.0, 1.0, 0.5, 0.0, 0.0}, false},
        {"a glide moves by the speed towards the value", MultiParameterNormal, 0, 1, 1.0, false,
         {0.25, 0.5, 0.75, 1.0, 1.0}, false},
        {"a glide in banks mode", MultiParameterBanks, 1, 0.5, 2.0, false, {0.875, 0.75, 0.625, 0.5, 0.5}, false},
        {"speed 0 leaves the value to the value handler", MultiParameterNormal, 0, 1, 0.0, false, {0.0, 0.0}, false},
        {"a learning multiparameter drives nothing", MultiParameterSwitch, 0, 1, 1.0, true, {0.0, 0.0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MAudioPlugin plugin;
        MMultiParameter multiParameter(plugin, 0);
        multiParameter.mode = c.mode;
        multiParameter.valueRecord.value = c.value;
        multiParameter.switchTimeRecord.value = c.time;
        multiParameter.speedRecord.value = c.time;
        multiParameter.switchPosition = c.start;
        multiParameter.smoothedValue = c.start;
        multiParameter.targets.recording = c.learning;
        const bool switchMode = c.mode == MultiParameterSwitch || c.mode == MultiParameterTrigger;
        for (double expected : c.positions) {
            UpdateMultiParameterSwitch(multiParameter);
            StepMultiParameter(multiParameter, 250, 1000.0);
            EXPECT_NEAR(switchMode ? multiParameter.switchPosition : multiParameter.smoothedValue, expected, 1e-12);
        }
        EXPECT_EQ(multiParameter.switching, c.switchingAtEnd);
    }
}

// The state test before a block: a switch whose state disagrees with its
// value starts; a second start of a running switch turns it round.
TEST(MultiParameterStepTable, SwitchStateTest)
{
    MAudioPlugin plugin;
    MMultiParameter multiParameter(plugin, 0);
    multiParameter.mode = MultiParameterSwitch;
    multiParameter.valueRecord.value = 0.0;
    EXPECT_FALSE(UpdateMultiParameterSwitch(multiParameter)); // off and at 0: nothing to do
    multiParameter.valueRecord.value = 1.0;
    EXPECT_TRUE(UpdateMultiParameterSwitch(multiParameter));
    EXPECT_GT(multiParameter.switchDirection, 0);
    StepMultiParameter(multiParameter, 100, 1000.0);
    multiParameter.valueRecord.value = 0.0; // switched back while running
    EXPECT_TRUE(UpdateMultiParameterSwitch(multiParameter));
    EXPECT_LT(multiParameter.switchDirection, 0);
    multiParameter.mode = MultiParameterNormal;
    EXPECT_FALSE(UpdateMultiParameterSwitch(multiParameter));
}

}  // namespace
