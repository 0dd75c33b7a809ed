// List boxes under scripted input on the offscreen window system: clicks
// with Shift and Ctrl, keys, the wheel, hovering, check boxes, item drags
// and the events they post or fire.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gui/MWindows.h"
#include "gui/controls/MScrollBar.h"
#include "tests/gui/lists/ListBoxWindow.h"

namespace {

using lists_test::ListWindow;

// Ten rows of 20 px, all on a 200 px page: item i answers at y = 20 i + 5.
struct TallList : ListWindow {
    // Multi-selection is set before Show, so the list is first shown in the mode each test uses.
    explicit TallList(bool multi = false, int32_t height = 200) : ListWindow({120, height})
    {
        list->SetMultiSelect(multi);
        Show();
    }
    // Clicks at x 5 in the middle of row index; item 3 is clicked at y 65.
    void ClickItem(int32_t index, uint8_t modifiers = 0) { Click(5, 20 * index + 5, modifiers); }
};

TEST(ListBoxInput, SingleSelectionClickSelectsOnce)
{
    TallList t;
    // Clicks are only queued; Run processes them and delivers the posted selection event before
    // the checks.
    t.ClickItem(3);
    t.Run();
    EXPECT_EQ(t.list->GetCurrentIndex(), 3);
    EXPECT_EQ(t.list->GetAnchorIndex(), 3);
    EXPECT_EQ(t.log.Count("selection"), 1);
    t.ClickItem(3);
    t.Run();
    EXPECT_EQ(t.log.Count("selection"), 1) << "clicking the current item again changes nothing";
    t.Click(5, 500); // below the client area: swallowed
    t.Run();
    EXPECT_EQ(t.list->GetCurrentIndex(), 3);
}

TEST(ListBoxInput, MultipleSelectionClicks)
{
    struct Step {
        int32_t index;
        uint8_t modifiers;
    };
    struct Case {
        const char* what;
        std::vector<Step> clicks;
        const char* selected;
        int32_t current, anchor;
    };
    const uint8_t ctrl = kModCommand, shift = kModShift;
    const Case cases[] = {
        {"a plain click leaves exactly that item", {{2, 0}}, "2", 2, 2},
        {"Ctrl toggles one and keeps the others", {{1, 0}, {3, ctrl}}, "13", 3, 3},
        {"Ctrl on a selected item clears it", {{1, 0}, {3, ctrl}, {1, ctrl}}, "3", 1, 1},
        {"Shift selects from the anchor", {{1, 0}, {4, shift}}, "1234", 4, 1},
        {"a second Shift click replaces the range", {{1, 0}, {4, shift}, {2, shift}}, "12", 2, 1},
        {"Shift upwards", {{6, 0}, {4, shift}}, "456", 4, 6},
        {"clicking the current item keeps the others", {{1, 0}, {3, ctrl}, {3, 0}}, "13", 3, 3},
    };
    for (const Case& c : cases) {
        TallList t(true);
        // A new multi-selection list starts with item 0 selected and counted by Selected.
        EXPECT_EQ(t.Selected(), "0") << "a multiple selection is never empty";
        for (const Step& step : c.clicks)
            t.ClickItem(step.index, step.modifiers);
        t.Run();
        EXPECT_EQ(t.Selected(), c.selected) << c.what;
        EXPECT_EQ(t.list->GetCurrentIndex(), c.current) << c.what;
        EXPECT_EQ(t.list->GetAnchorIndex(), c.anchor) << c.what;
        // The first plain click also posts a selection event, so there is one event per click even
        // when the click leaves the selection as it was.
        EXPECT_EQ(t.log.Count("selection"), int32_t(c.clicks.size())) << c.what << ": one event per click";
    }
}

// Trace for Page Down: from item 2 with first 0 it moves by the page count of 3 to item 5, then
// scrolls until 5 is the lower of the two full rows, so first becomes 4. Page Up from 1 would pass
// the top, so it leaves the current item at 1. In a grid of 3 columns, Down from 1 moves a whole
// row, to 4.
TEST(ListBoxInput, NavigationKeys)
{
    struct Case {
        const char* what;
        int32_t columns, start, first;
        uint32_t key;
        int32_t current, expectedFirst;
    };
    // 50 px high: a full page of 2 rows, a page count of 3 rows.
    const Case cases[] = {
        {"Home", 1, 5, 4, kKeyHome, 0, 0},
        {"End", 1, 2, 0, kKeyEnd, 9, 8},
        {"Page Down moves by the page count", 1, 2, 0, kKeyPageDown, 5, 4},
        {"Page Up", 1, 5, 4, kKeyPageUp, 2, 2},
        {"Page Up beyond the top does nothing", 1, 1, 0, kKeyPageUp, 1, 0},
        {"Down", 1, 1, 0, kKeyDown, 2, 1},
        {"Up", 1, 4, 3, kKeyUp, 3, 3},
        {"Down in a grid moves a row", 3, 1, 0, kKeyDown, 4, 0},
        {"Right in a grid", 3, 1, 0, kKeyRight, 2, 0},
        {"Left in a grid", 3, 1, 0, kKeyLeft, 0, 0},
        {"Left with one column does nothing", 1, 1, 0, kKeyLeft, 1, 0},
    };
    for (const Case& c : cases) {
        ListWindow lw({120, 50});
        lw.list->SetColumnCount(c.columns);
        lw.Show();
        // The first visible row is set after the selection, so each case fixes both, whatever
        // scrolling SetSelected did; focus is needed for the key to reach the list.
        lw.list->SetSelected(c.start, false);
        lw.list->SetFirstVisible(c.first);
        lw.list->SetFocus();
        lw.Key(c.key);
        lw.Run();
        EXPECT_EQ(lw.list->GetCurrentIndex(), c.current) << c.what;
        EXPECT_EQ(lw.list->GetFirstVisible(), c.expectedFirst) << c.what;
    }
}

// Three Shift+Down presses from item 0 select 0..3. Item 3 then lies past the two full rows, yet
// first stays 0.
TEST(ListBoxInput, ShiftArrowExtendsWithoutScrolling)
{
    ListWindow lw({120, 50});
    lw.list->SetMultiSelect(true);
    lw.Show();
    lw.list->SetFocus();
    lw.Key(kKeyDown, kModShift);
    lw.Key(kKeyDown, kModShift);
    lw.Key(kKeyDown, kModShift);
    lw.Run();
    EXPECT_EQ(lw.Selected(), "0123");
    EXPECT_EQ(lw.list->GetCurrentIndex(), 3);
    EXPECT_EQ(lw.list->GetAnchorIndex(), 0);
    EXPECT_EQ(lw.list->GetFirstVisible(), 0) << "Shift moves the focus off the page without scrolling";
}

// The plain 'A' that follows must change nothing in either mode. In single selection Ctrl+A also
// selects nothing and posts no event, while in multiple selection it selects all ten items with a
// single event.
TEST(ListBoxInput, CtrlASelectsAllOnlyInMultipleSelection)
{
    for (bool multi : {false, true}) {
        TallList t(multi);
        t.list->SetFocus();
        t.Key('A', kModCommand);
        t.Key('A'); // without Ctrl: the control base's
        t.Run();
        EXPECT_EQ(t.Selected(), multi ? "0123456789" : "") << multi;
        EXPECT_EQ(t.log.Count("selection"), multi ? 1 : 0) << multi;
    }
}

// Trace: with a scroll bar, -2 lines moves the page from first 4 to 6 and leaves item 5 current.
// Without one, +1 moves the current item up from 5 to 4. -3 moves it down to 8 and scrolls to
// first 7, so that 8 is the lower full row.
TEST(ListBoxInput, WheelScrollsThePageOrMovesTheItem)
{
    struct Case {
        const char* what;
        bool scrollBar, selectOnMove;
        double lines;
        int32_t current, first;
    };
    // Current item 5, first visible 4, 50 px high (a full page of 2).
    const Case cases[] = {
        {"the scroll bar scrolls the page", true, false, -2, 5, 6},
        {"without a scroll bar the item moves up", false, false, 1, 4, 4},
        {"and down", false, false, -3, 8, 7},
        {"select-on-move ignores the wheel", true, true, -2, 5, 4},
    };
    for (const Case& c : cases) {
        ListWindow lw({120, 50});
        lw.list->GetScrollBar()->SetVisible(c.scrollBar);
        lw.list->SetSelectOnMove(c.selectOnMove);
        lw.Show();
        lw.list->SetSelected(5, false);
        lw.list->SetFirstVisible(4);
        // Placing the pointer at the top left of the list gives the wheel a target. With
        // select-on-move this hover alone makes the top visible row, item 4, current.
        lw.w.Move(lw.list, 5, 5);
        OffscreenInput wheel = basic_test::ControlsWindow::Kind(OffscreenInput::Wheel);
        wheel.wheel = c.lines;
        lw.w.Queue(wheel);
        lw.Run();
        // With select-on-move the move itself selected the item under the pointer.
        EXPECT_EQ(lw.list->GetCurrentIndex(), c.selectOnMove ? 4 : c.current) << c.what;
        EXPECT_EQ(lw.list->GetFirstVisible(), c.first) << c.what;
    }
}

// y 65 lies on row 3 when the first visible row is 0. Without select-on-move, item 0 stays
// current.
TEST(ListBoxInput, HoveringSelectsWithSelectOnMove)
{
    for (bool selectOnMove : {false, true}) {
        ListWindow lw({120, 200});
        lw.list->SetSelectOnMove(selectOnMove);
        lw.Show();
        lw.w.Move(lw.list, 5, 65);
        lw.Run();
        EXPECT_EQ(lw.list->GetCurrentIndex(), selectOnMove ? 3 : 0) << selectOnMove;
    }
}

// Check boxes of 8 px at x 4 .. 11 of every row.
struct CheckList : TallList {
    // The check box metric is set to 8 before checks are turned on, and Actualise makes the list
    // take the new size.
    explicit CheckList(bool multi = false) : TallList(multi)
    {
        w.test.style.metrics[MListBoxBase::kCheckBoxSizeMetric] = 8;
        list->SetItemChecks(true);
        list->Actualise();
    }
    // x 6 and y 20 index + 10 lie inside the box of row index.
    void ClickBox(int32_t index, uint8_t modifiers = 0) { Click(6, 20 * index + 10, modifiers); }
    // One digit per item, its check state, in list order.
    std::string Checks()
    {
        std::string states;
        for (int32_t i = 0; i < list->GetItemCount(); ++i)
            states += char('0' + list->GetItem(i)->GetCheckState());
        return states;
    }
};

TEST(ListBoxInput, ClicksOnCheckBoxes)
{
    CheckList c;
    // Item 4 stays in the list but is disabled, and item 5 loses its box.
    c.list->GetItem(4)->flags &= static_cast<uint8_t>(~kListItemEnabled);
    c.list->GetItem(5)->flags &= static_cast<uint8_t>(~kListItemHasCheckBox);
    c.ClickBox(2);
    c.ClickBox(3);
    c.ClickBox(3); // back off
    c.ClickBox(4); // disabled: stays
    c.Run();
    // Box 2 is on; box 3 went on and then off; box 4, being disabled, ignored its click. That
    // makes three check events: 2, 3 and 3, with the first one for item 2.
    EXPECT_EQ(c.Checks(), "0010000000");
    EXPECT_EQ(c.list->GetCurrentIndex(), 0) << "a click on a box does not select";
    ASSERT_EQ(c.log.Count("check"), 3);
    EXPECT_EQ(c.log.entries.front().item, c.list->GetItem(2));
    c.ClickBox(5); // no box: the click selects
    c.Run();
    EXPECT_EQ(c.list->GetCurrentIndex(), 5);
    EXPECT_EQ(c.Checks(), "0010000000");
    MCursor* custom = nullptr;
    // y 50 lies on row 2, whose box is enabled, and y 90 on row 4, which was disabled above.
    EXPECT_EQ(c.list->HitTest({6, 50}, custom), 4) << "link over an enabled box";
    EXPECT_EQ(c.list->HitTest({6, 90}, custom), 5) << "no over a disabled one";
}

TEST(ListBoxInput, ACheckOnASelectedItemChecksTheWholeSelection)
{
    // Items 1..4 are selected with Shift, and item 3 is disabled before the box click.
    CheckList c(true);
    c.list->GetItem(3)->flags &= static_cast<uint8_t>(~kListItemEnabled);
    c.ClickItem(1);
    c.ClickItem(4, kModShift);
    c.ClickBox(2);
    c.Run();
    // Clicking the box of selected item 2 sets items 1, 2 and 4, skipping the disabled item 3.
    EXPECT_EQ(c.Checks(), "0110100000") << "every selected, enabled item";
    c.ClickBox(7); // not selected: only itself
    c.Run();
    EXPECT_EQ(c.Checks(), "0110100100");
}

TEST(ListBoxInput, ReturnKey)
{
    struct Case {
        const char* what;
        bool multi, checks, enterHandler;
        const char* events;
        bool handled;
    };
    const Case cases[] = {
        {"multiple selection toggles the current item", true, false, false, "selection", true},
        {"a check box is toggled", false, true, false, "check", true},
        {"otherwise OnEnter is posted", false, false, true, "enter", true},
        {"without an OnEnter handler the base has it", false, false, false, "", false},
    };
    // OnMessage is called directly, so its return tells whether the list handled Return.
    // ProcessEvents then delivers whatever it posted before the log is read.
    for (const Case& c : cases) {
        TallList t(c.multi);
        t.list->SetItemChecks(c.checks);
        if (c.enterHandler)
            t.list->OnEnter.AddHandler(&t.log, &lists_test::EventLog::Enter);
        MGUIMessage key;
        key.kind = kMsgKeyDown;
        key.key = kKeyReturn;
        const int32_t handled = t.list->OnMessage(key);
        MGetGlobalEventProcessor()->ProcessEvents();
        EXPECT_EQ(handled != 0, c.handled) << c.what;
        EXPECT_EQ(t.log.Kinds(), c.events) << c.what;
    }
}

// The list is prepared with multiple selection, checks and a current item 2, the conditions under
// which Return would act. The log is read before the Space messages, so any event they posted
// would show up as a change.
TEST(ListBoxInput, SpaceIsLeftToTheHost)
{
    TallList t(true);
    t.list->SetItemChecks(true);
    t.ClickItem(2);
    MGetGlobalEventProcessor()->ProcessEvents();
    const std::string before = t.log.Kinds();
    // Both the key-down and the character form of Space return 0, leaving the key to the host.
    for (const int32_t kind : {kMsgKeyDown, kMsgCharacter}) {
        MGUIMessage key;
        key.kind = kind;
        key.key = 32;
        key.character = ' ';
        EXPECT_EQ(t.list->OnMessage(key), 0) << kind;
    }
    MGetGlobalEventProcessor()->ProcessEvents();
    EXPECT_EQ(t.log.Kinds(), before);
    EXPECT_EQ(t.list->GetItem(2)->GetCheckState(), 0);
}

// Items move by dragging with the left button.
struct DragList : TallList {
    explicit DragList(bool multi) : TallList(multi) { list->SetItemMovable(true); }
    // Presses on row from, moves the pointer through each listed row in turn, then releases; items
    // must be movable for this to reorder them.
    void Drag(int32_t from, std::vector<int32_t> through)
    {
        Press(5, 20 * from + 5);
        for (int32_t index : through)
            w.Move(list, 5, 20 * index + 5);
        Release();
    }
};

TEST(ListBoxInput, DraggingASingleItem)
{
    DragList d(false);
    d.ClickItem(1);
    // b is dragged from row 1 through row 2 to row 4, leaving "acdebfghij".
    d.Drag(1, {2, 4});
    d.Run();
    EXPECT_EQ(lists_test::Order(*d.list), "acdebfghij");
    EXPECT_EQ(d.list->GetCurrentIndex(), 4);
    // Moving is called at once after each step, before the posted
    // selection arrives; moved is posted once.
    EXPECT_EQ(d.log.Kinds(), "moving moving selection moved");
    const auto& first = d.log.entries[0];
    EXPECT_EQ(first.processor, nullptr);
    // Moving is called directly, with no processor, each time the item changes rows. x keeps the
    // index where the drag began and y holds the index reached: 1→2 and then 1→4. Moved is posted
    // once, through the global processor, with the whole move 1→4.
    EXPECT_EQ((std::vector<int32_t>{first.x, first.y}), (std::vector<int32_t>{1, 2}));
    const auto& second = d.log.entries[1];
    EXPECT_EQ((std::vector<int32_t>{second.x, second.y}), (std::vector<int32_t>{1, 4}));
    const auto& moved = d.log.entries[3];
    EXPECT_EQ(moved.processor, MGetGlobalEventProcessor());
    EXPECT_EQ(moved.sender, d.list);
    EXPECT_EQ((std::vector<int32_t>{moved.x, moved.y}), (std::vector<int32_t>{1, 4}));
}

TEST(ListBoxInput, DraggingTheSelectedItems)
{
    struct Case {
        const char* what;
        int32_t to;
        const char* order;
        const char* selected;
    };
    // Items 3 and 5 selected, 5 current.
    const Case cases[] = {
        {"up by two", 3, "adbfcegh", "13"},
        {"to the top packs them in order", 0, "dfabcegh", "01"},
        {"down by two, the last one stops at the end", 7, "abcegdhf", "57"},
        {"down by one", 6, "abcedgfh", "46"},
    };
    // Eight letters a..h replace the ten items. With d and f selected and f current, dragging f
    // moves both by the same distance.
    for (const Case& c : cases) {
        DragList d(true);
        d.list->ClearItems();
        lists_test::AddLetters(*d.list, 8);
        d.ClickItem(3);
        d.ClickItem(5, kModCommand);
        d.Drag(5, {c.to});
        d.Run();
        EXPECT_EQ(lists_test::Order(*d.list), c.order) << c.what;
        EXPECT_EQ(d.Selected(), c.selected) << c.what;
        EXPECT_EQ(d.log.Count("moved"), 1) << c.what;
    }
}

TEST(ListBoxInput, ADragReleasedWhereItStartedPostsNoMove)
{
    DragList d(false);
    // The drag passes only through its own row, so nothing moves and neither event is logged.
    d.Drag(2, {2});
    d.Run();
    EXPECT_EQ(lists_test::Order(*d.list), "abcdefghij");
    EXPECT_EQ(d.log.Count("moving"), 0);
    EXPECT_EQ(d.log.Count("moved"), 0);
}

TEST(ListBoxInput, ADragSourceStartsADragAndDropOverAnItem)
{
    for (bool source : {false, true}) {
        TallList t;
        t.list->SetDragSource(source);
        // Press on row 1, then move to row 2; DeliverInput handles that input without the deferred
        // tick.
        t.Press(5, 25);
        t.w.Move(t.list, 5, 45);
        t.DeliverInput();
        EXPECT_EQ(MWindows::Get()->GetDragSource() == t.list, source) << source;
        // Cleared before the release, so the window system does not still name this list as the
        // drag source after the case.
        MWindows::Get()->SetDragSource(nullptr);
        t.Release();
        t.Run();
    }
}

// A drag that moved items and then left the list as an accepted
// drag-and-drop reports no move; an unaccepted one reports it.
TEST(ListBoxInput, AnAcceptedDragAndDropReportsNoMove)
{
    for (bool accepted : {false, true}) {
        DragList d(false);
        d.Press(5, 25);
        // Dragging b from row 1 to row 3 reorders the list at once to "acdbefghij", before the
        // drag finishes.
        d.w.Move(d.list, 5, 65);
        d.DeliverInput();
        ASSERT_EQ(lists_test::Order(*d.list), "acdbefghij");
        // Ends the drag directly, as the drag-and-drop would; Tick then delivers the moved event,
        // if one was posted.
        d.list->OnDragFinished(nullptr, {0, 0}, accepted);
        ListWindow::Tick();
        EXPECT_EQ(d.log.Count("moved"), accepted ? 0 : 1) << accepted;
    }
}

TEST(ListBoxInput, PostedEventsArriveAtTheTickInOrder)
{
    TallList t(false);
    t.ClickItem(2);
    // The check is posted at once, before DeliverInput handles the queued click that posts the
    // selection, so the log reads "check selection".
    t.list->SetItemCheck(4, 1, true);
    t.DeliverInput();
    // Called before the tick to show that a call which does not scroll adds nothing to the queue.
    t.list->SetFirstVisible(1); // a 200 px page holds every item: no scroll
    EXPECT_TRUE(t.log.entries.empty()) << "posted calls wait for the deferred queue";
    ListWindow::Tick();
    ASSERT_EQ(t.log.Kinds(), "check selection");
    for (const auto& entry : t.log.entries) {
        EXPECT_EQ(entry.processor, MGetGlobalEventProcessor());
        EXPECT_EQ(entry.sender, t.list);
    }
    EXPECT_EQ(t.log.entries[0].item, t.list->GetItem(4));
}

TEST(ListBoxInput, ScrollingPostsOnScroll)
{
    ListWindow lw({120, 50});
    lw.Show();
    // The second call asks for the row already first and posts nothing. EnsureVisible(9) has to
    // scroll and posts the second event.
    lw.list->SetFirstVisible(3);
    lw.list->SetFirstVisible(3);
    lw.list->EnsureVisible(9);
    ListWindow::Tick();
    EXPECT_EQ(lw.log.Kinds(), "scroll scroll");
}

}  // namespace
