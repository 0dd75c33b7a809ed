/*
 * Tests how MControl computes geometry: resize edges, placement inside layout cells, child bounds
 * and visible rectangles, minimal sizes, window sizing against layouts and screen work areas, drag
 * resizing, collapsing and plastic sizing. Probe and Area derive from MControl so a case can fix
 * the content size, resize mode, client area or plastic answers the base code reads. Most tables
 * rebuild their controls for every row inside the loop, so no state carries from one row to the
 * next; children are made with new under a parent the test owns.
 */
#include <gtest/gtest.h>

#include "gui/MControl.h"
#include "gui/MLayouts.h"
#include "tests/support/gui/TestWindows.h"

namespace {

using gui_test::TestWindows;

// A control whose content, resize mode and client area a test chooses.
class Probe : public MControl {
public:
    using MControl::MControl;
    MVector2DT<int> content;
    int32_t resizeMode = 0;
    // An empty rectangle (x2 below x1) means AdjustClientAreas leaves the base client areas
    // untouched.
    MRectT<int> client{0, 0, -1, -1};

    void GetMinimalContentSize(int32_t& width, int32_t& height) override
    {
        width = content.x;
        height = content.y;
    }
    // The chosen bits are added to whatever the base class reports, never replacing it.
    int32_t GetResizeMode() override { return resizeMode | MControl::GetResizeMode(); }
    void AdjustClientAreas(MRectT<int>& inner, MRectT<int>& clientRect) override
    {
        // Both the inner and the client rectangle get the same value, so a laid-out child and a
        // free child are clipped to one area here.
        if (!client.IsEmpty())
            inner = clientRect = client;
    }
};

struct EdgeCase {
    const char* what;
    MVector2DT<int> point;
    bool overChild;
    bool embedded;
    // Edge bits as the cases use them: 1 left, 2 right, 4 top, 8 bottom; 5 is the top left corner
    // and 10 the bottom right.
    uint8_t edges;
};

TEST(ControlGeometry, ResizeEdgesOfA400By300Window)
{
    // A child under the point hides the edge, an embedded window has no resize edges, and the
    // corner zone at (380, 290) reaches further in than the 3-pixel band on the straight edges.
    const EdgeCase cases[] = {
        {"right edge", {398, 100}, false, false, 2},
        {"right edge over a child", {398, 100}, true, false, 0},
        {"top left corner", {3, 3}, false, false, 5},
        {"top left corner, embedded", {3, 3}, false, true, 0},
        {"bottom right corner zone", {380, 290}, false, false, 10},
        {"middle", {200, 150}, false, false, 0},
    };
    for (const EdgeCase& c : cases) {
        MControl window(nullptr, "w");
        window.StoreSize({400, 300});
        window.SetFlag(MControlFlag::Embedded, c.embedded);
        if (c.overChild) {
            MControl* child = new MControl(&window, "child");
            child->SetPosition({390, 90});
            child->StoreSize({20, 20});
        }
        EXPECT_EQ(window.GetResizeEdges(c.point), c.edges) << c.what;
    }
}

struct CellCase {
    const char* what;
    int32_t ratio;
    uint8_t placement;
    int32_t width;
    int32_t x;
    int32_t placedWidth;
};

TEST(ControlGeometry, PlacingInTheCell10To109)
{
    // The cell spans x 10 to 109 and the border of 2 leaves 12 to 107, 96 wide: right gives 107 -
    // 30 + 1 = 78, centre gives 12 + (96 - 30) / 2 = 45, and 130 wide centres to 12 + (96 - 130) /
    // 2 = -5.
    const CellCase cases[] = {
        {"right,center", 0, 2, 30, 78, 30},   {"left,center", 0, 1, 30, 12, 30},
        {"center,center", 0, 0, 30, 45, 30},  {"ratio 100 fills", 100, 2, 30, 12, 96},
        {"too wide, centred", 0, 0, 130, -5, 130},
    };
    for (const CellCase& c : cases) {
        MControl control(nullptr, "c");
        control.SetLayoutRatio({c.ratio, 0});
        control.SetLayoutBorder({2, 0});
        control.SetLayoutPlacement(c.placement);
        control.StoreSize({c.width, 10});
        control.PlaceInCell({10, 0, 109, 49});
        EXPECT_EQ(control.GetPosition().x, c.x) << c.what;
        EXPECT_EQ(control.GetSize().x, c.placedWidth) << c.what;
    }
}

TEST(ControlGeometry, ACollapsedControlKeepsItsHeightInItsCell)
{
    MControl control(nullptr, "c");
    control.StoreSize({40, 80});
    control.SetCollapsedSize({0, 20});
    control.SetFlag(MControlFlag::Collapsed);
    control.SetLayoutRatio({0, 100});
    control.SetLayoutBorder({0, 3});
    // The cell spans y 10 to 59, so the border of 3 puts the top at 13; a vertical ratio of 100
    // would stretch the height to 44, yet the stored height stays 80 while GetCurrentSize reports
    // the collapsed 20.
    control.PlaceInCell({0, 10, 99, 59});
    EXPECT_EQ(control.GetSize().y, 80);
    EXPECT_EQ(control.GetPosition().y, 13);
    EXPECT_EQ(control.GetCurrentSize().y, 20);
}

TEST(ControlGeometry, BoundsInTheParentOfFreeAndLaidOutChildren)
{
    TestWindows test;
    Probe parent(nullptr, "p");
    parent.StoreSize({200, 200});
    // The client area starts at (4, 20); free children are offset by it, laid-out ones are not.
    parent.client = {4, 20, 199, 199};
    MControl* free = new MControl(&parent, "free");
    free->SetPosition({10, 10});
    free->StoreSize({5, 5});
    MControl* laidOut = new MControl(&parent, "laid out");
    laidOut->SetPosition({10, 10});
    laidOut->SetScrollOffset({0, -3});
    laidOut->StoreSize({5, 5});
    laidOut->SetFlag(MControlFlag::PlacedByLayout);
    parent.ComputeClientAreas();
    // (10, 10) plus the client origin (4, 20) gives (14, 30), and 5 pixels span to 18 and 34.
    EXPECT_EQ(free->GetBoundsInParent(), (MRectT<int>{14, 30, 18, 34}));
    // The scroll offset moves y from 10 to 7, and no client offset is added.
    EXPECT_EQ(laidOut->GetBoundsInParent(), (MRectT<int>{10, 7, 14, 11}));
}

// What of a child shows: its bounds cut to the parent's client area (the
// full one for a laid-out child, none for an overlay) and to the parent's
// visible part, in the child's own coordinates; the origin is in window
// coordinates, under a parent that is not at the window's corner.
TEST(ControlGeometry, PlacingGivesEachKindOfChildWhatItsParentShows)
{
    TestWindows test;
    Probe root(nullptr, "root");
    root.StoreSize({300, 300});
    Probe* parent = new Probe(&root, "parent");
    parent->SetPosition({30, 40});
    parent->StoreSize({200, 200});
    parent->client = {4, 20, 199, 199};
    struct Case {
        const char* what;
        MControlFlag flag;
        MVector2DT<int> position, scroll, size;
        MRectT<int> visible;
        MVector2DT<int> origin;
    };
    // Free row: position (190, -30) plus the client origin gives x 194 to 213 and y -10 to 29;
    // cutting to the client area leaves x 194 to 199 and y 20 to 29, which is (0, 30)-(5, 39) in
    // the child, and the origin is (30 + 194, 40 - 10).
    const Case cases[] = {
        {"free, over the client's top right", MControlFlag::Kept, {190, -30}, {0, 0}, {20, 40}, {0, 30, 5, 39},
         {224, 30}},
        {"laid out and scrolled, over the bottom left",
         MControlFlag::PlacedByLayout,
         {-5, 190},
         {0, -3},
         {20, 20},
         {9, 0, 19, 12},
         {25, 227}},
        {"overlay, over the parent's corner", MControlFlag::Overlay, {-5, -5}, {0, 0}, {10, 10}, {5, 5, 9, 9},
         {25, 35}},
    };
    // The root and then the parent are placed before any child, since a child's visible rectangle
    // is cut by its parent's.
    root.UpdatePlacement();
    parent->UpdatePlacement();
    ASSERT_EQ(parent->GetVisibleRect(), (MRectT<int>{0, 0, 199, 199}));
    for (const Case& c : cases) {
        MControl* child = new MControl(parent, c.what);
        if (c.flag != MControlFlag::Kept)
            child->SetFlag(c.flag);
        child->SetPosition(c.position);
        child->SetScrollOffset(c.scroll);
        child->StoreSize(c.size);
        child->UpdatePlacement();
        EXPECT_EQ(child->GetVisibleRect(), c.visible) << c.what;
        EXPECT_EQ(child->GetOrigin(), c.origin) << c.what;
        // Deleting the child keeps the parent with one child per row.
        delete child;
    }
}

struct MinimalCase {
    const char* what;
    MControlFlag childFlag;
    bool setFlag;
    MVector2DT<int> minimal;
};

TEST(ControlGeometry, FreeChildrenRaiseTheMinimalSize)
{
    TestWindows test;
    // The free child reaches x 50 + 30 = 80 and y 20 + 10 = 30; children placed by a layout or
    // overlaid do not count.
    const MinimalCase cases[] = {
        {"free child", MControlFlag::Kept, false, {80, 30}},
        {"child placed by layout", MControlFlag::PlacedByLayout, true, {0, 0}},
        {"overlay child", MControlFlag::Overlay, true, {0, 0}},
    };
    for (const MinimalCase& c : cases) {
        MControl parent(nullptr, "p");
        MControl* child = new MControl(&parent, "child");
        child->SetPosition({50, 20});
        child->StoreSize({30, 10});
        // For the free row the Kept flag is cleared rather than set, so the child carries no
        // placement flag.
        child->SetFlag(c.childFlag, c.setFlag);
        parent.ComputeMinimalSizes();
        EXPECT_EQ(parent.GetMinimalSize(), c.minimal) << c.what;
    }
}

TEST(ControlGeometry, MinimalClientSizeIsScaledByTheStyle)
{
    TestWindows test;
    // A minimal client width of 10 at scale 2 becomes 20.
    test.style.scale = 2;
    MControl control(nullptr, "c");
    control.SetMinimalClientSize({10, 0});
    control.ComputeMinimalSizes();
    EXPECT_EQ(control.GetMinimalSize(), (MVector2DT<int>{20, 0}));
}

TEST(ControlGeometry, AFixedWidthStaysAtTheMinimalWidth)
{
    TestWindows test;
    MControl root(nullptr, "root");
    Probe* control = new Probe(&root, "c");
    control->content = {40, 12};
    // The stored width 500 is expected to fall to the content width 40, and the height 5 to rise
    // to the content height 12.
    control->StoreSize({500, 5});
    control->SetFlag(MControlFlag::FixedWidth);
    root.ComputeMinimalSizes();
    EXPECT_EQ(control->GetSize(), (MVector2DT<int>{40, 12}));
}

TEST(ControlGeometry, AWindowTakesWhatItsLayoutsNeedAndKeepsMoreOnlyWhereItMayGrow)
{
    // Mode 0 leaves the child fixed with ratio 0; mode 3 adds resize bits and ratio 100 in both
    // directions.
    for (int32_t mode : {0, 3}) {
        TestWindows test;
        MControl window(nullptr, "w");
        window.InitAsWindow(nullptr, "", 0, {10, 40}, {100, 100}, false);
        auto* left = new MLayoutLeft(&window);
        Probe* child = new Probe(&window, "child");
        child->content = {300, 200};
        child->SetLayoutRatio({mode ? 100 : 0, mode ? 100 : 0});
        child->resizeMode = mode;
        left->AddControl(child);
        // The first preparation sets the 100 x 100 window to the child's content of 300 x 200.
        window.PrepareWindowForDisplay();
        EXPECT_EQ(window.GetSize(), (MVector2DT<int>{300, 200})) << "mode " << mode;
        window.StoreSize({500, 240});
        // Clearing MinimalSizesValid makes the next preparation measure again instead of keeping
        // the enlarged size.
        window.SetFlag(MControlFlag::MinimalSizesValid, false);
        window.PrepareWindowForDisplay();
        // A left band frees only the height, and only for a child that stretches.
        EXPECT_EQ(window.GetSize(), mode ? (MVector2DT<int>{300, 240}) : (MVector2DT<int>{300, 200}))
            << "mode " << mode;
        EXPECT_FALSE(window.HasFlag(MControlFlag::ResizableHorizontally));
        EXPECT_EQ(window.HasFlag(MControlFlag::ResizableVertically), mode != 0);
        // The child's visible rectangle ends one pixel before its width, so it is not clipped.
        EXPECT_EQ(child->GetVisibleRect().x2, child->GetSize().x - 1);
    }
}

struct ScreenCase {
    const char* what;
    MVector2DT<int> position;
    MVector2DT<int> size;
    MVector2DT<int> placed;
    MRectT<int> screenArea;
};

// Two screens side by side: 800 x 600 with a 20-pixel menu bar, and a
// second one of 800 x 600 at its right without one.
TEST(ControlGeometry, WindowsAreKeptInsideTheWorkAreaOfTheirScreen)
{
    // Past the right edge: the second screen's area ends at 1599 and 599, so the 200-pixel window
    // moves to 1599 - 200 + 1 = 1400 and 599 - 200 + 1 = 400; the screen is picked by the window's
    // position.
    const ScreenCase cases[] = {
        {"wider than the screen", {100, 100}, {1000, 300}, {0, 100}, {0, 20, 799, 599}},
        {"above the menu bar", {10, 0}, {200, 100}, {10, 20}, {0, 20, 799, 599}},
        {"past the right screen's edge", {1500, 500}, {200, 200}, {1400, 400}, {800, 0, 1599, 599}},
        {"inside the second screen", {900, 50}, {300, 100}, {900, 50}, {800, 0, 1599, 599}},
    };
    for (const ScreenCase& c : cases) {
        TestWindows test;
        test.system.GetDisplay().SetScreens(
            {{{0, 0, 799, 599}, {0, 20, 799, 599}}, {{800, 0, 1599, 599}, {800, 0, 1599, 599}}});
        MControl window(nullptr, "w");
        window.InitAsWindow(nullptr, "", 0, c.position, c.size, false);
        window.StoreSize(c.size);
        EXPECT_EQ(window.GetScreenArea(), c.screenArea) << c.what;
        window.MoveInsideScreen(c.position);
        EXPECT_EQ(window.GetPosition(), c.placed) << c.what;
        // The frame the platform holds must follow the moved position.
        EXPECT_EQ(test.system.GetFrame(&window).x1, c.placed.x) << c.what;
    }
}

TEST(ControlGeometry, AWindowIsCappedToItsWorkArea)
{
    TestWindows test;
    test.system.GetDisplay().SetScreens({{{0, 0, 799, 599}, {0, 20, 799, 599}}});
    MControl window(nullptr, "w");
    window.InitAsWindow(nullptr, "", 0, {0, 20}, {10, 10}, false);
    // 2000 is cut to the work area's 800, while 300 fits in its 580-pixel height.
    window.SetSize({2000, 300});
    EXPECT_EQ(window.GetSize(), (MVector2DT<int>{800, 300}));
}

TEST(ControlGeometry, TheDragRectangleKeepsTheMinimalSize)
{
    MControl window(nullptr, "w");
    window.SetPosition({100, 100});
    window.StoreSize({400, 300});
    window.SetMinimalSize({200, 150});
    window.BeginResize({390, 10}, 1 | 4); // left and top edges
    // The expected values fit the left and top edges going to the point plus the window position,
    // 450 and 110; a width of 50 would break the 200 minimum, so the left edge stops at 300 and
    // the right edge stays at 499, while the height 300 - 10 = 290 stays above 150.
    window.ComputeDragRect({350, 10});
    EXPECT_EQ(window.GetDragPoint(), (MVector2DT<int>{300, 110}));
    EXPECT_EQ(window.GetDragSize(), (MVector2DT<int>{200, 290}));
}

}  // namespace

