/*
 * Tests how a picture is placed in a cell rectangle and then drawn there. FitPictureInCell turns a
 * picture size, a cell and placement bits into the rectangle the picture takes. DrawBitmapFitted
 * and DrawPictureFitted then copy a bitmap, or tint a mask, into that rectangle of a 12 x 12 white
 * bitmap. The pixels are checked with a small tolerance.
 */
#include <gtest/gtest.h>

#include "graphics/MAlphaMask.h"
#include "graphics/MBitmap.h"
#include "graphics/MDrawerToMBitmap.h"
#include "gui/MDrawBitmapFitted.h"
#include "gui/MDrawPictureFitted.h"
#include "gui/MPictureFit.h"

namespace {

// One placement case: a label for failure messages, the picture's size, the placement bits and the
// rectangle expected back.
struct PictureFitFitCase {
    const char* what;
    MVector2DT<int> picture;
    uint8_t placement;
    MRectT<int> placed; // in the cell (10, 20, 49, 39): 40 x 20
};

TEST(PictureFit, PicturesSitInTheirCellByThePlacementBits)
{
    // Centred, a 10 x 6 picture starts at 10 + (40 - 10) / 2 = 25 and 20 + (20 - 6) / 2 = 27. A
    // picture that is too big shrinks to fit the cell: 80 x 10 becomes 40 x 5, whose top is 20 +
    // 15 / 2 = 27.
    const PictureFitFitCase cases[] = {
        {"small, centred", {10, 6}, 0, {25, 27, 34, 32}},
        {"small, left and top", {10, 6}, 1 | 8, {10, 20, 19, 25}},
        {"small, right and bottom", {10, 6}, 2 | 16, {40, 34, 49, 39}},
        {"small, stretched across", {10, 6}, 4, {10, 27, 49, 32}},
        {"small, stretched both ways", {10, 6}, 4 | 32, {10, 20, 49, 39}},
        {"too wide: scaled, aspect kept", {80, 10}, 0, {10, 27, 49, 31}},
        {"too tall: scaled, aspect kept", {10, 40}, 1, {10, 20, 14, 39}},
        {"10 x 10: unscaled, centred both ways", {10, 10}, 0, {25, 25, 34, 34}},
        {"40 x 40: 20 x 20, centred across", {40, 40}, 0, {20, 20, 39, 39}},
    };
    for (const PictureFitFitCase& c : cases)
        EXPECT_EQ(FitPictureInCell(c.picture, {10, 20, 49, 39}, c.placement), c.placed) << c.what;
}

// Blending at full opacity may round a channel by a few steps.
bool Near(uint32_t pixel, MColor expected)
{
    const MColor actual = MColor::FromWord(pixel);
    // Each channel must be within 4 steps in either direction.
    auto close = [](int a, int b) { return a - b <= 4 && b - a <= 4; };
    return close(actual.red, expected.red) && close(actual.green, expected.green) &&
           close(actual.blue, expected.blue) && close(actual.alpha, expected.alpha);
}

TEST(PictureFit, FittedPicturesAreCopiedAtTheirSizeAndStretchedOtherwise)
{
    MBitmap target(MVector2DT<int>{12, 12});
    target.Fill({255, 255, 255, 255});
    MDrawerToMBitmap drawer(&target);
    drawer.SetClipRect({0, 0, 11, 11});
    MBitmap red(MVector2DT<int>{2, 2});
    red.Fill({255, 0, 0, 255});
    // A 2 x 2 bitmap fits the 6 x 6 cell, so it stays 2 x 2 and is centred at (2, 2)-(3, 3). Pixel
    // (1, 1) therefore stays white.
    DrawBitmapFitted(drawer, red, {0, 0, 5, 5}, {0, 0, 1, 1}, 0, 255, false);
    EXPECT_TRUE(Near(target.GetRow(2)[2], MColor(255, 0, 0, 255)));
    EXPECT_TRUE(Near(target.GetRow(1)[1], MColor(255, 255, 255, 255)));
    // Bits 4 and 32 stretch the bitmap over the whole cell (6, 0)-(11, 5), so both of its corners
    // turn red.
    DrawBitmapFitted(drawer, red, {6, 0, 11, 5}, {0, 0, 1, 1}, 4 | 32, 255, false);
    EXPECT_TRUE(Near(target.GetRow(0)[6], MColor(255, 0, 0, 255)));
    EXPECT_TRUE(Near(target.GetRow(5)[11], MColor(255, 0, 0, 255)));

    MAlphaMask mask;
    mask.SetSize({2, 2});
    mask.Fill(255);
    // The full-coverage mask is stretched over the bottom half and painted in the given blue.
    DrawPictureFitted(drawer, mask, {0, 6, 11, 11}, {0, 0, 1, 1}, 4 | 32, MColor(0, 0, 255, 255), false);
    EXPECT_TRUE(Near(target.GetRow(6)[0], MColor(0, 0, 255, 255)));
    EXPECT_TRUE(Near(target.GetRow(11)[11], MColor(0, 0, 255, 255)));
}

}  // namespace
