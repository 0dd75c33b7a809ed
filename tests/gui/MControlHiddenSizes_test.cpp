// A window's layout measures hidden controls again only where a layout or
// their parent reads them; the others are measured when they are shown. A
// control shown later must end up where a window built with that state
// from the start puts it.

#include <gtest/gtest.h>

#include "gui/MControl.h"
#include "gui/MLayouts.h"
#include "tests/gui/ContentSizeProbe.h"
#include "tests/support/gui/TestWindows.h"

namespace {

using gui_test::ContentSizeProbe;
using gui_test::TestWindows;

// A window with a top band (a fixed probe) and a vertical stack of a panel
// holding two probes, the second inside a nested panel.
struct HiddenSizesWindow {
    MControl window{nullptr, "w"};
    ContentSizeProbe* top;
    MControl* panel;
    ContentSizeProbe* first;
    MControl* nested;
    ContentSizeProbe* inner;

    explicit HiddenSizesWindow(bool panelVisible, bool nestedVisible, MVector2DT<int> innerSize)
    {
        window.InitAsWindow(nullptr, "", 0, {10, 10}, {50, 50}, false);
        top = new ContentSizeProbe(&window, "top", {40, 10});
        (new MLayoutTop(&window))->AddControl(top);
        panel = new MControl(&window, "panel");
        (new MLayoutVertical(&window))->AddControl(panel);
        first = new ContentSizeProbe(panel, "first", {30, 12});
        nested = new MControl(panel, "nested");
        auto* stack = new MLayoutVertical(panel);
        stack->AddControl(first);
        stack->AddControl(nested);
        inner = new ContentSizeProbe(nested, "inner", innerSize);
        (new MLayoutVertical(nested))->AddControl(inner);
        panel->SetVisible(panelVisible);
        nested->SetVisible(nestedVisible);
    }
};

std::string HiddenSizesGeometry(const MControl* control)
{
    const auto pair = [](MVector2DT<int> v) { return std::to_string(v.x) + "," + std::to_string(v.y); };
    const MRectT<int>& visible = control->GetVisibleRect();
    return std::string("minimal ") + pair(control->GetMinimalSize()) + " size " + pair(control->GetSize()) + " at " +
           pair(control->GetPosition()) + " visible " + std::to_string(visible.x1) + "," + std::to_string(visible.y1) +
           "," + std::to_string(visible.x2) + "," + std::to_string(visible.y2);
}

struct HiddenSizesCase {
    const char* what;
    bool panelHidden;  // else only the nested panel is hidden
    bool relayWindow;  // after showing, the window is laid out again as a whole
};

TEST(HiddenSizes, AControlShownLaterIsPlacedAsInAWindowBuiltShown)
{
    const HiddenSizesCase cases[] = {
        {"nested panel shown, its parent re-placed", false, false},
        {"nested panel shown, then the whole window", false, true},
        {"outer panel shown, its parent re-placed", true, false},
        {"outer panel shown, then the whole window", true, true},
    };
    for (const HiddenSizesCase& c : cases) {
        TestWindows test;
        HiddenSizesWindow later(!c.panelHidden, false, {20, 8});
        later.window.PrepareWindowForDisplay();
        // Measured once while built hidden; the next layout passes it by.
        later.window.Refresh();
        // The content grows while hidden: a size kept from before would be too small.
        later.inner->SetContent({90, 40});
        if (c.panelHidden) {
            later.nested->SetVisible(true);
            later.panel->SetVisible(true);
        } else {
            later.nested->SetVisible(true);
        }
        if (c.relayWindow)
            later.window.Refresh();

        HiddenSizesWindow fresh(true, true, {90, 40});
        fresh.window.PrepareWindowForDisplay();
        EXPECT_EQ(later.inner->GetMinimalSize(), (MVector2DT<int>{90, 40})) << c.what;
        EXPECT_EQ(later.nested->GetMinimalSize(), fresh.nested->GetMinimalSize()) << c.what;
        // Re-placing the parent alone leaves its size (and so the cells) as
        // they were; a full layout must give the fresh window's picture.
        if (c.relayWindow) {
            EXPECT_EQ(later.window.GetSize(), fresh.window.GetSize()) << c.what;
            for (auto [a, b] : {std::pair<MControl*, MControl*>{later.panel, fresh.panel},
                                std::pair<MControl*, MControl*>{later.nested, fresh.nested},
                                std::pair<MControl*, MControl*>{later.inner, fresh.inner}})
                EXPECT_EQ(HiddenSizesGeometry(a), HiddenSizesGeometry(b)) << c.what;
        }
    }
}

TEST(HiddenSizes, ASwitchShowsAPageMeasuredWhenShown)
{
    for (bool refreshAtOnce : {true, false}) {
        TestWindows test;
        MControl window(nullptr, "w");
        window.InitAsWindow(nullptr, "", 0, {10, 10}, {50, 50}, false);
        MControl* pages = new MControl(&window, "pages");
        (new MLayoutVertical(&window))->AddControl(pages);
        auto* pageSwitch = new MLayoutSwitch(pages);
        auto* one = new ContentSizeProbe(pages, "one", {60, 30});
        auto* two = new ContentSizeProbe(pages, "two", {10, 10});
        two->SetLayoutRatio({0, 0});
        pageSwitch->AddControl(one);
        pageSwitch->AddControl(two);
        pageSwitch->SetActiveControl(one, false);
        window.PrepareWindowForDisplay();
        window.Refresh();
        two->SetContent({44, 22});
        pageSwitch->SetActiveControl(two, refreshAtOnce);
        if (!refreshAtOnce)
            window.Refresh();
        EXPECT_EQ(two->GetMinimalSize(), (MVector2DT<int>{44, 22})) << refreshAtOnce;
        EXPECT_EQ(two->GetSize(), (MVector2DT<int>{44, 22})) << refreshAtOnce;
        EXPECT_EQ(two->GetVisibleRect().x2, 43) << refreshAtOnce;
        // Centred vertically in the page area by the height it has now.
        EXPECT_EQ(two->GetPosition().y, (pages->GetSize().y - 22) / 2) << refreshAtOnce;
    }
}

TEST(HiddenSizes, LayoutsThatSizeForHiddenControlsStillMeasureThem)
{
    TestWindows test;
    MControl window(nullptr, "w");
    window.InitAsWindow(nullptr, "", 0, {10, 10}, {50, 50}, false);
    MControl* pages = new MControl(&window, "pages");
    (new MLayoutVertical(&window))->AddControl(pages);
    // Sized for every page, as switches read from XML are.
    auto* pageSwitch = new MLayoutSwitch(pages, true);
    auto* shown = new ContentSizeProbe(pages, "shown", {20, 10});
    auto* hidden = new ContentSizeProbe(pages, "hidden", {70, 35});
    pageSwitch->AddControl(shown);
    pageSwitch->AddControl(hidden);
    pageSwitch->SetActiveControl(shown, false);
    window.PrepareWindowForDisplay();
    EXPECT_EQ(hidden->GetMinimalSize(), (MVector2DT<int>{70, 35}));
    EXPECT_EQ(pages->GetMinimalSize(), (MVector2DT<int>{70, 35}));
    // A hidden page that grows grows the switch at the next layout.
    hidden->content = {80, 50};
    window.SetFlag(MControlFlag::MinimalSizesValid, false);
    window.Refresh();
    EXPECT_EQ(pages->GetMinimalSize(), (MVector2DT<int>{80, 50}));
}

}  // namespace