namespace {

struct CollapseCase {
    const char* what;
    int32_t windowHeight; // before the panel opens
    int32_t opened;       // the window's height with the panel open
    bool grew;
    int32_t closedAgain;
};

// A window that keeps its size gives back on collapse only what opening the
// panel made it grow by.
TEST(ControlGeometry, CollapsingGivesBackWhatExpandingGrew)
{
    // The small window's height of 0 is raised to the collapsed 20, grows to 100 on opening and
    // returns to 20; at 300 the panel fits, nothing grows and nothing is given back.
    const CollapseCase cases[] = {
        {"small window grows", 0, 100, true, 20},
        {"large window does not", 300, 300, false, 300},
    };
    for (const CollapseCase& c : cases) {
        TestWindows test;
        // The style's collapsed size supplies the 20 pixels a collapsed panel is given.
        test.style.collapsedSize = {100, 20};
        MControl window(nullptr, "w");
        window.InitAsWindow(nullptr, "", 0, {10, 40}, {10, 10}, false);
        window.SetFlag(MControlFlag::KeepWindowSize);
        auto* stack = new MLayoutVertical(&window);
        MControl* panel = new MControl(&window, "panel");
        panel->StoreSize({100, 100});
        panel->SetLayoutRatio({0, 0});
        panel->SetFlag(MControlFlag::Collapsed);
        stack->AddControl(panel);
        window.StoreSize({10, c.windowHeight});
        window.PrepareWindowForDisplay();
        EXPECT_EQ(window.GetSize().y, std::max(20, c.windowHeight)) << c.what;
        panel->SetCollapsed(false);
        EXPECT_EQ(window.GetSize().y, c.opened) << c.what;
        EXPECT_EQ(panel->HasFlag(MControlFlag::WindowGrew), c.grew) << c.what;
        panel->SetCollapsed(true);
        EXPECT_EQ(window.GetSize().y, c.closedAgain) << c.what;
    }
}

}  // namespace

