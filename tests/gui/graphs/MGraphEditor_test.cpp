// The graph base and the graph editor: colours, the self-made axis, the
// renderer's grid and snapping, zoom by rubber band and wheel, ranges taken
// from the first graph, graph removal, saved state and the help entries.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "gui/MWindows.h"
#include "gui/graphs/MAxisRenderer.h"
#include "gui/controls/MZoomer.h"
#include "gui/graphs/MGraph.h"
#include "gui/graphs/MGraphEditor.h"
#include "io/MXMLItem.h"
#include "tests/gui/graphs/GraphTestSupport.h"
#include "tests/support/Utf8Text.h"

namespace {

using graphs_test::EditorWindow;
using graphs_test::RecordingDrawer;

// A graph with fixed ranges that records what reaches it.
class RangeGraph : public MGraph {
public:
    // fRanges holds minX, maxX, minY, maxY in that order, and GetRanges hands them back in the
    // same order, so a case's ranges come back exactly as written.
    RangeGraph(double minX, double maxX, double minY, double maxY) : fRanges{minX, maxX, minY, maxY} {}
    void GetRanges(double& minimumX, double& maximumX, double& minimumY, double& maximumY) override
    {
        minimumX = fRanges[0];
        maximumX = fRanges[1];
        minimumY = fRanges[2];
        maximumY = fRanges[3];
    }
    // Counts view changes; the graph test expects exactly one for the first graph after both
    // graphs are added, whichever of them takes the ranges.
    void OnViewChanged(MGraphEditor*) override { ++viewChanges; }
    // Writes value as attribute "v" and reports success; the state test expects a "graph0" and a
    // "graph1" sub-item after saving two of these graphs.
    bool SaveState(MXMLItem& item) override
    {
        item.SetAttribute("v", value);
        return true;
    }
    // Reads "v" back as a base-10 integer, falling back to -1 when it is absent; a graph whose
    // sub-item is gone is expected to keep its current value instead.
    void LoadState(MXMLItem& item) override { value = item.GetAttribute("v", "-1").ToInteger(10); }
    // Paint only counts calls, so the overlay test can tell whether the editor painted the graph
    // itself or left it to its painter.
    void Paint(MGraphEditor*, MDrawer*) override { ++paints; }

