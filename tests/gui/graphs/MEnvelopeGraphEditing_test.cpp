// Mouse and keyboard editing of an envelope graph in its editor, driven by
// messages: grabbing, fine and plain drags, the selection band, freehand
// drawing, double clicks, the point limit, the Delete key, handle drags
// over segments without extent, and the context menu's conditions.

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "gui/graphs/MEnvelopeGraph.h"
#include "gui/graphs/MGraphEditor.h"
#include "tests/gui/graphs/GraphTestSupport.h"

namespace {

// One point to add: its x and y values and its flag bits.
struct EnvelopePointSpec {
    double x, y;
    uint32_t flags;
};

// A graph that counts the context menus it would open.
class MenuCountingGraph : public MEnvelopeGraph {
public:
    // Records each request instead of opening a menu: how many there were, the indices of the
    // points offered and whether Insert was offered.
    void ShowContextMenu(MGraphEditor*, const MGUIMessage&, const MArray<int32_t>& points, bool offerInsert) override
    {
        ++menus;
        lastTargets.assign(points.begin(), points.end());
        lastOfferInsert = offerInsert;
    }
    int32_t menus = 0;
    std::vector<int32_t> lastTargets;
    bool lastOfferInsert = false;
};

// An editor window holding the counting graph; points go into the graph's own envelope, then the
// graph joins the editor and a paint follows, so pixel mappings exist before any mouse message.
struct EnvelopeWindow : graphs_test::EditorWindow {
    MenuCountingGraph graph;

