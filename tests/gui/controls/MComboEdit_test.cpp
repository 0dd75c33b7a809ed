// The combo edit: its predefined texts from XML, the drop-down opened by the
// button and the arrow keys, and choosing an entry.

#include <string>

#include <gtest/gtest.h>

#include "core/MEvent.h"
#include "core/MException.h"
#include "gui/MControlXmlLoader.h"
#include "gui/MDocumentation.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MComboEdit.h"
#include "io/MXMLItem.h"
#include "tests/io/XMLTestSupport.h"
#include "tests/support/gui/MenuTestSupport.h"
#include "tests/support/gui/PaintedControls.h"
#include "tests/gui/controls/TextTestSupport.h"
#include "tests/support/gui/TestWindows.h"

namespace {

// A 240 by 80 window holding a 200 by 24 combo edit whose text is "two"; the items are one, TWO
// and three, so the chosen entry's case shows in the text.
struct ComboWindow {
    gui_test::TestWindows test;
    MControl window{nullptr, "w"};
    MComboEdit* combo = new MComboEdit(&window, "combo", "two");

    ComboWindow()
    {
        window.InitAsWindow(nullptr, "", 0, {100, 100}, {240, 80}, false);
        gui_test::PlaceFixed(combo, {10, 10}, {200, 24});
        window.PrepareWindowForDisplay();
        test.system.Show(&window);
        MStringList texts;
        for (const char* text : {"one", "TWO", "three"})
            texts.Add(text);
        combo->SetItems(texts);
    }
    // Converts to UTF-8 so that texts compare as std::string.
    std::string Text() { return gui_test::Utf8(combo->GetText()); }
};

struct ComboXml {
    gui_test::TestWindows test;
    MXMLItem element;
    MControl root{nullptr, "root"};
};

// The items child is read into the drop-down, yet the combo edit's element keeps its sub-items
// afterwards.
TEST(ComboEditXml, ItemsAreReadAndTheDescriptionStaysAsItWas)
{
    struct Case {
        const char* xml;
        int32_t items;
        int32_t subItems; // of the combo edit's element afterwards
    };
    const Case cases[] = {
        {"<comboedit text=\"x\"/>", 0, 0},
        {"<comboedit><items><item text=\"a\"/><item text=\"b\"/></items></comboedit>", 2, 1},
        {"<comboedit><items/></comboedit>", 0, 1},
    };
    for (const Case& c : cases) {
        ComboXml d;
        // Wrapped in a ui element because LoadChildrenFromXml loads the children of the element it
        // is given; sub-item 0 is then the comboedit element.
        ASSERT_TRUE(LoadText(d.element, std::string("<ui>") + c.xml + "</ui>"));
        MControl::LoadChildrenFromXml(&d.root, d.element, false);
        MComboEdit* combo = dynamic_cast<MComboEdit*>(d.root.GetChild(0));
        ASSERT_NE(combo, nullptr) << c.xml;
        EXPECT_EQ(combo->GetDropDown().GetItemCount(), c.items) << c.xml;
        EXPECT_EQ(d.element.GetSubItem(0)->GetSubItemCount(), c.subItems) << c.xml;
    }
}

// The item without text throws, and even the valid item a is missing afterwards, although the
// combo edit itself was already created as a child.
TEST(ComboEditXml, AnItemWithoutTextThrowsAndNoItemIsApplied)
{
    ComboXml d;
    ASSERT_TRUE(LoadText(d.element, "<ui><comboedit><items><item text=\"a\"/><item/></items></comboedit></ui>"));
    EXPECT_THROW(MControl::LoadChildrenFromXml(&d.root, d.element, false), MException);
    ASSERT_EQ(d.root.GetChildCount(), 1);
    EXPECT_EQ(static_cast<MComboEdit*>(d.root.GetChild(0))->GetDropDown().GetItemCount(), 0);
}

TEST(ComboEdit, TheArrowKeysOpenTheDropDownEvenWhenReadOnly)
{
    // Read-only does not stop either arrow key: key down is handled (1) and opens the drop-down,
    // and the key up is handled as well.
    for (uint32_t key : {uint32_t(kKeyUp), uint32_t(kKeyDown)}) {
        ComboWindow w;
        w.combo->SetReadOnly(true);
        MGUIMessage down;
        down.kind = kMsgKeyDown;
        down.key = key;
        EXPECT_EQ(w.combo->OnMessage(down), 1);
        EXPECT_TRUE(w.combo->GetDropDown().IsRunningModally()) << key;
        MGUIMessage up = down;
        up.kind = kMsgKeyUp;
        EXPECT_EQ(w.combo->OnMessage(up), 1);
    }
}

TEST(ComboEdit, TheSpaceKeyTypesABlankAndDoesNotOpen)
{
    ComboWindow w;
    // The cursor sits after the three characters of "two", so a space is appended.
    w.combo->SetCursorPos(3);
    MGUIMessage space;
    space.kind = kMsgCharacter;
    space.key = kKeySpace;
    space.character = ' ';
    w.combo->OnMessage(space);
    EXPECT_EQ(w.Text(), "two ");
    EXPECT_FALSE(w.combo->GetDropDown().IsRunningModally());
}

TEST(ComboEdit, TheButtonOpensTheDropDownAndAChoiceSetsTheText)
{
    struct Case {
        int32_t choice; // -1: closed without one
        const char* text;
    };
    // Choice -1 closes the drop-down with Close(0), leaving "two"; choice 1 sets "TWO", taking the
    // item's case.
    for (const Case& c : {Case{0, "one"}, Case{2, "three"}, Case{1, "TWO"}, Case{-1, "two"}}) {
        ComboWindow w;
        w.combo->GetMenuButton()->Click(1, 1);
        MGetGlobalEventProcessor()->ProcessEvents();
        ASSERT_TRUE(w.combo->GetDropDown().IsRunningModally());
        if (c.choice >= 0)
            ASSERT_TRUE(ChooseMenuItem(w.combo->GetDropDown(), c.choice));
        else
            w.combo->GetDropDown().Close(0);
        MGetGlobalEventProcessor()->ProcessEvents();
        EXPECT_EQ(w.Text(), c.text) << c.choice;
    }
}

TEST(ComboEdit, ItsDocumentationNamesTheKeysThatOpenTheMenu)
{
    ComboWindow w;
    MXMLItem entry;
    w.combo->GenerateDoc(&entry);
    EXPECT_EQ(gui_test::Utf8(entry.GetAttribute(MDocumentationNames::kControlName, "")), "Combo-edit");
    // Six documentation entries; sub-item 3 describes Ctrl+A and sub-item 5 describes the keys
    // that open the menu.
    ASSERT_EQ(entry.GetSubItemCount(), 6);
    EXPECT_EQ(gui_test::Utf8(entry.GetSubItem(5)->text),
              "<control>Up or Down key</control> or a click on the button shows the menu.");
    EXPECT_EQ(gui_test::Utf8(entry.GetSubItem(3)->text), "<control>Ctrl+A</control> selects the whole text.");
}

} // namespace