    double fRanges[4];
    int32_t viewChanges = 0;
    int32_t paints = 0;
    int64_t value = 0;
};

// Alpha is the own alpha times the opacity, capped at 255 and never below 1: 200 × 0.5 gives 100,
// and 200 × 2 gives 400, capped to 255. An own colour with zero alpha yields the style colour's
// channels, at opacity 0 or -1 alike, still with alpha 1.
TEST(GraphBase, ColourAlphaFollowsOpacityAndIsNeverZero)
{
    struct Case {
        MColor own;
        float opacity;
        MColor expected;
    };
    // The test style's colour 1 is (64, 64, 64, 255).
    const Case cases[] = {
        {{255, 255, 255, 0}, 0.0f, {64, 64, 64, 1}},
        {{10, 20, 30, 200}, 2.0f, {10, 20, 30, 255}},
        {{10, 20, 30, 200}, 0.5f, {10, 20, 30, 100}},
        {{255, 255, 255, 0}, -1.0f, {64, 64, 64, 1}},
    };
    panes_test::StyleDrawing drawing;
    for (const Case& c : cases) {
        MGraph graph;
        graph.SetOwnColor(c.own);
        graph.SetOpacity(c.opacity);
        // No editor is passed; only the drawer's style supplies the fallback colour.
        const MColor color = graph.GetColor(nullptr, &drawing.drawer);
        EXPECT_EQ(color.ToWord(), c.expected.ToWord()) << int(c.own.alpha) << " x " << c.opacity;
    }
}

// A vertical grid line spans the graph from its top edge y1 to its bottom edge y2 and lies right
// of x1, which keeps the left axis line out of the count.
bool IsVerticalGridLine(const graphs_test::RecordedLine& line, const MRectT<int>& g)
{
    return line.from.x == line.to.x && line.from.x > g.x1 && line.from.y == g.y1 && line.to.y == g.y2;
}

// 600 pixels in 80 steps of 7.5 give 79 inner lines. Every fourth line, 30 pixels apart, is
// strong, so 76 / 4 = 19 of them; the fortieth-step neighbour at x2 is the edge and is not
// counted. Labels come every 60 pixels, so 9 sit between the edges.
TEST(GraphEditorAxes, A600PixelGraphHasLabelsEvery60PixelsAnd79GridLines)
{
    EditorWindow w({600, 300});
    const MRectT<int> g = w.editor->GetGraphRect();
    ASSERT_EQ(g.x2 + 1 - g.x1, 600);
    RecordingDrawer drawer = w.MakeDrawer();
    w.Paint(drawer);
    int32_t lines = 0;
    int32_t strong = 0;
    MColor strongColor{};
    for (const auto& line : drawer.lines) {
        if (!IsVerticalGridLine(line, g))
            continue;
        ++lines;
        const int32_t i = lines;
        // Integer arithmetic truncates: i = 1 gives 7 and i = 2 gives 15, so the lines alternate
        // between 7 and 8 pixels apart.
        EXPECT_EQ(line.from.x, g.x1 + i * 600 / 80) << i;
        if (i % 4 == 0) {
            ++strong;
            strongColor = line.color;
        } else {
            EXPECT_LT(line.color.alpha, 100) << "weak line " << i;
        }
    }
    EXPECT_EQ(lines, 79);
    EXPECT_EQ(strong, 19);
    // (255 × 120 + 120) / 256 = 119.
    EXPECT_EQ(strongColor.alpha, (255 * 120 + 120) / 256);
    // Inner labels sit on the row just below the graph and are 120 wide; their centre is the
    // label's x position, checked against each 60-pixel step.
    std::vector<int32_t> centres;
    for (const auto& text : drawer.texts)
        if (text.rect.y1 == g.y2 + 1 && text.rect.x2 - text.rect.x1 == 120)
            centres.push_back((text.rect.x1 + text.rect.x2) / 2);
    ASSERT_EQ(centres.size(), 9u) << "inner labels";
    for (int32_t i = 0; i < 9; ++i)
        EXPECT_EQ(centres[i], g.x1 + (i + 1) * 60);
    // Without a renderer there are no snap lines, so SnapX hands back its input unchanged.
    EXPECT_TRUE(w.editor->GetSnapLinesX().IsEmpty()) << "self-made labels leave nothing to snap to";
    EXPECT_DOUBLE_EQ(w.editor->SnapX(0.37), 0.37);
}

// With labels at 0, 0.25, 0.5, 0.75 and 1 and a weak line between each two, snapping picks the
// nearest multiple of 0.125. So 0.37 goes to 0.375, a tie at 0.1875 goes up to 0.25, and inputs
// outside 0..1 are clamped to the ends. A view of 0.05 is too narrow for these lines, so its input
// comes back as it was.
TEST(GraphEditorAxes, ARendererGivesTheGridAndSnapping)
{
    struct Case {
        const char* what;
        double viewSize; // of the X zoomer
        double fraction, snapped;
    };
    const Case cases[] = {
        {"the whole range", 1.0, 0.37, 0.375},
        {"halfway between two lines: the upper one", 1.0, 0.1875, 0.25},
        {"on a line", 1.0, 0.625, 0.625},
        {"below the first line", 1.0, -0.2, 0.0},
        {"above the last line", 1.0, 1.3, 1.0},
        {"just below the last line", 1.0, 0.99, 1.0},
        {"a view narrower than 0.1 labels itself and snaps nothing", 0.05, 0.37, 0.37},
    };
    for (const Case& c : cases) {
        EditorWindow w({400, 200});
        MAxisRendererIntegers axis;
        axis.SetRange(0, 8, 2); // labels at fractions 0, 0.25 .. 1, a weak line between each two
        w.editor->SetXAxisRenderer(&axis);
        w.editor->SetGridSubdivisions(2, 4);
        w.editor->GetZoomerX()->SetViewSize(true, c.viewSize);
        // The zoomer change passes through the event processor and a paint follows, so SnapX is
        // asked only after the grid for this view has been drawn.
        MGetGlobalEventProcessor()->ProcessEvents();
        RecordingDrawer drawer = w.MakeDrawer();
        w.Paint(drawer);
        EXPECT_DOUBLE_EQ(w.editor->SnapX(c.fraction), c.snapped) << c.what;
        // Detaches the renderer before the loop-local axis is destroyed, so the editor keeps no
        // pointer to it into the next case.
        w.editor->SetXAxisRenderer(nullptr);
    }
}

// An Option-modified left press starts a zoom rectangle that ends on release. A rectangle with no
// width or no height leaves the view at 0..1; a real one becomes the new view.
TEST(GraphEditorZoom, AnAltRectangleWithoutWidthOrHeightKeepsTheView)
{
    struct Case {
        const char* what;
        MVector2DT<int> from, to;
        bool zooms;
    };
    const Case cases[] = {
        {"a point", {100, 60}, {100, 60}, false},
        {"no width", {100, 40}, {100, 120}, false},
        {"no height", {50, 60}, {150, 60}, false},
        {"a rectangle", {60, 30}, {160, 90}, true},
    };
    for (const Case& c : cases) {
        EditorWindow w({200, 150});
        const MRectT<int> g = w.editor->GetGraphRect();
        const MVector2DT<int> from{g.x1 + c.from.x, g.y1 + c.from.y};
        const MVector2DT<int> to{g.x1 + c.to.x, g.y1 + c.to.y};
        EXPECT_EQ(w.Send(kMsgLeftDown, from, kModOption), 1) << c.what;
        EXPECT_TRUE(w.editor->HasOption(MGraphEditor::DraggingZoomRect)) << c.what;
        w.Send(kMsgMouseMove, to);
        EXPECT_EQ(w.Send(kMsgLeftUp, to), 1) << c.what;
        EXPECT_FALSE(w.editor->HasOption(MGraphEditor::DraggingZoomRect)) << c.what;
        if (!c.zooms) {
            EXPECT_DOUBLE_EQ(w.editor->GetVisibleXFrom(), 0.0) << c.what;
            EXPECT_DOUBLE_EQ(w.editor->GetVisibleXTo(), 1.0) << c.what;
            EXPECT_DOUBLE_EQ(w.editor->GetVisibleYTo(), 1.0) << c.what;
            continue;
        }
        // The width and height are x2 - x1 and y2 - y1, not +1. For the rectangle case, x 60..160
        // becomes 60 / width .. 160 / width, and y is flipped, so the top at 30 sets YTo = 1 - 30
        // / height.
        const double width = g.x2 - g.x1, height = g.y2 - g.y1;
        EXPECT_NEAR(w.editor->GetVisibleXFrom(), c.from.x / width, 1e-9) << c.what;
        EXPECT_NEAR(w.editor->GetVisibleXTo(), c.to.x / width, 1e-9) << c.what;
        EXPECT_NEAR(w.editor->GetVisibleYTo(), 1 - c.from.y / height, 1e-9) << c.what;
        EXPECT_NEAR(w.editor->GetVisibleYFrom(), 1 - c.to.y / height, 1e-9) << c.what;
    }
}

// A wheel of 0 zooms in like a positive one, taking the view from 1 to 0.8. -120 zooms out by the
// inverse, 0.8 × 1.25 = 1.0, and 120 zooms in again to 0.8.
TEST(GraphEditorZoom, ANegativeWheelZoomsOutAndZeroZoomsIn)
{
    EditorWindow w({200, 150});
    const MRectT<int> g = w.editor->GetGraphRect();
    const MVector2DT<int> centre{(g.x1 + g.x2) / 2, (g.y1 + g.y2) / 2};
    MGUIMessage message = w.Message(kMsgWheel, centre);
    message.wheel = 0;
    EXPECT_EQ(w.editor->OnMessage(message), 1);
    EXPECT_NEAR(w.editor->GetZoomerX()->GetViewSize(), 0.8, 1e-12);
    EXPECT_NEAR(w.editor->GetZoomerY()->GetViewSize(), 0.8, 1e-12);
    message.wheel = -120;
    w.editor->OnMessage(message);
    EXPECT_NEAR(w.editor->GetZoomerX()->GetViewSize(), 1.0, 1e-12);
    message.wheel = 120;
    w.editor->OnMessage(message);
    EXPECT_NEAR(w.editor->GetZoomerX()->GetViewSize(), 0.8, 1e-12);
}

// Only the first graph added can set the ranges, and only when it asks. If it doesn't, a later
// graph asking for them still leaves the default 0..1.
TEST(GraphEditorGraphs, OnlyTheFirstGraphAddedWithTakeRangesSetsTheRanges)
{
    struct Case {
        const char* what;
        bool firstTakes, secondTakes;
        double minX, maxX;
    };
    const Case cases[] = {
        {"the first takes", true, true, 2, 3},
        {"a later graph never takes", false, true, 0, 1},
        {"neither takes", false, false, 0, 1},
    };
    for (const Case& c : cases) {
        EditorWindow w;
        RangeGraph first(2, 3, -1, 1), second(5, 9, 0, 4);
        w.editor->AddGraph(&first, c.firstTakes);
        w.editor->AddGraph(&second, c.secondTakes);
        EXPECT_DOUBLE_EQ(w.editor->GetMinX(), c.minX) << c.what;
        EXPECT_DOUBLE_EQ(w.editor->GetMaxX(), c.maxX) << c.what;
        EXPECT_EQ(first.viewChanges, 1) << c.what;
        EXPECT_EQ(first.GetOwner(), w.editor) << c.what;
    }
}

// In software drawing, a graph flagged kOwnOverlay gets an overlay painter that becomes one extra
// child of the editor and paints the graph, so the editor's own paint skips that graph.
TEST(GraphEditorGraphs, ADeletedGraphLeavesItsEditorAndItsOverlayPainter)
{
    EditorWindow w;
    MWindows::Get()->SetGPUMode(0); // software drawing: overlay painters
    auto overlaid = std::make_unique<RangeGraph>(0, 1, 0, 1);
    overlaid->SetFlag(MGraph::kOwnOverlay);
    RangeGraph plain(0, 1, 0, 1);
    const int32_t children = w.editor->GetChildCount();
    w.editor->AddGraph(overlaid.get(), false);
    w.editor->AddGraph(&plain, false);
    ASSERT_NE(overlaid->GetOverlayPainter(), nullptr);
    EXPECT_EQ(w.editor->GetChildCount(), children + 1);
    EXPECT_EQ(plain.GetOverlayPainter(), nullptr);
    RecordingDrawer drawer = w.MakeDrawer();
    w.Paint(drawer);
    EXPECT_EQ(overlaid->paints, 0) << "its painter paints it";
    EXPECT_EQ(plain.paints, 1);
    // Destroying the graph is enough to take it out of the editor's list and to remove its painter
    // child; no explicit removal call is made.
    overlaid.reset();
    EXPECT_EQ(w.editor->GetGraphCount(), 1);
    EXPECT_EQ(w.editor->GetGraph(0), &plain);
    EXPECT_EQ(w.editor->GetChildCount(), children);
    // Restores the GPU mode for the tests that follow.
    MWindows::Get()->SetGPUMode(1);
}

// Saved states are matched to graphs by index through "graph0" and "graph1". With "graph1"
// deleted, the first graph gets its 7 back while the second keeps the 2 set after saving.
TEST(GraphEditorState, AStateWithFewerGraphChildrenLeavesTheOthersAlone)
{
    EditorWindow w;
    RangeGraph first(0, 1, 0, 1), second(0, 1, 0, 1);
    w.editor->AddGraph(&first, false);
    w.editor->AddGraph(&second, false);
    first.value = 7;
    second.value = 8;
    MXMLItem saved;
    EXPECT_TRUE(w.editor->SaveState(saved));
    ASSERT_NE(saved.FindFirstSubItem("graph0"), nullptr);
    ASSERT_NE(saved.FindFirstSubItem("graph1"), nullptr);
    MXMLItem::Delete(saved.FindFirstSubItem("graph1"));
    first.value = 1;
    second.value = 2;
    w.editor->LoadState(saved);
    EXPECT_EQ(first.value, 7);
    EXPECT_EQ(second.value, 2);
}

// The generated help has four controlitem lines; the wheel is described, but no "0 to 9" keys are.
TEST(GraphEditorHelp, ZoomByNumberKeysIsNotOffered)
{
    EditorWindow w;
    MXMLItem item;
    w.editor->GenerateDoc(&item);
    std::string all = panes_test::Utf8(item.GetAttribute("control", ""));
    int32_t items = 0;
    MXMLItemIterator lines(&item, "controlitem");
    while (MXMLItem* line = lines.Next()) {
        all += panes_test::Utf8(line->text);
        ++items;
    }
    EXPECT_EQ(items, 4);
    EXPECT_NE(all.find("Mouse wheel"), std::string::npos);
    EXPECT_EQ(all.find("0 to 9"), std::string::npos);
}

} // namespace

