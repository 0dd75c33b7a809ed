// The tab set: where its tabs lie, what selects a tab, which page shows,
// keys and clicks, and its saved selection and XML form.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gui/MControlXmlLoader.h"
#include "gui/lists/MMenu.h"
#include "gui/MWindow.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MStatic.h"
#include "gui/controls/MTabSet.h"
#include "io/MXMLItem.h"
#include "tests/gui/controls/PanesTestSupport.h"
#include "tests/io/XMLTestSupport.h"
#include "tests/support/DeletionCounter.h"
#include "tests/support/gui/MenuTestSupport.h"

namespace {

using panes_test::ChangeCounter;
using panes_test::PlaceAt;
using panes_test::ScriptedWindow;

// A tab set of three tabs with a page each, in a shown window; the style's
// tab metrics are Ls = Rs = 10 and Os = 4.
struct TabWindow : ScriptedWindow {
    MTabSet* tabs;
    MControl* pages[3];

    // Fit-all is on by default, and the width of 301 lays the three tabs out over x 0..300.
    explicit TabWindow(bool fitAll = true, int32_t width = 301)
    {
        test.style.metrics[12] = 10;
        test.style.metrics[13] = 10;
        test.style.metrics[14] = 4;
        tabs = new MTabSet(&window, "tabs", fitAll);
        PlaceAt(tabs, {0, 0}, {width, 20});
        const char* names[] = {"One", "Two", "Three"};
        for (int32_t i = 0; i < 3; ++i) {
            pages[i] = new MControl(&window, names[i]);
            // The pages are placed in the window, not inside the tab set, and AddButton ties each
            // page to its tab.
            PlaceAt(pages[i], {0, 30}, {100, 100});
            tabs->AddButton(MContent::FromText(names[i]), pages[i]);
        }
        Show();
    }
    // The middle of a tab, in tab-set coordinates.
    MVector2DT<int> TabCentre(int32_t index)
    {
        // The rectangle is inclusive, and the centre is rounded down by integer division.
        const MRectT<int> rect = tabs->GetTabRect(index);
        return {(rect.x1 + rect.x2) / 2, (rect.y1 + rect.y2) / 2};
    }
};

TEST(TabSetGeometry, FitAllTabsShareTheWidthWithOverlaps)
{
    TabWindow w;
    struct Case {
        int32_t index, left, right;
    };
    // Each tab begins 4 (Os) before the previous tab's right edge: 102 - 4 = 98 and 201 - 4 = 197.
    // The last tab ends at 300.
    const Case cases[] = {{0, 0, 102}, {1, 98, 201}, {2, 197, 300}};
    for (const Case& c : cases) {
        const MRectT<int> rect = w.tabs->GetTabRect(c.index);
        EXPECT_EQ(rect.x1, c.left) << c.index;
        EXPECT_EQ(rect.x2, c.right) << c.index;
        EXPECT_EQ(rect.y1, 0);
        EXPECT_EQ(rect.y2, 19);
    }
    // Where tabs overlap the lower index wins.
    EXPECT_EQ(w.tabs->TabAt(100, 5), 0);
    // x = 102 lies in both tab 0 and tab 1 and goes to tab 0. 103 lies only in tab 1. 301 is past
    // the row and gives -1.
    EXPECT_EQ(w.tabs->TabAt(102, 5), 0);
    EXPECT_EQ(w.tabs->TabAt(103, 5), 1);
    EXPECT_EQ(w.tabs->TabAt(301, 5), -1);
    // The content rectangle is the tab less Ls and Rs: 98 + 10 = 108 and 201 - 10 = 191.
    const MRectT<int> content = w.tabs->GetTabContentRect(w.tabs->GetTabRect(1));
    EXPECT_EQ(content.x1, 108);
    EXPECT_EQ(content.x2, 191);
}

TEST(TabSetGeometry, FitAllWithoutEqualWidthsSharesTheLeftover)
{
    TabWindow w;
    // Equal widths are turned off before the size query, so the layout uses each tab's own content
    // width.
    w.tabs->SetEqualWidths(false);
    int32_t width = 0, height = 0;
    w.tabs->GetMinimalContentSize(width, height);
    int32_t widths[3];
    for (int32_t i = 0; i < 3; ++i)
        widths[i] = w.tabs->GetTab(i)->contentWidth;
    // Leftover V = 301 - 3 - sum(16 + w): each tab takes V / (tabs left).
    int32_t leftover = 301 - 3 - (48 + widths[0] + widths[1] + widths[2]);
    int32_t x0 = 0;
    for (int32_t i = 0; i < 3; ++i) {
        // Integer division by the tabs still to be placed leaves any remainder to the last tab, so
        // the shares add up to the whole leftover.
        const int32_t share = leftover / (3 - i);
        const MRectT<int> rect = w.tabs->GetTabRect(i);
        // Each earlier tab moves the left edge on by 16, its share and its content width.
        EXPECT_EQ(rect.x1, i * 16 + x0) << i;
        EXPECT_EQ(rect.x2, 10 + i * 16 + share + x0 + widths[i] + 10) << i;
        x0 += share + widths[i];
        leftover -= share;
    }
    // The minimal width is 20 per tab (Ls + Rs), less 4 for each of the 2 overlaps, plus the
    // content widths.
    EXPECT_EQ(width, 20 * 3 - 4 * 2 + widths[0] + widths[1] + widths[2]);
}

TEST(TabSetGeometry, ScrollingRowFollowsTheSelection)
{
    // A scrolling row only 120 wide, too narrow for the three tabs.
    TabWindow w(false, 120);
    int32_t width = 0, height = 0;
    w.tabs->GetMinimalContentSize(width, height);
    w.window.PrepareWindowForDisplay();
    const int32_t widest =
        std::max({w.tabs->GetTab(0)->contentWidth, w.tabs->GetTab(1)->contentWidth, w.tabs->GetTab(2)->contentWidth});
    EXPECT_EQ(width, 20 + widest) << "one tab wide: the row scrolls";
    // The arrows at the ends leave the area between them to the tabs.
    const MRectT<int> area = w.tabs->GetTabArea();
    ASSERT_TRUE(w.tabs->GetLeftArrow()->IsVisible());
    // The arrows take the ends of the row, so the tab area starts after x = 0 and ends before x =
    // 119.
    EXPECT_GT(area.x1, 0);
    EXPECT_LT(area.x2, 119);
    EXPECT_EQ(w.tabs->GetScrollOffset(), 0);
    EXPECT_EQ(w.tabs->GetTabRect(0).x1, area.x1);
    // At offset 0 there is nothing to the left, so only the right arrow is enabled.
    EXPECT_FALSE(w.tabs->GetLeftArrow()->IsEnabled());
    EXPECT_TRUE(w.tabs->GetRightArrow()->IsEnabled());

    // Selecting a tab scrolls the row until that tab is in view.
    w.tabs->Select(2, false);
    // The last tab's right edge meets the area's right edge.
    EXPECT_GT(w.tabs->GetScrollOffset(), 0);
    EXPECT_EQ(w.tabs->GetTabRect(2).x2, area.x2);
    EXPECT_TRUE(w.tabs->GetLeftArrow()->IsEnabled());
    EXPECT_FALSE(w.tabs->GetRightArrow()->IsEnabled());
    w.tabs->Select(0, false);
    EXPECT_EQ(w.tabs->GetScrollOffset(), 0);
    EXPECT_EQ(w.tabs->GetTabRect(0).x1, area.x1);
}

TEST(TabSetGeometry, FitAllRowsHaveNoArrows)
{
    TabWindow w;
    EXPECT_FALSE(w.tabs->GetLeftArrow()->IsVisible());
    EXPECT_FALSE(w.tabs->GetRightArrow()->IsVisible());
    EXPECT_EQ(w.tabs->GetTabArea().x1, 0);
    EXPECT_EQ(w.tabs->GetTabArea().x2, 300);
}

TEST(TabSetGeometry, AShortRowScrollsBackToTheStart)
{
    // A 2000-pixel row fits every tab, so scrolling to the last one leaves the offset at 0.
    TabWindow w(false, 2000);
    int32_t width = 0, height = 0;
    w.tabs->GetMinimalContentSize(width, height);
    w.tabs->Select(2, false);
    w.tabs->ScrollToTab(2);
    EXPECT_EQ(w.tabs->GetScrollOffset(), 0);
}

TEST(TabSetPainting, TheSelectedTabHasItsOwnFrame)
{
    TabWindow w;
    w.tabs->Select(1, false);
    panes_test::StyleDrawing drawing({301, 20});
    drawing.bitmap.Fill({255, 255, 255, 255});
    MDrawerUsingStyle<MDrawerToMBitmap> drawer(w.tabs, &w.test.style);
    drawer.SetTarget(&drawing.bitmap);
    w.tabs->Paint(&drawer);
    // Row 1 lies inside the frames. x = 50 is in the plain tab 0 and x = 150 in the selected tab
    // 1.
    const uint8_t plain = drawing.bitmap.GetPixel(50, 1).red;
    const uint8_t selected = drawing.bitmap.GetPixel(150, 1).red;
    EXPECT_LT(plain, 255);
    EXPECT_LT(selected, plain);
    // Both frames cover the overlap (98..102).
    EXPECT_LT(drawing.bitmap.GetPixel(100, 1).red, selected);
}

TEST(TabSetSelection, IndicesAreClampedAndRepeatsPostNothing)
{
    TabWindow w;
    ChangeCounter changes(w.tabs);
    struct Case {
        int32_t value, selected, changes;
    };
    // Each step runs after the previous one.
    const Case cases[] = {{7, 2, 1}, {-5, 0, 2}, {0, 0, 2}, {1, 1, 3}};
    for (const Case& c : cases) {
        w.tabs->Select(c.value, true);
        // With true the change is posted, so it is counted only after ProcessEvents.
        MGetGlobalEventProcessor()->ProcessEvents();
        EXPECT_EQ(w.tabs->GetSelected(), c.selected) << c.value;
        EXPECT_EQ(changes.changes, c.changes) << c.value;
    }
}

TEST(TabSetSelection, AnOwnersIntIsBoundAndClamped)
{
    TabWindow w;
    int32_t owners = 9;
    // Binding clamps the owner's 9 to 2, writes the 2 back into the owner's int and selects that
    // tab.
    w.tabs->BindSelection(&owners, false);
    EXPECT_EQ(owners, 2);
    EXPECT_EQ(w.tabs->GetSelected(), 2);
    // Selecting a tab writes through to the bound int.
    w.tabs->Select(1, false);
    EXPECT_EQ(owners, 1);
    // Back to its own selection, which still holds 0.
    w.tabs->SetSelected({5, nullptr, false}, false);
    EXPECT_EQ(w.tabs->GetSelected(), 0);
    // The owner's int keeps its last value after the binding ends.
    EXPECT_EQ(owners, 1);
}

TEST(TabSetPages, OnlyTheSelectedTabsPageIsVisible)
{
    TabWindow w;
    // Tab 0 is selected at start, so only its page is shown.
    EXPECT_TRUE(w.pages[0]->IsVisible());
    EXPECT_FALSE(w.pages[1]->IsVisible());
    EXPECT_FALSE(w.pages[2]->IsVisible());
    w.tabs->Select(2, false);
    EXPECT_FALSE(w.pages[0]->IsVisible());
    EXPECT_TRUE(w.pages[2]->IsVisible());
}

// Each tab keeps four attachment slots of its own: tags that start at the
// same slot take the next free ones, a fifth tag is refused (an owned
// object with it), a tag keeps its one slot when replaced, and the owned
// objects go with the tab while the others stay.
TEST(TabSetAttachments, FourSlotsPerTabOwnedObjectsGoWithTheTab)
{
    int32_t deaths = 0;
    int32_t outsideDeaths = 0;
    // outside is declared before the window's block, so it outlives the tab that points to it.
    test_support::CountedObject outside(&outsideDeaths);
    {
        TabWindow w;
        MTabSet::Button* tab = w.tabs->GetTab(1);
        // 1, 5, 9 and 13 all start at slot 1 of 4.
        auto* first = new test_support::CountedObject(&deaths);
        // Passing true makes the tab own the object.
        EXPECT_TRUE(tab->SetAttachment(1, first, true));
        EXPECT_TRUE(tab->SetAttachmentValue(5, 42));
        EXPECT_TRUE(tab->SetAttachment(9, &outside, false));
        EXPECT_TRUE(tab->SetAttachment(13, new test_support::CountedObject(&deaths), true));
        EXPECT_FALSE(tab->SetAttachment(17, new test_support::CountedObject(&deaths), true)) << "every slot is taken";
        // The refused owned object is deleted at once, which brings the count to 1.
        EXPECT_EQ(deaths, 1) << "the refused owned object is not leaked";
        EXPECT_EQ(tab->GetAttachment(17), nullptr);
        EXPECT_EQ(tab->GetAttachment(1), first);
        EXPECT_EQ(tab->GetAttachmentValue(5, -1), 42);
        EXPECT_EQ(tab->GetAttachment(9), &outside);
        // A tag that is not present gives back the default that was passed in.
        EXPECT_EQ(tab->GetAttachmentValue(99, -7), -7);
        EXPECT_EQ(w.tabs->GetTab(0)->GetAttachment(9), nullptr) << "slots belong to one tab";
        // Replacing keeps the slot and deletes what the tag owned.
        auto* replacement = new test_support::CountedObject(&deaths);
        EXPECT_TRUE(tab->SetAttachment(13, replacement, true));
        EXPECT_EQ(deaths, 2);
        EXPECT_EQ(tab->GetAttachment(13), replacement);
        EXPECT_FALSE(tab->SetAttachmentValue(21, 1)) << "still full";
        // Removing an owned attachment deletes its object, which brings the count to 3.
        tab->RemoveAttachment(1);
        EXPECT_EQ(deaths, 3);
        EXPECT_EQ(tab->GetAttachment(1), nullptr);
        EXPECT_TRUE(tab->SetAttachmentValue(21, 1)) << "the freed slot is taken";
        EXPECT_EQ(tab->GetAttachmentValue(21, 0), 1);
        // Clicking tabs leaves every tab's slots as they are.
        w.Click(w.tabs, w.TabCentre(1));
        w.Click(w.tabs, w.TabCentre(2));
        w.Run();
        EXPECT_EQ(w.tabs->GetSelected(), 2);
        EXPECT_EQ(tab->GetAttachment(13), replacement);
        EXPECT_EQ(deaths, 3);
    }
    EXPECT_EQ(deaths, 4) << "the tab's owned object goes with it";
    EXPECT_EQ(outsideDeaths, 0) << "what the tab only points to stays";
}

TEST(TabSetInput, ClicksAndArrowKeysSelectTabs)
{
    TabWindow w;
    ChangeCounter changes(w.tabs);
    // A click at a tab's centre selects it, posts one change and makes it the hot tab.
    w.Click(w.tabs, w.TabCentre(1));
    w.Run();
    EXPECT_EQ(w.tabs->GetSelected(), 1);
    EXPECT_EQ(changes.changes, 1);
    EXPECT_EQ(w.tabs->GetHotTab(), 1);
    // The right arrow moves the selection one tab along.
    w.Key(w.tabs, kKeyRight);
    w.Run();
    EXPECT_EQ(w.tabs->GetSelected(), 2);
    EXPECT_EQ(changes.changes, 2);
    // On the last tab the right arrow changes nothing but is still taken.
    MGUIMessage key;
    key.kind = kMsgKeyDown;
    key.key = kKeyRight;
    // OnMessage returns 1 for both the key down and the key up on the last tab, even though
    // nothing changes.
    EXPECT_EQ(w.tabs->OnMessage(key), 1);
    key.kind = kMsgKeyUp;
    EXPECT_EQ(w.tabs->OnMessage(key), 1);
    w.Run();
    EXPECT_EQ(w.tabs->GetSelected(), 2);
    EXPECT_EQ(changes.changes, 2);
    // From tab 2 the three presses go to 1, to 0, and then stay at 0, so only two of them add
    // changes.
    w.Key(w.tabs, kKeyLeft);
    w.Key(w.tabs, kKeyLeft);
    w.Key(w.tabs, kKeyLeft);
    w.Run();
    EXPECT_EQ(w.tabs->GetSelected(), 0);
    EXPECT_EQ(changes.changes, 4);
    MCursor* custom = nullptr;
    // The cursor over a tab is 4.
    EXPECT_EQ(w.tabs->HitTest(w.TabCentre(0), custom), 4);
}

TEST(TabSetInput, ACommandClickWithoutPopupsDoesNothing)
{
    TabWindow w;
    ChangeCounter changes(w.tabs);
    // With popups not allowed, a command-click neither selects the tab nor opens a popup.
    w.Click(w.tabs, w.TabCentre(2), 0, kModCommand);
    w.Run();
    EXPECT_EQ(w.tabs->GetSelected(), 0);
    EXPECT_EQ(changes.changes, 0);
    EXPECT_EQ(w.tabs->GetTab(2)->popupWindow, nullptr);
}

TEST(TabSetInput, ARightClickInAScrollingRowOffersEveryTab)
{
    TabWindow w(false, 90);
    ChangeCounter changes(w.tabs);
    // The third argument of 1 makes this the right button, which in a 90-wide scrolling row opens
    // a menu of the tabs.
    w.Click(w.tabs, w.TabCentre(0), 1);
    w.Run();
    MMenu* menu = w.tabs->GetTabMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->GetItemCount(), 3);
    EXPECT_EQ(panes_test::Utf8(menu->GetItem(2)->content.GetText()), "Three");
    // Choosing an item posts the selection, so it is checked after ProcessEvents.
    EXPECT_TRUE(ChooseMenuItem(*menu, 2));
    MGetGlobalEventProcessor()->ProcessEvents();
    EXPECT_EQ(w.tabs->GetSelected(), 2);
    EXPECT_EQ(changes.changes, 1);
}