namespace {

TEST(ComboEditDropDown, UpOpensItAtTheMouseFarFromTheEdit)
{
    ComboWindow w;
    // The pointer sits far from the combo edit, and the drop-down's top left lands exactly on it.
    w.test.system.GetDisplay().SetPointer(900, 600);
    MGUIMessage up;
    up.kind = kMsgKeyDown;
    up.key = kKeyUp;
    EXPECT_EQ(w.combo->OnMessage(up), 1);
    const MRectT<int> frame = w.test.system.GetFrame(&w.combo->GetDropDown());
    EXPECT_EQ(frame.x1, 900);
    EXPECT_EQ(frame.y1, 600);
    EXPECT_TRUE(w.combo->GetDropDown().IsRunningModally());
}

TEST(ComboEditDropDown, NewTextsReplaceAllItemsInOrder)
{
    ComboWindow w;
    MStringList texts;
    for (const char* text : {"z", "y"})
        texts.Add(text);
    // SetItems drops the earlier three entries; the new ones keep their order and are numbered
    // from 0.
    w.combo->SetItems(texts);
    auto& dropDown = w.combo->GetDropDown();
    ASSERT_EQ(dropDown.GetItemCount(), 2);
    EXPECT_EQ(gui_test::Utf8(dropDown.GetItem(0)->GetText()), "z");
    EXPECT_EQ(gui_test::Utf8(dropDown.GetItem(1)->GetText()), "y");
    EXPECT_EQ(dropDown.GetItem(0)->flags, 0x24);
    EXPECT_EQ(dropDown.GetItem(0)->id, 0);
}

TEST(ComboEditDropDown, MoreValuesThanTheScreenHoldsGoIntoColumns)
{
    ComboWindow w;
    OffscreenScreen screen;
    // A single screen 300 pixels tall, since the frame's corners are inclusive.
    screen.frame = {0, 0, 1919, 299};
    screen.workArea = screen.frame;
    w.test.system.GetDisplay().SetScreens({screen});
    MStringList texts;
    for (int32_t i = 0; i < 100; ++i)
        texts.Add(MString::FromInteger(i));
    w.combo->SetItems(texts);
    w.combo->OpenDropDown();
    auto& dropDown = w.combo->GetDropDown();
    // Rows per column are the screen height divided by the item height; with items 20 tall that
    // gives 15 rows, so the 100 items need 7 columns.
    const int32_t rowsPerColumn = 300 / dropDown.GetItemHeight();
    EXPECT_EQ(dropDown.GetColumnCount(), (100 + rowsPerColumn - 1) / rowsPerColumn);
    EXPECT_GT(dropDown.GetColumnCount(), 1);
    EXPECT_LE(dropDown.GetSize().y, 300);
}

}  // namespace
