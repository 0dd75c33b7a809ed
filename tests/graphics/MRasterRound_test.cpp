/*
 * Tests the rounded-shape rasterisers (filled disc, circle outline and filled rounded rectangle),
 * how the filled shapes combine pixels under every colour operation, the software drawer's
 * dispatch, and drawing at the ends of the 32-bit range. Most checks draw through
 * FillTest::Record, whose Drawn result gives per-pixel coverage, the raw visits and a count of
 * repeated visits. Helpers then centre, mirror, restrict or diff those coverage maps. Small radii
 * are pinned by known coverage tables, while larger shapes are checked against their own mirror
 * images, and a clipped drawing must equal the whole drawing cut to the clip. The operation tests
 * replay the recorded visits under each operation and compare bitmaps, and guarded canvases check
 * that nothing is written past the drawable area.
 */
#include "graphics/MRasterRound.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/MDrawerToMBitmap.h"
#include "graphics/MPolygonFill.h"
#include "tests/graphics/FillTestSupport.h"

namespace {

using FillTest::At;
using FillTest::Pixel;
using CoverageMap = std::map<Pixel, uint32_t>;

// Opaque white, so a shape drawn in it leaves its geometric weights as the coverage values the
// tables below compare against.
const MColor kRasterRoundWhite(255, 255, 255, 255);

// The lambda captures centre and radius by reference, which holds only because Record calls it
// before this function returns. A null clip draws unclipped.
FillTest::Drawn DrawnDisc(int32_t radius, const MRectT<int>* clip = nullptr, MVector2DT<int> centre = {32, 32})
{
    return FillTest::Record(
        [&](const MRowKernels& kernels, MBitmap& canvas) {
            FillCircle(kernels, canvas, At(centre.x, centre.y), radius, kRasterRoundWhite);
        },
        clip);
}

FillTest::Drawn DrawnRing(int32_t radius, const MRectT<int>* clip = nullptr, MVector2DT<int> centre = {32, 32})
{
    return FillTest::Record(
        [&](const MRowKernels& kernels, MBitmap& canvas) {
            CircleOutline(kernels, canvas, At(centre.x, centre.y), radius, kRasterRoundWhite);
        },
        clip);
}

// The rectangle's corners pass through At the same way the disc's centre does, so coverage keys
// come back in the rectangle's own coordinates.
FillTest::Drawn DrawnRoundRect(MRectT<int> rect, int32_t radius, const MRectT<int>* clip = nullptr)
{
    return FillTest::Record(
        [&](const MRowKernels& kernels, MBitmap& canvas) {
            FillRoundRectangle(kernels, canvas, {At(rect.x1, rect.y1).x, At(rect.x1, rect.y1).y,
                                                 At(rect.x2, rect.y2).x, At(rect.x2, rect.y2).y},
                               radius, kRasterRoundWhite);
        },
        clip);
}

// The coverage map moved so that the centre is (0, 0).
CoverageMap Centred(const FillTest::Drawn& drawn, MVector2DT<int> centre = {32, 32})
{
    CoverageMap map;
    // Subtracting the centre turns absolute pixels into offsets: with the default centre (32, 32),
    // pixel (35, 30) becomes (3, -2).
    for (const auto& [pixel, coverage] : drawn.coverage)
        map[{pixel.first - centre.x, pixel.second - centre.y}] = coverage;
    return map;
}

// The map seen through a symmetry of the square.
CoverageMap Transformed(const CoverageMap& map, int32_t sx, int32_t sy, bool swap)
{
    CoverageMap out;
    for (const auto& [pixel, coverage] : map) {
        const int32_t x = sx * pixel.first, y = sy * pixel.second;
        out[swap ? Pixel{y, x} : Pixel{x, y}] = coverage;
    }
    return out;
}

// Names the first pixels where two maps differ.
std::string Differences(const CoverageMap& actual, const CoverageMap& expected)
{
    std::string text;
    int32_t shown = 0;
    // The counter keeps rising past six, but only the first six differences go into the text,
    // which keeps failure messages short.
    const auto show = [&](const Pixel& p, const CoverageMap& a, const CoverageMap& b) {
        if (shown++ < 6)
            text += " (" + std::to_string(p.first) + ", " + std::to_string(p.second) + "): " +
                    (a.count(p) ? std::to_string(a.at(p)) : "-") + " vs " + (b.count(p) ? std::to_string(b.at(p)) : "-");
    };
    // The first pass finds pixels that differ or appear only in actual. The second finds pixels
    // present only in expected.
    for (const auto& [pixel, coverage] : actual)
        if (!expected.count(pixel) || expected.at(pixel) != coverage)
            show(pixel, actual, expected);
    for (const auto& [pixel, coverage] : expected)
        if (!actual.count(pixel))
            show(pixel, actual, expected);
    return text;
}

void ExpectEightFoldSymmetric(const CoverageMap& map, const std::string& what)
{
    // A symmetry maps the shape onto itself when every pixel's image holds
    // the pixel's coverage (it is one to one, so nothing is left over).
    // Looked up in a dense copy: these lookups are most of the test's time.
    int32_t extent = 0;
    // extent is the largest absolute coordinate, so every image under a symmetry also lands inside
    // the grid of side 2 * extent + 1.
    for (const auto& [pixel, coverage] : map)
        extent = std::max({extent, std::abs(pixel.first), std::abs(pixel.second)});
    const int32_t side = 2 * extent + 1;
    // -1 marks an empty cell. It cannot equal any uint32_t coverage widened to int64_t, so a pixel
    // mapped onto an empty cell counts as a mismatch.
    std::vector<int64_t> grid(size_t(side) * size_t(side), -1);
    const auto cell = [&](int32_t x, int32_t y) -> int64_t& {
        return grid[size_t(y + extent) * size_t(side) + size_t(x + extent)];
    };
    for (const auto& [pixel, coverage] : map)
        cell(pixel.first, pixel.second) = coverage;
    // All eight combinations are checked, the identity included, which always passes.
    for (const int32_t sx : {1, -1})
        for (const int32_t sy : {1, -1})
            for (const bool swap : {false, true}) {
                bool same = true;
                for (const auto& [pixel, coverage] : map) {
                    const int32_t x = sx * pixel.first, y = sy * pixel.second;
                    // With swap the image of (x, y) is (sy*y, sx*x), the same order Transformed
                    // uses, so the failure report shows the image that was tested.
                    if ((swap ? cell(y, x) : cell(x, y)) != int64_t(coverage)) {
                        same = false;
                        break;
                    }
                }
                // The coverage maps are built only on failure, so the fast grid check stays the
                // common path.
                if (!same) {
                    const CoverageMap image = Transformed(map, sx, sy, swap);
                    ADD_FAILURE() << what << " mirrored (" << sx << ", " << sy << ", " << swap << "):"
                                  << Differences(image, map);
                }
            }
}

// The bounds are inclusive on both ends, matching how the clips and the MRectT shapes are given
// throughout.
CoverageMap Restricted(const CoverageMap& map, const MRectT<int>& clip)
{
    CoverageMap out;
    for (const auto& [pixel, coverage] : map)
        if (pixel.first >= clip.x1 && pixel.first <= clip.x2 && pixel.second >= clip.y1 && pixel.second <= clip.y2)
            out[pixel] = coverage;
    return out;
}

// --- Filled circle ---------------------------------------------------------

struct DiscCase {
    int32_t radius;
    // Row dy spans columns -w..w, so the row holds 2w + 1 pixels.
    std::vector<int32_t> halfWidths;  // rows -r..r
    std::vector<uint32_t> topRow;     // coverage of the top (and bottom) row, left to right
    // Index dy + r - 1 covers rows -r+1..r-1. For radius 1 the single entry {255} is row 0's ends.
    std::vector<uint32_t> rowEnds;    // coverage of the end pixels of rows -r+1..r-1; empty: not given
};

TEST(RasterFillCircle, KnownRowsAndCoverages)
{
    // Radius 1 as a worked case: the top and bottom rows are three pixels weighted 149, 255, 149,
    // and row 0 runs -1..1 at full weight.
    const DiscCase cases[] = {
        {1, {1, 1, 1}, {149, 255, 149}, {255}},
        {2, {1, 2, 2, 2, 1}, {194, 255, 194}, {194, 255, 194}},
        {3, {2, 3, 3, 3, 3, 3, 2}, {100, 213, 255, 213, 100}, {100, 213, 255, 213, 100}},
        {10, {3, 5, 7, 8, 8, 9, 9, 10, 10, 10, 10, 10, 10, 10, 9, 9, 8, 8, 7, 5, 3},
         {142, 204, 242, 255, 242, 204, 142}, {}},
    };
    for (const DiscCase& c : cases) {
        SCOPED_TRACE("radius " + std::to_string(c.radius));
        const FillTest::Drawn drawn = DrawnDisc(c.radius);
        // repeated counts pixels visited more than once. Zero means each pixel is painted exactly
        // once.
        EXPECT_EQ(drawn.repeated, 0);
        const CoverageMap map = Centred(drawn);
        CoverageMap expected;
        const int32_t r = c.radius;
        for (int32_t dy = -r; dy <= r; ++dy) {
            const int32_t w = c.halfWidths[size_t(dy + r)];
            for (int32_t dx = -w; dx <= w; ++dx) {
                uint32_t coverage = 255;
                if (dy == -r || dy == r)
                    coverage = c.topRow[size_t(dx + w)];
                else if ((dx == -w || dx == w) && !c.rowEnds.empty())
                    coverage = c.rowEnds[size_t(dy + r - 1)];
                else if (dx == -w || dx == w)
                    coverage = map.count({dx, dy}) ? map.at({dx, dy}) : 999;  // the ends are not given
                expected[{dx, dy}] = coverage;
            }
        }
        EXPECT_EQ(map, expected);
    }
    // The half widths of radius 10 sum to 168, so 2 * 168 + 21 rows give 357 pixels.
    EXPECT_EQ(DrawnDisc(10).coverage.size(), 357u);
}

TEST(RasterFillCircle, UnclippedDiscsAndRingsAreEightFoldSymmetricAndPaintEachPixelOnce)
{
    // Both helpers share this signature, so the loop can run discs and rings alike.
    const std::pair<const char*, FillTest::Drawn (*)(int32_t, const MRectT<int>*, MVector2DT<int>)> shapes[] = {
        {"disc", &DrawnDisc}, {"ring", &DrawnRing}};
    for (const auto& [name, drawn] : shapes)
        for (int32_t r = 1; r <= 79; ++r) {
            const FillTest::Drawn shape = drawn(r, nullptr, {32, 32});
            EXPECT_EQ(shape.repeated, 0) << name << " of radius " << r;
            ExpectEightFoldSymmetric(Centred(shape), std::string(name) + " of radius " + std::to_string(r));
        }
}

// Large discs do not fit the canvas: a disc and the disc with its centre's
// coordinates exchanged must draw transposed images of each other in it.
// Among these radii single precision would round a row and its column apart.
TEST(RasterFillCircle, LargeDiscsAreSymmetricAcrossTheDiagonal)
{
    for (const int32_t r : {2070, 2076, 2100, 2162, 9999, 46340}) {
        for (const int32_t along : {0, 40, -30}) {
            // The centre sits r left of x = 60, so the disc's rightmost column is x = 60 and only
            // its edge can reach the canvas. The swapped centre puts its bottom row at y = 60.
            const MVector2DT<int> centre{60 - r, along};
            const CoverageMap first = DrawnDisc(r, nullptr, centre).coverage;
            const CoverageMap second = DrawnDisc(r, nullptr, {centre.y, centre.x}).coverage;
            // A non-empty first image keeps the comparison below from passing with two empty maps.
            ASSERT_FALSE(first.empty());
            // Swapping the coordinates of the second image should reproduce the first exactly if
            // rows and columns round alike.
            const CoverageMap transposed = Transformed(second, 1, 1, true);
            EXPECT_TRUE(first == transposed) << "radius " << r << ":" << Differences(first, transposed);
        }
    }
}

// A partial repaint must give every pixel what the whole drawing gives it:
// the circle's own first and last rows are its full rows, whatever the clip.
TEST(RasterFillCircle, ClippedDiscsPaintWhatTheWholeDiscPaints)
{
    for (const int32_t r : {1, 2, 5, 8, 13, 30}) {
        const CoverageMap whole = Centred(DrawnDisc(r));
        // The clips are given relative to the centre: they cut the top or bottom rows, half the
        // disc, a single row or column, a box around the top row, and a box starting at the right
        // edge.
        const MRectT<int> clips[] = {{-40, -r + 1, 40, 40}, {-40, -40, 40, r - 1}, {-40, 1 - r / 2, 40, 40},
                                     {-r / 2, -40, 40, 40},  {-40, -40, r / 3, 40}, {-40, 0, 40, 0},
                                     {0, -40, 0, 40},        {-3, -r, 2, -r + 2},   {r, -40, 40, 40}};
        for (const MRectT<int>& relative : clips) {
            // The clip is shifted by the default centre (32, 32) so it lines up with the absolute
            // canvas the disc is drawn in.
            const MRectT<int> clip{relative.x1 + 32, relative.y1 + 32, relative.x2 + 32, relative.y2 + 32};
            const FillTest::Drawn drawn = DrawnDisc(r, &clip);
            EXPECT_EQ(drawn.repeated, 0);
            EXPECT_EQ(Centred(drawn), Restricted(whole, relative))
                << "radius " << r << ", clip " << relative.x1 << " " << relative.y1 << " " << relative.x2 << " "
                << relative.y2;
        }
    }
    // Radius 8, the clip's top at cy - 7: the pixels dx = +-4 of that row lie
    // beyond the circle and get their coverage with or without the clip.
    const MRectT<int> clip{0, 32 - 7, 100, 100};
    const CoverageMap clipped = Centred(DrawnDisc(8, &clip)), whole = Centred(DrawnDisc(8));
    for (const Pixel& pixel : {Pixel{4, -7}, Pixel{-4, -7}, Pixel{-7, 4}})
        EXPECT_EQ(clipped.at(pixel), 239u) << pixel.first;
    EXPECT_EQ(whole.at({4, -7}), 239u);
    // The next pixel out on that row has a different weight, so the check above tells the two
    // apart.
    EXPECT_EQ(clipped.at({5, -7}), 101u);
}

TEST(RasterFillCircle, RadiusZeroNegativeOrTooLargeDrawsNothing)
{
    // The list holds zero, negatives including INT32_MIN, and values above kMaxRoundRadius, and
    // none of them may visit any pixel, for the disc or the ring.
    for (const int32_t r : {0, -1, -7, -2147483647 - 1, kMaxRoundRadius + 1, 2147483647}) {
        EXPECT_TRUE(DrawnDisc(r).visits.empty()) << r;
        EXPECT_TRUE(DrawnRing(r).visits.empty()) << r;
    }
    // The largest radius draws the part of the disc inside the clip.
    const MRectT<int> clip{0, 0, 40, 40};
    // The centre lies kMaxRoundRadius + 10 below the origin, so the disc's top row is y = 10 and
    // every clip column from there down is covered.
    const FillTest::Drawn far = DrawnDisc(kMaxRoundRadius, &clip, {20, kMaxRoundRadius + 10});
    EXPECT_EQ(far.repeated, 0);
    // That is 41 columns (0..40) by 31 rows (10..40).
    EXPECT_EQ(far.coverage.size(), 41u * 31u);  // rows 10..40 of the clip, every column
}

// --- Circle outline --------------------------------------------------------

struct OctantPixel {
    int32_t x, y;
    // The same weight goes to all eight mirror images of the pixel.
    uint32_t weight;
};

// Each octant pixel is written at its eight images. Pixels on an axis or on the diagonal collapse
// onto each other, so the map is smaller than eight times the list.
CoverageMap FromOctant(const std::vector<OctantPixel>& octant)
{
    CoverageMap map;
    for (const OctantPixel& p : octant)
        for (const int32_t sx : {1, -1})
            for (const int32_t sy : {1, -1}) {
                map[{sx * p.x, sy * p.y}] = p.weight;
                map[{sy * p.y, sx * p.x}] = p.weight;
            }
    return map;
}

TEST(RasterCircleOutline, KnownPixelsAndWeights)
{
    struct Case {
        int32_t radius;
        std::vector<OctantPixel> octant;
        size_t count;
    };
    // Counts as worked from the octants: radius 5 has 6 pixels with 8 images plus (0,5) and (4,4)
    // with 4 each, giving 56. Radius 10 gives 13 * 8 + 4 + 4 = 112.
    const Case cases[] = {
        {1, {{0, 1, 255}, {1, 1, 0}}, 8},
        {2, {{0, 2, 255}, {1, 2, 186}, {1, 1, 69}}, 16},
        {5, {{0, 5, 255}, {1, 5, 229}, {1, 4, 26}, {2, 5, 148}, {2, 4, 107}, {3, 5, 0}, {3, 4, 255}, {4, 4, 0}}, 56},
        {10,
         {{0, 10, 255},
          {1, 10, 242},
          {1, 9, 13},
          {2, 10, 203},
          {2, 9, 52},
          {3, 10, 137},
          {3, 9, 118},
          {4, 10, 42},
          {4, 9, 213},
          {5, 9, 168},
          {5, 8, 87},
          {6, 9, 0},
          {6, 8, 255},
          {7, 8, 36},
          {7, 7, 219}},
         112},
    };
    for (const Case& c : cases) {
        const FillTest::Drawn drawn = DrawnRing(c.radius);
        EXPECT_EQ(drawn.repeated, 0) << c.radius;
        // Visits are counted, not just covered pixels, so pixels plotted with weight 0, such as
        // (1, 1) at radius 1, must still be visited.
        EXPECT_EQ(drawn.visits.size(), c.count) << c.radius;
        EXPECT_EQ(Centred(drawn), FromOctant(c.octant)) << c.radius;
    }
    // Only totals are checked for these radii, with no weight tables.
    const std::pair<int32_t, size_t> counts[] = {{3, 32}, {4, 40}, {6, 64}};
    for (const auto& [radius, count] : counts)
        EXPECT_EQ(DrawnRing(radius).visits.size(), count) << radius;
}

TEST(RasterCircleOutline, ClippedRingsPlotTheirVisiblePixelsOnly)
{
    const CoverageMap whole = Centred(DrawnRing(5));
    // The bounding box only touches the clip: column L keeps its pixels.
    const MRectT<int> touching{37, 0, 100, 100};
    const CoverageMap touched = Centred(DrawnRing(5, &touching));
    EXPECT_EQ(touched, Restricted(whole, {5, -40, 40, 40}));
    // The column dx = 5 holds the images of (0,5), (1,5), (2,5) and (3,5): 1 + 2 + 2 + 2 = 7
    // pixels, including the two of weight 0.
    EXPECT_EQ(touched.size(), 7u);
    const MRectT<int> beyond{38, 0, 100, 100};
    // Starting one column past the ring leaves nothing to plot.
    EXPECT_TRUE(DrawnRing(5, &beyond).visits.empty());
}

// --- Filled rounded rectangle ----------------------------------------------

CoverageMap RectMap(const FillTest::Drawn& drawn)
{
    // The rectangle tests keep absolute coordinates, so no centring is applied.
    return drawn.coverage;
}

TEST(RasterFillRoundRectangle, KnownCornerWeights)
{
    // Radius 1: only the four corner pixels are anti-aliased.
    for (const MRectT<int>& rect : {MRectT<int>{0, 0, 2, 2}, MRectT<int>{3, 4, 12, 9}}) {
        const FillTest::Drawn drawn = DrawnRoundRect(rect, 1);
        EXPECT_EQ(drawn.repeated, 0);
        CoverageMap expected;
        for (int32_t y = rect.y1; y <= rect.y2; ++y)
            for (int32_t x = rect.x1; x <= rect.x2; ++x)
                expected[{x, y}] = ((x == rect.x1 || x == rect.x2) && (y == rect.y1 || y == rect.y2)) ? 149 : 255;
        EXPECT_EQ(RectMap(drawn), expected);
    }
    // Radius 2: w = 2 in every corner row; the extreme rows are weighed pixel
    // by pixel, the inner rows dy = -1, 0, 1 at their ends.
    const CoverageMap two = RectMap(DrawnRoundRect({0, 0, 9, 9}, 2));
    // Two pixels at each end of the top and bottom rows are reduced.
    const uint32_t extreme[] = {43, 194, 255, 255, 255, 255, 255, 255, 194, 43};
    for (int32_t x = 0; x <= 9; ++x) {
        EXPECT_EQ(two.at({x, 0}), extreme[x]) << x;
        EXPECT_EQ(two.at({x, 9}), extreme[x]) << x;
    }
    // Only rows 1, 7 and 8 are checked at their end columns 0 and 9.
    const std::pair<int32_t, uint32_t> ends[] = {{1, 194}, {7, 255}, {8, 194}};
    for (const auto& [row, coverage] : ends) {
        EXPECT_EQ(two.at({0, row}), coverage) << row;
        EXPECT_EQ(two.at({9, row}), coverage) << row;
    }
    // All 100 pixels of the 10 by 10 rectangle are present, the reduced corners included.
    EXPECT_EQ(two.size(), 100u);
}

TEST(RasterFillRoundRectangle, WorkedExampleOfRadiusFiveWithCopy)
{
    MBitmap canvas({24, 16});
    // The background alpha 7 makes untouched pixels recognisable after the Copy.
    canvas.Fill(MColor(0, 0, 0, 7));
    FillRoundRectangleOp<MColorOp::Copy>(canvas, {1, 1, 20, 13}, 5, MColor(10, 20, 30, 255));
    // The alpha is read from the top byte of the packed row pixel.
    const auto alpha = [&](int32_t x, int32_t y) { return canvas.GetRow(y)[x] >> 24; };
    const uint32_t row1[] = {43, 156, 229, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 229, 156, 43};
    // Row 1 is the rectangle's top row. Columns 3..18 are checked, and the run of 255 sits between
    // three reduced pixels at each end.
    for (int32_t x = 3; x <= 18; ++x)
        EXPECT_EQ(alpha(x, 1), row1[x - 3]) << "row 1, column " << x;
    const uint32_t column1[] = {43, 156, 229, 255, 255, 255, 229, 156, 43};
    for (int32_t y = 3; y <= 11; ++y)
        EXPECT_EQ(alpha(1, y), column1[y - 3]) << "column 1, row " << y;
    // These corner pixels lie outside the rounding and keep the background alpha 7, so Copy writes
    // only the pixels it visits.
    for (const int32_t x : {1, 20})
        for (const int32_t y : {1, 2, 12, 13})
            EXPECT_EQ(alpha(x, y), 7u) << x << ", " << y;
}

TEST(RasterFillRoundRectangle, RadiiAndDegenerateRectangles)
{
    // A radius above half the smaller side is cut to it.
    EXPECT_EQ(RectMap(DrawnRoundRect({0, 0, 20, 13}, 100)), RectMap(DrawnRoundRect({0, 0, 20, 13}, 6)));
    // Radius 6 differs from 5, so the cut lands exactly at 6 for this 20 by 13 rectangle.
    EXPECT_NE(RectMap(DrawnRoundRect({0, 0, 20, 13}, 6)), RectMap(DrawnRoundRect({0, 0, 20, 13}, 5)));
    // No rounding: the plain rectangle at full weight.
    struct Plain {
        MRectT<int> rect;
        int32_t radius;
    };
    // The cases are non-positive radii, a rectangle two pixels wide and one two pixels tall. Each
    // is expected to fill at full weight with no rounded pixels.
    const Plain plain[] = {{{0, 0, 9, 5}, 0}, {{0, 0, 9, 5}, -4}, {{0, 0, 1, 8}, 5}, {{2, 2, 12, 3}, 5}};
    for (const Plain& p : plain) {
        CoverageMap expected;
        for (int32_t y = p.rect.y1; y <= p.rect.y2; ++y)
            for (int32_t x = p.rect.x1; x <= p.rect.x2; ++x)
                expected[{x, y}] = 255;
        EXPECT_EQ(RectMap(DrawnRoundRect(p.rect, p.radius)), expected);
    }
    // Reversed rectangles, a height of 0 included, draw nothing.
    EXPECT_TRUE(DrawnRoundRect({9, 0, 0, 9}, 3).visits.empty());
    EXPECT_TRUE(DrawnRoundRect({0, 5, 9, 4}, 0).visits.empty());
    // Radius 4: the ends of the second row lie at distance 5 and are painted with coverage 0.
    const CoverageMap four = RectMap(DrawnRoundRect({0, 0, 12, 12}, 4));
    // Either end pixel of row 1 may be the one at weight 0, so the check accepts either.
    EXPECT_EQ(four.at({0, 1}) == 0 || four.at({1, 1}) == 0, true);
}

TEST(RasterFillRoundRectangle, MirrorSymmetricOncePaintedAndClipIndependent)
{
    const MRectT<int> rects[] = {{0, 0, 30, 20}, {-5, 3, 40, 9}, {0, 0, 61, 61}, {2, 1, 14, 40}};
    for (const MRectT<int>& rect : rects)
        for (const int32_t radius : {1, 2, 3, 4, 5, 7, 12, 30}) {
            const FillTest::Drawn drawn = DrawnRoundRect(rect, radius);
            EXPECT_EQ(drawn.repeated, 0);
            CoverageMap mirrored, flipped;
            for (const auto& [pixel, coverage] : drawn.coverage) {
                // Reflection across the vertical axis sends x to x1 + x2 - x, and the flip does
                // the same for y.
                mirrored[{rect.x1 + rect.x2 - pixel.first, pixel.second}] = coverage;
                flipped[{pixel.first, rect.y1 + rect.y2 - pixel.second}] = coverage;
            }
            EXPECT_EQ(mirrored, drawn.coverage) << "radius " << radius;
            EXPECT_EQ(flipped, drawn.coverage) << "radius " << radius;
            // The clips drop the first row and column, or keep a narrow strip along the left edge,
            // and each clipped drawing must equal the whole drawing cut to the clip.
            for (const MRectT<int>& clip : {MRectT<int>{rect.x1 + 1, rect.y1 + 1, rect.x2, rect.y2},
                                            MRectT<int>{rect.x1, rect.y1 + 2, rect.x1 + 3, rect.y2 - 1}}) {
                const FillTest::Drawn clipped = DrawnRoundRect(rect, radius, &clip);
                EXPECT_EQ(clipped.coverage, Restricted(drawn.coverage, clip));
            }
        }
}

// --- Every operation ---------------------------------------------------------

struct ShapeDraw {
    const char* name;
    FillTest::Draw draw;
};

std::vector<ShapeDraw> ShapeDraws(const MColor& color)
{
    // The star is static and filled only while empty, so repeated calls reuse it instead of
    // appending its five points again.
    static MArray<MVector2DT<int>> star;
    if (star.IsEmpty())
        for (const MVector2DT<int> p : {MVector2DT<int>{40, 0}, {64, 70}, {0, 26}, {80, 26}, {16, 70}})
            star.Add(p);
    return {
        {"filled round rectangle",
         [color](const MRowKernels& k, MBitmap& b) { FillRoundRectangle(k, b, {30, 35, 120, 100}, 9, color); }},
        {"circle", [color](const MRowKernels& k, MBitmap& b) { CircleOutline(k, b, At(30, 30), 27, color); }},
        {"filled circle", [color](const MRowKernels& k, MBitmap& b) { FillCircle(k, b, At(30, 30), 27, color); }},
        {"triangle",
         [color](const MRowKernels& k, MBitmap& b) { FillTriangle(k, b, At(-9, 3), At(70, 20), At(12, 90), color); }},
        {"star", [color](const MRowKernels& k, MBitmap& b) { FillPolygon(k, b, star, At(0, 0), color); }},
    };
}

// Every operation combines exactly the pixels the recording sees, each once,
// with the weight it saw: the geometry is the same for all sixteen.
TEST(RasterFillOperations, EveryOperationCombinesTheRecordedVisits)
{
    const MColor color(200, 90, 30, 170);
    // The first clip is the whole canvas, the second an inner box that cuts every shape.
    const MRectT<int> clips[] = {{0, 0, FillTest::kCanvasSize - 1, FillTest::kCanvasSize - 1}, {50, 40, 120, 95}};
    for (const ShapeDraw& shape : ShapeDraws(color))
        for (const MRectT<int>& clip : clips) {
            MBitmap before({FillTest::kCanvasSize, FillTest::kCanvasSize});
            FillTest::FillWithPattern(before);
            before.SetClip(clip);
            // The recording watches a copy of before, so the canvases drawn under each operation
            // below all start from the same pixels.
            std::vector<RasterTest::Recording::Visit> visits;
            {
                MBitmap watched(before);
                watched.SetClip(clip);
                RasterTest::Recording recording(watched);
                shape.draw(recording.Kernels(), watched);
                // The visits are copied out inside the block, while the recording still exists.
                visits = recording.Visits();
                int32_t repeated = 0;
                recording.Distinct(&repeated);
                EXPECT_EQ(repeated, 0) << shape.name;
            }
            ASSERT_FALSE(visits.empty()) << shape.name;
            // Every recorded visit must lie inside the inclusive clip.
            for (const RasterTest::Recording::Visit& v : visits)
                ASSERT_TRUE(v.x >= clip.x1 && v.x <= clip.x2 && v.y >= clip.y1 && v.y <= clip.y2) << shape.name;
            for (const MColorOp op : RasterTest::DrawingOps()) {
                MBitmap canvas(before);
                canvas.SetClip(clip);
                shape.draw(*GetRowKernels(op), canvas);
                // ReplayVisits applies op at each recorded visit with its weight, and the direct
                // drawing must match it pixel for pixel.
                EXPECT_EQ(RasterTest::CountDifferences(canvas, RasterTest::ReplayVisits(before, visits, op, color)), 0)
                    << shape.name << " under operation " << int(op);
            }
        }
}

TEST(RasterFillOperations, KnownColourCases)
{
    // Lighten with opaque white over black, radius 1: the cross white, the corners grey 149.
    MBitmap canvas({5, 5});
    // Opaque black makes Lighten show the shape's weight directly.
    canvas.Fill(MColor(0, 0, 0, 255));
    FillCircleOp<MColorOp::Lighten>(canvas, {2, 2}, 1, kRasterRoundWhite);
    EXPECT_EQ(canvas.GetRow(2)[2], 0xFFFFFFFFu);
    EXPECT_EQ(canvas.GetRow(1)[2], 0xFFFFFFFFu);
    // 0x95 is 149, the radius-1 corner weight, in each colour channel.
    EXPECT_EQ(canvas.GetRow(1)[1], 0xFF959595u);
    // AddAndOverflow with 128 twice leaves every pixel as it was, rim included.
    MBitmap pattern({40, 40});
    FillTest::FillWithPattern(pattern);
    const MBitmap original(pattern);
    // Adding 128 to a byte with overflow flips its top bit, so two passes restore every channel.
    for (int32_t k = 0; k < 2; ++k)
        FillCircleOp<MColorOp::AddAndOverflow>(pattern, {20, 20}, 15, MColor(128, 128, 128, 3));
    EXPECT_EQ(RasterTest::CountDifferences(pattern, original), 0);
    FillCircleOp<MColorOp::AddAndOverflow>(pattern, {20, 20}, 15, MColor(128, 128, 128, 3));
    // After a third pass, one added 128 is left, which equals XOR with 0x80 in the three low
    // bytes. Column 5 of row 20 is the disc's left rim.
    EXPECT_EQ(pattern.GetRow(20)[5], original.GetRow(20)[5] ^ 0x00808080u);
}

}  // namespace

