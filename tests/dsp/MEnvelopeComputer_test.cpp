/*
 * Tests how MEnvelopeComputer turns an MEnvelope's points into items and answers values, slopes
 * and rendered buffers from them. The Point and Envelope helpers build the fixtures, and the
 * kSegments table is shared by the closed-form test and the rendering test. With two points the
 * tests expect three items: item 1 spans P.x to Q.x, and the items on either side hold P.y before
 * it and Q.y after it. The later tests cover build edge cases, the cached segment search, smooth
 * point types, corner smoothing, the point-list helpers, stored XML attributes and curvature
 * texts.
 */
#include "dsp/MEnvelopeComputer.h"

#include "core/MException.h"
#include "dsp/MEnvelope.h"
#include "dsp/MEnvelopeItems.h"
#include "io/MXMLItem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr double kEnvelopeComputerPi = std::numbers::pi;

// Keeps only the low byte of each character, so the comparisons hold only for texts whose
// characters all fit in one byte, as the expected strings here do.
std::string EnvelopeComputerText(const MString& text)
{
    std::string out;
    for (int32_t i = 0; i < text.GetLength(); ++i)
        out += static_cast<char>(text.GetChar(i) & 0xFF);
    return out;
}

// The defaults (Mode 2, c = 0, cx = 0) give a straight segment, as the first kSegments case
// expects, so a bare Point(x, y) ends a segment with a plain line.
MEnvelopePoint Point(double x, double y, uint32_t type = PointTypeMode2, double c = 0, double cx = 0)
{
    MEnvelopePoint point(x, y);
    point.type = type;
    point.c = c;
    point.cx = cx;
    return point;
}

// An envelope of the points given, x and y ranges wide enough for them.
std::unique_ptr<MEnvelope> Envelope(std::initializer_list<MEnvelopePoint> points)
{
    // An x range of 0 .. 10 and a y range of -10 .. 10 hold every fixture point below, so
    // validation has no reason to move them.
    auto envelope = std::make_unique<MEnvelope>(0, 10, -10, 10);
    for (const MEnvelopePoint& point : points)
        envelope->AddPoint(point);
    return envelope;
}

// One segment P = (1, 2) to Q = (3, 6) of each type against its closed form
// in t = (x - 1) / 2.
struct SegmentCase {
    const char* name;
    uint32_t type;
    double c;
    double cx;
    // Gives the expected value at t in [0, 1]. P.y is 2 and the height is 4, so most forms read 2
    // + 4 * shape(t).
    std::function<double(double t)> closedForm;
};

// For k > 0 it blends t towards t^4, and for k < 0 it uses the mirrored shape in 1 - t. With k =
// -0.4 and t = 0.5: 0.5 - 0.4 * (0.0625 - 0.5) = 0.675.
double Quartic(double k, double t)
{
    return k > 0 ? t + k * (std::pow(t, 4) - t) : t + k * (std::pow(1 - t, 4) - (1 - t));
}

