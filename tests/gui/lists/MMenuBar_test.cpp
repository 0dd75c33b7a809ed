// The menu bar on the headless window system: entry geometry with margins
// and overlaps, menu mode by clicks, moves and keys, choices reported
// through OnMenu, disabled entries, the entries' menu correctors, the XML
// definition and a picture of the bar.

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "core/MEvent.h"
#include "graphics/MBitmap.h"
#include "gui/MControl.h"
#include "gui/MGUIMessage.h"
#include "gui/lists/MMenu.h"
#include "gui/lists/MMenuBar.h"
#include "io/MXMLItem.h"
#include "tests/io/XMLTestSupport.h"
#include "tests/support/gui/GoldenImages.h"
#include "tests/support/gui/MenuTestSupport.h"
#include "tests/support/gui/PaintedControls.h"
#include "tests/support/gui/TestWindows.h"
#include "values/MGUIEnumerations.h"

namespace {

// Records every OnMenu parameter block by value and the sender of each OnChosen notification, so
// tests can check what was chosen and how often.
struct MenuBarChoices : MEventTarget {
    void OnMenu(MOnMenuParams* params) { choices.push_back(*params); }
    void OnEntry(MOnNotifyParams* params) { entries.push_back(params->sender); }
    std::vector<MOnMenuParams> choices;
    std::vector<void*> entries;
};

// Looks up a metric's slot in the style's metric table by its name.
int32_t MenuBarMetricIndex(const char* name) { return MStdMetric::EnumFromName(name); }

// A window with a bar of four entries: "File" and "Edit" with menus of two
// items each, "Go" acting at once, and "Off" disabled with a menu.
struct MenuBarFixture {
    // Members are built in declaration order, so the test window system exists before the window,
    // the bar and the menus are created.
    gui_test::TestWindows test;
    MControl window{nullptr, "window"};
    // The menus have no parent; the entries built with true as their third argument own them and
    // delete them, as the corrector test shows.
    MMenuBar* bar = new MMenuBar(&window, "bar");
    MMenu* fileMenu = new MMenu(nullptr, "file");
    MMenu* editMenu = new MMenu(nullptr, "edit");
    MMenu* offMenu = new MMenu(nullptr, "off");
    MenuBarChoices choices;

    // The three metrics are set before the entries are added and before the window is shown, so
    // the entry geometry is laid out with these margins and this overlap.
    MenuBarFixture(int32_t left = 4, int32_t right = 4, int32_t overlap = 0)
    {
        test.style.metrics[MenuBarMetricIndex("menubarleftsize")] = left;
        test.style.metrics[MenuBarMetricIndex("menubarrightsize")] = right;
        test.style.metrics[MenuBarMetricIndex("menubaroverlapsize")] = overlap;
        for (MMenu* menu : {fileMenu, editMenu, offMenu})
            for (int32_t i = 0; i < 2; ++i)
                menu->AddItem(new MMenuItem(menu->GetId() + MString::FromInteger(i), -1, i + 1));
        // The third argument makes the entry own its menu and the fourth enables it; "Go" has no
        // menu, and "Off" is built disabled.
        bar->AddItem(new MMenuBar::Item(MContent(MString("File")), fileMenu, true, true));
        bar->AddItem(new MMenuBar::Item(MContent(MString("Edit")), editMenu, true, true));
        bar->AddItem(new MMenuBar::Item(MContent(MString("Go")), nullptr, true, true));
        bar->AddItem(new MMenuBar::Item(MContent(MString("Off")), offMenu, true, false));
        // OnMenu hears every choice made through the bar, while OnChosen is hooked on the "Go"
        // entry alone.
        bar->OnMenu.AddHandler(&choices, &MenuBarChoices::OnMenu);
        bar->GetItem(2)->OnChosen.AddHandler(&choices, &MenuBarChoices::OnEntry);
        // The bar is 20 px high at the window's top-left, which is why an open menu is expected 20
        // px below the window frame's top.
        gui_test::PlaceFixed(bar, {0, 0}, {300, 20});
        window.SetFlag(MControlFlag::AutoSaveState, false);
        window.InitAsWindow(nullptr, "", 0, {100, 100}, {300, 100}, false);
        window.SetFlag(MControlFlag::MoveToScreenCenter, false);
        window.Show();
    }

