// Popup menus and the window menu on the offscreen window system: entries
// in columns, choice by click or keys, OnClose with the chosen index, and
// the window menu's modal result.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/MEvent.h"
#include "graphics/MBitmap.h"
#include "graphics/MColor.h"
#include "gui/MControl.h"
#include "gui/MGUIMessage.h"
#include "gui/MMenu.h"
#include "gui/MWindowMenu.h"
#include "tests/support/gui/PaintedControls.h"
#include "tests/support/gui/TestWindows.h"
#include "values/MGUIEnumerations.h"

namespace {

using gui_test::PlaceFixed;

// Counts the menu's OnClose calls and its entries' notifications.
class MenuListener : public MEventTarget {
public:
    void Closed(MOnNotifyParams*) { ++closes; }
    // The sender is the notifying entry; its id is recorded so the tests can check which entry
    // fired.
    void Notified(MOnNotifyParams* params) { notified.push_back(static_cast<MMenuItem*>(params->sender)->id); }
    int32_t closes = 0;
    std::vector<int32_t> notified;
};

// An owner window with a field, and a menu of five entries ("e0".."e4",
// ids 100..104) of which the third is disabled.
struct MenuFixture {
    // Declared first, so it is constructed before and destroyed after the owner, field and menu.
    gui_test::TestWindows test;
    MControl owner{nullptr, "owner"};
    MControl* field = new MControl(&owner, "field");
    MMenu menu{nullptr, "menu"};
    MenuListener listener;

    explicit MenuFixture(int32_t columns = 1)
    {
        // The field's height of 20 is what puts the menu 20 pixels below the field's origin in
        // ShowsWithoutBlockingBelowItsOwnerControl.
        PlaceFixed(field, {10, 20}, {60, 20});
        owner.InitAsWindow(nullptr, "", 0, {100, 100}, {200, 100}, false);
        // Keeps the owner at the position given to InitAsWindow rather than moving it to the
        // centre.
        owner.SetFlag(MControlFlag::MoveToScreenCenter, false);
        owner.Show();
        for (int32_t i = 0; i < 5; ++i) {
            // Entry i gets the caption "e" followed by i and the id 100 + i; each entry notifies
            // the listener.
            MMenuItem* item = menu.AddItem(new MMenuItem("e" + MString::FromInteger(i), 49, 100 + i));
            item->OnNotify.AddHandler(&listener, &MenuListener::Notified);
        }
        // Entry 2 is disabled before the column count is set.
        menu.GetItems()[2]->SetEnabled(false);
        menu.SetColumnCount(columns);
        menu.OnClose.AddHandler(&listener, &MenuListener::Closed);
    }