const SegmentCase kSegments[] = {
    {"straight Mode 2", PointTypeMode2, 0, 0, [](double t) { return 2 + 4 * t; }},
    {"Mode 2, c = 1: t^4", PointTypeMode2, 1, 0, [](double t) { return 2 + 4 * std::pow(t, 4); }},
    {"Mode 2, c = -0.4", PointTypeMode2, -0.4, 0, [](double t) { return 2 + 4 * Quartic(-0.4, t); }},
    {"Mode 1, c = 1 starts flat", PointTypeMode1, 1, 0, [](double t) { return 2 + 4 * t * t; }},
    {"Mode 1, c = -1 ends flat", PointTypeMode1, -1, 0, [](double t) { return 2 + 4 * (2 * t - t * t); }},
    {"Mode 1, c = 0.3", PointTypeMode1, 0.3, 0, [](double t) { return 2 + 4 * (0.7 * t + 0.3 * t * t); }},
    {"Mode 3, c = 0 straight", PointTypeMode3, 0, 0, [](double t) { return 2 + 4 * t; }},
    {"Mode 3, c = 1", PointTypeMode3, 1, 0,
     [](double t) {
         // The exponent is exp(3c), here e^3 for c = 1. The shape is 1 - (1 - t^e)^(1/e).
         const double e = std::exp(3.0);
         return 2 + 4 * (1 - std::pow(1 - std::pow(t, e), 1 / e));
     }},
    {"Mode 3, c = -0.5", PointTypeMode3, -0.5, 0,
     [](double t) {
         // With c = -0.5 the exponent exp(3c) is e^-1.5, below 1, which bends the curve the other
         // way.
         const double e = std::exp(-1.5);
         return 2 + 4 * (1 - std::pow(1 - std::pow(t, e), 1 / e));
     }},
    {"Free 1, cx = c = 0 straight", PointTypeFree1, 0, 0, [](double t) { return 2 + 4 * t; }},
    {"Double 1, c = 0.8", PointTypeDouble1, 0.8, 0,
     [](double t) { return t < 0.5 ? 2 + 2 * Quartic(0.8, 2 * t) : 4 + 2 * Quartic(-0.8, 2 * t - 1); }},
    {"Stairs, c = 0.2 (3 steps)", PointTypeStairs, 0.2, 0,
     [](double t) { return 2 + std::trunc(t * 3) * 4.0 / 3; }},
    {"Stairs, c = 0.1 (1 step: constant)", PointTypeStairs, 0.1, 0, [](double) { return 2.0; }},
    {"Pulses, c = 0 (one pulse)", PointTypePulses, 0, 0, [](double t) { return t < 0.5 ? 2.0 : 6.0; }},
    {"Pulses, c = 0.5 (16, from Q.y)", PointTypePulses, 0.5, 0,
     [](double t) { return static_cast<int64_t>(std::trunc(t * 32)) % 2 == 0 ? 6.0 : 2.0; }},
    {"Saw, c = 1 (64 teeth up)", PointTypeSaw, 1, 0,
     [](double t) {
         // The wrap happens only when u > 1, so u = 1 still belongs to the first tooth. After
         // that, each tooth keeps the fractional part of u.
         double u = t * 64;
         if (u > 1)
             u -= std::trunc(u);
         return 2 + 4 * u;
     }},
    {"Saw, c = -1 (64 teeth down)", PointTypeSaw, -1, 0,
     [](double t) {
         // This tooth falls from Q.y = 6 towards P.y = 2.
         double u = t * 64;
         if (u > 1)
             u -= std::trunc(u);
         return 6 - 4 * u;
     }},
    {"Triangles, c = 0.25 (n = 4)", PointTypeTriangles, 0.25, 0,
     [](double t) { return 2 + (1 - std::fabs(std::fmod(t * 7, 2.0) - 1)) * 4; }},
    {"Sines, c = 0.25 (n = 4)", PointTypeSines, 0.25, 0,
     [](double t) { return 4 + 2 * std::sin(t * 7 * kEnvelopeComputerPi - kEnvelopeComputerPi / 2); }},
    {"Sines, c = 0 (half cosine)", PointTypeSines, 0, 0, [](double t) { return 4 - 2 * std::cos(t * kEnvelopeComputerPi); }},
};

// Each case builds a two-point envelope whose first point carries the case's type and curvature.
// The test then compares the computer with the closed form inside the segment and with the held
// levels outside it.
TEST(EnvelopeSegmentItems, SegmentsFollowTheirClosedForms)
{
    for (const SegmentCase& c : kSegments) {
        SCOPED_TRACE(c.name);
        MEnvelopeComputer computer(*Envelope({Point(1, 2, c.type, c.c, c.cx), Point(3, 6)}));
        // An ASSERT, so a wrong item count stops the case before GetItem(1) is read.
        ASSERT_EQ(computer.GetItemCount(), 3);
        EXPECT_EQ(computer.GetItem(1)->end, 3.0);
        // Away from the jumps of the stepped shapes.
        for (int32_t i = 0; i <= 1000; ++i) {
            // The 0.37 offset keeps t off exact multiples of 1/3, 1/32 and 1/64, where the stepped
            // shapes jump. t runs from about 0.00037 to 0.99937.
            const double t = (i + 0.37) / 1001.0;
            // x = 1 + 2t maps t back onto the segment from 1 to 3.
            EXPECT_NEAR(computer.GetValueAt(1 + 2 * t), c.closedForm(t), 1e-9) << "t = " << t;
        }
        // Before P the value holds at P.y, and after Q it holds at Q.y.
        EXPECT_EQ(computer.GetValueAt(0.5), 2.0);
        EXPECT_EQ(computer.GetValueAt(3.5), 6.0);
    }
}

