/*
 * Tests the view form of MDrawer, which wraps an inner drawer and moves what it forwards by its
 * origin. A LoggingDrawer sits inside and records each call it gets as a string, so a whole call
 * sequence can be compared in one check. The file also covers the text shadow a view draws,
 * MDrawerUsingStyle taking its answers from a control and a style, and ComputePolylineOffsets.
 * Each test builds its own inner drawer and view, so no state carries from one test to the next.
 */
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DrawerTestSupport.h"
#include "FakeFont.h"
#include "graphics/MBitmap.h"
#include "graphics/MDrawerUsingStyle.h"

namespace {

using DrawerTest::LoggingDrawer;

TEST(DrawerOffsetView, SizesAndClip)
{
    LoggingDrawer inner(100, 50);
    // The view's size is the inner size less the origin: 100 - 10 = 90 wide and 50 - 5 = 45 tall.
    // A size override then replaces both numbers outright.
    MDrawer view(&inner, {10, 5});
    EXPECT_EQ(view.GetWidth(), 90);
    EXPECT_EQ(view.GetHeight(), 45);
    view.SetSizeOverride({30, 20});
    EXPECT_EQ(view.GetWidth(), 30);
    EXPECT_EQ(view.GetHeight(), 20);
    // The clip is stored on the inner drawer moved by the origin: (0+10, 0+5, 9+10, 9+5) gives
    // 10,5,19,14. The view still reads it back in its own coordinates.
    view.SetClipRect({0, 0, 9, 9});
    EXPECT_EQ(inner.GetClipRect(), MRectT<int>(10, 5, 19, 14));
    EXPECT_EQ(view.GetClipRect(), MRectT<int>(0, 0, 9, 9));
    MDrawer lone;  // no inner drawer: nothing to show, nothing drawn
    EXPECT_EQ(lone.GetWidth(), 0);
    EXPECT_TRUE(lone.GetClipRect().IsEmpty());
    // Nothing is checked after this call; it only has to return on a view with no inner drawer.
    lone.FillRectangle({0, 0, 5, 5}, MColor(1, 2, 3, 4), MColorOp::Copy);
}

// Every drawing slot adds the origin to destinations and points, never to
// source areas, radii or colours.
TEST(DrawerOffsetView, ForwardsWithTheOriginAdded)
{
    LoggingDrawer inner(100, 100);
    MDrawer view(&inner, {10, 20});
    // The 4x4 bitmap is only a source, so its areas such as 1,1,2,2 must reach the log unmoved.
    const MBitmap bitmap({4, 4});
    const MColor c(1, 2, 3, 4);
    const MDrawColor pen{c, MColorOp::Add, 2};
    MPointList points;
    points.Add({1, 1});
    MPointListF realPoints;
    realPoints.Add({0.5, 1.5});
    // The destination 0,0,9,9 is logged as 10,20,19,29, while the source area and the value 7 pass
    // through as given.
    view.PatBlt({0, 0, 9, 9}, bitmap, {1, 1, 2, 2}, 7, MColorOp::Copy);
    view.BitBlt({0, 0, 9, 9}, bitmap, {1, 2}, 7, MColorOp::Copy);
    view.StretchBlt({0, 0, 9, 9}, bitmap, {1, 1, 2, 2}, 7, MColorOp::Copy);
    view.StretchBltH({0, 0, 9, 9}, bitmap, {1, 1, 2, 2}, 7, MColorOp::Copy);
    view.StretchBltV({0, 0, 9, 9}, bitmap, {1, 1, 2, 2}, 7, MColorOp::Copy);
    view.LineTo({1, 1}, pen);
    view.Line({1, 1}, {2, 2}, pen);
    view.LineToF({0.5, 0.5}, pen);
    view.LineF({0.5, 0.5}, {1.5, 1.5}, pen);
    view.EndLineTo();
    view.Rectangle({0, 0, 1, 1}, c, MColorOp::Add);
    view.FillRectangle({0, 0, 1, 1}, c, MColorOp::Add);
    view.FillRectangleGradient({0, 0, 1, 1}, c, c, 1, MColorOp::Add);
    view.RoundRectangle({0, 0, 1, 1}, 3, c, MColorOp::Add);
    view.FillRoundRectangle({0, 0, 1, 1}, 3, c, MColorOp::Add);
    view.Circle({1, 1}, 3, c, MColorOp::Add);
    view.FillCircle({1, 1}, 3, c, MColorOp::Add);
    view.FillTriangle({1, 1}, {2, 2}, {3, 1}, c, MColorOp::Add);
    // The point lists are logged unmoved; only the trailing offset {1,0} gains the origin and
    // becomes 11,20.
    view.PolyLine(points, pen, {1, 0});
    view.PolyLineF(realPoints, pen, {1, 0});
    view.FillPolygon(points, c, MColorOp::Add, {1, 0});
    // The overload that takes real points is logged under the name FillPolygonF.
    view.FillPolygon(realPoints, c, MColorOp::Add, {1, 0});
    view.PaintHorizontalPolyLine(realPoints, pen, {1, 0});
    view.PaintHorizontalGraph(realPoints, 9, c, MColorOp::Add, {1, 0});
    view.PaintHorizontalIntervalGraph(realPoints, realPoints, c, MColorOp::Add, {1, 0});
    view.SetPixel({1, 1}, c);
    const std::vector<std::string> expected = {
        "PatBlt 10,20,19,29 1,1,2,2 7 Copy",
        "BitBlt 10,20,19,29 1,2 7 Copy",
        "StretchBlt 10,20,19,29 1,1,2,2 7 Copy",
        "StretchBltH 10,20,19,29 1,1,2,2 7 Copy",
        "StretchBltV 10,20,19,29 1,1,2,2 7 Copy",
        "LineTo 11,21 #01020304 Add",
        "Line 11,21 12,22 #01020304 Add",
        "LineToF 10.5,20.5 #01020304 Add",
        "LineF 10.5,20.5 11.5,21.5 #01020304 Add",
        "EndLineTo",
        "Rectangle 10,20,11,21 #01020304 Add",
        "FillRectangle 10,20,11,21 #01020304 Add",
        "FillRectangleGradient 10,20,11,21 #01020304 #01020304 1 Add",
        "RoundRectangle 10,20,11,21 3 #01020304 Add",
        "FillRoundRectangle 10,20,11,21 3 #01020304 Add",
        "Circle 11,21 3 #01020304 Add",
        "FillCircle 11,21 3 #01020304 Add",
        "FillTriangle 11,21 12,22 13,21 #01020304 Add",
        "PolyLine [1,1] #01020304 Add 11,20",
        "PolyLineF [0.5,1.5] #01020304 Add 11,20",
        "FillPolygon [1,1] #01020304 Add 11,20",
        "FillPolygonF [0.5,1.5] #01020304 Add 11,20",
        "PaintHorizontalPolyLine [0.5,1.5] #01020304 Add 11,20",
        "PaintHorizontalGraph [0.5,1.5] 9 #01020304 Add 11,20",
        "PaintHorizontalIntervalGraph [0.5,1.5] [0.5,1.5] #01020304 Add 11,20",
        "SetPixel 11,21 #01020304",
    };
    // The whole log is compared at once, so the order of the forwarded calls is checked as well as
    // their arguments.
    EXPECT_EQ(inner.log, expected);
}

// Text is moved by the origin once: the entry adds it, the slot of a view
// does not add it again; a transparent colour draws nothing.
TEST(DrawerOffsetView, TextRectangleMovedOnce)
{
    LoggingDrawer inner(100, 100);
    MDrawer outer(&inner, {3, 4});
    // Two views are nested, with origins 3,4 and 10,20, yet the logged rectangle is 10,20,19,29.
    // Only the entry view's origin is applied, not the outer view's as well.
    MDrawer view(&outer, {10, 20});
    MFont& font = *reinterpret_cast<MFont*>(&inner);  // the logging drawer never reads it
    view.AlignedTextOut(font, {0, 0, 9, 9}, "text", 5, MColor(1, 2, 3, 255), MColorOp::Alphablend);
    // With alpha 0 nothing reaches the log, which is why exactly one entry is expected.
    view.AlignedTextOut(font, {0, 0, 9, 9}, "text", 5, MColor(1, 2, 3, 0), MColorOp::Alphablend);
    ASSERT_EQ(inner.log.size(), 1u);
    EXPECT_EQ(inner.log[0], "DrawAlignedText 10,20,19,29 5 #010203FF Alphablend");
}

// Positions moved by a far origin are held at the ends of the integer range
// instead of wrapping to the other side of the image.
TEST(DrawerOffsetView, FarOriginsHoldTheRange)
{
    LoggingDrawer inner(100, 100);
    // The origin sits 5 inside each end of the int32 range, so small moves cross those ends.
    MDrawer right(&inner, {INT32_MAX - 5, INT32_MIN + 5});
    const MDrawColor pen{MColor(1, 2, 3, 4), MColorOp::Add};
    // Trace: 2 + (INT32_MAX - 5) = 2147483644 and -2 + (INT32_MIN + 5) = -2147483645. The end
    // point 10,-10 would pass both limits, so it is held at 2147483647,-2147483648.
    right.Line({2, -2}, {10, -10}, pen);
    right.Rectangle({-10, 0, 10, 20}, MColor(1, 2, 3, 4), MColorOp::Add);
    const std::vector<std::string> expected = {
        "Line 2147483644,-2147483645 2147483647,-2147483648 #01020304 Add",
        "Rectangle 2147483632,-2147483643,2147483647,-2147483623 #01020304 Add",
    };
    EXPECT_EQ(inner.log, expected);
    // The width is not held: 100 - (INT32_MAX - 5) is a large negative number.
    EXPECT_EQ(right.GetWidth(), 100 - (INT32_MAX - 5));
}

// The shadow: for a font of line height 11 or more, the text first one
// pixel right and down in the inverted colour at alpha (strength * (alpha +
// 1)) >> 8; none for smaller fonts or a shadow alpha of 0.
TEST(DrawerOffsetView, TextShadow)
{
    struct Case {
        int32_t lineHeight;
        uint8_t strength, alpha;
        std::vector<std::string> log;
    };
    // Row 1: the alpha is (128 * 256) >> 8 = 128, which is 0x80, and colour 1,2,3 inverts to
    // FE,FD,FC. Row 2: (255 * 2) >> 8 = 1. Row 3: a line height of 10 gets no shadow. Row 4: (127
    // * 2) >> 8 = 0, so no shadow. Row 5: alpha 0 draws nothing at all.
    const Case cases[] = {
        {12, 128, 255, {"DrawAlignedText 11,21,20,30 5 #FEFDFC80 Add", "DrawAlignedText 10,20,19,29 5 #010203FF Add"}},
        {11, 255, 1, {"DrawAlignedText 11,21,20,30 5 #FEFDFC01 Add", "DrawAlignedText 10,20,19,29 5 #01020301 Add"}},
        {10, 255, 255, {"DrawAlignedText 10,20,19,29 5 #010203FF Add"}},
        {12, 127, 1, {"DrawAlignedText 10,20,19,29 5 #01020301 Add"}},
        {12, 255, 0, {}},
    };
    for (const Case& c : cases) {
        LoggingDrawer inner(100, 100);
        MDrawer view(&inner, {10, 20});
        view.SetTextShadow(c.strength);
        FontTest::FakeFont font(5, c.lineHeight, 8);
        view.AlignedTextOut(font, {0, 0, 9, 9}, "text", 5, MColor(1, 2, 3, c.alpha), MColorOp::Add);
        EXPECT_EQ(inner.log, c.log) << c.lineHeight << " " << int(c.strength) << " " << int(c.alpha);
    }
}

// Fixed answers (paint state 3, font index 7), so the checks can tell which values come from the
// control.
class FakeControl : public MDrawerControl {
public:
    uint8_t GetPaintState() const override { return 3; }
    int32_t GetFontIndex() const override { return 7; }
    bool HasTextShadow() const override { return shadow; }
    bool shadow = true;
};

// Each answer is built from its arguments, so a result shows which id and state reached the style;
// GetFont also logs every call.
class FakeStyle : public MDrawerStyle {
public:
    std::vector<std::string> log;
    MCursor* GetCursor(int32_t, MDrawerControl*, uint8_t) override { return nullptr; }
    MBitmap* GetBitmap(int32_t, MDrawerControl*, uint8_t) override { return nullptr; }
    MFont* GetFont(int32_t index, MDrawerControl* control, uint8_t state) override
    {
        log.push_back("GetFont " + std::to_string(index) + (control ? " control " : " none ") + std::to_string(state));
        return nullptr;
    }
    // The id is put in red and the state in green.
    MColor GetColor(int32_t id, MDrawerControl*, uint8_t state) override { return MColor(uint8_t(id), state, 0, 0); }
    // The input's blue is moved to red, which shows the input colour reached the style.
    MColor AdjustColor(const MColor& color, MDrawerControl*, uint8_t) override { return MColor(color.blue, 0, 0, 0); }
    int32_t GetMetric(int32_t id) override { return id * 2; }
    int32_t ScaleX(int32_t value) override { return value * 3; }
    int32_t ScaleY(int32_t value) override { return value * 4; }
    uint8_t GetTextShadow(MDrawerControl*) override { return 90; }
};

TEST(DrawerUsingStyle, AnswersFromTheControlsStyle)
{
    FakeStyle style;
    FakeControl control;
    MDrawerUsingStyle<MDrawer> drawer(&control, &style);
    EXPECT_EQ(drawer.GetTextShadow(), 90);
    EXPECT_EQ(drawer.GetState(), 3);
    // State 3 is the control's paint state, read until SetState replaces it.
    EXPECT_EQ(drawer.GetColor(9), MColor(9, 3, 0, 0));
    drawer.SetState(5);
    EXPECT_EQ(drawer.GetColor(9), MColor(9, 5, 0, 0));
    EXPECT_EQ(drawer.AdjustColor(MColor(0, 0, 44, 0)), MColor(44, 0, 0, 0));
    EXPECT_EQ(drawer.GetMetric(4), 8);
    EXPECT_EQ(drawer.ScaleX(4), 12);
    EXPECT_EQ(drawer.ScaleY(4), 16);
    // GetFont(-1) asks for the control's font index 7, while GetFont(2) passes 2; both use the
    // current state 5.
    drawer.GetFont(-1);
    drawer.GetFont(2);
    // With no control, the shadow is 0 rather than the style's 90, and GetFont(-1) asks for index
    // 0 with state 0.
    MDrawerUsingStyle<MDrawer> withoutControl(nullptr, &style);
    EXPECT_EQ(withoutControl.GetTextShadow(), 0);
    withoutControl.GetFont(-1);
    EXPECT_EQ(style.log, (std::vector<std::string>{"GetFont 7 control 5", "GetFont 2 control 5", "GetFont 0 none 0"}));
    control.shadow = false;
    // The style answers 90, but a control without text shadow makes the drawer answer 0.
    EXPECT_EQ(MDrawerUsingStyle<MDrawer>(&control, &style).GetTextShadow(), 0);
}

TEST(DrawerPolylineOffsets, NormalsAndBisectors)
{
    struct Case {
        std::vector<MVector2DT<double>> points;
        double width;
        std::vector<MVector2DT<double>> expected;
    };
    // sqrt(0.5) is each component of a unit vector at 45 degrees.
    const double h = std::sqrt(0.5);
    // At a right-angle turn the offset is the normalised sum of the incoming normal (0,1) and the
    // outgoing normal (-1,0). That gives (-h,h), length 1 at width 1, not a longer mitre.
    const Case cases[] = {
        {{{0, 0}, {10, 0}, {20, 0}}, 2.0, {{0, 2}, {0, 2}, {0, 2}}},
        {{{0, 0}, {10, 0}, {10, 10}}, 1.0, {{0, 1}, {-h, h}, {-1, 0}}},
        {{{0, 0}, {10, 0}, {0, 0}}, 1.0, {{0, 1}, {0, 1}, {0, -1}}},  // folds back: the incoming normal stays
        {{{5, 5}, {5, 5}}, 1.0, {{0, 0}, {0, 0}}},                     // no length: divided by 1e-10
        {{{5, 5}}, 3.0, {{0, 0}}},
    };
    for (const Case& c : cases) {
        MPointListF points, offsets;
        for (const auto& point : c.points)
            points.Add(point);
        // The result is one offset per input point, scaled by the width.
        ComputePolylineOffsets(points, c.width, offsets);
        ASSERT_EQ(offsets.GetCount(), int32_t(c.expected.size()));
        for (int32_t i = 0; i < offsets.GetCount(); ++i) {
            EXPECT_NEAR(offsets[i].x, c.expected[size_t(i)].x, 1e-12) << i;
            EXPECT_NEAR(offsets[i].y, c.expected[size_t(i)].y, 1e-12) << i;
        }
    }
}

}  // namespace
