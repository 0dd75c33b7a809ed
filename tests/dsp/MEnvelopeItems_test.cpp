/*
 * Tests the shape items on their own, away from the envelope computer. The kShapeItemKinds table
 * builds each kind from two points and a curvature, and the tests check each kind's levels at both
 * ends and the bounds between them. Further tests compare hand-worked values, the rounding of the
 * period count, and whether a count of 0 draws the same as a count of 1. Each item comes from new,
 * and a unique_ptr in the test takes ownership of it.
 */
#include "dsp/MEnvelopeItems.h"

#include "dsp/MEnvelope.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

namespace {

using MakeItemFunction = std::function<MEnvelopeComputer::Item*(MCurvePoint, MCurvePoint, double c)>;

// The Bezier item as the envelope computer builds it for "Free 1": the control
// point's x from cx, its y from c.
MEnvelopeComputer::Item* MakeFreeCurveItem(MCurvePoint p, MCurvePoint q, double c, double cx)
{
    // cx and c map the control point from -1 .. 1 onto the span, so cx = 1 puts its x at q.x and
    // cx = -1 at p.x.
    const MCurvePoint control{p.x + (cx + 1) / 2 * (q.x - p.x), p.y + (c + 1) / 2 * (q.y - p.y)};
    return new MEnvelopeComputer::ItemBezier(p, control, q);
}

struct ShapeItemKind {
    const char* name;
    MakeItemFunction make;
    // This is false for the saw, because its value at the end can wrap to the start level: three
    // teeth ending exactly at t = 3 give 0.
    bool endsAtEndLevel;
    // Where the square root's argument reaches 0 at an end, its rounding
    // error of about 1e-16 becomes about 1e-8 in the curve's parameter.
    double tolerance = 1e-9;
};

const ShapeItemKind kShapeItemKinds[] = {
    {"exponential", [](MCurvePoint p, MCurvePoint q, double c) { return new MEnvelopeComputer::ItemExponencial(p, q, c); },
     true},
    {"Bezier, cx = 0.4", [](MCurvePoint p, MCurvePoint q, double c) { return MakeFreeCurveItem(p, q, c, 0.4); }, true},
    {"Bezier, cx = 1", [](MCurvePoint p, MCurvePoint q, double c) { return MakeFreeCurveItem(p, q, c, 1); }, true, 1e-7},
    {"Bezier, cx = -1", [](MCurvePoint p, MCurvePoint q, double c) { return MakeFreeCurveItem(p, q, c, -1); }, true, 1e-7},
    {"double", [](MCurvePoint p, MCurvePoint q, double c) { return new MEnvelopeComputer::ItemDouble(p, q, c); }, true},
    {"saw", [](MCurvePoint p, MCurvePoint q, double c) { return new MEnvelopeComputer::ItemSaw(p, q, c); }, false},
    {"triangles", [](MCurvePoint p, MCurvePoint q, double c) { return new MEnvelopeComputer::ItemTriangles(p, q, c); },
     true},
    {"sines", [](MCurvePoint p, MCurvePoint q, double c) { return new MEnvelopeComputer::ItemSines(p, q, c); }, true},
};

TEST(EnvelopeShapeItems, StartAndEndLevels)
{
    struct Segment {
        MCurvePoint p;
        MCurvePoint q;
    };
    // The segments include falling and shifted ones, so the start and end levels are not always 0
    // and 1.
    const Segment segments[] = {{{0, 0}, {1, 1}}, {{0.1, 0.3}, {0.7, 2.3}}, {{2, 5}, {2.5, -3}}, {{-1, 1}, {3, 0.25}}};
    // The curvatures cover small, medium and full values. Each is positive, since KnownValues
    // covers the negative ones.
    const double curvatures[] = {0.9, 0.2, 0.05, 0.6, 1};
    for (const ShapeItemKind& kind : kShapeItemKinds)
        for (const Segment& segment : segments)
            for (const double c : curvatures) {
                SCOPED_TRACE(testing::Message() << kind.name << ", c = " << c << ", from " << segment.p.x);
                const std::unique_ptr<MEnvelopeComputer::Item> item(kind.make(segment.p, segment.q, c));
                // The tolerance scales with the sizes of the levels.
                const double tolerance = kind.tolerance * (1 + std::fabs(segment.p.y) + std::fabs(segment.q.y));
                EXPECT_NEAR(item->GetValue(segment.p.x), segment.p.y, tolerance);
                const double atEnd = item->GetValue(segment.q.x);
                // An ASSERT, so a non-finite end value stops the case before the comparisons.
                ASSERT_TRUE(std::isfinite(atEnd));
                if (kind.endsAtEndLevel) {
                    EXPECT_NEAR(atEnd, segment.q.y, tolerance);
                }
                // Every value in between lies between the two levels.
                for (int32_t i = 1; i < 64; ++i) {
                    // Samples cover 63 interior points, at 1/64 to 63/64 of the span.
                    const double value = item->GetValue(segment.p.x + (segment.q.x - segment.p.x) * i / 64.0);
                    EXPECT_GE(value, std::min(segment.p.y, segment.q.y) - tolerance) << i;
                    EXPECT_LE(value, std::max(segment.p.y, segment.q.y) + tolerance) << i;
                }
            }
}

// Values worked out by hand from the shapes' definitions, from (0, 0) to (1, 1)
// unless given otherwise.
TEST(EnvelopeShapeItems, KnownValues)
{
    struct Case {
        const char* name;
        MEnvelopeComputer::Item* item;
        double x;
        double expected;
        double tolerance;
    };
    const MCurvePoint origin{0, 0};
    const MCurvePoint one{1, 1};
    // In the first case, t = 0.5 gives q = 0.9 * 0.0625 + 0.1 * 0.5 = 0.10625, which is halved to
    // 0.053125.
    const Case cases[] = {
        // 0.5 * q(0.5) with q(t) = 0.9 t^4 + 0.1 t.
        {"double, c = 0.9, quarter", new MEnvelopeComputer::ItemDouble(origin, one, 0.9), 0.25, 0.053125, 1e-15},
        {"double, c = 0.9, middle", new MEnvelopeComputer::ItemDouble(origin, one, 0.9), 0.5, 0.5, 1e-15},
        // Mirror image about the middle.
        {"double, c = 0.9, three quarters", new MEnvelopeComputer::ItemDouble(origin, one, 0.9), 0.75, 1 - 0.053125,
         1e-14},
        // q(t) = -0.5 t^4 + 2 t^3 - 3 t^2 + 2.5 t at t = 0.5 is 0.71875.
        {"double, c = -0.5, quarter", new MEnvelopeComputer::ItemDouble(origin, one, -0.5), 0.25, 0.359375, 1e-15},
        // 1 - (1 - 0.5^k)^(1/k) with k = e^2.7.
        {"exponential, c = 0.9, middle", new MEnvelopeComputer::ItemExponencial(origin, one, 0.9), 0.5,
         2.2292872963181054e-06, 1e-17},
        // The control point (1, 0.75) has the end's x: the square root's
        // argument is 0 at the end.
        {"Bezier, cx = 1, end", MakeFreeCurveItem(origin, one, 0.5, 1), 1, 1, 1e-15},
        {"Bezier, cx = 1, shifted end", MakeFreeCurveItem({0.1, 0.3}, {0.7, 2.3}, -0.3, 1), 0.7, 2.3, 1e-7},
        // cx = 0: x runs linearly, y = 1.5 t - 0.5 t^2.
        {"Bezier, cx = 0, as a quadratic", MakeFreeCurveItem(origin, one, 0.5, 0), 0.5, 0.625, 1e-15},
        {"Bezier, cx = 0, shifted", MakeFreeCurveItem({2, 1}, {4, 3}, 0.5, 0), 3, 2.25, 1e-12},
        // The saw wraps only when u > 1.
        {"saw, n = 0, end", new MEnvelopeComputer::ItemSaw(origin, one, 0), 1, 1, 0},
        {"saw, n = 1, end", new MEnvelopeComputer::ItemSaw(origin, one, 0.125), 1, 1, 0},
        {"saw, n = 3, end exactly at 3", new MEnvelopeComputer::ItemSaw(origin, one, 0.2), 1, 0, 0},
        {"saw, n = 3, end just below 3", new MEnvelopeComputer::ItemSaw(origin, {0.7, 1}, 0.2), 0.7, 1, 1e-14},
        {"saw, n = 7, end just above 7", new MEnvelopeComputer::ItemSaw({0.1, 0}, {0.7, 1}, 0.33), 0.7, 0, 1e-14},
        {"saw, n = 3, tooth top", new MEnvelopeComputer::ItemSaw(origin, one, 0.2), 1.0 / 3 - 1e-12, 1, 1e-10},
        // Negative curvature exchanges the levels.
        {"saw, c = -0.2, start", new MEnvelopeComputer::ItemSaw(origin, one, -0.2), 0, 1, 0},
        {"triangles, c = -0.2, start", new MEnvelopeComputer::ItemTriangles(origin, one, -0.2), 0, 1, 0},
        {"triangles, c = -0.2, end", new MEnvelopeComputer::ItemTriangles(origin, one, -0.2), 1, 0, 1e-14},
        {"sines, c = -0.2, end", new MEnvelopeComputer::ItemSines(origin, one, -0.2), 1, 0, 1e-14},
        // n = 3: five half-triangles and five half-waves of width 0.2.
        {"triangles, n = 3, first top", new MEnvelopeComputer::ItemTriangles(origin, one, 0.2), 0.2, 1, 1e-14},
        {"triangles, n = 3, first bottom", new MEnvelopeComputer::ItemTriangles(origin, one, 0.2), 0.4, 0, 1e-14},
        {"triangles, n = 3, half way up", new MEnvelopeComputer::ItemTriangles(origin, one, 0.2), 0.5, 0.5, 1e-14},
        {"sines, n = 3, first top", new MEnvelopeComputer::ItemSines(origin, one, 0.2), 0.2, 1, 1e-14},
        {"sines, n = 3, second bottom", new MEnvelopeComputer::ItemSines(origin, one, 0.2), 0.4, 0, 1e-14},
        {"sines, n = 0, middle", new MEnvelopeComputer::ItemSines(origin, {1, 4}, 0), 0.5, 2, 1e-14},
    };
    for (const Case& c : cases) {
        const std::unique_ptr<MEnvelopeComputer::Item> item(c.item);
        EXPECT_NEAR(item->GetValue(c.x), c.expected, c.tolerance) << c.name;
    }
    MEnvelopeComputer::ItemExponencial exponential(origin, one, 0.9);
    // The exponent for c = 0.9 is exp(3 * 0.9) = e^2.7, and inverseE holds its reciprocal.
    EXPECT_DOUBLE_EQ(exponential.e, 14.879731724872837);
    EXPECT_DOUBLE_EQ(exponential.e * exponential.inverseE, 1);
}

TEST(EnvelopeShapeItems, PeriodCountRoundsHalvesUp)
{
    struct Case {
        double c;
        int32_t n;
    };
    // The expected counts match 64 c^2 rounded to the nearest integer, with halves rounded up.
    // Examples: 0.2 gives 2.56, so 3. 0.0625 gives 0.25, so 0. 0.0884 gives about 0.5001, so 1. A
    // negative c counts the same as its magnitude.
    const Case cases[] = {{0, 0},   {0.05, 0},  {0.0625, 0}, {0.125, 1}, {0.2, 3}, {-0.2, 3},
                          {0.33, 7}, {0.5, 16}, {-0.75, 36}, {1, 64},    {-1, 64}, {0.0884, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(PeriodicShapeCount(c.c), c.n) << c.c;
}

// n = 0 and n = 1 draw the same periodic shapes.
TEST(EnvelopeShapeItems, NoPeriodsDrawsOnePeriod)
{
    for (const ShapeItemKind& kind : kShapeItemKinds) {
        // Only the periodic kinds are compared. The other kinds do not use c as a count.
        if (std::string_view(kind.name) != "saw" && std::string_view(kind.name) != "triangles" &&
            std::string_view(kind.name) != "sines")
            continue;
        const std::unique_ptr<MEnvelopeComputer::Item> none(kind.make({1, 2}, {3, -1}, 0));
        // c = 0.125 gives a count of 1, and c = 0 gives 0. The falling segment from (1, 2) to (3,
        // -1) also checks levels that decrease.
        const std::unique_ptr<MEnvelopeComputer::Item> one(kind.make({1, 2}, {3, -1}, 0.125));
        for (int32_t i = 0; i <= 32; ++i) {
            const double x = 1 + 2 * i / 32.0;
            EXPECT_DOUBLE_EQ(none->GetValue(x), one->GetValue(x)) << kind.name << " at " << x;
        }
    }
}

} // namespace
