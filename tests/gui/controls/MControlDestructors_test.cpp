// Deleting controls through MControl*: every class releases what it owns
// (counted with the blocks of operator new still held afterwards) and ends
// in MControl's destructor (the control leaves its parent).

#include <gtest/gtest.h>

#include <functional>
#include <type_traits>

#include "core/MArray.h"
#include "core/MEvent.h"
#include "gui/MControl.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MCheckBox.h"
#include "gui/controls/MCheckGrid.h"
#include "gui/controls/MCollapsableContainer.h"
#include "gui/controls/MControlValue.h"
#include "gui/controls/MEdit.h"
#include "gui/controls/MKeyboardControl.h"
#include "gui/controls/MKnob.h"
#include "gui/controls/MScrollBar.h"
#include "gui/controls/MScroller.h"
#include "gui/controls/MSplitter.h"
#include "gui/controls/MStatic.h"
#include "gui/controls/MSwitcher.h"
#include "gui/controls/MTabSet.h"
#include "gui/controls/MTimeLine.h"
#include "gui/controls/MTracker.h"
#include "gui/controls/MZoomer.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/gui/TestWindows.h"
#include "values/MValueNumber.h"

namespace {

// Every class of the table deletes through MControl's virtual destructor.
template <class... Classes>
constexpr bool AllDeleteThroughMControl()
{
    // The fold is true only when every listed class derives from MControl and has a virtual
    // destructor, which is what makes the delete through MControl* below run each class's own
    // destructor. An empty list gives true.
    return ((std::is_base_of_v<MControl, Classes> && std::has_virtual_destructor_v<Classes>) && ...);
}
// Checked at compile time; a class that gets a case below but is left out of this list is not
// checked here.
static_assert(AllDeleteThroughMControl<MControlContent, MStatic, MLabel, MColorBox, MPanelGradient, MButton,
                                       MRepeaterButton, MCheckBox, MEdit, MKnob, MRotator, MTracker, MValueButton,
                                       MSwitcher, MControlValueVerticalDragging, MScrollBar, MPanel, MProgressBar,
                                       MZoomer, MTimeLine, MScroller, MViewer, MCollapsableContainer, MTabSet,
                                       MSplitter, MCheckGrid, MKeyboardControl>());

// One case per control class. The label names the class in failure messages. Each factory is given
// the parent, a value to bind and a list of items, and ignores what its class does not take.
struct DestructorCase {
    const char* what;
    std::function<MControl*(MControl* parent, MValue* value, MArray<MContent>* items)> make;
};

// A tab set with two buttons whose pages are null, so deleting it exercises the button storage
// without any page controls.
MControl* TabSetWithPages(MControl* parent)
{
    auto* tabs = new MTabSet(parent, "tabs", false);
    tabs->SetPopupsAllowed(true);  // no pop-up is ever opened: the null one is skipped
    tabs->AddButton(MContent::FromText("One"), nullptr);
    tabs->AddButton(MContent::FromText("Two"), nullptr);
    return tabs;
}

}  // namespace