TEST(TabSetPopups, ACommandClickTearsThePageOffAndBack)
{
    TabWindow w;
    w.tabs->SetPopupsAllowed(true);
    // A child inside page 1 makes it possible to see where the page's children go.
    auto* inside = new MControl(w.pages[1], "inside");
    w.Click(w.tabs, w.TabCentre(1), 0, kModCommand);
    w.Run();
    MTabSet::Button* tab = w.tabs->GetTab(1);
    ASSERT_NE(tab->popupWindow, nullptr);
    // The popup's id is "TabPopup", then the tab set's id, then the tab's index.
    EXPECT_EQ(panes_test::Utf8(tab->popupWindow->GetId()), "TabPopuptabs1");
    EXPECT_EQ(inside->GetParent(), tab->popupContainer);
    EXPECT_EQ(w.tabs->GetSelected(), 0) << "the tab is not selected";
    // Selecting a tab whose page is torn off shows its popup instead.
    w.tabs->Select(1, false);
    EXPECT_EQ(w.tabs->GetSelected(), 0);
    // A second command-click closes the popup and returns the child to page 1.
    w.Click(w.tabs, w.TabCentre(1), 0, kModCommand);
    w.Run();
    EXPECT_EQ(tab->popupWindow, nullptr);
    EXPECT_EQ(inside->GetParent(), w.pages[1]);
}

