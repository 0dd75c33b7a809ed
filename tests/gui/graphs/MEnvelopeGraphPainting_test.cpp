// Painting of an envelope graph: the point colours, handles and rods of an
// interactive graph, the plain curve of a non-interactive one, drawing mode,
// the drag hint, and two golden pictures.

#include <cmath>

#include <gtest/gtest.h>

#include "gui/graphs/MEnvelopeGraph.h"
#include "gui/graphs/MGraphEditor.h"
#include "tests/gui/graphs/GraphTestSupport.h"
#include "tests/support/gui/GoldenImages.h"

namespace {

using graphs_test::RecordingDrawer;

struct PaintedEnvelope : graphs_test::EditorWindow {
    MEnvelopeGraph graph;
    explicit PaintedEnvelope(MVector2DT<int> size = {160, 100}) : graphs_test::EditorWindow(size) {}
    ~PaintedEnvelope() { editor->RemoveGraph(&graph); }
    void Add(double x, double y, uint32_t flags, uint32_t type = PointTypeMode2, double c = 0)
    {
        MEnvelopePoint& point = graph.GetEnvelope()->AddPoint(MEnvelopePoint(x, y, flags));
        point.type = type;
        point.c = c;
    }
    void Attach() { editor->AddGraph(&graph, true); }
    // The graph alone, as the editor paints it.
    void PaintGraph(RecordingDrawer& drawer) { graph.Paint(editor, &drawer); }
};

// The colours of the points (filled circles of radius 2), in drawing order.
std::vector<uint32_t> DotColours(const RecordingDrawer& drawer)
{
    std::vector<uint32_t> dots;
    for (const auto& circle : drawer.circles)
        if (circle.radius == 2)
            dots.push_back(circle.color.ToWord());
    return dots;
}

int32_t CountCircles(const RecordingDrawer& drawer, int32_t radius)
{
    int32_t count = 0;
    for (const auto& circle : drawer.circles)
        count += circle.radius == radius ? 1 : 0;
    return count;
}

TEST(EnvelopePainting, PointsAreGreenWhenSelectedAndRedWhenLocked)
{
    PaintedEnvelope w;
    w.Add(0.1, 0.2, 12 | PointFlagSelected | PointFlagFrozen);
    w.Add(0.5, 0.8, 12 | PointFlagFrozen);
    w.Add(0.9, 0.4, 12, PointTypeSmooth1);
    w.Add(1.0, 0.4, 12);
    w.Attach();
    RecordingDrawer drawer = w.MakeDrawer();
    w.PaintGraph(drawer);
    const std::vector<uint32_t> dots = DotColours(drawer);
    ASSERT_EQ(dots.size(), 4u);
    EXPECT_EQ(dots[0], MColor(0, 255, 0, 255).ToWord()) << "selected wins over locked";
    EXPECT_EQ(dots[1], MColor(255, 0, 0, 255).ToWord());
    // Colour 1 of the test style is (64, 64, 64, 255): the line alpha is 200.
    EXPECT_EQ(dots[2], MColor(64, 64, 64, 200).ToWord());
    EXPECT_EQ(CountCircles(drawer, 3), 4) << "a filled and an outlined handle on the two segments that have one";
    EXPECT_EQ(drawer.polylines.size(), 3u) << "one polyline per segment";
}

TEST(EnvelopePainting, APointInsideTheRunningBandIsGreen)
{
    PaintedEnvelope w;
    w.Add(0.3, 0.3, 12);
    w.Add(0.7, 0.7, 12);
    w.Attach();
    MGUIMessage press = w.Message(kMsgLeftDown, {static_cast<int32_t>(w.graph.GetMappingX().ToPixel(0.6)),
                                                 static_cast<int32_t>(w.graph.GetMappingY().ToPixel(0.95))});
    w.graph.OnMouse(w.editor, press);
    MGUIMessage move = w.Message(kMsgMouseMove, {static_cast<int32_t>(w.graph.GetMappingX().ToPixel(0.9)),
                                                 static_cast<int32_t>(w.graph.GetMappingY().ToPixel(0.5))});
    w.graph.OnMouse(w.editor, move);
    ASSERT_EQ(w.graph.GetDragState(), MEnvelopeGraph::kDragBand);
    RecordingDrawer drawer = w.MakeDrawer();
    w.PaintGraph(drawer);
    const std::vector<uint32_t> dots = DotColours(drawer);
    ASSERT_EQ(dots.size(), 2u);
    EXPECT_NE(dots[0], MColor(0, 255, 0, 255).ToWord());
    EXPECT_EQ(dots[1], MColor(0, 255, 0, 255).ToWord());
    EXPECT_FALSE(w.editor->GetHintText().IsEmpty()) << "the band's corners as the hint";
}

TEST(EnvelopePainting, WhatEachKindOfGraphShows)
{
    struct Case {
        const char* what;
        bool interactive, drawingMode;
        int32_t points;
        int32_t dots, handles;
    };
    const Case cases[] = {
        {"one point: the point, no rod, no handle", true, false, 1, 1, 0},
        {"not interactive: fill and curve only", false, false, 3, 0, 0},
        {"drawing mode: no points, no handles", true, true, 3, 0, 0},
        {"interactive", true, false, 3, 3, 4},
    };
    for (const Case& c : cases) {
        PaintedEnvelope w;
        const double xs[] = {0.1, 0.5, 0.9};
        for (int32_t i = 0; i < c.points; ++i)
            w.Add(c.points == 1 ? 0.5 : xs[i], 0.25 * (i + 1), 12);
        w.graph.GetEnvelope()->drawingMode = c.drawingMode;
        w.graph.SetFlag(MGraph::kInteractive, c.interactive);
        w.Attach();
        RecordingDrawer drawer = w.MakeDrawer();
        w.PaintGraph(drawer);
        EXPECT_EQ(CountCircles(drawer, 2), c.dots) << c.what;
        EXPECT_EQ(CountCircles(drawer, 3), c.handles) << c.what;
        EXPECT_EQ(drawer.polylines.size(), size_t(c.points - 1)) << c.what;
        if (c.interactive)
            continue;
        for (const auto& polyline : drawer.polylines)
            for (const auto& point : polyline)
                EXPECT_EQ(point.x, std::floor(point.x)) << c.what << ": only column values";
    }
}

TEST(EnvelopePainting, ADraggedPointNamesItselfInTheHint)
{
    PaintedEnvelope w;
    w.Add(0.25, 0.5, 12);
    w.Attach();
    const MVector2DT<int> at{static_cast<int32_t>(w.graph.GetMappingX().ToPixel(0.25)),
                             static_cast<int32_t>(w.graph.GetMappingY().ToPixel(0.5))};
    MGUIMessage press = w.Message(kMsgLeftDown, at);
    w.graph.OnMouse(w.editor, press);
    ASSERT_EQ(w.graph.GetDragState(), MEnvelopeGraph::kDragPoint);
    RecordingDrawer drawer = w.MakeDrawer();
    w.PaintGraph(drawer);
    EXPECT_EQ(panes_test::Utf8(w.editor->GetHintText()), "25.0%\n50.0%");
}

TEST(EnvelopePainting, GoldenPictures)
{
    struct Case {
        const char* name;
        bool interactive;
    };
    const Case cases[] = {{"envelope_interactive", true}, {"envelope_plain", false}};
    for (const Case& c : cases) {
        PaintedEnvelope w({160, 100});
        w.Add(0.0, 0.1, 12);
        w.Add(0.3, 0.9, 12 | PointFlagSelected, PointTypeMode2, 0.6);
        w.Add(0.6, 0.4, 12 | PointFlagFrozen, PointTypeStairs, 0.3);
        w.Add(1.0, 0.6, 12);
        (*w.graph.GetEnvelope())[1].SmoothX1 = 0.5;
        w.graph.SetFlag(MGraph::kInteractive, c.interactive);
        w.Attach();
        w.graph.SetOwnColor({40, 90, 200, 255});
        RecordingDrawer drawer = w.MakeDrawer();
        drawer.bitmap.Fill({255, 255, 255, 255});
        w.editor->Paint(&drawer);
        gui_test::ExpectMatchesGolden(drawer.bitmap, c.name);
    }
}

} // namespace
