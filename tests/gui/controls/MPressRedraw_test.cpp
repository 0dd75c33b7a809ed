// Which controls repaint when the pointer enters them and when a click lands
// on them, through the offscreen window system's own input; and which
// controls keep their help marker without a help text of their own.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gui/MControl.h"
#include "gui/MControlFlags.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MCheckBox.h"
#include "gui/controls/MEdit.h"
#include "gui/controls/MKnob.h"
#include "gui/controls/MScrollBar.h"
#include "gui/controls/MStatic.h"
#include "gui/controls/MSwitcher.h"
#include "gui/controls/MTabSet.h"
#include "gui/controls/MTracker.h"
#include "gui/lists/MListBox.h"
#include "gui/lists/MMenu.h"
#include "gui/lists/MMenuBar.h"
#include "gui/lists/MTreeControl.h"
#include "tests/support/Utf8Text.h"
#include "tests/support/gui/PaintedControls.h"
#include "tests/support/gui/TestWindows.h"
#include "values/MValueNumber.h"

namespace {

// A 600 x 400 test window. Its input is queued as offscreen events in script and delivered by
// Repaints. Show and Settle paint away whatever is dirty, so each check starts from an empty dirty
// region.
struct PressRedrawWindow {
    gui_test::TestWindows test;
    MControl window{nullptr, "pressredraw"};
    std::vector<OffscreenInput> script;

    PressRedrawWindow() { window.InitAsWindow(nullptr, "", 0, {0, 30}, {600, 400}, false); }
    void Show()
    {
        // Keeps the window at the position InitAsWindow gave it instead of moving it to the
        // screen's centre.
        window.SetFlag(MControlFlag::MoveToScreenCenter, false);
        window.PrepareWindowForDisplay();
        test.system.Show(&window);
        // Without this, the first Repaints would also see the region dirtied by the window's first
        // display.
        Settle();
    }
    // The tick hands the dirty region to the window system; painting
    // clears it.
    void Settle()
    {
        test.windows.OnTimer();
        test.system.Paint(&window);
    }
    void Queue(OffscreenInput::Kind kind, MVector2DT<int> at)
    {
        // The queued point is relative to the window. Adding the frame's top-left corner gives the
        // position the offscreen input carries.
        const MRectT<int> frame = test.system.GetFrame(&window);
        OffscreenInput input;
        input.kind = kind;
        input.window = test.system.GetWindowNumber(&window);
        input.x = frame.x1 + at.x;
        input.y = frame.y1 + at.y;
        script.push_back(input);
    }
    // Whether the input made the window system repaint part of the control.
    bool Repaints(MControl* control)
    {
        test.Deliver(script, &window);
        // The tick hands the dirty region to the window system before it is read, as in Settle.
        test.windows.OnTimer();
        const MRectT<int> dirty = test.system.GetInvalidRect(&window);
        const MVector2DT<int> at = control->GetOrigin();
        const MVector2DT<int> size = control->GetCurrentSize();
        // The dirty rectangle's x2 and y2 are its last pixels, while the control's extent is
        // origin plus size. A control at x 10 with width 100 is touched by any dirty x1 up to 109
        // and any x2 from 10.
        const bool touches = !dirty.IsEmpty() && dirty.x1 < at.x + size.x && dirty.x2 >= at.x &&
                             dirty.y1 < at.y + size.y && dirty.y2 >= at.y;
        // Painting clears the dirty region, so the next call judges only its own input.
        test.system.Paint(&window);
        return touches;
    }
};

TEST(PressRedraw, OnlyControlsThatShowHoverOrPressRepaintOnEnterAndClick)
{
    PressRedrawWindow f;
    struct Case {
        const char* name;
        MControl* control;
        bool repaints;
    };
    MControl& w = f.window;
    const std::vector<Case> cases = {
        {"panel", new MPanel(&w, "panel"), false},
        {"container", new MContainer(&w, "container"), false},
        {"static", new MStatic(&w, "static", MContent::FromText("Text")), false},
        {"plain control", new MControl(&w, "plain"), false},
        {"list box", new MListBox(&w, "list"), false},
        {"tree", new MTreeControl(&w, "tree"), false},
        {"button", new MButton(&w, "button", MContent::FromText("Press")), true},
        {"check box", new MCheckBox(&w, "check", MContent::FromText("Check")), true},
        {"tracker", new MTracker(&w, "tracker", new MValueInt(MValueBinding<int>::Own(5), 0, 10),
                                 MControlValue::kOwnsValue),
         true},
        {"knob",
         new MKnob(&w, "knob", new MValueInt(MValueBinding<int>::Own(5), 0, 10), MControlValue::kOwnsValue), true},
        {"switcher", new MSwitcher(&w, "switcher", new MValueInt(MValueBinding<int>::Own(5), 0, 10),
                                   MControlValue::kOwnsValue, false),
         false},
        {"tab set", new MTabSet(&w, "tabs", true), true},
        {"scroll bar", new MScrollBar(&w, "scroll"), true},
        {"menu bar", new MMenuBarT<MMenu>(&w, "menubar"), true},
        {"edit", new MEdit(&w, "edit", "text", false), true},
    };
    // Five controls to a row, 110 pixels apart across and 60 down. The button, seventh in the
    // list, lands at (120, 70), and the third row ends at y 170.
    for (size_t i = 0; i < cases.size(); ++i)
        gui_test::PlaceFixed(cases[i].control, {10 + static_cast<int>(i % 5) * 110, 10 + static_cast<int>(i / 5) * 60},
                             {100, 40});
    f.Show();
    // Lies below and to the right of every control, so a move there leaves whatever control was
    // hovered before.
    const MVector2DT<int> empty{590, 390};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // On a knob's dial, not its label, which edits as text.
        const MVector2DT<int> centre = c.control->GetOrigin() + MVector2DT<int>{20, 20};
        // In from the window's empty corner.
        f.Queue(OffscreenInput::Move, empty);
        // The result is ignored; this only clears the hover left by the previous case.
        f.Repaints(c.control);
        f.Queue(OffscreenInput::Move, centre);
        EXPECT_EQ(f.Repaints(c.control), c.repaints) << "on enter";
        // The first click takes the focus, which repaints any control; the
        // second shows the press alone.
        f.Queue(OffscreenInput::Press, centre);
        f.Queue(OffscreenInput::Release, centre);
        // Ignored, because this first click also moves the focus.
        f.Repaints(c.control);
        f.Queue(OffscreenInput::Press, centre);
        EXPECT_EQ(f.Repaints(c.control), c.repaints) << "on press";
        f.Queue(OffscreenInput::Release, centre);
        EXPECT_EQ(f.Repaints(c.control), c.repaints) << "on release";
    }
    // The window itself repaints for none of it.
    f.Queue(OffscreenInput::Move, empty);
    // The window gets the same preparation as the controls: first a move, then a click that
    // settles focus.
    f.Repaints(&w);
    f.Queue(OffscreenInput::Press, empty);
    f.Queue(OffscreenInput::Release, empty);
    f.Repaints(&w);
    f.Queue(OffscreenInput::Press, empty);
    // Measured against the whole window, so any dirty region at all fails this.
    EXPECT_FALSE(f.Repaints(&w));
}

