// The lines: the clips of segments, the integer and the real anti-aliased
// lines (coverage lists, symmetry, independence from the clip, far and
// non-finite ends), the pen forms and the polylines.

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "RasterTestSupport.h"
#include "graphics/MDrawerToMBitmap.h"
#include "graphics/MLineClip.h"
#include "graphics/MRasterLines.h"

namespace {

using RasterTest::GuardedBitmap;
using RasterTest::Recording;
using Visits = std::vector<Recording::Visit>;

// One expected visit: the pixel and the coverage the line gave it.
struct Expected {
    int32_t x, y;
    uint32_t coverage;
};

void ExpectVisits(const Visits& actual, const std::vector<Expected>& expected, const std::string& what)
{
    // A size mismatch stops the comparison before the loop indexes past either list.
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(actual[i].x, expected[i].x) << what << " visit " << i;
        EXPECT_EQ(actual[i].y, expected[i].y) << what << " visit " << i;
        EXPECT_EQ(actual[i].coverage, expected[i].coverage) << what << " visit " << i;
    }
}

// Visits as a sorted list of (x, y, coverage), for comparing walks that may
// run in another order.
std::vector<std::tuple<int32_t, int32_t, uint32_t>> Sorted(const Visits& visits)
{
    std::vector<std::tuple<int32_t, int32_t, uint32_t>> sorted;
    for (const Recording::Visit& v : visits)
        sorted.emplace_back(v.x, v.y, v.coverage);
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

// Keeps the visits inside clip, inclusive on all four sides, in their original order, so an
// unclipped walk can be compared with a clipped one.
Visits Filtered(const Visits& visits, const MRectT<int>& clip)
{
    Visits kept;
    for (const Recording::Visit& v : visits)
        if (v.x >= clip.x1 && v.x <= clip.x2 && v.y >= clip.y1 && v.y <= clip.y2)
            kept.push_back(v);
    return kept;
}

Visits IntegerVisits(MBitmap& target, MVector2DT<int> a, MVector2DT<int> b)
{
    // The recording stays alive until its visits are copied out, so they hold each pixel the
    // kernels were given, in drawing order.
    const Recording recording(target);
    DrawLine(recording.Kernels(), target, a, b, MColor(1, 2, 3, 255));
    return recording.Visits();
}

Visits RealVisits(MBitmap& target, MVector2DT<double> a, MVector2DT<double> b)
{
    const Recording recording(target);
    DrawLineF(recording.Kernels(), target, a, b, MColor(1, 2, 3, 255));
    return recording.Visits();
}

// The integer line from its closed form, for the visible columns (or rows)
// only: at step k the ideal minor offset is t = dk / D, the nearest pixel m =
// floor(t + 1/2) and c = trunc(256 (t - m)).
Visits ReferenceIntegerLine(MVector2DT<int> a, MVector2DT<int> b, const MRectT<int>& clip)
{
    // Ordering the ends by x makes dx nonnegative; callers sort the result, so the original
    // direction does not matter.
    if (a.x > b.x)
        std::swap(a, b);
    const int64_t dx = int64_t(b.x) - a.x, dy = int64_t(b.y) - a.y, ady = std::abs(dy);
    // x is the major axis only when strictly longer; a diagonal is y-major, and there d = D gives
    // m = k and a zero offset, so every pixel is full.
    const bool xMajor = dx > ady;
    const int64_t D = std::max(dx, ady), d = std::min(dx, ady);
    const int64_t majorStep = xMajor ? 1 : (dy < 0 ? -1 : 1), minorStep = xMajor ? (dy < 0 ? -1 : 1) : 1;
    const int64_t majorFirst = xMajor ? a.x : a.y, minorFirst = xMajor ? a.y : a.x;
    const int64_t low = xMajor ? clip.x1 : clip.y1, high = xMajor ? clip.x2 : clip.y2;
    Visits visits;
    const auto add = [&](int64_t major, int64_t minor, uint32_t coverage) {
        const int64_t x = xMajor ? major : minor, y = xMajor ? minor : major;
        if (x >= clip.x1 && x <= clip.x2 && y >= clip.y1 && y <= clip.y2)
            visits.push_back({int32_t(x), int32_t(y), coverage});
    };
    // Only major positions inside the clip's range become steps, so ends near the int32 limits
    // never loop over billions of positions.
    std::vector<int64_t> steps;
    for (int64_t major = low; major <= high; ++major) {
        const int64_t k = (major - majorFirst) * majorStep;
        if (k >= 0 && k <= D)
            steps.push_back(k);
    }
    std::sort(steps.begin(), steps.end());
    for (const int64_t k : steps) {
        const int64_t major = majorFirst + majorStep * k;
        // A one-pixel line, and the last step of any line, paint the end pixel at full coverage.
        if (D == 0 || k == D) {
            add(major, minorFirst + minorStep * d, 255);
            continue;
        }
        // m = floor(t + 1/2) for t = d k / D, computed as (2 d k + D) / (2 D) in 128 bits; both
        // operands are nonnegative, so the division floors.
        const int64_t m = int64_t((__int128(2 * d) * k + D) / (2 * D));
        const __int128 offset = __int128(d) * k - __int128(D) * m;  // (t - m) * D
        // Division truncates toward zero, giving c = trunc(256 (t - m)). For (0, 0)-(2, 1), step k
        // = 1 gives m = 1, offset -1 and c = -128: (1, 1) at 127 and (1, 0) at 128.
        const int64_t c = int64_t(offset * 256 / D);
        const int64_t minor = minorFirst + minorStep * m;
        add(major, minor, uint32_t(255 - std::abs(c)));
        if (c != 0)
            add(major, minor + (c > 0 ? minorStep : -minorStep), uint32_t(std::abs(c)));
    }
    return visits;
}

TEST(RasterLineClip, IntegerClipTable)
{
    struct Case {
        MRectT<int> rect;
        MVector2DT<int> p1, p2;
        bool visible;
        MVector2DT<int> q1, q2;
    };
    // (-3, 0)-(9, 5) crosses x = 0 at y = 1.25, kept as 1, and the ends come back ordered by x;
    // the full-range diagonal is cut to (0, 0)-(11, 11) by the bottom row 11.
    const Case cases[] = {
        {{0, 0, 15, 11}, {-3, 0}, {9, 5}, true, {0, 1}, {9, 5}},
        {{0, 0, 15, 11}, {9, 5}, {-3, 0}, true, {0, 1}, {9, 5}},  // ordered by x
        {{0, 0, 10, 10}, {-5, -1}, {20, -1}, false, {}, {}},      // above
        {{0, 0, 10, 10}, {-5, 5}, {-1, 30}, false, {}, {}},       // left
        {{0, 0, -1, 10}, {1, 1}, {2, 2}, false, {}, {}},          // empty rectangle
        // Far ends: the products need 64 bits, the results are exact.
        {{0, 0, 15, 11}, {INT32_MIN, INT32_MIN}, {INT32_MAX, INT32_MAX}, true, {0, 0}, {11, 11}},
        {{0, 0, 15, 11}, {INT32_MIN, 0}, {INT32_MAX, 0}, true, {0, 0}, {15, 0}},
        // Differences of 2^32 whose product passes 2^63: still exact.
        {{INT32_MAX - 2, INT32_MIN, INT32_MAX, INT32_MAX}, {INT32_MIN, INT32_MIN}, {INT32_MAX, INT32_MAX - 1}, true,
         {INT32_MAX - 2, 2147483644}, {INT32_MAX, INT32_MAX - 1}},
    };
    for (const Case& c : cases) {
        MVector2DT<int> p1 = c.p1, p2 = c.p2;
        ASSERT_EQ(ClipIntLineToRect(c.rect, p1, p2), c.visible) << p1.x << "," << p1.y;
        if (c.visible) {
            EXPECT_EQ(p1, c.q1);
            EXPECT_EQ(p2, c.q2);
        }
    }
}

TEST(RasterLineClip, RealClipTable)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        MRectT<double> rect;
        MVector2DT<double> p1, p2;
        bool visible;
        MVector2DT<double> q1, q2;
    };
    // (2, -5)-(8, 15) moves 0.3 in x per unit of y, meeting y = 0 at 3.5 and y = 10 at 6.5; the
    // results are compared exactly, and a NaN end is never visible.
    const Case cases[] = {
        {{0, 0, 10, 10}, {15, -5}, {-5, 15}, true, {0, 10}, {10, 0}},
        {{0, 0, 10, 10}, {2, -5}, {8, 15}, true, {3.5, 0}, {6.5, 10}},
        {{0, 0, 10, 10}, {8, 15}, {2, -5}, true, {3.5, 0}, {6.5, 10}},
        {{0, 0, 10, 10}, {11, -1}, {20, 5}, false, {}, {}},
        // One column or one row still holds what lies on it.
        {{3, 0, 3, 10}, {3, 2}, {3, 8}, true, {3, 2}, {3, 8}},
        {{0, 4, 10, 4}, {-2, 4}, {12, 4}, true, {0, 4}, {10, 4}},
        {{0, 0, -1, 10}, {1, 1}, {2, 2}, false, {}, {}},
        {{0, 0, 10, 10}, {nan, 1}, {2, 2}, false, {}, {}},
        // An end near the double range: the cut is formed quotient first and stays finite.
        {{-2147483648.0, -2147483648.0, 2147483648.0, 2147483648.0}, {1, 1e300}, {2147483648.0, 2}, true,
         {2147483648.0, 2147483648.0}, {2147483648.0, 2}},
    };
    for (const Case& c : cases) {
        MVector2DT<double> p1 = c.p1, p2 = c.p2;
        ASSERT_EQ(ClipLineToRect(c.rect, p1, p2), c.visible) << c.p1.x << "," << c.p1.y;
        if (c.visible) {
            EXPECT_EQ(p1, c.q1);
            EXPECT_EQ(p2, c.q2);
        }
    }
}

