// A knob's change in a window of 300 controls reaches the window system as
// one native invalidation per tick, of the knob's own rectangle.

#include <gtest/gtest.h>

#include "tests/support/gui/KnobGridWindow.h"

namespace {

TEST(ValueKnobRepaint, OneNativeInvalidationPerTickOfTheKnobAlone)
{
    gui_test::KnobGridWindow grid;
    MKnob* knob = grid.knobs[137]; // column 17, row 6
    const int32_t before = grid.Invalidations();
    knob->StepValue(4);
    knob->StepValue(4); // twice in one tick
    EXPECT_EQ(grid.Invalidations(), before); // nothing before the tick
    grid.Tick();
    EXPECT_EQ(grid.Invalidations(), before + 1);
    const MRectT<int> dirty = grid.test.system.GetInvalidRect(&grid.window);
    EXPECT_GE(dirty.x1, 17 * 50);
    EXPECT_LE(dirty.x2, 17 * 50 + 48);
    EXPECT_GE(dirty.y1, 6 * 46);
    EXPECT_LE(dirty.y2, 6 * 46 + 44);
    grid.Tick(); // nothing new
    EXPECT_EQ(grid.Invalidations(), before + 1);
    grid.Paint();
    EXPECT_TRUE(grid.test.system.GetInvalidRect(&grid.window).IsEmpty());
}

} // namespace