    // Returns a screen point 2 px right of the entry's left edge and 5 px down, by adding the
    // window frame, the bar's origin and the entry rectangle. A menu opened from here is expected
    // at x - 2, the entry's left edge.
    MVector2DT<int> EntryOnScreen(int32_t index)
    {
        const MRectT<int> frame = test.system.GetFrame(&window);
        const MRectT<int> rect = bar->GetItemRect(index);
        return {frame.x1 + bar->GetOrigin().x + rect.x1 + 2, frame.y1 + bar->GetOrigin().y + 5};
    }
    // After the system's events for the target, the global event processor is drained too, so
    // events posted while the input was handled are delivered before the next step of a test.
    void Post(OffscreenInput::Kind kind, MControl* to, MVector2DT<int> at = {0, 0}, uint32_t key = 0)
    {
        QueueMenuInput(test.system, kind, to, at, key);
        test.system.ProcessEvents(to);
        MGetGlobalEventProcessor()->ProcessEvents();
    }
    // A press and a release at the same point; moves are posted separately.
    void Click(int32_t entry)
    {
        Post(OffscreenInput::Press, &window, EntryOnScreen(entry));
        Post(OffscreenInput::Release, &window, EntryOnScreen(entry));
    }
    // Keys go to the given control: to the window while the bar has focus, to a menu while that
    // menu is open.
    void Key(MControl* to, uint32_t key)
    {
        Post(OffscreenInput::Key, to, {0, 0}, key);
        Post(OffscreenInput::KeyRelease, to, {0, 0}, key);
    }
    bool Open(MMenu* menu) { return test.system.IsVisible(menu); }
};

// With margins of 3 and 5 and an overlap of 2, each entry spans 3 + width + 5 pixels, and the next
// starts 2 pixels before the end of the previous one.
TEST(MenuBarGeometry, EntriesFollowEachOtherWithMarginsAndOverlaps)
{
    MenuBarFixture f(3, 5, 2);
    const int32_t count = f.bar->GetItemCount();
    int32_t expectedLeft = f.bar->GetClientRect().x1;
    for (int32_t i = 0; i < count; ++i) {
        const MRectT<int> rect = f.bar->GetItemRect(i);
        const int32_t width = f.bar->GetItem(i)->width;
        EXPECT_GT(width, 0) << i;
        EXPECT_EQ(rect.x1, expectedLeft) << i;
        EXPECT_EQ(rect.x2, rect.x1 + 3 + width + 5 - 1) << i;
        // Example: an entry 30 wide starting at 0 ends at 37, and the next starts at 36.
        expectedLeft += width + 3 + 5 - 2;
    }
    // In an overlap the left entry wins.
    const MRectT<int> first = f.bar->GetItemRect(0);
    // The last two pixels of entry 0 also lie in entry 1, and the hit test gives them to entry 0.
    EXPECT_EQ(f.bar->GetItemAt({first.x2, 5}), 0);
    EXPECT_EQ(f.bar->GetItemAt({first.x2 + 1, 5}), 1);
    EXPECT_EQ(f.bar->GetItemAt({f.bar->GetItemRect(count - 1).x2 + 1, 5}), -1);
    // Only the width is checked: the minimal width reaches the last entry's right edge from the
    // client's left edge.
    int32_t width = 0, height = 30;
    f.bar->GetMinimalContentSize(width, height);
    EXPECT_EQ(width, f.bar->GetItemRect(count - 1).x2 + 1 - f.bar->GetClientRect().x1);
}

TEST(MenuBarModes, ClicksMovesAndKeys)
{
    MenuBarFixture f;
    f.Click(0);
    EXPECT_TRUE(f.bar->IsActive());
    EXPECT_TRUE(f.Open(f.fileMenu)) << "a click opens the entry's menu";
    const MRectT<int> menuFrame = f.test.system.GetFrame(f.fileMenu);
    EXPECT_EQ(menuFrame.x1, f.EntryOnScreen(0).x - 2) << "below the entry's left edge";
    EXPECT_EQ(menuFrame.y1, f.test.system.GetFrame(&f.window).y1 + 20);

    // In menu mode, moving over another entry swaps the open menu without a click.
    f.Post(OffscreenInput::Move, &f.window, f.EntryOnScreen(1));
    EXPECT_FALSE(f.Open(f.fileMenu)) << "in menu mode the old menu closes";
    EXPECT_TRUE(f.Open(f.editMenu)) << "and the new one opens at once";

    f.Click(1);
    EXPECT_FALSE(f.bar->IsActive()) << "the same entry again leaves menu mode";
    EXPECT_FALSE(f.Open(f.editMenu));

    f.Post(OffscreenInput::Move, &f.window, f.EntryOnScreen(0));
    EXPECT_EQ(f.bar->GetHighlighted(), 0);
    EXPECT_FALSE(f.Open(f.fileMenu)) << "out of menu mode a move only highlights";
    EXPECT_TRUE(f.choices.choices.empty());
}

TEST(MenuBarModes, ArrowsStopAtTheEnds)
{
    MenuBarFixture f;
    f.bar->SetFocus();
    struct Case {
        int32_t from;
        uint32_t key;
        int32_t to;
    };
    // Highlight 3 is the last entry and 0 the first; the arrows stop there instead of wrapping.
    const Case cases[] = {{3, kKeyRight, 3}, {0, kKeyLeft, 0}, {1, kKeyRight, 2}, {2, kKeyLeft, 1}};
    for (const Case& c : cases) {
        f.bar->SetHighlighted(c.from);
        f.Key(&f.window, c.key);
        EXPECT_EQ(f.bar->GetHighlighted(), c.to) << c.from << " " << c.key;
    }
}

// Each block builds a fresh fixture, so the bar's mode and highlight do not carry over between
// scenarios.
TEST(MenuBarChoicesTest, ChoicesEscapeAndDisabledEntries)
{
    {
        MenuBarFixture f;
        f.Click(0);
        // Down then Return chooses the menu's item 1. The choice names the bar as its sender, and
        // afterwards the bar clears its highlight and leaves menu mode.
        f.Key(f.fileMenu, kKeyDown);
        f.Key(f.fileMenu, kKeyReturn);
        ASSERT_EQ(f.choices.choices.size(), 1u) << "a choice is posted once";
        EXPECT_EQ(f.choices.choices[0].menu, f.fileMenu);
        EXPECT_EQ(f.choices.choices[0].item, f.fileMenu->GetItem(1));
        EXPECT_EQ(f.choices.choices[0].sender, f.bar);
        EXPECT_EQ(f.bar->GetHighlighted(), -1);
        EXPECT_FALSE(f.bar->IsActive());
        EXPECT_FALSE(f.Open(f.fileMenu));
    }
    {
        MenuBarFixture f;
        f.Click(1);
        // Escape closes the menu and leaves menu mode, but the highlight stays where it was,
        // unlike after a choice.
        f.Key(f.editMenu, kKeyEscape);
        EXPECT_FALSE(f.Open(f.editMenu)) << "Escape closes the bar's menu";
        EXPECT_FALSE(f.bar->IsActive());
        EXPECT_EQ(f.bar->GetHighlighted(), 1) << "and keeps the entry highlighted";
        EXPECT_TRUE(f.choices.choices.empty());
    }
    {
        MenuBarFixture f;
        f.Click(1);
        // Left and Right keys sent to the open menu step through the bar's entries, closing one
        // menu and opening the next.
        f.Key(f.editMenu, kKeyLeft);
        EXPECT_TRUE(f.Open(f.fileMenu)) << "Left in the bar's menu moves to the previous entry";
        f.Key(f.fileMenu, kKeyRight);
        EXPECT_TRUE(f.Open(f.editMenu)) << "Right on an item without a sub-menu moves to the next";
        EXPECT_FALSE(f.Open(f.fileMenu));
    }
    {
        MenuBarFixture f;
        // An entry without a menu reports through both channels: OnMenu with a null menu and the
        // entry as the item, and its own OnChosen.
        f.Click(2);
        ASSERT_EQ(f.choices.choices.size(), 1u) << "an entry without a menu acts at once";
        EXPECT_EQ(f.choices.choices[0].menu, nullptr);
        EXPECT_EQ(f.choices.choices[0].item, f.bar->GetItem(2));
        EXPECT_EQ(f.choices.entries, std::vector<void*>{f.bar->GetItem(2)});
        EXPECT_FALSE(f.bar->IsActive());
    }
    {
        MenuBarFixture f;
        // Clearing every flag also clears the enabled one that the constructor set.
        f.bar->GetItem(2)->flags = 0; // "Go" disabled
        f.Click(2);
        EXPECT_TRUE(f.choices.choices.empty()) << "a disabled entry without a menu chooses nothing";
        EXPECT_TRUE(f.choices.entries.empty());
        f.Click(3);
        EXPECT_FALSE(f.Open(f.offMenu)) << "a disabled entry never opens its menu";
        MCursor* custom = nullptr;
        const MRectT<int> off = f.bar->GetItemRect(3);
        // The cursor code from HitTest differs between a disabled entry and an enabled one, which
        // is what these two checks compare.
        EXPECT_NE(f.bar->HitTest({off.x1 + 1, 5}, custom), 4) << "no link cursor over a disabled entry";
        const MRectT<int> file = f.bar->GetItemRect(0);
        EXPECT_EQ(f.bar->HitTest({file.x1 + 1, 5}, custom), 4);
    }
}

// Increments a counter owned by the test when it is destroyed, so the test can count how many
// times each menu is deleted.
struct CountedMenu : MMenu {
    CountedMenu(int& count) : MMenu(nullptr, MString()), fCount(count) {}
    ~CountedMenu() override { ++fCount; }
    int& fCount;
};

// Covers owning entries, non-owning (borrowing) entries, and menus deleted before their entries,
// counting deletions in each case.
TEST(MenuBarEntries, CorrectorsKeepEntriesFromDanglingMenus)
{
    gui_test::TestWindows test;
    int deleted = 0;
    {
        // The entry leaves its scope at once, so its owned menu is deleted right here.
        auto entry = std::make_unique<MMenuBar::Item>(MContent(), new CountedMenu(deleted), true, true);
    }
    EXPECT_EQ(deleted, 1) << "an entry deletes its own menu exactly once";

    auto* menu = new CountedMenu(deleted);
    // A non-owning entry attaches a corrector to the menu under kCorrectorTag; deleting the menu
    // uses that corrector to clear the entry's pointer.
    auto entry = std::make_unique<MMenuBar::Item>(MContent(), menu, false, true);
    EXPECT_NE(menu->GetAttachment(MMenuBar::kCorrectorTag), nullptr);
    delete menu;
    EXPECT_EQ(entry->menu, nullptr) << "the corrector cleared the entry's menu";
    entry.reset();
    // The 2 counts the first menu and the one deleted by hand; resetting the entry deleted nothing
    // more.
    EXPECT_EQ(deleted, 2) << "nothing more was deleted";

    MMenu kept(nullptr, "kept");
    {
        MMenuBar::Item borrower(MContent(), &kept, false, true);
    }
    EXPECT_EQ(kept.GetAttachment(MMenuBar::kCorrectorTag), nullptr) << "a borrower takes its corrector along";

    // An owning entry whose menu goes first: the entry forgets it and deletes nothing more (ASan).
    int ownedFirst = 0;
    auto* owned = new CountedMenu(ownedFirst);
    auto owner = std::make_unique<MMenuBar::Item>(MContent(), owned, true, true);
    delete owned;
    EXPECT_EQ(owner->menu, nullptr);
    owner.reset();
    EXPECT_EQ(ownedFirst, 1);
}

// Nested items in the definition build the menus: "File" gets an owned menu whose "Recent" item
// has a sub-menu, ids come from the id attributes, and "Help" gets no menu.
TEST(MenuBarDefinition, ItemsWithItemsOpenMenus)
{
    gui_test::TestWindows test;
    MXMLItem root;
    ASSERT_TRUE(LoadText(root, 
        "<menubar><item text=\"File\"><item text=\"Open\" icon=\"ok\" id=\"7\"/>"
        "<item text=\"Recent\"><item text=\"a\" id=\"70\"/></item></item><item text=\"Help\"/></menubar>"));
    MControl window(nullptr, "w");
    MMenuBar bar(&window, "bar");
    bar.LoadFromXml(root);
    ASSERT_EQ(bar.GetItemCount(), 2);
    EXPECT_EQ(bar.GetControlType(), 21);
    EXPECT_EQ(bar.GetLayoutRatio().y, 0) << "the bar keeps its height";
    EXPECT_EQ(bar.GetHighlighted(), -1);
    MMenu* file = bar.GetItem(0)->menu;
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(bar.GetItem(0)->OwnsMenu());
    EXPECT_TRUE(bar.GetItem(0)->IsEnabled());
    EXPECT_EQ(bar.GetItem(0)->content.GetText(), MString("File"));
    ASSERT_EQ(file->GetItemCount(), 2);
    EXPECT_EQ(file->GetItem(0)->id, 7);
    ASSERT_NE(file->GetItem(1)->GetSubMenu(), nullptr);
    EXPECT_EQ(file->GetItem(1)->GetSubMenu()->GetItem(0)->id, 70);
    EXPECT_EQ(bar.GetItem(1)->menu, nullptr) << "an item without items acts at once";
}

// The overlap of 3 makes the entries overlap, so the picture checks that the highlighted entry 1
// is drawn over its neighbours.
TEST(MenuBarPicture, HighlightedEntryOnTop)
{
    MenuBarFixture f(4, 4, 3);
    f.bar->SetHighlighted(1);
    // The timer lets the highlight's repaint happen before the screenshot is taken.
    f.test.windows.OnTimer();
    MBitmap shot;
    ASSERT_TRUE(f.test.system.GetScreenShot(&f.window, shot));
    // Only the top 20 rows are compared: the bar sits at the window's top and is 20 px high.
    MBitmap strip(MVector2DT<int>{shot.GetWidth(), 20});
    for (int32_t y = 0; y < 20; ++y)
        for (int32_t x = 0; x < shot.GetWidth(); ++x)
            strip.GetRow(y)[x] = shot.GetRow(y)[x];
    gui_test::ExpectMatchesGolden(strip, "menu_bar");
}

}  // namespace