namespace {

// 12000 pixels of area that wrap to any width; counts the questions.
class Area : public MControl {
public:
    using MControl::MControl;
    int32_t questions = 0;
    void GetMinimalContentSize(int32_t& width, int32_t& height) override
    {
        width = 40;
        height = 300;
    }
    int32_t ComputePlasticControlSize(int32_t, int32_t length) override
    {
        ++questions;
        // Rounds up, so 12000 / 274 gives 44; a length of 0 or less divides by 1.
        return (12000 + length - 1) / (length > 0 ? length : 1);
    }
};

// Plastic adapt size probes four times between the content's shape and the
// screen's. Worked by hand for 12000 pixels on a 1600 x 900 screen
// (t = 16 / 9): A = (40, 300), B = (1500, 8); probes 274 -> (273, 44)
// replaces B, 306 -> (300, 40) replaces A, 74 -> (74, 163) replaces A,
// 184 -> (182, 66) replaces A; the result is B.
TEST(ControlGeometry, PlasticAdaptSizeProbesFourTimes)
{
    TestWindows test;
    test.system.GetDisplay().SetScreens({{{0, 0, 1599, 899}, {0, 0, 1599, 899}}});
    Area control(nullptr, "c");
    int32_t width = 0, height = 50;
    control.ComputePlasticAdaptSize(width, height);
    EXPECT_EQ(width, 273);
    EXPECT_EQ(height, 50);
    // The count expected: one probe, then two, then two for each of the four steps.
    EXPECT_EQ(control.questions, 1 + 2 + 4 * 2);
    // The Plastic flag is expected to be cleared after the size is computed.
    EXPECT_FALSE(control.HasFlag(MControlFlag::Plastic));
}

}  // namespace

