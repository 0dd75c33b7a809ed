// The tree template over plain items: rows in visible order, geometry and
// hit tests, keys and clicks, the events it posts and the saved state.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/MEvent.h"
#include "gui/MControlXmlLoader.h"
#include "gui/MGUIMessage.h"
#include "gui/controls/MScrollBar.h"
#include "gui/lists/MTreeControl.h"
#include "io/MXMLItem.h"
#include "tests/gui/controls/TextTestSupport.h"
#include "tests/io/XMLTestSupport.h"
#include "tests/support/gui/PaintedControls.h"
#include "tests/support/gui/TestWindows.h"
#include "values/MGUIEnumerations.h"

namespace {

// root
//   A (open)
//     A1
//     A2 (open)
//       A2x
//   B (closed)
//     B1
//   C
const char* const kTreeControlSample =
    "<treecontrol showroot=\"1\"><item text=\"root\">"
    "<item text=\"A\" open=\"1\"><item text=\"A1\"/><item text=\"A2\" open=\"1\"><item text=\"A2x\"/></item></item>"
    "<item text=\"B\" open=\"0\"><item text=\"B1\"/></item>"
    "<item text=\"C\"/></item></treecontrol>";

// Exercises the tree control over items loaded from XML into a shown window. TreeWindow loads the
// markup, gives the tree a fixed size and counts the notifications it posts, and Send hands a
// message straight to the tree's OnMessage after shifting the point into the parent window's
// coordinates. Notifications are posted, so Deliver runs the global event processor before counts
// are read. Actualise lays the tree out, and on its first run selects the top row, which the key
// and state tests rely on. Rows walks the visible order, and Find searches only the visible rows.
std::string TreeItemText(const MTreeControlItem* item)
{
    return item ? gui_test::Utf8(item->content.GetText()) : std::string("(none)");
}

class NotifyCounter : public MEventTarget {
public:
    void Count(MOnNotifyParams*) { ++count; }
    // The item's text is recorded, so tests compare the order of open or check events by name.
    void Item(MOnItemParams<MTreeControlItem*>* params) { items.push_back(TreeItemText(params->item)); }
    int count = 0;
    std::vector<std::string> items;
};

// A tree of the sample in a shown window, 100 x 50 pixels of rows 10 high.
struct TreeWindow {
    explicit TreeWindow(const std::string& xml = kTreeControlSample, int32_t height = 50)
    {
        test.style.metrics[10] = 10; // tree rows
        test.style.metrics[11] = 8;  // check boxes
        // Wrapping the markup in a ui element makes the tree control a child element that
        // LoadChildrenFromXml creates under window.
        EXPECT_TRUE(LoadText(element, "<ui>" + xml + "</ui>"));
        MControl::LoadChildrenFromXml(&window, element, false);
        // tree stays null when loading made no child or the child is not a tree control; the lines
        // below dereference it without checking.
        tree = window.GetChildCount() >= 1 ? dynamic_cast<MTreeControl*>(window.GetChild(0)) : nullptr;
        // The tree is 100 wide inside a window 120 wide; with rows 10 high a page holds height /
        // 10 rows, e.g. 5 for the default of 50.
        gui_test::PlaceFixed(tree, {0, 0}, {100, height});
        window.InitAsWindow(nullptr, "", 0, {0, 0}, {120, height}, false);
        window.Show();
        tree->OnSelectionChange.AddHandler(&selection, &NotifyCounter::Count);
        tree->OnScroll.AddHandler(&scroll, &NotifyCounter::Count);
        tree->OnItemOpen.AddHandler(&opened, &NotifyCounter::Item);
        tree->OnItemCheck.AddHandler(&checked, &NotifyCounter::Item);
    }

    std::vector<std::string> Rows()
    {
        std::vector<std::string> rows;
        for (MTreeControlItem* item = tree->GetFirstItem(); item; item = tree->GetNextVisibleItem(item))
            rows.push_back(TreeItemText(item));
        return rows;
    }
    MTreeControlItem* Find(const std::string& text)
    {
        // The loop ends at the first row with no item, so items inside closed parents, such as B1
        // while B is closed, are not found.
        for (int32_t row = 0; MTreeControlItem* item = tree->GetItemAtRow(row); ++row)
            if (TreeItemText(item) == text)
                return item;
        return nullptr;
    }
    int32_t Send(uint32_t kind, uint32_t key, MVector2DT<int> point = {0, 0}, int32_t wheel = 0)
    {
        MGUIMessage message;
        message.kind = kind;
        message.key = key;
        // Points are given in the tree's own coordinates; adding its origin yields the coordinates
        // of the window the message arrives from.
        message.x = point.x + tree->GetOrigin().x;
        message.y = point.y + tree->GetOrigin().y;
        message.wheel = wheel;
        // Returns OnMessage's result, which the tests expect to be 1 for a handled key.
        return tree->OnMessage(message);
    }
    void Deliver() { MGetGlobalEventProcessor()->ProcessEvents(); }