TEST(RasterIntegerLine, CoverageLists)
{
    struct Case {
        MVector2DT<int> a, b;
        std::vector<Expected> visits;
    };
    // In (1, 1)-(9, 4), D = 8 and d = 3; the second step has t = 3/8, m = 0 and c = trunc(256 *
    // 3/8) = 96, giving (2, 1) at 159 and (2, 2) at 96. Each step lists the nearer pixel first.
    const Case cases[] = {
        {{1, 1},
         {9, 4},
         {{1, 1, 255}, {2, 1, 159}, {2, 2, 96}, {3, 2, 191}, {3, 1, 64}, {4, 2, 223}, {4, 3, 32}, {5, 3, 127},
          {5, 2, 128}, {6, 3, 223}, {6, 2, 32}, {7, 3, 191}, {7, 4, 64}, {8, 4, 159}, {8, 3, 96}, {9, 4, 255}}},
        {{0, 0}, {2, 1}, {{0, 0, 255}, {1, 1, 127}, {1, 0, 128}, {2, 1, 255}}},
        {{2, 1},
         {4, 8},
         {{2, 1, 255}, {2, 2, 182}, {3, 2, 73}, {3, 3, 146}, {2, 3, 109}, {3, 4, 219}, {2, 4, 36}, {3, 5, 219},
          {4, 5, 36}, {3, 6, 146}, {4, 6, 109}, {4, 7, 182}, {3, 7, 73}, {4, 8, 255}}},
        {{1, 1}, {4, 4}, {{1, 1, 255}, {2, 2, 255}, {3, 3, 255}, {4, 4, 255}}},
        {{4, 1}, {4, 3}, {{4, 1, 255}, {4, 2, 255}, {4, 3, 255}}},
        {{6, 2}, {3, 2}, {{3, 2, 255}, {4, 2, 255}, {5, 2, 255}, {6, 2, 255}}},
        {{3, 3}, {3, 3}, {{3, 3, 255}}},
    };
    for (const Case& c : cases) {
        MBitmap target({16, 16});
        ExpectVisits(IntegerVisits(target, c.a, c.b), c.visits, "line");
        // Both directions paint alike.
        EXPECT_EQ(Sorted(IntegerVisits(target, c.b, c.a)), Sorted(IntegerVisits(target, c.a, c.b)));
    }
}

