/*
 * Tests the graph drawing helpers: selection-rectangle painting, the envelope graph's
 * value-to-pixel transform and the parsing of signal generator shape names. SelectionBandDrawer
 * replaces real drawing by recording each fill and outline call in order, with a distinct alpha
 * per standard colour. MEnvelopeGraphTransform is computed once per case from the value ranges,
 * the zoom fractions and a rectangle. It is then queried both ways, with and without a shaping
 * curve, including on edges and empty ranges.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/MException.h"
#include "graphics/MDrawerToMBitmap.h"
#include "gui/graphs/MEnvelopeGraph.h"
#include "gui/graphs/MGraphEditor.h"
#include "values/MAudioDSPNames.h"

namespace {

struct SelectionBandCall {
    bool filled;
    MRectT<int> rect;
    MColor color;
    MColorOp op;
};

// Gives each standard colour a distinct alpha and records the rectangles.
class SelectionBandDrawer : public MDrawerToMBitmap {
public:
    // Alpha is 40 + 50 × id, so id 3 gives 190 and id 4 gives 240, which lets the test see which
    // colour fed the fill.
    MColor GetColor(int32_t id) override { return MColor(10 * id, 20, 30, uint8_t(40 + 50 * id)); }
    void FillRectangle(MRectT<int> rect, const MColor& color, MColorOp op) override
    {
        calls.push_back({true, rect, color, op});
    }
    void Rectangle(MRectT<int> rect, const MColor& color, MColorOp op) override
    {
        calls.push_back({false, rect, color, op});
    }
    // Calls are kept in issue order; the tests expect the fill first, then the outline.
    std::vector<SelectionBandCall> calls;
};

bool SameSelectionRect(const MRectT<int>& a, const MRectT<int>& b)
{
    return a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2;
}

double HalfPowerCurve(double position)
{
    return std::sqrt(position);
}

}  // namespace

TEST(SelectionRectangle, OrdersTheCornersThenFillsFaintlyAndOutlinesOpaque)
{
    struct Case {
        MVector2DT<int> a, b;
        int32_t stdColor;
    };
    const Case cases[] = {
        {{50, 40}, {10, 20}, 4},  // the Part's corners, reversed on both axes
        {{10, 40}, {50, 20}, 3},  // reversed on y only
        {{7, 7}, {7, 7}, 4},      // a single point
    };
    for (const Case& c : cases) {
        SelectionBandDrawer drawer;
        PaintSelectionRectangle(drawer, c.a, c.b, c.stdColor);
        ASSERT_EQ(drawer.calls.size(), 2u);
        const MColor base = drawer.GetColor(c.stdColor);
        // Corners are ordered per axis, so reversed or single-point input still gives x1 ≤ x2 and
        // y1 ≤ y2.
        const MRectT<int> expected{std::min(c.a.x, c.b.x), std::min(c.a.y, c.b.y), std::max(c.a.x, c.b.x),
                                   std::max(c.a.y, c.b.y)};
        const SelectionBandCall& fill = drawer.calls[0];
        const SelectionBandCall& outline = drawer.calls[1];
        EXPECT_TRUE(fill.filled);
        EXPECT_FALSE(outline.filled);
        EXPECT_TRUE(SameSelectionRect(fill.rect, expected));
        EXPECT_TRUE(SameSelectionRect(outline.rect, expected));
        // For id 4 the fill alpha is (241 × 50) >> 8 = 47, and for id 3 it is (191 × 50) >> 8 =
        // 37, while the RGB channels stay those of the base colour.
        EXPECT_EQ(fill.color.alpha, ((base.alpha + 1) * 50) >> 8);
        EXPECT_EQ(outline.color.alpha, 255);
        for (const SelectionBandCall* call : {&fill, &outline}) {
            EXPECT_EQ(call->color.red, base.red);
            EXPECT_EQ(call->color.green, base.green);
            EXPECT_EQ(call->color.blue, base.blue);
            EXPECT_EQ(call->op, MColorOp::Alphablend);
        }
    }
}

// On the 200 × 100 rectangle, x runs 20 pixels per unit and y 50 pixels per unit downwards.
// Zooming both axes to 0.5..1 shows x 5..10 and y 0..1, so 7.5 lands at x 200 and 0.5 at y 70. The
// reciprocals, 1/10 and 1/2, depend only on the full ranges.
TEST(EnvelopeGraphTransform, MapsTheZoomedRangeOntoTheRectangle)
{
    // Range x 0..10, y -1..1 on the rectangle (100, 20)-(300, 120).
    const MRectT<int> rect{100, 20, 300, 120};
    struct Case {
        double zx0, zx1, zy0, zy1;
        double valueX, valueY;  // a value ...
        double pixelX, pixelY;  // ... and its pixel
    };
    const Case cases[] = {
        {0, 1, 0, 1, 0, -1, 100, 120},     // whole range: minimum at the left and bottom
        {0, 1, 0, 1, 10, 1, 300, 20},      // maximum at the right and top
        {0, 1, 0, 1, 5, 0, 200, 70},       // the middle
        {0.5, 1, 0.5, 1, 5, 0, 100, 120},  // zoomed to the upper half of both axes
        {0.5, 1, 0.5, 1, 7.5, 0.5, 200, 70},
    };
    for (const Case& c : cases) {
        MEnvelopeGraphTransform t;
        t.Compute(0, 10, -1, 1, c.zx0, c.zx1, c.zy0, c.zy1, rect);
        EXPECT_DOUBLE_EQ(t.x.ToPixel(c.valueX), c.pixelX);
        EXPECT_DOUBLE_EQ(t.y.ToPixel(c.valueY), c.pixelY);
        EXPECT_DOUBLE_EQ(t.ScreenToValueX(c.pixelX), c.valueX);
        EXPECT_DOUBLE_EQ(t.ScreenToValueY(c.pixelY), c.valueY);
        EXPECT_LT(t.y.scale, 0);  // y grows upwards
        EXPECT_DOUBLE_EQ(t.reciprocalX, 0.1);
        EXPECT_DOUBLE_EQ(t.reciprocalY, 0.5);
    }
}

// Pixel 100 of 400 is a quarter of the range; the square root makes it a half, so the value is 2
// and the curved pixel is 200. Pixel y 75 is 25 up from the bottom, a quarter, which the square
// root turns into 50.
TEST(EnvelopeGraphTransform, CurvesShapeTheValueOverTheRange)
{
    MEnvelopeGraphTransform t;
    t.Compute(0, 4, 0, 100, 0, 1, 0, 1, {0, 0, 400, 100});
    // Pixel 100 is x = 1, a quarter of the range: the half-power curve makes it half.
    EXPECT_DOUBLE_EQ(t.ScreenToValueX(100, HalfPowerCurve), 2.0);
    EXPECT_DOUBLE_EQ(t.ScreenXThroughCurve(100, HalfPowerCurve), 200.0);
    // Pixel y 75 is 25 of 100: the curve makes it 50.
    EXPECT_DOUBLE_EQ(t.ScreenToValueY(75, HalfPowerCurve), 50.0);
}

// Edges count as inside. 3 + 1e-21 is the same double as 3, while 3.000001 and y values just
// beyond 0..1 are outside.
TEST(EnvelopeGraphTransform, PointsOnTheEdgesAreInRange)
{
    MEnvelopeGraphTransform t;
    t.Compute(-2, 3, 0, 1, 0, 1, 0, 1, {0, 0, 50, 10});
    struct Case {
        double x, y;
        bool in;
    };
    const Case cases[] = {{3, 1, true},      {-2, 0, true},  {3 + 1e-21, 0.5, true},
                          {3.000001, 0.5, false}, {0, -1e-6, false}, {0, 1.5, false}};
    for (const Case& c : cases)
        EXPECT_EQ(t.IsPointInRange(c.x, c.y), c.in) << c.x << ", " << c.y;
}

// An empty range maps onto the left and bottom edges, 10 and 70. Pixels map back to the single
// value even through a curve, and reciprocalX is 0 instead of infinite.
TEST(EnvelopeGraphTransform, AnEmptyRangeGivesTheEdgesNeverNaN)
{
    MEnvelopeGraphTransform t;
    t.Compute(5, 5, 2, 2, 0, 1, 0, 1, {10, 20, 110, 70});
    EXPECT_DOUBLE_EQ(t.x.ToPixel(5), 10);
    EXPECT_DOUBLE_EQ(t.y.ToPixel(2), 70);
    EXPECT_DOUBLE_EQ(t.ScreenToValueX(60, HalfPowerCurve), 5);
    EXPECT_DOUBLE_EQ(t.ScreenToValueY(30, HalfPowerCurve), 2);
    EXPECT_FALSE(std::isnan(t.ScreenXThroughCurve(60, HalfPowerCurve)));
    EXPECT_EQ(t.reciprocalX, 0.0);
}

// All 16 shape names read back to their own index, and "sine POWER 8" is accepted as 2. Names not
// matched exactly, including one with a trailing space, throw MException, whose message names the
// stranger whenever it is not empty.
TEST(SignalGeneratorShapeNames, NamesReadBackToTheirIndexAndStrangersThrow)
{
    for (int32_t shape = 0; shape < 16; ++shape)
        EXPECT_EQ(SignalGeneratorShapeFromName(MString(SignalGeneratorShapeName(shape))), shape) << shape;
    EXPECT_EQ(SignalGeneratorShapeFromName(MString("sine POWER 8")), 2);
    for (const char* stranger : {"", "Sinus", "Sine ", "Noise2"}) {
        try {
            SignalGeneratorShapeFromName(MString(stranger));
            ADD_FAILURE() << stranger;
        } catch (const MException& e) {
            if (*stranger) {
                EXPECT_NE(e.GetMessage().FindExact(MString(stranger)), -1) << stranger;
            }
        }
    }
}
