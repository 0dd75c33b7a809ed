// The check grid: cells switched by clicks and drags, exclusivity, toggle
// mode, the active range, labels and linked grids.

#include <gtest/gtest.h>

#include "gui/controls/MCheckGrid.h"
#include "io/MXMLItem.h"
#include "tests/gui/controls/PanesTestSupport.h"

namespace {

using panes_test::PlaceAt;
using panes_test::ScriptedWindow;

// An 8 x 6 grid 160 x 120 pixels without labels: cells of 20 x 20, every
// cell bound to a bool of the test.
struct GridWindow : ScriptedWindow, MEventTarget {
    MCheckGrid* grid;
    // The array is indexed row first, values[row][column], while Cell takes (column, row).
    bool values[6][8] = {};
    int32_t changes = 0;

    explicit GridWindow(uint8_t flags = MCheckGrid::kAllowOff | MCheckGrid::kSquareMarks)
    {
        grid = new MCheckGrid(&window, "grid", {8, 6}, true);
        grid->SetGridFlags(flags);
        for (int32_t row = 0; row < 6; ++row)
            for (int32_t column = 0; column < 8; ++column)
                grid->Cell(column, row) = &values[row][column];
        // The grid is placed at 161 x 121. The geometry test shows that x 160 and y 120 fall
        // outside the cells.
        PlaceAt(grid, {0, 0}, {161, 121});
        grid->OnChange.AddHandler(this, &GridWindow::Changed);
        Show();
    }
    void Changed(MOnNotifyParams*) { ++changes; }
    // For example, cell (3, 2) has its centre at (70, 50).
    MVector2DT<int> CellCentre(int32_t column, int32_t row) { return {column * 20 + 10, row * 20 + 10}; }
    // Counts the cells that are on among all 48.
    int32_t OnCount()
    {
        int32_t count = 0;
        for (auto& row : values)
            for (bool value : row)
                count += value;
        return count;
    }
};

struct GridCase {
    const char* what;
    uint8_t flags;
    // Button 0 is the left button and 1 the right, as the case names show.
    int32_t button;
    uint8_t modifiers;
    bool before;
    bool after;
    int32_t changes;
};

TEST(CheckGridInput, ClicksSwitchCells)
{
    constexpr uint8_t plain = MCheckGrid::kAllowOff | MCheckGrid::kSquareMarks;
    // Without kAllowOff a right press changes nothing and fires nothing. In toggle mode the cell
    // flips whichever button is pressed.
    const GridCase cases[] = {
        {"left press switches on", plain, 0, 0, false, true, 1},
        {"right press switches off", plain, 1, 0, true, false, 1},
        {"command and left switches off", plain, 0, kModCommand, true, false, 1},
        {"without allow off a right press does nothing", MCheckGrid::kSquareMarks, 1, 0, true, true, 0},
        {"toggle mode toggles on a right press", plain | MCheckGrid::kToggle, 1, 0, false, true, 1},
        {"toggle mode toggles off on a left press", plain | MCheckGrid::kToggle, 0, 0, true, false, 1},
    };
    for (const GridCase& c : cases) {
        GridWindow w(c.flags);
        // Cell (3, 2) lives at values[2][3].
        w.values[2][3] = c.before;
        w.Click(w.grid, w.CellCentre(3, 2), c.button, c.modifiers);
        w.Run();
        EXPECT_EQ(w.values[2][3], c.after) << c.what;
        EXPECT_EQ(w.changes, c.changes) << c.what;
    }
}

TEST(CheckGridInput, DraggingPaintsCellsUnlessToggling)
{
    struct Case {
        uint8_t flags;
        int32_t on;
    };
    // The drag runs from column 1 to column 4 in row 1. Painting mode switches on all four cells
    // it crosses, while toggle mode flips only the pressed cell.
    const Case cases[] = {{MCheckGrid::kAllowOff | MCheckGrid::kSquareMarks, 4},
                          {MCheckGrid::kAllowOff | MCheckGrid::kToggle, 1}};
    for (const Case& c : cases) {
        GridWindow w(c.flags);
        w.Press(w.grid, w.CellCentre(1, 1));
        for (int32_t column = 2; column <= 4; ++column)
            w.Move(w.grid, w.CellCentre(column, 1));
        w.Release(w.grid, w.CellCentre(4, 1));
        w.Run();
        EXPECT_EQ(w.OnCount(), c.on) << int(c.flags);
    }
}

TEST(CheckGridInput, ExclusivityClearsTheLineFirst)
{
    struct Case {
        uint8_t flags;
        int32_t left; // cells on after switching on (3, 5) with every cell on before
    };
    // Every cell is on before switching (3, 5). One per column clears the other 5 cells of column
    // 3, leaving 43 on. One per row clears the other 7 cells of row 5, leaving 41. With both
    // flags, the new cell must be the only one left on.
    const Case cases[] = {
        {MCheckGrid::kAllowOff | MCheckGrid::kOnePerColumn, 48 - 5},
        {MCheckGrid::kAllowOff | MCheckGrid::kOnePerRow, 48 - 7},
        {MCheckGrid::kAllowOff | MCheckGrid::kOnePerRow | MCheckGrid::kOnePerColumn, 1},
    };
    for (const Case& c : cases) {
        GridWindow w(c.flags);
        for (auto& row : w.values)
            for (bool& value : row)
                value = true;
        w.grid->SetCell({3, 5}, true);
        EXPECT_EQ(w.OnCount(), c.left) << int(c.flags);
        EXPECT_TRUE(w.values[5][3]);
        // SetCell fires OnChange at once, without Run.
        EXPECT_EQ(w.changes, 1) << "OnChange runs at once";
    }
}

TEST(CheckGridInput, AnUnboundCellChangesNothingButFiresOnChange)
{
    GridWindow w;
    // A cell with no bound bool: the click changes no value but OnChange still fires once.
    w.grid->Cell(0, 0) = nullptr;
    w.Click(w.grid, w.CellCentre(0, 0));
    w.Run();
    EXPECT_EQ(w.OnCount(), 0);
    EXPECT_EQ(w.changes, 1);
}

TEST(CheckGridGeometry, CellsUnderPointsAndTheActiveRange)
{
    GridWindow w;
    struct Case {
        MVector2DT<int> point, cell;
    };
    // Cells are 20 pixels wide, so pixel 19 still belongs to cell 0 and pixel 20 starts cell 1. A
    // point past the grid gives {-1, -1}.
    const Case cases[] = {
        {{0, 0}, {0, 0}},    {{19, 19}, {0, 0}}, {{20, 20}, {1, 1}},     {{159, 119}, {7, 5}},
        {{160, 50}, {-1, -1}}, // the very right edge lies outside the last column
        {{50, 120}, {-1, -1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(w.grid->CellAt(c.point), c.cell) << c.point.x << "," << c.point.y;
    // With the active range set, point (10, 30) falls in column 0, which is outside the range and
    // gives {-1, -1}. Point (50, 30) maps to (2, 1), which is inside.
    w.grid->GetActiveRange() = {2, 1, 5, 3};
    EXPECT_EQ(w.grid->CellAt({10, 30}), (MVector2DT<int>{-1, -1}));
    EXPECT_EQ(w.grid->CellAt({50, 30}), (MVector2DT<int>{2, 1}));
    MCursor* custom = nullptr;
    EXPECT_EQ(w.grid->HitTest({50, 30}, custom), 4);
    // Cell (0, 0) lies outside the active range, so the click must fire nothing.
    w.Click(w.grid, w.CellCentre(0, 0));
    w.Run();
    EXPECT_EQ(w.changes, 0) << "cells outside the active range ignore the mouse";
}

TEST(CheckGridMeasure, LabelsAndLinkedGridsSetTheSizes)
{
    GridWindow w;
    panes_test::StyleDrawing drawing;
    int32_t width = 0, height = 0;
    w.grid->GetMinimalContentSize(width, height);
    // With no labels, the minimal size is 14 pixels per cell: 112 x 84 for an 8 x 6 grid.
    EXPECT_EQ(width, 8 * (10 + 4));
    EXPECT_EQ(height, 6 * (10 + 4));

    w.grid->GetRowLabels()[2] = "Kick";
    w.grid->Measure();
    EXPECT_GT(w.grid->GetRowLabelWidth(), 4);
    auto* other = new MCheckGrid(&w.window, "other", {8, 2}, true);
    other->GetRowLabels()[0] = "A much longer label";
    other->Measure();
    EXPECT_GT(other->GetRowLabelWidth(), w.grid->GetRowLabelWidth());
    // The two grids are linked into a ring. The shared sizes then take the wider label width,
    // which belongs to the other grid.
    w.grid->SetNextLinked(other);
    other->SetNextLinked(w.grid);
    EXPECT_EQ(w.grid->GetLinkedSizes().x, other->GetRowLabelWidth());
    w.grid->GetMinimalContentSize(width, height);
    // The minimal width adds that shared label width to the 8 x 14 cells.
    EXPECT_EQ(width, 8 * 14 + other->GetRowLabelWidth());

    // Without square marks the measured sizes are odd.
    GridWindow round(MCheckGrid::kAllowOff);
    round.grid->Measure();
    EXPECT_EQ(round.grid->GetColumnWidth(), 11);
    EXPECT_EQ(round.grid->GetRowHeight(), 11);
}

TEST(CheckGridPainting, OnCellsShowMarks)
{
    GridWindow w;
    w.values[1][1] = true;
    panes_test::StyleDrawing drawing({161, 121});
    drawing.bitmap.Fill({255, 255, 255, 255});
    MDrawerUsingStyle<MDrawerToMBitmap> drawer(w.grid, &w.test.style);
    drawer.SetTarget(&drawing.bitmap);
    w.grid->Paint(&drawer);
    // Pixel (30, 30) lies in the on cell (1, 1), which spans pixels 20..39. Pixel (50, 50) lies in
    // cell (2, 2), which is off.
    EXPECT_LT(drawing.bitmap.GetPixel(30, 30).red, 100) << "a filled square";
    EXPECT_GT(drawing.bitmap.GetPixel(50, 50).red, 150) << "an empty cell";
}

TEST(CheckGridHelp, ThreeUsageItems)
{
    GridWindow w;
    MXMLItem doc;
    w.grid->GenerateDoc(&doc);
    // The generated help carries the control name and exactly three sub-items.
    EXPECT_EQ(panes_test::Utf8(doc.GetAttribute("controlname", "")), "Check grid");
    EXPECT_EQ(doc.GetSubItemCount(), 3);
}

} // namespace

namespace {

// The same grid bound to a matrix of bytes, row after row.
struct ByteGridWindow : ScriptedWindow {
    MCheckGrid* grid;
    // The bytes are row-major: cell (column, row) is at row * 8 + column.
    uint8_t bytes[6 * 8] = {};

    explicit ByteGridWindow(uint8_t flags)
    {
        grid = new MCheckGrid(&window, "grid", {8, 6}, true);
        grid->SetGridFlags(flags);
        grid->BindBytes(bytes);
        PlaceAt(grid, {0, 0}, {161, 121});
        Show();
    }
};

TEST(CheckGridBytes, ClicksWriteOneOrZeroIntoTheBoundBytes)
{
    constexpr uint8_t plain = MCheckGrid::kAllowOff | MCheckGrid::kSquareMarks;
    struct Case {
        const char* what;
        uint8_t flags;
        int32_t button;
        uint8_t before; // byte of (3, 2); its column's other rows hold 1
        uint8_t after;
        uint8_t others;
    };
    // Any non-zero byte reads as on, yet writes are always 1 or 0. One per column zeroes the other
    // bytes of column 3, which the loop below sets to 1 beforehand.
    const Case cases[] = {
        {"left press writes 1", plain, 0, 0, 1, 1},
        {"a byte of 7 reads as on and a right press writes 0", plain, 1, 7, 0, 1},
        {"one per column clears the column's other bytes", plain | MCheckGrid::kOnePerColumn, 0, 0, 1, 0},
        {"toggle flips a set byte to 0", plain | MCheckGrid::kToggle, 0, 1, 0, 1},
    };
    for (const Case& c : cases) {
        ByteGridWindow w(c.flags);
        for (int32_t row = 0; row < 6; ++row)
            w.bytes[row * 8 + 3] = 1;
        w.bytes[2 * 8 + 3] = c.before;
        EXPECT_EQ(w.grid->IsCellOn(3, 2), c.before != 0) << c.what;
        w.Click(w.grid, {3 * 20 + 10, 2 * 20 + 10}, c.button);
        w.Run();
        EXPECT_EQ(w.bytes[2 * 8 + 3], c.after) << c.what;
        EXPECT_EQ(w.bytes[0 * 8 + 3], c.others) << c.what;
        EXPECT_EQ(w.bytes[2 * 8 + 4], 0) << c.what << ": the next column stays";
    }
}

TEST(CheckGridBytes, OneHighlightedColumnMovesWithoutGrowingTheList)
{
    ByteGridWindow w(MCheckGrid::kAllowOff);
    // Moving to the same column twice keeps a single entry. A negative column empties the list,
    // and 0 brings back one entry.
    const int32_t moves[] = {2, 2, 5, -1, 0};
    for (int32_t column : moves) {
        w.grid->MoveHighlightedColumn(column);
        if (column < 0) {
            EXPECT_EQ(w.grid->GetHighlightedColumns().GetCount(), 0);
            continue;
        }
        ASSERT_EQ(w.grid->GetHighlightedColumns().GetCount(), 1);
        EXPECT_EQ(w.grid->GetHighlightedColumns()[0], column);
    }
    // Column 2 spans x 40..60, and row 1 starts at y 20, matching the 20-pixel cells.
    EXPECT_EQ(w.grid->ColumnRect(2).x1, 40);
    EXPECT_EQ(w.grid->ColumnRect(2).x2, 60);
    EXPECT_EQ(w.grid->CellRect(2, 1).y1, 20);
}

}  // namespace