TEST(PressRedraw, EveryControlShowsAHeldButtonInItsPaintState)
{
    PressRedrawWindow f;
    auto* panel = new MPanel(&f.window, "panel");
    auto* button = new MButton(&f.window, "button", MContent::FromText("Press"));
    gui_test::PlaceFixed(panel, {10, 10}, {100, 40});
    gui_test::PlaceFixed(button, {10, 60}, {100, 40});
    f.Show();
    for (MControl* control : {static_cast<MControl*>(panel), static_cast<MControl*>(button)}) {
        const MVector2DT<int> centre = control->GetOrigin() + MVector2DT<int>{50, 20};
        f.Queue(OffscreenInput::Move, centre);
        f.Queue(OffscreenInput::Press, centre);
        f.test.Deliver(f.script, &f.window);
        // Bit 8 of the paint state is set while the button is held and cleared on release. This
        // holds for the panel as well as for the button.
        EXPECT_TRUE(control->GetPaintState() & 8) << ToUTF8(control->GetId());
        f.Queue(OffscreenInput::Release, centre);
        f.test.Deliver(f.script, &f.window);
        EXPECT_FALSE(control->GetPaintState() & 8) << ToUTF8(control->GetId());
    }
    // The panel shows the press in its paint state without asking for a repaint. This matches the
    // first test, where the panel never repaints.
    EXPECT_FALSE(panel->HasFlag(MControlFlag::PressRedraw));
    EXPECT_TRUE(panel->HasFlag(MControlFlag::PressDisplay));
}

TEST(OwnHelp, ListsTreesAndMenusKeepTheirHelpMarkerWithoutAText)
{
    gui_test::TestWindows test;
    MControl window(nullptr, "ownhelp");
    // A menu is a window of its own: the test owns it.
    const std::unique_ptr<MMenu> menu(new MMenu(nullptr, "menu"));
    struct Case {
        const char* name;
        MControl* control;
        bool own;
    };
    const Case cases[] = {
        {"list box", new MListBox(&window, "list"), true},
        {"tree", new MTreeControl(&window, "tree"), true},
        {"menu", menu.get(), true},
        {"panel", new MPanel(&window, "panel"), false},
        {"static", new MStatic(&window, "static"), false},
        {"plain control", new MControl(&window, "plain"), false},
    };
    // None of the cases is given a help text, so the result comes from the control's type alone.
    for (const Case& c : cases)
        EXPECT_EQ(c.control->HasOwnHelp(), c.own) << c.name;
}

}  // namespace
