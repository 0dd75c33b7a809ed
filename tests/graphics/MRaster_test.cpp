// Geometry of the block primitives, tested once through the recording
// operation, and their pixels for every colour operation inside a guard band.

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "RasterTestSupport.h"
#include "graphics/MAlphaMask.h"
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
std::vector<std::pair<Recording::Visit, SourceAt>> RasterVisits(const Recording& recording)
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
    for (const auto& [at, source] : RasterVisits(recording)) {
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
        for (const auto& [at, source] : RasterVisits(recording)) {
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

TEST(RasterBitBlt, ClippingCutsSourceAndTargetTogether)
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
        for (const auto& [at, source] : RasterVisits(recording)) {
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

// A stretch of an image onto itself goes row by row, top to bottom: the
// reference is the same stretch made onto itself one destination row at a
// time (the clip holds one row), which cannot depend on the walk's order.
// Every case reads rows the walk writes earlier, across more than one chunk
// of columns, so a walk in strips differs.
TEST(RasterStretch, OntoItselfGoesRowByRow)
{
    struct Case {
        const char* name;
        int kind; // 0 both axes scaled, 1 rows repeated, 2 columns repeated
        MRectT<int> destination;
        float a, b, c, d; // x1 y1 x2 y2; top and bottom rounded for kind 1, left and right for 2
    };
    const Case cases[] = {
        {"grow down-right", 0, {40, 10, 599, 79}, 0.0f, 0.0f, 420.0f, 50.0f},
        {"shrink up-left", 0, {0, 0, 300, 40}, 100.0f, 20.0f, 599.0f, 79.0f},
        {"wide grow", 0, {0, 10, 599, 70}, 1.0f, 0.0f, 300.0f, 40.0f},
        {"rows repeated", 1, {5, 0, 590, 79}, 0.0f, 20.0f, 380.0f, 30.0f},
        {"columns repeated", 2, {0, 5, 599, 75}, 300.0f, 10.0f, 330.0f, 60.0f},
    };
    for (const MColorOp op : {MColorOp::Copy, MColorOp::Alphablend}) {
        for (const Case& c : cases) {
            MBitmap image({600, 80});
            uint32_t state = 12345;
            uint32_t* pixels = image.GetPixels();
            for (int32_t i = 0; i < image.GetWidth() * image.GetHeight(); ++i) {
                state = state * 1664525u + 1013904223u;
                pixels[i] = state;
            }
            MBitmap reference(image);
            const MBitmap before(image);
            const MColor color(255, 255, 255, 180);
            const auto stretch = [&](MBitmap& target, const MBitmap& source) {
                const MRowKernels& kernels = *GetRowKernels(op);
                if (c.kind == 0)
                    StretchBlt(kernels, target, c.destination, source, color, c.a, c.b, c.c, c.d);
                else if (c.kind == 1)
                    StretchBltH(kernels, target, c.destination, source, int32_t(c.b), int32_t(c.d), color, c.a, c.c);
                else
                    StretchBltV(kernels, target, c.destination, source, int32_t(c.a), int32_t(c.c), color, c.b, c.d);
            };
            const MRectT<int> whole = reference.GetClip();
            for (int32_t y = whole.y1; y <= whole.y2; ++y) {
                reference.SetClip({whole.x1, y, whole.x2, y});
                stretch(reference, reference);
            }
            reference.SetClip(whole);
            stretch(image, image);
            int32_t differing = 0;
            for (int32_t i = 0; i < image.GetWidth() * image.GetHeight(); ++i)
                differing += image.GetPixels()[i] != reference.GetPixels()[i];
            EXPECT_EQ(differing, 0) << c.name << " op " << int(op);
            EXPECT_FALSE(reference.GetPixel(c.destination.x2, c.destination.y2) ==
                         before.GetPixel(c.destination.x2, c.destination.y2))
                << c.name << ": the stretch drew";
        }
    }
}

// A source whose samples differ wherever their coordinates do: red grows
// with x, green with y.
MBitmap Ramp(int32_t width, int32_t height)
{
    MBitmap ramp({width, height});
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            ramp.SetPixel(x, y, MColor(uint8_t(10 + 15 * x), uint8_t(5 + 30 * y), 77, 255));
    return ramp;
}

// The columns of row 0 a stretch visits, each with the source x its sample
// came from (the sample compared with the bilinear sampler's at that x, on
// source row 0).
struct ColumnSample {
    int32_t x;
    float sourceX;
};

// The scaled axis: which destination columns are drawn and where each
// samples, including the cuts at the clip and at the source's edges.
TEST(RasterStretch, ScaledAxisTable)
{
    struct Case {
        const char* name;
        int32_t sourceWidth;
        float s0, s1;
        int32_t d0, d1, clipLeft;
        std::vector<ColumnSample> expected;
    };
    const Case cases[] = {
        {"0..3 onto 8", 8, 0, 3, 0, 7, 0,
         {{0, 0}, {1, 3.0f / 7}, {2, 6.0f / 7}, {3, 9.0f / 7}, {4, 12.0f / 7}, {5, 15.0f / 7}, {6, 18.0f / 7}, {7, 3}}},
        {"one pixel wide, negative left", 8, -2, 3, 4, 4, 0, {{4, 0}}},
        {"one pixel wide", 8, 2, 5, 4, 4, 0, {{4, 2}}},
        {"-4..11 of 12 onto 0..15", 12, -4, 11, 0, 15, 0,
         {{4, 0}, {5, 1}, {6, 2}, {7, 3}, {8, 4}, {9, 5}, {10, 6}, {11, 7}, {12, 8}, {13, 9}, {14, 10}, {15, 11}}},
        {"-1..2 onto 0..5", 12, -1, 2, 0, 5, 0, {{1, 0}, {2, 0.6f}, {3, 1.2f}, {4, 1.8f}, {5, 2.4f}}},
        {"0..15 of 12 onto 0..15", 12, 0, 15, 0, 15, 0,
         {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}, {8, 8}, {9, 9}, {10, 10}, {11, 11}}},
        {"5..20 clipped from 10", 16, 0, 15, 5, 20, 10,
         {{10, 5}, {11, 6}, {12, 7}, {13, 8}, {14, 9}, {15, 10}, {16, 11}, {17, 12}, {18, 13}, {19, 14}, {20, 15}}},
        // Step 0.5 up to 3.5 on a source of 4 columns: the last pixel would
        // sample between the last column and the edge; it is left out.
        {"never past the last column", 4, 0, 3.5f, 0, 7, 0,
         {{0, 0}, {1, 0.5f}, {2, 1}, {3, 1.5f}, {4, 2}, {5, 2.5f}, {6, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MBitmap source = Ramp(c.sourceWidth, 1);
        MBitmap target({24, 2});
        target.SetClip({c.clipLeft, 0, 23, 1});
        const Recording recording(target);
        StretchBlt(recording.Kernels(), target, {c.d0, 0, c.d1, 0}, source, MColor(255, 255, 255, 255), c.s0, 0.0f,
                   c.s1, 0.0f);
        ASSERT_EQ(recording.Visits().size(), c.expected.size());
        for (size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(recording.Visits()[i].x, c.expected[i].x) << i;
            EXPECT_EQ(recording.Sources()[i], source.GetPixelBilinear(c.expected[i].sourceX, 0.0f).ToWord()) << i;
        }
    }
}

// The repeated axis is anchored at the destination's own first row (or
// column), cut to the source, and never shifted by the clip.
TEST(RasterStretch, RepeatedAxisTable)
{
    struct Case {
        const char* name;
        int32_t r0, r1, clipTop;
        std::vector<int32_t> rows;  // the source row of destination rows 10.. (from the clip on)
    };
    const Case cases[] = {
        {"rows 2..4", 2, 4, 0, {2, 3, 4, 2, 3, 4, 2, 3}},
        {"rows 2..4 clipped from 12", 2, 4, 12, {4, 2, 3, 4, 2, 3}},
        {"rows -2..1 of 3", -2, 1, 0, {0, 1, 0, 1, 0, 1, 0, 1}},
        {"rows 1..9 of 5", 1, 9, 0, {1, 2, 3, 4, 1, 2, 3, 4}},
        {"rows 6..9 of 5 hold none", 6, 9, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MBitmap source = Ramp(2, 5);
        MBitmap target({4, 20});
        target.SetClip({0, c.clipTop, 3, 19});
        const Recording recording(target);
        StretchBltH(recording.Kernels(), target, {0, 10, 0, 17}, source, c.r0, c.r1, MColor(255, 255, 255, 255),
                    0.0f, 0.0f);
        ASSERT_EQ(recording.Visits().size(), c.rows.size());
        for (size_t i = 0; i < c.rows.size(); ++i) {
            EXPECT_EQ(recording.Visits()[i].y, std::max(10, c.clipTop) + int32_t(i));
            EXPECT_EQ(recording.Sources()[i], source.GetPixelBilinear(0.0f, float(c.rows[i])).ToWord()) << i;
        }
        // The same turned through a right angle.
        MBitmap turnedTarget({20, 4});
        turnedTarget.SetClip({c.clipTop, 0, 19, 3});
        MBitmap turnedSource({5, 2});
        for (int32_t y = 0; y < 2; ++y)
            for (int32_t x = 0; x < 5; ++x)
                turnedSource.SetPixel(x, y, source.GetPixel(y, x));
        const Recording turned(turnedTarget);
        StretchBltV(turned.Kernels(), turnedTarget, {10, 0, 17, 0}, turnedSource, c.r0, c.r1,
                    MColor(255, 255, 255, 255), 0.0f, 0.0f);
        ASSERT_EQ(turned.Visits().size(), c.rows.size());
        for (size_t i = 0; i < c.rows.size(); ++i)
            EXPECT_EQ(turned.Sources()[i], turnedSource.GetPixelBilinear(float(c.rows[i]), 0.0f).ToWord()) << i;
    }
}

// Entry checks: empty destinations, reversed or non-finite source areas and
// empty sources draw nothing under all three kinds.
TEST(RasterStretch, BadInputDrawsNothing)
{
    const MBitmap source = Ramp(4, 4), empty;
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    MBitmap target({16, 16});
    const Recording recording(target);
    const MColor white(255, 255, 255, 255);
    const MRowKernels& k = recording.Kernels();
    StretchBlt(k, target, {5, 0, 4, 9}, source, white, 0, 0, 3, 3);
    StretchBlt(k, target, {0, 0, 9, 9}, source, white, 3, 0, 0, 3);
    StretchBlt(k, target, {0, 0, 9, 9}, empty, white, 0, 0, 3, 3);
    StretchBlt(k, target, {0, 0, 9, 9}, source, white, 0, nan, 3, 3);
    StretchBlt(k, target, {0, 0, 9, 9}, source, white, -inf, 0, inf, 3);
    StretchBltH(k, target, {0, 0, 9, 9}, source, 3, 1, white, 0, 3);
    StretchBltH(k, target, {0, 0, 9, 9}, source, 0, 3, white, nan, 3);
    StretchBltV(k, target, {0, 0, 9, 9}, source, 3, 1, white, 0, 3);
    StretchBltV(k, target, {0, 0, 9, 9}, empty, 0, 3, white, 0, 3);
    StretchBlt(k, target, {30, 30, 40, 40}, source, white, -5, -5, 50, 50);  // wholly outside the clip
    EXPECT_TRUE(recording.Visits().empty());
    // Extreme rectangles draw at most the clip, each pixel once.
    StretchBlt(k, target, {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, source, white, -1e30f, -1e30f, 1e30f,
               1e30f);
    StretchBltH(k, target, {INT32_MIN, 3, INT32_MAX, 3}, source, INT32_MIN, INT32_MAX, white, -3e38f, 3e38f);
    StretchBltV(k, target, {0, 5, 0, 5}, source, 0, 3, white, 0, 3e38f);
    int32_t repeated = 0;
    for (const Recording::Visit& v : recording.Distinct(&repeated))
        EXPECT_TRUE(v.x >= 0 && v.x < 16 && v.y >= 0 && v.y < 16);
    EXPECT_LE(repeated, 17);  // the later calls may repeat pixels of the first
}

// The weights: the sampler darkens a little, and the blend adds
// its own shift.
TEST(RasterStretch, SampleWeights)
{
    MBitmap source({2, 2});
    source.Fill(MColor(16, 255, 128, 255));
    MBitmap target({2, 2});
    target.Fill(MColor(0, 0, 128, 255));
    StretchBltOp<MColorOp::Copy>(target, {0, 0, 1, 1}, source, MColor(255, 255, 255, 255), 0, 0, 1, 1);
    EXPECT_EQ(target.GetPixel(1, 1), MColor(14, 253, 126, 253));
    source.Fill(MColor(255, 0, 0, 255));
    target.Fill(MColor(0, 0, 0, 255));
    StretchBltOp<MColorOp::Alphablend>(target, {0, 0, 1, 1}, source, MColor(255, 255, 255, 255), 0, 0, 1, 1);
    EXPECT_EQ(target.GetPixel(0, 1), MColor(250, 0, 0, 255));
    target.Fill(MColor(128, 128, 128, 255));
    StretchBltOp<MColorOp::Invert>(target, {0, 0, 1, 1}, source, MColor(255, 255, 255, 0), 0, 0, 1, 1);
    EXPECT_EQ(target.GetPixel(1, 0), MColor(127, 127, 127, 255));  // opacity 0 still runs the formula
}

// The stretch loop samples packed images row by row and paletted ones one
// pixel at a time: the same picture in both forms gives the same pixels, for
// every shape of source and every kind of axis.
TEST(RasterStretch, PackedRowsEqualSingleSamples)
{
    struct Case {
        const char* name;
        int32_t width, height;
        MRectT<int> destination, clip;
        float x1, y1, x2, y2;
        int kind;  // 0 both axes scaled, 1 rows repeated, 2 columns repeated
    };
    const MRectT<int> all{0, 0, 39, 29};
    const Case cases[] = {
        {"enlarged", 7, 5, {2, 3, 37, 26}, all, 0.0f, 0.0f, 6.0f, 4.0f, 0},
        {"reduced", 16, 16, {0, 0, 5, 5}, all, 0.0f, 0.0f, 15.0f, 15.0f, 0},
        {"clipped on every side", 9, 6, {-5, -4, 45, 33}, {3, 2, 30, 20}, 0.5f, 0.25f, 8.0f, 5.0f, 0},
        {"one column", 1, 6, {0, 0, 19, 19}, all, 0.0f, 0.0f, 0.0f, 5.0f, 0},
        {"one row", 6, 1, {0, 0, 19, 19}, all, 0.0f, 0.0f, 5.0f, 0.0f, 0},
        {"one pixel", 1, 1, {4, 4, 9, 9}, all, 0.0f, 0.0f, 0.0f, 0.0f, 0},
        {"rows repeated", 8, 5, {1, 1, 35, 27}, all, 0.0f, 1.0f, 7.0f, 3.0f, 1},
        {"columns repeated", 5, 8, {1, 1, 35, 27}, {0, 0, 20, 29}, 1.0f, 0.0f, 3.0f, 7.0f, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MColor palette[256];
        for (int i = 0; i < 256; ++i)
            palette[i] = MColor(uint8_t(i * 37), uint8_t(255 - i * 11), uint8_t(i * 101), uint8_t(128 + i / 2));
        MBitmap paletted, packed({c.width, c.height});
        paletted.SetSizePaletted({c.width, c.height}, palette);
        for (int32_t y = 0; y < c.height; ++y)
            for (int32_t x = 0; x < c.width; ++x) {
                const uint8_t index = uint8_t((x * 53 + y * 29 + x * y) & 255);
                paletted.GetIndices()[y * c.width + x] = index;
                packed.SetPixel(x, y, palette[index]);
            }
        MBitmap fromPaletted({40, 30}), fromPacked({40, 30});
        for (MBitmap* target : {&fromPaletted, &fromPacked}) {
            target->Fill(MColor(9, 8, 7, 6));
            target->SetClip(c.clip);
            const MBitmap& source = target == &fromPaletted ? paletted : packed;
            const MColor white(255, 255, 255, 255);
            if (c.kind == 0)
                StretchBltOp<MColorOp::Copy>(*target, c.destination, source, white, c.x1, c.y1, c.x2, c.y2);
            else if (c.kind == 1)
                StretchBltHOp<MColorOp::Copy>(*target, c.destination, source, 1, 3, white, c.x1, c.x2);
            else
                StretchBltVOp<MColorOp::Copy>(*target, c.destination, source, 1, 3, white, c.y1, c.y2);
        }
        int32_t drawn = 0;
        for (int32_t y = 0; y < 30; ++y)
            for (int32_t x = 0; x < 40; ++x) {
                ASSERT_EQ(fromPacked.GetPixel(x, y), fromPaletted.GetPixel(x, y)) << x << ", " << y;
                drawn += fromPacked.GetPixel(x, y) != MColor(9, 8, 7, 6);
            }
        EXPECT_GT(drawn, 0);
    }
}

// A mask of 4 x 3 whose byte at (x, y) is 10 * (x + 1) + y, with zeros in
// column 1 of row 1.
void MakeTestMask(MAlphaMask& mask, bool spans)
{
    mask.SetSize({4, 3});
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 4; ++x)
            mask.GetRow(y)[x] = uint8_t(10 * (x + 1) + y);
    mask.GetRow(1)[1] = 0;
    if (spans)
        mask.BuildSpans();
}

// Which pixels the mask fill visits and with which mask byte, with and
// without a span list, for clipped windows and moved positions.
TEST(RasterAlphaMask, WindowsAndSpans)
{
    struct Case {
        const char* name;
        MRectT<int> rect;
        MVector2DT<int> position;
        MRectT<int> clip;
        // (x, y, mask byte), row by row; with spans the zero bytes drop out.
        std::vector<Recording::Visit> expected;
    };
    const MRectT<int> all{0, 0, 19, 19};
    const Case cases[] = {
        {"whole mask", {5, 5, 8, 7}, {0, 0}, all,
         {{5, 5, 10}, {6, 5, 20}, {7, 5, 30}, {8, 5, 40}, {5, 6, 11}, {6, 6, 0}, {7, 6, 31}, {8, 6, 41},
          {5, 7, 12}, {6, 7, 22}, {7, 7, 32}, {8, 7, 42}}},
        {"negative position moves the rectangle", {10, 0, 19, 0}, {-3, 0}, all,
         {{13, 0, 10}, {14, 0, 20}, {15, 0, 30}, {16, 0, 40}}},
        {"window inside the mask", {0, 0, 1, 0}, {1, 1}, all, {{0, 0, 0}, {1, 0, 31}}},
        {"clip cuts left and top", {5, 5, 8, 7}, {0, 0}, {7, 7, 19, 19}, {{7, 7, 32}, {8, 7, 42}}},
        {"position past the mask", {0, 0, 5, 5}, {4, 0}, all, {}},
        {"reversed rectangle", {5, 5, 4, 7}, {0, 0}, all, {}},
        {"outside the clip", {25, 0, 30, 3}, {0, 0}, all, {}},
    };
    for (const bool spans : {false, true}) {
        MAlphaMask mask;
        MakeTestMask(mask, spans);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (spans ? " (spans)" : ""));
            MBitmap target({20, 20});
            target.SetClip(c.clip);
            const Recording recording(target);
            AlphaMaskFill(recording.Kernels(), target, c.rect, mask, c.position, MColor(1, 2, 3, 255));
            std::vector<std::tuple<int, int, uint32_t>> visited, expected;
            for (const Recording::Visit& v : recording.Visits())
                visited.emplace_back(v.x, v.y, v.coverage);
            for (const Recording::Visit& v : c.expected)
                if (!spans || v.coverage != 0)
                    expected.emplace_back(v.x, v.y, v.coverage);
            EXPECT_EQ(visited, expected);
        }
    }
}

// The pixels: weight (m * (alpha + 1)) >> 8; a zero byte still runs the
// formula without a span list and leaves the pixel with one.
TEST(RasterAlphaMask, PixelsWithAndWithoutSpans)
{
    MAlphaMask mask;
    mask.SetSize({3, 1});
    mask.GetRow(0)[0] = 255;
    mask.GetRow(0)[1] = 0;
    mask.GetRow(0)[2] = 128;
    struct Case {
        MColorOp op;
        bool spans;
        MColor color;
        MColor expected[3];
    };
    const MColor before(0, 200, 100, 60);
    const Case cases[] = {
        {MColorOp::Alphablend, false, MColor(255, 0, 0, 255),
         {MColor(254, 0, 0, 60), MColor(0, 199, 99, 60), MColor((255 * 128 + 0 * 127) >> 8, (200 * 127) >> 8,
                                                                   (100 * 127) >> 8, 60)}},
        {MColorOp::Alphablend, true, MColor(255, 0, 0, 255),
         {MColor(254, 0, 0, 60), before, MColor(127, 99, 49, 60)}},
        {MColorOp::Alphablend, false, MColor(255, 0, 0, 0),
         {MColor(0, 199, 99, 60), MColor(0, 199, 99, 60), MColor(0, 199, 99, 60)}},
        {MColorOp::Copy, false, MColor(9, 8, 7, 255), {MColor(9, 8, 7, 255), MColor(9, 8, 7, 0), MColor(9, 8, 7, 128)}},
        {MColorOp::Copy, true, MColor(9, 8, 7, 255), {MColor(9, 8, 7, 255), before, MColor(9, 8, 7, 128)}},
        {MColorOp::AddAndOverflow, false, MColor(100, 100, 200, 0),
         {MColor(100, 44, 44, 60), MColor(100, 44, 44, 60), MColor(100, 44, 44, 60)}},
        {MColorOp::AddAndOverflow, true, MColor(100, 100, 200, 0),
         {MColor(100, 44, 44, 60), before, MColor(100, 44, 44, 60)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.op) * 10 + int(c.spans));
        MAlphaMask used;
        used.SetSize({3, 1});
        std::copy(mask.GetRow(0), mask.GetRow(0) + 3, used.GetRow(0));
        if (c.spans)
            used.BuildSpans();
        MBitmap target({3, 1});
        target.Fill(before);
        AlphaMaskFill(*GetRowKernels(c.op), target, {0, 0, 2, 0}, used, {0, 0}, c.color);
        for (int32_t x = 0; x < 3; ++x)
            EXPECT_EQ(target.GetPixel(x, 0), c.expected[x]) << x;
    }
}

// A span list that ends before the window, or lies wholly above it, paints
// nothing; every operation stays inside the clip.
TEST(RasterAlphaMask, SpansOutsideTheWindowAndTheGuardBand)
{
    MAlphaMask mask;
    mask.SetSize({4, 6});
    mask.Fill(0);
    mask.GetRow(1)[2] = 200;
    mask.BuildSpans();
    MBitmap target({10, 10});
    const Recording recording(target);
    AlphaMaskFill(recording.Kernels(), target, {0, 0, 3, 3}, mask, {0, 2}, MColor(1, 1, 1, 255));
    AlphaMaskFill(recording.Kernels(), target, {0, 0, 3, 0}, mask, {0, 0}, MColor(1, 1, 1, 255));
    EXPECT_TRUE(recording.Visits().empty());
    for (const MColorOp op : DrawingOps()) {
        GuardedBitmap guarded(6, 5, 3, 0x40404040u);
        MAlphaMask full;
        MakeTestMask(full, op == MColorOp::Add);
        for (const MVector2DT<int> at : {MVector2DT<int>{-2, -1}, MVector2DT<int>{4, 3}, MVector2DT<int>{-7, 0},
                                         MVector2DT<int>{INT32_MAX - 3, INT32_MIN}})
            AlphaMaskFill(*GetRowKernels(op), guarded.Bitmap(), {at.x, at.y, at.x + 3, at.y + 2}, full, {0, 0},
                          MColor(200, 100, 50, 255));
        guarded.ExpectGuardIntact();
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
