// List-box rows and columns: the page of fixed-height grids, the scroll
// range, first-visible alignment, hit tests and item rectangles.

#include <gtest/gtest.h>

#include "gui/controls/MScrollBar.h"
#include "tests/gui/lists/ListBoxWindow.h"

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

}  // namespace