// A Free 1 segment is expected to be a quadratic Bezier. Its control point sits at (1 + cx) / 2 of
// the way along x and (1 + c) / 2 of the way along y.
TEST(EnvelopeSegmentItems, FreeCurveIsItsBezier)
{
    for (const auto& [cx, c] : {std::pair{0.6, -0.7}, std::pair{-0.9, 0.9}, std::pair{0.2, 0.0}}) {
        SCOPED_TRACE(testing::Message() << "cx " << cx << ", c " << c);
        MEnvelopeComputer computer(*Envelope({Point(1, 2, PointTypeFree1, c, cx), Point(3, 6)}));
        // For cx = 0.6 and c = -0.7: controlX = 1 + 0.8 * 2 = 2.6 and controlY = 2 + 0.15 * 4 =
        // 2.6.
        const double controlX = 1 + (1 + cx) / 2 * 2;
        const double controlY = 2 + (1 + c) / 2 * 4;
        for (int32_t i = 0; i <= 200; ++i) {
            const double u = i / 200.0;
            // cx in [-1, 1] keeps controlX within [1, 3], so x(u) rises with u and each sampled x
            // belongs to one u.
            const double x = (1 - u) * (1 - u) * 1 + 2 * u * (1 - u) * controlX + u * u * 3;
            const double y = (1 - u) * (1 - u) * 2 + 2 * u * (1 - u) * controlY + u * u * 6;
            EXPECT_NEAR(computer.GetValueAt(x), y, 1e-7) << "u = " << u;
        }
    }
    // Slightly outside its span the value stays finite.
    MBezierBlock block;
    // The control x of 0.9 lies near the end, the case where finding the parameter from x is most
    // sensitive.
    SetupQuadraticBezier({0, 0}, {0.9, 0.1}, {1, 1}, block);
    // Evaluating a little past either end of the span must still give a finite number.
    EXPECT_TRUE(std::isfinite(EvaluateBezier(block, 1.2)));
    EXPECT_TRUE(std::isfinite(EvaluateBezier(block, -0.2)));
}

TEST(EnvelopeSegmentItems, SlopesAtTheEnds)
{
    // "Mode 1" with c = 1 starts flat and ends with twice the straight slope.
    MEnvelopeComputer::ItemQuadratic quadratic({1, 2}, {3, 6}, 1);
    // In t = (x - 1) / 2 the value is 2 + 4t^2, so dy/dx = 4t. That gives 0 at x = 1 and 4 at x =
    // 3, twice the straight slope of 2.
    EXPECT_NEAR(quadratic.GetStartSlope(1), 0, 1e-12);
    EXPECT_NEAR(quadratic.GetEndSlope(3), 4, 1e-12);
    // The cubic takes the start point, start slope, end point and end slope, and must reproduce
    // all four.
    MEnvelopeComputer::ItemCubic cubic({1, 2}, -3, {3, 6}, 5);
    EXPECT_NEAR(cubic.GetValue(1), 2, 1e-12);
    EXPECT_NEAR(cubic.GetValue(3), 6, 1e-12);
    EXPECT_NEAR(cubic.GetStartSlope(1), -3, 1e-9);
    EXPECT_NEAR(cubic.GetEndSlope(3), 5, 1e-9);
    // The value is 2 + 4t^4, so dy/dx = 16t^3 / 2, which is 8 at t = 1.
    MEnvelopeComputer::ItemFourthOrder quartic({1, 2}, {3, 6}, 1);
    EXPECT_NEAR(quartic.GetEndSlope(3), 4 * 4 / 2.0, 1e-9);
    // Difference quotients for the others.
    MEnvelopeComputer::ItemSines sines({0, 0}, {1, 1}, 0);
    // From (0, 0) to (1, 1) the half cosine is 0.5 - 0.5 cos(pi x), whose slope at 0.5 is pi / 2.
    // The loose tolerance allows for the difference quotient.
    EXPECT_NEAR(sines.GetStartSlope(0.5), kEnvelopeComputerPi / 2, 1e-4);
    MEnvelopeComputer::ItemConstant constant(1, 5);
    EXPECT_EQ(constant.GetEndSlope(0.3), 0);
    // Clone returns a new item that the unique_ptr then owns. It must evaluate the same as the
    // original.
    std::unique_ptr<MEnvelopeComputer::Item> clone(cubic.Clone());
    EXPECT_EQ(clone->GetValue(2.2), cubic.GetValue(2.2));
}