namespace {

struct FitCase {
    const char* what;
    MVector2DT<int> position;
    MVector2DT<int> size;
    MRectT<int> frame;
};

// The work area (0, 20)-(799, 599).
TEST(ControlGeometry, FittingIntoTheScreenShiftsAndClips)
{
    // A frame past the right or bottom edge shifts back inside, one above or left shifts to (0,
    // 20), and one larger than the area is cut to 800 x 580.
    const FitCase cases[] = {
        {"inside", {100, 100}, {200, 100}, {100, 100, 299, 199}},
        {"past the right and bottom", {700, 550}, {200, 100}, {600, 500, 799, 599}},
        {"above and left", {-50, 0}, {200, 100}, {0, 20, 199, 119}},
        {"larger than the area", {100, 100}, {1000, 700}, {0, 20, 799, 599}},
    };
    for (const FitCase& c : cases) {
        TestWindows test;
        test.system.GetDisplay().SetScreens({{{0, 0, 799, 599}, {0, 20, 799, 599}}});
        MControl window(nullptr, "w");
        window.InitAsWindow(nullptr, "", 0, c.position, {10, 10}, false);
        window.StoreSize(c.size);
        window.FitToScreen();
        EXPECT_EQ(test.system.GetFrame(&window), c.frame) << c.what;
        // The stored size must agree with the frame the platform was given, counting both ends of
        // each span.
        EXPECT_EQ(window.GetSize(), (MVector2DT<int>{c.frame.x2 + 1 - c.frame.x1, c.frame.y2 + 1 - c.frame.y1}))
            << c.what;
    }
}

TEST(ControlGeometry, AWindowIsCentredOnItsFirstPreparationOnly)
{
    TestWindows test;
    test.system.GetDisplay().SetScreens({{{0, 0, 799, 599}, {0, 20, 799, 599}}});
    Probe window(nullptr, "w");
    window.content = {200, 100};
    window.InitAsWindow(nullptr, "", 0, {0, 0}, {10, 10}, false);
    window.PrepareWindowForDisplay();
    // Centred in the work area: (800 - 200) / 2 = 300 and 20 + (580 - 100) / 2 = 260.
    EXPECT_EQ(test.system.GetFrame(&window), (MRectT<int>{300, 260, 499, 359}));
    // After the first preparation the MoveToScreenCenter flag is gone, so a second preparation
    // keeps this position.
    window.MoveWindowTo({10, 30});
    window.PrepareWindowForDisplay();
    EXPECT_EQ(test.system.GetFrame(&window).x1, 10);
    EXPECT_FALSE(window.HasFlag(MControlFlag::MoveToScreenCenter));
}

}  // namespace