namespace {

// Loading a grapheditor element from XML yields an MGraphEditor with the given id, plus zoomers
// named ZoomerX and ZoomerY.
TEST(GraphEditorXml, TheGraphEditorElementMakesAnEditorWithItsZoomers)
{
    gui_test::TestWindows test;
    MControl root(nullptr, "root");
    auto* editor =
        dynamic_cast<MGraphEditor*>(graphs_test::LoadFirstControl(root, "<window><grapheditor id=\"Graph\"/></window>"));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(panes_test::Utf8(editor->GetId()), "Graph");
    EXPECT_EQ(panes_test::Utf8(editor->GetZoomerX()->GetId()), "ZoomerX");
    EXPECT_EQ(panes_test::Utf8(editor->GetZoomerY()->GetId()), "ZoomerY");
}

} // namespace

namespace {

// Three zoom-ins of 0.8 leave a span of 0.512. With Option and Command held, a drag pans instead
// of drawing a rectangle: moving left by 20 pixels moves the view right by 20 / (x2 - x1) of the
// span. The second move adds only the 10 pixels since the last position, 30 in all, and the span
// stays the same.
TEST(GraphEditorZoom, AnAltCtrlDragPansAZoomedView)
{
    EditorWindow w({200, 150});
    const MRectT<int> g = w.editor->GetGraphRect();
    const MVector2DT<int> centre{(g.x1 + g.x2) / 2, (g.y1 + g.y2) / 2};
    for (int32_t i = 0; i < 3; ++i)
        w.editor->ZoomInAt(centre); // a view of 0.512, room to pan either way
    const double from = w.editor->GetVisibleXFrom();
    const double span = w.editor->GetVisibleXTo() - from;
    EXPECT_EQ(w.Send(kMsgLeftDown, centre, kModOption | kModCommand), 1);
    EXPECT_TRUE(w.editor->HasOption(MGraphEditor::DraggingView));
    MCursor* custom = nullptr;
    EXPECT_EQ(w.editor->HitTest(centre, custom), 9) << "the move cursor while panning";
    w.Send(kMsgMouseMove, {centre.x - 20, centre.y});
    EXPECT_NEAR(w.editor->GetVisibleXFrom(), from + 20.0 / (g.x2 - g.x1) * span, 1e-9);
    EXPECT_NEAR(w.editor->GetVisibleXTo() - w.editor->GetVisibleXFrom(), span, 1e-12) << "panning keeps the zoom";
    w.Send(kMsgMouseMove, {centre.x - 30, centre.y});
    EXPECT_NEAR(w.editor->GetVisibleXFrom(), from + 30.0 / (g.x2 - g.x1) * span, 1e-9) << "from the last position";
    w.Send(kMsgLeftUp, {centre.x - 30, centre.y});
    EXPECT_FALSE(w.editor->HasOption(MGraphEditor::DraggingView));
}

} // namespace

