// The vertical line graph: where it paints, what a press hits, dragging
// within the range, the change event, the label and a graph without a value.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gui/MGUIMessage.h"
#include "gui/graphs/MGraphEditor.h"
#include "gui/graphs/MLineGraph.h"
#include "tests/gui/graphs/GraphTestSupport.h"

namespace {

using graphs_test::EditorWindow;
using graphs_test::RecordingDrawer;

// Counts the graph's OnChange events and keeps the last sender, so a test can check that the graph
// itself raised them.
struct LineChangeCounter : MEventTarget {
    int32_t count = 0;
    const void* sender = nullptr;
    void Count(MOnNotifyParams* params)
    {
        ++count;
        sender = params->sender;
    }
};

// Records the colour of each text as well.
class LineGraphTextColorDrawer : public RecordingDrawer {
public:
    using RecordingDrawer::RecordingDrawer;
    // Keeps each text's colour and then forwards to the base, so the text is still recorded and
    // drawn.
    void DrawAlignedText(MFont& font, MRectT<int> rect, const MString& text, uint8_t alignment, const MColor& color,
                         MColorOp op) override
    {
        textColors.push_back(color);
        RecordingDrawer::DrawAlignedText(font, rect, text, alignment, color, op);
    }
    std::vector<MColor> textColors;
};

// A window with one unnamed line at a value whose pixel is 50.6 pixels
// right of the graph's left edge: truncated 50, painted at 51.
struct LineGraphFixture {
    // A 201-pixel-wide window: the drag test below gets 0.5 at 100 pixels from the graph's left
    // edge, so its graph rectangle is 200 pixels wide.
    EditorWindow w{{201, 100}};
    double value;
    MLineGraphVerticalUnit graph;
    LineChangeCounter counter;
    int32_t left;