TEST(ControlDestructors, DeletingThroughTheBaseReleasesEverythingAndLeavesTheParent)
{
    // Every factory builds its control directly on the given parent, so the parent's child count
    // rises by one per build.
    const DestructorCase cases[] = {
        {"static", [](MControl* p, MValue*, MArray<MContent>*) { return new MStatic(p, "s", MContent::FromText("t")); }},
        {"label", [](MControl* p, MValue*, MArray<MContent>*) { return new MLabel(p, "l", MContent::FromText("t")); }},
        {"colour box", [](MControl* p, MValue*, MArray<MContent>*) { return new MColorBox(p, "c"); }},
        {"gradient panel",
         [](MControl* p, MValue*, MArray<MContent>*) { return new MPanelGradient(p, "g", MContent::FromText("t")); }},
        {"button", [](MControl* p, MValue*, MArray<MContent>*) { return new MButton(p, "b", MContent::FromText("t")); }},
        {"repeater button", [](MControl* p, MValue*, MArray<MContent>*) { return new MRepeaterButton(p, "r"); }},
        {"check box", [](MControl* p, MValue*, MArray<MContent>*) { return new MCheckBox(p, "x"); }},
        {"edit", [](MControl* p, MValue*, MArray<MContent>*) { return new MEdit(p, "e", "text", true); }},
        {"knob", [](MControl* p, MValue* v, MArray<MContent>*) { return new MKnob(p, "k", v); }},
        {"rotator", [](MControl* p, MValue* v, MArray<MContent>*) { return new MRotator(p, "r", v); }},
        {"tracker", [](MControl* p, MValue* v, MArray<MContent>*) { return new MTracker(p, "t", v); }},
        {"value button", [](MControl* p, MValue* v, MArray<MContent>*) { return new MValueButton(p, "v", v); }},
        {"switcher", [](MControl* p, MValue* v, MArray<MContent>*) { return new MSwitcher(p, "w", v); }},
        {"scroll bar", [](MControl* p, MValue*, MArray<MContent>*) { return new MScrollBar(p, "sb"); }},
        {"panel", [](MControl* p, MValue*, MArray<MContent>*) { return new MPanel(p, "p"); }},
        {"progress bar", [](MControl* p, MValue*, MArray<MContent>*) { return new MProgressBar(p, "pb"); }},
        {"zoomer", [](MControl* p, MValue*, MArray<MContent>*) { return new MZoomer(p, "z"); }},
        {"time line", [](MControl* p, MValue*, MArray<MContent>* items) { return new MTimeLine(p, "tl", items); }},
        {"scroller", [](MControl* p, MValue*, MArray<MContent>*) { return new MScroller(p, "sc", 3, 0); }},
        {"viewer",
         [](MControl* p, MValue*, MArray<MContent>*) { return new MViewer(p, "vw", MContent::FromText("t"), true); }},
        {"collapsable container",
         [](MControl* p, MValue*, MArray<MContent>*) { return new MCollapsableContainer(p, "cc", 0, 0); }},
        {"tab set with pages", [](MControl* p, MValue*, MArray<MContent>*) { return TabSetWithPages(p); }},
        {"splitter", [](MControl* p, MValue*, MArray<MContent>*) { return new MSplitter(p, "sp", true); }},
        {"check grid", [](MControl* p, MValue*, MArray<MContent>*) { return new MCheckGrid(p, "cg", {3, 2}, false); }},
        {"keyboard", [](MControl* p, MValue*, MArray<MContent>*) { return new MKeyboardControl(p, "kb", nullptr, false); }},
    };
    gui_test::TestWindows test;
    for (const DestructorCase& c : cases) {
        // A new window for each case, so neither children nor leftovers of one class carry into
        // the next count.
        MControl window(nullptr, "window");
        window.InitAsWindow(nullptr, "", 0, {0, 0}, {300, 200}, false);
        // The value starts at 3 within 0..10 and outlives the control built on it, so deleting a
        // control that binds it never leaves a dangling value.
        MValueInt value(MValueBinding<int>::Own(3), 0, 10);
        // The item list the time line is built with, also outliving the control.
        MArray<MContent> items;
        items.Add(MContent::FromText("a"));
        // The child count before any build, to check that the control joins the parent and then
        // leaves it.
        const int32_t children = window.GetChildCount();
        // Once for what lives as long as the process (tables, fonts).
        delete c.make(&window, &value, &items);
        // Draining the queue lets work deferred by the first delete finish before counting starts,
        // so it is not charged to the second build.
        MGetGlobalEventProcessor()->ProcessEvents();
        AllocationFailure tracking(0);  // fails nothing: counts the blocks
        // The second build runs under the counter, so only blocks allocated from here on and still
        // held at the check are counted.
        MControl* control = c.make(&window, &value, &items);
        // Construction attaches the control to the parent.
        EXPECT_GT(window.GetChildCount(), children) << c.what;
        delete control;
        // Anything freed through the event queue after the delete is released before the check.
        MGetGlobalEventProcessor()->ProcessEvents();
        // Zero held blocks means the delete through the base pointer released every block the
        // second construction allocated.
        EXPECT_EQ(tracking.HeldBlocks(), 0) << c.what;
        // The count back at its start shows MControl's destructor removed the control from its
        // parent.
        EXPECT_EQ(window.GetChildCount(), children) << c.what;
    }
}