namespace {

TEST(GraphEditorHint, TheHintBoxStaysInsideTheGraph)
{
    EditorWindow w({200, 150});
    const MRectT<int> g = w.editor->GetGraphRect();
    RecordingDrawer drawer = w.MakeDrawer();
    // Measures the two-line box once at a free spot, giving the width and height the cases are
    // built from.
    const MRectT<int> probe = w.editor->GetHintRect("x\ny", {g.x1 + 50, g.y1 + 50}, {0, 0}, &drawer);
    const int32_t width = probe.x2 + 1 - probe.x1;
    const int32_t height = probe.y2 + 1 - probe.y1;
    struct Case {
        const char* what;
        MVector2DT<int> position, mouse;
        MVector2DT<int> topLeft;
    };
    const int32_t at = MGraphEditor::kHintAtMouse;
    // At kHintAtMouse the box is placed 20 pixels right of the mouse and centred on it vertically.
    // Near the right edge it flips to the left: its x1 is the mouse x - 20 - width - 1. It is also
    // kept between y1 + 1 and y2.
    const Case cases[] = {
        {"at a position: its top-left", {g.x1 + 50, g.y1 + 50}, {0, 0}, {g.x1 + 50, g.y1 + 50}},
        {"next to the mouse: 20 to the right, centred", {at, at}, {g.x1 + 30, g.y1 + 60},
         {g.x1 + 50, g.y1 + 60 - height / 2}},
        {"above the top: one below it", {g.x1 + 10, g.y1 - 40}, {0, 0}, {g.x1 + 10, g.y1 + 1}},
        {"past the bottom: its bottom one above the graph's", {g.x1 + 10, g.y2 - 2}, {0, 0},
         {g.x1 + 10, g.y2 - height - 2}},
        {"past the right: the other side of the mouse", {at, at}, {g.x2 - 5, g.y1 + 60},
         {g.x2 - 5 - 20 - width - 1, g.y1 + 60 - height / 2}},
    };
    for (const Case& c : cases) {
        const MRectT<int> box = w.editor->GetHintRect("x\ny", c.position, c.mouse, &drawer);
        EXPECT_EQ(box.x1, c.topLeft.x) << c.what;
        EXPECT_EQ(box.y1, c.topLeft.y) << c.what;
        EXPECT_GE(box.y1, g.y1 + 1) << c.what;
        EXPECT_LE(box.y2, g.y2) << c.what;
    }
}

} // namespace