// The walk is that of the whole segment whatever the clip: the documented
// example (-3, 0)-(9, 5) keeps (0, 1) at 191 and (0, 2) at 64 in the clip
// (0, 0)-(15, 11), as with a clip holding all of it.
TEST(RasterIntegerLine, ClippedLinesKeepTheWholeWalk)
{
    MBitmap target({16, 12});
    const Visits clipped = IntegerVisits(target, {-3, 0}, {9, 5});
    ExpectVisits(Visits(clipped.begin(), clipped.begin() + 2), {{0, 1, 191}, {0, 2, 64}}, "first column");

    std::mt19937 random(7);
    std::uniform_int_distribution<int> coordinate(-40, 80), clipSide(0, 39);
    // 300 random segments reaching outside the 40 by 40 bitmap, under random clips that can be one
    // pixel wide, each compared with the closed form and with the unclipped walk filtered to the
    // clip.
    for (int i = 0; i < 300; ++i) {
        const MVector2DT<int> a(coordinate(random), coordinate(random)), b(coordinate(random), coordinate(random));
        int x1 = clipSide(random), x2 = clipSide(random), y1 = clipSide(random), y2 = clipSide(random);
        const MRectT<int> clip(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2));
        MBitmap bitmap({40, 40});
        bitmap.SetClip(clip);
        const Visits visits = IntegerVisits(bitmap, a, b);
        ASSERT_EQ(Sorted(visits), Sorted(ReferenceIntegerLine(a, b, clip)))
            << a.x << "," << a.y << " " << b.x << "," << b.y;
        bitmap.SetClip(bitmap.GetWholeRect());
        ASSERT_EQ(Sorted(Filtered(IntegerVisits(bitmap, a, b), clip)), Sorted(visits));
    }
}