// A straight lead-in from (0, -1) puts the case's segment in the middle of three. The render
// starts at -0.25 and spans 4, so it also covers the held levels on both sides.
TEST(EnvelopeSegmentItems, RenderingMatchesTheValues)
{
    for (const SegmentCase& c : kSegments) {
        SCOPED_TRACE(c.name);
        MEnvelopeComputer computer(*Envelope({Point(0, -1, PointTypeMode2), Point(1, 2, c.type, c.c, c.cx), Point(3, 6)}));
        const int32_t n = 997;
        const double x0 = -0.25;
        const double dx = 4.0 / n;
        std::vector<double> doubles(n);
        std::vector<float> floats(n);
        computer.RenderDouble(doubles.data(), n, x0, dx);
        // After a render, the position sits just past the last sample: -0.25 + 997 * 4 / 997 =
        // 3.75.
        EXPECT_NEAR(computer.GetPosition(), x0 + n * dx, 1e-9);
        MEnvelopeComputer second(computer);
        // The copy keeps the position that rendering left, so the search is stepped back to x0
        // before the second render starts there.
        second.FindSegmentBackward(x0);
        second.RenderFloat(floats.data(), n, x0, dx);
        int32_t stepDifferences = 0;
        // x is accumulated by adding dx each step rather than computed as x0 + i * dx.
        double x = x0;
        for (int32_t i = 0; i < n; ++i) {
            const double value = computer.GetValueAt(x);
            // The stepped shapes may switch one sample late at a step's end.
            if (std::fabs(doubles[i] - value) > 1e-9)
                ++stepDifferences;
            // Float output may differ from double output only by float rounding, so the tolerance
            // grows with the magnitude.
            EXPECT_NEAR(floats[i], doubles[i], 1e-5 + 1e-6 * std::fabs(doubles[i]));
            x += dx;
        }
        // This bounds how many samples may differ, which covers the late switches at step ends in
        // the densest stepped cases.
        EXPECT_LE(stepDifferences, 70);
    }
}

TEST(EnvelopeSegmentItems, StepRunsKeepTheStepAtItsEnd)
{
    // Three stairs of width 1 from x = 0: a sample exactly on x = 1 still
    // takes the first step when rendered.
    MEnvelopeComputer::ItemStairs stairs({0, 0}, {3, 3}, 0.2);
    double out[7];
    // Samples fall at x = 0, 0.5, ..., 3, so indices 2, 4 and 6 land exactly on step boundaries
    // and keep the earlier step.
    stairs.RenderDouble(out, 7, 0, 0.5);
    const double expected[7] = {0, 0, 0, 1, 1, 2, 2};
    for (int32_t i = 0; i < 7; ++i)
        EXPECT_EQ(out[i], expected[i]) << i;
    // A single evaluation at the same x = 1 already returns the second step, unlike the render.
    EXPECT_EQ(stairs.GetValue(1), 1);
}

TEST(EnvelopeComputer, BuildEdgeCases)
{
    // With no points the value is 2, the middle of the y range -2 .. 6, on both sides.
    MEnvelope empty(0, 1, -2, 6);
    MEnvelopeComputer none(empty);
    EXPECT_EQ(none.GetValueAt(-5), 2);
    EXPECT_EQ(none.GetValueAt(7), 2);
    // A single point gives its own y everywhere.
    MEnvelopeComputer one(*Envelope({Point(0.3, 1.5)}));
    EXPECT_EQ(one.GetValueAt(-1), 1.5);
    EXPECT_EQ(one.GetValueAt(9), 1.5);
    // Equal x (within 1e-8): a vertical jump, neither point smoothed.
    auto jump = Envelope({Point(0, 0), Point(1, 1), Point(1 + 1e-9, 5), Point(2, 5)});
    (*jump)[1].SmoothX1 = (*jump)[1].SmoothX2 = 1;
    (*jump)[2].SmoothX1 = (*jump)[2].SmoothX2 = 1;
    MEnvelopeComputer jumping(*jump);
    // Setting full smoothing on both points at the jump adds no smoothing item, since the two
    // points are treated as sharing an x.
    EXPECT_EQ(jumping.GetItemCount(), 5);
    EXPECT_NEAR(jumping.GetValueAt(0.5), 0.5, 1e-12);
    EXPECT_EQ(jumping.GetValueAt(1.5), 5);
    // A type outside the table throws and leaves a safe constant.
    auto bad = Envelope({Point(0, 0, 12, 0.5), Point(1, 1)});
    MEnvelopeComputer computer;
    EXPECT_THROW(computer.Build(*bad), MException);
    // After the throw, the computer holds one item that gives 0.
    EXPECT_EQ(computer.GetItemCount(), 1);
    EXPECT_EQ(computer.GetValueAt(0.5), 0);
    EXPECT_THROW(MEnvelopeComputer thrown(*bad), MException);
    // An infinite x stays in the last item.
    EXPECT_EQ(jumping.FindSegmentForward(HUGE_VAL), 5);
}

