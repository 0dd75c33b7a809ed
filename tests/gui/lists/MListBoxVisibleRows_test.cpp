// The list box's visible counts and scroll range as its refresh computes them,
// and when bringing an item into view repaints the list.

#include <gtest/gtest.h>

#include "gui/controls/MScrollBar.h"
#include "tests/gui/lists/ListBoxWindow.h"

namespace {

using lists_test::ListWindow;

// With no items both page counts are 0 and the bar's range collapses to 0..0, yet its page size
// stays 1 and the bar is disabled.
TEST(ListBoxVisibleRows, AListWithoutItemsShowsADisabledEmptyRange)
{
    ListWindow lw({100, 100}, 20, 0);
    lw.Show();
    const MScrollBar* bar = lw.list->GetScrollBar();
    EXPECT_EQ(lw.list->GetPageCount(), 0);
    EXPECT_EQ(lw.list->GetFullPageCount(), 0);
    EXPECT_EQ(bar->GetMinimum(), 0);
    EXPECT_EQ(bar->GetMaximum(), 0);
    EXPECT_EQ(bar->GetPosition(), 0);
    EXPECT_EQ(bar->GetPageSize(), 1);
    EXPECT_FALSE(bar->IsEnabled());
    EXPECT_EQ(lw.list->GetFirstVisible(), 0);

    // Bringing an item into view or scrolling an empty list moves nothing.
    lw.list->EnsureVisible(5);
    // SetFirstVisible clamps into the list as well, so 3 on an empty list comes back as 0.
    lw.list->SetFirstVisible(3);
    EXPECT_EQ(lw.list->GetFirstVisible(), 0);
}

TEST(ListBoxVisibleRows, UniformRowsCountWholeAndPartialRows)
{
    struct Case {
        const char* what;
        int32_t height, columns, page, fullPage, scrollMaximum;
    };
    // Ten items of 20 px.
    const Case cases[] = {
        {"100 px hold five whole rows", 100, 1, 5, 5, 9},
        {"110 px add a partial sixth row", 110, 1, 6, 5, 9},
        {"three columns of five rows", 100, 3, 15, 15, 12},
    };
    // At 110 px, 110 / 20 gives 5 whole rows and 10 px over, so the page counts 6 with a full page
    // of 5. With one column the scroll maximum is the last item's index, 9.
    for (const Case& c : cases) {
        ListWindow lw({100, c.height}, 20, 10);
        lw.list->SetColumnCount(c.columns);
        lw.Show();
        EXPECT_EQ(lw.list->GetPageCount(), c.page) << c.what;
        EXPECT_EQ(lw.list->GetFullPageCount(), c.fullPage) << c.what;
        EXPECT_EQ(lw.list->GetScrollBar()->GetMaximum(), c.scrollMaximum) << c.what;
        EXPECT_EQ(lw.list->GetFirstVisible(), 0) << c.what;
    }
}

// Each case counts the window's invalidations around EnsureVisible alone. Example: item 12 below a
// page of five whole rows gives first 12 - 5 + 1 = 8; index 40 acts on item 19 and gives 19 - 4 =
// 15.
TEST(ListBoxVisibleRows, EnsureVisibleRepaintsOnlyWhenTheViewMoves)
{
    struct Case {
        const char* what;
        int32_t first, index, expectedFirst;
        bool repaints;
    };
    // Twenty items of 20 px in 100 px: five whole rows.
    const Case cases[] = {
        {"an item below the view becomes the last whole row", 0, 12, 8, true},
        {"an item above the view becomes the first", 10, 4, 4, true},
        {"an item in view moves nothing", 3, 7, 3, false},
        {"-5 acts on item 0", 6, -5, 0, true},
        {"past the end acts on the last item", 0, 40, 15, true},
        {"the last item already in view", 15, 19, 15, false},
    };
    for (const Case& c : cases) {
        ListWindow lw({100, 100}, 20, 20);
        lw.Show();
        lw.list->SetFirstVisible(c.first);
        // Settling first lets the repaint from SetFirstVisible finish, so it does not count toward
        // the call measured below.
        lw.w.Settle();
        ASSERT_EQ(lw.list->GetFirstVisible(), c.first) << c.what;
        const int32_t before = lw.w.test.system.GetInvalidationCount(&lw.w.window);
        lw.list->EnsureVisible(c.index);
        // The timer runs before the count is read again, so a repaint that EnsureVisible queued is
        // counted.
        lw.w.test.windows.OnTimer();
        EXPECT_EQ(lw.list->GetFirstVisible(), c.expectedFirst) << c.what;
        EXPECT_EQ(lw.w.test.system.GetInvalidationCount(&lw.w.window) - before, c.repaints ? 1 : 0) << c.what;
    }
}

// Without a layout the full page count is 0, so the requested item is made first, as in a page
// without a full row.
TEST(ListBoxVisibleRows, BeforeTheFirstLayoutTheItemBecomesTheFirstVisible)
{
    ListWindow lw({100, 100}, 20, 20);
    ASSERT_EQ(lw.list->GetFullPageCount(), 0);
    lw.list->EnsureVisible(12);
    EXPECT_EQ(lw.list->GetFirstVisible(), 12);
}

}  // namespace
