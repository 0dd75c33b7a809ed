// Painting of an envelope graph: the point colours, handles and rods of an
// interactive graph, the plain curve of a non-interactive one, drawing mode,
// the drag hint, and two golden pictures.

#include <cmath>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "gui/graphs/MEnvelopeGraph.h"
#include "gui/graphs/MGraphEditor.h"
#include "tests/gui/graphs/GraphTestSupport.h"
#include "tests/support/gui/GoldenImages.h"

namespace {

using graphs_test::RecordingDrawer;

// Fixture holding one envelope graph in an editor window; the destructor body runs while both the
// editor and the graph are still alive, and removes the graph so the editor is not left holding
// its address.
struct PaintedEnvelope : graphs_test::EditorWindow {
    MEnvelopeGraph graph;
    explicit PaintedEnvelope(MVector2DT<int> size = {160, 100}) : graphs_test::EditorWindow(size) {}
    ~PaintedEnvelope() { editor->RemoveGraph(&graph); }
    // Adds the point, then sets its type and curvature through the reference AddPoint returns;
    // with the defaults it is a straight Mode 2 point.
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

// Radius 2 circles are the points and radius 3 circles are the segment handles, as the tests below
// count them.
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
    // The first point is both selected and frozen, so its dot shows which state takes precedence.
    w.Add(0.1, 0.2, 12 | PointFlagSelected | PointFlagFrozen);
    w.Add(0.5, 0.8, 12 | PointFlagFrozen);
    w.Add(0.9, 0.4, 12, PointTypeSmooth1);
    w.Add(1.0, 0.4, 12);
    w.Attach();
    RecordingDrawer drawer = w.MakeDrawer();
    w.PaintGraph(drawer);
    const std::vector<uint32_t> dots = DotColours(drawer);
    // Four points give four dots, in the order they were added.
    ASSERT_EQ(dots.size(), 4u);
    EXPECT_EQ(dots[0], MColor(0, 255, 0, 255).ToWord()) << "selected wins over locked";
    EXPECT_EQ(dots[1], MColor(255, 0, 0, 255).ToWord());
    // Colour 1 of the test style is (64, 64, 64, 255): the line alpha is 200.
    EXPECT_EQ(dots[2], MColor(64, 64, 64, 200).ToWord());
    EXPECT_EQ(CountCircles(drawer, 3), 4) << "a filled and an outlined handle on the two segments that have one";
    // Four points make three segments between neighbours.
    EXPECT_EQ(drawer.polylines.size(), 3u) << "one polyline per segment";
}

TEST(EnvelopePainting, APointInsideTheRunningBandIsGreen)
{
    PaintedEnvelope w;
    w.Add(0.3, 0.3, 12);
    w.Add(0.7, 0.7, 12);
    w.Attach();
    // The press lands in empty space above the curve, at x 0.6 and y 0.95, and the move goes to x
    // 0.9 and y 0.5. The band then spans x 0.6..0.9 and y 0.5..0.95, which holds the second point
    // at (0.7, 0.7) but not the first at (0.3, 0.3).
    MGUIMessage press = w.Message(kMsgLeftDown, {static_cast<int32_t>(w.graph.GetMappingX().ToPixel(0.6)),
                                                 static_cast<int32_t>(w.graph.GetMappingY().ToPixel(0.95))});
    w.graph.OnMouse(w.editor, press);
    MGUIMessage move = w.Message(kMsgMouseMove, {static_cast<int32_t>(w.graph.GetMappingX().ToPixel(0.9)),
                                                 static_cast<int32_t>(w.graph.GetMappingY().ToPixel(0.5))});
    w.graph.OnMouse(w.editor, move);
    // The colours are only meaningful while the band drag is still running, so the state is
    // checked before painting.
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
    // Each case gives the expected number of point dots and handles; three interactive points make
    // two segments, and each segment has a filled and an outlined handle, which gives 4.
    const Case cases[] = {
        {"one point: the point, no rod, no handle", true, false, 1, 1, 0},
        {"not interactive: fill and curve only", false, false, 3, 0, 0},
        {"drawing mode: no points, no handles", true, true, 3, 0, 0},
        {"interactive", true, false, 3, 3, 4},
    };
    for (const Case& c : cases) {
        PaintedEnvelope w;
        const double xs[] = {0.1, 0.5, 0.9};
        // A single point sits at x 0.5; otherwise the points go at 0.1, 0.5 and 0.9 with heights
        // 0.25, 0.5 and 0.75.
        for (int32_t i = 0; i < c.points; ++i)
            w.Add(c.points == 1 ? 0.5 : xs[i], 0.25 * (i + 1), 12);
        // Drawing mode and interactivity are set before Attach, so the graph joins the editor
        // already in its final state.
        w.graph.GetEnvelope()->drawingMode = c.drawingMode;
        w.graph.SetFlag(MGraph::kInteractive, c.interactive);
        w.Attach();
        RecordingDrawer drawer = w.MakeDrawer();
        w.PaintGraph(drawer);
        EXPECT_EQ(CountCircles(drawer, 2), c.dots) << c.what;
        EXPECT_EQ(CountCircles(drawer, 3), c.handles) << c.what;
        // Every kind of graph draws one polyline per segment, so the curve itself is never left
        // out.
        EXPECT_EQ(drawer.polylines.size(), size_t(c.points - 1)) << c.what;
        // Only the plain curve is checked for whole column positions.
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
    // The press is placed on the point's own pixel so it grabs the point and does not start a
    // band.
    const MVector2DT<int> at{static_cast<int32_t>(w.graph.GetMappingX().ToPixel(0.25)),
                             static_cast<int32_t>(w.graph.GetMappingY().ToPixel(0.5))};
    MGUIMessage press = w.Message(kMsgLeftDown, at);
    w.graph.OnMouse(w.editor, press);
    ASSERT_EQ(w.graph.GetDragState(), MEnvelopeGraph::kDragPoint);
    RecordingDrawer drawer = w.MakeDrawer();
    w.PaintGraph(drawer);
    // The hint gives x and then y as percentages of the 0..1 range, so (0.25, 0.5) reads "25.0%"
    // and "50.0%".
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
        // A white background gives the golden comparison a fixed starting picture.
        drawer.bitmap.Fill({255, 255, 255, 255});
        // The whole editor paints here, not the graph alone.
        w.editor->Paint(&drawer);
        gui_test::ExpectMatchesGolden(drawer.bitmap, c.name);
    }
}

} // namespace