// x maps linearly from x1 to x2, and y is flipped from y2 up to y1: 5 of 0..10 on a 100-pixel
// width gives 50, and 0 of 0..1 gives 120. Values outside the range extrapolate, so 20 gives 200
// and -1 gives 220. An empty x range maps to x1 and an empty y range to y2, never dividing by
// zero.
TEST(GraphEditorTransform, ValuesMapOntoTheGraphRectangleAndEmptyRangesOntoItsEdge)
{
    struct Case {
        const char* what;
        double minX, maxX, minY, maxY;
        MVector2DT<double> value, expected;
    };
    const MRectT<int> rect{0, 20, 100, 120};
    const Case cases[] = {
        {"middle of x", 0, 10, 0, 1, {5, 0}, {50, 120}},
        {"y at its maximum is the top", 0, 10, -1, 1, {0, 1}, {0, 20}},
        {"beyond the range", 0, 10, 0, 1, {20, -1}, {200, 220}},
        {"empty x range", 3, 3, 0, 1, {3, 0.5}, {0, 70}},
        {"empty y range", 0, 10, 2, 2, {10, 7}, {100, 120}},
    };
    for (const Case& c : cases) {
        const MVector2DT<double> p = MapValueToScreen(rect, c.minX, c.maxX, c.minY, c.maxY, c.value);
        EXPECT_DOUBLE_EQ(p.x, c.expected.x) << c.what;
        EXPECT_DOUBLE_EQ(p.y, c.expected.y) << c.what;
    }
}