TEST(EnvelopeComputer, ForwardAndBackwardSearch)
{
    MEnvelopeComputer computer(*Envelope({Point(0, 0), Point(1, 1), Point(2, 0), Point(3, 4)}));
    // FindSegmentForward returns the value. At 2.5 the segment from (2, 0) to (3, 4) gives 2, and
    // that segment is item 3.
    EXPECT_NEAR(computer.FindSegmentForward(2.5), 2, 1e-12);
    EXPECT_EQ(computer.GetSegmentIndex(), 3);
    // Without a backward step the cached segment (2, 0) .. (3, 4) answers
    // outside its span.
    EXPECT_NEAR(computer.FindSegmentForward(0.5), -6, 1e-12);
    // A backward step is needed before searching to an x left of the cached segment.
    computer.FindSegmentBackward(0.4);
    EXPECT_NEAR(computer.FindSegmentForward(0.4), 0.4, 1e-12);
    EXPECT_EQ(computer.GetSegmentIndex(), 1);
}

TEST(EnvelopeComputer, SmoothSegments)
{
    // "Smooth 2" takes the averaged slopes of the neighbouring points; 0 at
    // the ends and where the point lies at or below both neighbours.
    auto envelope = Envelope({Point(0, 0, PointTypeSmooth2), Point(1, 1, PointTypeSmooth2), Point(2, 3, PointTypeSmooth2),
                              Point(3, 2)});
    MEnvelopeComputer computer(*envelope);
    const MEnvelopeComputer::Item* first = computer.GetItem(1);
    const MEnvelopeComputer::Item* second = computer.GetItem(2);
    const MEnvelopeComputer::Item* third = computer.GetItem(3);
    EXPECT_NEAR(first->GetStartSlope(0), 0, 1e-6);
    // At (1, 1) the neighbours are at y 0 and 3, so the averaged slope is (3 - 0) / 2 = 1.5. At
    // (2, 3) the neighbours are at y 1 and 2, which gives 0.5.
    EXPECT_NEAR(first->GetEndSlope(1), 1.5, 1e-6);
    EXPECT_NEAR(second->GetStartSlope(1), 1.5, 1e-6);
    EXPECT_NEAR(second->GetEndSlope(2), 0.5, 1e-6);
    EXPECT_NEAR(third->GetStartSlope(2), 0.5, 1e-6);
    EXPECT_NEAR(third->GetEndSlope(3), 0, 1e-6);
    auto valley = Envelope({Point(0, 1, PointTypeSmooth2), Point(1, 0, PointTypeSmooth2), Point(2, 1)});
    // The point (1, 0) lies below both of its neighbours, so its slope is 0.
    EXPECT_NEAR(MEnvelopeComputer(*valley).GetItem(1)->GetEndSlope(1), 0, 1e-6);
    // "Smooth 1" joins its neighbours' slopes.
    auto joined = Envelope({Point(0, 0, PointTypeMode1, 1), Point(1, 1, PointTypeSmooth1), Point(2, 0), Point(3, -1)});
    MEnvelopeComputer smooth(*joined);
    // The start slope of 2 matches the end of the preceding Mode 1 curve y = x^2. The end slope of
    // -1 matches the straight segment that follows, from (2, 0) to (3, -1).
    EXPECT_NEAR(smooth.GetItem(2)->GetStartSlope(1), 2, 1e-5);
    EXPECT_NEAR(smooth.GetItem(2)->GetEndSlope(2), -1, 1e-5);
}

