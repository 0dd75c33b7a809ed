// The tab container: its tab set and page panel are named after it, its
// pages are framed on request, and the tab set's changes reach the
// container's listeners.

#include <string>

#include <gtest/gtest.h>

#include "core/MEvent.h"
#include "gui/controls/MContainerWithTabSet.h"
#include "tests/support/gui/NotifyCounter.h"
#include "tests/support/gui/TestWindows.h"

namespace {

// Builds a std::string from the low byte of each character, which is enough to compare the ASCII
// ids used here; an empty text gives an empty string.
std::string TabContainerText(const MString& text)
{
    std::string out;
    for (int32_t i = 0; i < text.GetLength(); ++i)
        out += char(text.GetChar(i) & 0xFF);
    return out;
}

TEST(TabContainer, NamesFramesAndForwardedChanges)
{
    struct Case {
        const char* id;
        bool framed;
        int32_t pageType;
    };
    gui_test::TestWindows test;
    MControl window(nullptr, "window");
    // The unframed case expects a page panel of control type 0 and the framed one type 3, so the
    // framing flag is what decides the panel's type.
    for (const Case& c : {Case{"Routing", false, 0}, Case{"Filters", true, 3}}) {
        auto* tabs = new MContainerWithTabSet(&window, c.id, true, c.framed);
        EXPECT_EQ(TabContainerText(tabs->GetTabSet()->GetId()), c.id);
        EXPECT_EQ(TabContainerText(tabs->GetPageContainer()->GetId()), std::string(c.id) + "Panel")
            << "two containers never share a page panel id";
        EXPECT_EQ(tabs->GetPageContainer()->GetControlType(), c.pageType) << c.id;
        // The tab set is expected to have a layout ratio of 0 on the y axis.
        EXPECT_EQ(tabs->GetTabSet()->GetLayoutRatio().y, 0);
        for (const char* name : {"One", "Two"})
            tabs->AddTab(MContent(name), new MControl(tabs->GetPageContainer(), name));

        // A fresh counter for each case, so the counts below cover only this container's tab set.
        gui_test::NotifyCounter changes;
        tabs->OnChange.AddHandler(&changes, &gui_test::NotifyCounter::Count);
        tabs->GetTabSet()->Select(1, true);
        // Processing events delivers the queued notifications before the count is read.
        MGetGlobalEventProcessor()->ProcessEvents();
        EXPECT_EQ(changes.count, 1) << c.id << ": the tab set's change reaches the container";
        // Selecting with false leaves the count at 1, so only a selection made with true reaches
        // the container's OnChange.
        tabs->GetTabSet()->Select(0, false);
        MGetGlobalEventProcessor()->ProcessEvents();
        EXPECT_EQ(changes.count, 1) << c.id;
    }
}

}  // namespace
