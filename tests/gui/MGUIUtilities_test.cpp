/*
 * Table-driven tests for four GUI helpers: alignment of a size inside a rectangle, picking black
 * or white text against a colour, aspect-preserving fitting, and contrast and brightness applied
 * to a bitmap. Each case runs the helper alone and compares every field of the result.
 */
#include <gtest/gtest.h>

#include "graphics/MBitmap.h"
#include "gui/MGUIUtilities.h"

namespace {

// Going by the expected results, bits 1 and 4 pin to left and top, 2 and 8 to right and bottom,
// and with both bits set left and top win. Clear bits centre: (10 - 3) / 2 = 3 gives 3 to 5. With
// 2 | 8, a 4 x 5 size in 10..29 by 20..39 lands at 26..29 by 35..39.
TEST(GUIUtilities, AlignRectInRectPlacesBySideBits)
{
    struct Case {
        int32_t flags;
        MRectT<int> area;
        MVector2DT<int> size;
        MRectT<int> expected;
    };
    const Case cases[] = {
        {0, {0, 0, 9, 9}, {3, 3}, {3, 3, 5, 5}},            // centred, rounded toward the left and top
        {1 | 4, {10, 20, 29, 39}, {4, 5}, {10, 20, 13, 24}},
        {2 | 8, {10, 20, 29, 39}, {4, 5}, {26, 35, 29, 39}},
        {1 | 2 | 4 | 8, {0, 0, 9, 9}, {2, 2}, {0, 0, 1, 1}}, // left and top win
        {2, {0, 0, 9, 9}, {12, 3}, {-2, 3, 9, 5}},          // wider than the area
        {0, {-5, -5, 4, 4}, {4, 4}, {-2, -2, 1, 1}},         // (10 - 4) / 2 from the left
        {0, {0, 0, 9, 9}, {12, 12}, {-1, -1, 10, 10}},       // -2 / 2 truncates toward zero
    };
    for (const Case& c : cases) {
        const MRectT<int> r = AlignRectInRect(c.flags, c.area, c.size);
        EXPECT_EQ(r.x1, c.expected.x1) << c.flags;
        EXPECT_EQ(r.y1, c.expected.y1) << c.flags;
        EXPECT_EQ(r.x2, c.expected.x2) << c.flags;
        EXPECT_EQ(r.y2, c.expected.y2) << c.flags;
    }
}

// A luminance of 127 gives white text and 129 grey gives black. Alpha is ignored, so a fully
// transparent white still gets black. Red alone (76) and blue give white, and green alone (149)
// gives black.
TEST(GUIUtilities, ContrastingTextColorFollowsTheLuminance)
{
    struct Case {
        MColor color;
        bool black;
    };
    const Case cases[] = {
        {{129, 129, 129, 255}, true},
        {{128, 128, 128, 255}, false}, // luminance 127
        {{255, 255, 255, 0}, true},
        {{0, 0, 0, 255}, false},
        {{0, 255, 0, 255}, true},  // green alone: 149
        {{255, 0, 0, 255}, false}, // red alone: 76
        {{0, 0, 255, 255}, false},
    };
    for (const Case& c : cases) {
        const MColor text = ContrastingTextColor(c.color);
        EXPECT_EQ(text, c.black ? MColor(0, 0, 0, 255) : MColor(255, 255, 255, 255))
            << int(c.color.red) << "," << int(c.color.green) << "," << int(c.color.blue);
    }
}

// A zero in either the limit or the size returns the size unchanged. Otherwise it scales both ways
// to the tighter side, so 50 x 100 grows to 150 x 300. 3 x 7 in 10 x 10 scales by 10 / 7, and 3 *
// 10 / 7 = 4.28 truncates to 4.
TEST(GUIUtilities, FitSizeKeepingAspect)
{
    struct Case {
        MVector2DT<int> size, limit, expected;
    };
    const Case cases[] = {
        {{200, 100}, {100, 100}, {100, 50}},
        {{200, 100}, {0, 100}, {200, 100}},
        {{200, 100}, {100, 0}, {200, 100}},
        {{0, 100}, {50, 50}, {0, 100}},
        {{50, 100}, {300, 300}, {150, 300}}, // grows too
        {{3, 7}, {10, 10}, {4, 10}},          // truncated
    };
    for (const Case& c : cases) {
        const MVector2DT<int> fitted = FitSizeKeepingAspect(c.size, c.limit);
        EXPECT_EQ(fitted.x, c.expected.x) << c.size.x << "x" << c.size.y << " in " << c.limit.x << "x" << c.limit.y;
        EXPECT_EQ(fitted.y, c.expected.y) << c.size.x << "x" << c.size.y << " in " << c.limit.x << "x" << c.limit.y;
    }
}

// Each channel becomes 127 + (value - 127) * contrast / 255 + brightness, clamped to 0..255, while
// alpha stays 77. With contrast 128, green gives 73 * 128 / 255 = 36, so 127 + 36 = 163.
TEST(GUIUtilities, AdjustBitmapContrastChangesColourInsideTheClipOnly)
{
    struct Case {
        int32_t contrast, brightness;
        MColor expected; // of the pixel (10, 200, 127, 77)
    };
    const Case cases[] = {
        {255, 0, {10, 200, 127, 77}},
        {0, 0, {127, 127, 127, 77}},
        {0, 20, {147, 147, 147, 77}},
        {128, 0, {69, 163, 127, 77}}, // (10 - 127) * 128 / 255 = -58 (toward zero)
        {510, 0, {0, 255, 127, 77}},  // clamped
        {255, -200, {0, 0, 0, 77}},
    };
    for (const Case& c : cases) {
        MBitmap bitmap;
        bitmap.SetSize({3, 2});
        for (int32_t y = 0; y < 2; ++y)
            for (int32_t x = 0; x < 3; ++x)
                bitmap.GetRow(y)[x] = MColor(10, 200, 127, 77).ToWord();
        // The clip's corners are inclusive, covering only (1, 0) and (2, 0); the other four pixels
        // must keep their colour.
        bitmap.SetClip({1, 0, 2, 0});
        AdjustBitmapContrast(bitmap, c.contrast, c.brightness);
        EXPECT_EQ(bitmap.GetPixel(1, 0), c.expected) << c.contrast << " " << c.brightness;
        EXPECT_EQ(bitmap.GetPixel(2, 0), c.expected) << c.contrast << " " << c.brightness;
        EXPECT_EQ(bitmap.GetPixel(0, 0), MColor(10, 200, 127, 77)) << "outside the clip";
        EXPECT_EQ(bitmap.GetPixel(1, 1), MColor(10, 200, 127, 77)) << "outside the clip";
    }
}

} // namespace
