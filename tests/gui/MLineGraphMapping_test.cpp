// The line graphs' value-to-pixel mapping, and its answer for empty ranges
// and rectangles.

#include <cmath>

#include <gtest/gtest.h>

#include "gui/MLineGraphMapping.h"

namespace {

TEST(LineGraphMapping, MapsTheRangeOntoTheRectangleYUpward)
{
    // The x range of 2 spans the 100 pixels from 10 to 110, 50 per unit. The y range 0..10 spans
    // the 50 pixels from 70 up to 20, giving scale -5, so 10 maps to 70 - 50 = 20.
    const MLineGraphMapping m = MComputeLineGraphMapping({10, 20, 110, 70}, -1.0, 1.0, 0.0, 10.0);
    EXPECT_DOUBLE_EQ(m.ToPixelX(-1.0), 10.0);
    EXPECT_DOUBLE_EQ(m.ToPixelX(1.0), 110.0);
    EXPECT_DOUBLE_EQ(m.ToPixelX(0.0), 60.0);
    EXPECT_DOUBLE_EQ(m.ToPixelY(0.0), 70.0) << "the lowest value at the bottom";
    EXPECT_DOUBLE_EQ(m.ToPixelY(10.0), 20.0);
    EXPECT_DOUBLE_EQ(m.yScale, -5.0);
    // Mapping to pixels and back returns the value, so the inverse scales match the scales.
    EXPECT_DOUBLE_EQ(m.ToValueX(m.ToPixelX(0.25)), 0.25);
    EXPECT_DOUBLE_EQ(m.ToValueY(m.ToPixelY(7.5)), 7.5);
    EXPECT_EQ(m.xFactor, 1.0);
    EXPECT_EQ(m.yTo, 1.0);
}

TEST(LineGraphMapping, AnEmptyRangeOrRectangleGivesScaleZero)
{
    struct Case {
        const char* what;
        MRectT<int> pixels;
        double minX, maxX, minY, maxY;
        bool xZero, yZero;
    };
    const Case cases[] = {
        {"empty x range", {0, 0, 100, 50}, 3.0, 3.0, 0.0, 1.0, true, false},
        {"empty y range", {0, 0, 100, 50}, 0.0, 1.0, -2.0, -2.0, false, true},
        {"zero-width rectangle", {40, 0, 40, 50}, 0.0, 1.0, 0.0, 1.0, true, false},
        {"zero-height rectangle", {0, 9, 100, 9}, 0.0, 1.0, 0.0, 1.0, false, true},
        {"infinite range", {0, 0, 100, 50}, -INFINITY, INFINITY, 0.0, 1.0, true, false},
        {"range not a number", {0, 0, 100, 50}, 0.0, 1.0, NAN, 1.0, false, true},
    };
    for (const Case& c : cases) {
        const MLineGraphMapping m = MComputeLineGraphMapping(c.pixels, c.minX, c.maxX, c.minY, c.maxY);
        // Every scale and inverse scale stays finite, even for empty, infinite or NaN ranges.
        for (double v : {m.xScale, m.xInverseScale, m.yScale, m.yInverseScale})
            EXPECT_TRUE(std::isfinite(v)) << c.what;
        EXPECT_EQ(m.xScale == 0.0 && m.xInverseScale == 0.0, c.xZero) << c.what;
        EXPECT_EQ(m.yScale == 0.0 && m.yInverseScale == 0.0, c.yZero) << c.what;
        // With a zero x scale, any finite value lands on the rectangle's left edge. The probe is
        // 3.0 for the empty range and 0.5 otherwise, and the infinite case is skipped.
        if (c.xZero && std::isfinite(c.minX)) {
            EXPECT_DOUBLE_EQ(m.ToPixelX(c.maxX == c.minX ? 3.0 : 0.5), double(c.pixels.x1)) << c.what;
        }
    }
}

}  // namespace