TEST(RasterIntegerLine, FarEndsStayExact)
{
    const MVector2DT<int> far[][2] = {
        {{INT32_MIN, INT32_MIN}, {INT32_MAX, INT32_MAX}},
        {{INT32_MIN, 0}, {INT32_MAX, 1}},
        {{INT32_MAX, -7}, {INT32_MIN, 9}},
        {{3, INT32_MIN}, {5, INT32_MAX}},
        {{INT32_MIN, INT32_MAX}, {INT32_MAX, INT32_MIN}},
        {{-1000000007, 3}, {20, 5}},
    };
    // The clip {2, 1, 17, 12} leaves a border of at least one pixel; each far segment must match
    // the closed form and paint the same pixels drawn backward.
    for (const auto& segment : far) {
        MBitmap target({20, 14});
        target.SetClip({2, 1, 17, 12});
        const Visits visits = IntegerVisits(target, segment[0], segment[1]);
        EXPECT_EQ(Sorted(visits), Sorted(ReferenceIntegerLine(segment[0], segment[1], target.GetClip())));
        EXPECT_EQ(Sorted(IntegerVisits(target, segment[1], segment[0])), Sorted(visits));
    }
    // The diagonal of the whole range: (t, t) at full coverage.
    MBitmap target({12, 12});
    const Visits diagonal = IntegerVisits(target, {INT32_MIN, INT32_MIN}, {INT32_MAX, INT32_MAX});
    ASSERT_EQ(diagonal.size(), 12u);
    for (int32_t t = 0; t < 12; ++t) {
        EXPECT_EQ(diagonal[size_t(t)].x, t);
        EXPECT_EQ(diagonal[size_t(t)].y, t);
        EXPECT_EQ(diagonal[size_t(t)].coverage, 255u);
    }
}

// Every operation, and the pixels each writes, follow the one walk.
TEST(RasterIntegerLine, EveryOperationCombinesTheWalk)
{
    const MColor color(200, 120, 40, 180);
    MBitmap background({24, 16});
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 24; ++x)
            background.SetPixel(x, y, MColor(uint8_t(x * 10), uint8_t(y * 15), 90, uint8_t(x * y)));
    background.SetClip({1, 1, 22, 14});
    // Both majors, both directions, walks that leave the clip across and
    // walks that stay inside it (drawn by stepping a pixel pointer).
    const std::pair<MVector2DT<int>, MVector2DT<int>> segments[] = {
        {{-4, 2}, {30, 13}}, {{3, 12}, {20, 4}},  {{5, 2}, {9, 13}},  {{12, 13}, {6, 3}},
        {{2, 7}, {21, 7}},   {{11, -5}, {11, 40}}, {{0, 0}, {23, 15}}, {{4, 3}, {5, 12}}, {{5, 13}, {9, 2}},
    };
    // The walk recorded once per segment is replayed on the background under each operation, and
    // DrawLine with that operation must produce the same bitmap.
    for (const auto& [from, to] : segments) {
        MBitmap watched(background);
        const Visits walk = IntegerVisits(watched, from, to);
        for (const MColorOp op : RasterTest::DrawingOps()) {
            MBitmap target(background);
            DrawLine(*GetRowKernels(op), target, from, to, color);
            EXPECT_EQ(RasterTest::CountDifferences(target, RasterTest::ReplayVisits(background, walk, op, color)), 0)
                << GetColorOpName(op) << " " << from.x << "," << from.y << " " << to.x << "," << to.y;
        }
    }
}

TEST(RasterIntegerLine, FarAndDegenerateEndsStayInsideTheClip)
{
    const MVector2DT<int> ends[] = {{INT32_MIN, INT32_MIN}, {INT32_MAX, INT32_MIN}, {INT32_MIN, INT32_MAX},
                                    {INT32_MAX, INT32_MAX}, {0, 0},   {5, 3}, {-1, 8}, {INT32_MIN, 4}};
    // Every ordered pair of the eight ends, equal ones included, draws on one 9 by 7 bitmap whose
    // 2-pixel guard band must stay unchanged.
    for (const MColorOp op : {MColorOp::Alphablend, MColorOp::Copy, MColorOp::AddAndOverflow}) {
        GuardedBitmap target(9, 7, 2, 0x80808080u);
        for (const auto& a : ends)
            for (const auto& b : ends)
                DrawLine(*GetRowKernels(op), target.Bitmap(), a, b, MColor(255, 0, 0, 255));
        target.ExpectGuardIntact();
    }
    // An empty clip draws nothing.
    MBitmap target({4, 4});
    target.SetClip({2, 2, 1, 1});
    EXPECT_TRUE(IntegerVisits(target, {0, 0}, {3, 3}).empty());
}

