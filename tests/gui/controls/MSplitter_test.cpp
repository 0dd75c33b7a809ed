// The splitter: sharing its area among columns and rows by weight, dragging
// a divider, its cursors, its saved sizes and its XML form.

#include <cstring>
#include <memory>

#include <gtest/gtest.h>

#include "gui/controls/MCellTable.h"
#include "gui/controls/MSplitter.h"
#include "gui/MControlXmlLoader.h"
#include "tests/io/XMLTestSupport.h"
#include "io/MXMLItem.h"
#include "tests/gui/controls/PanesTestSupport.h"

namespace {

using panes_test::PlaceAt;
using panes_test::ScriptedWindow;

// A 209 x 100 splitter of 2 x 1 cells holding two panes, dividers 5 pixels
// thick (gaps of 9 with the margins).
struct SplitterWindow : ScriptedWindow {
    MSplitter* splitter;
    MControl* left;
    MControl* right;

    // The default width of 209 leaves 200 for the columns once the 9-pixel gap is taken off; a
    // width of 309 leaves 300.
    explicit SplitterWindow(int32_t width = 209)
    {
        test.style.metrics[22] = 5;
        test.style.metrics[23] = 5;
        splitter = new MSplitter(&window, "splitter", false);
        PlaceAt(splitter, {0, 0}, {width, 100});
        left = new MControl(splitter, "left");
        right = new MControl(splitter, "right");
        // The grid is sized before its cells are filled. SetCellControl takes the column first, so
        // (1, 0) is the right-hand cell of the only row.
        splitter->SetGridSize(2, 1);
        splitter->SetCellControl(0, 0, left);
        splitter->SetCellControl(1, 0, right);
        Show();
    }
};

TEST(SplitterLayout, TwoEqualColumnsShareTheWidth)
{
    SplitterWindow w;
    // 209 less the 9-pixel gap leaves 200, which is shared evenly. The right pane therefore starts
    // at 100 + 9 = 109.
    EXPECT_EQ(w.splitter->GetColumn(0).size, 100);
    EXPECT_EQ(w.splitter->GetColumn(1).size, 100);
    EXPECT_EQ(w.left->GetPosition().x, 0);
    EXPECT_EQ(w.left->GetSize().x, 100);
    EXPECT_EQ(w.right->GetPosition().x, 109);
    EXPECT_EQ(w.right->GetSize().x, 100);
}

TEST(SplitterLayout, DistributionRespectsMinimaWhenTheSurplusCoversThem)
{
    // Each case gives its lines as two values and a stretch flag, then the length to share and the
    // sizes expected. In these cases a line's weight works out as the larger of its first two
    // values: 130:70 in "weights scale", 151:100 in the last two.
    struct Case {
        const char* what;
        std::vector<MSplitterLine> lines;
        double length;
        std::vector<double> sizes;
    };
    const Case cases[] = {
        {"equal weights", {{100, 1, true}, {100, 1, true}}, 200, {100, 100}},
        {"weights scale", {{130, 1, true}, {70, 1, true}}, 300, {195, 105}},
        {"a fixed line keeps its minimum", {{100, 40, false}, {100, 1, true}}, 200, {40, 160}},
        {"no stretchable line: even shares", {{100, 10, false}, {100, 10, false}, {100, 10, false}}, 100,
         {33, 33, 34}},
        // Weighed 151:100 over 200 the first gets 120.3, 30 (truncated) below
        // its minimum; the second's surplus of 78 covers that.
        {"repair takes the shortfall", {{100, 151, true}, {100, 1, true}}, 200, {151, 200 * 100 / 251.0 - 30}},
        {"no repair without enough surplus", {{100, 151, true}, {100, 100, true}}, 200,
         {200 * 151 / 251.0, 200 * 100 / 251.0}},
    };
    // Each case starts from fresh lines, so no case sees the sizes an earlier one wrote.
    for (const Case& c : cases) {
        MArray<MSplitterLine> lines;
        for (const MSplitterLine& line : c.lines)
            lines.Add(line);
        // Distribute writes each line's size in place. In "no stretchable line" 100 / 3 gives 33
        // to each whole line and the last takes the remaining 34. In "no repair" the second line's
        // own share of 79.7 is below its minimum of 100, so it has no surplus and both lines keep
        // their weighted shares.
        MSplitter::Distribute(lines, c.length);
        for (size_t i = 0; i < c.sizes.size(); ++i)
            EXPECT_NEAR(lines[int32_t(i)].size, c.sizes[i], 1e-9) << c.what << " " << i;
    }
}

TEST(SplitterLayout, APaneKeepsItsMinimalWidthWhenTheOtherCanGiveIt)
{
    SplitterWindow w;
    // A new minimum only takes effect at the next layout, so the window is prepared again before
    // the column is read.
    w.left->SetMinimalClientSize({150, 10});
    w.window.PrepareWindowForDisplay();
    // The column has to be at least one pixel wider than the pane's minimal client width of 150.
    EXPECT_GE(w.splitter->GetColumn(0).size, 151);
    EXPECT_GE(w.left->GetSize().x, 150);
}

TEST(SplitterDrag, DraggingTheDividerMovesSpaceBetweenTheNeighbours)
{
    SplitterWindow w;
    panes_test::ChangeCounter changes(w.splitter);
    // The divider's gap starts at x = 100; grab it 4 pixels in.
    w.Press(w.splitter, {104, 50});
    // Moving 30 pixels hands 30 from column 1 to column 0, giving 130 and 70. The right pane then
    // starts at 130 + 9 = 139.
    w.Move(w.splitter, {134, 50});
    w.Run();
    // The grabbed divider stays reported as index 0 while the button is still down.
    EXPECT_EQ(w.splitter->GetDraggedColumnDivider(), 0);
    EXPECT_EQ(w.splitter->GetColumn(0).size, 130);
    EXPECT_EQ(w.splitter->GetColumn(1).size, 70);
    EXPECT_EQ(w.right->GetPosition().x, 139);
    // Past the second column's minimum (its empty pane needs 1 + 1) the drag stops.
    w.Move(w.splitter, {400, 50});
    w.Release(w.splitter, {400, 50});
    w.Run();
    // Once clamped, the second column sits exactly at its minimum, and the two columns still add
    // up to the 200 that was shared.
    EXPECT_EQ(w.splitter->GetColumn(1).size, w.splitter->GetColumn(1).minimal);
    EXPECT_EQ(w.splitter->GetColumn(0).size + w.splitter->GetColumn(1).size, 200);
    // After the release, -1 means that no divider is being dragged.
    EXPECT_EQ(w.splitter->GetDraggedColumnDivider(), -1);
}

TEST(SplitterDrag, APressBesideTheDividersStartsNoDrag)
{
    SplitterWindow w;
    // x = 50 lies well inside the left pane, away from the gap at 100..108, so the press grabs
    // nothing and the move leaves the sizes alone.
    w.Press(w.splitter, {50, 50});
    w.Move(w.splitter, {80, 50});
    w.Run();
    EXPECT_EQ(w.splitter->GetDraggedColumnDivider(), -1);
    EXPECT_EQ(w.splitter->GetColumn(0).size, 100);
}

TEST(SplitterPainting, BarsSitInsideTheirMargins)
{
    SplitterWindow w;
    panes_test::StyleDrawing drawing({209, 100});
    // A white fill means that any pixel the paint leaves untouched reads red 255.
    drawing.bitmap.Fill({255, 255, 255, 255});
    MDrawerUsingStyle<MDrawerToMBitmap> drawer(w.splitter, &w.test.style);
    drawer.SetTarget(&drawing.bitmap);
    w.splitter->Paint(&drawer);
    // The gap 100..108 holds the 5-pixel bar 102..106.
    for (int32_t x : {101, 107})
        EXPECT_EQ(drawing.bitmap.GetPixel(x, 50).red, 255) << x;
    // The normal bar colour is taken here so that the dragged bar can be compared with it later.
    const uint8_t normal = drawing.bitmap.GetPixel(102, 50).red;
    EXPECT_LT(normal, 255);
    // The bottom row at x = 106 matches the normal colour, so the bar runs the full height at its
    // last column.
    EXPECT_EQ(drawing.bitmap.GetPixel(106, 99).red, normal);

    // A dragged bar is drawn stronger.
    w.Press(w.splitter, {104, 50});
    // Without a release the divider stays grabbed, so the next paint draws it as dragged.
    w.Run();
    drawing.bitmap.Fill({255, 255, 255, 255});
    w.splitter->Paint(&drawer);
    EXPECT_LT(drawing.bitmap.GetPixel(104, 50).red, normal);
}

TEST(SplitterCursor, DividersShowTheirCursors)
{
    // A plain window is used here because the shared fixture has a single row and so no row
    // divider. The divider metrics are set the same way as in the fixture.
    ScriptedWindow w;
    w.test.style.metrics[22] = 5;
    w.test.style.metrics[23] = 5;
    auto* splitter = new MSplitter(&w.window, "splitter", false);
    PlaceAt(splitter, {0, 0}, {209, 209});
    // A 2 x 2 grid with no cell controls puts the gaps at 100..108 both across and down.
    splitter->SetGridSize(2, 2);
    w.Show();
    struct Case {
        MVector2DT<int> point;
        int32_t cursor;
    };
    // A point inside a cell gives cursor 0.
    const Case cases[] = {
        {{104, 50}, 12},  // "arrowlr"
        {{50, 104}, 11},  // "arrowud"
        {{104, 104}, 10}, // "size" where they cross
        {{50, 50}, 0},
    };
    for (const Case& c : cases) {
        MCursor* custom = nullptr;
        EXPECT_EQ(splitter->HitTest(c.point, custom), c.cursor) << c.point.x << "," << c.point.y;
    }
}

TEST(SplitterState, SavedSizesComeBackInTheirProportion)
{
    // The saved item outlives the first window, so the state of a splitter that has been destroyed
    // is loaded into a new one.
    MXMLItem saved;
    {
        SplitterWindow w;
        w.Press(w.splitter, {104, 50});
        w.Move(w.splitter, {134, 50});
        w.Release(w.splitter, {134, 50});
        w.Run();
        EXPECT_TRUE(w.splitter->SaveState(saved));
    }
    // Each column and row size is written as its own attribute with twelve decimals.
    EXPECT_EQ(panes_test::Utf8(saved.GetAttribute("columns0", "")), "130.000000000000");
    EXPECT_EQ(panes_test::Utf8(saved.GetAttribute("columns1", "")), "70.000000000000");
    EXPECT_EQ(panes_test::Utf8(saved.GetAttribute("row0", "")), "100.000000000000");

    SplitterWindow wider(309);
    // Loaded into a 300-pixel share, the saved 130:70 acts as a proportion: 300 × 130 / 200 = 195
    // and 300 × 70 / 200 = 105. The sizes are only applied at the next layout.
    wider.splitter->LoadState(saved);
    wider.window.PrepareWindowForDisplay();
    EXPECT_NEAR(wider.splitter->GetColumn(0).size, 195, 1e-9);
    EXPECT_NEAR(wider.splitter->GetColumn(1).size, 105, 1e-9);
}

TEST(SplitterXml, ChildrenFillTheCellsRowByRow)
{
    struct Case {
        const char* xml;
        int32_t columns, rows;
        const char* thirdCell; // the id in cell (0, 1), or null
    };
    const Case cases[] = {
        {"<splitter columns=\"2\"><panesprobe id=\"a\"/><panesprobe id=\"b\"/><panesprobe id=\"c\"/></splitter>", 2, 1, nullptr},
        {"<splitter columns=\"2\" rows=\"2\"><panesprobe id=\"a\"/><panesprobe id=\"b\"/><panesprobe id=\"c\"/></splitter>", 2, 2,
         "c"},
        {"<splitter><panesprobe id=\"a\"/></splitter>", 1, 1, nullptr},
    };
    for (const Case& c : cases) {
        // Each case gets its own test windows and its own root.
        gui_test::TestWindows test;
        MControl::MXmlLoader& loader = MControl::MXmlLoader::Get();
        // The loader comes from Get and keeps its registrations across cases, so "panesprobe" is
        // registered only when FindCreator does not already know it.
        if (!loader.FindCreator("panesprobe"))
            loader.RegisterControl("panesprobe", MMakeControl<MControl>);
        MXMLItem document;
        ASSERT_TRUE(LoadText(document, c.xml));
        MControl root(nullptr, "root");
        MSplitter splitter(&root, "s", false);
        // Children fill cells across each row first. With 2 columns and the default single row,
        // "c" gets no cell. With 2 rows it lands in column 0 of row 1. With no columns attribute
        // the grid is 1 x 1.
        splitter.LoadFromXml(document);
        EXPECT_EQ(splitter.GetColumnCount(), c.columns) << c.xml;
        EXPECT_EQ(splitter.GetRowCount(), c.rows) << c.xml;
        EXPECT_EQ(splitter.GetControlType(), 1) << c.xml;
        // A null thirdCell skips the cell check.
        if (c.thirdCell) {
            ASSERT_NE(splitter.GetCellControl(0, 1), nullptr);
            EXPECT_EQ(panes_test::Utf8(splitter.GetCellControl(0, 1)->GetId()), c.thirdCell);
        }
    }
}

TEST(SplitterXml, TheElementMakesASplitterWithoutBackground)
{
    gui_test::TestWindows test;
    MXMLItem element;
    ASSERT_TRUE(LoadText(element, "<root><splitter columns=\"3\" background=\"1\"/><splitter/></root>"));
    MControl root(nullptr, "root");
    MControl::LoadChildrenFromXml(&root, element, false);
    ASSERT_EQ(root.GetChildCount(), 2);
    auto* first = dynamic_cast<MSplitter*>(root.GetChild(0));
    auto* second = dynamic_cast<MSplitter*>(root.GetChild(1));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // background="1" gives control type 4, the "control" type. Without it the type is 1, the
    // "nobackground" type, and an element with no attributes makes a 1 x 1 grid.
    EXPECT_EQ(first->GetColumnCount(), 3);
    EXPECT_EQ(first->GetControlType(), 4) << "\"control\"";
    EXPECT_EQ(second->GetControlType(), 1) << "\"nobackground\"";
    EXPECT_EQ(second->GetColumnCount(), 1);
    EXPECT_EQ(second->GetRowCount(), 1);
}

TEST(SplitterCells, ResizingKeepsTheCellsThatRemain)
{
    // A table of plain pointers, whose new cells read as null.
    MCellTable<bool*> table;
    bool values[4] = {};
    table.Resize({2, 2}, false);
    table.At(1, 1) = &values[3];
    table.At(0, 0) = &values[0];
    // Going to 3 x 1 keeps (0, 0), drops row 1 and with it (1, 1), and adds column 2 as a new null
    // cell.
    table.Resize({3, 1}, false);
    EXPECT_EQ(table.GetSize(), (MVector2DT<int>{3, 1}));
    EXPECT_EQ(table.At(0, 0), &values[0]);
    EXPECT_EQ(table.At(2, 0), nullptr);
    // A row that was dropped comes back empty rather than with its old pointer.
    table.Resize({2, 2}, false);
    EXPECT_EQ(table.At(1, 1), nullptr) << "a row that came back is new";
    // A negative width is taken as 0, while the height of 3 is applied.
    table.Resize({-1, 3}, false);
    EXPECT_EQ(table.GetSize(), (MVector2DT<int>{0, 3}));

    MCellTable<MSplitterCell> cells;
    // A new splitter cell starts expanded and holds no control.
    cells.Resize({1, 1}, false);
    EXPECT_TRUE(cells.At(0, 0).expanded);
    EXPECT_EQ(cells.At(0, 0).control, nullptr);
}

} // namespace
