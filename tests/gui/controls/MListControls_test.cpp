// List-box and tree-control definitions read from the XML GUI dialect.

#include <string>

#include <gtest/gtest.h>

#include "gui/MControlXmlLoader.h"
#include "core/MException.h"
#include "gui/lists/MListBox.h"
#include "gui/lists/MMenu.h"
#include "gui/lists/MMenuBar.h"
#include "gui/lists/MTreeControl.h"
#include "io/MXMLItem.h"
#include "tests/io/XMLTestSupport.h"
#include "tests/gui/controls/TextTestSupport.h"
#include "tests/support/gui/TestWindows.h"

namespace {

// Builds the one control of the description under a root.
struct ListDefinition {
    gui_test::TestWindows test;
    MXMLItem element;
    MControl root{nullptr, "root"};

    template <class T>
    T* Load(const std::string& xml)
    {
        EXPECT_TRUE(LoadText(element, "<ui>" + xml + "</ui>"));
        MControl::LoadChildrenFromXml(&root, element, false);
        return root.GetChildCount() == 1 ? dynamic_cast<T*>(root.GetChild(0)) : nullptr;
    }
};

TEST(ListBoxDefinition, ItemAttributes)
{
    struct Case {
        const char* item;
        int32_t check;
        bool enabled, hasCheckBox, selected;
        const char* text;
    };
    const Case cases[] = {
        {"<item/>", 0, true, true, false, ""},
        {"<item text=\"One\" check=\"6\"/>", 2, true, true, false, "One"},
        {"<item check=\"1\" enabled=\"0\" hascheckbox=\"0\"/>", 1, false, false, false, ""},
        {"<item selected=\"1\"/>", 0, true, true, true, ""},
    };
    for (const Case& c : cases) {
        ListDefinition d;
        MListBox* list = d.Load<MListBox>(std::string("<listbox>") + c.item + "</listbox>");
        ASSERT_NE(list, nullptr) << c.item;
        ASSERT_EQ(list->GetItemCount(), 1) << c.item;
        const MListBoxItem* item = list->GetItem(0);
        EXPECT_EQ(item->GetCheckState(), c.check) << c.item;
        EXPECT_EQ(item->IsEnabled(), c.enabled) << c.item;
        EXPECT_EQ((item->flags & kListItemHasCheckBox) != 0, c.hasCheckBox) << c.item;
        EXPECT_EQ(item->IsSelected(), c.selected) << c.item;
        EXPECT_EQ(gui_test::Utf8(item->content.GetText()), c.text) << c.item;
    }
}

TEST(ListBoxDefinition, ListAttributesAfterTheEntries)
{
    ListDefinition d;
    MListBox* list = d.Load<MListBox>("<listbox selected=\"1\" checkboxes=\"1\" multiselect=\"1\" columncount=\"3\">"
                                      "<item text=\"a\"/><other/><item text=\"b\"/></listbox>");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetItemCount(), 2);
    // "selected" names the current item; in multiple selection the first
    // item added became selected, since a multiple selection is never empty.
    EXPECT_EQ(list->GetCurrentIndex(), 1);
    EXPECT_TRUE(list->GetItem(0)->IsSelected());
    EXPECT_FALSE(list->GetItem(1)->IsSelected());
    EXPECT_TRUE(list->HasItemChecks());
    EXPECT_TRUE(list->IsMultiSelect());
    EXPECT_EQ(list->GetColumnCount(), 3);
}

TEST(ListBoxDefinition, ASelectionOutsideTheListSelectsNothing)
{
    ListDefinition d;
    MListBox* list = d.Load<MListBox>("<listbox selected=\"5\"><item/></listbox>");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetCurrentIndex(), 0);
    EXPECT_FALSE(list->GetItem(0)->IsSelected());
}

// The description limits of a list's columns, on a list box, on a menu of
// a menu bar and on its sub-menu: a column count above 256 is refused with
// the attribute and the limit (no list takes thousands of columns and a
// least width past any screen), a column width is held within 0..100000
// pixels so that a row's columns stay within 32 bits.
TEST(ListBoxDefinition, ColumnCountAndWidthKeepTheDescriptionLimits)
{
    struct Case {
        const char* attributes;
        const char* message; // empty: loads
        int32_t columns, width;
    };
    // The list lays out its columns on loading: without "computecolumncount"
    // the count holds and the width follows from the client width, with it
    // the width holds (a client of no width gives one column).
    const Case cases[] = {
        {"columncount=\"100000\"", "\"columncount\" is 100000, more than the limit of 256.", 0, 0},
        {"columncount=\"257\" computecolumncount=\"1\"", "\"columncount\" is 257, more than the limit of 256.", 0, 0},
        {"columncount=\"256\"", "", 256, 1},
        {"columncount=\"-3\"", "", 1, 1},
        {"columnwidth=\"2000000000\" computecolumncount=\"1\"", "", 1, 100000},
        {"columnwidth=\"-7\" computecolumncount=\"1\"", "", 1, 1},
        {"columnwidth=\"30\" computecolumncount=\"1\"", "", 1, 30},
    };
    for (const Case& c : cases) {
        const std::string hosts[] = {
            std::string("<listbox ") + c.attributes + "><item text=\"a\"/></listbox>",
            std::string("<menubar><item text=\"File\" ") + c.attributes + "><item text=\"Open\"/></item></menubar>",
            std::string("<menubar><item text=\"File\"><item text=\"Recent\" ") + c.attributes +
                "><item text=\"a\"/></item></item></menubar>",
        };
        for (int host = 0; host < 3; ++host) {
            ListDefinition d;
            std::string message;
            MMenu* menu = nullptr;
            MListBox* list = nullptr;
            try {
                if (host == 0) {
                    list = d.Load<MListBox>(hosts[host]);
                } else if (MMenuBar* bar = d.Load<MMenuBar>(hosts[host]); bar && bar->GetItemCount() == 1) {
                    MMenu* top = bar->GetItem(0)->menu;
                    menu = host == 1 || !top ? top : top->GetItem(0)->GetSubMenu();
                }
            } catch (const MException& e) {
                message = gui_test::Utf8(e.GetMessage());
            }
            EXPECT_EQ(message, c.message) << hosts[host];
            if (*c.message)
                continue;
            const int32_t columns = list ? list->GetColumnCount() : menu ? menu->GetColumnCount() : -1;
            const int32_t width = list ? list->GetColumnWidth() : menu ? menu->GetColumnWidth() : -1;
            EXPECT_EQ(columns, c.columns) << hosts[host];
            EXPECT_EQ(width, c.width) << hosts[host];
        }
    }
}