// The documented examples: opaque white under Alphablend on (10, 10, 10,
// 10), unless a case says otherwise.
TEST(RasterRealLine, DocumentedExamples)
{
    struct Case {
        MVector2DT<double> a, b;
        std::vector<std::pair<MVector2DT<int>, uint8_t>> pixels;  // red after the line
        int32_t changed;
    };
    // (1, 2)-(5, 2) turns the five pixels 1 to 5 to 254; ends at 1.5 and 5.5 spread over six
    // pixels with lower values at the ends; the point (3.25, 3.75) splits over four pixels, most
    // going to (3, 4); a line on row 4.5 splits between rows 4 and 5.
    const Case cases[] = {
        {{1, 2}, {5, 2}, {{{1, 2}, 254}, {{5, 2}, 254}, {{6, 2}, 10}, {{3, 3}, 10}}, 5},
        {{1.5, 2}, {5.5, 2}, {{{1, 2}, 132}, {{2, 2}, 192}, {{5, 2}, 192}, {{6, 2}, 131}}, 6},
        {{0, 0}, {3.5, 0}, {{{3, 0}, 254}, {{4, 0}, 10}}, 4},
        {{3, 3}, {3, 3}, {{{3, 3}, 254}}, 1},
        {{3.25, 3.75}, {3.25, 3.75}, {{{3, 3}, 55}, {{4, 3}, 25}, {{3, 4}, 146}, {{4, 4}, 54}}, 4},
        {{1, 4.5}, {3, 4.5}, {{{1, 4}, 132}, {{3, 4}, 132}, {{1, 5}, 131}, {{3, 5}, 131}}, 6},
    };
    for (const Case& c : cases) {
        MBitmap target({12, 8});
        target.Fill(MColor(10, 10, 10, 10));
        DrawLineF(*GetRowKernels(MColorOp::Alphablend), target, c.a, c.b, MColor(255, 255, 255, 255));
        for (const auto& [at, red] : c.pixels) {
            EXPECT_EQ(target.GetPixel(at.x, at.y).red, red) << c.a.x << "," << c.a.y << " at " << at.x << "," << at.y;
            // Alphablend leaves the target alpha of 10 in place in every case.
            EXPECT_EQ(target.GetPixel(at.x, at.y).alpha, 10);
        }
        EXPECT_EQ(RasterTest::CountDifferences(target, [] {
                      MBitmap plain({12, 8});
                      plain.Fill(MColor(10, 10, 10, 10));
                      return plain;
                  }()),
                  c.changed);
    }
    // Alpha 0 still runs the formula; Copy writes the colour with each
    // sample's alpha; AddAndOverflow adds once per sample.
    MBitmap target({6, 3});
    target.Fill(MColor(10, 200, 0, 10));
    DrawLineF(*GetRowKernels(MColorOp::Alphablend), target, {1, 1}, {3, 1}, MColor(255, 255, 255, 0));
    EXPECT_EQ(target.GetPixel(2, 1), MColor(9, 199, 0, 10));
    target.Fill(MColor(0, 0, 0, 0));
    DrawLineF(*GetRowKernels(MColorOp::Copy), target, {1.5, 1}, {3.5, 1}, MColor(7, 8, 9, 255));
    EXPECT_EQ(target.GetPixel(2, 1), MColor(7, 8, 9, 128));  // the later sample's coverage
    target.Fill(MColor(0, 0, 0, 0));
    // (2, 1) gets two samples here, so 100 is added twice.
    DrawLineF(*GetRowKernels(MColorOp::AddAndOverflow), target, {1.5, 1}, {3.5, 1}, MColor(100, 0, 0, 0));
    EXPECT_EQ(target.GetPixel(2, 1), MColor(200, 0, 0, 0));
}

