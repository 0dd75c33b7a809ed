// The collapsable container: its button collapses and expands it, the
// window shrinks and grows back, a bound setting and a reset reach it, and
// a splitter cell holding it follows.

#include <gtest/gtest.h>

#include "gui/MLayout.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MCollapsableContainer.h"
#include "gui/controls/MSplitter.h"
#include "tests/gui/controls/BasicControlsWindow.h"

namespace {

using basic_test::ControlsWindow;

// A window whose client is a container collapsing upwards, with its button
// on top and a 120 by 80 control inside.
struct CollapsingWindow {
    ControlsWindow w;
    // Members initialise in declaration order, so the window exists before the container is
    // created on it, and the container exists before the content is created in its inner
    // container.
    MCollapsableContainer* container = new MCollapsableContainer(&w.window, "cc", 2, 2);
    MControl* content = new MControl(container->GetInnerContainer(), "content");
    basic_test::NotifyCounter changes;
    CollapsingWindow()
    {
        // The fixed 120 by 80 size gives the contents a definite height, which is what the window
        // loses when the container collapses.
        gui_test::PlaceFixed(content, {0, 0}, {120, 80});
        container->GetInnerContainer()->SetClientControl(content);
        w.window.SetClientControl(container);
        // The handler is added before Show, so the count starts at zero and each later toggle adds
        // one.
        container->OnChange.AddHandler(&changes, &basic_test::NotifyCounter::Count);
        w.Show();
    }
    // Clicks the middle of the collapse button and runs the queued input, so the toggle has
    // finished when this returns.
    void ClickCollapse()
    {
        MButton* button = container->GetCollapseButton();
        // The click point comes from the button's current size, so the button must already be laid
        // out; the first test asserts a positive height for this reason.
        w.Click(button, button->GetCurrentSize().x / 2, button->GetCurrentSize().y / 2);
        w.Run();
    }
};

TEST(CollapsableContainer, ItsButtonCollapsesAndExpandsIt)
{
    CollapsingWindow c;
    ASSERT_FALSE(c.container->IsCollapsedNow());
    EXPECT_EQ(c.container->GetClientControl(), c.container->GetInnerContainer());
    EXPECT_NE(c.container->GetCollapseButton()->GetOwningLayout(), nullptr) << "the button in its side band";
    ASSERT_GT(c.container->GetCollapseButton()->GetCurrentSize().y, 0);

    // Collapsed: the inner container is hidden, and the button leaves its side band to become the
    // container's client control.
    c.ClickCollapse();
    EXPECT_TRUE(c.container->IsCollapsedNow());
    EXPECT_FALSE(c.container->GetInnerContainer()->IsVisible());
    EXPECT_EQ(c.container->GetClientControl(), c.container->GetCollapseButton());
    EXPECT_EQ(c.container->GetCollapseButton()->GetOwningLayout(), nullptr);
    EXPECT_EQ(c.changes.count, 1);

    // A second click expands again; each toggle reports exactly one change.
    c.ClickCollapse();
    EXPECT_FALSE(c.container->IsCollapsedNow());
    EXPECT_TRUE(c.container->GetInnerContainer()->IsVisible());
    EXPECT_EQ(c.changes.count, 2);
}

TEST(CollapsableContainer, TheWindowShrinksAndGrowsBack)
{
    CollapsingWindow c;
    const MVector2DT<int> first = c.w.window.GetSize();
    c.ClickCollapse();
    const MVector2DT<int> collapsed = c.w.window.GetSize();
    EXPECT_LT(collapsed.y, first.y) << "the window lost the contents' height";
    c.ClickCollapse();
    EXPECT_EQ(c.w.window.GetSize().y, first.y);
    // The size delta is only read after the first collapse and expand, so it reflects what that
    // expansion recorded.
    const MVector2DT<int> delta = c.container->GetWindowSizeDelta();
    EXPECT_GE(delta.y, 0) << "learnt at the first expansion";
    // The second collapse uses the recorded delta and must reach the same height as the first
    // collapse did.
    c.ClickCollapse();
    EXPECT_EQ(c.w.window.GetSize().y, collapsed.y) << "the known delta shrinks it alike";
    c.ClickCollapse();
    EXPECT_EQ(c.w.window.GetSize(), first);
}

TEST(CollapsableContainer, ABoundSettingAndAReset)
{
    CollapsingWindow c;
    bool setting = false;
    // With an external binding the container reads the caller's bool, so a write to it is not seen
    // until Actualise runs.
    c.container->BindCollapsed(MSwitchBinding::External(&setting));
    setting = true; // changed elsewhere: shows at the next Actualise
    EXPECT_TRUE(c.container->GetInnerContainer()->IsVisible());
    c.container->Actualise();
    EXPECT_FALSE(c.container->GetInnerContainer()->IsVisible());
    // ClickCollapse aims at the button's current size, so the layout is updated after the collapse
    // done through the setting.
    c.w.window.Refresh(); // the owner lays the window out again
    c.ClickCollapse();
    EXPECT_FALSE(setting) << "the button writes the setting";
    c.ClickCollapse();
    EXPECT_TRUE(setting);
    // ResetState both expands the container and writes false into the bound bool.
    c.container->ResetState();
    EXPECT_FALSE(setting) << "a reset expands, in the bound storage";
    EXPECT_TRUE(c.container->GetInnerContainer()->IsVisible());
}

TEST(CollapsableContainer, ASplitterCellFollows)
{
    ControlsWindow w;
    auto* splitter = new MSplitter(&w.window, "s", false);
    // A grid with two rows, as rows 0 and 1 are read below.
    splitter->SetGridSize(1, 2);
    auto* top = new MCollapsableContainer(splitter, "top", 2, 2);
    auto* bottom = new MControl(splitter, "bottom");
    // PlaceInSplitter ties the container to cell 0,0, so its collapsed state decides whether row 0
    // stretches.
    top->PlaceInSplitter(splitter, {0, 0});
    splitter->SetCellControl(0, 1, bottom);
    w.window.SetClientControl(splitter);
    w.Show();
    EXPECT_TRUE(splitter->GetRow(0).stretchable);
    // A Set binding collapses the container without a click; row 0 stops stretching because it
    // holds no other expanded cell, while row 1 keeps stretching.
    top->BindCollapsed(MSwitchBinding::Set(true));
    EXPECT_FALSE(splitter->GetRow(0).stretchable) << "no other cell of the row is expanded";
    EXPECT_TRUE(splitter->GetRow(1).stretchable);
    top->BindCollapsed(MSwitchBinding::Set(false));
    EXPECT_TRUE(splitter->GetRow(0).stretchable);
}

} // namespace
