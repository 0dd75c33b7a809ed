// Menu items: the rows they build, icons outside the style's table, the
// caption's markup, and what an item owns.

#include <memory>

#include <gtest/gtest.h>

#include "graphics/MBitmap.h"
#include "gui/controls/MControlContent.h"
#include "gui/MContentDrawing.h"
#include "gui/MSTML.h"
#include "gui/MSTMLContent.h"
#include "gui/lists/MMenu.h"
#include "gui/lists/MMenuItem.h"
#include "tests/support/gui/TestWindows.h"
#include "values/MGUIEnumerations.h"

namespace {

// Every text the row's markup tree holds, in order.
MString MenuRowText(const MMenuItem& item)
{
    // Checks menu items on their own: the helper that writes an item's icon cell, the measured
    // width of rows with and without icons, how each constructor turns its caption into a markup
    // tree, the fields a new item starts with, and which sub-menus and data an item deletes with
    // itself. Items are built and measured without being shown. The window count of the test
    // window registry shows when a menu is created or destroyed, and a counting MObject shows when
    // item data is deleted.
    MSTML* tree = GetContentSTML(item.content);
    // A content without a markup tree yields "<no tree>", so the Find checks that use this text
    // fail instead of dereferencing null.
    return tree ? DumpSTML(*tree) : MString("<no tree>");
}

TEST(MenuItemRow, TheIconCellNamesTheStandardIconOrStaysEmpty)
{
    struct Case {
        int32_t icon;
        const char* markup;
    };
    // Names of the standard icon table ("ok" 49, "cancel" 50, "add" 16).
    const Case cases[] = {
        {49, "<img icon=ok align=center valign=center>"},
        {50, "<img icon=cancel align=center valign=center>"},
        {16, "<img icon=add align=center valign=center>"},
        {-1, ""},
        {MStdIcon::GetCount(), ""},
        {100000, ""},
        {-7, ""},
    };
    // GetCount() is itself out of range, so the table's indexes run from 0 to GetCount() - 1; the
    // outside values tried here, both negative and too large, all give an empty string.
    for (const Case& c : cases)
        EXPECT_EQ(MMenuItemIconMarkup(c.icon), MString(c.markup)) << c.icon;
}

TEST(MenuItemRow, RowsWithAndWithoutIconsLineUp)
{
    gui_test::TestWindows test;
    MControl window(nullptr, "w");
    window.InitAsWindow(nullptr, "", 0, {0, 0}, {200, 100}, false);
    MMeasuringDrawer measuring(&window);
    // Height is overwritten by each measurement and never compared; only the three widths are.
    int32_t widths[3] = {}, height = 0;
    // 49 lies in the icon table, while -1 and 99999 do not; equal widths mean the caption starts
    // at the same x whether or not an icon is drawn.
    const int32_t icons[3] = {49, -1, 99999};
    for (int32_t i = 0; i < 3; ++i) {
        MMenuItem item("Caption", icons[i], 7);
        GetContentExtent(item.content, *measuring, widths[i], height);
    }
    EXPECT_EQ(widths[0], widths[1]) << "the empty icon cell keeps its width";
    EXPECT_EQ(widths[1], widths[2]) << "an icon outside the table draws none";
}

TEST(MenuItemRow, CaptionsAreLiteralInIconRowsAndMarkupInOthers)
{
    gui_test::TestWindows test;
    // The constructor taking a caption, an icon index and an id keeps "<" and "&" as literal text,
    // so they must show up unchanged in the dumped tree.
    MMenuItem literal("a<b & c", -1, 1);
    EXPECT_TRUE(MenuRowText(literal).Find("a<b & c") >= 0);

    // The constructor taking a title and a description parses the description as markup, so its
    // "<p>" tag becomes structure rather than text.
    MMenuItem twoLines("Title", "first<p>second", -1, 2);
    const MString text = MenuRowText(twoLines);
    EXPECT_TRUE(text.Find("Title") >= 0);
    EXPECT_TRUE(text.Find("<p>") < 0) << "the description's markup is read, not shown";

    // The 4 x 4 bitmap is declared before the item, so it outlives it; FindImage(0) returning its
    // address shows that the row refers to this object.
    MBitmap picture(MVector2DT<int>{4, 4});
    MMenuItem withBitmap("<b>bold</b>", &picture, 3);
    EXPECT_TRUE(MenuRowText(withBitmap).Find("<b>") < 0) << "a bitmap row reads its caption as markup";
    EXPECT_EQ(GetContentSTML(withBitmap.content)->FindImage(0), &picture);
    // A bitmap row is built with no horizontal border.
    EXPECT_EQ(withBitmap.content.Get().borderX, 0);
}

TEST(MenuItemRow, ANewItemIsEnabledCheckableAndUnchecked)
{
    // An id of -1 is kept as given, and no sub-menu is attached until SetSubMenu is called.
    MMenuItem item("x", -1, -1);
    EXPECT_EQ(item.flags, 0x24);
    EXPECT_EQ(item.id, -1);
    EXPECT_EQ(item.GetSubMenu(), nullptr);
}

struct DeletionCounter : MObject {
    explicit DeletionCounter(int& count) : fCount(count) {}
    // The count is held by reference, so the int must outlive the counter; override requires
    // MObject's destructor to be virtual, which lets the item delete the counter through a base
    // pointer.
    ~DeletionCounter() override { ++fCount; }
    int& fCount;
};

TEST(MenuItemOwnership, OwnedSubMenusAndDataGoWithTheItem)
{
    gui_test::TestWindows test;
    // The windows the test setup already opened are counted first, so the checks below compare
    // only the menus this test creates.
    const int32_t windowsBefore = test.windows.GetWindows().GetCount();
    int deleted = 0;
    // kept and keptData are declared outside the inner block, so they outlive both items, which
    // only point at them.
    MMenu kept(nullptr, "kept");
    int keptDeleted = 0;
    DeletionCounter keptData(keptDeleted);
    {
        // Both items are destroyed when the block ends, borrower before owner, and each releases
        // only what it was told it owns.
        MMenuItem owner("owner", -1, 1);
        owner.SetSubMenu(new MMenu(nullptr, "owned"), true);
        owner.SetData(new DeletionCounter(deleted), true);
        MMenuItem borrower("borrower", -1, 2);
        borrower.SetSubMenu(&kept, false);
        borrower.SetData(&keptData, false);
        // Two more windows: the owned menu and kept each register one.
        EXPECT_EQ(test.windows.GetWindows().GetCount(), windowsBefore + 2);
    }
    EXPECT_EQ(test.windows.GetWindows().GetCount(), windowsBefore + 1) << "only the owned sub-menu went";
    EXPECT_EQ(deleted, 1) << "the owned data went";
    EXPECT_EQ(keptDeleted, 0) << "borrowed data stays";
}

TEST(MenuItemOwnership, DestroyingAMenuDestroysItsWholeTree)
{
    gui_test::TestWindows test;
    const int32_t windowsBefore = test.windows.GetWindows().GetCount();
    {
        MMenu root(nullptr, "root");
        auto* middle = new MMenu(nullptr, "middle");
        // The leaf owns "deepest", the item added to root owns "middle", and root holds that item,
        // so three new windows exist and destroying root on leaving the block removes all three.
        auto* leaf = new MMenuItem("leaf", -1, 3);
        leaf->SetSubMenu(new MMenu(nullptr, "deepest"), true);
        middle->AddItem(leaf);
        auto* item = new MMenuItem("middle", -1, 2);
        item->SetSubMenu(middle, true);
        root.AddItem(item);
        EXPECT_EQ(test.windows.GetWindows().GetCount(), windowsBefore + 3);
    }
    EXPECT_EQ(test.windows.GetWindows().GetCount(), windowsBefore);
}

TEST(MenuItemSeparator, OnlyAfterAnItemAndNeverEnabled)
{
    gui_test::TestWindows test;
    MMenu menu(nullptr, "m");
    // On an empty menu AddSeparator adds nothing; only after a real item does it append a row.
    menu.AddSeparator();
    EXPECT_EQ(menu.GetItemCount(), 0) << "a menu without items gets no separator";
    menu.AddItem(new MMenuItem("a", -1, 1));
    menu.AddSeparator();
    ASSERT_EQ(menu.GetItemCount(), 2);
    MMenuItem* separator = menu.GetItem(1);
    // The separator row comes with flags 0x20 and id 0, unlike the 0x24 a plain new item starts
    // with.
    EXPECT_EQ(separator->flags, 0x20);
    EXPECT_EQ(separator->id, 0);
    EXPECT_FALSE(separator->IsEnabled());
}

}  // namespace
