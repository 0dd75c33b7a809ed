// The zoomer: zoom steps and their clamping, the scroll bar's units, the
// buttons' enabling, clicks on its buttons and scrolling, XML and state.

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "gui/controls/MButton.h"
#include "gui/controls/MScrollBar.h"
#include "gui/controls/MZoomer.h"
#include "io/MXMLItem.h"
#include "tests/gui/controls/BasicControlsWindow.h"
#include "tests/io/XMLTestSupport.h"

namespace {

using basic_test::ControlsWindow;

// All three buttons, combined as bit flags.
constexpr int32_t kAllZoomButtons = MZoomer::kZoomInButton | MZoomer::kZoomOutButton | MZoomer::kZoomDefaultButton;

// Over 0..1 with a minimal page of 0.1 the whole range is shown at first, so zoom-out and default
// are disabled. Zoom-in scales the size by 0.8 about the centre 0.5: size 0.8, start 0.5 − 0.4 =
// 0.1. Zoom-out returns to the whole range. Thirty zoom-ins stop at the minimal page 0.1, which
// disables zoom-in.
TEST(Zoomer, ZoomingInAndOutKeepsTheCentre)
{
    MZoomer zoomer(nullptr, "z", MScrollBar::kHorizontal, kAllZoomButtons, 0.0, 1.0, 0.1);
    EXPECT_FALSE(zoomer.GetZoomOutButton()->IsEnabled()) << "the whole range is shown";
    EXPECT_FALSE(zoomer.GetZoomDefaultButton()->IsEnabled());
    zoomer.ZoomIn(false);
    EXPECT_DOUBLE_EQ(zoomer.GetViewStart(), 0.1);
    EXPECT_DOUBLE_EQ(zoomer.GetViewSize(), 0.8);
    EXPECT_TRUE(zoomer.GetZoomOutButton()->IsEnabled());
    zoomer.ZoomOut(false);
    EXPECT_DOUBLE_EQ(zoomer.GetViewStart(), 0.0);
    EXPECT_DOUBLE_EQ(zoomer.GetViewSize(), 1.0);
    EXPECT_FALSE(zoomer.GetZoomOutButton()->IsEnabled());

    for (int32_t i = 0; i < 30; ++i)
        zoomer.ZoomIn(false);
    EXPECT_DOUBLE_EQ(zoomer.GetViewSize(), 0.1) << "stops at the minimal page size";
    EXPECT_FALSE(zoomer.GetZoomInButton()->IsEnabled());
    zoomer.ZoomDefault(false);
    EXPECT_DOUBLE_EQ(zoomer.GetViewSize(), 1.0);
}

// The bar's position is the start's fraction of the range times kScrollUnits, truncated, and its
// page is the size's fraction rounded with floor(x + 0.5). A start past the end is pulled back: 19
// + 5 overruns 20, so the start becomes 15 and the position (15 − 10) / 10 = 0.5 of the units. A
// minimal page above the range's length gives start 0 and size 1.0; a range of length 0 still
// raises the size to the minimal page 0.1.
TEST(Zoomer, ClampsTheViewAndSetsTheBarsUnits)
{
    struct Case {
        const char* what;
        double minimum, maximum, minimalPage, start, size;
        double viewStart, viewSize;
        int32_t barPosition, barPage;
    };
    const double k = MZoomer::kScrollUnits;
    const Case cases[] = {
        {"a view inside", 0, 1, 0.1, 0.25, 0.5, 0.25, 0.5, int32_t(0.25 * k), int32_t(std::floor(0.5 * k + 0.5))},
        {"a minimal page larger than the range", 0, 0.5, 1.0, 0.3, 0.2, 0.0, 1.0, 0, MZoomer::kScrollUnits + 1},
        {"a range of length 0", 3, 3, 0.1, 3, 1, 3, 0.1, 0, int32_t(std::floor(0.1 * k + 0.5))},
        {"a start past the end", 10, 20, 0.1, 19, 5, 15, 5, int32_t(0.5 * k), int32_t(std::floor(0.5 * k + 0.5))},
    };
    for (const Case& c : cases) {
        MZoomer sized(nullptr, "s", MScrollBar::kVertical, kAllZoomButtons, c.minimum, c.maximum, c.minimalPage);
        sized.SetRange(false, c.minimum, c.maximum, c.start, c.size);
        EXPECT_DOUBLE_EQ(sized.GetViewStart(), c.viewStart) << c.what;
        EXPECT_DOUBLE_EQ(sized.GetViewSize(), c.viewSize) << c.what;
        EXPECT_EQ(sized.GetScrollBar()->GetPosition(), c.barPosition) << c.what;
        EXPECT_EQ(sized.GetScrollBar()->GetPageSize(), c.barPage) << c.what;
    }
}

TEST(Zoomer, ZoomingAtAPointAndTheTargets)
{
    MZoomer zoomer(nullptr, "z", MScrollBar::kHorizontal, MZoomer::kZoomInButton, 0.0, 1.0, 1e-8);
    EXPECT_EQ(zoomer.GetZoomOutButton(), nullptr);
    double start = -1, end = -1;
    zoomer.SetTargets(&start, &end);
    zoomer.SetViewSize(false, 0.5);
    zoomer.SetViewStart(false, 0.2);
    zoomer.ZoomInAt(false, 0.2);
    EXPECT_DOUBLE_EQ(zoomer.GetViewStart(), 0.2) << "the point at the start stays";
    EXPECT_DOUBLE_EQ(zoomer.GetViewSize(), 0.4);
    zoomer.ZoomOutAt(false, 0.4);
    EXPECT_DOUBLE_EQ(zoomer.GetViewSize(), 0.5);
    EXPECT_NEAR(zoomer.GetViewStart(), 0.15, 1e-12);
    EXPECT_DOUBLE_EQ(start, zoomer.GetViewStart());
    EXPECT_DOUBLE_EQ(end, zoomer.GetViewStart() + zoomer.GetViewSize());
}

// The members are made in order: the zoomer over 10..20 is made first, then the graph is placed;
// the zoomer is placed and linked to the graph in the constructor body.
struct ZoomerWindow {
    ControlsWindow w;
    MZoomer* zoomer = new MZoomer(&w.window, "z", MScrollBar::kHorizontal, kAllZoomButtons, 10.0, 20.0, 0.1);
    MControl* graph = w.Place(new MControl(&w.window, "graph"), {10, 60}, {200, 100});
    basic_test::NotifyCounter changes;
    ZoomerWindow()
    {
        w.Place(zoomer, {10, 10}, {260, 20});
        zoomer->SetLinkedControl(graph);
        zoomer->OnChange.AddHandler(&changes, &basic_test::NotifyCounter::Count);
        w.Show();
    }
};

// Clicking the middle of zoom-in turns the view 10..20 into size 8 around the centre 15, so start
// 11, with one OnChange and a repaint pending on the linked graph; the default button then
// restores size 10 with a second OnChange.
TEST(ZoomerInput, ItsButtonsZoomAndNotify)
{
    ZoomerWindow z;
    MButton* zoomIn = z.zoomer->GetZoomInButton();
    // A zero-width button would put the click's middle outside it.
    ASSERT_GT(zoomIn->GetCurrentSize().x, 0) << "the buttons have their side bands";
    z.w.Click(zoomIn, zoomIn->GetCurrentSize().x / 2, zoomIn->GetCurrentSize().y / 2);
    z.w.Run();
    EXPECT_DOUBLE_EQ(z.zoomer->GetViewStart(), 11.0);
    EXPECT_DOUBLE_EQ(z.zoomer->GetViewSize(), 8.0);
    EXPECT_EQ(z.changes.count, 1);
    EXPECT_TRUE(z.graph->GetPaintingInfo().hasPending) << "the linked control repaints";

    MButton* whole = z.zoomer->GetZoomDefaultButton();
    z.w.Click(whole, whole->GetCurrentSize().x / 2, whole->GetCurrentSize().y / 2);
    z.w.Run();
    EXPECT_DOUBLE_EQ(z.zoomer->GetViewSize(), 10.0);
    EXPECT_EQ(z.changes.count, 2);
}

// With size 2 the view starts at 10 and the thumb at 0. Scrolling the bar to its end gives a start
// of 20 − 2 = 18, compared within 1e-8 because it passes through the bar's integer units;
// ProcessEvents must run before the new start and the single OnChange are seen.
TEST(ZoomerInput, ScrollingToTheEndShowsTheEndOfTheRange)
{
    ZoomerWindow z;
    z.zoomer->SetViewSize(false, 2.0);
    EXPECT_EQ(z.zoomer->GetScrollBar()->GetPosition(), 0) << "the thumb at its start";
    z.zoomer->GetScrollBar()->End(true);
    MGetGlobalEventProcessor()->ProcessEvents();
    EXPECT_NEAR(z.zoomer->GetViewStart(), 18.0, 1e-8);
    EXPECT_EQ(z.changes.count, 1);
    z.zoomer->SetViewStart(true, z.zoomer->GetViewStart());
    MGetGlobalEventProcessor()->ProcessEvents();
    EXPECT_EQ(z.changes.count, 1) << "the same start neither updates nor notifies";
}

// A bare <zoomer/> is vertical over 0..1, shows all of it, has a minimal page of 0.1 and its
// buttons. The second element is horizontal; its pagesize of 0.25 is raised to the minpagesize of
// 0.5, and it starts at 0.5.
TEST(ZoomerXml, AnElementWithoutAttributesAndStateFiles)
{
    MXMLItem element;
    ASSERT_TRUE(LoadText(element, "<w><zoomer/><zoomer vertical=\"0\" mmin=\"-1\" mmax=\"1\" minpagesize=\"0.5\" "
                                  "pagesize=\"0.25\" position=\"0.5\"/></w>"));
    ControlsWindow w;
    MControl::LoadChildrenFromXml(&w.window, element, false);
    auto* plain = dynamic_cast<MZoomer*>(w.window.GetChild(0));
    auto* set = dynamic_cast<MZoomer*>(w.window.GetChild(1));
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(set, nullptr);
    EXPECT_FALSE(plain->GetScrollBar()->IsHorizontal());
    EXPECT_EQ(plain->GetMinimum(), 0.0);
    EXPECT_EQ(plain->GetMaximum(), 1.0);
    EXPECT_EQ(plain->GetViewSize(), 1.0);
    EXPECT_EQ(plain->GetMinimalPageSize(), 0.1);
    EXPECT_NE(plain->GetZoomInButton(), nullptr);
    EXPECT_TRUE(set->GetScrollBar()->IsHorizontal());
    EXPECT_EQ(set->GetViewSize(), 0.5) << "raised to the minimal page size";
    EXPECT_EQ(set->GetViewStart(), 0.5);

    basic_test::NotifyCounter changes;
    set->OnChange.AddHandler(&changes, &basic_test::NotifyCounter::Count);
    // The view is moved away from the whole range so that restoring it from the state can be told
    // apart from the default.
    set->ZoomOut(false);
    MXMLItem state;
    EXPECT_TRUE(set->SaveState(state));
    // Numbers are saved as text with twelve decimals.
    EXPECT_TRUE(state.GetAttribute("mmin", "") == "-1.000000000000");
    const double start = set->GetViewStart(), size = set->GetViewSize();
    // ZoomDefault changes the view, so matching values afterwards can only come from LoadState;
    // 1e-12 allows for the decimal text.
    set->ZoomDefault(false);
    set->LoadState(state);
    EXPECT_NEAR(set->GetViewStart(), start, 1e-12);
    EXPECT_NEAR(set->GetViewSize(), size, 1e-12);
    // The count of 0 covers ZoomOut(false) and ZoomDefault(false) as well as LoadState, since the
    // counter was added before all three.
    MGetGlobalEventProcessor()->ProcessEvents();
    EXPECT_EQ(changes.count, 0) << "loading the state posts nothing";
}

// GenerateDoc writes the help text as "info", the control's name and its description as
// attributes, plus three sub-items: the first is named "controlitem" and the second describes the
// minus button.
TEST(ZoomerDocumentation, NameTextAndThreeItems)
{
    MZoomer zoomer(nullptr, "z", MScrollBar::kVertical, kAllZoomButtons, 0, 1, 0.1);
    zoomer.SetHelp("Moves the view.");
    MXMLItem entry;
    zoomer.GenerateDoc(&entry);
    EXPECT_EQ(entry.GetAttribute("info", ""), "Moves the view.");
    EXPECT_EQ(entry.GetAttribute("controlname", ""), "Zoomer");
    EXPECT_EQ(entry.GetAttribute("control", ""),
              "Zoomer provides a simple way to zoom and move in an enlargeable view. ");
    ASSERT_EQ(entry.GetSubItemCount(), 3);
    EXPECT_EQ(entry.GetSubItem(0)->name, "controlitem");
    EXPECT_EQ(entry.GetSubItem(1)->text, "<control>Minus (-) button</control> zooms-out.");
}

} // namespace