TEST(EnvelopeComputer, CornerSmoothing)
{
    // Full smoothing on both sides of a point midway between its neighbours
    // replaces the whole span between the two midpoints.
    auto envelope = Envelope({Point(0, 0), Point(1, 1), Point(2, 0)});
    (*envelope)[1].SmoothX1 = (*envelope)[1].SmoothX2 = 1;
    double x1;
    double x2;
    // With both smoothing amounts at 1, the range reaches the midpoints 0.5 and 1.5 of the
    // neighbouring segments.
    GetSmoothingRange(*envelope, 1, x1, x2);
    EXPECT_EQ(x1, 0.5);
    EXPECT_EQ(x2, 1.5);
    for (const uint32_t smoothing : {SmoothingTypeMode1, SmoothingTypeMode2}) {
        (*envelope)[1].smoothingType = smoothing;
        MEnvelopeComputer computer(*envelope);
        // The five items are: held start, 0 .. 0.5, the smoothing curve 0.5 .. 1.5, 1.5 .. 2, and
        // held end.
        ASSERT_EQ(computer.GetItemCount(), 5);
        EXPECT_EQ(computer.GetItem(1)->end, 0.5);
        EXPECT_EQ(computer.GetItem(2)->end, 1.5);
        EXPECT_NEAR(computer.GetValueAt(0.5), 0.5, 1e-12);
        EXPECT_NEAR(computer.GetValueAt(1.5), 0.5, 1e-12);
        // The corner is cut: below the point, continuous at both ends.
        EXPECT_LT(computer.GetValueAt(1), 0.99);
        EXPECT_NEAR(computer.GetValueAt(0.5 - 1e-9), computer.GetValueAt(0.5 + 1e-9), 1e-8);
        EXPECT_NEAR(computer.GetValueAt(1.5 - 1e-9), computer.GetValueAt(1.5 + 1e-9), 1e-8);
    }
    // The quadratic through the tangents' crossing peaks at 0.75.
    (*envelope)[1].smoothingType = SmoothingTypeMode1;
    // The quadratic Bezier from (0.5, 0.5) through control (1, 1) to (1.5, 0.5) gives 0.25 * 0.5 +
    // 0.5 * 1 + 0.25 * 0.5 = 0.75 at its middle.
    EXPECT_NEAR(MEnvelopeComputer(*envelope).GetValueAt(1), 0.75, 1e-9);
    // Another smoothing type only cuts: the next segment covers x1 .. x2.
    (*envelope)[1].smoothingType = 7;
    MEnvelopeComputer cut(*envelope);
    EXPECT_EQ(cut.GetItemCount(), 4);
    // 1.25 is the line through (1, 1) and (2, 0), taken at x = 0.75, so the item after the cut
    // starts at 0.5.
    EXPECT_NEAR(cut.GetValueAt(0.75), 1.25, 1e-12);
    // Neighbourhoods.
    auto edges = Envelope({Point(0, 0, PointTypeMode2), Point(1, 1), Point(4, 0)});
    double left;
    double right;
    // The first point has no left neighbour. Its neighbourhood still comes out symmetric, at -0.5
    // .. 0.5.
    GetSmoothingNeighbourhood(*edges, 0, left, right);
    EXPECT_EQ(left, -0.5);
    EXPECT_EQ(right, 0.5);
    (*edges)[1].flags = PointFlagProportional;
    // With the proportional flag, point 1 gets 0.5 .. 1.5, even though its right neighbour is 3
    // away.
    GetSmoothingNeighbourhood(*edges, 1, left, right);
    EXPECT_EQ(left, 0.5);
    EXPECT_EQ(right, 1.5);
}