    MVector2DT<int> ItemOnScreen(int32_t index)
    {
        const MRectT<int> frame = test.system.GetFrame(&menu);
        const MRectT<int> rect = menu.GetItemRect(index);
        // The menu's screen frame plus the entry's cell, offset 3 pixels so the point falls inside
        // the cell.
        return {frame.x1 + rect.x1 + 3, frame.y1 + rect.y1 + 3};
    }
    void Queue(OffscreenInput::Kind kind, MVector2DT<int> at = {0, 0}, uint32_t key = 0)
    {
        OffscreenInput input;
        input.kind = kind;
        // Every input goes to the menu's window, whichever control the point lies over.
        input.window = test.system.GetWindowNumber(&menu);
        input.x = at.x;
        input.y = at.y;
        input.key = key;
        test.system.GetDisplay().PostInput(input);
    }
    void Click(int32_t index)
    {
        // Move, press and release all at the same screen point.
        Queue(OffscreenInput::Move, ItemOnScreen(index));
        Queue(OffscreenInput::Press, ItemOnScreen(index));
        Queue(OffscreenInput::Release, ItemOnScreen(index));
    }
    // Delivers the queued input, then the posted events.
    void Pump()
    {
        test.system.ProcessEvents(&menu);
        MGetGlobalEventProcessor()->ProcessEvents();
    }
};

TEST(PopupMenu, EntriesFillTheColumnsInOrder)
{
    // Five entries in two columns: e0, e1 and e2 fill the first column, e3 and e4 the second.
    MenuFixture f(2);
    f.menu.ShowModalNonBlocking(f.field);
    const MRectT<int> first = f.menu.GetItemRect(0);
    const MRectT<int> fourth = f.menu.GetItemRect(3);
    const MRectT<int> third = f.menu.GetItemRect(2);
    EXPECT_EQ(fourth.x1, first.x2 + 1) << "five entries in two columns: the fourth heads the second column";
    EXPECT_EQ(fourth.y1, first.y1);
    EXPECT_EQ(third.x1, first.x1);
    EXPECT_GT(third.y1, first.y1);
    EXPECT_GE(f.menu.GetSize().x, 2 * (first.x2 + 1 - first.x1));
    // Index 5 is past the last entry, so its cell is empty.
    EXPECT_EQ(f.menu.GetItemRect(5).IsEmpty(), true);
}

TEST(PopupMenu, ShowsWithoutBlockingBelowItsOwnerControl)
{
    MenuFixture f;
    f.menu.ShowModalNonBlocking(f.field);
    EXPECT_TRUE(f.menu.IsRunningModally());
    EXPECT_TRUE(f.test.system.IsVisible(&f.menu));
    EXPECT_EQ(f.menu.GetOwnerWindow(), &f.owner);
    const MRectT<int> owner = f.test.system.GetFrame(&f.owner);
    const MRectT<int> menu = f.test.system.GetFrame(&f.menu);
    // The menu's top left is the field's bottom left in screen coordinates: the owner's frame,
    // plus the field's origin, plus its height of 20.
    EXPECT_EQ(menu.x1, owner.x1 + f.field->GetOrigin().x);
    EXPECT_EQ(menu.y1, owner.y1 + f.field->GetOrigin().y + 20);
    // -1 means no entry has been chosen yet.
    EXPECT_EQ(f.menu.GetChosenIndex(), -1);
}

TEST(PopupMenu, ChoiceByClickOrKeys)
{
    struct Case {
        const char* what;
        std::vector<uint32_t> keys; // after a click on clicked (-1: none)
        int32_t clicked;
        int32_t chosen;
        bool open; // still open afterwards
    };
    // Down from no highlight reaches e0, and three Downs go e0, e1, e3 past the disabled e2. Up
    // from no highlight wraps to e4. A disabled click or a bare Return leaves the menu open, while
    // Escape closes it with nothing chosen.
    const Case cases[] = {
        {"a click on the second entry", {}, 1, 1, false},
        {"a click on the disabled entry chooses nothing", {}, 2, -1, true},
        {"Down, Return", {kKeyDown, kKeyReturn}, -1, 0, false},
        {"Down, Down, Down skips the disabled entry", {kKeyDown, kKeyDown, kKeyDown, kKeyReturn}, -1, 3, false},
        {"Up wraps round to the last entry", {kKeyUp, kKeyReturn}, -1, 4, false},
        {"Return without highlight chooses nothing", {kKeyReturn}, -1, -1, true},
        {"Escape closes without a choice", {kKeyDown, kKeyEscape}, -1, -1, false},
    };
    for (const Case& c : cases) {
        // A fresh fixture per case, so highlight, choice and listener counts start at zero.
        MenuFixture f;
        f.menu.ShowModalNonBlocking(f.field);
        if (c.clicked >= 0)
            f.Click(c.clicked);
        for (uint32_t key : c.keys)
            f.Queue(OffscreenInput::Key, {0, 0}, key);
        f.Pump();
        EXPECT_EQ(f.menu.GetChosenIndex(), c.chosen) << c.what;
        EXPECT_EQ(f.menu.GetChosenId(), c.chosen >= 0 ? 100 + c.chosen : -1) << c.what;
        EXPECT_EQ(f.menu.GetChosenItem(), c.chosen >= 0 ? f.menu.GetItems()[c.chosen] : nullptr) << c.what;
        EXPECT_EQ(f.test.system.IsVisible(&f.menu), c.open) << c.what;
        // OnClose fires once when the menu closed and never while it stays open; only a chosen
        // entry notifies.
        EXPECT_EQ(f.listener.closes, c.open ? 0 : 1) << "OnClose once the menu closed: " << c.what;
        EXPECT_EQ(f.listener.notified, c.chosen >= 0 ? std::vector<int32_t>{100 + c.chosen} : std::vector<int32_t>{})
            << c.what;
    }
}

TEST(PopupMenu, ArrowsAcrossColumns)
{
    MenuFixture f(2); // rows: e0 e3 / e1 e4 / e2
    f.menu.ShowModalNonBlocking(f.field);
    // Down highlights e0, Right moves along the row to e3, and Down then reaches e4.
    for (uint32_t key : {kKeyDown, kKeyRight, kKeyDown, kKeyReturn})
        f.Queue(OffscreenInput::Key, {0, 0}, key);
    f.Pump();
    EXPECT_EQ(f.menu.GetChosenIndex(), 4);
}

TEST(PopupMenu, TheHighlightedEntryIsPaintedInTheHighlightColour)
{
    MenuFixture f;
    f.menu.ShowModalNonBlocking(f.field);
    f.Queue(OffscreenInput::Move, f.ItemOnScreen(1));
    f.Pump();
    ASSERT_EQ(f.menu.GetHighlighted(), 1);
    f.test.windows.OnTimer();
    MBitmap shot;
    ASSERT_TRUE(f.test.system.GetScreenShot(&f.menu, shot));
    // The top left corner of each entry's cell lies in its padding, outside the text.
    auto pixelAt = [&](int32_t index) {
        const MRectT<int> rect = f.menu.GetItemRect(index);
        // The pixel one to the right of the cell's top left corner, read from the screenshot row
        // and turned into a colour.
        return MColor::FromWord(shot.GetRow(rect.y1)[rect.x1 + 1]);
    };
    const MColor highlighted = pixelAt(1), plain = pixelAt(0);
    // Thresholds instead of exact colours: the highlight only has to be clearly blue, and the
    // plain background clearly not.
    EXPECT_GT(int(highlighted.blue), 150) << "the highlighted entry is blue";
    EXPECT_LT(int(highlighted.red), 100);
    EXPECT_GT(int(plain.red), 200) << "an entry without highlight shows the background";
    // e3 is not highlighted, so its corner matches e0's exactly.
    EXPECT_EQ(pixelAt(3).ToWord(), plain.ToWord());
}

TEST(PopupMenu, ShowingAgainForgetsTheLastChoice)
{
    MenuFixture f;
    f.menu.ShowModalNonBlocking(f.field);
    f.Click(0);
    f.Pump();
    ASSERT_EQ(f.menu.GetChosenIndex(), 0);
    // Showing the menu again resets both the choice and the highlight to -1.
    f.menu.ShowModalNonBlocking(f.field);
    EXPECT_EQ(f.menu.GetChosenIndex(), -1);
    EXPECT_EQ(f.menu.GetHighlighted(), -1);
}

TEST(PopupMenu, OwnedSubmenuGoesWithItsEntry)
{
    gui_test::TestWindows test;
    auto item = std::make_unique<MMenuItem>("with sub", 0, 1);
    // With true the entry owns the submenu; the submenu is counted as a window of its own.
    item->SetSubmenu(new MMenu(nullptr, "sub"), true);
    EXPECT_EQ(test.windows.GetWindows().GetCount(), 1);
    item.reset();
    EXPECT_EQ(test.windows.GetWindows().GetCount(), 0) << "the owned submenu is deleted with the entry";
}

// A control of a window menu that closes it with its value when clicked,
// as the menu's buttons do.
class ClosingCell : public MControl {
public:
    ClosingCell(MControl* parent, int32_t value) : MControl(parent, ""), fValue(value) {}
    int32_t OnMessage(MGUIMessage& message) override
    {
        // A left button release closes the cell's window with the cell's value; returning 1 keeps
        // the message from the base handler.
        if (message.kind == kMsgLeftUp) {
            GetWindow()->Close(fValue);
            return 1;
        }
        return MControl::OnMessage(message);
    }

private:
    int32_t fValue;
};

TEST(WindowMenu, ShowsAtThePointerAndAnswersTheClosingValue)
{
    struct Case {
        const char* what;
        std::vector<OffscreenInput::Kind> input;
        uint32_t key;
        int32_t result;
    };
    // The cells span x 0..49 and 50..99 of the menu. The input at (360, 205) with the pointer at
    // (300, 200) is (60, 5) inside the menu, in the second cell, so the answer is 107. Escape, or
    // no input at all, answers Cancel.
    const Case cases[] = {
        {"a click on the second cell", {OffscreenInput::Press, OffscreenInput::Release}, 0, 107},
        {"Escape", {OffscreenInput::Key}, kKeyEscape, MModalValue::Cancel},
        {"no answer", {}, 0, MModalValue::Cancel},
    };
    for (const Case& c : cases) {
        gui_test::TestWindows test;
        MWindowMenu menu("valueMenu");
        PlaceFixed(new ClosingCell(&menu, 106), {0, 0}, {50, 20});
        PlaceFixed(new ClosingCell(&menu, 107), {50, 0}, {50, 20});
        // Set before ShowAtCursor, which puts the menu's top left at the pointer.
        test.system.GetDisplay().SetPointer(300, 200);
        for (OffscreenInput::Kind kind : c.input) {
            OffscreenInput input;
            input.kind = kind;
            input.window = test.system.GetWindowNumber(&menu);
            input.key = c.key;
            input.x = 300 + 60;
            input.y = 200 + 5;
            // The inputs are queued before ShowAtCursor; its modal run reads them, and with
            // nothing queued it still returns.
            test.system.GetDisplay().PostInput(input);
        }
        EXPECT_EQ(menu.ShowAtCursor(), c.result) << c.what;
        const MRectT<int> frame = test.system.GetFrame(&menu);
        EXPECT_EQ(frame.x1, 300) << c.what;
        EXPECT_EQ(frame.y1, 200) << c.what;
        // In every case the menu is hidden once ShowAtCursor has returned.
        EXPECT_FALSE(test.system.IsVisible(&menu)) << c.what;
    }
}

}  // namespace