// A plain curve with many points per column: the polylines are exactly the
// segments whose rounded end columns differ, each from its start column to
// its end column, whether points lie inside a column, on a column's rounding
// boundary or go back (an envelope not yet sorted); a change of one point is
// seen by the next paint.
TEST(EnvelopePainting, DensePlainCurveDrawsExactlyTheSegmentsThatCrossColumns)
{
    // 400 points across a 100 pixel wide window put several points in most columns.
    PaintedEnvelope w({100, 60});
    w.graph.SetFlag(MGraph::kInteractive, false);
    // A fixed seed for the linear congruential step makes the same heights on every run. The top
    // 24 bits are divided by 2^24, so each y falls in [0, 1).
    uint32_t seed = 99;
    for (int i = 0; i < 400; ++i) {
        seed = seed * 1664525u + 1013904223u;
        w.Add(i / 399.0, (seed >> 8) / double(1 << 24), 12);
    }
    w.Attach();
    const MGraphAxisMapping& mapping = w.graph.GetMappingX();
    MEnvelope& envelope = *w.graph.GetEnvelope();
    // Points just past the boundary between two columns (they round into
    // the next one), and one going back.
    const double boundary = std::floor(mapping.ToPixel(envelope[100].x) + 0.5) + 0.5;
    double onBoundary = mapping.ToValue(boundary);
    // ToValue may land just short of the boundary, so x is stepped up by one representable value
    // at a time until its pixel reaches the boundary and rounds into the next column.
    while (mapping.ToPixel(onBoundary) < boundary)
        onBoundary = std::nextafter(onBoundary, 2.0);
    envelope[101].x = onBoundary;
    envelope[102].x = onBoundary;
    // Point 103 jumps a few columns ahead, so the segment from 103 to 104 goes back.
    envelope[103].x = envelope[112].x; // a few columns on
    // Point 201 shares point 199's x, so the segment from 200 to 201 goes back.
    envelope[201].x = envelope[199].x;
    const MRectT<int>& g = w.editor->GetGraphRect();
    // The second pass changes one point between paints, so a picture kept from the first paint
    // would show up as a mismatch.
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1)
            envelope[300].x = envelope[296].x; // a change the second paint must see
        std::vector<std::pair<int, int>> expected;
        // Each segment's ends are rounded to columns the same way the paint rounds them. Segments
        // wholly left of column 0 or starting at the right edge are skipped, and the rest are
        // clamped into the graph rect. A segment gives a polyline only if it moves right by at
        // least one column: for example 12→14 gives {12, 14}, while 14→13 and 14→14 give nothing.
        for (int i = 0; i + 1 < envelope.GetCount(); ++i) {
            const int sx = int(std::floor(mapping.ToPixel(envelope[i].x) + 0.5));
            const int ex = int(std::floor(mapping.ToPixel(envelope[i + 1].x) + 0.5));
            if (ex < 0 || sx >= g.x2)
                continue;
            const int s = std::clamp(sx, g.x1, g.x2), e = std::clamp(ex, g.x1, g.x2);
            if (e > s)
                expected.push_back({s, e});
        }
        RecordingDrawer drawer = w.MakeDrawer();
        w.PaintGraph(drawer);
        std::vector<std::pair<int, int>> drawn;
        for (const auto& polyline : drawer.polylines) {
            // A polyline carries exactly one vertex for each column from its first to its last.
            ASSERT_EQ(int(polyline.size()), int(polyline.back().x - polyline.front().x) + 1);
            drawn.push_back({int(polyline.front().x), int(polyline.back().x)});
        }
        EXPECT_EQ(drawn, expected) << "pass " << pass;
    }
}