TEST(EnvelopePoints, ValidationAndListOperations)
{
    MEnvelope envelope(0, 1, 0, 1);
    for (double x : {0.5, 0.5, 2.0, -1.0})
        envelope.AddPoint(MEnvelopePoint(x, 3));
    ValidateEnvelopePoints(envelope);
    // Clamped to 0.5, 0.5, 1, 0: the second 0.5 moves forward; the 1, which
    // would have to move below the range before the 0, is deleted, and the
    // 0 then moves forward behind its new predecessor.
    ASSERT_EQ(envelope.GetCount(), 3);
    EXPECT_EQ(envelope[0].x, 0.5);
    EXPECT_EQ(envelope[1].x, 0.5 + 1e-10);
    EXPECT_EQ(envelope[2].x, envelope[1].x + 1e-10);
    // The y of 3 is clamped into the range 0 .. 1.
    EXPECT_EQ(envelope[0].y, 1.0);
    // A pinned locked point sorts before the others of its x.
    MEnvelope pinned(0, 1, 0, 1);
    pinned.AddPoint(MEnvelopePoint(0.7, 0.1, PointFlagLocked));
    pinned.AddPoint(MEnvelopePoint(0.3, 0.2, PointFlagLocked));
    pinned.AddPoint(MEnvelopePoint(0.3, 0.3, PointFlagLocked | PointFlagPinned));
    ValidateEnvelopePoints(pinned);
    // Both pinned and unpinned points lie at x = 0.3, and the pinned one (y 0.3) comes first.
    EXPECT_EQ(pinned[0].y, 0.3);
    EXPECT_EQ(pinned[1].y, 0.2);
    EXPECT_EQ(pinned[2].y, 0.1);
    // NaN coordinates come into the ranges.
    MEnvelope bad(0, 1, 0, 1);
    bad.AddPoint(MEnvelopePoint(NAN, NAN));
    ValidateEnvelopePoints(bad);
    // A NaN coordinate becomes the low end of its range.
    EXPECT_EQ(bad[0].x, 0.0);
    EXPECT_EQ(bad[0].y, 0.0);

    MEnvelope levels(0, 1, 0, 2);
    for (double y : {5.0, 1.0, 3.0})
        levels.AddPoint(MEnvelopePoint(0, y));
    NormalizePointLevels(levels);
    EXPECT_EQ(levels[0].y, 5.0);
    EXPECT_EQ(levels[1].y, 0.0);
    EXPECT_EQ(levels[2].y, 1.0);

    MEnvelope duplicates(0, 1, 0, 1);
    for (auto [x, y] : {std::pair{0.1, 0.1}, {0.1, 0.1}, {0.1, 0.2}, {0.1, 0.2}})
        duplicates.AddPoint(MEnvelopePoint(x, y));
    RemoveDuplicatePoints(duplicates);
    // The duplicates are exact pairs. Two points with the same x but a different y both stay.
    EXPECT_EQ(duplicates.GetCount(), 2);

    MEnvelope selected(0, 1, 0, 1);
    for (uint32_t flags : {16u, 17u, 18u, 0u, 16u})
        selected.AddPoint(MEnvelopePoint(0, 0, flags));
    DeleteSelectedPoints(selected);
    // Only the two points whose flags are exactly 16 go; those with 17 and 18 stay.
    ASSERT_EQ(selected.GetCount(), 3);
    EXPECT_EQ(selected[0].flags, 17u);
    EXPECT_EQ(selected[2].flags, 0u);

    MEnvelope defaults(-1, 2, 0, 1);
    AddDefaultPoints(defaults, 0.25, 0.75);
    ASSERT_EQ(defaults.GetCount(), 2);
    EXPECT_EQ(defaults[0].x, -1.0);
    EXPECT_EQ(defaults[1].y, 0.75);
    EXPECT_EQ(defaults[1].flags, 13u);
    // The two points lie at the ends of the x range -1 .. 2 with y 0.25 and 0.75. Linear
    // interpolation gives 0.25 + 1.5 * 0.5 / 3 = 0.5 at x = 0.5.
    EXPECT_NEAR(GetEnvelopeValueAt(defaults, 0.5), 0.5, 1e-12);
}