TEST(TabSetControls, AnEnableReferenceGetsOneSwitch)
{
    TabWindow w;
    bool enabled = false;
    MTabSet::Button* tab = w.tabs->GetTab(1);
    tab->enableReference = &enabled;
    w.tabs->UpdateTabControls();
    // The update is called twice, and the container still holds one switch.
    w.tabs->UpdateTabControls();
    ASSERT_NE(tab->container, nullptr);
    ASSERT_NE(tab->enableButton, nullptr);
    EXPECT_EQ(tab->container->GetChildCount(), 1);
    EXPECT_EQ(panes_test::Utf8(tab->enableButton->GetId()), "Enable");
    struct EnableProbe : MEventTarget {
        void Enabled(MOnItemParams<int>* params) { indices.push_back(params->item); }
        std::vector<int> indices;
    } probe;
    w.tabs->OnEnable.AddHandler(&probe, &EnableProbe::Enabled);
    // Preparing the window lays out the tab's container.
    w.window.PrepareWindowForDisplay();
    // The container sits at the right end of the tab's content.
    const MRectT<int> content = w.tabs->GetTabContentRect(w.tabs->GetTabRect(1));
    EXPECT_EQ(tab->container->GetPosition().x + tab->container->GetSize().x - 1, content.x2);
    w.Click(tab->enableButton, {2, 2});
    w.Run();
    w.Run();
    // The click turns the bound bool from false to true, and OnEnable reports tab index 1.
    EXPECT_TRUE(enabled);
    EXPECT_EQ(probe.indices, std::vector<int>{1});
    // A second control goes after a 6-pixel spacer.
    w.tabs->AddTabControl(tab, new MStatic(tab->container, "extra", MContent::FromText("x")), true);
    // The container now holds three children: the switch, the spacer and the extra control.
    EXPECT_EQ(tab->container->GetChildCount(), 3);
}

