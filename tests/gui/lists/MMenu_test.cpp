// Pop-up menus on the headless window system: the size computation with its
// columns, the keys, the mouse, sub-menu chains, closing by Escape, outside
// clicks and deactivation, the chosen id, and pictures of a multi-column
// menu and a sub-menu chain.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/MEvent.h"
#include "graphics/MBitmap.h"
#include "gui/MControl.h"
#include "gui/MGUIMessage.h"
#include "gui/lists/MMenu.h"
#include "gui/MSTML.h"
#include "gui/MSTMLContent.h"
#include "io/MXMLItem.h"
#include "tests/io/XMLTestSupport.h"
#include "tests/support/gui/GoldenImages.h"
#include "tests/support/gui/MenuTestSupport.h"
#include "tests/support/gui/TestWindows.h"
#include "values/MGUIEnumerations.h"

namespace {

// Drives pop-up menus on the offscreen window system by queuing key and pointer input for a menu
// window and then letting a menu loop read it. ShowModal reads the queued input and returns its
// result once the chain closes; ShowModalNonBlocking returns at once, so the test pumps one window
// with the system's ProcessEvents. OnChosen notifications are posted, so the global event
// processor must run before recorded ids are read. MenuChainFixture builds a root with a sub-menu,
// a disabled item and an item with id -1, and MenuSizeFixture replaces the screen to test how the
// content size splits rows into columns.
struct ChosenCounter : MEventTarget {
    // The sender is cast to MMenuItem without a check, so this handler belongs on item OnChosen
    // events only.
    void Chosen(MOnNotifyParams* params) { chosen.push_back(static_cast<MMenuItem*>(params->sender)->id); }
    std::vector<int64_t> chosen;
};

// An owner window and a root menu: "a" (1), "sub" with "s1" (11) and "s2"
// (12), a disabled "x" (3) and "minus" (-1).
struct MenuChainFixture {
    // test is the first member, so it is built before the windows below and destroyed after them.
    gui_test::TestWindows test;
    MControl owner{nullptr, "owner"};
    MMenu menu{nullptr, "root"};
    // Allocated here and handed to the "sub" item with ownership, so tearing down the root menu
    // deletes it and the fixture never does.
    MMenu* sub = new MMenu(nullptr, "sub");
    ChosenCounter counter;

    MenuChainFixture()
    {
        owner.SetFlag(MControlFlag::AutoSaveState, false);
        owner.InitAsWindow(nullptr, "", 0, {100, 100}, {200, 100}, false);
        owner.SetFlag(MControlFlag::MoveToScreenCenter, false);
        owner.Show();
        for (const char* text : {"s1", "s2"}) {
            // The second character tells "s1" from "s2": id 11 for the first, 12 for the second.
            auto* item = new MMenuItem(text, -1, text[1] == '1' ? 11 : 12);
            item->OnChosen.AddHandler(&counter, &ChosenCounter::Chosen);
            sub->AddItem(item);
        }
        struct Entry {
            const char* text;
            int64_t id;
        };
        // These entries become rows 0 to 3 (a, sub, x, minus); the key traces and RowOnScreen
        // indexes below rely on that order.
        for (const Entry e : {Entry{"a", 1}, Entry{"sub", 2}, Entry{"x", 3}, Entry{"minus", -1}}) {
            auto* item = new MMenuItem(e.text, -1, e.id);
            item->OnChosen.AddHandler(&counter, &ChosenCounter::Chosen);
            if (e.id == 2)
                item->SetSubMenu(sub, true);
            if (e.id == 3)
                item->SetEnabled(false);
            menu.AddItem(item);
        }
        test.system.GetDisplay().SetPointer(400, 300);
    }

