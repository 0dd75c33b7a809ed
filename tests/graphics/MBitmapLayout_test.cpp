/*
 * Checks the bitmap layout routines by driving them into a LoggingDrawer and comparing its log
 * with tables of expected calls. The tests cover how a fill mode picks the blit, how a nine-part
 * layout cuts source and target into corners, edges and centre, how gradients step their colours
 * by row or column, and which primitives make up each frame shape. Expected lines use DrawerTest's
 * text forms, so a rectangle reads x1,y1,x2,y2 and a colour reads as hex red, green, blue, alpha.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DrawerTestSupport.h"
#include "core/MException.h"
#include "graphics/MBitmap.h"
#include "graphics/MBitmapLayout.h"

namespace {

using DrawerTest::LoggingDrawer;
using Log = std::vector<std::string>;

TEST(BitmapLayoutFill, EachFillModeItsOperation)
{
    struct Case {
        int32_t fill;
        const char* call;
    };
    // Fills 0 to 3 each give one blit, passing through target, source area, alpha and operation;
    // fills 4 and 7 draw nothing.
    const Case cases[] = {
        {0, "StretchBlt 0,0,9,9 1,1,4,4 9 Add"},
        {1, "StretchBltV 0,0,9,9 1,1,4,4 9 Add"},
        {2, "StretchBltH 0,0,9,9 1,1,4,4 9 Add"},
        {3, "PatBlt 0,0,9,9 1,1,4,4 9 Add"},
        {4, nullptr},
        {7, nullptr},
        {0x103, "PatBlt 0,0,9,9 1,1,4,4 9 Add"},  // the low byte decides
    };
    const MBitmap bitmap({8, 8});
    for (const Case& c : cases) {
        LoggingDrawer drawer(50, 50);
        DrawBitmapWithFill(drawer, {0, 0, 9, 9}, bitmap, {1, 1, 4, 4}, MBitmapFill(c.fill), 9, MColorOp::Add);
        EXPECT_EQ(drawer.log, c.call ? Log{c.call} : Log{}) << c.fill;
    }
    LoggingDrawer drawer(50, 50);
    // Fill 8 throws when there is a bitmap. With the empty bitmap below, the same call returns
    // without throwing and logs nothing, so emptiness is checked before the fill mode.
    EXPECT_THROW(DrawBitmapWithFill(drawer, {0, 0, 9, 9}, bitmap, {1, 1, 4, 4}, MBitmapFill(8), 9, MColorOp::Add),
                 MException);
    const MBitmap empty;
    DrawBitmapWithFill(drawer, {0, 0, 9, 9}, empty, {1, 1, 4, 4}, MBitmapFill(8), 9, MColorOp::Add);
    EXPECT_TRUE(drawer.log.empty());
}

TEST(BitmapLayoutNineParts, SameSizeIsOneBlitAndCornersAreFixed)
{
    const MBitmap bitmap({40, 40});
    LoggingDrawer same(100, 100);
    // The 20 x 10 target matches the 20 x 10 source, so the fill modes and corners play no part
    // and one BitBlt copies from the source's top-left.
    ProcessBitmapLayout(same, {10, 10, 29, 19}, bitmap, {0, 0, 19, 9}, {3, 3}, MBitmapFill::Pattern,
                        MBitmapFill::Stretch, MBitmapFill::Stretch, 200, MColorOp::Alphablend);
    EXPECT_EQ(same.log, Log{"BitBlt 10,10,29,19 0,0 200 Alphablend"});

    LoggingDrawer centre(100, 100);
    // With zero corners the whole target is centre and is tiled with the centre fill.
    ProcessBitmapLayout(centre, {0, 0, 49, 29}, bitmap, {2, 2, 11, 11}, {0, 0}, MBitmapFill::Pattern,
                        MBitmapFill::Stretch, MBitmapFill::Stretch, 255, MColorOp::Copy);
    EXPECT_EQ(centre.log, Log{"PatBlt 0,0,49,29 2,2,11,11 255 Copy"});

    LoggingDrawer nine(100, 100);
    // Target 50 x 30, source 10 x 10, corners 2 wide and 3 tall. Target corners span columns 0-1
    // and 48-49, rows 0-2 and 27-29; source corners span columns 0-1 and 8-9, rows 0-2 and 7-9.
    // Edges and centre take what lies between.
    ProcessBitmapLayout(nine, {0, 0, 49, 29}, bitmap, {0, 0, 9, 9}, {2, 3}, MBitmapFill::Pattern,
                        MBitmapFill::HPattern, MBitmapFill::VPattern, 255, MColorOp::Copy);
    const Log expected = {
        "StretchBltV 2,0,47,2 2,0,7,2 255 Copy",      // top edge, hfill
        "StretchBltV 2,27,47,29 2,7,7,9 255 Copy",    // bottom edge
        "BitBlt 0,0,1,2 0,0 255 Copy",                // corners
        "BitBlt 0,27,1,29 0,7 255 Copy",
        "BitBlt 48,0,49,2 8,0 255 Copy",
        "BitBlt 48,27,49,29 8,7 255 Copy",
        "StretchBltH 0,3,1,26 0,3,1,6 255 Copy",      // left edge, vfill
        "StretchBltH 48,3,49,26 8,3,9,6 255 Copy",    // right edge
        "PatBlt 2,3,47,26 2,3,7,6 255 Copy",          // centre
    };
    EXPECT_EQ(nine.log, expected);
}

TEST(BitmapLayoutGradient, ColumnsAndRows)
{
    LoggingDrawer oneRow(100, 100);
    // A single row takes only the first colour, and a full channel of 255 comes out as FE, as it
    // does in every case below.
    PaintLinearGradient(oneRow, {0, 5, 3, 5}, MColor(255, 0, 0, 255), MColor(0, 0, 255, 255), 2, MColorOp::Copy);
    EXPECT_EQ(oneRow.log, Log{"FillRectangle 0,5,3,5 #FE0000FE Copy"});

    LoggingDrawer columns(100, 100);
    // Kind 1 fills one column at a time, and the three columns get 00, 7E and FE.
    PaintLinearGradient(columns, {0, 0, 2, 9}, MColor(0, 0, 0, 0), MColor(255, 255, 255, 255), 1, MColorOp::Add);
    EXPECT_EQ(columns.log, (Log{"FillRectangle 0,0,0,9 #00000000 Add", "FillRectangle 1,0,1,9 #7E7E7E7E Add",
                                "FillRectangle 2,0,2,9 #FEFEFEFE Add"}));

    // Clipped to the lower half: the colours still start at the top.
    LoggingDrawer clipped(100, 100);
    // Setting the clip logs a line, so the log is cleared before the call under test.
    clipped.SetClipRect({0, 254, 99, 99999});
    clipped.log.clear();
    // The rectangle covers rows 0 to 255 and the clip starts at 254, so only the last two rows are
    // drawn. They get FD and FE, the colours they would have in the unclipped gradient.
    PaintLinearGradient(clipped, {0, 0, 3, 255}, MColor(0, 0, 0, 0), MColor(255, 255, 255, 255), 2, MColorOp::Add);
    EXPECT_EQ(clipped.log, (Log{"FillRectangle 0,254,3,254 #FDFDFDFD Add", "FillRectangle 0,255,3,255 #FEFEFEFE Add"}));

    LoggingDrawer empty(100, 100);
    // x1 above x2 makes an empty rectangle, and kind 8 is not among the kinds tested; neither call
    // draws or throws.
    PaintLinearGradient(empty, {5, 0, 4, 9}, MColor(), MColor(), 1, MColorOp::Add);
    FillRectangleGradientByKind(empty, {0, 0, 9, 9}, MColor(), MColor(), 8, MColorOp::Add);
    EXPECT_TRUE(empty.log.empty());
}

TEST(BitmapLayoutGradient, KindsAndMirroring)
{
    const MColor a(255, 0, 0, 255), b(0, 0, 255, 255);
    struct Case {
        int32_t kind;
        Log expected;
    };
    // On a 2 x 2 rectangle, kind 0 runs from the first colour to the second down the rows and kind
    // 1 runs the reverse. Kind 5 runs across the columns from the second colour to the first.
    const Case cases[] = {
        {0, {"FillRectangle 0,0,1,0 #FE0000FE Add", "FillRectangle 0,1,1,1 #0000FEFE Add"}},
        {1, {"FillRectangle 0,0,1,0 #0000FEFE Add", "FillRectangle 0,1,1,1 #FE0000FE Add"}},
        {5, {"FillRectangle 0,0,0,1 #0000FEFE Add", "FillRectangle 1,0,1,1 #FE0000FE Add"}},
        // Mirrored: cut at (0 + 1) / 2 = 0; each half of one line starts
        // with its first colour: the edge colour above, the middle one below.
        {2, {"FillRectangle 0,0,1,0 #FE0000FE Add", "FillRectangle 0,1,1,1 #0000FEFE Add"}},
        {7, {"FillRectangle 0,0,0,1 #0000FEFE Add", "FillRectangle 1,0,1,1 #FE0000FE Add"}},
    };
    for (const Case& c : cases) {
        LoggingDrawer drawer(100, 100);
        FillRectangleGradientByKind(drawer, {0, 0, 1, 1}, a, b, c.kind, MColorOp::Add);
        EXPECT_EQ(drawer.log, c.expected) << c.kind;
    }
}

// Builds a 10 x 10 frame at 0,0,9,9 with the border drawn by Copy and the fill by Add; the second
// fill colour equals the first, so the fill is one flat colour.
MFrameStyle Frame(int32_t shape, int32_t width, int32_t corner, uint8_t borderAlpha, uint8_t fillAlpha)
{
    MFrameStyle frame;
    frame.rect = {0, 0, 9, 9};
    frame.borderOp = MColorOp::Copy;
    frame.fillOp = MColorOp::Add;
    frame.borderColor = MColor(1, 1, 1, borderAlpha);
    frame.fillColor = MColor(2, 2, 2, fillAlpha);
    frame.fillColor2 = frame.fillColor;
    frame.borderWidth = width;
    frame.cornerSize = corner;
    frame.shape = shape;
    return frame;
}

TEST(BitmapLayoutFrame, Shapes)
{
    struct Case {
        const char* name;
        MFrameStyle frame;
        Log expected;
    };
    // Both alphas 0 give no calls, and fill alpha 0 leaves only the border. A thin plain border is
    // one Rectangle with the fill inset by its width; a wider one is four bands, left and right at
    // full height, top and bottom between them. Shape 4 draws nothing. Shape 2 cuts each corner by
    // the corner size, and its outline repeats the first point to close. Shape 1 fills a radius-2
    // circle clipped to each 2 x 2 corner before the bands.
    const Case cases[] = {
        {"nothing", Frame(0, 1, 3, 0, 0), {}},
        {"plain thin", Frame(0, 1, 0, 255, 255),
         {"FillRectangle 1,1,8,8 #020202FF Add", "Rectangle 0,0,9,9 #010101FF Copy"}},
        {"plain wide", Frame(0, 2, 0, 255, 0),
         {"FillRectangle 0,0,1,9 #010101FF Copy", "FillRectangle 8,0,9,9 #010101FF Copy",
          "FillRectangle 2,0,7,1 #010101FF Copy", "FillRectangle 2,8,7,9 #010101FF Copy"}},
        {"rounded", Frame(0, 2, 3, 255, 255),
         {"FillRoundRectangle 0,0,9,9 3 #020202FF Add", "RoundRectangle 0,0,9,9 3 #010101FF Copy"}},
        {"no such shape", Frame(4, 1, 2, 255, 255), {}},
        {"bevelled", Frame(3, 3, 0, 255, 0),
         {"FillRectangle 2,0,7,0 #010101FF Copy", "FillRectangle 2,9,7,9 #010101FF Copy",
          "FillRectangle 1,1,8,1 #010101FF Copy", "FillRectangle 1,8,8,8 #010101FF Copy",
          "FillRectangle 0,2,9,2 #010101FF Copy", "FillRectangle 0,7,9,7 #010101FF Copy",
          "FillRectangle 0,3,2,6 #010101FF Copy", "FillRectangle 7,3,9,6 #010101FF Copy"}},
        {"chamfered thin", Frame(2, 1, 2, 255, 255),
         {"FillPolygon [0,2 0,7 2,9 7,9 9,7 9,2 7,0 2,0] #020202FF Add 0,0",
          "PolyLine [0,2 0,7 2,9 7,9 9,7 9,2 7,0 2,0 0,2] #010101FF Copy 0,0"}},
        {"round corners", Frame(1, 2, 0, 255, 0),
         {"SetClipRect 0,0,1,1", "FillCircle 2,2 2 #010101FF Copy", "SetClipRect 0,8,1,9",
          "FillCircle 2,7 2 #010101FF Copy", "SetClipRect 8,8,9,9", "FillCircle 7,7 2 #010101FF Copy",
          "SetClipRect 8,0,9,1", "FillCircle 7,2 2 #010101FF Copy", "SetClipRect 0,0,99,99",
          "FillRectangle 0,2,1,7 #010101FF Copy", "FillRectangle 8,2,9,7 #010101FF Copy",
          "FillRectangle 2,0,7,1 #010101FF Copy", "FillRectangle 2,8,7,9 #010101FF Copy"}},
    };
    // A fresh drawer per case keeps only that frame's calls in each log; the clip that shape 1
    // restores, 0,0,99,99, is the 100 x 100 drawer's initial clip.
    for (const Case& c : cases) {
        LoggingDrawer drawer(100, 100);
        PaintFrame(drawer, c.frame);
        EXPECT_EQ(drawer.log, c.expected) << c.name;
    }
}

}  // namespace