// The usage items of the help page, first words of each.
std::vector<std::string> TabSetUsage(MTabSet* tabs)
{
    MXMLItem doc;
    tabs->GenerateDoc(&doc);
    std::vector<std::string> usage;
    for (const MXMLItem* item : doc.GetSubItems())
        usage.push_back(panes_test::Utf8(item->text).substr(0, 40));
    return usage;
}

TEST(TabSetHelp, TheHelpTellsWhatThisTabSetDoes)
{
    const std::string select = "<control>Left mouse button</control> sel";
    const std::string arrows = "<control>Left and right arrows</control>";
    struct Case {
        bool fitAll, popups;
        std::vector<std::string> usage;
    };
    // A fit-all row lists selecting and the arrow keys. With popups allowed it adds a Ctrl line
    // that also names the right button. A scrolling row has a separate right-button line and a
    // line about the buttons on the border, and popups add a Ctrl line of their own.
    const Case cases[] = {
        {true, false, {select, arrows}},
        {true, true, {select, "<control>Ctrl + Left mouse button or Rig", arrows}},
        {false, false,
         {select, "<control>Right mouse button</control> sh", arrows, "Click on one of the buttons on the borde"}},
        {false, true,
         {select, "<control>Ctrl + Left mouse button</contr", "<control>Right mouse button</control> sh", arrows,
          "Click on one of the buttons on the borde"}},
    };
    for (const Case& c : cases) {
        TabWindow w(c.fitAll);
        w.tabs->SetPopupsAllowed(c.popups);
        EXPECT_EQ(TabSetUsage(w.tabs), c.usage) << c.fitAll << c.popups;
    }
    TabWindow w;
    MXMLItem doc;
    w.tabs->GenerateDoc(&doc);
    EXPECT_EQ(panes_test::Utf8(doc.GetAttribute("controlname", "")), "Tab-set");
    EXPECT_TRUE(w.tabs->HasOwnHelp());
}

