// Geometry of the block primitives, tested once through the recording
// operation, and their pixels for every colour operation inside a guard band.

#include <cmath>
#include <limits>
#include <set>
#include <vector>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "RasterTestSupport.h"
#include "graphics/MRaster.h"

namespace {

using RasterTest::DrawingOps;
using RasterTest::GuardedBitmap;
using RasterTest::Recording;

// A pattern whose pixel (x, y) is (x, y, 99, 255): a visited source names its
// own position.
MBitmap Tile(int32_t width, int32_t height)
{
    MBitmap tile({width, height});
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            tile.SetPixel(x, y, MColor(uint8_t(x), uint8_t(y), 99, 255));
    return tile;
}

struct SourceAt {
    int32_t x, y;
};
SourceAt SourceOf(uint32_t word) { return {int32_t(word & 255), int32_t(word >> 8 & 255)}; }

// Every visited pixel, with the source pixel it was handed.
std::vector<std::pair<Recording::Visit, SourceAt>> Visits(const Recording& recording)
{
    std::vector<std::pair<Recording::Visit, SourceAt>> visits;
    for (size_t i = 0; i < recording.Visits().size(); ++i)
        visits.push_back({recording.Visits()[i], SourceOf(recording.Sources()[i])});
    return visits;
}

TEST(RasterPatBlt, TilesAnchoredAtTheOrigin)
{
    MBitmap target({40, 40});
    const MBitmap tile = Tile(2, 2);
    const Recording recording(target);
    PatBlt(recording.Kernels(), target, {10, 20, 14, 22}, tile, {0, 0, 1, 1}, MColor(255, 255, 255, 255), 10, 20);
    EXPECT_EQ(recording.Calls(), 3);  // one call per row
    int32_t repeated = 0;
    EXPECT_EQ(recording.Distinct(&repeated).size(), 15u);
    EXPECT_EQ(repeated, 0);
    for (const auto& [at, source] : Visits(recording)) {
        EXPECT_EQ(source.x, (at.x - 10) % 2) << at.x << "," << at.y;
        EXPECT_EQ(source.y, (at.y - 20) % 2) << at.x << "," << at.y;
    }
}

TEST(RasterPatBlt, ClippingNeverShiftsThePattern)
{
    struct Case {
        MRectT<int> clip, destination, area;
        MVector2DT<int> origin;
    };
    const Case cases[] = {
        {{13, 0, 39, 39}, {10, 20, 20, 22}, {0, 0, 1, 1}, {10, 20}},        // first three columns cut away
        {{0, 21, 39, 39}, {10, 20, 20, 25}, {3, 2, 5, 4}, {10, 20}},        // a sub-area, first row cut away
        {{0, 0, 39, 39}, {-7, -5, 30, 10}, {1, 1, 4, 3}, {-7, -5}},         // starts outside the image
        {{0, 0, 39, 39}, {0, 0, 39, 39}, {2, 0, 6, 5}, {-1000003, 77777}},  // a far-off origin
    };
    const MBitmap tile = Tile(8, 8);
    for (const Case& c : cases) {
        MBitmap target({40, 40});
        target.SetClip(c.clip);
        const Recording recording(target);
        PatBlt(recording.Kernels(), target, c.destination, tile, c.area, MColor(255, 255, 255, 255), c.origin.x,
               c.origin.y);
        const int32_t w = c.area.x2 - c.area.x1 + 1, h = c.area.y2 - c.area.y1 + 1;
        MRectT<int> expected = c.destination;
        target.ClipRect(expected);
        int32_t repeated = 0;
        EXPECT_EQ(int64_t(recording.Distinct(&repeated).size()),
                  int64_t(expected.x2 - expected.x1 + 1) * (expected.y2 - expected.y1 + 1));
        EXPECT_EQ(repeated, 0);
        for (const auto& [at, source] : Visits(recording)) {
            ASSERT_TRUE(at.x >= expected.x1 && at.x <= expected.x2 && at.y >= expected.y1 && at.y <= expected.y2);
            const int64_t col = ((int64_t(at.x) - c.origin.x) % w + w) % w;
            const int64_t row = ((int64_t(at.y) - c.origin.y) % h + h) % h;
            ASSERT_EQ(source.x, c.area.x1 + col) << at.x << "," << at.y;
            ASSERT_EQ(source.y, c.area.y1 + row) << at.x << "," << at.y;
        }
    }
}

TEST(RasterPatBlt, AreasAreCutToThePatternAndEmptyOnesDrawNothing)
{
    const MBitmap tile = Tile(4, 4);
    struct Case {
        MRectT<int> area;
        size_t visits;
        int32_t firstSourceX;
    };
    const Case cases[] = {
        {{2, 2, 9, 9}, 25, 2},   // cut to (2, 2, 3, 3)
        {{-3, 0, 1, 0}, 25, 0},  // cut to (0, 0, 1, 0)
        {{3, 0, 2, 3}, 0, 0},    // width 0
        {{4, 0, 9, 3}, 0, 0},    // wholly outside
    };
    for (const Case& c : cases) {
        MBitmap target({5, 5});
        const Recording recording(target);
        PatBlt(recording.Kernels(), target, {0, 0, 4, 4}, tile, c.area, MColor(255, 255, 255, 255), 0, 0);
        ASSERT_EQ(recording.Visits().size(), c.visits);
        if (c.visits) {
            EXPECT_EQ(SourceOf(recording.Sources()[0]).x, c.firstSourceX);
        }
    }
}

// At opacity 0 every weight is 0: Alphablend still lowers each non-zero
// channel by one, Copy writes the pattern's colour with alpha 0, and
// AddAndOverflow adds the pattern's colour as at any opacity.
TEST(RasterPatBlt, OpacityZero)
{
    struct Case {
        MColorOp op;
        MColor expected;
    };
    const Case cases[] = {
        {MColorOp::Alphablend, {199, 0, 0, 77}},
        {MColorOp::Copy, {10, 20, 30, 0}},
        {MColorOp::AddAndOverflow, {210, 21, 30, 77}},
    };
    MBitmap pattern({1, 1});
    pattern.Fill(MColor(10, 20, 30, 255));
    for (const Case& c : cases) {
        MBitmap target({3, 3});
        target.Fill(MColor(200, 1, 0, 77));
        PatBlt(*GetRowKernels(c.op), target, {0, 0, 2, 2}, pattern, {0, 0, 0, 0}, MColor(255, 255, 255, 0), 0, 0);
        EXPECT_EQ(target.GetPixel(2, 1), c.expected) << GetColorOpName(c.op);
    }
}

TEST(RasterBitBlt, ClippingOfThePart)
{
    struct Case {
        MRectT<int> clip, destination;
        MVector2DT<int> position, sourceSize;
        MRectT<int> drawn;
        MVector2DT<int> firstSource;
    };
    const Case cases[] = {
        {{0, 0, 39, 39}, {10, 10, 19, 19}, {-3, 0}, {20, 20}, {13, 10, 19, 19}, {0, 0}},
        {{0, 0, 39, 39}, {0, 0, 9, 9}, {0, 0}, {4, 4}, {0, 0, 3, 3}, {0, 0}},
        {{5, 0, 39, 39}, {0, 0, 9, 9}, {0, 0}, {20, 20}, {5, 0, 9, 9}, {5, 0}},
        {{0, 0, 39, 39}, {0, 0, 9, 9}, {4, 0}, {4, 4}, {0, 0, -1, -1}, {0, 0}},  // position at the width
    };
    for (const Case& c : cases) {
        MBitmap target({40, 40});
        target.SetClip(c.clip);
        const MBitmap source = Tile(c.sourceSize.x, c.sourceSize.y);
        const Recording recording(target);
        BitBlt(recording.Kernels(), target, c.destination, source, c.position, MColor(255, 255, 255, 255));
        if (c.drawn.IsEmpty()) {
            EXPECT_TRUE(recording.Visits().empty());
            continue;
        }
        EXPECT_EQ(recording.Calls(), c.drawn.y2 - c.drawn.y1 + 1);
        EXPECT_EQ(int64_t(recording.Distinct().size()),
                  int64_t(c.drawn.x2 - c.drawn.x1 + 1) * (c.drawn.y2 - c.drawn.y1 + 1));
        for (const auto& [at, source] : Visits(recording)) {
            ASSERT_EQ(source.x, c.firstSource.x + at.x - c.drawn.x1);
            ASSERT_EQ(source.y, c.firstSource.y + at.y - c.drawn.y1);
        }
    }
}

// Every operation writes only inside the clip, and opacity 0 of
// Alphablend follows the formula: each non-zero channel drops by one.
TEST(RasterBitBlt, EveryOperationStaysInsideTheClip)
{
    const MBitmap source = Tile(30, 30);
    for (const MColorOp op : DrawingOps()) {
        if (op == MColorOp::Copy)
            continue;
        GuardedBitmap target(12, 9, 3, 0xC0804020u);
        BitBlt(*GetRowKernels(op), target.Bitmap(), {-10, -10, 50, 50}, source, {0, 0}, MColor(255, 255, 255, 200));
        PatBlt(*GetRowKernels(op), target.Bitmap(), {-10, -10, 50, 50}, source, {1, 1, 3, 2}, MColor(255, 255, 255, 9),
               -10, -10);
        StretchBlt(*GetRowKernels(op), target.Bitmap(), {-10, -10, 50, 50}, source, MColor(255, 255, 255, 9), 0.0f,
                   0.0f, 29.0f, 29.0f);
        target.ExpectGuardIntact();
        EXPECT_FALSE(target.Bitmap().IsModified()) << GetColorOpName(op);
    }
    GuardedBitmap target(4, 4, 1, MColor(200, 1, 0, 77).ToWord());
    BitBlt(*GetRowKernels(MColorOp::Alphablend), target.Bitmap(), {0, 0, 9, 9}, source, {0, 0},
           MColor(255, 255, 255, 0));
    EXPECT_EQ(MColor::FromWord(target.At(1, 1)), MColor(199, 0, 0, 77));
}

// Within one image the result equals a blit from a copy taken first.
TEST(RasterBitBlt, OverlappingAreasOfOneImage)
{
    for (const MColorOp op : {MColorOp::Alphablend, MColorOp::Add, MColorOp::Color})
        for (int dy = -2; dy <= 2; dy += 2)
            for (int dx = -3; dx <= 3; dx += 3) {
                MBitmap image = Tile(16, 12);
                image.SetPixel(5, 5, MColor(10, 200, 30, 100));
                MBitmap expected(image);
                const MBitmap before(image);
                const MRectT<int> destination(4 + dx, 4 + dy, 10 + dx, 8 + dy);
                BitBlt(*GetRowKernels(op), expected, destination, before, {4, 4}, MColor(255, 255, 255, 180));
                BitBlt(*GetRowKernels(op), image, destination, image, {4, 4}, MColor(255, 255, 255, 180));
                for (int32_t y = 0; y < 12; ++y)
                    for (int32_t x = 0; x < 16; ++x)
                        ASSERT_EQ(image.GetPixel(x, y), expected.GetPixel(x, y))
                            << GetColorOpName(op) << " " << dx << "," << dy << " at " << x << "," << y;
            }
}

TEST(RasterBitBlt, PalettedImagesAreConvertedOrRefused)
{
    MColor palette[256];
    for (int i = 0; i < 256; ++i)
        palette[i] = MColor(uint8_t(i), 0, 0, 255);
    MBitmap paletted;
    paletted.SetSizePaletted({3, 1}, palette);
    paletted.GetIndices()[0] = 10;
    paletted.GetIndices()[1] = 20;
    paletted.GetIndices()[2] = 30;
    MBitmap target({6, 1});
    target.Fill(MColor(0, 0, 0, 0));
    const MRowKernels& add = *GetRowKernels(MColorOp::Add);
    BitBlt(add, target, {0, 0, 5, 0}, paletted, {0, 0}, MColor(255, 255, 255, 255));
    EXPECT_EQ(target.GetPixel(2, 0), MColor(30, 0, 0, 0));  // ((30 + 1) * 255) >> 8
    EXPECT_EQ(target.GetPixel(3, 0), MColor(0, 0, 0, 0));
    PatBlt(add, target, {0, 0, 5, 0}, paletted, {1, 0, 2, 0}, MColor(255, 255, 255, 255), 0, 0);
    EXPECT_EQ(target.GetPixel(2, 0), MColor(30 + 20, 0, 0, 0));
    EXPECT_EQ(target.GetPixel(5, 0), MColor(30, 0, 0, 0));
    // A paletted target: nothing is written.
    BitBlt(add, paletted, {0, 0, 2, 0}, target, {0, 0}, MColor(255, 255, 255, 255));
    PatBlt(add, paletted, {0, 0, 2, 0}, target, {0, 0, 1, 0}, MColor(255, 255, 255, 255), 0, 0);
    EXPECT_EQ(paletted.GetIndices()[2], 30);
    EXPECT_EQ(paletted.GetPalette()[30], MColor(30, 0, 0, 255));
}

TEST(RasterStretch, EndPointsAlignAndNothingPastTheSource)
{
    const MBitmap source = Tile(4, 3);
    MBitmap target({20, 20});
    const Recording recording(target);
    // The area reaches past the last column: the span is cut there.
    StretchBlt(recording.Kernels(), target, {0, 0, 9, 1}, source, MColor(255, 255, 255, 255), 0.0f, 0.0f, 4.5f, 2.0f);
    int32_t lastX = -1;
    for (const Recording::Visit& v : recording.Visits())
        lastX = std::max(lastX, v.x);
    EXPECT_EQ(lastX, 6);  // step 0.5: pixel 6 samples 3.0, pixel 7 would sample 3.5
    for (const float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        const Recording none(target);
        StretchBlt(none.Kernels(), target, {0, 0, 9, 9}, source, MColor(255, 255, 255, 255), 0.0f, bad, 3.0f, 2.0f);
        EXPECT_TRUE(none.Visits().empty());
    }
}

TEST(RasterOutline, EachPixelOnceForEveryShape)
{
    struct Case {
        MRectT<int> rect;
        std::vector<std::pair<int, int>> pixels;
    };
    const Case cases[] = {
        {{10, 10, 12, 10}, {{10, 10}, {11, 10}, {12, 10}}},
        {{10, 10, 12, 12}, {{10, 10}, {11, 10}, {12, 10}, {10, 11}, {12, 11}, {10, 12}, {11, 12}, {12, 12}}},
        {{12, 12, 10, 10}, {{10, 10}, {11, 10}, {12, 10}, {10, 11}, {12, 11}, {10, 12}, {11, 12}, {12, 12}}},
        {{5, 1, 5, 4}, {{5, 1}, {5, 2}, {5, 3}, {5, 4}}},  // one column: the side once
        {{5, 5, 5, 5}, {{5, 5}}},
        {{-5, -5, 100, 2}, {}},  // filled below
    };
    for (const Case& c : cases) {
        MBitmap target({30, 30});
        target.SetClip({0, 0, 19, 19});
        const Recording recording(target);
        RectangleOutline(recording.Kernels(), target, c.rect, MColor(1, 2, 3, 4));
        int32_t repeated = 0;
        const std::set<Recording::Visit> visits = recording.Distinct(&repeated);
        EXPECT_EQ(repeated, 0);
        if (c.pixels.empty()) {
            // Row 2 from 0 to 19 and no other row; the sides lie outside.
            EXPECT_EQ(visits.size(), 20u);
            continue;
        }
        std::set<Recording::Visit> expected;
        for (const auto& [x, y] : c.pixels)
            expected.insert({x, y});
        EXPECT_EQ(visits, expected);
    }
}

// A composite scene drawn with several operations, against its golden image.
TEST(RasterGolden, BlitsPatternsAndOutlines)
{
    MBitmap scene({48, 32});
    scene.Fill(MColor(30, 60, 90, 255));
    MBitmap checker({4, 4});
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x)
            checker.SetPixel(x, y, (x / 2 + y / 2) % 2 ? MColor(250, 240, 20, 255) : MColor(20, 20, 20, 128));
    PatBlt(*GetRowKernels(MColorOp::Alphablend), scene, {2, 2, 29, 13}, checker, {0, 0, 3, 3},
           MColor(255, 255, 255, 200), 2, 2);
    const MBitmap tile = Tile(16, 16);
    BitBlt(*GetRowKernels(MColorOp::Add), scene, {20, 10, 45, 29}, tile, {0, 0}, MColor(255, 255, 255, 160));
    PatBlt(*GetRowKernels(MColorOp::Invert), scene, {0, 20, 15, 31}, checker, {1, 1, 2, 2},
           MColor(255, 255, 255, 255), 0, 20);
    StretchBlt(*GetRowKernels(MColorOp::Copy), scene, {32, 1, 46, 8}, checker, MColor(255, 255, 255, 255), 0.0f, 0.0f,
               3.0f, 3.0f);
    RectangleOutline(*GetRowKernels(MColorOp::Difference), scene, {1, 1, 30, 14}, MColor(255, 255, 255, 255));
    RasterTest::ExpectMatchesGolden(scene, "raster_blits");

    // The harness itself: one changed pixel fails and leaves a diff image.
    if (std::getenv("KESTRUNE_UPDATE_GOLDEN"))
        return;
    scene.SetPixel(47, 31, MColor(0, 0, 0, 0));
    EXPECT_NONFATAL_FAILURE(RasterTest::ExpectMatchesGolden(scene, "raster_blits"), "differs from its golden image in 1 pixels");
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::temp_directory_path() / "raster_blits.diff.png"));
}

}  // namespace