// A clip of one column holds what lies in it; a segment just below the clip
// still reaches its last row, as it does with a larger clip: the samples
// never depend on the clip.
TEST(RasterRealLine, SamplesDoNotDependOnTheClip)
{
    MBitmap column({12, 12});
    column.SetClip({4, 0, 4, 11});
    // A vertical line from y 2 to 6 in a one-column clip keeps all five samples.
    EXPECT_EQ(RealVisits(column, {4, 2}, {4, 6}).size(), 5u);
    MBitmap below({12, 12});
    below.SetClip({0, 0, 11, 5});
    // Row 5.5 splits each sample evenly between rows 5 and 6, and only row 5 lies inside the clip.
    const Visits visits = RealVisits(below, {1, 5.5}, {3, 5.5});
    ExpectVisits(visits, {{1, 5, 128}, {2, 5, 128}, {3, 5, 128}}, "row 5");

    const MVector2DT<double> segments[][2] = {
        {{-3.3, 0.7}, {30.2, 19.9}}, {{5.5, -8}, {6.25, 40}}, {{30, 1}, {-2, 2.5}},
        {{0.1, 0.1}, {0.1, 0.1}},    {{-1e12, 3.5}, {1e12, 9.25}}, {{2.5, 1e15}, {3.5, -1e15}},
    };
    const MRectT<int> clips[] = {{0, 0, 23, 17}, {3, 2, 9, 11}, {10, 0, 10, 17}, {0, 7, 23, 7}, {20, 15, 23, 17}};
    // Each segment, far and point-like ones included, must give the same visits drawn both ways
    // and, for every clip, exactly the unclipped visits filtered to that clip.
    for (const auto& segment : segments) {
        MBitmap whole({24, 18});
        const Visits all = RealVisits(whole, segment[0], segment[1]);
        EXPECT_EQ(Sorted(RealVisits(whole, segment[1], segment[0])), Sorted(all));
        for (const MRectT<int>& clip : clips) {
            MBitmap part({24, 18});
            part.SetClip(clip);
            EXPECT_EQ(Sorted(RealVisits(part, segment[0], segment[1])), Sorted(Filtered(all, clip)))
                << segment[0].x << "," << segment[0].y;
        }
    }
}

TEST(RasterRealLine, NonFiniteAndFarEndsStayInsideTheClip)
{
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    const double values[] = {nan, inf, -inf, 1e300, -1e300, 2147483648.0, -2147483649.0, 3.5, -0.5, 1e-300};
    for (const MColorOp op : {MColorOp::Alphablend, MColorOp::Color, MColorOp::AddAndOverflow}) {
        GuardedBitmap target(8, 6, 2, 0x80808080u);
        for (const double a : values)
            for (const double b : values) {
                DrawLineF(*GetRowKernels(op), target.Bitmap(), {a, 2.5}, {b, 3}, MColor(255, 0, 0, 255));
                DrawLineF(*GetRowKernels(op), target.Bitmap(), {1, a}, {b, 2}, MColor(255, 0, 0, 255));
            }
        target.ExpectGuardIntact();
        // Some pixels must change, so the guard check follows actual drawing.
        EXPECT_GT(RasterTest::CountDifferences(target.Bitmap(), GuardedBitmap(8, 6, 2, 0x80808080u).Bitmap()), 0);
    }
    MBitmap target({8, 8});
    // A NaN or infinite end draws nothing at all.
    EXPECT_TRUE(RealVisits(target, {nan, 1}, {5, 5}).empty());
    EXPECT_TRUE(RealVisits(target, {1, 1}, {inf, 5}).empty());
}

TEST(RasterRealLine, PenToleranceAndPen)
{
    MBitmap target({8, 4});
    const Recording recording(target);
    target.SetPenF({0, 0});
    // 1e-21 is within the 1e-20 tolerance of the pen: nothing is drawn and the pen stays.
    DrawLineToF(recording.Kernels(), target, {1e-21, 0}, MColor(1, 1, 1, 255));
    EXPECT_TRUE(recording.Visits().empty());
    EXPECT_EQ(target.GetPenF(), MVector2DT<double>(0, 0));
    // 2e-20 is beyond the tolerance, so the line draws and the pen moves there.
    DrawLineToF(recording.Kernels(), target, {2e-20, 0}, MColor(1, 1, 1, 255));
    EXPECT_EQ(recording.Visits().size(), 1u);  // one sample at the pen
    EXPECT_EQ(target.GetPenF(), MVector2DT<double>(2e-20, 0));
    DrawLineToF(recording.Kernels(), target, {50, 50}, MColor(1, 1, 1, 255));  // outside: the pen still moves
    EXPECT_EQ(target.GetPenF(), MVector2DT<double>(50, 50));
    // A point that is not finite breaks the line: nothing to it, nothing from it.
    const size_t before = recording.Visits().size();
    target.SetPenF({1, 1});
    DrawLineToF(recording.Kernels(), target, {std::numeric_limits<double>::quiet_NaN(), 1}, MColor(1, 1, 1, 255));
    // Coming after the non-finite point, (3, 1) draws nothing, yet the pen still ends there.
    DrawLineToF(recording.Kernels(), target, {3, 1}, MColor(1, 1, 1, 255));
    EXPECT_EQ(recording.Visits().size(), before);
    EXPECT_EQ(target.GetPenF(), MVector2DT<double>(3, 1));
}

