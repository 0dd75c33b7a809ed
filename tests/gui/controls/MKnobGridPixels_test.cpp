// The knob grid's headless repaint shows exactly what painting the same tree
// control by control into one bare bitmap shows: the renderer's cached
// bitmaps and copies change no pixel, and the benchmark's reference paints
// the same picture (every knob in its place, texts included).

#include <gtest/gtest.h>

#include "graphics/MBitmap.h"
#include "graphics/MDrawerToMBitmap.h"
#include "tests/support/gui/KnobGridWindow.h"

namespace {

TEST(KnobGridPixels, HeadlessRepaintEqualsTheBarePaint)
{
    gui_test::KnobGridWindow grid;
    grid.window.Invalidate();
    grid.Tick();
    grid.Paint();
    MBitmap shot;
    ASSERT_TRUE(grid.test.system.GetScreenShot(&grid.window, shot));
    MBitmap bare;
    bare.SetSize(grid.window.GetCurrentSize());
    MDrawerToMBitmap drawer(&bare);
    gui_test::PaintTreeBare(&grid.window, drawer);
    ASSERT_EQ(shot.GetSize(), bare.GetSize());
    int32_t differing = 0, dark = 0;
    for (int32_t y = 0; y < bare.GetHeight(); ++y)
        for (int32_t x = 0; x < bare.GetWidth(); ++x) {
            const MColor expected = bare.GetPixel(x, y);
            differing += shot.GetPixel(x, y) != MColor{expected.red, expected.green, expected.blue, 255};
            dark += expected.red < 128;
        }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(dark, 300 * 10) << "every knob shows its texts";
}

}  // namespace
