#include <gtest/gtest.h>

#include "gui/lists/MListBox.h"
#include "tests/gui/lists/ListBoxWindow.h"

TEST(ListSelectByText, SelectsTheFirstMatchIgnoringCase)
{
    struct Case {
        const char* text;
        bool notify;
        bool found;
        int32_t current;  // the current item after the call; 3 before it
        int32_t selectionEvents;
    };
    const Case cases[] = {
        {"c", true, true, 2, 1},
        {"C", false, true, 2, 0},   // case ignored, no event without notify
        {"dup", true, true, 5, 1},  // the first of two equal texts
        {"zz", true, false, 3, 0},  // not shown: nothing changes
        {"", true, false, 3, 0},
    };
    for (const Case& c : cases) {
        lists_test::ListWindow f({100, 200}, 20, 5);
        f.list->AddTextItem("DUP");
        f.list->AddTextItem("dup");
        f.Show();
        f.list->SetSelected(3, false);
        lists_test::ListWindow::Tick();
        f.log.entries.clear();
        EXPECT_EQ(SelectListItemByText(f.list, MString(c.text), c.notify), c.found) << c.text;
        lists_test::ListWindow::Tick();
        EXPECT_EQ(f.list->GetCurrentIndex(), c.current) << c.text;
        EXPECT_EQ(f.log.Count("selection"), c.selectionEvents) << c.text;
    }
    EXPECT_FALSE(SelectListItemByText(nullptr, MString("a"), true));
}
