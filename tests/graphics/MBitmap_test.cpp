/*
 * Tests MBitmap's pixel storage, whole-image operations, rectangle copies and fills, and bilinear
 * sampling. Most tests start from Numbered, whose pixels encode their own coordinates, so a
 * geometric result is checked by comparing a moved pixel with NumberedPixel at its old position.
 * Expected values are written out as exact integers, so one-off results from the bitmap's integer
 * arithmetic are pinned down too.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/MAlphaMask.h"
#include "graphics/MBitmap.h"

namespace {

// Channels are cut to uint8_t, so coordinates wrap at 256; (4, 3) gives (4, 3, 7, 204).
MColor NumberedPixel(int32_t x, int32_t y)
{
    // Alpha stays within 200..249, never 0 or 255, so a test can see whether alpha travels with a
    // copy.
    return MColor(uint8_t(x), uint8_t(y), uint8_t(x + y), uint8_t(200 + x % 50));
}

// A bitmap whose pixel (x, y) is (x, y, x + y, 200 + x % 50): every pixel
// tells where it came from.
MBitmap Numbered(int32_t width, int32_t height)
{
    MBitmap bitmap({width, height});
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            bitmap.SetPixel(x, y, NumberedPixel(x, y));
    return bitmap;
}


// A new bitmap is opaque white and its clip is the whole image as an inclusive rectangle. Setting
// a different size renews the pixels and the clip, and setting the same size keeps both.
TEST(BitmapStorage, SetSizeKeepsOrRenews)
{
    MBitmap bitmap({4, 3});
    EXPECT_EQ(bitmap.GetPixel(3, 2), MColor(255, 255, 255, 255));
    // Inclusive bounds: a 4 by 3 image has right 3 and bottom 2.
    EXPECT_EQ(bitmap.GetClip(), MRectT<int>(0, 0, 3, 2));
    bitmap.SetPixel(1, 1, MColor(1, 2, 3, 4));
    bitmap.SetClip({1, 1, 2, 2});
    bitmap.SetSize({4, 3});  // same size: pixels and clip stay
    EXPECT_EQ(bitmap.GetPixel(1, 1), MColor(1, 2, 3, 4));
    EXPECT_EQ(bitmap.GetClip(), MRectT<int>(1, 1, 2, 2));
    bitmap.SetSize({5, 3});
    EXPECT_EQ(bitmap.GetPixel(1, 1), MColor(255, 255, 255, 255));
    EXPECT_EQ(bitmap.GetClip(), MRectT<int>(0, 0, 4, 2));
    // One zero dimension empties the whole bitmap: size (0, 0), clip (0, 0, -1, -1), no pixel
    // buffer.
    bitmap.SetSize({0, 5});
    EXPECT_TRUE(bitmap.IsEmpty());
    EXPECT_EQ(bitmap.GetSize(), MVector2DT<int>(0, 0));
    EXPECT_EQ(bitmap.GetClip(), MRectT<int>(0, 0, -1, -1));
    EXPECT_EQ(bitmap.GetPixels(), nullptr);
    bitmap.SetSize({-3, -3});
    EXPECT_TRUE(bitmap.IsEmpty());
}

// The paletted form holds one index byte per pixel, row by row, and no colour words, so GetPixels
// is null.
TEST(BitmapStorage, PalettedFormCopiesAndConverts)
{
    MColor palette[256];
    for (int i = 0; i < 256; ++i)
        palette[i] = MColor(uint8_t(i), uint8_t(255 - i), 7, uint8_t(i / 2));
    MBitmap bitmap;
    bitmap.SetSizePaletted({3, 2}, palette);
    ASSERT_TRUE(bitmap.IsPaletted());
    EXPECT_EQ(bitmap.GetPixels(), nullptr);
    const uint8_t indices[] = {0, 10, 20, 30, 40, 255};
    // Index 5 is pixel (2, 1), the last of the 3 by 2 image.
    std::copy(std::begin(indices), std::end(indices), bitmap.GetIndices());
    // Same size again keeps the palette.
    MColor other[256] = {};
    bitmap.SetSizePaletted({3, 2}, other);
    EXPECT_EQ(bitmap.GetPalette()[10], palette[10]);

    // The copy gets its own index buffer, checked by the differing pointers.
    const MBitmap copy(bitmap);
    ASSERT_TRUE(copy.IsPaletted());
    EXPECT_NE(copy.GetIndices(), bitmap.GetIndices());
    EXPECT_EQ(copy.GetIndices()[5], 255);
    EXPECT_EQ(copy.GetPalette()[255], palette[255]);

    MAlphaMask mask;
    copy.ExtractAlphaMask(mask);
    // Row 1, column 2 holds index 255, whose palette alpha is 255 / 2 = 127.
    EXPECT_EQ(mask.GetRow(1)[2], 127);

    MBitmap turned;
    copy.RotateClockwise(turned);
    ASSERT_FALSE(turned.IsPaletted());
    EXPECT_EQ(turned.GetSize(), MVector2DT<int>(2, 3));
    // Rotation produces a bitmap that is not paletted, with each index looked up in the palette.
    EXPECT_EQ(turned.GetPixel(0, 2), palette[255]);  // (2, 1) went to (2 - 1 - 1, 2)
}

// CopyFrom takes the pixels but not the clip or pen, which come out as the full image and (0, 0).
TEST(BitmapStorage, CopyFromAndTakeOver)
{
    MBitmap source = Numbered(5, 4);
    source.SetClip({1, 1, 2, 2});
    source.SetPen({3, 4});
    MBitmap copy;
    copy.CopyFrom(source);
    EXPECT_EQ(copy.GetClip(), MRectT<int>(0, 0, 4, 3));
    EXPECT_EQ(copy.GetPixel(4, 3), NumberedPixel(4, 3));
    EXPECT_EQ(copy.GetPen(), MVector2DT<int>(0, 0));
    MBitmap& alias = copy;
    copy = alias;  // self-assignment keeps the image
    EXPECT_EQ(copy.GetPixel(4, 3), NumberedPixel(4, 3));

    // TakeOver moves the buffer pointer itself, discards the taker's own 2 by 2 image and leaves
    // the source empty.
    MBitmap taker({2, 2});
    const uint32_t* pixels = copy.GetPixels();
    taker.TakeOver(copy);
    EXPECT_EQ(taker.GetPixels(), pixels);
    EXPECT_EQ(taker.GetSize(), MVector2DT<int>(5, 4));
    EXPECT_TRUE(copy.IsEmpty());
    EXPECT_EQ(copy.GetPixels(), nullptr);
}

// Invert changes red, green and blue and keeps alpha: 255 - 200 = 55, with alpha 9 unchanged.
TEST(BitmapWholeImage, ChannelOperations)
{
    MBitmap bitmap({2, 1});
    bitmap.SetPixel(0, 0, MColor(200, 100, 50, 9));
    bitmap.SetPixel(1, 0, MColor(0, 0, 0, 10));
    bitmap.Invert();
    EXPECT_EQ(bitmap.GetPixel(0, 0), MColor(55, 155, 205, 9));
    EXPECT_TRUE(bitmap.IsModified());
    bitmap.SetAlpha(33);
    // Pixel (1, 0) was black and turned white under Invert; SetAlpha then set only its alpha.
    EXPECT_EQ(bitmap.GetPixel(1, 0), MColor(255, 255, 255, 33));
    bitmap.InvertBrightness();
    EXPECT_EQ(bitmap.GetPixel(1, 0), MColor(0, 0, 0, 33));
    bitmap.Fill(MColor(1, 2, 3, 4));
    EXPECT_EQ(bitmap.GetPixel(1, 0), MColor(1, 2, 3, 4));

    // Saturation: trunc(s * factor) + add, clamped.
    MBitmap saturated({1, 1});
    // s = (200 - 100) * 255 / 200 = 127 after integer division.
    saturated.SetPixel(0, 0, MColor(200, 100, 100, 5));  // h 0, s 127, v 200
    // Factor 0 with nothing added removes all saturation, leaving grey at value 200.
    saturated.ChangeSaturation(0, 0.0f);
    EXPECT_EQ(saturated.GetPixel(0, 0), MColor(200, 200, 200, 5));
    saturated.SetPixel(0, 0, MColor(200, 100, 100, 5));
    // The expected result is full saturation: adding 1000 clamps to 255, and the NaN factor does
    // not stop that.
    saturated.ChangeSaturation(1000, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(saturated.GetPixel(0, 0), MColor(200, 0, 0, 5));
}

// On a paletted image, Invert and Fill change the palette entries, not the indices.
TEST(BitmapWholeImage, PalettedImagesChangeTheirPalette)
{
    MColor palette[256];
    for (int i = 0; i < 256; ++i)
        palette[i] = MColor(uint8_t(i), 0, 0, 255);
    MBitmap bitmap;
    bitmap.SetSizePaletted({2, 2}, palette);
    bitmap.Invert();
    // Entry 0 was (0, 0, 0, 255); Invert turns every colour channel to 255 and keeps alpha.
    EXPECT_EQ(bitmap.GetPalette()[0], MColor(255, 255, 255, 255));
    bitmap.Fill(MColor(1, 2, 3, 4));
    EXPECT_EQ(bitmap.GetPalette()[200], MColor(1, 2, 3, 4));
}

// Every case keeps the pixel's alpha 7. The fourth case gives the same result as the first, so a
// colour alpha of 0 has no effect here.
TEST(BitmapWholeImage, Colorize)
{
    struct Case {
        bool withSaturation, withBrightness;
        MColor color, pixel, expected;
    };
    // Colour (255, 0, 0) is hue 0, saturation 255, value 255.
    const Case cases[] = {
        {false, false, {255, 0, 0, 255}, {100, 50, 50, 7}, {99, 49, 49, 7}},
        {true, false, {255, 0, 0, 255}, {100, 50, 50, 7}, {99, 0, 0, 7}},
        {false, true, {255, 0, 0, 255}, {100, 50, 50, 7}, {254, 127, 127, 7}},
        {false, false, {255, 0, 0, 0}, {100, 50, 50, 7}, {99, 49, 49, 7}},
        {true, true, {128, 0, 0, 255}, {10, 10, 10, 7}, {9, 0, 0, 7}},
    };
    for (const Case& c : cases) {
        MBitmap bitmap({1, 1});
        bitmap.SetPixel(0, 0, c.pixel);
        bitmap.Colorize(c.color, c.withSaturation, c.withBrightness);
        const MColor got = bitmap.GetPixel(0, 0);
        // Channels are cast to int so that they print as numbers and not as characters.
        EXPECT_EQ(got, c.expected) << c.withSaturation << c.withBrightness << " gave " << int(got.red) << ","
                                   << int(got.green) << "," << int(got.blue) << "," << int(got.alpha);
    }
}

// Soften works in place, row by row, so a pixel further down reads neighbours above it that are
// already softened.
TEST(BitmapWholeImage, SoftenUsesSoftenedNeighbours)
{
    MBitmap bitmap({3, 4});
    bitmap.Fill(MColor(0, 0, 0, 0));
    bitmap.SetPixel(1, 0, MColor(200, 100, 40, 255));
    // Each expected value is about a quarter of the single lit neighbour, one lower: 200 / 4 = 50
    // gives 49.
    bitmap.Soften(1.0f);  // w = 255
    // (1, 1): average of left 0, right 0, above (200, 100, 40, 255), below 0.
    EXPECT_EQ(bitmap.GetPixel(1, 1), MColor(49, 24, 9, 62));
    // (1, 2): its upper neighbour is already softened.
    EXPECT_EQ(bitmap.GetPixel(1, 2), MColor(11, 5, 1, 14));
    // Pixels on the image border are never softened.
    EXPECT_EQ(bitmap.GetPixel(0, 1), MColor(0, 0, 0, 0));  // the border stays
    // A two-column image has no interior pixels, yet the call still marks it modified and leaves
    // it white.
    MBitmap small({2, 5});
    small.Soften(1.0f);
    EXPECT_TRUE(small.IsModified());
    EXPECT_EQ(small.GetPixel(1, 1), MColor(255, 255, 255, 255));
    // Only checks that an infinite factor runs without failing; no pixel is examined.
    bitmap.Soften(std::numeric_limits<float>::infinity());  // no weight, no undefined conversion
}

// FlipVertical moves row y to row h - 1 - y, so row 2 of a five-row image stays in place.
TEST(BitmapWholeImage, FlipAndRotate)
{
    MBitmap bitmap = Numbered(3, 5);
    bitmap.FlipVertical();
    EXPECT_EQ(bitmap.GetPixel(2, 0), NumberedPixel(2, 4));
    EXPECT_EQ(bitmap.GetPixel(1, 2), NumberedPixel(1, 2));
    bitmap.FlipVertical();
    MBitmap clockwise, counter;
    bitmap.RotateClockwise(clockwise);
    bitmap.RotateCounterClockwise(counter);
    EXPECT_EQ(clockwise.GetSize(), MVector2DT<int>(5, 3));
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 3; ++x) {
            // Clockwise takes (x, y) to (h - 1 - y, x); counter-clockwise takes it to (y, w - 1 -
            // x).
            EXPECT_EQ(clockwise.GetPixel(5 - 1 - y, x), NumberedPixel(x, y));
            EXPECT_EQ(counter.GetPixel(y, 3 - 1 - x), NumberedPixel(x, y));
        }
    // Source and target are the same object; the 3 by 5 image becomes 5 by 3, and (2, 0) lands at
    // (4, 2).
    bitmap.RotateClockwise(bitmap);  // onto itself
    EXPECT_EQ(bitmap.GetPixel(4, 2), NumberedPixel(2, 0));
}

// ClipBlit cuts rect (target coordinates) to the target clip and to the source placed at position,
// moves position by the same amount, and returns true when nothing is left. In the last case, left
// -5 moves by 5 to 0, position becomes 10, and the 20-wide source limits right to 9. In the case
// before it, the same shift of 2147483647 carries position past the source, so the result is
// empty.
TEST(BitmapRectangles, ClipBlitCases)
{
    struct Case {
        MRectT<int> clip, rect;
        MVector2DT<int> position, sourceSize;
        bool empty;
        MRectT<int> rectAfter;
        MVector2DT<int> positionAfter;
    };
    const Case cases[] = {
        {{0, 0, 99, 99}, {10, 10, 19, 19}, {-3, 0}, {20, 20}, false, {13, 10, 19, 19}, {0, 0}},
        {{0, 0, 99, 99}, {0, 0, 9, 9}, {0, 0}, {4, 4}, false, {0, 0, 3, 3}, {0, 0}},
        {{5, 0, 99, 99}, {0, 0, 9, 9}, {0, 0}, {20, 20}, false, {5, 0, 9, 9}, {5, 0}},
        {{0, 0, 99, 99}, {0, 0, 9, 9}, {20, 0}, {20, 20}, true, {}, {}},
        {{0, 0, 99, 99}, {5, 0, 4, 9}, {0, 0}, {20, 20}, true, {}, {}},
        {{0, 0, 99, 99}, {-2147483647, 0, 2147483647, 3}, {0, 0}, {20, 20}, true, {}, {}},
        {{0, 0, 99, 99}, {-5, 0, 2147483647, 3}, {5, 0}, {20, 20}, false, {0, 0, 9, 3}, {10, 0}},
    };
    for (const Case& c : cases) {
        MBitmap target({100, 100});
        target.SetClip(c.clip);
        MBitmap source(c.sourceSize);
        MRectT<int> rect = c.rect;
        MVector2DT<int> position = c.position;
        const bool empty = target.ClipBlit(rect, source, position);
        EXPECT_EQ(empty, c.empty);
        // After an empty result, rect and position are not checked.
        if (!c.empty && !empty) {
            EXPECT_EQ(rect, c.rectAfter);
            EXPECT_EQ(position, c.positionAfter);
        }
    }
}

// The rectangle is cut to the 10 by 10 target and to the 8 by 8 source at (1, 1). Target (x, y)
// reads source (x - 1, y - 2), so x stops at 8 and y at 9.
TEST(BitmapRectangles, CopyRectIsExactAndSetsModified)
{
    const MBitmap source = Numbered(8, 8);
    MBitmap target({10, 10});
    target.SetModified(false);
    target.CopyRect({2, 3, 20, 20}, source, {1, 1});
    EXPECT_TRUE(target.IsModified());
    for (int32_t y = 0; y < 10; ++y)
        for (int32_t x = 0; x < 10; ++x) {
            const bool copied = x >= 2 && x <= 8 && y >= 3 && y <= 9;
            EXPECT_EQ(target.GetPixel(x, y), copied ? NumberedPixel(x - 1, y - 2) : MColor(255, 255, 255, 255))
                << x << "," << y;
        }
}

// Overlapping areas of one image copy as if from a copy taken first.
TEST(BitmapRectangles, CopyRectWithinOneImageInEveryDirection)
{
    // Nine destination shifts, the zero shift included. The expected image is copied from a
    // separate snapshot, so overlap cannot affect it.
    for (int dy = -2; dy <= 2; dy += 2)
        for (int dx = -3; dx <= 3; dx += 3) {
            MBitmap bitmap = Numbered(12, 10);
            const MBitmap before(bitmap);
            MBitmap expected(bitmap);
            const MRectT<int> destination(3 + dx, 3 + dy, 8 + dx, 7 + dy);
            expected.CopyRect(destination, before, {3, 3});
            bitmap.CopyRect(destination, bitmap, {3, 3});
            for (int32_t y = 0; y < 10; ++y)
                for (int32_t x = 0; x < 12; ++x)
                    ASSERT_EQ(bitmap.GetPixel(x, y), expected.GetPixel(x, y)) << dx << "," << dy << " at " << x << "," << y;
        }
}

// A paletted source is converted through its palette: pixel (1, 1) has index 8, giving (8, 1, 2,
// 3). Target pixels outside the 2 by 2 source stay white.
TEST(BitmapRectangles, PalettedSourceIsConvertedAndPalettedTargetRefused)
{
    MColor palette[256];
    for (int i = 0; i < 256; ++i)
        palette[i] = MColor(uint8_t(i), 1, 2, 3);
    MBitmap paletted;
    paletted.SetSizePaletted({2, 2}, palette);
    const uint8_t indices[] = {5, 6, 7, 8};
    std::copy(std::begin(indices), std::end(indices), paletted.GetIndices());
    MBitmap target({4, 4});
    target.CopyRect({0, 0, 3, 3}, paletted, {0, 0});
    EXPECT_EQ(target.GetPixel(1, 1), MColor(8, 1, 2, 3));
    EXPECT_EQ(target.GetPixel(2, 2), MColor(255, 255, 255, 255));

    target.Fill(MColor(9, 9, 9, 9));
    paletted.SetModified(false);
    paletted.CopyRect({0, 0, 1, 1}, target, {0, 0});
    paletted.FillRect({0, 0, 1, 1}, MColor(0, 0, 0, 0));
    // A paletted target refuses both CopyRect and FillRect: the modified flag stays false and the
    // index stays 8.
    EXPECT_FALSE(paletted.IsModified());
    EXPECT_EQ(paletted.GetIndices()[3], 8);
}

TEST(BitmapRectangles, FillRectClipsAndWritesAllFourBytes)
{
    MBitmap bitmap({6, 4});
    bitmap.SetClip({1, 1, 4, 2});
    bitmap.SetModified(false);
    // The clip (1, 1, 4, 2) and this rectangle overlap in (1, 1, 2, 2). Alpha 0 is written as it
    // is, not blended.
    bitmap.FillRect({-5, 0, 2, 9}, MColor(1, 2, 3, 0));
    EXPECT_TRUE(bitmap.IsModified());
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 6; ++x)
            EXPECT_EQ(bitmap.GetPixel(x, y),
                      (x >= 1 && x <= 2 && y >= 1 && y <= 2) ? MColor(1, 2, 3, 0) : MColor(255, 255, 255, 255));
    bitmap.SetModified(false);
    // Column 5 lies outside the clip, so nothing is written and the image stays unmodified.
    bitmap.FillRect({5, 0, 5, 3}, MColor(0, 0, 0, 0));  // outside the clip
    EXPECT_FALSE(bitmap.IsModified());
}

TEST(BitmapSampling, GetPixelBilinear)
{
    MBitmap white({4, 4});
    // Even pure white samples as 253, because the weights are shifted down by 8 bits.
    EXPECT_EQ(white.GetPixelBilinear(2.0f, 1.0f), MColor(253, 253, 253, 253));
    MBitmap two({2, 1});
    two.SetPixel(0, 0, MColor(0, 0, 0, 0));
    two.SetPixel(1, 0, MColor(255, 255, 255, 255));
    // wx = trunc(255 * 0.5) = 127: (255 * 127) >> 8 = 126; a one-row image
    // takes the upper value for the lower one, then mixes it with itself.
    EXPECT_EQ(two.GetPixelBilinear(0.5f, 0.0f), MColor(125, 125, 125, 125));
    EXPECT_EQ(two.GetPixelBilinear(1.0f, 0.0f), MColor(253, 253, 253, 253));
    MBitmap one({1, 1});
    one.SetPixel(0, 0, MColor(100, 0, 0, 255));
    // A single pixel is mixed with itself, losing one in red and in alpha.
    EXPECT_EQ(one.GetPixelBilinear(0.0f, 0.0f), MColor(99, 0, 0, 254));
    // Outside positions and NaN are brought inside; nothing outside is read.
    EXPECT_EQ(two.GetPixelBilinear(7.5f, -3.0f), two.GetPixelBilinear(1.0f, 0.0f));
    EXPECT_EQ(two.GetPixelBilinear(std::nanf(""), 0.0f), two.GetPixelBilinear(0.0f, 0.0f));
}

// Resizing to the same size reproduces the pixels exactly, and the call sets the modified flag.
TEST(BitmapSampling, ResizeFromAndResize)
{
    const MBitmap source = Numbered(10, 10);
    MBitmap same;
    same.ResizeFrom(source, {10, 10});
    EXPECT_EQ(same.GetPixel(9, 9), NumberedPixel(9, 9));
    EXPECT_TRUE(same.IsModified());

    MBitmap bigger;
    bigger.ResizeFrom(source, {20, 20});
    EXPECT_EQ(bigger.GetSize(), MVector2DT<int>(20, 20));
    // The end points align with the source's corners, as bilinear samples;
    // Copy writes the sample's weight ((alpha + 1) * 255) >> 8 as alpha.
    const MColor corner = source.GetPixelBilinear(9.0f, 9.0f);
    EXPECT_EQ(bigger.GetPixel(19, 19), MColor(corner.red, corner.green, corner.blue, corner.alpha));
    EXPECT_EQ(bigger.GetPixel(0, 0), source.GetPixelBilinear(0.0f, 0.0f));

    MBitmap resized = Numbered(10, 10);
    resized.Resize({5, 5});
    EXPECT_EQ(resized.GetSize(), MVector2DT<int>(5, 5));
    // Halving in place still maps the last target pixel to the source's last pixel, at (9, 9).
    EXPECT_EQ(resized.GetPixel(4, 4), source.GetPixelBilinear(9.0f, 9.0f));
    MBitmap single = Numbered(1, 1);
    single.Resize({3, 2});
    // Enlarging a one-pixel image makes every pixel the same.
    EXPECT_EQ(single.GetPixel(2, 1), single.GetPixel(0, 0));
}

}  // namespace