TEST(RasterLineTo, PenMovesAndSamePointDrawsNothing)
{
    MBitmap target({20, 20});
    target.SetClip({0, 0, 9, 9});
    const Recording recording(target);
    target.SetPen({2, 2});
    // A line to the pen's own point draws nothing.
    DrawLineTo(recording.Kernels(), target, {2, 2}, MColor(1, 1, 1, 255));
    EXPECT_TRUE(recording.Visits().empty());
    DrawLineTo(recording.Kernels(), target, {15, 15}, MColor(1, 1, 1, 255));  // partly outside
    // Only (2, 2) to (9, 9) lie inside the 10 by 10 clip: 8 visits.
    EXPECT_EQ(recording.Visits().size(), 8u);
    EXPECT_EQ(target.GetPen(), MVector2DT<int>(15, 15));
    DrawLineTo(recording.Kernels(), target, {30, 15}, MColor(1, 1, 1, 255));  // wholly outside
    EXPECT_EQ(recording.Visits().size(), 8u);
    EXPECT_EQ(target.GetPen(), MVector2DT<int>(30, 15));
}

// A polyline combines each vertex once: an L of integer points under Add
// adds the colour to (5, 0) once, and a closed square outline to each of its
// pixels once.
TEST(RasterPolyLine, VerticesOnce)
{
    struct Case {
        std::vector<MVector2DT<int>> points;
        size_t pixels;
        int32_t repeated;
    };
    // The L paints 6 + 6 - 1 = 11 pixels and the closed square 4 * 5 = 20; running back over (1,
    // 1)-(6, 1) repeats its 4 inner pixels; the repeated (2, 2) still leaves six pixels.
    const Case cases[] = {
        {{{0, 0}, {5, 0}, {5, 5}}, 11, 0},
        {{{1, 1}, {6, 1}, {6, 6}, {1, 6}, {1, 1}}, 20, 0},
        // A repeated point adds nothing; a segment running back over the
        // line paints its inner pixels again, not its ends.
        {{{1, 1}, {6, 1}, {6, 1}, {1, 1}}, 6, 4},
        {{{2, 2}, {2, 2}, {7, 2}}, 6, 0},
    };
    for (const Case& c : cases) {
        MBitmap target({10, 10});
        MArray<MVector2DT<int>> points;
        for (const auto& p : c.points)
            points.Add(p);
        const Recording recording(target);
        DrawPolyLine(recording.Kernels(), target, points, {0, 0}, MColor(1, 1, 1, 255));
        int32_t repeated = 0;
        EXPECT_EQ(recording.Distinct(&repeated).size(), c.pixels);
        EXPECT_EQ(repeated, c.repeated);
        EXPECT_EQ(target.GetPen(), c.points.back());
    }
    MBitmap target({10, 10});
    target.Fill(MColor(0, 0, 0, 0));
    MArray<MVector2DT<int>> l;
    l.Add({0, 0});
    l.Add({5, 0});
    l.Add({5, 5});
    // Under Add the corner (5, 0) gets 100 once, not 200.
    DrawPolyLine(*GetRowKernels(MColorOp::Add), target, l, {0, 0}, MColor(100, 0, 0, 255));
    EXPECT_EQ(target.GetPixel(5, 0).red, 100);
}