    void Queue(OffscreenInput::Kind kind, MControl* window, MVector2DT<int> at = {0, 0}, uint32_t key = 0)
    {
        // Queuing runs nothing; the input waits until a menu loop or the system's ProcessEvents
        // reads it for that window.
        QueueMenuInput(test.system, kind, window, at, key);
    }
    void Key(MControl* window, uint32_t key)
    {
        // A key is a press followed by its release, both queued for the same window.
        Queue(OffscreenInput::Key, window, {0, 0}, key);
        Queue(OffscreenInput::KeyRelease, window, {0, 0}, key);
    }
    // A point inside a row of a shown menu, in screen coordinates.
    MVector2DT<int> RowOnScreen(MMenu& which, int32_t index)
    {
        const MRectT<int> frame = test.system.GetFrame(&which);
        const MRectT<int> row = which.GetItemRect(index);
        // The window's screen position, plus the control's origin inside it, plus the row's offset
        // gives the row's top-left on screen; the 3-pixel inset keeps the point off the row's
        // edge, e.g. frame x1 300, origin x 2 and row x1 0 give x 305.
        return {frame.x1 + which.GetOrigin().x + row.x1 + 3, frame.y1 + which.GetOrigin().y + row.y1 + 3};
    }
};

TEST(PopupMenuKeys, ChooseNavigateAndClose)
{
    enum Target { Root, Sub };
    struct Step {
        Target to;
        uint32_t key;
    };
    struct Case {
        const char* what;
        std::vector<Step> keys;
        // What ShowModal returns: the cases expect 1 after a choice and 2 when the chain closes
        // without one or the chosen id is -1.
        int32_t result;
        int64_t chosenId;
        std::vector<int64_t> posted; // OnChosen calls
    };
    // Traced from "a" as the current row: in the sub-menu case Down moves to "sub", Right opens
    // it, Down moves from s1 to s2 and Return chooses 12; in the last case three Downs pass sub
    // and the disabled x to reach "minus".
    const Case cases[] = {
        {"Return on the first enabled item", {{Root, kKeyReturn}}, 1, 1, {1}},
        {"Space executes too", {{Root, kKeySpace}}, 1, 1, {1}},
        {"Right opens the sub-menu, Return in it chooses",
         {{Root, kKeyDown}, {Root, kKeyRight}, {Sub, kKeyDown}, {Sub, kKeyReturn}},
         1, 12, {12}},
        {"Escape in a sub-menu closes the whole chain",
         {{Root, kKeyDown}, {Root, kKeyRight}, {Sub, kKeyEscape}},
         2, -1, {}},
        {"Left in a sub-menu closes only it", {{Root, kKeyDown}, {Root, kKeyRight}, {Sub, kKeyLeft}, {Root, kKeyUp},
                                               {Root, kKeyReturn}},
         1, 1, {1}},
        {"Left in a root menu without a target does nothing", {{Root, kKeyLeft}, {Root, kKeyReturn}}, 1, 1, {1}},
        {"Right on an item without a sub-menu does nothing", {{Root, kKeyRight}, {Root, kKeyReturn}}, 1, 1, {1}},
        {"Down lands on a disabled item, where Return does nothing",
         {{Root, kKeyDown}, {Root, kKeyDown}, {Root, kKeyReturn}, {Root, kKeyEscape}},
         2, -1, {}},
        {"an item with id -1 posts OnChosen but answers 2",
         {{Root, kKeyDown}, {Root, kKeyDown}, {Root, kKeyDown}, {Root, kKeyReturn}},
         2, -1, {-1}},
    };
    // A fresh fixture per case, so neither the current row nor an open sub-menu carries over from
    // the case before.
    for (const Case& c : cases) {
        MenuChainFixture f;
        for (const Step& step : c.keys)
            f.Key(step.to == Root ? static_cast<MControl*>(&f.menu) : f.sub, step.key);
        EXPECT_EQ(f.menu.ShowModal(&f.owner), c.result) << c.what;
        // The OnChosen calls are posted, so the counter sees them only after this run.
        MGetGlobalEventProcessor()->ProcessEvents();
        EXPECT_EQ(f.menu.GetChosenId(), c.chosenId) << c.what;
        EXPECT_EQ(f.counter.chosen, c.posted) << c.what;
        EXPECT_FALSE(f.test.system.IsVisible(&f.menu)) << c.what;
        EXPECT_FALSE(f.test.system.IsVisible(f.sub)) << "no sub-menu stays open: " << c.what;
        EXPECT_EQ(f.menu.GetOpenSubMenu(), nullptr) << c.what;
    }
}

TEST(PopupMenuKeys, TheFirstEnabledItemIsCurrentAndASecondShowKeepsTheLastOne)
{
    gui_test::TestWindows test;
    MControl owner(nullptr, "owner");
    owner.SetFlag(MControlFlag::AutoSaveState, false);
    owner.InitAsWindow(nullptr, "", 0, {100, 100}, {200, 100}, false);
    MMenu menu(nullptr, "m");
    // The first item is disabled, so adding the later items moves the current row to "y" (5); Down
    // then reaches "z" (6), and a third show starts from "z" again.
    auto* separator = new MMenuItem("x", -1, 1);
    separator->SetEnabled(false);
    menu.AddItem(separator);
    menu.AddItem(new MMenuItem("y", -1, 5));
    menu.AddItem(new MMenuItem("z", -1, 6));
    // A single Return, queued before ShowModal, acts on whatever row is current when the menu
    // opens.
    QueueMenuInput(test.system, OffscreenInput::Key, &menu, {0, 0}, kKeyReturn);
    EXPECT_EQ(menu.ShowModal(&owner), MModalValue::Ok);
    EXPECT_EQ(menu.GetChosenId(), 5) << "adding items moved the current item past the disabled one";
    QueueMenuInput(test.system, OffscreenInput::Key, &menu, {0, 0}, kKeyDown);
    QueueMenuInput(test.system, OffscreenInput::Key, &menu, {0, 0}, kKeyReturn);
    EXPECT_EQ(menu.ShowModal(&owner), MModalValue::Ok);
    EXPECT_EQ(menu.GetChosenId(), 6);
    QueueMenuInput(test.system, OffscreenInput::Key, &menu, {0, 0}, kKeyReturn);
    EXPECT_EQ(menu.ShowModal(&owner), MModalValue::Ok);
    EXPECT_EQ(menu.GetChosenId(), 6) << "shown again, the menu keeps the current item of its last use";
}

TEST(PopupMenuMouse, HoverOpensSubMenusAndReleaseChooses)
{
    MenuChainFixture f;
    // This call returns at once, so each step below pumps the menu's window and then the global
    // processor itself.
    f.menu.ShowModalNonBlocking(&f.owner);
    // Hovering "sub" opens its menu (through the posted selection change).
    f.Queue(OffscreenInput::Move, &f.menu, f.RowOnScreen(f.menu, 1));
    // The system's ProcessEvents handles the move and posts the selection change; only the global
    // run after it opens the sub-menu.
    f.test.system.ProcessEvents(&f.menu);
    MGetGlobalEventProcessor()->ProcessEvents();
    ASSERT_TRUE(f.test.system.IsVisible(f.sub));
    EXPECT_EQ(f.menu.GetOpenSubMenu(), f.sub);
    EXPECT_EQ(f.sub->GetParentMenu(), &f.menu);
    // The sub-menu's left edge is one pixel right of the root's right edge, and its top equals the
    // root's top plus row 1's offset.
    const MRectT<int> rootFrame = f.test.system.GetFrame(&f.menu);
    const MRectT<int> subFrame = f.test.system.GetFrame(f.sub);
    EXPECT_EQ(subFrame.x1, rootFrame.x2 + 1) << "beside the root menu";
    EXPECT_EQ(subFrame.y1, rootFrame.y1 + f.menu.GetItemRect(1).y1) << "level with its row";
    MCursor* custom = nullptr;
    const MRectT<int> row = f.menu.GetItemRect(0);
    EXPECT_EQ(f.menu.HitTest({row.x1 + 1, row.y1 + 1}, custom), 4) << "the link cursor over an item";
    // One pixel below the last row, row 3, is inside the menu but on no item.
    EXPECT_EQ(f.menu.HitTest({row.x1 + 1, f.menu.GetItemRect(3).y2 + 1}, custom), 5) << "the no cursor elsewhere";

    // Releasing over the row of the sub-menu keeps the chain open.
    f.Queue(OffscreenInput::Release, &f.menu, f.RowOnScreen(f.menu, 1));
    // Releasing over a row that has a sub-menu chooses nothing, so both windows stay shown.
    f.test.system.ProcessEvents(&f.menu);
    MGetGlobalEventProcessor()->ProcessEvents();
    EXPECT_TRUE(f.test.system.IsVisible(f.sub));
    EXPECT_TRUE(f.test.system.IsVisible(&f.menu));

    // Hovering the disabled row neither selects it nor closes the sub-menu.
    const int32_t before = f.menu.GetCurrentIndex();
    // Row 2 is the disabled "x", so the current index must stay on "sub".
    f.Queue(OffscreenInput::Move, &f.menu, f.RowOnScreen(f.menu, 2));
    f.test.system.ProcessEvents(&f.menu);
    MGetGlobalEventProcessor()->ProcessEvents();
    EXPECT_EQ(f.menu.GetCurrentIndex(), before);
    EXPECT_TRUE(f.test.system.IsVisible(f.sub));

    // Pressing and releasing over "s1" chooses it for the root.
    f.Queue(OffscreenInput::Move, f.sub, f.RowOnScreen(*f.sub, 0));
    // Press and release over s1 are queued for the sub's window and handled when only that window
    // is pumped.
    f.Queue(OffscreenInput::Press, f.sub, f.RowOnScreen(*f.sub, 0));
    f.Queue(OffscreenInput::Release, f.sub, f.RowOnScreen(*f.sub, 0));
    f.test.system.ProcessEvents(f.sub);
    MGetGlobalEventProcessor()->ProcessEvents();
    // The choice is read from the root menu although s1 belongs to the sub-menu, and closing
    // reaches both windows.
    EXPECT_EQ(f.menu.GetChosenId(), 11);
    EXPECT_EQ(f.menu.GetChosenItem(), f.sub->GetItem(0));
    EXPECT_EQ(f.menu.GetModalResult(), MModalValue::Ok);
    EXPECT_FALSE(f.test.system.IsVisible(&f.menu));
    EXPECT_FALSE(f.test.system.IsVisible(f.sub));
    EXPECT_EQ(f.counter.chosen, std::vector<int64_t>{11});
}

TEST(PopupMenuClosing, AClickIntoTheBlockedOwnerAnswersTwo)
{
    MenuChainFixture f;
    const MRectT<int> owner = f.test.system.GetFrame(&f.owner);
    // The press is queued for the owner's window, 10 pixels inside its top-left corner, before
    // ShowModal starts reading input.
    f.Queue(OffscreenInput::Press, &f.owner, {owner.x1 + 10, owner.y1 + 10});
    EXPECT_EQ(f.menu.ShowModal(&f.owner), MModalValue::Cancel);
    EXPECT_EQ(f.menu.GetChosenId(), -1);
    EXPECT_FALSE(f.test.system.IsVisible(&f.menu));
}

TEST(PopupMenuClosing, DeactivationClosesUnlessTheChainTakesTheActivation)
{
    struct Case {
        const char* what;
        bool toSubMenu; // the newly active window is the open sub-menu
        bool closes;
    };
    for (const Case c : {Case{"another window", false, true}, Case{"its own sub-menu", true, false}}) {
        MenuChainFixture f;
        f.menu.ShowModalNonBlocking(&f.owner);
        // Down makes "sub" current and Right opens its menu; both are read only by the
        // ProcessEvents call below.
        f.Key(&f.menu, kKeyDown);
        f.Key(&f.menu, kKeyRight);
        f.test.system.ProcessEvents(&f.menu);
        MGetGlobalEventProcessor()->ProcessEvents();
        ASSERT_TRUE(f.test.system.IsVisible(f.sub)) << c.what;
        // Built by hand: active 0 makes it a deactivation, and pointer names the window that takes
        // the activation.
        MGUIMessage deactivation;
        deactivation.kind = kMsgActivation;
        deactivation.active = 0;
        deactivation.pointer = c.toSubMenu ? static_cast<MControl*>(f.sub) : static_cast<MControl*>(&f.owner);
        // The message counts as handled in both cases, whether or not the menu closes.
        EXPECT_NE(f.menu.OnMessage(deactivation), 0) << "consumed: " << c.what;
        EXPECT_EQ(f.test.system.IsVisible(&f.menu), !c.closes) << c.what;
        EXPECT_EQ(f.test.system.IsVisible(f.sub), !c.closes) << c.what;
        if (c.closes) {
            // The modal result is checked only in the closing case, since the open chain has no
            // result yet.
            EXPECT_EQ(f.menu.GetModalResult(), MModalValue::Cancel) << c.what;
        }
    }
}

TEST(PopupMenuState, LoadStateClearsChecksAndSelectedMarks)
{
    gui_test::TestWindows test;
    MMenu menu(nullptr, "m");
    // Flags 0x25 and 0x2c start as 0x24 plus an extra bit, and 0x22 as 0x20 plus one; LoadState
    // must strip 0x01, 0x08 and 0x02 and keep the rest.
    for (uint8_t flags : {uint8_t(0x24 | 1), uint8_t(0x24 | 8), uint8_t(0x20 | 2)}) {
        auto* item = new MMenuItem("i", -1, 0);
        item->flags = flags;
        menu.AddItem(item);
    }
    MXMLItem state;
    menu.SaveState(state);
    EXPECT_EQ(state.FindFirstSubItem("selected"), nullptr) << "a menu writes no selection";
    EXPECT_EQ(state.FindFirstSubItem("item"), nullptr) << "nor checks";
    // The saved state holds neither selection nor checks, yet loading it still clears those bits
    // on every item.
    menu.LoadState(state);
    EXPECT_EQ(menu.GetItem(0)->flags, 0x24);
    EXPECT_EQ(menu.GetItem(1)->flags, 0x24);
    EXPECT_EQ(menu.GetItem(2)->flags, 0x20) << "the enabled bit and the others stay";
}

// A menu of count plain items on a screen whose work area has the size.
struct MenuSizeFixture {
    gui_test::TestWindows test;
    MMenu menu{nullptr, "sized"};