// The paint keeps its copy of the envelope between paints: after points are
// changed, removed or added, a graph that painted before draws what a graph
// painting the envelope for the first time draws.
TEST(EnvelopePainting, RepaintAfterEditsMatchesAFirstPaint)
{
    // The edits build on one another: a change of height, a change of curvature, removing a point
    // from the middle, removing the last point, and adding a point at x 1.0.
    const std::vector<std::function<void(MEnvelope&)>> edits = {
        [](MEnvelope& e) { e[2].y = 0.9; },
        [](MEnvelope& e) { e[3].c = 0.4; },
        [](MEnvelope& e) { e.points.RemoveAt(4, false, false); },
        [](MEnvelope& e) { e.points.RemoveAt(e.GetCount() - 1, false, false); },
        [](MEnvelope& e) { e.AddPoint(MEnvelopePoint(1.0, 0.1, 12)); },
    };
    for (const bool interactive : {false, true}) {
        PaintedEnvelope w;
        w.graph.SetFlag(MGraph::kInteractive, interactive);
        // Eight evenly spaced points, with heights repeating 0, 1/3 and 2/3.
        for (int i = 0; i < 8; ++i)
            w.Add(i / 7.0, (i % 3) / 3.0, 12);
        w.Attach();
        for (size_t k = 0; k < edits.size(); ++k) {
            // Painting right before each edit leaves the graph holding the previous envelope,
            // which the next paint has to drop.
            RecordingDrawer before = w.MakeDrawer();
            w.PaintGraph(before);
            edits[k](*w.graph.GetEnvelope());
            RecordingDrawer after = w.MakeDrawer();
            w.PaintGraph(after);

            // A new graph with a copy of the edited points and ranges paints them for the first
            // time, and its picture is the reference.
            PaintedEnvelope fresh;
            fresh.graph.SetFlag(MGraph::kInteractive, interactive);
            fresh.graph.GetEnvelope()->CopyPointsAndRanges(*w.graph.GetEnvelope());
            fresh.Attach();
            RecordingDrawer reference = fresh.MakeDrawer();
            fresh.PaintGraph(reference);
            EXPECT_EQ(after.polylines, reference.polylines) << "edit " << k << " interactive " << interactive;
            EXPECT_EQ(DotColours(after), DotColours(reference)) << "edit " << k;
            EXPECT_EQ(after.circles.size(), reference.circles.size()) << "edit " << k;
            // Each edit must change the picture; otherwise the comparison with the reference would
            // pass even for a paint that ignored the edit.
            EXPECT_NE(after.polylines, before.polylines) << "edit " << k << " changes the picture";
        }
    }
}