    gui_test::TestWindows test;
    MXMLItem element;
    MControl window{nullptr, "window"};
    MTreeControl* tree = nullptr;
    NotifyCounter selection, scroll, opened, checked;
};

TEST(TreeControlRows, VisibleOrderFollowsOpenItemsAndTheRootRow)
{
    TreeWindow w;
    ASSERT_NE(w.tree, nullptr);
    // B is closed, so B1 is missing from the visible order.
    EXPECT_EQ(w.Rows(), (std::vector<std::string>{"root", "A", "A1", "A2", "A2x", "B", "C"}));
    // Counting root as row 0, A2x is row 4.
    EXPECT_EQ(w.tree->GetRowOfItem(w.Find("A2x")), 4);
    // B1 is reached through child indexes because Find would not see it inside closed B.
    EXPECT_EQ(w.tree->GetRowOfItem(w.tree->GetRoot()->GetChild(1)->GetChild(0)), -1) << "inside a closed item";
    // Seven rows are numbered 0 to 6, so 7 and -1 both give no item.
    EXPECT_EQ(w.tree->GetItemAtRow(7), nullptr);
    EXPECT_EQ(w.tree->GetItemAtRow(-1), nullptr);
    EXPECT_EQ(TreeItemText(w.tree->GetPreviousVisibleItem(w.Find("B"))), "A2x");
    EXPECT_EQ(TreeItemText(w.tree->GetLastVisibleItem()), "C");
    w.tree->SetShowRoot(false);
    EXPECT_EQ(w.Rows(), (std::vector<std::string>{"A", "A1", "A2", "A2x", "B", "C"}));
    // With the root hidden the visible order starts at A, yet stepping back from A returns the
    // root.
    EXPECT_EQ(w.tree->GetPreviousVisibleItem(w.Find("A")), w.tree->GetRoot()) << "the hidden root is A's parent";
}

TEST(TreeControlRows, AHiddenRootWithoutChildrenHasNoRows)
{
    TreeWindow w("<treecontrol showroot=\"0\"/>");
    EXPECT_EQ(w.tree->GetFirstItem(), nullptr);
    w.tree->Actualise();
    EXPECT_EQ(w.tree->GetRowCount(), 0);
    // Home is handled, but with no rows there is nothing to select, so no selection event is
    // posted.
    EXPECT_EQ(w.Send(kMsgKeyDown, kKeyHome), 1);
    w.Deliver();
    EXPECT_EQ(w.selection.count, 0) << "nothing was selected before";
}

TEST(TreeControlRows, ARowHeightOfZeroCountsAsOne)
{
    // "<treecontrol" is 12 characters long, so inserting at 12 puts the attribute inside the
    // opening tag.
    TreeWindow w(std::string(kTreeControlSample).insert(12, " itemheight=\"0\""), 5);
    // With both the attribute and the style row metric at 0, rows count as 1 pixel high: the
    // 5-pixel tree holds 5 rows, and y 3 is row 3 (root, A, A1, A2), which is A2.
    w.test.style.metrics[10] = 0;
    w.tree->Actualise();
    EXPECT_EQ(w.tree->GetPageRows(), 5);
    EXPECT_EQ(TreeItemText(w.tree->GetItemAtY(3)), "A2");
}

TEST(TreeControlGeometry, MarksAndCheckBoxesSitInTheirColumns)
{
    // Inserted at 12, just after the tag name, so the check-box attribute lands in the opening
    // tag.
    TreeWindow w(std::string(kTreeControlSample).insert(12, " checkboxes=\"1\""));
    ASSERT_TRUE(w.tree->HasItemChecks());
    // Row of A: y 10..19, level 1, depth 2 with the root row. The level
    // column starts at 2 + 14 = 16; the check box at 2 + 28 = 30.
    struct Case {
        MVector2DT<int> point;
        const char* mark;  // item whose mark column is hit
        const char* check; // item whose check box is hit
    };
    // Hits on A's check box run from x 30 to 38, while its rectangle below ends at 37; A1 is one
    // level deeper, so its check box lies 14 further right, at 44.
    const Case cases[] = {
        {{16, 12}, "A", "(none)"}, {{30, 12}, "A", "A"},          {{31, 12}, "(none)", "A"},
        {{38, 12}, "(none)", "A"}, {{39, 12}, "(none)", "(none)"}, {{15, 12}, "(none)", "(none)"},
        {{44, 22}, "(none)", "A1"}, {{31, 22}, "(none)", "(none)"}, {{2, 2}, "root", "(none)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TreeItemText(w.tree->MarkAt(c.point)), c.mark) << c.point.x << "," << c.point.y;
        EXPECT_EQ(TreeItemText(w.tree->CheckBoxAt(c.point)), c.check) << c.point.x << "," << c.point.y;
    }
    const MRectT<int> box = w.tree->GetCheckBoxRect(w.Find("A"), 10);
    EXPECT_EQ(box.x1, 30);
    // An 8-high box centred in the 10-high row that starts at y 10: 10 + 10 / 2 - 8 / 2 gives 11.
    EXPECT_EQ(box.y1, 10 + 5 - 4);
    // The box is 8 wide with inclusive corners: 30 + 8 - 1 gives 37.
    EXPECT_EQ(box.x2, 37);
}

TEST(TreeControlInput, KeysMoveTheSelectionAndPostEvents)
{
    struct Step {
        uint32_t key;
        const char* selected;
        int selectionEvents; // posted by this key
    };
    // A page holds 5 rows (50 / 10), so PageDown from root at row 0 lands on row 5, B; Up at root
    // posts nothing, while PageUp at root still posts one event.
    const Step steps[] = {
        {kKeyDown, "A", 1},  {kKeyDown, "A1", 1},   {kKeyEnd, "C", 1},     {kKeyUp, "B", 1},
        {kKeyHome, "root", 1}, {kKeyUp, "root", 0}, {kKeyPageUp, "root", 1}, {kKeyPageDown, "B", 1},
    };
    TreeWindow w;
    w.tree->Actualise();
    EXPECT_EQ(TreeItemText(w.tree->GetSelectedItem()), "root") << "the first layout defaults the selection";
    for (const Step& step : steps) {
        const int before = w.selection.count;
        EXPECT_EQ(w.Send(kMsgKeyDown, step.key), 1);
        // Key-up messages are handled too and must leave the selection where key-down put it.
        EXPECT_EQ(w.Send(kMsgKeyUp, step.key), 1);
        w.Deliver();
        EXPECT_EQ(TreeItemText(w.tree->GetSelectedItem()), step.selected) << step.key;
        EXPECT_EQ(w.selection.count - before, step.selectionEvents) << step.key;
    }
}

TEST(TreeControlInput, EnterAndSpaceOpenCloseOrCheck)
{
    TreeWindow w;
    w.tree->Actualise();
    w.tree->SetSelectedItem(w.Find("B"), false);
    // Return on closed B opens it, so B1 appears after B.
    w.Send(kMsgKeyDown, kKeyReturn);
    EXPECT_EQ(w.Rows(), (std::vector<std::string>{"root", "A", "A1", "A2", "A2x", "B", "B1", "C"}));
    w.Send(kMsgKeyDown, kKeySpace); // no item checks: opens or closes
    EXPECT_EQ(w.Rows().size(), 7u);
    // With item checks on, Space toggles B's check instead of opening it: 1, then 0.
    w.tree->SetItemChecks(true);
    w.Send(kMsgKeyDown, kKeySpace);
    EXPECT_EQ(w.Find("B")->GetCheckState(), 1);
    w.Send(kMsgKeyDown, kKeySpace);
    EXPECT_EQ(w.Find("B")->GetCheckState(), 0);
    // B was opened and closed, then checked and unchecked, so each counter holds B twice.
    w.Deliver();
    EXPECT_EQ(w.opened.items, (std::vector<std::string>{"B", "B"}));
    EXPECT_EQ(w.checked.items, (std::vector<std::string>{"B", "B"}));
}

TEST(TreeControlInput, ClosingAnItemAboveTheSelectionSelectsItQuietly)
{
    TreeWindow w;
    w.tree->Actualise();
    w.tree->SetSelectedItem(w.Find("A2x"), false);
    w.Deliver();
    const int before = w.selection.count;
    // A2x lies inside A, so closing A hides it; the selection moves to A without a selection
    // event.
    w.tree->ToggleOpen(w.Find("A"));
    w.Deliver();
    EXPECT_EQ(TreeItemText(w.tree->GetSelectedItem()), "A");
    EXPECT_EQ(w.selection.count, before);
}

TEST(TreeControlInput, ADisabledCheckBoxIgnoresClicksButShowsTheLinkCursor)
{
    // With the root row shown, "off" is row 1 at level 1, so (31, 12) falls in its check box, as
    // in the geometry test.
    TreeWindow w("<treecontrol checkboxes=\"1\"><item text=\"r\"><item text=\"off\" enabled=\"0\"/></item>"
                 "</treecontrol>");
    w.tree->Actualise();
    MTreeControlItem* off = w.Find("off");
    ASSERT_NE(off, nullptr);
    MCursor* custom = nullptr;
    // A disabled check box still reports the link cursor, though a click below changes nothing.
    EXPECT_EQ(w.tree->HitTest({31, 12}, custom), MStdCursor::EnumFromName("link"));
    w.Send(kMsgLeftDown, 0, {31, 12});
    w.Deliver();
    EXPECT_EQ(off->GetCheckState(), 0);
    EXPECT_TRUE(w.checked.items.empty());
}

TEST(TreeControlInput, TheWheelWithoutScrollBarStepsOneItem)
{
    TreeWindow w("<treecontrol><item text=\"r\"><item text=\"a\"/><item text=\"b\"/></item></treecontrol>", 100);
    w.tree->Actualise();
    // With the scroll bar hidden, the wheel moves the selection instead of the page.
    w.tree->GetScrollBar()->SetVisible(false);
    // A delta of -360 still moves only one row down, from "r" to "a"; +120 then moves one row back
    // up.
    w.Send(kMsgWheel, 0, {5, 5}, -360);
    EXPECT_EQ(TreeItemText(w.tree->GetSelectedItem()), "a");
    w.Send(kMsgWheel, 0, {5, 5}, 120);
    EXPECT_EQ(TreeItemText(w.tree->GetSelectedItem()), "r");
}

TEST(TreeControlScrolling, OpeningNearTheBottomShowsTheLastChildAndKeepsTheItem)
{
    // Four rows on a page of three; opening B (row 2) makes six.
    TreeWindow w("<treecontrol><item text=\"r\"><item text=\"A\"/><item text=\"B\" open=\"0\"><item text=\"B1\"/>"
                 "<item text=\"B2\"/></item><item text=\"C\"/></item></treecontrol>",
                 30);
    w.tree->Actualise();
    // 30 / 10 gives 3 rows on the page.
    ASSERT_EQ(w.tree->GetPageRows(), 3);
    // Rows become r, A, B, B1, B2, C; B moves to the top so that B, B1 and B2 fill the page.
    w.tree->ToggleOpen(w.Find("B"));
    EXPECT_EQ(TreeItemText(w.tree->GetFirstVisibleItem()), "B") << "the item stays on the page";
    // C is row 5, which would leave the page part empty, so the top becomes row 6 - 3 = 3, B1, and
    // the scroll bar stands on 3.
    w.tree->SetFirstVisibleItem(w.Find("C"));
    EXPECT_EQ(TreeItemText(w.tree->GetFirstVisibleItem()), "B1") << "the page is filled back from the end";
    EXPECT_EQ(w.tree->GetScrollBar()->GetPosition(), 3);
}

TEST(TreeControlState, SavedStateComesBack)
{
    struct Case {
        const char* what;
        const char* attributes;
    };
    const Case cases[] = {{"root shown", " checkboxes=\"1\""}, {"root hidden", " checkboxes=\"1\" showroot=\"0\""}};
    for (const Case& c : cases) {
        MXMLItem saved;
        {
            TreeWindow w(std::string(kTreeControlSample).insert(12, c.attributes));
            w.tree->Actualise();
            // B opens, A2 closes because the sample has it open, and B1 gets checked.
            w.tree->ToggleOpen(w.Find("B"));
            w.tree->ToggleOpen(w.Find("A2"));
            w.tree->ToggleCheck(w.Find("B1"));
            w.Find("C")->flags = uint8_t(w.Find("C")->flags | 2); // the third state
            w.tree->SetSelectedItem(w.Find("B1"), false);
            // The first window is destroyed at the end of this block, before the second one loads
            // the saved state.
            EXPECT_TRUE(w.tree->SaveState(saved)) << c.what;
        }
        TreeWindow w(std::string(kTreeControlSample).insert(12, c.attributes));
        w.tree->Actualise();
        w.tree->LoadState(saved);
        w.Deliver();
        EXPECT_EQ(TreeItemText(w.tree->GetSelectedItem()), "B1") << c.what;
        // Loading announces the restored selection once.
        EXPECT_EQ(w.selection.count, 1) << c.what;
        EXPECT_TRUE(w.Find("B")->IsOpen()) << c.what;
        EXPECT_FALSE(w.tree->GetRoot()->GetChild(0)->GetChild(1)->IsOpen()) << c.what;
        EXPECT_EQ(w.Find("B1")->GetCheckState(), 1) << c.what;
        EXPECT_EQ(w.Find("C")->GetCheckState(), 1) << "state 2 comes back as 1: " << c.what;
        EXPECT_EQ(w.Find("A1")->GetCheckState(), 0) << c.what;
    }
}

TEST(TreeControlState, PathsSkipEmptyTextsAndMatchIgnoringCase)
{
    TreeWindow w("<treecontrol><item text=\"r\"><item text=\"Music\"><item text=\"\"><item text=\"Deep\"/></item>"
                 "</item></item></treecontrol>");
    w.tree->SetOpenRecursive(nullptr, true, true);
    MXMLItem element;
    MTreeControlItem* deep = w.tree->GetRoot()->GetChild(0)->GetChild(0)->GetChild(0);
    // The empty-text item is skipped, so Deep's path holds two entries: Music, then Deep.
    EXPECT_TRUE(w.tree->SaveItemPath(deep, element, "selected"));
    MXMLItem* path = element.FindFirstSubItem("selected");
    ASSERT_NE(path, nullptr);
    ASSERT_EQ(path->GetSubItemCount(), 2);
    EXPECT_EQ(gui_test::Utf8(path->GetSubItem(0)->GetAttribute("id", MString())), "Music");
    EXPECT_FALSE(w.tree->SaveItemPath(w.tree->GetRoot(), element, "root")) << "the root writes an empty path";
    // The changed case must still match, since the lookup ignores case.
    path->GetSubItem(0)->SetAttribute("id", "MUSIC");
    EXPECT_EQ(TreeItemText(w.tree->FindItemByPath(element, "selected")), "Music")
        << "a path through an empty text ends at the last named item";
    MXMLItem empty;
    // On an empty element the lookup returns the root and adds a "firstvisible" sub-item to the
    // element.
    EXPECT_EQ(w.tree->FindItemByPath(empty, "firstvisible"), w.tree->GetRoot());
    EXPECT_NE(empty.FindFirstSubItem("firstvisible"), nullptr) << "the lookup leaves the element";
}

// Loading a saved state opens nothing of its own: in multi-open mode the
// saved open items come back, in single-open-path mode every item below the
// root stays closed, the deep selection included. The saved top row is kept
// while it shows; one that closed items hide gives way to the outermost
// closed item above it, so the scroll bar still reaches every row.
TEST(TreeControlState, LoadingADeepSelectionOpensNothing)
{
    const std::string deepSelection = "<selected><item id=\"A\"/><item id=\"A2\"/><item id=\"A2x\"/></selected>";
    const std::string savedOpen = "<item id=\"A\" open=\"1\"><item id=\"A2\" open=\"1\"/></item><item id=\"B\" open=\"1\"/>";
    auto topRow = [](const char* path) { return std::string("<firstvisible>") + path + "</firstvisible>"; };
    struct Case {
        const char* what;
        bool singleOpenPath;
        bool showRoot;
        std::string state;
        const char* open;     // items with children that are open, in tree order
        const char* top;      // the top row after loading
        int32_t selectedRow;  // -1: hidden by a closed item
    };
    const Case cases[] = {
        {"multi-open: the saved open items", false, true,
         deepSelection + topRow("<item id=\"A\"/><item id=\"A2\"/>") + savedOpen, "root A A2 B", "A2", 4},
        {"multi-open: the selection's items were saved closed", false, true,
         deepSelection + topRow("<item id=\"A\"/><item id=\"A2\"/>") + "<item id=\"B\" open=\"1\"/>", "root B",
         "A", -1},
        {"single open path: everything below the root closed", true, true,
         deepSelection + topRow("<item id=\"A\"/><item id=\"A2\"/>") + savedOpen, "root", "A", -1},
        {"single open path: a shown top row stays", true, true, deepSelection + topRow("<item id=\"C\"/>") + savedOpen,
         "root", "C", -1},
        {"single open path, hidden root: a hidden top row falls to its top-level item", true, false,
         deepSelection + topRow("<item id=\"A\"/><item id=\"A2\"/><item id=\"A2x\"/>") + savedOpen, "root", "A",
         -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The showroot attribute is inserted only for cases that hide the root.
        TreeWindow w(std::string(kTreeControlSample).insert(12, c.showRoot ? "" : " showroot=\"0\""));
        // Set before the layout and the load, so LoadState runs in the mode the case names.
        w.tree->SetSingleOpenPath(c.singleOpenPath);
        w.tree->Actualise();
        MXMLItem state;
        // The tree element itself carries open="1"; the open items are read from the nested item
        // elements.
        ASSERT_TRUE(LoadText(state, "<treecontrol open=\"1\">" + c.state + "</treecontrol>"));
        w.tree->LoadState(state);
        w.Deliver();
        std::string open;
        // A stack walk in tree order: children are pushed last to first, so the first child is
        // popped first, giving names such as "root A A2 B".
        std::vector<MTreeControlItem*> pending{w.tree->GetRoot()};
        while (!pending.empty()) {
            MTreeControlItem* item = pending.back();
            pending.pop_back();
            if (item->GetChildCount() > 0 && item->IsOpen())
                open += (open.empty() ? "" : " ") + TreeItemText(item);
            for (int32_t i = item->GetChildCount() - 1; i >= 0; --i)
                pending.push_back(item->GetChild(i));
        }
        EXPECT_EQ(open, c.open);
        EXPECT_EQ(TreeItemText(w.tree->GetSelectedItem()), "A2x");
        // With A and A2 open, A2x is row 4 (root, A, A1, A2, A2x); where a closed ancestor hides
        // it, the row is -1.
        EXPECT_EQ(w.tree->GetRowOfItem(w.tree->GetSelectedItem()), c.selectedRow);
        EXPECT_EQ(w.selection.count, 1) << "the loaded selection is told once";
        EXPECT_TRUE(w.opened.items.empty()) << "loading opens nothing the user would hear of";
        EXPECT_EQ(TreeItemText(w.tree->GetFirstVisibleItem()), c.top);
        // Laid out again, the top row is a row of the visible order and the
        // scroll bar stands on it.
        w.tree->Actualise();
        // Laid out again, the top row must be a row of the visible order, equal to the first row
        // index and to the scroll position.
        const int32_t topIndex = w.tree->GetRowOfItem(w.tree->GetFirstVisibleItem());
        EXPECT_GE(topIndex, 0);
        EXPECT_EQ(topIndex, w.tree->GetFirstRowIndex());
        EXPECT_EQ(w.tree->GetScrollBar()->GetPosition(), topIndex);
    }
}

TEST(TreeControlState, SingleOpenPathClosesEverythingAfterLoadingAndOpensTheClickedPath)
{
    TreeWindow w;
    w.tree->SetSingleOpenPath(true);
    w.tree->Actualise();
    MXMLItem saved;
    // A round trip through SaveState and LoadState is enough to close every item below the root in
    // this mode.
    w.tree->SaveState(saved);
    w.tree->LoadState(saved);
    MTreeControlItem* a = w.tree->GetRoot()->GetChild(0);
    for (const MTreeControlItem* item : {a, a->GetChild(1), w.tree->GetRoot()->GetChild(1)})
        EXPECT_FALSE(item->IsOpen()) << TreeItemText(item);
    EXPECT_EQ(w.Rows(), (std::vector<std::string>{"root", "A", "B", "C"}));
    // After collapsing, rows are root, A, B, C, so y 22 falls in row 2, B; the click opens B and
    // leaves A closed.
    w.Send(kMsgLeftDown, 0, {60, 22}); // the row of B
    EXPECT_EQ(w.Rows(), (std::vector<std::string>{"root", "A", "B", "B1", "C"}));
    EXPECT_TRUE(w.Find("B")->IsOpen());
}

} // namespace