    MenuSizeFixture(int32_t count, MVector2DT<int> workArea, int32_t itemHeight, int32_t columnCount = 1)
    {
        OffscreenScreen screen;
        // Corners are inclusive, so a work area 1000 wide spans x 0 to 999.
        screen.frame = {0, 0, workArea.x - 1, workArea.y - 1};
        screen.workArea = screen.frame;
        test.system.GetDisplay().SetScreens({screen});
        // Row height and column settings are applied before items are added.
        menu.SetItemHeight(itemHeight);
        menu.SetMinimalVisibleRows(1);
        menu.SetColumnCount(columnCount);
        for (int32_t i = 0; i < count; ++i)
            menu.AddItem(new MMenuItem("item", -1, i));
    }
    MVector2DT<int> Measure()
    {
        int32_t width = 0, height = 0;
        // GetMinimalContentSize is where the column count is decided, so GetColumnCount is read
        // after Measure.
        menu.GetMinimalContentSize(width, height);
        return {width, height};
    }
};

TEST(PopupMenuSize, ColumnsFillTheScreenHeightWithinItsWidth)
{
    // The width of one column, from a menu that fits in one.
    int32_t column = 0;
    {
        // One item on a large screen fits one column, so its width is the width of a single
        // column.
        MenuSizeFixture probe(1, {1000, 1000}, 20);
        column = probe.Measure().x;
    }
    ASSERT_GT(column, 4);
    struct Case {
        const char* what;
        int32_t count;
        MVector2DT<int> workArea;
        int32_t itemHeight;
        int32_t columnCount;
        int32_t columns;
        int32_t height; // -1: not checked (wrapped rows)
    };
    // With 500 pixels of 20-pixel rows a column holds 25, so 60 rows need 3 columns of 20 rows
    // each, 400 high; when only 2 columns fit, 30 rows give 600; 5 items in 3 requested columns
    // make 2 rows, 40 high; rows of 150 on a 100-pixel screen give one row per column.
    const Case cases[] = {
        {"ten rows of 20 on a screen 1000 high", 10, {1000, 1000}, 20, 1, 1, 200},
        {"60 rows on a screen 500 high: 25 per column", 60, {1000, 500}, 20, 1, 3, 400},
        {"a screen two columns wide", 60, {2 * column + 1, 500}, 20, 1, 2, 600},
        {"rows wider than the screen wrap, in one column", 60, {column / 2, 500}, 20, 1, 1, -1},
        {"\"columncount\" 3 keeps 3 columns", 5, {1000, 1000}, 20, 3, 3, 40},
        {"a row taller than the screen is one row per column", 3, {1000, 100}, 150, 1, 3, 150},
        {"no items adds no rows beyond the list box's own", 0, {1000, 1000}, 20, 1, 1, 20},
    };
    for (const Case& c : cases) {
        MenuSizeFixture f(c.count, c.workArea, c.itemHeight, c.columnCount);
        const MVector2DT<int> size = f.Measure();
        EXPECT_EQ(f.menu.GetColumnCount(), c.columns) << c.what;
        if (c.height >= 0) {
            EXPECT_EQ(size.y, c.height) << c.what;
        }
        // Width is compared only where height is, and not for the empty menu, whose width the
        // cases leave open.
        if (c.height >= 0 && c.count > 0) {
            EXPECT_EQ(size.x, c.columns * column) << c.what;
        }
    }
}

TEST(PopupMenuSize, SubMenusWidenEveryRowByTheArrowColumn)
{
    MenuSizeFixture plain(3, {1000, 1000}, 20);
    MenuSizeFixture withSub(3, {1000, 1000}, 20);
    withSub.menu.GetItem(1)->SetSubMenu(new MMenu(nullptr, "s"), true);
    // The arrow's width comes from the style's icon, so the expected widening follows the test
    // style rather than a fixed number.
    const int32_t arrow = withSub.test.style.GetIcon(MMenuChain::kArrowIcon, nullptr, 0)->GetWidth();
    // A single item with a sub-menu widens every row by the gap plus the arrow, e.g. a plain width
    // of 80, a gap of g and an arrow of 8 give 88 + g.
    EXPECT_EQ(withSub.Measure().x, plain.Measure().x + MMenuChain::kDefaultArrowGap + arrow);
    EXPECT_TRUE(withSub.menu.HasSubMenus());
    EXPECT_FALSE(plain.menu.HasSubMenus());
}

TEST(PopupMenuSize, VariableHeightsMakeOneColumnOfNaturalRows)
{
    MenuSizeFixture f(40, {1000, 100}, 20);
    // Switched on after the 40 items were added; the next measurement lays them out as one column
    // whose height is the sum of the rows.
    f.menu.SetVariableItemHeights(true);
    const MVector2DT<int> size = f.Measure();
    EXPECT_EQ(f.menu.GetColumnCount(), 1);
    EXPECT_EQ(f.menu.GetItemHeightSetting(), 0);
    EXPECT_GT(size.y, 100) << "the sum of the rows, not fitted to the screen";
}

TEST(PopupMenuPictures, MultiColumnMenu)
{
    gui_test::TestWindows test;
    MControl owner(nullptr, "owner");
    owner.SetFlag(MControlFlag::AutoSaveState, false);
    owner.InitAsWindow(nullptr, "", 0, {100, 100}, {200, 100}, false);
    MMenu menu(nullptr, "columns");
    // Row 3 has no icon (-1) and row 4 is disabled below, so the picture covers both kinds of row
    // across three columns.
    const int32_t icons[] = {49, 50, 16, -1, 12, 13, 40};
    for (int32_t i = 0; i < 7; ++i) {
        auto* item = new MMenuItem("entry " + MString::FromInteger(i), icons[i], i);
        if (i == 4)
            item->SetEnabled(false);
        menu.AddItem(item);
    }
    menu.SetColumnCount(3);
    test.system.GetDisplay().SetPointer(300, 200);
    menu.ShowModalNonBlocking(&owner);
    test.windows.OnTimer();
    MBitmap shot;
    ASSERT_TRUE(test.system.GetScreenShot(&menu, shot));
    EXPECT_EQ(menu.GetColumnCount(), 3);
    gui_test::ExpectMatchesGolden(shot, "menu_three_columns");
}

TEST(PopupMenuPictures, SubMenuChain)
{
    MenuChainFixture f;
    f.menu.ShowModalNonBlocking(&f.owner);
    // Down alone makes "sub" current, and the selection change opens its menu without a Right key.
    f.Key(&f.menu, kKeyDown);
    f.test.system.ProcessEvents(&f.menu);
    MGetGlobalEventProcessor()->ProcessEvents();
    ASSERT_TRUE(f.test.system.IsVisible(f.sub));
    f.test.windows.OnTimer();
    MBitmap root, sub;
    ASSERT_TRUE(f.test.system.GetScreenShot(&f.menu, root));
    ASSERT_TRUE(f.test.system.GetScreenShot(f.sub, sub));
    // The chain as the screen shows it: the sub-menu beside its row.
    const MRectT<int> rootFrame = f.test.system.GetFrame(&f.menu);
    const MRectT<int> subFrame = f.test.system.GetFrame(f.sub);
    // Corners are inclusive, so the width runs from the root's left edge to the sub's right edge,
    // e.g. x1 300 and x2 459 give 160.
    const int32_t width = subFrame.x2 + 1 - rootFrame.x1;
    // The sub-menu may reach below the root, so the height runs to the lower of the two bottom
    // edges.
    const int32_t height = std::max(rootFrame.y2, subFrame.y2) + 1 - rootFrame.y1;
    MBitmap chain(MVector2DT<int>{width, height});
    // Pixels that neither menu covers stay at the all-zero color.
    chain.Fill({0, 0, 0, 0});
    auto copy = [&](const MBitmap& from, MVector2DT<int> at) {
        for (int32_t y = 0; y < from.GetHeight(); ++y)
            for (int32_t x = 0; x < from.GetWidth(); ++x)
                chain.GetRow(at.y + y)[at.x + x] = from.GetRow(y)[x];
    };
    copy(root, {0, 0});
    // Each shot lands at its frame's offset from the root's top-left, and the chain bitmap is
    // sized to hold both.
    copy(sub, {subFrame.x1 - rootFrame.x1, subFrame.y1 - rootFrame.y1});
    gui_test::ExpectMatchesGolden(chain, "menu_sub_menu_chain");
}

TEST(PopupMenuDefinition, ItemsIdsIconsAndSubMenus)
{
    gui_test::TestWindows test;
    MXMLItem element;
    // The first item has no attributes, "Open" names its icon, and "More" encloses an item that
    // becomes its sub-menu.
    ASSERT_TRUE(LoadText(element, "<menu columncount=\"2\"><item/><item text=\"Open\" icon=\"ok\" id=\"7\"/>"
                                  "<item text=\"More\" id=\"9\"><item text=\"Inner\" id=\"3\"/></item></menu>"));
    MMenu menu(nullptr, "m");
    menu.LoadFromXml(element);
    ASSERT_EQ(menu.GetItemCount(), 3);
    EXPECT_EQ(menu.GetColumnCount(), 2);
    EXPECT_EQ(menu.GetItem(0)->id, 0) << "no id is 0";
    EXPECT_EQ(menu.GetItem(0)->GetSubMenu(), nullptr);
    EXPECT_EQ(menu.GetItem(1)->id, 7);
    EXPECT_TRUE(DumpSTML(*GetContentSTML(menu.GetItem(1)->content)).Find("Open") >= 0);
    MMenuItem* more = menu.GetItem(2);
    EXPECT_EQ(more->id, 9);
    ASSERT_NE(more->GetSubMenu(), nullptr);
    // Nested item elements make a sub-menu that the item owns, so deleting the item deletes it.
    EXPECT_TRUE(more->OwnsSubMenu());
    ASSERT_EQ(more->GetSubMenu()->GetItemCount(), 1);
    EXPECT_EQ(more->GetSubMenu()->GetItem(0)->id, 3);
}

}  // namespace