namespace {

// A level axis attached to a graph brings its type's range and value texts
// to that axis; "None" takes only its own mark off; a formatter of the
// caller's replaces the texts and null puts the graph's default back.
TEST(GraphEditorLevelAxis, AttachingBringsTheTypesRangeAndTexts)
{
    using Type = MAxisRendererLevelGeneralizedType;
    struct Case {
        Type type;
        bool vertical;
        double minimum, maximum;
        double value;
        const char* text;
    };
    const Case cases[] = {
        {Type::Minus40dB, true, -40, 0, -12.5, "-12.50 dB"},
        {Type::Minus80dB, false, -80, 0, -3, "-3.00 dB"},
        {Type::EBU18, true, -36, 18, 4.25, "4.25 LU"},
    };
    // For each type, attaching sets that axis's range and its two-decimal texts with the unit; the
    // axis not chosen keeps no renderer.
    for (const Case& c : cases) {
        EditorWindow w;
        MAxisRendererLevelGeneralized axis;
        axis.SetType(c.type);
        axis.AttachToGraph(w.editor, c.vertical);
        const MAxisRenderer* attached = c.vertical ? w.editor->GetYAxisRenderer() : w.editor->GetXAxisRenderer();
        EXPECT_EQ(attached, &axis) << ToUTF8(LevelGeneralizedTypeName(c.type));
        EXPECT_EQ(c.vertical ? w.editor->GetMinY() : w.editor->GetMinX(), c.minimum);
        EXPECT_EQ(c.vertical ? w.editor->GetMaxY() : w.editor->GetMaxX(), c.maximum);
        const auto text = [&](double value) {
            return ToUTF8(c.vertical ? w.editor->YText(value) : w.editor->XText(value));
        };
        EXPECT_EQ(text(c.value), c.text) << ToUTF8(LevelGeneralizedTypeName(c.type));
        EXPECT_EQ(c.vertical ? w.editor->GetXAxisRenderer() : w.editor->GetYAxisRenderer(), nullptr)
            << "the other axis is left alone";

        // A caller's formatter replaces the texts; passing null restores the editor's percent
        // text.
        axis.SetValueFormatter(w.editor, [](double) { return MString("own"); });
        EXPECT_EQ(text(c.value), "own");
        axis.SetValueFormatter(w.editor, nullptr);
        EXPECT_EQ(text(0.5), ToUTF8(MGraphEditor::PercentText(0.5))) << "the graph's default";

        // Reattaching with type None takes this renderer off the side it occupied.
        axis.SetType(Type::None);
        axis.AttachToGraph(w.editor, c.vertical);
        EXPECT_EQ(c.vertical ? w.editor->GetYAxisRenderer() : w.editor->GetXAxisRenderer(), nullptr);
    }
    // "None" leaves another renderer's mark where it is.
    EditorWindow w;
    // A None-type renderer that was never attached leaves the percent renderer already on Y in
    // place.
    MAxisRendererPercents other(0, 100, 20);
    w.editor->SetYAxisRenderer(&other);
    MAxisRendererLevelGeneralized none;
    none.AttachToGraph(w.editor, true);
    EXPECT_EQ(w.editor->GetYAxisRenderer(), &other);
}

}  // namespace