namespace {

// The software drawer's slots of the filled shapes: operations 1..16 draw as
// the routine of that operation, anything else draws nothing; an offset view
// moves the shapes by its origin.
TEST(SoftwareDrawerFills, SlotsDispatchByOperationAndViewsMoveTheShapes)
{
    MArray<MVector2DT<int>> polygon;
    MArray<MVector2DT<double>> polygonF;
    // Each floating-point point is the integer point shifted by (0.25, 0.75), and both polygons
    // are drawn with their own offsets.
    for (const MVector2DT<int> p : {MVector2DT<int>{2, 3}, {40, 9}, {25, 44}, {5, 30}}) {
        polygon.Add(p);
        polygonF.Add({p.x + 0.25, p.y + 0.75});
    }
    const MColor color(90, 160, 230, 140);
    // Circle on the drawer corresponds to CircleOutline in drawDirect.
    const auto drawAll = [&](MDrawer& drawer, MColorOp op) {
        drawer.FillRoundRectangle({3, 4, 40, 30}, 6, color, op);
        drawer.Circle({20, 22}, 15, color, op);
        drawer.FillCircle({30, 12}, 9, color, op);
        drawer.FillTriangle({1, 1}, {44, 20}, {8, 46}, color, op);
        drawer.FillPolygon(polygon, color, op, {3, -2});
        drawer.FillPolygon(polygonF, color, op, {-1, 4});
    };
    const auto drawDirect = [&](MBitmap& target, MColorOp op, MVector2DT<int> by) {
        const MRowKernels& k = *GetRowKernels(op);
        FillRoundRectangle(k, target, {3 + by.x, 4 + by.y, 40 + by.x, 30 + by.y}, 6, color);
        CircleOutline(k, target, {20 + by.x, 22 + by.y}, 15, color);
        FillCircle(k, target, {30 + by.x, 12 + by.y}, 9, color);
        FillTriangle(k, target, {1 + by.x, 1 + by.y}, {44 + by.x, 20 + by.y}, {8 + by.x, 46 + by.y}, color);
        FillPolygon(k, target, polygon, {3 + by.x, -2 + by.y}, color);
        FillPolygonF(k, target, polygonF, {-1 + by.x, 4 + by.y}, color);
    };
    MBitmap before({64, 64});
    FillTest::FillWithPattern(before);
    // Values outside 1..16 must leave the target identical to before.
    for (const int32_t op : {0, -1, 17, 1000}) {
        MBitmap target(before);
        MDrawerToMBitmap drawer(&target);
        drawAll(drawer, MColorOp(op));
        EXPECT_EQ(RasterTest::CountDifferences(target, before), 0) << op;
    }
    for (const MColorOp op : RasterTest::DrawingOps()) {
        MBitmap viaDrawer(before), direct(before);
        MDrawerToMBitmap drawer(&viaDrawer);
        // The view's origin (7, 5) should move every shape by the offset drawDirect adds by hand.
        MDrawer view(&drawer, {7, 5});
        drawAll(view, op);
        drawDirect(direct, op, {7, 5});
        EXPECT_EQ(RasterTest::CountDifferences(viaDrawer, direct), 0) << int(op);
    }
}

}  // namespace

