// Rounded-rectangle outlines: the arc coverages and the sixteen operations
// of the documented worked example, each pixel once (also for square corners,
// so an Invert outline never cancels itself), clipping and far input.

#include <map>
#include <set>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "RasterTestSupport.h"
#include "graphics/MRasterShapes.h"

namespace {

using RasterTest::Recording;

// Rectangle (2, 2)-(37, 33), radius 7: the coverages of the top-left corner
// (columns and rows 2..9), row by row; the corner pixel itself is not painted.
TEST(RasterRoundOutline, CornerCoveragesOfRadius7)
{
    const std::map<std::pair<int, int>, uint32_t> expected = {
        {{6, 2}, 82},  {{7, 2}, 180}, {{8, 2}, 236}, {{9, 2}, 255}, {{5, 3}, 189}, {{6, 3}, 173},
        {{7, 3}, 75},  {{8, 3}, 19},  {{4, 4}, 229}, {{5, 4}, 66},  {{3, 5}, 189}, {{4, 5}, 66},
        {{2, 6}, 82},  {{3, 6}, 173}, {{2, 7}, 180}, {{3, 7}, 75},  {{2, 8}, 236}, {{3, 8}, 19},
        {{2, 9}, 255},
    };
    MBitmap target({40, 36});
    const Recording recording(target);
    RoundRectangleOutline(recording.Kernels(), target, {2, 2, 37, 33}, 7, MColor(255, 255, 255, 255));
    std::map<std::pair<int, int>, uint32_t> corner;
    std::set<std::pair<int, int>> seen;
    for (const Recording::Visit& v : recording.Visits()) {
        EXPECT_TRUE(seen.insert({v.x, v.y}).second) << "painted twice: " << v.x << "," << v.y;
        EXPECT_TRUE(v.x >= 2 && v.x <= 37 && v.y >= 2 && v.y <= 33);
        if (v.x <= 9 && v.y <= 9)
            corner[{v.x, v.y}] = v.coverage;
    }
    EXPECT_EQ(corner, expected);
    // Four sides of 36 and 32 pixels less the 2 * 7 of each corner's runs, and
    // four corners of (19 - 2) arc pixels: 2 * (22 + 18) + 4 * 17.
    EXPECT_EQ(seen.size(), 2u * (22 + 18) + 4u * 17);
}

// The same rectangle under all sixteen operations, colour (200, 100, 50,
// 255) on pixels (60, 120, 180, 200): a run pixel and the outer and inner
// pixel of arc column 1.
TEST(RasterRoundOutline, EveryOperationOnTheWorkedExample)
{
    struct Case {
        MColorOp op;
        MColor run, outer, inner;
    };
    const Case cases[] = {
        {MColorOp::Alphablend, {199, 99, 49, 200}, {188, 101, 59, 200}, {70, 118, 169, 200}},
        {MColorOp::Modulate, {46, 46, 34, 200}, {47, 52, 45, 200}, {58, 114, 168, 200}},
        {MColorOp::Copy, {200, 100, 50, 255}, {200, 100, 50, 236}, {200, 100, 50, 19}},
        {MColorOp::Overlay, {199, 99, 49, 255}, {188, 101, 59, 255}, {70, 118, 169, 219}},
        {MColorOp::Color, {179, 119, 89, 200}, {170, 119, 96, 200}, {68, 119, 172, 200}},
        {MColorOp::Invert, {194, 134, 74, 200}, {184, 133, 82, 200}, {69, 120, 171, 200}},
        {MColorOp::Add, {255, 220, 230, 200}, {245, 213, 227, 200}, {74, 127, 183, 200}},
        {MColorOp::Subtract, {0, 20, 130, 200}, {0, 27, 133, 200}, {46, 113, 177, 200}},
        {MColorOp::Lighten, {85, 170, 255, 200}, {85, 170, 255, 200}, {64, 129, 194, 200}},
        {MColorOp::Darken, {41, 83, 125, 200}, {43, 86, 129, 200}, {58, 117, 176, 200}},
        {MColorOp::Difference, {139, 0, 0, 200}, {133, 8, 13, 200}, {65, 110, 165, 200}},
        {MColorOp::IncContrast, {0, 51, 254, 200}, {4, 56, 248, 200}, {55, 114, 184, 200}},
        {MColorOp::DecContrast, {74, 124, 136, 200}, {73, 124, 139, 200}, {60, 119, 176, 200}},
        {MColorOp::LightenByContrast, {255, 197, 223, 200}, {218, 188, 220, 200}, {63, 123, 182, 200}},
        {MColorOp::DarkenByContrast, {6, 0, 0, 200}, {11, 0, 0, 200}, {56, 113, 175, 200}},
        {MColorOp::AddAndOverflow, {4, 220, 230, 200}, {4, 220, 230, 200}, {4, 220, 230, 200}},
    };
    const MColor before(60, 120, 180, 200);
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.op));
        MBitmap target({40, 36});
        target.Fill(before);
        RoundRectangleOutline(*GetRowKernels(c.op), target, {2, 2, 37, 33}, 7, MColor(200, 100, 50, 255));
        EXPECT_EQ(target.GetPixel(20, 2), c.run);
        EXPECT_EQ(target.GetPixel(8, 2), c.outer);
        EXPECT_EQ(target.GetPixel(8, 3), c.inner);
        EXPECT_EQ(target.GetPixel(2, 2), before);
    }
}

