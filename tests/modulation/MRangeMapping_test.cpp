#include "modulation/MModulationTargets.h"
#include "modulation/MModulatorBlock.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The range map that modulators, multiparameters and MIDI controller
// assignments share, against values worked out by hand.
TEST(RangeMappingTable, MapsTheDrivingSignalThroughEachRangeMode)
{
    struct Case {
        const char* what;
        double value, maxValue, range;
        uint32_t mode;
        bool invert;
        double s;
        double expected;
    };
    const Case cases[] = {
        {"up and down, centred, top", 0.5, 1, 1, RangeUpAndDown, false, 1, 1.0},
        {"up and down near the top keeps inside", 0.9, 1, 1, RangeUpAndDown, false, 1, 1.0},
        {"up and down near the top, inverted", 0.9, 1, 1, RangeUpAndDown, true, 1, 0.8},
        {"up and down, half range", 0.5, 1, 0.5, RangeUpAndDown, false, -1, 0.25},
        {"full range pushes the centre inwards", 0.9, 1, 0.5, RangeFull, false, -1, 0.5},
        {"full range, top", 0.9, 1, 0.5, RangeFull, false, 1, 1.0},
        {"up only from the bottom of the signal", 0.3, 1, 0.5, RangeUpOnly, false, -1, 0.3},
        {"up only, top is capped at 1", 0.7, 1, 0.5, RangeUpOnly, false, 1, 1.0},
        {"down only, top of the signal", 0.7, 1, 0.5, RangeDownOnly, false, 1, 0.2},
        {"down only, capped at 0", 0.3, 1, 0.5, RangeDownOnly, false, 1, 0.0},
        {"interval, middle", 0.2, 0.6, 1, RangeInterval, false, 0, 0.4},
        {"interval, falling", 0.8, 0.2, 1, RangeInterval, false, 1, 0.2},
        {"interval, inverted", 0.2, 0.6, 1, RangeInterval, true, 1, 0.2},
        {"an unknown mode holds the value", 0.3, 1, 1, 7, false, 1, 0.3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(ParameterCurveMap(c.s, c.value, c.maxValue, c.range, c.mode, c.invert), c.expected, 1e-12);
    }
}

// The random modulator's values are a fixed hash of the position: the same
// position always gives the same value, in 0 .. 1.
TEST(RangeMappingTable, RandomModulatorCurve)
{
    struct Case {
        int64_t k;
        double expected;
    };
    // Worked out with Python's integers: h = k x 0x7f902c850237d73d mod 2^64,
    // ((h >> 37) ^ (h >> 19) ^ h) & 0xffff.
    const Case cases[] = {
        {0, 0.0}, {1, 63007 / 65535.0}, {2, 60479 / 65535.0}, {-1, 2529 / 65535.0}, {1000, 48176 / 65535.0}};
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(ModulatorRandomValue(c.k), c.expected);
    }
    // Steps hold r(k) over the whole unit; smooth with S = 0 is the line
    // from r(k + 1) to r(k + 2).
    EXPECT_DOUBLE_EQ(ModulatorRandomCurve(5.7, 1.0, true), ModulatorRandomValue(5));
    EXPECT_NEAR(ModulatorRandomCurve(5.25, 0.0, false),
                ModulatorRandomValue(6) + 0.25 * (ModulatorRandomValue(7) - ModulatorRandomValue(6)), 1e-12);
    // Catmull-Rom passes through r(k + 1) at t = 0.
    EXPECT_NEAR(ModulatorRandomCurve(5.0, 1.0, false), ModulatorRandomValue(6), 1e-12);
    // Steps with smoothness 0.03 quantise to two levels (N = 3).
    const double q = ModulatorRandomCurve(9.5, 0.03, true);
    EXPECT_TRUE(q == 0.0 || q == 0.5 || q == 1.0) << q;
}

TEST(RangeMappingTable, FollowerLevelMapping)
{
    struct Case {
        const char* what;
        double level;
        uint32_t mode;
        double minimum, maximum;
        double expected;
    };
    const double lo = std::pow(10.0, -40.0 / 20.0);
    const double hi = 1.0;
    const Case cases[] = {
        {"linear, bottom", lo, 0, -40, 0, 0.0},
        {"linear, middle", (lo + hi) / 2, 0, -40, 0, 0.5},
        {"squared, quarter", lo + (hi - lo) / 4, 1, -40, 0, 0.5},
        {"logarithmic, -20 dB", 0.1, 2, -40, 0, 0.5},
        {"logarithmic above the top is clamped", 2.0, 2, -40, 0, 1.0},
        {"a top not above the bottom is the bottom + 1 dB", std::pow(10.0, -39.5 / 20.0), 2, -40, -50, 0.5},
        {"direct", 0.0, 3, -40, 0, lo / (hi + lo)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(MapFollowerLevel(c.level, c.mode, c.minimum, c.maximum), c.expected, 1e-9);
    }
}

}  // namespace