namespace {

// Positions at the ends of the 32-bit range neither wrap nor reach past the
// clip.
TEST(RasterFillOperations, ExtremeGeometryStaysInsideTheClip)
{
    // INT32_MIN is written as -2147483647 - 1 because 2147483648 does not fit in an int literal.
    constexpr int32_t kMin = -2147483647 - 1, kMax = 2147483647;
    const MColor color(1, 2, 3, 200);
    const std::vector<std::pair<const char*, std::function<void(MBitmap&)>>> draws = {
        {"whole-range rectangle", [&](MBitmap& b) { FillRoundRectangleOp<MColorOp::Add>(b, {kMin, kMin, kMax, kMax}, kMax, color); }},
        {"rectangle left of the range", [&](MBitmap& b) { FillRoundRectangleOp<MColorOp::Add>(b, {kMin, 2, kMin + 9, 9}, 3, color); }},
        {"disc at the corner", [&](MBitmap& b) { FillCircleOp<MColorOp::Add>(b, {kMax, kMin}, kMaxRoundRadius, color); }},
        {"ring at the corner", [&](MBitmap& b) { CircleOp<MColorOp::Add>(b, {kMin, kMax}, kMaxRoundRadius, color); }},
        {"disc over the clip", [&](MBitmap& b) { FillCircleOp<MColorOp::Add>(b, {10, 10}, kMaxRoundRadius, color); }},
        {"ring around the clip", [&](MBitmap& b) { CircleOp<MColorOp::Add>(b, {10, 10}, 12, color); }},
    };
    for (const auto& [name, draw] : draws) {
        SCOPED_TRACE(name);
        // Each draw gets a fresh guarded canvas, so one draw's stray writes cannot be hidden by
        // another's.
        RasterTest::GuardedBitmap canvas(20, 20, 6, 0x40302010u);
        draw(canvas.Bitmap());
        canvas.ExpectGuardIntact();
    }
    // The disc over the clip covers all of it, each pixel once.
    RasterTest::GuardedBitmap canvas(20, 20, 6, 0x40302010u);
    // Adding one to each channel with alpha 0 makes every painted pixel detectable without
    // changing its alpha.
    FillCircleOp<MColorOp::AddAndOverflow>(canvas.Bitmap(), {10, 10}, kMaxRoundRadius, MColor(1, 1, 1, 0));
    // The fill 0x40302010 with one added to each of its three low bytes gives 0x40312111 at
    // opposite corners of the clip, so each pixel was painted exactly once.
    EXPECT_EQ(canvas.At(0, 0), 0x40312111u);
    EXPECT_EQ(canvas.At(19, 19), 0x40312111u);
}

}  // namespace