TEST(TabSetState, TheSelectionIsSavedAndRestored)
{
    MXMLItem saved;
    {
        TabWindow w;
        w.tabs->Select(2, false);
        // The selection is saved under the attribute "selected".
        EXPECT_TRUE(w.tabs->SaveState(saved));
    }
    EXPECT_EQ(panes_test::Utf8(saved.GetAttribute("selected", "")), "2");
    TabWindow w;
    ChangeCounter changes(w.tabs);
    // Loading into a fresh tab set selects tab 2 without posting a change.
    w.tabs->LoadState(saved);
    MGetGlobalEventProcessor()->ProcessEvents();
    EXPECT_EQ(w.tabs->GetSelected(), 2);
    EXPECT_EQ(changes.changes, 0);
    saved.SetAttribute("selected", 40);
    // Loading 40, past the last tab, leaves the selection at 2.
    w.tabs->LoadState(saved);
    EXPECT_EQ(w.tabs->GetSelected(), 2);
}

TEST(TabSetXml, ItemsBecomeTabs)
{
    gui_test::TestWindows test;
    MXMLItem element;
    // fitallbuttons="0" makes a scrolling row. Each item becomes a tab, and the second item
    // carries a size attribute.
    ASSERT_TRUE(LoadText(element, "<root><tabset fitallbuttons=\"0\"><items><item text=\"A\"/>"
                                  "<item text=\"B\" size=\"3\"/></items></tabset></root>"));
    MControl root(nullptr, "root");
    MControl::LoadChildrenFromXml(&root, element, false);
    ASSERT_EQ(root.GetChildCount(), 1);
    auto* tabs = dynamic_cast<MTabSet*>(root.GetChild(0));
    ASSERT_NE(tabs, nullptr);
    EXPECT_FALSE(tabs->IsFitAllButtons());
    ASSERT_EQ(tabs->GetTabCount(), 2);
    EXPECT_EQ(panes_test::Utf8(tabs->GetTab(1)->content.GetText()), "B");
    // Tabs made from items have no page.
    EXPECT_EQ(tabs->GetTab(0)->page, nullptr);
    EXPECT_EQ(tabs->GetLayoutRatio().y, 0);
}

} // namespace
