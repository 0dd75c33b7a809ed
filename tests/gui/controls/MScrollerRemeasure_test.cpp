// A scroller measures its content again at each placement, except within
// the window's full layout, which has just measured it: content that
// changed since the last layout must still reach the bars.

#include <gtest/gtest.h>

#include "gui/MControl.h"
#include "gui/MLayouts.h"
#include "gui/controls/MScrollBar.h"
#include "gui/controls/MScroller.h"
#include "gui/controls/MStatic.h"
#include "tests/gui/ContentSizeProbe.h"
#include "tests/support/gui/TestWindows.h"

namespace {

using gui_test::ContentSizeProbe;
using gui_test::TestWindows;

// A scroller with a vertical bar over a stack of probes.
struct ScrollerRemeasureWindow {
    MControl window{nullptr, "w"};
    MScroller* scroller;
    ContentSizeProbe* rows[3];

    ScrollerRemeasureWindow()
    {
        window.InitAsWindow(nullptr, "", 0, {10, 10}, {120, 100}, false);
        window.SetFlag(MControlFlag::AutoDetectMinimalSize);
        scroller = new MScroller(&window, "scroller", 2, 0);
        scroller->SetMinimalClientSize({100, 60});
        scroller->SetLayoutRatio({100, 100});
        (new MLayoutVertical(&window))->AddControl(scroller);
        auto* stack = new MLayoutVertical(scroller->GetContainer());
        for (int32_t i = 0; i < 3; ++i) {
            rows[i] = new ContentSizeProbe(scroller->GetContainer(), "row", {50, 30});
            stack->AddControl(rows[i]);
        }
        rows[2]->SetVisible(false);
    }
};

TEST(ScrollerRemeasure, AScrollerFollowsContentThatChangedSinceTheLastLayout)
{
    enum Relayout { Scroller, Window };
    for (Relayout relayout : {Scroller, Window}) {
        TestWindows test;
        ScrollerRemeasureWindow s;
        s.window.PrepareWindowForDisplay();
        // A taller row and a third one shown: nobody has measured them yet.
        s.rows[0]->SetContent({50, 70});
        {
            const bool laidOut = s.window.HasFlag(MControlFlag::LaidOut);
            s.window.SetFlag(MControlFlag::LaidOut, false);
            s.rows[2]->SetVisible(true);
            s.window.SetFlag(MControlFlag::LaidOut, laidOut);
        }
        if (relayout == Scroller)
            s.scroller->Refresh();
        else
            s.window.Refresh();

        ScrollerRemeasureWindow fresh;
        fresh.rows[0]->content = {50, 70};
        fresh.rows[2]->SetVisible(true);
        fresh.window.PrepareWindowForDisplay();
        const int32_t height = fresh.scroller->GetContainer()->GetMinimalSize().y;
        ASSERT_GT(height, fresh.scroller->GetClientRect().y2 + 1 - fresh.scroller->GetClientRect().y1);
        EXPECT_EQ(s.scroller->GetContainer()->GetMinimalSize().y, height) << relayout;
        EXPECT_EQ(s.scroller->GetVerticalBar()->GetMaximum(), height) << relayout;
        EXPECT_EQ(s.scroller->GetContainer()->GetSize().y, height) << relayout;
        for (int32_t i = 0; i < 3; ++i) {
            EXPECT_EQ(s.rows[i]->GetSize(), fresh.rows[i]->GetSize()) << relayout << " row " << i;
            EXPECT_EQ(s.rows[i]->GetPosition(), fresh.rows[i]->GetPosition()) << relayout << " row " << i;
        }
    }
}

}  // namespace