TEST(RasterPolyLine, OffsetPenAndEmptyLists)
{
    MBitmap target({30, 30});
    target.SetPen({9, 9});
    target.SetPenF({8.5, 8.5});
    MArray<MVector2DT<int>> none;
    const Recording recording(target);
    // Empty lists draw nothing and move neither pen.
    DrawPolyLine(recording.Kernels(), target, none, {1, 1}, MColor(1, 1, 1, 255));
    DrawPolyLineF(recording.Kernels(), target, MArray<MVector2DT<double>>(), {1, 1}, MColor(1, 1, 1, 255));
    EXPECT_TRUE(recording.Visits().empty());
    EXPECT_EQ(target.GetPen(), MVector2DT<int>(9, 9));
    EXPECT_EQ(target.GetPenF(), MVector2DT<double>(8.5, 8.5));

    MArray<MVector2DT<int>> one;
    one.Add({2, 3});
    // One point draws nothing but moves the integer pen to the point plus the offset: (2, 3) +
    // (10, 20).
    DrawPolyLine(recording.Kernels(), target, one, {10, 20}, MColor(1, 1, 1, 255));
    EXPECT_TRUE(recording.Visits().empty());
    EXPECT_EQ(target.GetPen(), MVector2DT<int>(12, 23));
    EXPECT_EQ(target.GetPenF(), MVector2DT<double>(8.5, 8.5));  // the real pen is another one

    MArray<MVector2DT<int>> two;
    two.Add({0, 0});
    two.Add({5, 0});
    DrawPolyLine(recording.Kernels(), target, two, {10, 20}, MColor(1, 1, 1, 255));
    // (0, 0)-(5, 0) at offset (10, 20) paints six pixels, starting at (10, 20).
    EXPECT_EQ(recording.Distinct().size(), 6u);
    EXPECT_EQ(recording.Visits().front().x, 10);
    EXPECT_EQ(recording.Visits().front().y, 20);
    EXPECT_EQ(target.GetPen(), MVector2DT<int>(15, 20));

    // Real points: the offset keeps the fraction; points within 1e-20 of
    // the pen add nothing, so three points make one segment.
    MArray<MVector2DT<double>> real;
    real.Add({0.5, 0.5});
    real.Add({10.5, 0.5});
    DrawPolyLineF(recording.Kernels(), target, real, {1, 1}, MColor(1, 1, 1, 255));
    // (10.5, 0.5) + (1, 1) keeps its half-pixel fraction.
    EXPECT_EQ(target.GetPenF(), MVector2DT<double>(11.5, 1.5));
    MArray<MVector2DT<double>> close;
    close.Add({0, 0});
    close.Add({0.6e-20, 0});
    close.Add({1.2e-20, 0});
    const Recording tiny(target);
    // 0.6e-20 is within 1e-20 of the pen at 0 and is skipped, while 1.2e-20 is beyond it, so one
    // segment is drawn and the pen ends there.
    DrawPolyLineF(tiny.Kernels(), target, close, {0, 0}, MColor(1, 1, 1, 255));
    EXPECT_EQ(tiny.Calls(), 1);
    EXPECT_EQ(target.GetPenF(), MVector2DT<double>(1.2e-20, 0));
}

// With real points a vertex that both segments sample is painted once: the
// polyline equals its two lines less one footprint at the shared vertex.
TEST(RasterPolyLine, RealVertexSampledOnce)
{
    MBitmap target({12, 12});
    const Visits first = RealVisits(target, {1, 1}, {4, 1});
    const Visits second = RealVisits(target, {4, 1}, {4, 5});
    MArray<MVector2DT<double>> points;
    points.Add({1, 1});
    points.Add({4, 1});
    points.Add({4, 5});
    const Recording recording(target);
    DrawPolyLineF(recording.Kernels(), target, points, {0, 0}, MColor(1, 1, 1, 255));
    // The shared vertex (4, 1) costs one sample fewer than the two lines drawn alone, and no pixel
    // repeats.
    EXPECT_EQ(recording.Visits().size() + 1, first.size() + second.size());
    int32_t repeated = 0;
    recording.Distinct(&repeated);
    EXPECT_EQ(repeated, 0);
}

TEST(SoftwareDrawerLineDrawing, DrawerLinesDrawThroughTheOperation)
{
    MBitmap target({10, 10});
    target.Fill(MColor(0, 0, 0, 255));
    MDrawerToMBitmap drawer(&target);
    const MDrawColor pen{MColor(255, 255, 255, 255), MColorOp::Copy, 1};
    drawer.LineTo({1, 1}, pen);
    // This LineTo draws on from (1, 1), so column 1 is painted through row 5.
    drawer.LineTo({1, 5}, pen);
    EXPECT_EQ(target.GetPixel(1, 3), MColor(255, 255, 255, 255));
    drawer.Line({3, 0}, {3, 2}, pen);
    EXPECT_EQ(target.GetPixel(3, 2), MColor(255, 255, 255, 255));
    drawer.LineF({5, 0}, {5, 2}, pen);
    EXPECT_EQ(target.GetPixel(5, 1), MColor(255, 255, 255, 255));
    // EndLineTo comes before the real LineToF pair, which then draws (7, 0)-(7, 3).
    drawer.EndLineTo();
    drawer.LineToF({7, 0}, pen);
    drawer.LineToF({7, 3}, pen);
    EXPECT_EQ(target.GetPixel(7, 3), MColor(255, 255, 255, 255));
    // With MColorOp(17) pixel (8, 4) stays black, so that operation value draws nothing.
    drawer.Line({8, 0}, {8, 9}, MDrawColor{MColor(255, 255, 255, 255), MColorOp(17), 1});
    EXPECT_EQ(target.GetPixel(8, 4), MColor(0, 0, 0, 255));
}

}  // namespace
