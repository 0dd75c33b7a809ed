/*
 * Tests the polygon and triangle fills against exact pixel sets, an exact winding number and cairo
 * as a reference. PolygonPixels, TrianglePixels and RealPolygonPixels each draw through
 * FillTest::Record and return the painted pixels, while FromRows and RowsOf build the expected
 * sets. ExpectMatchesReferences compares one fill with both references pixel by pixel, leaving out
 * pixels that Ambiguous marks. The tests cover clipping, vertices at the int32 limits, real
 * vertices, colour operations, fills of up to 1024 edges without allocation, and stretched blits
 * that allocate nothing.
 */
#include "graphics/MPolygonFill.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>
#include <functional>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "graphics/MDrawerToMBitmap.h"
#include "tests/graphics/FillTestSupport.h"
#include "tests/support/AllocationCounter.h"

namespace {

using FillTest::At;
using FillTest::kOrigin;
using FillTest::PixelSet;
using Point = MVector2DT<int>;

// Both coordinates are moved by kOrigin, the origin FillTest draws at; RealPolygonPixels adds the
// same origin to its offset, so both kinds of fill compare pixel for pixel.
const MVector2DT<int> kOffset{kOrigin, kOrigin};

MArray<Point> PointList(const std::vector<Point>& points)
{
    MArray<Point> list;
    for (const Point& p : points)
        list.Add(p);
    return list;
}

// Fills the outline in opaque white through FillTest::Record, inside clip when one is given, and
// returns the painted pixels; when repeated is given it receives the recording's repeated count,
// which the tests expect to be zero.
PixelSet PolygonPixels(const std::vector<Point>& points, int32_t* repeated = nullptr,
                       const MRectT<int>* clip = nullptr)
{
    const MArray<Point> list = PointList(points);
    const FillTest::Drawn drawn = FillTest::Record(
        [&](const MRowKernels& kernels, MBitmap& canvas) {
            FillPolygon(kernels, canvas, list, kOffset, MColor(255, 255, 255, 255));
        },
        clip);
    if (repeated)
        *repeated = drawn.repeated;
    return drawn.Pixels();
}

// Fills the same three corners with FillTriangle instead, passing each through At, and expects the
// recording to report nothing repeated.
PixelSet TrianglePixels(Point a, Point b, Point c)
{
    const FillTest::Drawn drawn = FillTest::Record([&](const MRowKernels& kernels, MBitmap& canvas) {
        FillTriangle(kernels, canvas, At(a.x, a.y), At(b.x, b.y), At(c.x, c.y), MColor(1, 2, 3, 255));
    });
    EXPECT_EQ(drawn.repeated, 0);
    return drawn.Pixels();
}

// One expected row: pixels first through last inclusive on row y.
struct Row {
    int32_t y, first, last;
};

// Expands rows into a pixel set; a row whose first exceeds its last adds nothing.
PixelSet FromRows(const std::vector<Row>& rows)
{
    PixelSet pixels;
    for (const Row& row : rows)
        for (int32_t x = row.first; x <= row.last; ++x)
            pixels.insert({x, row.y});
    return pixels;
}

// Builds one Row per y from first to last inclusive out of two functions of y; for the right
// triangle, row 3 spans 0 to 10 - 3 = 7.
std::vector<Row> RowsOf(int32_t first, int32_t last, int32_t (*from)(int32_t), int32_t (*to)(int32_t))
{
    std::vector<Row> rows;
    for (int32_t y = first; y <= last; ++y)
        rows.push_back({y, from(y), to(y)});
    return rows;
}

struct ShapeCase {
    const char* name;
    std::vector<Point> points;
    std::vector<Row> rows;
};

// The rectangle from (0, 0) to (10, 5) fills 6 rows of 11 pixels, so its right and bottom sides
// are painted too; flat, empty and one-point outlines fill nothing, and the repeated vertex gives
// exactly the rows of the plain rectangle.
const std::vector<ShapeCase>& ShapeCases()
{
    static const std::vector<ShapeCase> cases = {
        {"rectangle with both far sides", {{0, 0}, {10, 0}, {10, 5}, {0, 5}},
         RowsOf(0, 5, [](int32_t) { return 0; }, [](int32_t) { return 10; })},
        {"right triangle", {{0, 0}, {10, 0}, {0, 10}},
         RowsOf(0, 10, [](int32_t) { return 0; }, [](int32_t y) { return 10 - y; })},
        {"top vertex has its own pixel", {{10, 0}, {20, 10}, {0, 10}},
         RowsOf(0, 10, [](int32_t y) { return 10 - y; }, [](int32_t y) { return 10 + y; })},
        {"two vertices", {{3, 2}, {9, 12}},
         {{2, 3, 3}, {3, 4, 4}, {4, 5, 5}, {5, 5, 5}, {6, 6, 6}, {7, 6, 6}, {8, 7, 7}, {9, 8, 8}, {10, 8, 8},
          {11, 9, 9}, {12, 9, 9}}},
        {"sliver", {{5, 0}, {6, 10}, {5, 10}},
         {{0, 5, 5}, {1, 5, 5}, {2, 5, 5}, {3, 5, 5}, {4, 5, 5}, {5, 5, 5}, {6, 5, 5}, {7, 5, 5}, {8, 5, 5},
          {9, 5, 5}, {10, 5, 6}}},
        {"all on one row", {{0, 0}, {10, 0}, {5, 0}}, {}},
        {"bottom vertex sampled on its row only", {{2, 0}, {6, 4}, {0, 3}},
         {{0, 2, 2}, {1, 2, 3}, {2, 1, 4}, {3, 0, 5}, {4, 6, 6}}},
        {"narrower than a pixel", {{0, 0}, {2, 6}, {1, 6}},
         {{0, 0, 0}, {1, 1, 1}, {2, 1, 1}, {3, 1, 1}, {4, 1, 1}, {5, 1, 1}, {6, 1, 2}}},
        {"two equal corners", {{0, 0}, {0, 0}, {10, 1}}, {{0, 0, 0}, {1, 10, 10}}},
        {"corners on one slanted line", {{0, 0}, {5, 5}, {10, 10}},
         RowsOf(0, 10, [](int32_t y) { return y; }, [](int32_t y) { return y; })},
        {"no points", {}, {}},
        {"one point", {{4, 4}}, {}},
        {"repeated vertex changes nothing", {{0, 0}, {10, 0}, {10, 0}, {10, 5}, {0, 5}, {0, 5}},
         RowsOf(0, 5, [](int32_t) { return 0; }, [](int32_t) { return 10; })},
        {"concave notch", {{0, 0}, {8, 0}, {8, 8}, {4, 4}, {0, 8}},
         {{0, 0, 8}, {1, 0, 8}, {2, 0, 8}, {3, 0, 8}, {4, 0, 8}, {5, 0, 3}, {5, 5, 8}, {6, 0, 2}, {6, 6, 8},
          {7, 0, 1}, {7, 7, 8}, {8, 0, 0}, {8, 8, 8}}},
    };
    return cases;
}

// Each case is checked as listed and reversed, so the pixel set must not depend on which way the
// outline runs; only the listed order's recording is checked for repeats.
TEST(PolygonFillShapes, KnownPixelSets)
{
    for (const ShapeCase& c : ShapeCases()) {
        SCOPED_TRACE(c.name);
        int32_t repeated = 0;
        EXPECT_EQ(PolygonPixels(c.points, &repeated), FromRows(c.rows));
        EXPECT_EQ(repeated, 0);
        std::vector<Point> reversed(c.points.rbegin(), c.points.rend());
        EXPECT_EQ(PolygonPixels(reversed), FromRows(c.rows)) << "the other orientation";
    }
}

TEST(PolygonFillShapes, EverySixCornerOrdersOfATriangleFillTheSamePixels)
{
    // Only the three-point cases apply; std::next_permutation from the sorted order {0, 1, 2}
    // visits all six orders before returning false, and FillTriangle must match the polygon rows
    // for each.
    for (const ShapeCase& c : ShapeCases()) {
        if (c.points.size() != 3)
            continue;
        SCOPED_TRACE(c.name);
        std::vector<int> order = {0, 1, 2};
        do {
            const auto& p = c.points;
            EXPECT_EQ(TrianglePixels(p[size_t(order[0])], p[size_t(order[1])], p[size_t(order[2])]),
                      FromRows(c.rows));
        } while (std::next_permutation(order.begin(), order.end()));
    }
}

// --- cairo as the oracle ---------------------------------------------------

// Where the fill's answer is a matter of precision or of its one-pixel rule,
// no reference decides: within margin of the outline, or where an edge
// crosses the row between this pixel and the one left of it (a span
// narrower than a pixel paints the pixel right of it).
bool Ambiguous(const std::vector<Point>& points, long double x, long double y, long double margin)
{
    const size_t n = points.size();
    for (size_t i = 0; i < n; ++i) {
        // Edge i runs from the previous point to point i, so i = 0 is the edge that closes the
        // outline from the last point.
        const Point a = points[(i + n - 1) % n], b = points[i];
        const long double ax = a.x, ay = a.y, bx = b.x, by = b.y;
        const long double dx = bx - ax, dy = by - ay, length2 = dx * dx + dy * dy;
        // t is the projection of the pixel on the edge, clamped to the segment, so (ex, ey) is the
        // offset to the edge's nearest point; a zero-length edge uses its start.
        long double t = length2 == 0 ? 0 : ((x - ax) * dx + (y - ay) * dy) / length2;
        t = std::clamp<long double>(t, 0, 1);
        const long double ex = ax + t * dx - x, ey = ay + t * dy - y;
        if (ex * ex + ey * ey <= margin * margin)
            return true;
        // Horizontal edges skip the crossing test, which divides by dy; for an edge crossing the
        // row at x = 4.5, pixel 5 is ambiguous under the one-pixel rule.
        if (std::min(ay, by) <= y && y <= std::max(ay, by) && ay != by) {
            const long double crossing = ax + dx * (y - ay) / dy;
            if (crossing > x - 1 && crossing < x)
                return true;
        }
    }
    return false;
}

// The winding number of the outline around a point, exact in 128 bits.
int32_t WindingNumber(const std::vector<Point>& points, int64_t x, int64_t y)
{
    int32_t winding = 0;
    const size_t n = points.size();
    for (size_t i = 0; i < n; ++i) {
        const Point a = points[(i + n - 1) % n], b = points[i];
        // side is the cross product of the edge and the vector to the pixel, widened to 64 bits
        // before subtracting and to 128 bits before multiplying, so its sign stays exact for int32
        // coordinates at the limits.
        const __int128 side = __int128(int64_t(b.x) - a.x) * (y - a.y) - __int128(x - a.x) * (int64_t(b.y) - a.y);
        // Upward edges with a.y <= y < b.y count +1 when the pixel lies to their left, and
        // downward edges count -1 when it lies to their right. For the square (0, 0), (10, 0),
        // (10, 10), (0, 10) and pixel (5, 5), edge (10, 0)-(10, 10) has side 50 and adds one,
        // while (0, 10)-(0, 0) also has side 50, so it subtracts nothing: winding 1.
        if (a.y <= y) {
            if (b.y > y && side > 0)
                ++winding;
        } else if (b.y <= y && side < 0) {
            --winding;
        }
    }
    return winding;
}

// cairo's aliased fill under the winding rule samples pixel centres: the
// outline moved by half a pixel samples the integer positions instead.
std::vector<uint8_t> CairoCoverage(const std::vector<Point>& points, int32_t size)
{
    // A8 holds one coverage byte per pixel; the surface is square, size by size.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, size, size);
    cairo_t* cr = cairo_create(surface);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    // The first cairo_line_to with no current point starts the path there, so no move_to is
    // needed.
    for (const Point& p : points)
        cairo_line_to(cr, p.x + 0.5, p.y + 0.5);
    cairo_close_path(cr);
    cairo_fill(cr);
    // Flushing makes the drawing visible in the surface's data before it is read.
    cairo_surface_flush(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const uint8_t* data = cairo_image_surface_get_data(surface);
    std::vector<uint8_t> coverage(size_t(size) * size);
    // Rows are read through the stride, which can exceed the width, into a tightly packed size by
    // size vector.
    for (int32_t y = 0; y < size; ++y)
        for (int32_t x = 0; x < size; ++x)
            coverage[size_t(y) * size + x] = data[y * stride + x];
    // The coverage is copied before the surface is destroyed, since the data pointer belongs to
    // the surface.
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return coverage;
}

// Fills the outline inside a 100 x 100 clip and compares it with two
// references: the exact winding number on every pixel more than 0.05 from
// the outline, and cairo on every pixel more than one pixel from it (its
// aliased rasteriser strays by up to about 0.6 of a pixel near slanted
// edges). Returns the number of pixels cairo decides.
int32_t ExpectMatchesReferences(const std::vector<Point>& points, const std::string& what,
                                const MRectT<int>& clip = {0, 0, 99, 99})
{
    int32_t repeated = 0;
    const PixelSet ours = PolygonPixels(points, &repeated, &clip);
    EXPECT_EQ(repeated, 0) << what;
    // The cairo surface spans (0, 0) to size - 1, so cairo is consulted only when the clip starts
    // at the origin; its size comes from clip.x2 alone, so such a clip must be square.
    const bool withCairo = clip.x1 == 0 && clip.y1 == 0;
    const std::vector<uint8_t> cairo = withCairo ? CairoCoverage(points, clip.x2 + 1) : std::vector<uint8_t>();
    int32_t decided = 0, mismatches = 0;
    for (int32_t y = clip.y1; y <= clip.y2; ++y)
        for (int32_t x = clip.x1; x <= clip.x2; ++x) {
            const bool actual = ours.count({x, y}) != 0;
            const auto compare = [&](bool expected, const char* reference) {
                // Every mismatch is counted, but only the first five are reported pixel by pixel;
                // the summary below gives the total and the outline.
                if (expected != actual && mismatches++ < 5)
                    ADD_FAILURE() << what << ": pixel (" << x << ", " << y << ") " << (actual ? "filled" : "empty")
                                  << ", " << reference << (expected ? " inside" : " outside");
            };
            if (!Ambiguous(points, x, y, 0.05L))
                compare(WindingNumber(points, x, y) != 0, "winding number");
            if (withCairo && !Ambiguous(points, x, y, 1.0L)) {
                // decided counts only the pixels cairo checks, so a clip away from the origin
                // returns 0.
                ++decided;
                compare(cairo[size_t(y) * size_t(clip.x2 + 1) + size_t(x)] != 0, "cairo");
            }
        }
    if (mismatches > 0) {
        std::string outline;
        for (const Point& p : points)
            outline += " (" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")";
        ADD_FAILURE() << what << ": " << mismatches << " pixels differ; outline" << outline;
    }
    return decided;
}

std::vector<Point> Star(int32_t points, int32_t step, double radius, double cx, double cy)
{
    std::vector<Point> star;
    for (int32_t k = 0; k < points; ++k) {
        // Vertex k sits at the (k * step mod points)-th of points equal angles, starting straight
        // up at -π/2; with 5 points and step 2 the vertices take every second corner of a
        // pentagon, a pentagram whose centre winds twice.
        const double angle = 2 * M_PI * double((k * step) % points) / points - M_PI / 2;
        star.push_back({int(std::lround(cx + radius * std::cos(angle))), int(std::lround(cy + radius * std::sin(angle)))});
    }
    return star;
}

TEST(PolygonFillWinding, StarAndFigureEightAreFilledOnceUnderTheWindingRule)
{
    struct Case {
        const char* name;
        std::vector<Point> points;
        Point wound;  // a pixel inside that the even-odd rule would leave empty, or inside a loop
    };
    const std::vector<Point> square = {{10, 10}, {60, 10}, {60, 60}, {10, 60}};
    // twice lists the square's corners two times, so the outline goes round twice and every inner
    // pixel has winding 2.
    std::vector<Point> twice = square;
    twice.insert(twice.end(), square.begin(), square.end());
    const Case cases[] = {
        {"five-pointed star", Star(5, 2, 45, 50, 50), {50, 50}},
        {"seven-pointed star", Star(7, 3, 45, 50, 52), {50, 52}},
        {"figure-eight, left loop", {{5, 5}, {90, 80}, {90, 5}, {5, 80}}, {15, 42}},
        {"figure-eight, right loop", {{5, 5}, {90, 80}, {90, 5}, {5, 80}}, {80, 42}},
        {"square wound twice", twice, {30, 30}},
    };
    for (const Case& c : cases) {
        // More than 2000 cairo-decided pixels shows the comparison covered a real area; the wound
        // pixel must be filled even where the winding is 2, which an even-odd fill would leave
        // empty.
        EXPECT_GT(ExpectMatchesReferences(c.points, c.name), 2000) << c.name;
        EXPECT_EQ(PolygonPixels(c.points).count({c.wound.x, c.wound.y}), 1u) << c.name;
    }
}

TEST(PolygonFillWinding, RandomOutlinesMatchCairo)
{
    // A fixed seed gives the same 150 outlines on every run.
    std::mt19937 random(20261214);
    // Coordinates from -30 to 130 put many vertices outside the 100 by 100 clip, so clipped edges
    // are covered too.
    std::uniform_int_distribution<int> coordinate(-30, 130), count(3, 14);
    int32_t decided = 0;
    for (int32_t shape = 0; shape < 150; ++shape) {
        std::vector<Point> points(size_t(count(random)));
        for (Point& p : points)
            p = {coordinate(random), coordinate(random)};
        decided += ExpectMatchesReferences(points, "random outline " + std::to_string(shape));
    }
    // On average more than 9000 of each shape's 10000 pixels must be decided by cairo, so the
    // margins still leave most of the area checked.
    EXPECT_GT(decided, 150 * 9000);
}

TEST(PolygonFillWinding, LongListsWithRunsOfEqualKeysMatchCairo)
{
    // A comb: 2,000 edges, most of them starting on one of two rows, so the
    // sort meets long runs of equal keys and the active list is long.
    std::vector<Point> comb;
    for (int32_t k = 0; k < 500; ++k) {
        // k / 5 gives x from 0 to 99 with five consecutive k per column; k % 3 and k % 7 keep the
        // upper ends on rows 5 to 7 and the lower ends on rows 89 to 95.
        const int32_t x = k / 5;
        comb.push_back({x, 5 + k % 3});
        comb.push_back({x, 95 - k % 7});
    }
    // Two final corners close the comb along row 99.
    comb.push_back({99, 99});
    comb.push_back({0, 99});
    EXPECT_GT(ExpectMatchesReferences(comb, "comb"), 400);
}

// --- Clipping and far vertices ---------------------------------------------

TEST(PolygonFillClip, PaintsOnlyInsideTheClipAndItsBordersOnce)
{
    const MRectT<int> clip{0, 0, 9, 9};
    int32_t repeated = 0;
    // The triangle covers the whole 10 by 10 clip, which must come out filled through column 9 and
    // row 9.
    EXPECT_EQ(PolygonPixels({{-5, -5}, {20, 3}, {3, 20}}, &repeated, &clip),
              FromRows(RowsOf(0, 9, [](int32_t) { return 0; }, [](int32_t) { return 9; })));
    EXPECT_EQ(repeated, 0);

    const MRectT<int> inner{2, 3, 12, 14};
    // The square covers all of inner, so the fill is exactly inner, its right column 12 and bottom
    // row 14 included.
    EXPECT_EQ(PolygonPixels({{-10, -10}, {30, -10}, {30, 30}, {-10, 30}}, nullptr, &inner),
              FromRows(RowsOf(3, 14, [](int32_t) { return 2; }, [](int32_t) { return 12; })));

    // Triangles wholly left of, right of, above and below the clip must paint nothing.
    for (const std::vector<Point>& outside : std::vector<std::vector<Point>>{
             {{-9, 0}, {-1, 4}, {-5, 9}}, {{10, 0}, {15, 4}, {12, 9}}, {{0, -9}, {9, -1}, {4, -5}},
             {{0, 10}, {9, 20}, {4, 12}}}) {
        EXPECT_TRUE(PolygonPixels(outside, nullptr, &clip).empty());
    }
}

TEST(PolygonFillClip, EmptyClipDrawsNothing)
{
    const MArray<Point> triangle = PointList({{0, 0}, {10, 0}, {0, 10}});
    MBitmap canvas({16, 16});
    canvas.Fill(MColor(1, 2, 3, 4));
    const MBitmap before(canvas);
    // x2 and y2 below x1 and y1 make the clip empty; comparing with the copy taken before the fill
    // shows no pixel changed.
    canvas.SetClip({5, 5, 4, 4});
    FillPolygonOp<MColorOp::Copy>(canvas, triangle, {0, 0}, MColor(9, 9, 9, 9));
    EXPECT_EQ(RasterTest::CountDifferences(canvas, before), 0);
}

// Vertices far beyond anything 16.16 positions could hold: the fill starts at
// the first visible row (it would otherwise step through 2*10^9 rows) and
// still matches the exact winding number.
TEST(PolygonFillClip, FarVerticesFillFromTheFirstVisibleRowExactly)
{
    const std::vector<std::vector<Point>> outlines = {
        {{-2000000000, -2000000000}, {60, 70}, {90, 20}},
        {{2147483647, -2147483647 - 1}, {10, 90}, {-2147483647 - 1, 2147483647}},
        {{-2147483647 - 1, 40}, {2147483647, 41}, {50, 2147483647}},
        {{30, -1000000000}, {31, 1000000000}, {70, 50}},
        {{-2000000000, 10}, {2000000000, 20}, {-2000000000, 30}, {2000000000, 40}, {0, -2000000000}},
    };
    // These clips do not start at the origin, so only the exact winding number checks the outlines
    // and the returned count is not used.
    for (const std::vector<Point>& outline : outlines)
        ExpectMatchesReferences(outline, "far outline from " + std::to_string(outline[0].x), {5, 5, 90, 90});
}

TEST(PolygonFillClip, OffsetSumsBeyondThe32BitRangeStayInsideTheClip)
{
    RasterTest::GuardedBitmap canvas(20, 20, 4, 0x10203040u);
    // Adding the offset 1000 to x = 2147483600 passes INT32_MAX; the 4-pixel guard band around the
    // 20 by 20 canvas must stay unchanged.
    const MArray<Point> points = PointList({{2147483600, 10}, {2147483647, 2147483647}, {-5, 12}});
    FillPolygonOp<MColorOp::Invert>(canvas.Bitmap(), points, {1000, 3}, MColor(0, 0, 0, 255));
    canvas.ExpectGuardIntact();
}

// --- Real points -----------------------------------------------------------

PixelSet RealPolygonPixels(const std::vector<MVector2DT<double>>& points, MVector2DT<int> offset)
{
    MArray<MVector2DT<double>> list;
    for (const auto& p : points)
        list.Add(p);
    return FillTest::Record([&](const MRowKernels& kernels, MBitmap& canvas) {
               // kOrigin is added to the offset so these pixels line up with PolygonPixels, which
               // fills with kOffset.
               FillPolygonF(kernels, canvas, list, {offset.x + kOrigin, offset.y + kOrigin},
                            MColor(255, 255, 255, 255));
           })
        .Pixels();
}

TEST(PolygonFillReal, VerticesAreOffsetThenFloored)
{
    // Each vertex is offset and then floored: 2.99 gives 2, 12.5 gives 12 and 13.7 gives 13.
    EXPECT_EQ(RealPolygonPixels({{2.99, 3.99}, {12.5, 3.2}, {2.1, 13.7}}, {0, 0}),
              PolygonPixels({{2, 3}, {12, 3}, {2, 13}}));
    // -10.5 + 11 = 0.5 floors to 0, and -1.5 + 11 = 9.5 to 9.
    EXPECT_EQ(RealPolygonPixels({{-10.5, 0.5}, {-1.5, 0.5}, {-10.5, 9.5}}, {11, 0}),
              PolygonPixels({{0, 0}, {9, 0}, {0, 9}}));
    // Flooring, not truncation toward zero: -0.9 becomes -1.
    EXPECT_EQ(RealPolygonPixels({{-0.9, -0.9}, {8.1, -0.9}, {-0.9, 8.1}}, {0, 0}),
              PolygonPixels({{-1, -1}, {8, -1}, {-1, 8}}));
}

TEST(PolygonFillReal, AShapeMovedAcrossZeroMovesByWholePixelsOnly)
{
    const std::vector<MVector2DT<double>> shape = {{0.5, 0.25}, {9.7, 2.5}, {3.2, 8.9}, {1.25, 6.0}};
    const auto moved = [&](double by) {
        std::vector<MVector2DT<double>> points = shape;
        for (auto& p : points) {
            p.x += by;
            p.y += by;
        }
        return RealPolygonPixels(points, {0, 0});
    };
    // For k from -4 to 2 the shape crosses zero; moving it by exactly one in both axes must move
    // every pixel by one, so negative and positive coordinates have to round the same way.
    for (int32_t k = -4; k <= 2; ++k) {
        PixelSet shifted;
        for (const auto& [x, y] : moved(k - 0.5))
            shifted.insert({x + 1, y + 1});
        EXPECT_EQ(moved(k + 0.5), shifted) << "moving from " << k - 0.5 << " to " << k + 0.5;
    }
}

TEST(PolygonFillReal, NonFiniteOrHugePointsStayInsideTheClip)
{
    const double nan = std::nan(""), inf = INFINITY;
    const std::vector<std::vector<MVector2DT<double>>> cases = {
        {{0, 0}, {nan, 5}, {0, 9}}, {{0, 0}, {inf, 5}, {0, 9}}, {{0, 0}, {5, -inf}, {0, 9}},
        {{-1e300, 0}, {1e300, 5}, {3, 1e300}}};
    // Each case fills with Invert at offset (4, 4) on a fresh guarded canvas; only the guard band
    // is checked, whatever the fill paints inside.
    for (const auto& points : cases) {
        RasterTest::GuardedBitmap canvas(20, 20, 4, 0x10203040u);
        MArray<MVector2DT<double>> list;
        for (const auto& p : points)
            list.Add(p);
        FillPolygonFOp<MColorOp::Invert>(canvas.Bitmap(), list, {4, 4}, MColor(0, 0, 0, 255));
        canvas.ExpectGuardIntact();
    }
    // An outline with a NaN vertex paints no pixel at all.
    EXPECT_TRUE(RealPolygonPixels({{0, 0}, {nan, 5}, {0, 9}}, {0, 0}).empty());
}

// --- Colours and memory ----------------------------------------------------

TEST(PolygonFillColours, KnownColourCases)
{
    struct Case {
        MColorOp op;
        MColor color, before, after;
    };
    // Alphablend of opaque white over black gives 254 and keeps the target alpha 77; a colour with
    // alpha 0 still moves 100 to 99 and 1 to 0; Copy writes the colour with its own alpha;
    // AddAndOverflow wraps each channel, 100 + 200 = 300 giving 44 and 250 + 10 = 260 giving 4,
    // keeping the target alpha.
    const Case cases[] = {
        {MColorOp::Alphablend, {255, 255, 255, 255}, {0, 0, 0, 77}, {254, 254, 254, 77}},
        {MColorOp::Alphablend, {255, 255, 255, 0}, {100, 0, 1, 77}, {99, 0, 0, 77}},
        {MColorOp::Copy, {10, 20, 30, 128}, {200, 10, 0, 77}, {10, 20, 30, 128}},
        {MColorOp::AddAndOverflow, {100, 250, 1, 0}, {200, 10, 0, 77}, {44, 4, 1, 77}},
    };
    const MArray<Point> square = PointList({{1, 1}, {6, 1}, {6, 6}, {1, 6}});
    for (const Case& c : cases) {
        MBitmap canvas({8, 8});
        canvas.Fill(c.before);
        FillPolygon(*GetRowKernels(c.op), canvas, square, {0, 0}, c.color);
        // Pixel (3, 3) lies inside the square; (0, 0) lies outside and must keep the background.
        EXPECT_EQ(canvas.GetRow(3)[3], c.after.ToWord()) << int(c.op);
        EXPECT_EQ(canvas.GetRow(0)[0], c.before.ToWord()) << int(c.op);
    }
}

// A zigzag whose every edge is slanted: n vertices give n edges.
MArray<Point> Zigzag(int32_t vertices)
{
    MArray<Point> points;
    // x steps by 37 modulo 200 and y alternates between rows 0 to 4 and 150 to 154, so the outline
    // fits the 200 by 160 canvas.
    for (int32_t k = 0; k < vertices; ++k)
        points.Add({(k * 37) % 200, (k % 2) * 150 + k % 5});
    return points;
}

TEST(PolygonFillMemory, UpTo1024EdgesFillWithoutAllocating)
{
    MBitmap canvas({200, 160});
    for (const int32_t edges : {3, 64, 1000, 1024}) {
        const MArray<Point> points = Zigzag(edges);
        const MVector2DT<int> corners[3] = {{0, 0}, {150, 20}, {40, 130}};
        // The counter is created after the point list and the corners, so only the polygon and
        // triangle fills are counted, and both must allocate nothing.
        AllocationCounter counter;
        FillPolygonOp<MColorOp::Alphablend>(canvas, points, {0, 0}, MColor(9, 8, 7, 200));
        FillTriangleOp<MColorOp::Add>(canvas, corners, MColor(9, 8, 7, 200));
        EXPECT_EQ(counter.Count(), 0) << edges << " edges";
    }
    // Longer lists move to the heap and still fill every row once.
    int32_t repeated = 0;
    // 3001 edges is past the 1024 checked above; the copy into a std::vector is what PolygonPixels
    // takes.
    const MArray<Point> longer = Zigzag(3001);
    std::vector<Point> points(longer.begin(), longer.end());
    EXPECT_FALSE(PolygonPixels(points, &repeated).empty());
    EXPECT_EQ(repeated, 0);
}

}  // namespace

// The allocation counter serves this whole executable from this file, so
// the stretched blits' check lives here too: the blits draw skins at every
// repaint, and once a blit of a size has run on a thread, the blits of that
// size and smaller allocate nothing.
namespace {

// A 9 by 7 source, either paletted with 256 entries and indices i * 4 that wrap past 255, or
// direct colour, so each blit meets both source formats.
MBitmap StretchSource(bool paletted)
{
    MBitmap source;
    if (paletted) {
        MColor palette[256];
        for (int32_t i = 0; i < 256; ++i)
            palette[i] = MColor(uint8_t(i), uint8_t(255 - i), 99, uint8_t(128 + i / 2));
        source.SetSizePaletted({9, 7}, palette);
        for (int32_t i = 0; i < 9 * 7; ++i)
            source.GetIndices()[i] = uint8_t(i * 4);
        return source;
    }
    source.SetSize({9, 7});
    for (int32_t y = 0; y < 7; ++y)
        for (int32_t x = 0; x < 9; ++x)
            source.SetPixel(x, y, MColor(uint8_t(x * 20), uint8_t(y * 30), 99, uint8_t(128 + x)));
    return source;
}

TEST(RasterStretchAllocation, NoneEvenOnTheFirstCall)
{
    using Blit = void (MDrawerToMBitmap::*)(MRectT<int>, const MBitmap&, MRectT<int>, uint8_t, MColorOp);
    struct Case {
        const char* kind;
        Blit blit;
    };
    const Case cases[] = {
        {"StretchBlt", &MDrawerToMBitmap::StretchBlt},
        {"StretchBltH", &MDrawerToMBitmap::StretchBltH},
        {"StretchBltV", &MDrawerToMBitmap::StretchBltV},
    };
    // The 700 by 300 target is what every drawer call below draws on.
    MBitmap target;
    target.SetSize({700, 300});
    MDrawerToMBitmap drawer(&target);
    for (const bool paletted : {false, true}) {
        const MBitmap source = StretchSource(paletted);
        for (const Case& c : cases) {
            for (const MColorOp op : {MColorOp::Alphablend, MColorOp::Copy, MColorOp::Add}) {
                const auto draw = [&](MRectT<int> destination) {
                    (drawer.*c.blit)(destination, source, {1, 1, 7, 5}, 200, op);
                };
                // The counter exists before the first draw of each combination, so even the first
                // and widest call must allocate nothing.
                AllocationCounter counter;
                // -20 to 720 is wider than the 700-pixel target, so after the clip it spans the
                // full width.
                draw({-20, 3, 720, 290});  // the widest after the clip
                draw({5, 0, 400, 120});
                draw({0, 0, 699, 299});
                EXPECT_EQ(counter.Count(), 0) << c.kind << " " << GetColorOpName(op) << (paletted ? " paletted" : "");
            }
        }
    }
}

// The counter sees what the drawing code allocates on the thread it watches:
// without it the test above could not fail.
TEST(RasterStretchAllocation, TheCounterSeesTheDrawingsAllocations)
{
    // The counter lives on a new thread and make_unique allocates on that thread, so a nonzero
    // count shows it sees allocations made there.
    std::thread other([] {
        AllocationCounter counter;
        auto made = std::make_unique<MBitmap>();
        EXPECT_GT(counter.Count(), 0);
    });
    other.join();
}

}  // namespace
