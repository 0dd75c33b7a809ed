// List-box items and their list: order, capacity, removal, lookup by id,
// owned data, the saved state, the "listbox" definition, the documentation
// entry, and queued calls that must not outlive their item or control.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/MException.h"
#include "gui/MDocumentation.h"
#include "io/MXMLItem.h"
#include "tests/gui/lists/ListBoxWindow.h"
#include "tests/io/XMLTestSupport.h"
#include "tests/support/DeletionCounter.h"

namespace {

using lists_test::ListWindow;

// Indexes beyond either end are clamped. -5 acts as 0 and 9 as the last index, so a goes to the
// end; 9 to -1 brings d to the front. Moving 1 to 1 keeps the order.
TEST(ListBoxItems, MoveItemKeepsTheOthersInOrder)
{
    struct Case {
        int32_t from, to;
        const char* order;
    };
    const Case cases[] = {
        {0, 2, "bcad"}, {3, 1, "adbc"}, {1, 1, "abcd"}, {-5, 9, "bcda"}, {9, -1, "dabc"},
    };
    for (const Case& c : cases) {
        ListWindow lw({100, 50}, 20, 4);
        lw.list->MoveItem(c.from, c.to);
        EXPECT_EQ(lists_test::Order(*lw.list), c.order) << c.from << "->" << c.to;
    }
}

TEST(ListBoxItems, CapacityGrowsInPowersOfTwo)
{
    struct Case {
        int32_t count, capacity;
    };
    // The capacity is the smallest power of two that is not below the count: 3 items need 4 slots
    // and 5 items need 8.
    const Case cases[] = {{1, 1}, {2, 2}, {3, 4}, {5, 8}, {9, 16}};
    for (const Case& c : cases) {
        ListWindow lw({100, 50}, 20, c.count);
        EXPECT_EQ(lw.list->GetItemList()->GetCapacity(), c.capacity) << c.count;
    }
}

using Counted = test_support::CountedObject;

// Item 0 owns its counted data; item 1 only borrows a local object that has its own counter.
TEST(ListBoxItems, OwnedDataGoesWithItsItemOnce)
{
    int32_t deletions = 0;
    {
        ListWindow lw({100, 50}, 20, 3);
        lw.list->GetItem(0)->SetData(new Counted(&deletions), true);
        static int32_t notOwned = 0;
        Counted borrowed(&notOwned);
        lw.list->GetItem(1)->SetData(&borrowed, false);
        // Removing item a deletes the data it owned once. Its borrowed neighbour b is now at index
        // 0.
        lw.list->RemoveItem(lw.list->GetItem(0));
        EXPECT_EQ(deletions, 1);
        EXPECT_EQ(lists_test::Order(*lw.list), "bc");
        // b lets go of the borrowed object, and c takes new owned data, which the list box deletes
        // when it is destroyed at the end of the scope.
        lw.list->GetItem(0)->SetData(nullptr, false);
        lw.list->GetItem(1)->SetData(new Counted(&deletions), true);
    }
    EXPECT_EQ(deletions, 2) << "the list box deletes its items and their data";
}

TEST(ListBoxItems, RemovingAbsentItemsChangesNothing)
{
    // stranger was never in the list, and 3 and -1 lie outside the three items, so none of the
    // three calls removes anything.
    ListWindow lw({100, 50}, 20, 3);
    MListBoxItem stranger;
    lw.list->RemoveItem(&stranger);
    lw.list->RemoveItemAt(3);
    lw.list->RemoveItemAt(-1);
    EXPECT_EQ(lists_test::Order(*lw.list), "abc");
    lw.list->RemoveItemAt(1);
    EXPECT_EQ(lists_test::Order(*lw.list), "ac");
}

TEST(ListBoxItems, ClearingWithKeepLeavesTheItemsAlive)
{
    MList<MListBoxItem> items;
    int32_t deletions = 0;
    auto* kept = new MListBoxItem();
    kept->SetData(new Counted(&deletions), true);
    items.Add(kept);
    // This first call empties the list but leaves kept and its data alive. After kept is added
    // again, the second call deletes kept together with its owned data and releases the storage,
    // leaving capacity 0.
    items.ClearPointerArray(true, false);
    EXPECT_EQ(items.GetCount(), 0);
    EXPECT_EQ(deletions, 0);
    items.Add(kept);
    items.ClearPointerArray(false, true);
    EXPECT_EQ(deletions, 1);
    EXPECT_EQ(items.GetCapacity(), 0);
}

TEST(ListBoxItems, FindItemByIdIgnoresCase)
{
    ListWindow lw({100, 50}, 20, 0);
    lw.list->AddTextItem("abc");
    lw.list->AddTextItem(u"\u00C9t\u00E9"); // Été
    lw.list->AddTextItem("ABC");
    struct Case {
        const char* id;
        int32_t index;
    };
    // ABC appears twice with different case; the first entry, at index 0, wins both lookups. "ete"
    // matches Été.
    const Case cases[] = {{"ABC", 0}, {"abc", 0}, {"ete", 1}, {"", -1}, {"abcd", -1}};
    for (const Case& c : cases)
        EXPECT_EQ(lw.list->FindItemById(c.id), c.index) << c.id;
}

// The list here is in single selection: selecting all or one item changes nothing. Setting an
// unchecked item to unchecked, or making the current item current again, posts nothing.
TEST(ListBoxItems, SelectionMembersOfSingleSelectionDoNothing)
{
    ListWindow lw({100, 50}, 20, 4);
    lw.Show();
    lw.list->SelectAll(true, true);
    lw.list->SetItemSelected(2, true, true);
    lw.list->SetItemCheck(1, 0, true); // already unchecked
    lw.list->SetSelected(0, true);     // already current
    ListWindow::Tick();
    EXPECT_EQ(lw.Selected(), "");
    EXPECT_TRUE(lw.log.entries.empty());
    EXPECT_EQ(lw.list->GetFirstSelectedIndex(), -1);
    ListWindow empty({100, 50}, 20, 0);
    EXPECT_EQ(empty.list->GetFirstSelectedIndex(), -1);
    EXPECT_EQ(empty.list->GetItemIndexAt(5, 5), -1);
    // An empty list gives -1 for lookups and an empty rectangle, with right and bottom at -1, for
    // index 0.
    EXPECT_EQ(empty.list->GetItemRect(0), (MRectT<int>{0, 0, -1, -1}));
}

TEST(ListBoxItems, AListWithoutItemsPassesMessagesOn)
{
    ListWindow lw({100, 50}, 20, 0);
    lw.Show();
    // Left button, Home key and wheel messages all return 0 on a list with no items.
    for (uint32_t kind : {kMsgLeftDown, kMsgKeyDown, kMsgWheel}) {
        MGUIMessage message;
        message.kind = kind;
        message.key = kKeyHome;
        EXPECT_EQ(lw.list->OnMessage(message), 0) << kind;
    }
}

// The state of a list: saved, the items re-ordered, loaded into it again.
TEST(ListBoxItems, StateRoundTripAfterReordering)
{
    for (bool multi : {false, true}) {
        ListWindow lw({120, 200}, 20, 6);
        lw.list->SetMultiSelect(multi);
        lw.list->SetItemChecks(true);
        lw.Show();
        lw.list->SetSelected(4, false);
        lw.list->SetItemSelected(2, true, false);
        lw.list->SetItemCheck(1, 1, false);
        lw.list->SetItemCheck(3, 2, false);
        MXMLItem state;
        ASSERT_TRUE(lw.list->SaveState(state));
        // The state records the current item e by its id, not by its index.
        EXPECT_EQ(gui_test::Utf8(state.GetAttribute("selected", MString())), "e");

        lw.list->MoveItem(4, 0); // e a b c d f
        lw.list->MoveItem(2, 5); // e a c d f b
        lw.list->SetItemCheck(0, 1, false);
        // a's check was given after saving, so loading clears it.
        lw.list->LoadState(state);
        ListWindow::Tick();
        // Loading restores state by id and keeps the new order. e, now at 0, is current again, d
        // at index 3 gets check 2 back, and b at index 5 gets check 1 back.
        EXPECT_EQ(lists_test::Order(*lw.list), "eacdfb");
        EXPECT_EQ(lw.list->GetCurrentIndex(), 0) << multi;
        std::string checks;
        for (int32_t i = 0; i < 6; ++i)
            checks += char('0' + lw.list->GetItem(i)->GetCheckState());
        EXPECT_EQ(checks, "000201") << multi;
        EXPECT_EQ(lw.Selected(), multi ? "12" : "") << multi; // a (selected first) and c
    }
}

TEST(ListBoxItems, StateWritesOnlyWhatDiffers)
{
    ListWindow lw({120, 200}, 20, 3);
    lw.Show();
    MXMLItem state;
    lw.list->SaveState(state);
    // A single-selection list with no checks saves no item entries at all.
    EXPECT_EQ(state.CountSubItems("item"), 0) << "no checks, single selection: no items";
    lw.list->SetItemChecks(true);
    lw.list->SetItemCheck(2, 1, false);
    MXMLItem withChecks;
    lw.list->SaveState(withChecks);
    // Only c, the one checked item, is written, with its id and check and no selected attribute.
    ASSERT_EQ(withChecks.CountSubItems("item"), 1);
    const MXMLItem* item = withChecks.FindFirstSubItem("item");
    EXPECT_EQ(gui_test::Utf8(item->GetAttribute("id", MString())), "c");
    EXPECT_EQ(gui_test::Utf8(item->GetAttribute("check", MString())), "1");
    EXPECT_FALSE(item->FindAttribute("selected"));
}

TEST(ListBoxItems, DefinitionFromXml)
{
    ListWindow lw({120, 200}, 20, 0);
    MXMLItem element;
    ASSERT_TRUE(LoadText(element, R"(<listbox multiselect="1" itemmovable="1" columncount="2" columnwidth="40")"
                                  R"( itemheight="18" minvisiblerows="5" checkboxes="1" selected="2">)"
                                  R"(<item text="x"/><item text="y" check="1" enabled="0"/><item text="z"/>)"
                                  R"(</listbox>)"));
    // Each listbox attribute sets the matching property. selected="2" makes z current, and y comes
    // in checked and disabled.
    lw.list->LoadFromXml(element);
    EXPECT_EQ(lists_test::Order(*lw.list), "xyz");
    EXPECT_TRUE(lw.list->IsMultiSelect());
    EXPECT_TRUE(lw.list->HasListFlag(MListFlag::ItemMovable));
    EXPECT_TRUE(lw.list->HasItemChecks());
    EXPECT_EQ(lw.list->GetColumnCount(), 2);
    EXPECT_EQ(lw.list->GetItemHeightSetting(), 18);
    EXPECT_EQ(lw.list->GetMinimalVisibleRows(), 5);
    EXPECT_EQ(lw.list->GetCurrentIndex(), 2);
    EXPECT_EQ(lw.list->GetItem(1)->GetCheckState(), 1);
    EXPECT_FALSE(lw.list->GetItem(1)->IsEnabled());
}

TEST(ListBoxItems, DocumentationEntry)
{
    struct Case {
        bool multi, movable;
        const char* name;
        size_t lines;
    };
    // The plain list's entry has 4 lines. Multiple selection adds 2 and changes the name, while
    // movable items add 1.
    const Case cases[] = {
        {false, false, "Listbox", 4}, {true, false, "Multi-selection listbox", 6}, {false, true, "Listbox", 5}};
    for (const Case& c : cases) {
        ListWindow lw({120, 200}, 20, 1);
        lw.list->SetMultiSelect(c.multi);
        lw.list->SetItemMovable(c.movable);
        MXMLItem entry;
        lw.list->GenerateDoc(&entry);
        EXPECT_EQ(gui_test::Utf8(entry.GetAttribute(MDocumentationNames::kControlName, MString())), c.name);
        EXPECT_EQ(size_t(entry.CountSubItems(MDocumentationNames::kControlItem)), c.lines);
        // Space stays with the host: no line offers it.
        for (int32_t i = 0; i < entry.GetSubItemCount(); ++i)
            EXPECT_EQ(gui_test::Utf8(entry.GetSubItem(i)->text).find("Space"), std::string::npos);
    }
}

TEST(ListBoxItems, StringItemsAreOneCentredLine)
{
    MStringListBoxItem item("text");
    // The content holds the text as one vertically centred line, and the item's id is that same
    // text.
    const MContent content = item.GetItemContent();
    EXPECT_EQ(gui_test::Utf8(content.GetText()), "text");
    EXPECT_EQ(content.GetTextLayoutFlags(), MContentData::LayoutVerticallyCentred | MContentData::LayoutSingleLine);
    EXPECT_EQ(gui_test::Utf8(item.GetItemId()), "text");
}

// A queued check call names its item: deleting the item first drops the
// call, so no handler sees a pointer to a deleted item.
TEST(ListBoxItems, QueuedCallsOfADeletedItemAreDropped)
{
    ListWindow lw({120, 200}, 20, 4);
    lw.Show();
    MListBoxItem* doomed = lw.list->GetItem(1);
    MListBoxItem* kept = lw.list->GetItem(2);
    // b is checked and then unchecked, and c is checked once, so three check calls are queued
    // before the tick.
    lw.list->SetItemCheck(1, 1, true);
    lw.list->SetItemCheck(2, 1, true);
    lw.list->SetItemCheck(1, 0, true);
    // Removing b drops both of its queued calls, so the tick delivers only c's check.
    lw.list->RemoveItem(doomed);
    ListWindow::Tick();
    ASSERT_EQ(lw.log.Count("check"), 1);
    EXPECT_EQ(lw.log.entries[0].item, kept);
    // Clearing the list drops every queued call of its items.
    lw.list->SetItemCheck(0, 1, true);
    lw.list->ClearItems();
    ListWindow::Tick();
    EXPECT_EQ(lw.log.Count("check"), 1);
}

// Selecting, checking and scrolling queue calls of this list, so at least one is pending before
// the delete.
TEST(ListBoxItems, AControlDestroyedWithQueuedCallsDeliversNothing)
{
    ListWindow lw({120, 200}, 20, 6);
    lw.list->SetItemMovable(true);
    lw.Show();
    lw.list->SetSelected(3, true);
    lw.list->SetItemCheck(2, 1, true);
    lw.list->SetFirstVisible(0);
    ASSERT_GT(MGetGlobalEventProcessor()->GetPendingCount(), 0);
    // Deleting the list removes every call it had queued, so the processor is left with none
    // pending and the tick logs nothing.
    delete lw.list;
    lw.list = nullptr;
    EXPECT_EQ(MGetGlobalEventProcessor()->GetPendingCount(), 0);
    ListWindow::Tick();
    EXPECT_TRUE(lw.log.entries.empty());
}

}  // namespace