    explicit EnvelopeWindow(std::initializer_list<EnvelopePointSpec> points, MVector2DT<int> size = {400, 200})
        : graphs_test::EditorWindow(size)
    {
        for (const EnvelopePointSpec& p : points)
            graph.GetEnvelope()->AddPoint(MEnvelopePoint(p.x, p.y, p.flags));
        editor->AddGraph(&graph, true);
        Repaint();
    }
    // The graph leaves the editor in the destructor body, before the graph member is destroyed, so
    // the editor never points at a destroyed graph.
    ~EnvelopeWindow() { editor->RemoveGraph(&graph); }
    // Builds the graph's curve computer as a paint does.
    void Repaint()
    {
        graphs_test::RecordingDrawer drawer = MakeDrawer();
        Paint(drawer);
    }
    MEnvelope& Envelope() { return *graph.GetEnvelope(); }
    // Maps envelope values to editor pixels through the graph's mappings, truncating to whole
    // pixels.
    MVector2DT<int> At(double x, double y) const
    {
        return {static_cast<int32_t>(graph.GetMappingX().ToPixel(x)),
                static_cast<int32_t>(graph.GetMappingY().ToPixel(y))};
    }
    MVector2DT<int> Offset(MVector2DT<int> p, int32_t dx, int32_t dy) const { return {p.x + dx, p.y + dy}; }
    // Sends the message straight to the graph's OnMouse and returns its result, which the tests
    // read as 1 when handled and 0 when not.
    int32_t Mouse(uint32_t kind, MVector2DT<int> point, uint8_t modifiers = 0, int32_t wheel = 0)
    {
        MGUIMessage message = Message(kind, point, modifiers);
        message.wheel = wheel;
        return graph.OnMouse(editor, message);
    }
};

TEST(EnvelopeEditing, APointIsGrabbedFiveButNotSixPixelsAway)
{
    struct Case {
        int32_t dx, dy;
        bool grabbed;
    };
    // Offsets of up to 5 pixels on both axes, the diagonal 5,5 included, still grab the point; 6
    // pixels on either axis miss.
    const Case cases[] = {{5, 0, true}, {0, -5, true}, {5, 5, true}, {6, 0, false}, {0, 6, false}, {-6, 3, false}};
    for (const Case& c : cases) {
        EnvelopeWindow w({{0.5, 0.5, 12}});
        const MVector2DT<int> point = w.At(0.5, 0.5);
        EXPECT_EQ(w.Mouse(kMsgLeftDown, w.Offset(point, c.dx, c.dy)), 1);
        // Every left press starts a drag, a miss included; only the drag state tells a grabbed
        // point from another drag.
        EXPECT_TRUE(w.graph.HasFlag(MEnvelopeGraph::kDragging));
        EXPECT_EQ(w.graph.GetDragState() == MEnvelopeGraph::kDragPoint, c.grabbed) << c.dx << ", " << c.dy;
    }
}

TEST(EnvelopeEditing, AShiftDragOf100PixelsMovesByAHundredthOfTheRange)
{
    EnvelopeWindow w({{0.2, 0.5, 12}});
    const MVector2DT<int> point = w.At(0.2, 0.5);
    w.Mouse(kMsgLeftDown, point);
    // With Shift held, 100 pixels to the right move x from 0.2 to 0.21, that is 0.0001 per pixel
    // on the range 0 to 1.
    w.Mouse(kMsgMouseMove, w.Offset(point, 100, 0), kModShift);
    EXPECT_NEAR(w.Envelope()[0].x, 0.21, 1e-12);
    EXPECT_NEAR(w.Envelope()[0].y, 0.5, 1e-12);
    // 40 pixels up at the same rate raise y from 0.5 to 0.504, while the x offset still holds.
    w.Mouse(kMsgMouseMove, w.Offset(point, 100, -40), kModShift);
    EXPECT_NEAR(w.Envelope()[0].y, 0.504, 1e-12);
    w.Mouse(kMsgLeftUp, w.Offset(point, 100, -40));
    EXPECT_FALSE(w.graph.HasFlag(MEnvelopeGraph::kDragging));
}

TEST(EnvelopeEditing, APlainDragFollowsTheMouseButNotAFixedAxis)
{
    struct Case {
        uint32_t flags;
        bool movesX, movesY;
    };
    // A Locked point keeps its x and a Pinned point keeps its y; a plain point follows the mouse
    // on both axes.
    const Case cases[] = {{12, true, true}, {12 | PointFlagLocked, false, true}, {12 | PointFlagPinned, true, false}};
    for (const Case& c : cases) {
        EnvelopeWindow w({{0.5, 0.5, c.flags}});
        w.Mouse(kMsgLeftDown, w.At(0.5, 0.5));
        const MVector2DT<int> target = w.At(0.75, 0.25);
        w.Mouse(kMsgMouseMove, target);
        // The exact expectation converts the target pixel back to a value, because At truncated
        // it; the later check only confirms x lands within 0.01 of 0.75.
        const double x = c.movesX ? w.graph.PixelToValueX(w.editor, target.x, false) : 0.5;
        const double y = c.movesY ? w.graph.PixelToValueY(w.editor, target.y, false) : 0.5;
        EXPECT_NEAR(w.Envelope()[0].x, x, 1e-12) << c.flags;
        EXPECT_NEAR(w.Envelope()[0].y, y, 1e-12) << c.flags;
        EXPECT_NEAR(w.Envelope()[0].x, c.movesX ? 0.75 : 0.5, 0.01) << c.flags;
    }
}

TEST(EnvelopeEditing, TheSelectionBandAddsWithShiftAndReplacesWithout)
{
    struct Case {
        uint8_t modifiers;
        bool firstSelected;
    };
    // The band from (0.8, 0.3) to (0.98, 1.0) encloses only the third point; without Shift it
    // replaces the selection, so the first point loses its flag, while with Shift that flag is
    // kept.
    const Case cases[] = {{0, false}, {kModShift, true}};
    for (const Case& c : cases) {
        EnvelopeWindow w({{0.1, 0.9, 12 | PointFlagSelected}, {0.5, 0.9, 12}, {0.9, 0.9, 12}});
        const MVector2DT<int> from = w.At(0.8, 0.3);
        const MVector2DT<int> to = w.At(0.98, 1.0);
        w.Mouse(kMsgLeftDown, from, c.modifiers);
        EXPECT_EQ(w.graph.GetDragState(), MEnvelopeGraph::kDragBand);
        w.Mouse(kMsgMouseMove, to, c.modifiers);
        w.Mouse(kMsgLeftUp, to, c.modifiers);
        EXPECT_EQ((w.Envelope()[0].flags & PointFlagSelected) != 0, c.firstSelected) << int(c.modifiers);
        EXPECT_EQ(w.Envelope()[1].flags & PointFlagSelected, 0u);
        EXPECT_NE(w.Envelope()[2].flags & PointFlagSelected, 0u);
    }
}

TEST(EnvelopeEditing, FreehandReplacesThePointsUnderTheStrokeOrMovesThemWithSnapping)
{
    struct Case {
        bool snapX;
        int32_t count;
    };
    const Case cases[] = {{false, 1}, {true, 3}};
    for (const Case& c : cases) {
        // Three points within three pixels of the stroke's column.
        EnvelopeWindow w({{0.497, 0.2, 12}, {0.5, 0.3, 12}, {0.503, 0.4, 12}});
        // With snapping off, the Command stroke replaces the three nearby points with a single
        // one; with snapping on, all three stay.
        w.Envelope().snapToGridX = c.snapX;
        const MVector2DT<int> stroke = w.At(0.5, 0.8);
        EXPECT_EQ(w.Mouse(kMsgLeftDown, stroke, kModCommand), 1);
        ASSERT_EQ(w.Envelope().GetCount(), c.count) << c.snapX;
        // Every remaining point takes the y value of the stroke's pixel.
        for (int32_t i = 0; i < c.count; ++i)
            EXPECT_NEAR(w.Envelope()[i].y, w.graph.PixelToValueY(w.editor, stroke.y, false), 1e-12);
        if (c.snapX) {
            EXPECT_DOUBLE_EQ(w.Envelope()[1].x, 0.5) << "snapping moves points only vertically";
        }
    }
}

TEST(EnvelopeEditing, DoubleClicksDeleteInsertOrReset)
{
    struct Case {
        const char* what;
        uint32_t flags;
        int32_t maximum;
        bool onPoint;
        int32_t count;
    };
    // A double click on a free point deletes it, leaving one; on a Frozen point that point stays
    // and a new one is inserted, making three, as on an empty place; with a maximum of two nothing
    // is inserted.
    const Case cases[] = {
        {"a free point is deleted", 12, 100, true, 1},
        {"a locked point stays and a new point is inserted", 12 | PointFlagFrozen, 100, true, 3},
        {"an empty place gets a new point", 12, 100, false, 3},
        {"no point beyond the maximum count", 12, 2, false, 2},
    };
    for (const Case& c : cases) {
        EnvelopeWindow w({{0.2, 0.8, c.flags}, {0.8, 0.8, 12}});
        w.graph.SetMaximumPointCount(c.maximum);
        const MVector2DT<int> where = c.onPoint ? w.At(0.2, 0.8) : w.At(0.5, 0.2);
        EXPECT_EQ(w.Mouse(kMsgLeftDoubleClick, where), 1) << c.what;
        EXPECT_EQ(w.Envelope().GetCount(), c.count) << c.what;
        // A drag starts only when a point was inserted, that is only when the count reached three.
        EXPECT_EQ(w.graph.HasFlag(MEnvelopeGraph::kDragging), c.count == 3) << c.what;
    }
}

TEST(EnvelopeEditing, DeleteRemovesSelectedPointsUnlessFixed)
{
    // Three selected points, Frozen, Locked and plain, and one unselected point.
    EnvelopeWindow w({{0.1, 0.5, 12 | PointFlagSelected | PointFlagFrozen},
                      {0.4, 0.5, 12 | PointFlagSelected | PointFlagLocked},
                      {0.6, 0.5, 12 | PointFlagSelected},
                      {0.9, 0.5, 12}});
    MGUIMessage key = w.Message(kMsgKeyUp, {0, 0});
    key.key = kKeyDelete;
    EXPECT_EQ(w.graph.OnMouse(w.editor, key), 1);
    // Delete removes the selected Frozen and plain points; the selected Locked point at 0.4 and
    // the unselected one at 0.9 remain.
    ASSERT_EQ(w.Envelope().GetCount(), 2);
    EXPECT_DOUBLE_EQ(w.Envelope()[0].x, 0.4) << "only the x-fixed point stays of the selection";
    EXPECT_DOUBLE_EQ(w.Envelope()[1].x, 0.9);
    // The Locked point is still selected, so the key is still handled, although nothing more is
    // deleted.
    EXPECT_EQ(w.graph.OnMouse(w.editor, key), 1) << "the x-fixed point is still selected";
    EXPECT_EQ(w.Envelope().GetCount(), 2);
    w.Envelope()[0].flags &= ~uint32_t(PointFlagSelected);
    EXPECT_EQ(w.graph.OnMouse(w.editor, key), 0) << "nothing selected: not handled";
}

TEST(EnvelopeEditing, HandleDragsOverSegmentsWithoutExtentStayFinite)
{
    struct Case {
        const char* what;
        EnvelopePointSpec first, second;
    };
    // The first segment has no height, both y at 0.5; the second has no width, both x at 0.5, with
    // its end point Locked.
    const Case cases[] = {
        {"a flat segment", {0.2, 0.5, 12}, {0.8, 0.5, 12}},
        {"a segment of no width", {0.5, 0.2, 12}, {0.5, 0.8, 12 | PointFlagLocked}},
    };
    for (const Case& c : cases) {
        EnvelopeWindow w({c.first, c.second});
        MEnvelopePoint& start = w.Envelope()[0];
        start.type = PointTypeFree1;
        start.c = 0.25;
        start.cx = -0.5;
        // The curve computer is rebuilt after the type and curvature change, before the press on
        // the handle.
        w.Repaint();
        const MEnvelopePoint& end = w.Envelope()[1];
        // The handle is placed from c and cx: for the flat segment x = (0.5 × 0.8 + 1.5 × 0.2) / 2
        // = 0.35 and y = 0.5; for the segment of no width x = 0.5 and y = (1.25 × 0.8 + 0.75 ×
        // 0.2) / 2 = 0.575.
        const MVector2DT<int> handle = w.At(((start.cx + 1) * end.x + (1 - start.cx) * start.x) / 2,
                                            ((start.c + 1) * end.y + (1 - start.c) * start.y) / 2);
        w.Mouse(kMsgLeftDown, handle);
        ASSERT_EQ(w.graph.GetDragState(), MEnvelopeGraph::kDragHandle) << c.what;
        w.Mouse(kMsgMouseMove, w.Offset(handle, 37, -23));
        // After a drag of 37 pixels right and 23 up, both values must stay finite and within -1 to
        // 1, even though the segment has no extent on one axis.
        EXPECT_TRUE(std::isfinite(start.c) && std::isfinite(start.cx)) << c.what;
        EXPECT_LE(std::fabs(start.c), 1.0) << c.what;
        EXPECT_LE(std::fabs(start.cx), 1.0) << c.what;
    }
}

TEST(EnvelopeEditing, TheContextMenuOpensWithoutCtrlAndShiftOnly)
{
    struct Case {
        uint8_t modifiers;
        bool onPoint;
        int32_t menus;
        bool offerInsert;
    };
    // A right release with no modifier opens a menu; Shift or Command opens none.
    const Case cases[] = {{0, true, 1, false}, {0, false, 1, true}, {kModShift, true, 0, false},
                          {kModCommand, false, 0, false}};
    for (const Case& c : cases) {
        EnvelopeWindow w({{0.2, 0.8, 12}, {0.8, 0.2, 12}});
        const MVector2DT<int> where = c.onPoint ? w.At(0.8, 0.2) : w.At(0.5, 0.95);
        w.Mouse(kMsgRightUp, where, c.modifiers);
        EXPECT_EQ(w.graph.menus, c.menus) << int(c.modifiers) << c.onPoint;
        if (c.menus == 0)
            continue;
        EXPECT_EQ(w.graph.lastOfferInsert, c.offerInsert);
        // On a point, only that point is offered, without Insert; on an empty place, both points
        // are offered, with Insert.
        EXPECT_EQ(w.graph.lastTargets.size(), c.onPoint ? 1u : 2u) << "a point alone, or all points";
    }
}

TEST(EnvelopeEditing, TheWheelSizesTheSmoothingZone)
{
    EnvelopeWindow w({{0.2, 0.5, 12}, {0.5, 0.5, 12}, {0.8, 0.5, 12}});
    const MVector2DT<int> point = w.At(0.5, 0.5);
    // 240 wheel units raise the middle point's smoothing from 0 to 0.1 on both sides together.
    EXPECT_EQ(w.Mouse(kMsgWheel, point, 0, 240), 1);
    EXPECT_DOUBLE_EQ(w.Envelope()[1].SmoothX1, 0.1);
    EXPECT_DOUBLE_EQ(w.Envelope()[1].SmoothX2, 0.1) << "lock sides";
    // -30 still counts as one whole step and lowers 0.1 to 0.05, so a step is 0.05 and the earlier
    // 240 made two.
    w.Mouse(kMsgWheel, point, 0, -30);
    EXPECT_NEAR(w.Envelope()[1].SmoothX1, 0.05, 1e-12) << "a part of a notch counts as one";
    // -1200 would go far below zero, and the value stops at 0.
    w.Mouse(kMsgWheel, point, 0, -1200);
    EXPECT_DOUBLE_EQ(w.Envelope()[1].SmoothX1, 0.0) << "clamped at 0";
}

} // namespace