// The tree of the example: a root "All" with two branches, the first open
// with two leaves of which the second is selected.
const char* const kTreeExample = "<treecontrol showroot=\"1\"><item text=\"All\">"
                                 "<item text=\"A\" open=\"1\"><item text=\"A1\"/><item text=\"A2\" selected=\"1\"/></item>"
                                 "<item text=\"B\" open=\"0\"/></item></treecontrol>";

TEST(TreeControlDefinition, ItemsNestUnderTheRootWithLinksAndDepths)
{
    ListDefinition d;
    MTreeControl* tree = d.Load<MTreeControl>(kTreeExample);
    ASSERT_NE(tree, nullptr);
    MTreeControlItem* root = tree->GetRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(gui_test::Utf8(root->content.GetText()), "All");
    EXPECT_TRUE(tree->IsShowingRoot());
    ASSERT_EQ(root->GetChildCount(), 2);
    MTreeControlItem* a = root->GetChild(0);
    MTreeControlItem* b = root->GetChild(1);
    EXPECT_EQ(a->next, b);
    EXPECT_EQ(b->previous, a);
    EXPECT_EQ(a->previous, nullptr);
    EXPECT_EQ(b->parent, root);
    ASSERT_EQ(a->GetChildCount(), 2);
    EXPECT_EQ(a->GetChild(1)->level, 2);
    EXPECT_TRUE(a->IsOpen());
    EXPECT_FALSE(b->IsOpen());
    EXPECT_EQ(tree->GetSelectedItem(), a->GetChild(1));
    // The tree keeps its selection itself: no item carries the mark.
    EXPECT_EQ(a->GetChild(1)->flags & kListItemSelected, 0);
}

TEST(TreeControlDefinition, TheTreeOpenAttributeOverridesTheItems)
{
    struct Case {
        const char* open;
        bool expected;
    };
    for (const Case& c : {Case{"0", false}, Case{"1", true}}) {
        ListDefinition d;
        std::string xml = kTreeExample;
        xml.insert(std::string("<treecontrol").size(), std::string(" open=\"") + c.open + "\"");
        MTreeControl* tree = d.Load<MTreeControl>(xml);
        ASSERT_NE(tree, nullptr);
        MTreeControlItem* root = tree->GetRoot();
        EXPECT_TRUE(root->IsOpen()) << "the root's own flag is left alone";
        for (int32_t i = 0; i < 2; ++i)
            EXPECT_EQ(root->GetChild(i)->IsOpen(), c.expected) << c.open;
        EXPECT_EQ(root->GetChild(0)->GetChild(0)->IsOpen(), c.expected) << c.open;
    }
}

TEST(TreeControlDefinition, TheLastSelectedItemInDocumentOrderWins)
{
    ListDefinition d;
    MTreeControl* tree = d.Load<MTreeControl>("<treecontrol><item><item text=\"x\" selected=\"1\"><item text=\"y\" "
                                              "selected=\"1\"/></item><item text=\"z\"/></item></treecontrol>");
    ASSERT_NE(tree, nullptr);
    ASSERT_NE(tree->GetSelectedItem(), nullptr);
    EXPECT_EQ(gui_test::Utf8(tree->GetSelectedItem()->content.GetText()), "y");
    EXPECT_EQ(tree->GetRoot()->GetChild(0)->flags & kListItemSelected, 0);
}

TEST(TreeControlDefinition, ATreeWithoutItemsHasAnEmptyRoot)
{
    ListDefinition d;
    MTreeControl* tree = d.Load<MTreeControl>("<treecontrol showroot=\"1\"/>");
    ASSERT_NE(tree, nullptr);
    ASSERT_NE(tree->GetRoot(), nullptr);
    EXPECT_EQ(tree->GetRoot()->GetChildCount(), 0);
    EXPECT_EQ(tree->GetRoot()->flags, 52);
    EXPECT_EQ(tree->GetSelectedItem(), nullptr);
}

} // namespace
