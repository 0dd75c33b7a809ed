// List-box rows and columns: the page of fixed-height grids and newspaper
// columns, the scroll range, first-visible alignment, hit tests and item
// rectangles, and the sizes that must never reach a division as 0.

#include <gtest/gtest.h>

#include "gui/controls/MScrollBar.h"
#include "io/MXMLItem.h"
#include "tests/gui/lists/ListBoxWindow.h"
#include "tests/io/XMLTestSupport.h"

namespace {

using lists_test::ListWindow;

TEST(ListBoxLayout, FixedRowsFillThePage)
{
    struct Case {
        const char* what;
        MVector2DT<int> size;
        int32_t columns, items;
        int32_t visibleRows, fullPage, page, scrollMaximum, scrollPage;
    };
    const Case cases[] = {
        {"50 px of 20 px rows", {100, 50}, 1, 10, 2, 2, 3, 9, 2},
        {"an exact fit has no partial row", {100, 60}, 1, 10, 3, 3, 3, 9, 3},
        {"three columns cover whole rows", {100, 50}, 3, 10, 2, 6, 9, 12, 6},
        {"a client lower than one row", {100, 15}, 1, 10, 0, 0, 1, 9, 0},
    };
    for (const Case& c : cases) {
        ListWindow lw(c.size, 20, c.items);
        lw.list->SetColumnCount(c.columns);
        lw.Show();
        EXPECT_EQ(lw.list->GetVisibleRows(), c.visibleRows) << c.what;
        EXPECT_EQ(lw.list->GetFullPageCount(), c.fullPage) << c.what;
        EXPECT_EQ(lw.list->GetPageCount(), c.page) << c.what;
        EXPECT_EQ(lw.list->GetScrollBar()->GetMaximum(), c.scrollMaximum) << c.what;
        EXPECT_EQ(lw.list->GetScrollBar()->GetPageSize(), c.scrollPage) << c.what;
    }
}

// A new row height lays a shown list out again at once: no later layout
// pass is needed for the page and the scroll range to follow.
TEST(ListBoxLayout, ANewRowHeightRelaysAShownListAtOnce)
{
    ListWindow lw({100, 100}, 20, 10);
    lw.Show();
    lw.w.window.Show(); // as a window's owner shows it
    ASSERT_EQ(lw.list->GetVisibleRows(), 5);
    lw.list->SetItemHeight(25);
    EXPECT_EQ(lw.list->GetVisibleRows(), 4);
    EXPECT_EQ(lw.list->GetScrollBar()->GetPageSize(), 4);
    lw.list->SetItemHeight(50);
    EXPECT_EQ(lw.list->GetVisibleRows(), 2);
    EXPECT_EQ(lw.list->GetScrollBar()->GetPageSize(), 2);
}

TEST(ListBoxLayout, FirstVisibleAlignsToRowsAndStaysInTheList)
{
    struct Case {
        const char* what;
        int32_t columns, wanted, first;
    };
    // Ten items of 20 px in 50 px: a full page of 2 rows.
    const Case cases[] = {
        {"three columns: index 4 starts row 3", 3, 4, 3},
        {"three columns: past the end keeps the last full page", 3, 9, 6},
        {"one column: the last full page", 1, 9, 8},
        {"one column: negative", 1, -3, 0},
        {"one column: inside", 1, 5, 5},
    };
    for (const Case& c : cases) {
        ListWindow lw({100, 50});
        lw.list->SetColumnCount(c.columns);
        lw.Show();
        lw.list->SetFirstVisible(c.wanted);
        EXPECT_EQ(lw.list->GetFirstVisible(), c.first) << c.what;
        EXPECT_EQ(lw.list->GetScrollBar()->GetPosition(), c.first) << c.what;
    }
}

TEST(ListBoxLayout, EnsureVisibleBringsTheRowOnThePage)
{
    struct Case {
        const char* what;
        int32_t columns, height, first, index, expectedFirst;
    };
    const Case cases[] = {
        {"past the end shows the last row", 1, 50, 0, 99, 8},
        {"a negative index shows row 0", 1, 50, 5, -4, 0},
        {"above the page scrolls up to it", 1, 50, 6, 3, 3},
        {"on the page changes nothing", 1, 50, 4, 5, 4},
        {"below the page: it becomes the last full row", 1, 50, 0, 6, 5},
        // Row 7 of a 3-column grid with a page of 6 asks for 2, which the
        // grid rounds down to 0; the page then steps on one row to 3.
        {"a grid steps on by rows", 3, 50, 0, 7, 3},
        {"no full row: the item becomes first", 1, 15, 0, 6, 6},
    };
    for (const Case& c : cases) {
        ListWindow lw({100, c.height});
        lw.list->SetColumnCount(c.columns);
        lw.Show();
        lw.list->SetFirstVisible(c.first);
        lw.list->EnsureVisible(c.index);
        EXPECT_EQ(lw.list->GetFirstVisible(), c.expectedFirst) << c.what;
    }
}

TEST(ListBoxLayout, ComputedColumnCountFollowsTheWidth)
{
    struct Case {
        int32_t clientWidth, columnWidth, columns;
    };
    const Case cases[] = {{95, 30, 3}, {29, 30, 1}, {120, 30, 4}, {95, 0, 95}};
    for (const Case& c : cases) {
        ListWindow lw({c.clientWidth, 50});
        lw.list->GetScrollBar()->SetVisible(false); // the client is the whole list
        lw.list->SetColumnWidth(c.columnWidth);
        lw.list->SetComputeColumnCount(true);
        lw.Show();
        ASSERT_EQ(lw.list->GetClientRect().x2 + 1 - lw.list->GetClientRect().x1, c.clientWidth);
        EXPECT_EQ(lw.list->GetColumnCount(), c.columns) << c.clientWidth << "/" << c.columnWidth;
    }
}

TEST(ListBoxLayout, ColumnWidthFollowsTheColumnCount)
{
    ListWindow lw({90, 50});
    lw.list->GetScrollBar()->SetVisible(false);
    lw.list->SetColumnCount(4);
    lw.Show();
    EXPECT_EQ(lw.list->GetColumnWidth(), 22);
    // A count beyond the width leaves columns of one pixel, never 0.
    lw.list->SetColumnCount(500);
    lw.list->Actualise();
    EXPECT_EQ(lw.list->GetColumnWidth(), 1);
    EXPECT_EQ(lw.list->GetItemIndexAt(45, 5), 9);
}

// Sizes that the layout divides by: a definition or a style may give 0.
TEST(ListBoxLayout, DividingSizesAreAtLeastOne)
{
    struct Case {
        const char* what;
        const char* definition;
        int32_t styleScale;
        int32_t columns, columnWidth, itemHeight;
    };
    const Case cases[] = {
        {"column count 0", R"(<listbox columncount="0" itemheight="20"/>)", 1, 1, 10, 20},
        {"negative column width", R"(<listbox columnwidth="-5" computecolumncount="1" itemheight="20"/>)", 1, 0, 1, 20},
        {"a height that scales to 0", R"(<listbox itemheight="20"/>)", 0, 1, 10, 1},
        // The most a description may give (a larger count is refused).
        {"more columns than pixels", R"(<listbox columncount="256" itemheight="20"/>)", 1, 256, 1, 20},
    };
    for (const Case& c : cases) {
        ListWindow lw({100, 50}, 20, 0);
        lw.w.test.style.scale = c.styleScale;
        lw.list->SetListFlag(MListFlag::AbsoluteItemHeight, false);
        MXMLItem element;
        ASSERT_TRUE(LoadText(element, c.definition)) << c.what;
        lw.list->LoadFromXml(element);
        lists_test::AddLetters(*lw.list, 10);
        EXPECT_GE(lw.list->GetColumnCount(), 1) << c.what;
        if (c.columns) {
            EXPECT_EQ(lw.list->GetColumnCount(), c.columns) << c.what;
        }
        EXPECT_EQ(lw.list->GetColumnWidth() >= 1, true) << c.what;
        EXPECT_EQ(lw.list->GetItemHeight(), c.itemHeight) << c.what;
        // Layout and hit test run without dividing by 0.
        lw.list->Actualise();
        EXPECT_TRUE(lw.list->IsValidIndex(lw.list->GetItemIndexAt(5, 5))) << c.what;
    }
}

TEST(ListBoxLayout, HitTestOfAFixedGrid)
{
    struct Case {
        const char* what;
        int32_t columns, first, x, y, index;
    };
    // 20 px rows, 50 px high, one column 100 wide or three of 33.
    const Case cases[] = {
        {"first row", 1, 0, 5, 5, 0},
        {"second row", 1, 0, 5, 25, 1},
        {"the partial row", 1, 0, 5, 45, 2},
        {"below the last row selects the last item", 1, 8, 5, 49, 9},
        {"less than a row above counts as the first visible", 1, 4, 5, -5, 4},
        {"further above gives the rows before", 1, 4, 5, -25, 3},
        {"second column", 3, 0, 40, 5, 1},
        {"third column, second row", 3, 0, 70, 25, 5},
        {"right of the last column clamps to it", 3, 0, 500, 5, 2},
        {"left of the client clamps to column 0", 3, 0, -50, 25, 3},
    };
    for (const Case& c : cases) {
        ListWindow lw({100, 50});
        lw.list->SetColumnCount(c.columns);
        lw.list->GetScrollBar()->SetVisible(false);
        lw.Show();
        lw.list->SetFirstVisible(c.first);
        EXPECT_EQ(lw.list->GetItemIndexAt(c.x, c.y), c.index) << c.what;
    }
}

TEST(ListBoxLayout, ItemRectanglesOfTheGrid)
{
    ListWindow lw({99, 50});
    lw.list->SetColumnCount(3);
    lw.list->GetScrollBar()->SetVisible(false);
    lw.Show();
    struct Case {
        int32_t index;
        MRectT<int> rect;
    };
    const Case cases[] = {
        {0, {0, 0, 32, 19}},   {4, {33, 20, 65, 39}}, {8, {66, 40, 98, 59}},
        {9, {0, 0, -1, -1}}, // off the page (nine items: two full rows and the partial one)
        {-1, {0, 0, -1, -1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lw.list->GetItemRect(c.index), c.rect) << c.index;
    lw.list->SetItemChecks(true);
    lw.w.test.style.metrics[MListBoxBase::kCheckBoxSizeMetric] = 8;
    // Box of 8 beside a margin of 4, centred on the row of 20.
    EXPECT_EQ(lw.list->GetItemCheckBoxRect(4), (MRectT<int>{37, 26, 44, 33}));
    EXPECT_EQ(lw.list->GetItemCheckBoxRect(9), (MRectT<int>{0, 0, -1, -1}));
}

// Variable heights: single-line texts of the test font, as high as a line.
struct VariableList : ListWindow {
    explicit VariableList(int32_t height, int32_t items, int32_t columns = 1)
        : ListWindow({120, height}, 0, items)
    {
        list->SetColumnCount(columns);
        Show();
        line = list->GetItemContentHeight(0);
    }
    int32_t line = 0;
};

TEST(ListBoxLayout, VariableHeightsThatAllFitDisableTheScrollBar)
{
    VariableList v(200, 3);
    ASSERT_GT(v.line, 0);
    EXPECT_EQ(v.list->GetPageCount(), 3);
    EXPECT_EQ(v.list->GetFullPageCount(), 3);
    EXPECT_FALSE(v.list->GetScrollBar()->IsEnabled());
    EXPECT_EQ(v.list->GetItemRect(2), (MRectT<int>{0, 2 * v.line, v.list->GetColumnWidth() - 1, 3 * v.line - 1}));
}

TEST(ListBoxLayout, VariableHeightsPullEarlierItemsBackAtTheEnd)
{
    VariableList probe(200, 1);
    const int32_t line = probe.line;
    ASSERT_GT(line, 0);
    // Room for three whole lines and a half.
    VariableList v(3 * line + line / 2, 10);
    EXPECT_EQ(v.list->GetFullPageCount(), 3);
    EXPECT_EQ(v.list->GetPageCount(), 4) << "the cut-off item is on the page";
    EXPECT_TRUE(v.list->GetScrollBar()->IsEnabled());
    v.list->SetFirstVisible(9);
    EXPECT_EQ(v.list->GetFirstVisible(), 7) << "the last three items fill the page";
    EXPECT_EQ(v.list->GetFullPageCount(), 3);
}

// Rows of one and two lines: the rows pulled back at the end fill what the
// rows already on the page leave, whatever their heights.
struct MixedRowsList : ListWindow {
    explicit MixedRowsList(int32_t height) : ListWindow({120, height}, 0, 0)
    {
        for (int32_t lines : {1, 2, 1, 1, 2, 1})
            list->AddItem(new MListBoxItem(MContent(MString(lines == 1 ? "a" : "a\nb"))));
        Show();
    }
};

TEST(ListBoxLayout, RowsOfMixedHeightsPulledBackAtTheEnd)
{
    MixedRowsList probe(400);
    const int32_t one = probe.list->GetItemContentHeight(0), two = probe.list->GetItemContentHeight(1);
    ASSERT_GT(two, one) << "a two-line row is taller";
    ASSERT_GT(one, 1);
    // Room for one + two + one and half a row more.
    MixedRowsList lw(2 * one + two + one / 2);
    EXPECT_EQ(lw.list->GetFullPageCount(), 3);
    EXPECT_EQ(lw.list->GetPageCount(), 4) << "the fourth row is cut off";
    // The last three rows fill the page but for half a row; the one before does not fit.
    lw.list->SetFirstVisible(5);
    EXPECT_EQ(lw.list->GetFirstVisible(), 3);
    EXPECT_EQ(lw.list->GetFullPageCount(), 3);
    EXPECT_EQ(lw.list->GetItemRect(5),
              (MRectT<int>{0, one + two, lw.list->GetColumnWidth() - 1, 2 * one + two - 1}));
}

TEST(ListBoxLayout, NewspaperColumnsOfVariableHeights)
{
    VariableList probe(200, 1);
    const int32_t line = probe.line;
    VariableList v(2 * line + line / 2, 10, 3);
    // Columns of two whole items; the last column shows a third cut off.
    EXPECT_EQ(v.list->GetFullPageCount(), 6);
    EXPECT_EQ(v.list->GetPageCount(), 7);
    const int32_t width = v.list->GetColumnWidth();
    struct Case {
        int32_t x, y, index;
    };
    const Case cases[] = {
        {2, 2, 0},
        {2, line + 2, 1},
        {width + 2, 2, 2},
        {2 * width + 2, line + 2, 5},
        {2 * width + 2, 2 * line + 2, 6}, // the cut-off item where it shows
        {2, 2 * line + 2, 2},             // below a column's items: the next column's first
    };
    for (const Case& c : cases)
        EXPECT_EQ(v.list->GetItemIndexAt(c.x, c.y), c.index) << c.x << "," << c.y;
    EXPECT_EQ(v.list->GetItemRect(3), (MRectT<int>{width, line, 2 * width - 1, 2 * line - 1}));
    EXPECT_EQ(v.list->GetItemRect(7), (MRectT<int>{0, 0, -1, -1}));
}

// An item taller than a column fits in no later column: it shows cut off at
// the top of the first, and the walk does not run through the other columns.
TEST(ListBoxLayout, AnItemTallerThanAColumnShowsInTheFirstColumn)
{
    VariableList probe(200, 1);
    const int32_t line = probe.line;
    ASSERT_GT(line, 1);
    VariableList v(line / 2, 3, 3);
    EXPECT_EQ(v.list->GetPageCount(), 1);
    EXPECT_EQ(v.list->GetItemIndexAt(2, 0), 0);
    const int32_t width = v.list->GetColumnWidth();
    EXPECT_EQ(v.list->GetItemRect(0), (MRectT<int>{0, 0, width - 1, line - 1}));
}

// An item measuring 0 pixels must not stall the steps above and below the page.
TEST(ListBoxLayout, EmptyItemsDoNotStallTheHitTest)
{
    ListWindow lw({100, 50}, 0, 0);
    MContent nothing;
    nothing.Edit().SetBorders({0, 0}); // no text, no picture, no border: 0 pixels
    for (int32_t i = 0; i < 5; ++i)
        lw.list->AddItem(new MListBoxItem(nothing));
    lw.Show();
    ASSERT_EQ(lw.list->GetItemContentHeight(0), 0);
    EXPECT_EQ(lw.list->GetItemIndexAt(5, -10), 0);
    EXPECT_EQ(lw.list->GetItemIndexAt(5, 400), 4);
    EXPECT_TRUE(lw.list->IsValidIndex(lw.list->GetItemIndexAt(5, 20)));
}

TEST(ListBoxLayout, MinimalSizeCoversTheVisibleRows)
{
    ListWindow lw({100, 50});
    lw.w.test.style.metrics[MListBoxBase::kCheckBoxSizeMetric] = 10;
    lw.list->SetColumnCount(2);
    lw.list->SetMinimalVisibleRows(4);
    int32_t width = 0, height = 0;
    lw.list->GetMinimalContentSize(width, height);
    EXPECT_EQ(width, (10 + 2 * 4) * 2);
    // The font's line height is the least row height.
    EXPECT_EQ(height, std::max(20, lw.list->GetMinimalItemHeight()) * 4);
    EXPECT_GT(lw.list->GetMinimalItemHeight(), 0);
}

TEST(ListBoxLayout, RowHeightComesFromTheStyleUntilTheDefinitionSetsIt)
{
    basic_test::ControlsWindow w;
    w.test.style.metrics[MListBoxBase::kListItemHeightMetric] = 17;
    w.test.style.metrics[MListBoxBase::kTreeItemHeightMetric] = 19;
    MListBoxBase list(&w.window, "list", false), tree(&w.window, "tree", true);
    EXPECT_EQ(list.GetItemHeightSetting(), 17);
    EXPECT_EQ(tree.GetItemHeightSetting(), 19);
    EXPECT_EQ(list.GetScrollBar()->GetId(), MString("VScrollBar"));
    MXMLItem element;
    ASSERT_TRUE(LoadText(element, R"(<treecontrol itemheight="25" itemchecks="1" minvisiblerows="4"/>)"));
    tree.LoadFromXml(element);
    EXPECT_EQ(tree.GetItemHeightSetting(), 25);
    EXPECT_TRUE(tree.HasItemChecks());
    EXPECT_EQ(tree.GetMinimalVisibleRows(), 4);
    w.test.style.scale = 2;
    EXPECT_EQ(tree.GetItemHeight(), 50) << "scaled by the style";
    tree.SetListFlag(MListFlag::AbsoluteItemHeight, true);
    EXPECT_EQ(tree.GetItemHeight(), 25);
}

}  // namespace