namespace {

TEST(EnvelopeEditing, CtrlRightButtonErasesAllButFixedAndLockedPoints)
{
    struct Case {
        uint32_t flags;
        int32_t left;
    };
    // Command with the right button erases nearby points, leaving two of three when the middle
    // point is plain and all three when it is Locked, Pinned or Frozen.
    const Case cases[] = {{12, 2}, {12 | PointFlagLocked, 3}, {12 | PointFlagPinned, 3}, {12 | PointFlagFrozen, 3}};
    for (const Case& c : cases) {
        EnvelopeWindow w({{0.1, 0.5, 12}, {0.5, 0.5, c.flags}, {0.9, 0.5, 12}});
        const MVector2DT<int> at = w.At(0.5, 0.9);
        // The press is at y 0.9, away from the points' y of 0.5, and 2 pixels left of x 0.5, yet
        // it still removes a plain middle point.
        EXPECT_EQ(w.Mouse(kMsgRightDown, w.Offset(at, -2, 0), kModCommand), 1);
        EXPECT_EQ(w.Envelope().GetCount(), c.left) << c.flags;
        // The same press without Command is not handled by the graph.
        EXPECT_EQ(w.Mouse(kMsgRightDown, at), 0) << "without Ctrl the graph leaves it";
    }
}

} // namespace