    LineGraphFixture()
    {
        const MRectT<int>& rect = w.editor->GetGraphRect();
        left = rect.x1;
        // With a width of 200 this is 0.253, and 0.253 × 200 puts the line's pixel at 50.6.
        value = 50.6 / (rect.x2 - rect.x1);
        // The graph holds a pointer to value, so tests set f.value directly and a drag writes its
        // result back into it.
        graph.SetValue(&value);
        w.editor->AddGraph(&graph, false);
        graph.OnChange.AddHandler(&counter, &LineChangeCounter::Count);
    }
    // Sends a mouse message at x on the graph's middle row and returns OnMouse's result: in these
    // tests 1 when the graph takes it and 0 when not.
    int32_t Mouse(uint32_t kind, int32_t x)
    {
        MGUIMessage message = w.Message(kind, {x, Middle()});
        return graph.OnMouse(w.editor, message);
    }
    int32_t Middle() const
    {
        const MRectT<int>& rect = w.editor->GetGraphRect();
        return (rect.y1 + rect.y2) / 2;
    }
};

TEST(LineGraphVertical, PressHitsWithinThreePixelsOfTheTruncatedLine)
{
    struct Case {
        int32_t offset; // from the graph's left edge
        bool hits;
    };
    // The hit band is 47 to 53, the truncated 50 plus or minus three. 46 and 54 fall just outside,
    // 51 (the painted pixel) is inside, and 0 is far away.
    const Case cases[] = {{50, true}, {47, true}, {53, true}, {46, false}, {54, false}, {51, true}, {0, false}};
    for (const Case& c : cases) {
        LineGraphFixture f;
        const int32_t x = f.left + c.offset;
        EXPECT_EQ(f.graph.HitTest(f.w.editor, {x, f.Middle()}), c.hits) << c.offset;
        // A hit shows cursor 12; anywhere else the graph gives -1.
        EXPECT_EQ(f.graph.GetCursor(f.w.editor, {x, f.Middle()}), c.hits ? 12 : -1) << c.offset;
        EXPECT_EQ(f.Mouse(kMsgLeftDown, x), c.hits ? 1 : 0) << c.offset;
        // Only a hit press starts a drag that a release ends.
        EXPECT_EQ(f.Mouse(kMsgLeftUp, x), c.hits ? 1 : 0) << c.offset;
    }
}

TEST(LineGraphVertical, DragIsPinnedToTheRangeAndReportsEachStep)
{
    LineGraphFixture f;
    const MRectT<int> rect = f.w.editor->GetGraphRect();
    // A move with no press before it is not taken.
    EXPECT_EQ(f.Mouse(kMsgMouseMove, f.left + 100), 0) << "a move without a drag";
    ASSERT_EQ(f.Mouse(kMsgLeftDown, f.left + 50), 1);
    // Anywhere while dragging: the drag cursor.
    EXPECT_EQ(f.graph.GetCursor(f.w.editor, {rect.x2, rect.y2}), 12);
    struct Step {
        int32_t x;
        double value;
    };
    // Moves 40 pixels outside either side are pinned to 0 and 1. x1 + 100 gives 100 / 200 = 0.5,
    // and the edges give exactly 0 and 1.
    const Step steps[] = {{rect.x1 - 40, 0}, {rect.x2 + 40, 1}, {rect.x1 + 100, 0.5}, {rect.x1, 0}, {rect.x2, 1}};
    int32_t expectedCount = 0;
    for (const Step& step : steps) {
        EXPECT_EQ(f.Mouse(kMsgMouseMove, step.x), 1);
        EXPECT_NEAR(f.value, step.value, 1e-12) << step.x;
        // Each move during the drag adds one change event.
        EXPECT_EQ(f.counter.count, ++expectedCount);
        EXPECT_EQ(f.counter.sender, &f.graph);
    }
    EXPECT_EQ(f.Mouse(kMsgLeftUp, rect.x2), 1);
    // After the release, moves are no longer taken and the value stays at the last dragged 1.
    EXPECT_EQ(f.Mouse(kMsgMouseMove, rect.x1 + 10), 0);
    EXPECT_EQ(f.Mouse(kMsgLeftUp, rect.x1 + 10), 0) << "a release without a drag";
    EXPECT_DOUBLE_EQ(f.value, 1);
    // A right press on the line is not taken.
    EXPECT_EQ(f.Mouse(kMsgRightDown, rect.x2), 0);
}

TEST(LineGraphVertical, PaintsTheRoundedPixelAcrossTheGraph)
{
    LineGraphFixture f;
    RecordingDrawer drawer = f.w.MakeDrawer();
    const MRectT<int> clip = drawer.GetClipRect();
    f.graph.Paint(f.w.editor, &drawer);
    const MRectT<int>& rect = f.w.editor->GetGraphRect();
    ASSERT_EQ(drawer.lines.size(), 1u);
    // Painting rounds 50.6 up to 51, while the hit test works from the truncated 50.
    EXPECT_EQ(drawer.lines[0].from.x, f.left + 51);
    EXPECT_EQ(drawer.lines[0].to.x, f.left + 51);
    // The line runs the full height of the graph rectangle.
    EXPECT_EQ(drawer.lines[0].from.y, rect.y1);
    EXPECT_EQ(drawer.lines[0].to.y, rect.y2);
    EXPECT_TRUE(drawer.texts.empty()) << "no name, no label";
    EXPECT_TRUE(f.graph.GetLabelRect().IsEmpty());
    EXPECT_EQ(drawer.GetClipRect(), clip) << "the clip is put back";
}

// The style flag decides how the line meets what lies under it: blended by
// default, copied over with the alternate style.
TEST(LineGraphVertical, AlternateStyleCopiesTheLineOverTheGraph)
{
    struct Case {
        bool alternate;
        MColorOp op;
    };
    const Case cases[] = {{false, MColorOp::Alphablend}, {true, MColorOp::Copy}};
    for (const Case& c : cases) {
        LineGraphFixture f;
        // The colour is half transparent (alpha 128), so blending and copying give different
        // pixels.
        const MColor color(200, 40, 10, 128);
        f.graph.SetOwnColor(color);
        f.graph.SetFlag(MLineGraphVerticalUnit::kLineStyleAlternate, c.alternate);
        RecordingDrawer drawer = f.w.MakeDrawer();
        const int32_t y = f.Middle();
        const MColor under(0, 0, 255, 255);
        // A blue pixel is put where the line will cross the middle row, to see what is left of it
        // after painting.
        drawer.bitmap.SetPixel(f.left + 51, y, under);
        f.graph.Paint(f.w.editor, &drawer);
        ASSERT_EQ(drawer.lines.size(), 1u) << c.alternate;
        EXPECT_EQ(drawer.lines[0].op, c.op) << c.alternate;
        const MColor shown = drawer.bitmap.GetPixel(f.left + 51, y);
        if (c.alternate) {
            EXPECT_EQ(shown.red, drawer.lines[0].color.red);
            EXPECT_EQ(shown.blue, drawer.lines[0].color.blue) << "nothing of the blue under it is left";
        } else {
            EXPECT_GT(shown.blue, 100) << "the blue under it shows through";
            EXPECT_EQ(shown.alpha, 255) << "blending keeps the alpha under it";
        }
    }
}

TEST(LineGraphVertical, LabelSitsLeftOfTheLineAndTakesPresses)
{
    struct Case {
        MColor color;
        MColor text;
    };
    // A light fill gets black text and a dark blue fill gets white text: the label's text
    // contrasts with the graph's colour.
    const Case cases[] = {{{250, 250, 200, 255}, {0, 0, 0, 255}}, {{20, 20, 90, 255}, {255, 255, 255, 255}}};
    for (const Case& c : cases) {
        LineGraphFixture f;
        // Moving the value to 0.75 puts the line at 150 pixels, leaving room for the label on its
        // left.
        f.value = 0.75;
        f.graph.SetName("Position");
        f.graph.SetOwnColor(c.color);
        // Full opacity, so the label's fill can be compared exactly with the chosen colour.
        f.graph.SetOpacity(1);
        LineGraphTextColorDrawer drawer(f.w.editor, &f.w.test.style, f.w.editor->GetSize());
        f.graph.Paint(f.w.editor, &drawer);
        ASSERT_EQ(drawer.texts.size(), 1u);
        ASSERT_EQ(drawer.textColors.size(), 1u);
        EXPECT_EQ(drawer.textColors[0], c.text);
        EXPECT_EQ(drawer.texts[0].text, "Position");
        EXPECT_EQ(drawer.texts[0].alignment, 25);
        const MRectT<int> label = f.graph.GetLabelRect();
        ASSERT_FALSE(label.IsEmpty());
        EXPECT_EQ(drawer.texts[0].rect, label);
        const int32_t line = drawer.lines.at(0).from.x;
        EXPECT_EQ(label.x2, line - 1);
        const MRectT<int>& rect = f.w.editor->GetGraphRect();
        EXPECT_NEAR((label.y1 + label.y2) / 2.0, (rect.y1 + rect.y2) / 2.0, 1.0);
        // The box grown by 2 pixels is filled with the graph's colour.
        const MColor margin = MColor::FromWord(drawer.bitmap.GetRow(label.y1 - 1)[label.x1 - 1]);
        EXPECT_EQ(margin, c.color);
        // A press on the label far from the line starts a drag.
        MGUIMessage press = f.w.Message(kMsgLeftDown, {label.x1, label.y1});
        // The press is more than four pixels from the line, past the three-pixel line band, so the
        // label alone takes it.
        ASSERT_GT(line - label.x1, 4);
        EXPECT_EQ(f.graph.OnMouse(f.w.editor, press), 1);
    }
}

TEST(LineGraphVertical, WithoutAValueNothingHappens)
{
    LineGraphFixture f;
    // The value pointer is cleared after the graph was added. Painting, hit tests, cursor and
    // presses all then do nothing, and no change event fires.
    f.graph.SetValue(nullptr);
    f.graph.SetName("Position");
    RecordingDrawer drawer = f.w.MakeDrawer();
    f.graph.Paint(f.w.editor, &drawer);
    EXPECT_TRUE(drawer.lines.empty());
    EXPECT_TRUE(drawer.texts.empty());
    EXPECT_FALSE(f.graph.HitTest(f.w.editor, {f.left + 50, f.Middle()}));
    EXPECT_EQ(f.graph.GetCursor(f.w.editor, {f.left + 50, f.Middle()}), -1);
    EXPECT_EQ(f.Mouse(kMsgLeftDown, f.left + 50), 0);
    EXPECT_EQ(f.counter.count, 0);
}

} // namespace

