// The waveform canvas over a bitmap: closed-form pixels of its anti-aliased
// lines (colour blended by alpha and coverage, the written alpha scaled by
// the coverage), the clip, the pen and the alpha that a crossing keeps.

#include <gtest/gtest.h>

#include "graphics/MBitmap.h"
#include "gui/graphs/MBitmapWaveformCanvas.h"

namespace {

const MColor kCanvasBackground{255, 255, 255, 0};

MBitmap MakeCanvasBitmap(int width, int height)
{
    MBitmap bitmap({width, height});
    bitmap.Fill(kCanvasBackground);
    return bitmap;
}

} // namespace

TEST(BitmapWaveformCanvas, HorizontalLineBlendsByColourAlphaAndWritesScaledAlpha)
{
    struct Case {
        MWaveformColor colour;
        uint8_t written;
        MColor expected;
    };
    // weight = (alpha + 1) x 255 >> 8; channel = (c x w + d x (255 - w)) >> 8
    // over white; alpha byte = (written + 1) x 255 >> 8.
    const Case cases[] = {
        {{200, 0, 0, 255}, 0xF0, {199, 0, 0, 240}},
        {{200, 0, 0, 127}, 0xF0, {226, 127, 127, 240}},
        {{0, 100, 0, 255}, 0x80, {0, 99, 0, 128}},
    };
    for (const Case& c : cases) {
        MBitmap bitmap = MakeCanvasBitmap(10, 5);
        MBitmapWaveformCanvas canvas(bitmap);
        canvas.Line(1, 2, 8, 2, c.colour, c.written);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 10; ++x) {
                const MColor expected = (y == 2 && x >= 1 && x <= 8) ? c.expected : kCanvasBackground;
                EXPECT_EQ(bitmap.GetPixel(x, y), expected) << x << "," << y << " alpha " << int(c.colour.alpha);
            }
    }
}

TEST(BitmapWaveformCanvas, SlopedLineSplitsCoverageBetweenTwoPixelsPerColumn)
{
    MBitmap bitmap = MakeCanvasBitmap(12, 8);
    MBitmapWaveformCanvas canvas(bitmap);
    canvas.Line(0, 1, 9, 5, {0, 0, 0, 255}, 0xF0);
    for (int x = 0; x < 12; ++x) {
        int sum = 0, inked = 0;
        for (int y = 0; y < 8; ++y) {
            const MColor p = bitmap.GetPixel(x, y);
            sum += p.alpha;
            inked += p.alpha != 0;
            // Black over white at weight w = coverage: every channel is
            // about 255 - w, and the alpha byte (0xF0 + 1) x w >> 8.
            EXPECT_EQ(p.red, p.green);
            EXPECT_NEAR((255 - p.red) * 241 / 256, p.alpha, 2) << x << "," << y;
        }
        if (x <= 9) {
            // Coverages c and 255 - c give alpha bytes summing to 239 or 240.
            EXPECT_GE(sum, 239) << x;
            EXPECT_LE(sum, 240) << x;
            EXPECT_LE(inked, 2) << x;
        } else {
            EXPECT_EQ(sum, 0) << x;
        }
    }
    EXPECT_EQ(bitmap.GetPixel(0, 1).alpha, 240);
    EXPECT_EQ(bitmap.GetPixel(9, 5).alpha, 240);
}

TEST(BitmapWaveformCanvas, CrossingLineKeepsTheStrongerAlpha)
{
    MBitmap bitmap = MakeCanvasBitmap(12, 8);
    MBitmapWaveformCanvas canvas(bitmap);
    canvas.Line(0, 3, 11, 3, {0, 0, 0, 255}, 0xF0);
    canvas.Line(0, 0, 11, 7, {0, 0, 0, 255}, 0xF0);
    for (int x = 0; x < 12; ++x)
        EXPECT_EQ(bitmap.GetPixel(x, 3).alpha, 240) << x;
}

TEST(BitmapWaveformCanvas, ClipPenAndSoftenAreTheBitmaps)
{
    MBitmap bitmap = MakeCanvasBitmap(10, 5);
    bitmap.SetClip({0, 0, 3, 4});
    MBitmapWaveformCanvas canvas(bitmap);
    int32_t x1, y1, x2, y2;
    canvas.GetClip(x1, y1, x2, y2);
    EXPECT_EQ(x2, 3);
    EXPECT_EQ(y2, 4);
    canvas.SetPen(0, 2);
    canvas.LineTo(9, 2, {0, 0, 0, 255}, 0xF0);
    EXPECT_EQ(bitmap.GetPen(), (MVector2DT<int>{9, 2}));
    for (int x = 0; x < 10; ++x)
        EXPECT_EQ(bitmap.GetPixel(x, 2).alpha, x <= 3 ? 240 : 0) << x;
    // A line to the pen itself draws nothing.
    bitmap.SetClip({0, 0, 9, 4});
    canvas.LineTo(9, 2, {0, 0, 0, 255}, 0xF0);
    EXPECT_EQ(bitmap.GetPixel(9, 2).alpha, 0);
    // The pixel bytes are red, green, blue, alpha.
    uint8_t* pixel = canvas.GetPixel(1, 2);
    EXPECT_EQ(pixel[3], 240);
    EXPECT_EQ(pixel[0], 0);
    bitmap.SetModified(false);
    canvas.Soften(0.2);
    EXPECT_TRUE(bitmap.IsModified());
    EXPECT_GT(bitmap.GetPixel(1, 3).alpha, 0); // softened into the row below
}

TEST(BitmapWaveformCanvas, EmptyBitmapHasNoSizeSoThePictureRefusesIt)
{
    MBitmap bitmap;
    MBitmapWaveformCanvas canvas(bitmap);
    EXPECT_EQ(canvas.GetWidth(), 0);
    EXPECT_EQ(canvas.GetHeight(), 0);
    canvas.Line(0, 0, 5, 5, {0, 0, 0, 255}, 0xF0); // nothing to draw into, no crash
}