TEST(EnvelopePoints, StoredForm)
{
    struct Case {
        std::initializer_list<std::pair<const char*, const char*>> attributes;
        uint32_t type;
        uint32_t flags;
        double c;
        double smoothX2;
    };
    // The read cases cover several rules. A lone c selects Mode 3, no attributes select Mode 2,
    // and fixed = 1 gives flags 13. A named type with c = 7 clamps c to 1, and an unknown type
    // name falls back to Mode 1. SmoothX2 takes SmoothX1's value under flags 4 but keeps its own
    // under flags 0.
    const Case cases[] = {
        {{{"c", "0.5"}}, PointTypeMode3, 12, 0.5, 0},
        {{}, PointTypeMode2, 12, 0, 0},
        {{{"fixed", "1"}}, PointTypeMode2, 13, 0, 0},
        {{{"Flags", "3"}, {"Type", "saw"}, {"c", "7"}}, PointTypeSaw, 3, 1, 0},
        {{{"Type", "no such type"}}, PointTypeMode1, 12, 0, 0},
        {{{"Flags", "4"}, {"SmoothX1", "0.3"}, {"SmoothX2", "0.9"}}, PointTypeMode2, 4, 0, 0.3},
        {{{"Flags", "0"}, {"SmoothX1", "0.3"}, {"SmoothX2", "0.9"}}, PointTypeMode2, 0, 0, 0.9},
    };
    for (const Case& c : cases) {
        MXMLItem element;
        for (const auto& [name, value] : c.attributes)
            element.SetAttribute(name, value);
        // Each point starts with flags 12, which the cases without a Flags attribute keep.
        MEnvelopePoint point(0, 0, 12);
        // The reading context has 0 as its first field and the writing context below has 1.
        XMLStoreContext reading{0, &element};
        point.Store(reading);
        EXPECT_EQ(point.type, c.type);
        EXPECT_EQ(point.flags, c.flags);
        EXPECT_EQ(point.c, c.c);
        EXPECT_EQ(point.SmoothX2, c.smoothX2);
    }
    // Written: defaults left out, the type only when not implied by c.
    MEnvelopePoint point(0.25, 0, 5);
    point.c = -0.5;
    point.type = PointTypeMode3;
    point.smoothingType = SmoothingTypeMode2;
    point.SmoothX1 = 0.4;
    MXMLItem element;
    XMLStoreContext writing{1, &element};
    point.Store(writing);
    EXPECT_EQ(EnvelopeComputerText(element.GetAttribute("x", "")), "0.25");
    EXPECT_FALSE(element.HasAttribute("y"));
    // No Type attribute is written for this Mode 3 point because its c of -0.5 already implies the
    // type.
    EXPECT_FALSE(element.HasAttribute("Type"));
    EXPECT_EQ(EnvelopeComputerText(element.GetAttribute("Flags", "")), "5");
    EXPECT_EQ(EnvelopeComputerText(element.GetAttribute("SmoothingType", "")), "Mode 2");
    // SmoothX2 is left out, and so is y, which equals its default of 0.
    EXPECT_FALSE(element.HasAttribute("SmoothX2"));
    // A whole envelope round trip.
    MEnvelope source(0, 1, -1, 1);
    source.AddPoint(Point(0, -1, PointTypeStairs, 0.5));
    source.AddPoint(Point(0.5, 0.5, PointTypeFree1, 0.2, -0.3));
    source.AddPoint(Point(1, 1));
    MXMLItem stored;
    XMLStoreContext save{1, &stored};
    source.Store(save);
    MEnvelope target(0, 1, -1, 1);
    XMLStoreContext load{0, &stored};
    // Loading into a fresh envelope with the same ranges must bring back each point's x, type, c
    // and cx.
    target.Store(load);
    ASSERT_EQ(target.GetCount(), 3);
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(target[i].x, source[i].x);
        EXPECT_EQ(target[i].type, source[i].type);
        EXPECT_EQ(target[i].c, source[i].c);
        EXPECT_EQ(target[i].cx, source[i].cx);
    }
}

TEST(EnvelopePoints, CurvatureTexts)
{
    struct Case {
        uint32_t type;
        double c;
        double cx;
        const char* text;
    };
    // Curves show c as a rounded percentage, and Free 1 shows cx, then c. The periodic types show
    // their count with the singular for 1. Smooth 1 and the unknown type 40 give empty text.
    const Case cases[] = {
        {PointTypeMode1, 0.25, 0, "25%"},   {PointTypeDouble1, -0.554, 0, "-55%"},
        {PointTypeFree1, 0.5, -0.1, "-10% x 50%"}, {PointTypeStairs, 0.2, 0, "3 stairs"},
        {PointTypeStairs, 0.1, 0, "1 stair"}, {PointTypePulses, 1, 0, "64 pulses"},
        {PointTypeSaw, 0.125, 0, "1 tooth"}, {PointTypeSaw, 0.25, 0, "4 teeth"},
        {PointTypeTriangles, 0, 0, "1 triangle"}, {PointTypeSines, -0.5, 0, "16 waves"},
        {PointTypeSmooth1, 0.5, 0, ""},     {40, 0.5, 0, ""},
    };
    for (const Case& c : cases) {
        MEnvelopePoint point = Point(0, 0, c.type, c.c, c.cx);
        EXPECT_EQ(EnvelopeComputerText(point.GetCurvatureText()), c.text) << c.type << " " << c.c;
    }
    // Name lookup ignores case. Empty or unknown names give 0, so "Mode 3" is not a smoothing
    // name, while "mode 2" maps to 1.
    EXPECT_EQ(PointTypeFromName("TRIANGLES"), PointTypeTriangles);
    EXPECT_EQ(PointTypeFromName(""), 0);
    EXPECT_EQ(SmoothingTypeFromName("mode 2"), 1);
    EXPECT_EQ(SmoothingTypeFromName("Mode 3"), 0);
}

} // namespace