namespace {

TEST(GraphEditorPixelToValue, CornersGiveTheRangeExtremes)
{
    // The y range grows upward: the bottom row gives the low end 2 and the top row the high end 4.
    EditorWindow w({201, 101});
    w.editor->SetRangeX(-10, 30);
    w.editor->SetRangeY(2, 4);
    const MRectT<int> g = w.editor->GetGraphRect();
    struct Case {
        MVector2DT<int> pixel;
        double x, y;
    };
    const Case cases[] = {
        {{g.x1, g.y2}, -10, 2},
        {{g.x2, g.y1}, 30, 4},
        {{g.x1, g.y1}, -10, 4},
        // Halfway over right - left, not over the pixel count.
        {{g.x1 + (g.x2 - g.x1) / 2, g.y2 - (g.y2 - g.y1) / 2}, 10, 3},
    };
    for (const Case& c : cases) {
        const MVector2DT<double> value = w.editor->PixelToValue(c.pixel);
        EXPECT_DOUBLE_EQ(value.x, c.x) << c.pixel.x;
        EXPECT_DOUBLE_EQ(value.y, c.y) << c.pixel.y;
    }
}

} // namespace

namespace {

TEST(LineGraphVertical, LabelPlacementFlags)
{
    struct Case {
        uint8_t placement;
        int32_t fromLine; // label.x1 - line, -1: right end at line - 1 instead
        int32_t vertical; // 0 centred, 1 top, 2 bottom
    };
    // By these cases, 1 puts the label left of the line and 2 puts it right. Adding 4 or 8 moves
    // it to the top or the bottom; without them it is centred.
    const Case cases[] = {{1, -1, 0}, {2, 1, 0}, {1 | 4, -1, 1}, {2 | 8, 1, 2}};
    for (const Case& c : cases) {
        LineGraphFixture f;
        // At 0.5 the line sits in the middle, so a label fits on either side.
        f.value = 0.5;
        f.graph.SetName("Mark");
        f.graph.SetLabelPlacement(c.placement);
        RecordingDrawer drawer = f.w.MakeDrawer();
        f.graph.Paint(f.w.editor, &drawer);
        const MRectT<int> label = f.graph.GetLabelRect();
        ASSERT_FALSE(label.IsEmpty()) << int(c.placement);
        const int32_t line = drawer.lines.at(0).from.x;
        if (c.fromLine < 0) {
            EXPECT_EQ(label.x2, line - 1) << int(c.placement);
        } else {
            EXPECT_EQ(label.x1, line + 1) << int(c.placement);
        }
        const MRectT<int>& rect = f.w.editor->GetGraphRect();
        if (c.vertical == 1) {
            EXPECT_EQ(label.y1, rect.y1) << int(c.placement);
        } else if (c.vertical == 2) {
            EXPECT_EQ(label.y2, rect.y2) << int(c.placement);
        } else {
            EXPECT_NEAR((label.y1 + label.y2) / 2.0, (rect.y1 + rect.y2) / 2.0, 1.0) << int(c.placement);
        }
    }
    // The name switched off: no label, nothing to hit.
    LineGraphFixture f;
    f.graph.SetName("Mark");
    // With kShowName off, the name set above is neither drawn nor given a label rectangle.
    f.graph.SetFlag(MGraph::kShowName, false);
    RecordingDrawer drawer = f.w.MakeDrawer();
    f.graph.Paint(f.w.editor, &drawer);
    EXPECT_TRUE(drawer.texts.empty());
    EXPECT_TRUE(f.graph.GetLabelRect().IsEmpty());
}

} // namespace