// Effective radii and the closing columns: every pixel once, inside the
// rectangle, for square corners too (where runs and run ends drawn apart
// would paint the four corners twice and a one-row rectangle two or three
// times).
TEST(RasterRoundOutline, EachPixelOnce)
{
    struct Case {
        const char* name;
        MRectT<int> rect;
        int32_t radius;
        size_t pixels;
        std::vector<Recording::Visit> some;  // pixels with their coverage
    };
    const Case cases[] = {
        {"r = 0", {2, 3, 6, 8}, 0, 18, {{2, 3, 255}, {6, 8, 255}}},
        {"negative radius: square corners", {2, 3, 6, 8}, -5, 18, {{2, 3, 255}}},
        {"one row", {2, 3, 6, 3}, 4, 5, {{2, 3, 255}, {6, 3, 255}}},
        {"one column", {4, 1, 4, 6}, 4, 6, {{4, 1, 255}, {4, 6, 255}}},
        {"one pixel", {4, 4, 4, 4}, 9, 1, {{4, 4, 255}}},
        {"reversed sides", {6, 8, 2, 3}, 0, 18, {{2, 3, 255}}},
        // r = 1: the corners with coverage 0.
        {"r = 1", {2, 2, 5, 6}, 1, 14, {{2, 2, 0}, {5, 2, 0}, {2, 6, 0}, {5, 6, 0}, {3, 2, 255}}},
        // r = 2: (1, 2) and (2, 1) at 186, the diagonal (1, 1) at 69.
        {"r = 2", {0, 0, 9, 9}, 2, 36, {{1, 0, 186}, {0, 1, 186}, {1, 1, 69}, {2, 0, 255}}},
        // r = 5: column 3 has e = 4 exactly, so (3, 5) gets 0 and (3, 4) 255;
        // the closing column paints the diagonal (4, 4) with 0 (offsets from
        // the top-left centre (5, 5)).
        {"r = 5", {0, 0, 20, 20}, 5, 0, {{2, 0, 0}, {2, 1, 255}, {0, 2, 0}, {1, 2, 255}, {1, 1, 0}, {5, 0, 255}}},
        {"radius cut to half the width", {0, 0, 5, 40}, 100, 0, {{2, 0, 255}, {3, 0, 255}, {1, 0, 186}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MBitmap target({24, 44});
        const Recording recording(target);
        RoundRectangleOutline(recording.Kernels(), target, c.rect, c.radius, MColor(9, 9, 9, 255));
        int32_t repeated = 0;
        const std::set<Recording::Visit> distinct = recording.Distinct(&repeated);
        EXPECT_EQ(repeated, 0);
        if (c.pixels != 0) {
            EXPECT_EQ(distinct.size(), c.pixels);
        }
        std::map<std::pair<int, int>, uint32_t> coverage;
        for (const Recording::Visit& v : recording.Visits())
            coverage[{v.x, v.y}] = v.coverage;
        for (const Recording::Visit& v : c.some) {
            const auto found = coverage.find({v.x, v.y});
            ASSERT_NE(found, coverage.end()) << v.x << "," << v.y;
            EXPECT_EQ(found->second, v.coverage) << v.x << "," << v.y;
        }
    }
}

// Invert twice is no change, so an outline painted twice anywhere would
// leave those pixels untouched: with each pixel once, every outline pixel
// changes.
TEST(RasterRoundOutline, InvertOutlineNeverVanishes)
{
    for (const MRectT<int> rect : {MRectT<int>{1, 1, 1, 1}, MRectT<int>{1, 1, 6, 1}, MRectT<int>{1, 1, 1, 6},
                                   MRectT<int>{1, 1, 6, 6}}) {
        MBitmap target({8, 8});
        target.Fill(MColor(10, 10, 10, 255));
        const MBitmap before(target);
        RoundRectangleOutline(*GetRowKernels(MColorOp::Invert), target, rect, 0, MColor(0, 0, 0, 255));
        const int32_t expected = (rect.x2 - rect.x1 + 1) * (rect.y2 - rect.y1 + 1) - (rect.x2 - rect.x1 - 1 > 0 && rect.y2 - rect.y1 - 1 > 0 ? (rect.x2 - rect.x1 - 1) * (rect.y2 - rect.y1 - 1) : 0);
        EXPECT_EQ(RasterTest::CountDifferences(target, before), expected);
    }
}

// A clip that cuts the outline paints only inside it; huge radii, far
// rectangles and the ends of the integer range write nothing outside the
// clip, for every operation.
TEST(RasterRoundOutline, ClipAndFarInput)
{
    MBitmap target({40, 40});
    target.SetClip({3, 0, 14, 14});
    const Recording recording(target);
    RoundRectangleOutline(recording.Kernels(), target, {0, 0, 30, 30}, 8, MColor(1, 1, 1, 255));
    std::set<std::pair<int, int>> visited;
    for (const Recording::Visit& v : recording.Visits()) {
        EXPECT_TRUE(v.x >= 3 && v.x <= 14 && v.y >= 0 && v.y <= 14);
        visited.insert({v.x, v.y});
    }
    // The top run from the clip's left on, the arc inside the clip, no left side.
    for (int32_t x = 8; x <= 14; ++x)
        EXPECT_TRUE(visited.count({x, 0})) << x;
    EXPECT_TRUE(visited.count({3, 2}));
    EXPECT_FALSE(visited.count({0, 10}));

    const std::pair<MRectT<int>, int32_t> inputs[] = {
        {{-3, -3, 12, 10}, 4},
        {{-3, -3, 12, 10}, INT32_MAX},
        {{-3, -3, 12, 10}, INT32_MIN},
        {{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, 5},
        {{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, 46340},
        {{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN}, 1000},
        {{-100000, -100000, 100000, 100000}, 100000},
        {{-9000, 2, 9000, 9002}, 5000},  // arcs beyond the single-precision exact range
    };
    for (const MColorOp op : RasterTest::DrawingOps()) {
        RasterTest::GuardedBitmap guarded(9, 7, 3, 0x20406080u);
        for (const auto& [rect, radius] : inputs)
            RoundRectangleOutline(*GetRowKernels(op), guarded.Bitmap(), rect, radius, MColor(200, 100, 50, 128));
        guarded.ExpectGuardIntact();
    }
}

}  // namespace
