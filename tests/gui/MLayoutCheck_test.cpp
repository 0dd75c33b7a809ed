// The layout check names every shown control outside its parent or below
// its minimal size, the window itself included, and a whole-window paint under the text-fit recorder
// names the control whose text does not fit.

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/MTextFit.h"
#include "gui/MControl.h"
#include "gui/MLayoutCheck.h"
#include "gui/controls/MScroller.h"
#include "gui/controls/MStatic.h"
#include "tests/support/Utf8Text.h"
#include "tests/support/gui/PaintedControls.h"
#include "tests/support/gui/TestWindows.h"

namespace {

using gui_test::FilledControl;
using gui_test::PlaceFixed;

// A 200 x 150 window: a panel holding a child that reaches past it, one
// below its minimal size and a hidden one far outside; a static whose text
// is wider than its box, and one that fits.
struct CheckedWindow {
    gui_test::TestWindows test;
    MControl window{nullptr, "w"};
    FilledControl* panel = new FilledControl(&window, "panel", {0, 0, 200, 255});
    FilledControl* past = new FilledControl(panel, "past", {200, 0, 0, 255});
    FilledControl* small = new FilledControl(panel, "small", {0, 200, 0, 255});
    FilledControl* hidden = new FilledControl(panel, "hidden", {0, 200, 0, 255});
    FilledControl* fine = new FilledControl(panel, "", {0, 200, 0, 255});
    MStatic* narrow = new MStatic(&window, "narrow", MContent::FromText("A text far too long for its box"));
    MStatic* wide = new MStatic(&window, "wide", MContent::FromText("Fits"));

    CheckedWindow()
    {
        window.InitAsWindow(nullptr, "", 0, {100, 100}, {200, 150}, false);
        PlaceFixed(panel, {10, 10}, {100, 80});
        PlaceFixed(past, {60, 70}, {50, 20});
        PlaceFixed(small, {5, 5}, {20, 10});
        small->SetMinimalSize({40, 10});
        PlaceFixed(hidden, {500, 500}, {10, 10});
        hidden->SetVisible(false);
        PlaceFixed(fine, {30, 30}, {10, 10});
        PlaceFixed(narrow, {10, 100}, {30, 20});
        PlaceFixed(wide, {100, 100}, {90, 20});
        window.PrepareWindowForDisplay();
    }
};

TEST(LayoutCheck, NamesTheControlsOutsideTheirParentOrBelowTheirMinimalSize)
{
    CheckedWindow w;
    const std::vector<MLayoutFinding> findings = CheckWindowLayout(w.window);
    EXPECT_EQ(ToUTF8(DescribeLayoutFindings(findings)),
              "outside its parent [w/panel/past] 60,70,109,89 limit 100x80\n"
              "below its minimal size [w/panel/small] 5,5,24,14 limit 40x10\n");
    ASSERT_EQ(findings.size(), 2u);
    EXPECT_EQ(findings[0].control, w.past);
    EXPECT_EQ(findings[1].control, w.small);
    // A control without an id is named by its class.
    EXPECT_EQ(ToUTF8(DescribeControlForChecks(*w.fine)), "w/panel/gui_test::FilledControl");
}

// A window system squeezes a window that needs more than the screen: the
// window itself is named then.
// The panel a scroller moves under its bars is larger than the scroller by
// design: it is not outside its parent, while what it holds is checked as
// everywhere. A plain container as large is outside.
TEST(LayoutCheck, AScrollersPanelMayBeLargerThanTheScroller)
{
    for (const bool scrolled : {true, false}) {
        gui_test::TestWindows test;
        MControl window{nullptr, "w"};
        MControl* area = nullptr;
        MControl* holder = nullptr;
        if (scrolled) {
            auto* scroller = new MScroller(&window, "area", 3, 0);
            area = scroller;
            holder = scroller->GetContainer();
        } else {
            area = new MContainer(&window, "area");
            holder = new MContainer(area, "container");
        }
        auto* past = new FilledControl(holder, "past", {200, 0, 0, 255});
        window.InitAsWindow(nullptr, "", 0, {100, 100}, {200, 150}, false);
        PlaceFixed(area, {10, 10}, {100, 80});
        PlaceFixed(holder, {0, 0}, {300, 200});
        PlaceFixed(past, {280, 10}, {50, 20});
        window.PrepareWindowForDisplay();
        if (!scrolled)
            PlaceFixed(holder, {0, 0}, {300, 200});
        const std::string found = ToUTF8(DescribeLayoutFindings(CheckWindowLayout(window)));
        EXPECT_EQ(found.find("[w/area/container]") != std::string::npos, !scrolled) << found;
        EXPECT_NE(found.find("outside its parent [w/area/container/past]"), std::string::npos) << found;
    }
}

TEST(LayoutCheck, NamesAWindowBelowItsMinimalSize)
{
    CheckedWindow w;
    w.window.SetMinimalSize({260, 150});
    EXPECT_EQ(ToUTF8(DescribeLayoutFindings(CheckWindowLayout(w.window))),
              "below its minimal size [w] 0,0,189,119 limit 260x150\n"
              "outside its parent [w/panel/past] 60,70,109,89 limit 100x80\n"
              "below its minimal size [w/panel/small] 5,5,24,14 limit 40x10\n");
}

TEST(LayoutCheck, AWholeWindowPaintNamesTheControlWhoseTextIsCut)
{
    CheckedWindow w;
    MTextFitRecorder recorder;
    PaintWholeWindow(w.window);
    const std::vector<MTextFitFinding>& findings = recorder.GetFindings();
    ASSERT_FALSE(findings.empty());
    for (const MTextFitFinding& finding : findings) {
        EXPECT_EQ(finding.ownerObject, w.narrow) << ToUTF8(recorder.Describe());
        EXPECT_EQ(ToUTF8(finding.owner), "w/narrow");
        EXPECT_EQ(finding.text, MString("A text far too long for its box"));
        EXPECT_GT(finding.needed.x, 30);
    }
    // The static that fits was painted too, and found whole.
    recorder.Clear();
    w.narrow->SetVisible(false);
    PaintWholeWindow(w.window);
    EXPECT_TRUE(recorder.GetFindings().empty()) << ToUTF8(recorder.Describe());
}

}  // namespace
