/*
 * Checks how MLayoutGrid places controls: cells fill row by row, a horizontal span takes cells
 * from later controls, ratio columns and vertical fill share free space, hidden rows cost neither
 * height nor spacing, grouped columns share a width, XML column counts are clamped, and shrinking
 * the grid releases controls. Each test builds TestWindows first, then an owner holding a grid,
 * and adds cells through Cell in fill order. Arrange takes an inclusive rectangle, so {0, 0, 199,
 * 99} is 200 wide, and returns the part left below the rows.
 */
#include <gtest/gtest.h>

#include "core/MException.h"
#include "gui/MControl.h"
#include "gui/MLayoutGrid.h"
#include "io/MXMLItem.h"
#include "tests/support/gui/TestWindows.h"

namespace {

using gui_test::TestWindows;

// The stored size is the cell's wanted size; a nonzero ratio lets it stretch on that axis, and
// AddControl puts it in the next free cell.
MControl* Cell(MControl& owner, MLayoutGrid& grid, MVector2DT<int> size, MVector2DT<int> ratio)
{
    MControl* control = new MControl(&owner, "");
    control->StoreSize(size);
    control->SetLayoutRatio(ratio);
    grid.AddControl(control);
    return control;
}

TEST(GridLayout, ControlsFillTheCellsRowByRow)
{
    TestWindows test;
    MControl owner(nullptr, "owner");
    MLayoutGrid* grid = new MLayoutGrid(&owner, 2, 0);
    MControl* controls[5];
    for (MControl*& control : controls)
        control = Cell(owner, *grid, {10, 10}, {0, 0});
    // Five controls in two columns need three rows; the fifth sits at column 0 of row 2, and
    // column 1 stays empty until a sixth fills it without adding a row.
    EXPECT_EQ(grid->GetRows(), 3);
    EXPECT_EQ(grid->GetCell(0, 2), controls[4]);
    EXPECT_EQ(grid->GetCell(1, 2), nullptr);
    MControl* sixth = Cell(owner, *grid, {10, 10}, {0, 0});
    EXPECT_EQ(grid->GetCell(1, 2), sixth);
    EXPECT_EQ(grid->GetRows(), 3);
}

TEST(GridLayout, AHorizontalSpanTakesCellsFromTheNextControls)
{
    TestWindows test;
    MControl owner(nullptr, "owner");
    MLayoutGrid* grid = new MLayoutGrid(&owner, 3, 0);
    MControl* wide = Cell(owner, *grid, {10, 10}, {0, 0});
    MXMLItem element;
    element.SetAttribute("hspan", "2");
    // hspan 2 makes the first control cover columns 0 and 1, so the next control lands in column 2
    // and the grid keeps one row.
    grid->LoadControlPlacement(wide, element);
    MControl* next = Cell(owner, *grid, {10, 10}, {0, 0});
    EXPECT_EQ(wide->GetColumnSpan(), 2);
    EXPECT_EQ(grid->GetCell(2, 0), next);
    EXPECT_EQ(grid->GetRows(), 1);
}

TEST(GridLayout, ARatioColumnTakesTheFreeWidth)
{
    TestWindows test; // spacing 4 between columns
    MControl owner(nullptr, "owner");
    MLayoutGrid* grid = new MLayoutGrid(&owner, 2, 0);
    Cell(owner, *grid, {60, 20}, {0, 0});
    MControl* stretching = Cell(owner, *grid, {10, 20}, {1, 0});
    // Width 200 less column 0's 60 and the spacing 4 leaves 136 for the stretching column, which
    // starts at 60 + 4 = 64; the rest begins below the 20 high row plus spacing, at 24.
    const MRectT<int> rest = grid->Arrange(&owner, {0, 0, 199, 99});
    EXPECT_EQ(grid->GetColumnWidth(1), 136);
    EXPECT_EQ(stretching->GetPosition().x, 64);
    EXPECT_EQ(stretching->GetSize().x, 136);
    EXPECT_EQ(rest, (MRectT<int>{0, 24, 199, 99}));
}

struct FillCase {
    const char* what;
    int32_t rowSpace;
    int32_t height;
    int32_t first, second;
};

TEST(GridLayout, VerticalFillSharesTheHeightByRowRatio)
{
    // Both rows have vertical ratio 1, so 101 splits into 50 and 51 with the odd pixel in the
    // second row; with spacing 4, a 105 high area leaves the same 101 to split.
    const FillCase cases[] = {{"101 without spacing", 0, 101, 50, 51}, {"105 with spacing 4", 4, 105, 50, 51}};
    for (const FillCase& c : cases) {
        TestWindows test;
        test.style.metrics[4] = c.rowSpace;
        MControl owner(nullptr, "owner");
        MLayoutGrid* grid = new MLayoutGrid(&owner, 1, 0);
        grid->SetVerticalFill(true);
        MControl* top = Cell(owner, *grid, {10, 10}, {100, 1});
        MControl* bottom = Cell(owner, *grid, {10, 10}, {100, 1});
        grid->Arrange(&owner, {0, 0, 49, c.height - 1});
        EXPECT_EQ(grid->GetRow(0).height, c.first) << c.what;
        EXPECT_EQ(grid->GetRow(1).height, c.second) << c.what;
        EXPECT_EQ(top->GetSize().y, c.first) << c.what;
        EXPECT_EQ(bottom->GetPosition().y, c.first + c.rowSpace) << c.what;
    }
}

TEST(GridLayout, HiddenRowsTakeNoSpaceNorSpacing)
{
    TestWindows test;
    MControl owner(nullptr, "owner");
    MLayoutGrid* grid = new MLayoutGrid(&owner, 1, 0);
    Cell(owner, *grid, {10, 12}, {0, 0});
    Cell(owner, *grid, {10, 30}, {0, 0})->SetFlag(MControlFlag::Visible, false);
    MControl* last = Cell(owner, *grid, {10, 8}, {0, 0});
    const MRectT<int> rest = grid->Arrange(&owner, {0, 0, 99, 99});
    // The hidden middle row gets height 0 and adds no spacing: the last row starts at 12 + 4, and
    // the rest at 12 + 4 + 8 + 4 = 28.
    EXPECT_EQ(grid->GetRow(1).height, 0);
    EXPECT_EQ(last->GetPosition().y, 12 + 4);
    EXPECT_EQ(rest.y1, 12 + 4 + 8 + 4);
}

TEST(GridLayout, GroupedColumnsBecomeFixedAtTheWidestWhenOneDoesNotStretch)
{
    TestWindows test;
    MControl owner(nullptr, "owner");
    MLayoutGrid* grid = new MLayoutGrid(&owner, 4, 0);
    grid->SetColumnGroup(2);
    Cell(owner, *grid, {60, 10}, {0, 0});
    Cell(owner, *grid, {40, 10}, {1, 0}); // stretches
    Cell(owner, *grid, {60, 10}, {0, 0});
    Cell(owner, *grid, {80, 10}, {0, 0}); // fixed
    // Column 1 alone would stretch over the 500 wide area, but column 3 is fixed, so both checked
    // columns take the widest stored width, 80.
    grid->Arrange(&owner, {0, 0, 499, 99});
    EXPECT_EQ(grid->GetColumnWidth(1), 80);
    EXPECT_EQ(grid->GetColumnWidth(3), 80);
}

struct ColumnsCase {
    const char* columns;
    int32_t kept;
};

// A column count from XML never overruns the 32 cells of a row.
TEST(GridLayout, TheColumnCountIsKeptWithinTheRowRecord)
{
    // Counts above 32 are cut to 32, and counts below 1 are raised to 1.
    const ColumnsCase cases[] = {{"40", 32}, {"32", 32}, {"5", 5}, {"0", 1}, {"-7", 1}};
    for (const ColumnsCase& c : cases) {
        TestWindows test;
        MControl owner(nullptr, "owner");
        MLayoutGrid* grid = new MLayoutGrid(&owner, 1, 0);
        MXMLItem element;
        element.SetAttribute("columns", c.columns);
        grid->LoadFromXml(element);
        EXPECT_EQ(grid->GetColumns(), c.kept) << c.columns;
        for (int32_t i = 0; i < 40; ++i)
            Cell(owner, *grid, {5, 5}, {0, 0});
        // Rows are the ceiling of 40 controls over the kept count: 2 for 32 columns, 8 for 5, 40
        // for 1.
        EXPECT_EQ(grid->GetRows(), (40 + c.kept - 1) / c.kept) << c.columns;
        grid->Arrange(&owner, {0, 0, 999, 999});
    }
}

TEST(GridLayout, DroppedColumnsAndEmptiedRowsLetTheirControlsGo)
{
    TestWindows test;
    MControl owner(nullptr, "owner");
    MLayoutGrid* grid = new MLayoutGrid(&owner, 3, 0);
    MControl* a = Cell(owner, *grid, {5, 5}, {0, 0});
    MControl* b = Cell(owner, *grid, {5, 5}, {0, 0});
    MControl* c = Cell(owner, *grid, {5, 5}, {0, 0});
    MControl* d = Cell(owner, *grid, {5, 5}, {0, 0});
    // With three columns, a, b and c fill row 0 and d starts row 1; dropping column 2 releases c
    // from the layout and clears its placed flag, while b stays in column 1.
    grid->SetColumns(2);
    EXPECT_EQ(c->GetOwningLayout(), nullptr);
    EXPECT_FALSE(c->HasFlag(MControlFlag::PlacedByLayout));
    EXPECT_EQ(grid->GetCell(1, 0), b);
    grid->RemoveControl(d);
    EXPECT_EQ(grid->GetRows(), 1);
    EXPECT_EQ(a->GetOwningLayout(), grid);
    // Column 2 no longer exists and row 1 went with d, so both placements throw and d stays
    // without a layout.
    EXPECT_THROW(grid->SetCell(2, 0, d), MException);
    EXPECT_THROW(grid->SetCell(0, 1, d), MException);
    EXPECT_EQ(d->GetOwningLayout(), nullptr);
}

}  // namespace
