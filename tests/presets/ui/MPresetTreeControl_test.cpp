// The preset window's folder tree on its own: folders filled from a presets
// document (the smart randomizer's folders left out), rows and geometry,
// keys, clicks and the wheel, accordion mode, saved state, and a removed or
// hidden folder that was the selection or the top row.

#include "presets/ui/MPresetTreeControl.h"

#include "core/MEvent.h"
#include "graphics/MBitmap.h"
#include "gui/MGUIMessage.h"
#include "gui/MSTML.h"
#include "gui/MSTMLContent.h"
#include "gui/controls/MScrollBar.h"
#include "io/MXMLItem.h"
#include "tests/io/StreamTestSupport.h"
#include "tests/io/XMLTestSupport.h"
#include "tests/support/gui/GoldenImages.h"
#include "tests/support/gui/NotifyCounter.h"
#include "tests/support/gui/SendMessage.h"
#include "tests/support/gui/PaintedControls.h"
#include "tests/support/gui/TestWindows.h"
#include "tests/support/Utf8Text.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// Sorted, the tree reads: Root, Bass, Leads, Pads (Airy, Warm (Deep)).
const char* const kPresetTreeDocument =
    "<Testpresets>"
    "<preset name=\"Top\"/>"
    "<Directory Name=\"Pads\"><preset name=\"P1\"/>"
    "<Directory Name=\"Warm\"><preset name=\"W1\"/><Directory Name=\"Deep\"><preset name=\"D1\" info=\"sub bass\"/>"
    "</Directory></Directory>"
    "<Directory Name=\"Airy\"><preset name=\"A1\"/></Directory>"
    "</Directory>"
    "<Directory Name=\"Bass\"><preset name=\"B1\" info=\"Sub\"/><preset name=\"B2\"/></Directory>"
    "<Directory Name=\"Randomizer\"><preset name=\"R1\"/><Directory Name=\"Inner\"/></Directory>"
    "<Directory Name=\"randomizer MULTI\"><preset name=\"Sub R2\"/></Directory>"
    "<Directory Name=\"Leads\"/>"
    "</Testpresets>";

// The row height in pixels: 72 pixels give a four-row page, and RowPoint and the geometry checks
// step by 18.
constexpr int32_t kPresetTreeRow = 18;

std::string PresetTreeName(const MPresetTree* node)
{
    // The root is recognised by having no parent and is shown as "Root"; a null node reads
    // "(none)".
    if (!node)
        return "(none)";
    return node->parent ? Text(node->name) : std::string("Root");
}

// A folder row's text as drawn, and the alpha of its last run (the count).
std::string PresetTreeRowText(const MContent& content, uint8_t* countAlpha = nullptr, int32_t* nameFont = nullptr)
{
    std::string text;
    MSTML* tree = GetContentSTML(content);
    // Content without markup gives a marker string, so that a failed expectation still prints
    // something readable.
    if (!tree)
        return "(no markup)";
    // Only paragraph items are read, and all their runs are joined. countAlpha ends with the alpha
    // of the last run of all, and nameFont with the font of the first run of the last paragraph.
    for (MSTMLItem* item : tree->items) {
        auto* paragraph = dynamic_cast<MSTMLParagraph*>(item);
        if (!paragraph)
            continue;
        for (int32_t i = 0; i < paragraph->runs.GetCount(); ++i) {
            const MSTMLRun* run = paragraph->runs[i];
            text += Text(run->text);
            if (countAlpha)
                *countAlpha = run->alpha;
            if (nameFont && i == 0)
                *nameFont = run->font;
        }
    }
    return text;
}

// The document's folders in a tree control of a shown window, 120 pixels
// wide and the given height (72: four rows of 18 on a page).
struct PresetTreeWindow {
    // Construction order: the document is loaded, the control is placed 120 wide inside a 140-wide
    // window, the root is built from the document, and rows are made with an empty search. The
    // handlers are attached last, so the setup itself is never counted.
    explicit PresetTreeWindow(int32_t height = 4 * kPresetTreeRow, const char* document = kPresetTreeDocument)
    {
        // The geometry test expects check boxes 8 pixels square, which matches this value.
        test.style.metrics[11] = 8; // check boxes
        EXPECT_TRUE(LoadText(element, document));
        tree = new MPresetTreeControl(&window, "tree", nullptr);
        gui_test::PlaceFixed(tree, {0, 0}, {120, height});
        window.InitAsWindow(nullptr, "", 0, {0, 0}, {140, height}, false);
        auto* root = new MPresetTree;
        root->element = &element;
        // Folders come from the document's "Directory" items, and the randomizer folders are not
        // among them.
        root->AddFolders(element);
        // Builds each folder's content and selectedContent for an empty search. The rows test
        // calls this again with search text.
        MPresetTreeControl::MakeFolderContent(root, MString());
        tree->SetRootItem(root);
        window.Show();
        tree->Actualise();
        tree->OnSelectionChange.AddHandler(&selection, &gui_test::NotifyCounter::Count);
        tree->OnScroll.AddHandler(&scroll, &gui_test::NotifyCounter::Count);
    }
    // Pending posted events are processed while the counters they reach still exist.
    ~PresetTreeWindow() { Deliver(); }

    // Depth-first search by displayed name. It returns the first match or null, and the null is
    // how the tests show that randomizer folders are absent.
    MPresetTree* Find(const std::string& name)
    {
        std::vector<MPresetTree*> pending{tree->GetRootItem()};
        while (!pending.empty()) {
            MPresetTree* node = pending.back();
            pending.pop_back();
            if (PresetTreeName(node) == name)
                return node;
            for (MPresetTree* child : node->children)
                pending.push_back(child);
        }
        return nullptr;
    }
    // Walks every shown row from the first, not only the rows on the current page.
    std::vector<std::string> Rows()
    {
        std::vector<std::string> rows;
        for (MPresetTree* node = tree->GetFirstItem(); node; node = tree->GetNextVisibleItem(node))
            rows.push_back(PresetTreeName(node));
        return rows;
    }
    // The open folders that have sub-folders, depth first.
    std::string OpenFolders()
    {
        std::string open;
        // Children are pushed in reverse so they are popped in order, giving depth-first order
        // such as "Root Pads Warm".
        std::vector<MPresetTree*> pending{tree->GetRootItem()};
        while (!pending.empty()) {
            MPresetTree* node = pending.back();
            pending.pop_back();
            // 0x10 is the bit this helper reads as open. Folders without sub-folders are left out
            // even when that bit is set.
            if (!node->children.IsEmpty() && (node->flags & 0x10))
                open += (open.empty() ? "" : " ") + PresetTreeName(node);
            for (int32_t i = node->children.GetCount() - 1; i >= 0; --i)
                pending.push_back(node->children[i]);
        }
        return open;
    }
    // A point in a row of the page: x from the client's left edge.
    MVector2DT<int> RowPoint(int32_t pageRow, int32_t x)
    {
        // Row 3 at x 80 gives the point (client.x1 + 80, client.y1 + 54 + 9), the middle of that
        // row.
        const MRectT<int>& client = tree->GetClientRect();
        return {client.x1 + x, client.y1 + pageRow * kPresetTreeRow + kPresetTreeRow / 2};
    }
    int32_t Send(uint32_t kind, uint32_t key, MVector2DT<int> point = {0, 0}, int32_t wheel = 0)
    {
        // Returns what the control's handler returns; the tests expect 1 for a message that was
        // handled.
        return gui_test::SendMessage(tree, kind, point, key, wheel);
    }
    // Selection and scroll notifications are posted, so the counters change only once this runs.
    void Deliver() { MGetGlobalEventProcessor()->ProcessEvents(); }

    gui_test::TestWindows test;
    MXMLItem element;
    MControl window{nullptr, "window"};
    MPresetTreeControl* tree = nullptr;
    gui_test::NotifyCounter selection, scroll;
};

TEST(PresetTreeFolders, RandomizerFoldersAreLeftOutAndLevelsSorted)
{
    PresetTreeWindow w;
    EXPECT_EQ(w.Rows(), (std::vector<std::string>{"Root", "Bass", "Leads", "Pads", "Airy", "Warm", "Deep"}));
    MPresetTree* pads = w.Find("Pads");
    ASSERT_NE(pads, nullptr);
    EXPECT_EQ(pads->level, 1);
    // Levels count from the root at 0, so Pads is 1 and Deep is 3.
    EXPECT_EQ(w.Find("Deep")->level, 3);
    // previous and next link only siblings of one parent. Pads is the last child of Root, so its
    // next is null.
    EXPECT_EQ(pads->previous, w.Find("Leads"));
    EXPECT_EQ(pads->next, nullptr);
    EXPECT_EQ(w.Find("Airy")->next, w.Find("Warm"));
    EXPECT_EQ(w.Find("Randomizer"), nullptr);
    EXPECT_EQ(w.Find("Inner"), nullptr);
    // New folders start open, enabled, with a check box.
    EXPECT_EQ(w.Find("Deep")->flags, 0x34);
    // 72 / 18 gives four rows to a page.
    EXPECT_EQ(w.tree->GetPageRows(), 4);
    EXPECT_EQ(w.tree->GetSelectedItem(), w.tree->GetRootItem()) << "the first row is current by default";
}

// Names that compare equal ignoring case end in the order of the sort, not
// in the order they came: the order is part of what a user sees.
TEST(PresetTreeFolders, SortOrderOfEqualNames)
{
    struct Case {
        std::vector<std::string> in, out;
    };
    // The expected lists fix the exact order among names that are equal ignoring case. For the
    // eight spellings of "pad" it is the input order, while five spellings come out reordered.
    const Case cases[] = {
        {{"b", "A", "a", "B"}, {"A", "a", "B", "b"}},
        {{"b", "A", "a", "C"}, {"A", "a", "b", "C"}},
        {{"pad", "Pad", "PAD", "pAd", "paD"}, {"Pad", "PAD", "pAd", "paD", "pad"}},
        {{"pad", "Pad", "PAD", "pAd", "paD", "PAd", "pAD", "PaD"}, {"pad", "Pad", "PAD", "pAd", "paD", "PAd", "pAD", "PaD"}},
        {{"Zeta", "alpha", "Mid", "beta"}, {"alpha", "beta", "Mid", "Zeta"}},
        {{"one"}, {"one"}},
    };
    for (const Case& c : cases) {
        MPresetTree parent;
        for (const std::string& name : c.in) {
            auto* child = new MPresetTree;
            child->name = FromUTF8(name);
            parent.AddChild(child);
        }
        // SortChildren also relinks previous and next, which the loop below checks along the
        // sorted order.
        parent.SortChildren();
        std::vector<std::string> names;
        for (MPresetTree* child : parent.children)
            names.push_back(Text(child->name));
        EXPECT_EQ(names, c.out) << c.in.size();
        EXPECT_EQ(parent.children[0]->previous, nullptr);
        for (int32_t i = 1; i < parent.children.GetCount(); ++i) {
            EXPECT_EQ(parent.children[i]->previous, parent.children[i - 1]);
            EXPECT_EQ(parent.children[i - 1]->next, parent.children[i]);
        }
    }
}

// Many folders, the long ranges split from a stack: every folder stays and
// the names ascend.
TEST(PresetTreeFolders, LongFoldersSortCompletely)
{
    for (int32_t count : {9, 40, 1025, 5000}) {
        SCOPED_TRACE(count);
        MPresetTree parent;
        // A linear congruential generator seeded with the count makes each size repeatable. Names
        // are 1 to 3 letters from A–D and a–d, so many compare equal ignoring case.
        uint32_t state = uint32_t(count);
        std::multiset<std::string> before;
        for (int32_t i = 0; i < count; ++i) {
            state = state * 1103515245u + 12345u;
            std::string name(1 + (state >> 16) % 3, 'a');
            for (char& letter : name) {
                state = state * 1103515245u + 12345u;
                letter = char(((state >> 16) % 2 ? 'A' : 'a') + (state >> 20) % 4);
            }
            auto* child = new MPresetTree;
            child->name = FromUTF8(name);
            parent.AddChild(child);
            before.insert(name);
        }
        parent.SortChildren();
        std::multiset<std::string> after;
        // Equal multisets show that nothing was lost or duplicated, and CompareNoCase ≤ 0 between
        // neighbours shows ascending order.
        for (int32_t i = 0; i < parent.children.GetCount(); ++i) {
            after.insert(Text(parent.children[i]->name));
            if (i > 0) {
                EXPECT_LE(MString::CompareNoCase(parent.children[i - 1]->name, parent.children[i]->name), 0) << i;
            }
        }
        EXPECT_EQ(after, before);
    }
}

// Keys as scripts from the fresh tree (Root current and on top, every
// folder open, four rows on a page).
TEST(PresetTreeInput, KeyScripts)
{
    struct Case {
        const char* what;
        std::vector<uint32_t> keys;
        const char* current;
        const char* firstVisible;
        const char* open;
        int selections;
    };
    // The seven rows are Root, Bass, Leads, Pads, Airy, Warm, Deep. End selects Deep, and the last
    // full page starts at row 7 − 4 = 3, Pads. Page Down from Root selects Airy at row 4 with Bass
    // on top, so Airy is the page's last row. Reopening Pads brings its last child, Warm at row 5,
    // onto the page from Leads.
    const Case cases[] = {
        {"down twice", {kKeyDown, kKeyDown}, "Leads", "Root", "Root Pads Warm", 2},
        {"up at the top", {kKeyUp}, "Root", "Root", "Root Pads Warm", 0},
        {"end shows the last full page", {kKeyEnd}, "Deep", "Pads", "Root Pads Warm", 1},
        {"end then home", {kKeyEnd, kKeyHome}, "Root", "Root", "Root Pads Warm", 2},
        {"page down keeps the row the last on the page", {kKeyPageDown}, "Airy", "Bass", "Root Pads Warm", 1},
        {"page down then up", {kKeyPageDown, kKeyPageUp}, "Root", "Root", "Root Pads Warm", 2},
        {"down to a folder, enter closes it", {kKeyDown, kKeyDown, kKeyDown, kKeyReturn}, "Pads", "Root", "Root Warm", 3},
        {"enter twice opens it again, its last child on the page", {kKeyDown, kKeyDown, kKeyDown, kKeyReturn, kKeyReturn}, "Pads", "Leads",
         "Root Pads Warm", 3},
        {"space without check boxes opens and closes", {kKeySpace}, "Root", "Root", "Pads Warm", 0},
        {"enter on a folder without sub-folders does nothing", {kKeyDown, kKeyReturn}, "Bass", "Root",
         "Root Pads Warm", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PresetTreeWindow w;
        for (uint32_t key : c.keys) {
            // Both the press and the release must be reported as handled.
            EXPECT_EQ(w.Send(kMsgKeyDown, key), 1);
            EXPECT_EQ(w.Send(kMsgKeyUp, key), 1) << "the release is swallowed";
        }
        // No selection notification is counted before Deliver, however many keys were sent.
        EXPECT_EQ(w.selection.count, 0) << "posted, not called";
        w.Deliver();
        EXPECT_EQ(PresetTreeName(w.tree->GetSelectedItem()), c.current);
        EXPECT_EQ(PresetTreeName(w.tree->GetFirstVisibleItem()), c.firstVisible);
        EXPECT_EQ(w.OpenFolders(), c.open);
        EXPECT_EQ(w.selection.count, c.selections);
    }
}

TEST(PresetTreeInput, OtherKeysGoToTheBase)
{
    PresetTreeWindow w;
    // Left is not handled by the tree itself: the selection stays on Root and nothing is notified.
    w.Send(kMsgKeyDown, kKeyLeft);
    w.Send(kMsgKeyUp, kKeyLeft);
    w.Deliver();
    EXPECT_EQ(w.tree->GetSelectedItem(), w.tree->GetRootItem());
    EXPECT_EQ(w.selection.count, 0);
}

// Clicks at x from the client's left edge in a page row. The expander
// column of a folder at level L (the root row shown) runs from
// 2 + 14 * L to 2 + 14 * (L + 1) inclusive.
TEST(PresetTreeInput, ClickScripts)
{
    struct Click {
        int32_t row;
        int32_t x;
        bool doubleClick;
    };
    struct Case {
        const char* what;
        bool accordion;
        const char* startCurrent;
        std::vector<Click> clicks;
        const char* current;
        const char* open;
        int selections;
    };
    // Pads is row 3 at level 1, so its expander runs from 16 to 30, and both ends close it. Bass
    // has no sub-folders, so x 20 in its expander column counts as a row click. In accordion mode
    // a click on Pads closes Warm, and a click on Bass closes Pads.
    const Case cases[] = {
        {"a row's text makes it current", false, nullptr, {{2, 80, false}}, "Leads", "Root Pads Warm", 1},
        {"the expander column of Pads closes it", false, nullptr, {{3, 16, false}}, "Root", "Root Warm", 0},
        {"its right edge still counts", false, nullptr, {{3, 30, false}}, "Root", "Root Warm", 0},
        {"a double click opens and closes", false, nullptr, {{3, 80, true}}, "Pads", "Root Warm", 1},
        {"a double click on a folder without sub-folders", false, nullptr, {{1, 80, true}}, "Bass",
         "Root Pads Warm", 1},
        {"the expander column of a leaf is a row click", false, nullptr, {{1, 20, false}}, "Bass",
         "Root Pads Warm", 1},
        {"closing the folder of the current row moves it there quietly", false, "Airy", {{3, 16, false}}, "Pads",
         "Root Warm", 0},
        {"accordion: a click closes every other branch", true, nullptr, {{3, 80, false}}, "Pads", "Root Pads", 1},
        {"accordion: from inside the clicked folder it still tells", true, "Airy", {{3, 80, false}}, "Pads",
         "Root Pads", 1},
        {"accordion off keeps other branches", false, nullptr, {{1, 80, false}}, "Bass", "Root Pads Warm", 1},
        {"accordion: a click on Bass closes Pads", true, nullptr, {{1, 80, false}}, "Bass", "Root", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PresetTreeWindow w;
        w.tree->SetSingleOpenPath(c.accordion);
        if (c.startCurrent)
            w.tree->SetSelectedItem(w.Find(c.startCurrent), false);
        for (const Click& click : c.clicks)
            EXPECT_EQ(w.Send(click.doubleClick ? kMsgLeftDoubleClick : kMsgLeftDown, 0, w.RowPoint(click.row, click.x)),
                      1);
        w.Deliver();
        EXPECT_EQ(PresetTreeName(w.tree->GetSelectedItem()), c.current);
        EXPECT_EQ(w.OpenFolders(), c.open);
        EXPECT_EQ(w.selection.count, c.selections);
    }
}

TEST(PresetTreeInput, ClicksBelowTheLastRowChangeNothing)
{
    // A ten-row page holds only seven rows, so row 8 has no item and a click there changes
    // nothing.
    PresetTreeWindow w(10 * kPresetTreeRow);
    w.Send(kMsgLeftDown, 0, w.RowPoint(8, 60));
    w.Deliver();
    EXPECT_EQ(w.tree->GetSelectedItem(), w.tree->GetRootItem());
    EXPECT_EQ(w.selection.count, 0);
    EXPECT_EQ(w.tree->GetItemAtY(w.RowPoint(8, 60).y), nullptr);
}

TEST(PresetTreeInput, WheelStepsOneRowWhateverTheDelta)
{
    struct Case {
        std::vector<int32_t> deltas;
        const char* current;
    };
    // Each event moves one row whatever its size: negative goes down, positive goes up, and zero
    // does nothing. Root, down twice, up once gives Bass.
    const Case cases[] = {
        {{-120}, "Bass"}, {{-119}, "Bass"}, {{-240}, "Bass"}, {{-120, -120, 240}, "Bass"}, {{0}, "Root"},
        {{120}, "Root"},
    };
    for (const Case& c : cases) {
        PresetTreeWindow w(10 * kPresetTreeRow);
        // On a ten-row page nothing scrolls, so the wheel moves the selection.
        ASSERT_FALSE(w.tree->GetScrollBar()->IsShown()) << "everything fits";
        for (int32_t delta : c.deltas)
            EXPECT_EQ(w.Send(kMsgWheel, 0, {10, 10}, delta), 1);
        w.Deliver();
        EXPECT_EQ(PresetTreeName(w.tree->GetSelectedItem()), c.current) << c.deltas.size();
    }
}

TEST(PresetTreeScrolling, TheScrollBarSpansEveryRowAndMovesTheTopRow)
{
    PresetTreeWindow w;
    MScrollBar* bar = w.tree->GetScrollBar();
    ASSERT_NE(bar, nullptr);
    // Seven rows, four to a page. Position 2 puts Leads on top, and 5 is pulled back to 3, which
    // puts Pads on top.
    EXPECT_EQ(w.tree->GetRowCount(), 7);
    bar->SetPosition(2, false);
    // The change handler is called by hand after moving the bar.
    w.tree->OnScrollBarChanged(nullptr);
    EXPECT_EQ(PresetTreeName(w.tree->GetFirstVisibleItem()), "Leads");
    // A position past the last full page is pulled back to it.
    bar->SetPosition(5, false);
    w.tree->OnScrollBarChanged(nullptr);
    EXPECT_EQ(PresetTreeName(w.tree->GetFirstVisibleItem()), "Pads");
    w.Deliver();
    EXPECT_GE(w.scroll.count, 1);
}

TEST(PresetTreeScrolling, EnsureVisibleOpensClosedFoldersAndScrollsJustEnough)
{
    PresetTreeWindow w;
    // Airy is row 4, and scrolling stops with Bass on top, the least that shows it.
    w.tree->EnsureVisible(w.Find("Airy"));
    EXPECT_EQ(PresetTreeName(w.tree->GetFirstVisibleItem()), "Bass") << "Airy is the last full row";
    w.tree->SetFirstVisibleItem(w.tree->GetRootItem());
    // Closing Warm and then Pads leaves four rows. EnsureVisible(Deep) must reopen both.
    w.tree->ToggleOpen(w.Find("Warm"));
    w.tree->ToggleOpen(w.Find("Pads"));
    ASSERT_EQ(w.Rows().size(), 4u);
    w.tree->EnsureVisible(w.Find("Deep"));
    EXPECT_EQ(w.OpenFolders(), "Root Pads Warm");
    EXPECT_EQ(w.tree->GetRowInPage(w.Find("Deep")) >= 0, true);
}

// Rectangles from the formulas: row i of the page at client top + 18 i;
// expander column at 2 + 14 (L - 1), its line 5 further; check box at
// 2 + 14 L, centred on the row (L counts the shown root row).
TEST(PresetTreeGeometry, RowExpanderAndCheckBoxRectangles)
{
    PresetTreeWindow w(8 * kPresetTreeRow);
    w.tree->SetItemChecks(true);
    const MRectT<int> client = w.tree->GetClientRect();
    struct Case {
        const char* node;
        int32_t row;
        int32_t level;
    };
    // Here the level counts the shown root row, so Root is 1 although its node level is 0. Pads at
    // row 3, level 2 gives rect y from client.y1 + 54 to + 71 and a box at client.x1 + 30, top
    // client.y1 + 59.
    const Case cases[] = {{"Root", 0, 1}, {"Bass", 1, 2}, {"Pads", 3, 2}, {"Warm", 5, 3}, {"Deep", 6, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.node);
        MPresetTree* node = w.Find(c.node);
        MRectT<int> rect{0, 0, -1, -1};
        EXPECT_EQ(w.tree->GetItemRect(node, rect), c.row);
        EXPECT_EQ(rect.x1, client.x1);
        EXPECT_EQ(rect.x2, client.x2);
        EXPECT_EQ(rect.y1, client.y1 + c.row * 18);
        EXPECT_EQ(rect.y2, client.y1 + c.row * 18 + 17);
        const MRectT<int> box = w.tree->GetCheckBoxRect(node, c.row * 18);
        EXPECT_EQ(box.x1, client.x1 + 2 + 14 * c.level);
        EXPECT_EQ(box.y1, client.y1 + c.row * 18 + 9 - 4);
        EXPECT_EQ(box.x2 - box.x1 + 1, 8);
        EXPECT_EQ(box.y2 - box.y1 + 1, 8);
        const int32_t y = client.y1 + c.row * 18 + 9;
        const int32_t expander = client.x1 + 2 + 14 * (c.level - 1);
        const bool folder = !node->children.IsEmpty();
        // The expander column is inclusive at both ends, 15 pixels wide: x and x + 14 hit and x −
        // 1 misses. Folders without sub-folders have no expander to hit.
        EXPECT_EQ(w.tree->MarkAt({expander, y}), folder ? node : nullptr);
        EXPECT_EQ(w.tree->MarkAt({expander + 14, y}), folder ? node : nullptr);
        EXPECT_EQ(w.tree->MarkAt({expander - 1, y}), nullptr);
        EXPECT_EQ(w.tree->CheckBoxAt({box.x1, y}), node);
        EXPECT_EQ(w.tree->CheckBoxAt({box.x1 + 8, y}), node) << "the size past the left edge, inclusive";
        // The check box hits from x1 to x1 + 8 and misses at x1 + 9.
        EXPECT_EQ(w.tree->CheckBoxAt({box.x1 + 9, y}), nullptr);
    }
}

// Lines at every depth with the expanders open and closed, and the
// current row.
TEST(PresetTreePainting, LinesAtSeveralDepthsPicture)
{
    struct Case {
        const char* golden;
        const char* closed;
        const char* current;
    };
    // One picture with Warm closed and Airy current, one with everything open and Deep current.
    const Case cases[] = {{"preset_tree_lines", "Warm", "Airy"}, {"preset_tree_lines_open", nullptr, "Deep"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.golden);
        PresetTreeWindow w(8 * kPresetTreeRow);
        if (c.closed)
            w.tree->ToggleOpen(w.Find(c.closed));
        w.tree->SetSelectedItem(w.Find(c.current), false);
        // Actualise makes the toggled folder and the new selection show in the screenshot.
        w.tree->Actualise();
        MBitmap picture;
        ASSERT_TRUE(w.test.system.GetScreenShot(&w.window, picture));
        gui_test::ExpectMatchesGolden(picture, c.golden);
    }
}

TEST(PresetTreeRows, FolderRowsCountEveryPresetBelowAndTheSearchMatches)
{
    PresetTreeWindow w;
    MPresetTree* root = w.tree->GetRootItem();
    struct Case {
        const char* search;
        const char* node;
        const char* normal;
        const char* current;
    };
    // Markup in a folder's name is shown as it is, never read as markup.
    w.Find("Leads")->name = FromUTF8("<b>Leads</b>");
    // The root counts the smart randomizer's presets too; a search matches
    // "name", then "info", ignoring case.
    const Case cases[] = {
        {"", "Root", "Root (9)", "Root (9)"},
        {"", "Pads", "Pads (4)", "Pads (4)"},
        {"", "<b>Leads</b>", "<b>Leads</b> (0)", "<b>Leads</b> (0)"},
        {"sub", "Root", "Root (3)", "Root (3)"},
        {"SUB", "Bass", "Bass (1)", "Bass (1)"},
        {"sub", "Pads", "Pads (1)", "Pads (1)"},
        {"zzz", "Root", "Root (0)", "Root (0)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.search) + " " + c.node);
        // Rows are rebuilt from the root for each case's search.
        MPresetTreeControl::MakeFolderContent(root, FromUTF8(c.search));
        MPresetTree* node = w.Find(c.node);
        uint8_t alpha = 0;
        int32_t normalFont = 0, currentFont = 0;
        EXPECT_EQ(PresetTreeRowText(node->content, &alpha, &normalFont), c.normal);
        // The count's run is drawn at alpha 200.
        EXPECT_EQ(alpha, 200) << "the count is faded";
        EXPECT_EQ(PresetTreeRowText(node->selectedContent, nullptr, &currentFont), c.current);
        // The first run's font differs between a folder's normal and current content.
        EXPECT_NE(normalFont, currentFont) << "the current row's name is bold";
    }
}

TEST(PresetTreeState, RoundTripKeepsSelectionTopRowAndOpenFoldersButNoChecks)
{
    MXMLItem saved;
    {
        PresetTreeWindow w;
        w.tree->ToggleOpen(w.Find("Warm"));
        w.tree->SetSelectedItem(w.Find("Airy"), false);
        w.tree->SetFirstVisibleItem(w.Find("Bass"));
        w.Find("Airy")->flags = uint8_t(w.Find("Airy")->flags | 1); // checked, but check boxes are off
        // Saved with Warm closed, Airy selected and Bass on top.
        EXPECT_TRUE(w.tree->SaveState(saved));
    }
    MXMLTreeIterator walk(&saved);
    // Every saved item is checked, and the root element is also checked on its own.
    while (MXMLItem* item = walk.Next())
        EXPECT_FALSE(item->FindAttribute("check")) << Text(item->name);
    EXPECT_FALSE(saved.FindAttribute("check"));
    PresetTreeWindow w;
    w.tree->LoadState(saved);
    w.Deliver();
    // The fresh tree takes back Airy and Bass, and only Warm is closed; the check bit is not
    // carried over.
    EXPECT_EQ(PresetTreeName(w.tree->GetSelectedItem()), "Airy");
    EXPECT_EQ(PresetTreeName(w.tree->GetFirstVisibleItem()), "Bass");
    EXPECT_EQ(w.OpenFolders(), "Root Pads");
    EXPECT_EQ(w.selection.count, 1) << "the loaded selection tells the window";
}

// Hand-written states: missing attributes read as defaults, a path that
// no longer matches stops at its deepest match.
TEST(PresetTreeState, LoadedPathsAndMissingAttributes)
{
    struct Case {
        const char* what;
        const char* state;
        const char* current;
        const char* firstVisible;
        const char* open;
    };
    // Ids match ignoring case: "pads" finds Pads. A path stops at its last matching step, so
    // Deeper ends at Deep and Cold ends at Pads. An item without an id matches nothing, but a
    // named item nested in it is still read, which opens Warm while Pads stays closed. A missing
    // open attribute means closed, the root included.
    const Case cases[] = {
        {"deeper than the tree; nothing opens", "<tree><selected><item id=\"pads\"/><item id=\"Warm\"/>"
                                 "<item id=\"Deep\"/><item id=\"Deeper\"/><item id=\"Deepest\"/></selected></tree>",
         "Deep", "Root", ""},
        {"a top row inside a closed folder", "<tree open=\"1\"><firstvisible><item id=\"Pads\"/><item id=\"Warm\"/>"
                                            "</firstvisible></tree>",
         "Root", "Pads", "Root"},
        {"second folder renamed", "<tree open=\"1\"><selected><item id=\"Pads\"/><item id=\"Cold\"/></selected>"
                                  "<item id=\"Pads\" open=\"1\"/></tree>",
         "Pads", "Root", "Root Pads"},
        {"first folder gone", "<tree open=\"1\"><selected><item id=\"Gone\"/><item id=\"Warm\"/></selected>"
                              "<firstvisible><item id=\"Gone\"/></firstvisible></tree>",
         "Root", "Root", "Root"},
        {"missing ids match nothing", "<tree open=\"1\"><selected><item/></selected><item open=\"1\"/>"
                                      "<item id=\"Pads\"><item id=\"Warm\" open=\"1\"/></item></tree>",
         "Root", "Root", "Root Warm"},
        {"missing open closes", "<tree><item id=\"Pads\" check=\"1\"/></tree>", "Root", "Root", ""},
        {"no paths at all", "<tree open=\"1\"/>", "Root", "Root", "Root"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PresetTreeWindow w;
        MXMLItem state;
        ASSERT_TRUE(LoadText(state, c.state));
        w.tree->LoadState(state);
        EXPECT_EQ(PresetTreeName(w.tree->GetSelectedItem()), c.current);
        EXPECT_EQ(PresetTreeName(w.tree->GetFirstVisibleItem()), c.firstVisible);
        EXPECT_EQ(w.OpenFolders(), c.open);
        // With check boxes off, check="1" in the state sets none of these bits.
        EXPECT_EQ(w.Find("Pads")->flags & 3, 0) << "check boxes are off: no check is read";
        // Missing paths are added empty; the loaded selection is told.
        EXPECT_NE(state.FindFirstSubItem("selected"), nullptr);
        EXPECT_NE(state.FindFirstSubItem("firstvisible"), nullptr);
        w.Deliver();
        // Each load sends one selection notification, even when the selection ends on Root.
        EXPECT_EQ(w.selection.count, 1);
    }
}

TEST(PresetTreeState, OpenFoldersInsideClosedOnesAreNotKept)
{
    MXMLItem saved;
    {
        PresetTreeWindow w;
        // Pads is closed while Warm's own open bit stays set. The save drops Warm, so after
        // loading only Root is open.
        w.tree->ToggleOpen(w.Find("Pads")); // Warm stays open inside it
        w.tree->SaveState(saved);
    }
    PresetTreeWindow w;
    w.tree->LoadState(saved);
    EXPECT_EQ(w.OpenFolders(), "Root");
}

TEST(PresetTreeState, AHiddenRootIsAlwaysStoredOpen)
{
    PresetTreeWindow w;
    w.tree->SetShowRoot(false);
    // Clearing the root's 0x10 bit does not change what is saved: a hidden root is written with
    // open="1".
    w.tree->GetRootItem()->flags = uint8_t(w.tree->GetRootItem()->flags & ~0x10);
    MXMLItem saved;
    w.tree->SaveState(saved);
    EXPECT_EQ(Text(saved.GetAttribute("open", MString())), "1");
}

// Accordion mode closes every folder after loading, the restored
// selection's path too: the selection stays where it was (the window lists
// it) and the top row, hidden in a closed folder, gives way to the folder
// that shows.
TEST(PresetTreeState, AccordionModeClosesEveryFolderAndKeepsTheSelection)
{
    PresetTreeWindow w;
    w.tree->SetSingleOpenPath(true);
    MXMLItem state;
    ASSERT_TRUE(LoadText(state, "<tree open=\"1\"><selected><item id=\"Pads\"/><item id=\"Airy\"/></selected>"
                                "<firstvisible><item id=\"Pads\"/><item id=\"Warm\"/><item id=\"Deep\"/></firstvisible>"
                                "<item id=\"Pads\" open=\"1\"><item id=\"Warm\" open=\"1\"/></item></tree>"));
    // After loading, accordion mode closes Pads and Warm. Airy stays selected but has no row, and
    // the top row, Deep, gives way to Pads.
    w.tree->LoadState(state);
    w.Deliver();
    EXPECT_EQ(PresetTreeName(w.tree->GetSelectedItem()), "Airy");
    EXPECT_EQ(w.selection.count, 1);
    EXPECT_EQ(w.OpenFolders(), "Root");
    EXPECT_EQ(w.tree->GetRowOfItem(w.tree->GetSelectedItem()), -1) << "Airy is current inside closed Pads";
    EXPECT_EQ(PresetTreeName(w.tree->GetFirstVisibleItem()), "Pads") << "Deep is hidden in Pads";
    EXPECT_EQ(w.Rows(), (std::vector<std::string>{"Root", "Bass", "Leads", "Pads"}));
}

TEST(PresetTreeState, TheRootIsAnEmptyPath)
{
    PresetTreeWindow w;
    MXMLItem saved;
    // The root is saved as empty "selected" and "firstvisible" paths. Loading them replaces the
    // Deep selection and makes the root the top row.
    w.tree->SaveState(saved);
    for (const char* path : {"selected", "firstvisible"}) {
        ASSERT_NE(saved.FindFirstSubItem(path), nullptr) << path;
        EXPECT_EQ(saved.FindFirstSubItem(path)->GetSubItemCount(), 0) << path;
    }
    // Loading it makes the root current and the top row.
    PresetTreeWindow other;
    other.tree->SetSelectedItem(other.Find("Deep"), false);
    other.tree->LoadState(saved);
    EXPECT_EQ(other.tree->GetSelectedItem(), other.tree->GetRootItem());
    EXPECT_EQ(other.tree->GetFirstVisibleItem(), other.tree->GetRootItem());
}

TEST(PresetTreeDocumentation, NamesTheControlAndItsFiveInputs)
{
    PresetTreeWindow w;
    MXMLItem entry;
    // The control writes its documentation entry; of its five "controlitem" texts, entries 0, 2
    // and 4 are checked word for word.
    w.tree->GenerateDoc(&entry);
    EXPECT_EQ(Text(entry.GetAttribute("controlname", MString())), "Tree-control");
    std::vector<std::string> items;
    for (const MXMLItem* sub : entry.GetSubItems())
        if (sub->name == MString("controlitem"))
            items.push_back(Text(sub->text));
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[0], "<control>Left mouse button</control> selects an item. If you click on a check-box, the item "
                        "will be checked/unchecked.");
    EXPECT_EQ(items[2], "<control>Enter</control> opens/closes selected item.");
    EXPECT_EQ(items[4], "<control>Home</control> key selects the topmost item, <control>End</control> selects the "
                        "last one.");
}

// A folder removed or closed while it (or a folder inside it) is the top
// row or the selection: both move to the nearest row still shown, and
// painting, paging and saving never touch the removed nodes (ASan).
TEST(PresetTreeFaults, RemovingTheTopRowFolderKeepsNoPointerToIt)
{
    PresetTreeWindow w;
    w.tree->SetFirstVisibleItem(w.Find("Pads"));
    w.tree->SetSelectedItem(w.Find("Deep"), false);
    ASSERT_EQ(PresetTreeName(w.tree->GetFirstVisibleItem()), "Pads");
    // Removing Pads, which is the top row and holds the selected Deep, moves both to Root. Only
    // three rows remain.
    w.tree->RemoveItem(w.Find("Pads"), false);
    // Leads, the row above, then the page filled from above.
    EXPECT_EQ(PresetTreeName(w.tree->GetFirstVisibleItem()), "Root");
    EXPECT_EQ(PresetTreeName(w.tree->GetSelectedItem()), "Root");
    EXPECT_EQ(w.Rows(), (std::vector<std::string>{"Root", "Bass", "Leads"}));
    // Page Down and End run over the shortened tree, and End leaves Leads, the last row, selected.
    // The screenshot and the save then walk the remaining rows.
    w.Send(kMsgKeyDown, kKeyPageDown);
    w.Send(kMsgKeyDown, kKeyEnd);
    MBitmap picture;
    EXPECT_TRUE(w.test.system.GetScreenShot(&w.window, picture));
    MXMLItem saved;
    w.tree->SaveState(saved);
    EXPECT_EQ(PresetTreeName(w.tree->GetSelectedItem()), "Leads");
}

TEST(PresetTreeFaults, RemovingTheTopFolderOfAHiddenRootFallsToTheNext)
{
    PresetTreeWindow w;
    // With the root hidden, Bass is the first row, so removing it makes Leads the top row.
    w.tree->SetShowRoot(false);
    w.tree->SetFirstVisibleItem(w.Find("Bass"));
    ASSERT_EQ(PresetTreeName(w.tree->GetFirstVisibleItem()), "Bass");
    w.tree->RemoveItem(w.Find("Bass"), false);
    EXPECT_EQ(PresetTreeName(w.tree->GetFirstVisibleItem()), "Leads");
}

TEST(PresetTreeFaults, ClosingTheFolderThatHoldsTheTopRowShowsTheFolder)
{
    struct Case {
        const char* what;
        bool accordion;
    };
    for (const Case& c : {Case{"closed by a click", false}, Case{"closed by accordion mode", true}}) {
        SCOPED_TRACE(c.what);
        // A two-row page with Warm on top and Deep selected. Once Pads closes, the selection moves
        // to Pads, and the page is filled from above, so Leads and Pads are the rows shown.
        PresetTreeWindow w(2 * kPresetTreeRow);
        w.tree->SetSelectedItem(w.Find("Deep"), false);
        w.tree->SetFirstVisibleItem(w.Find("Warm"));
        ASSERT_EQ(PresetTreeName(w.tree->GetFirstVisibleItem()), "Warm");
        if (c.accordion) {
            w.tree->SetSingleOpenPath(true);
            // With accordion mode on, this call is the path that closes Pads; the same checks
            // follow for both ways of closing it.
            w.tree->SetOpenRecursive(nullptr, false, true);
        } else {
            w.tree->ToggleOpen(w.Find("Pads"));
        }
        EXPECT_EQ(PresetTreeName(w.tree->GetFirstVisibleItem()), "Leads") << "Pads, then the page filled";
        EXPECT_EQ(PresetTreeName(w.tree->GetSelectedItem()), "Pads");
        EXPECT_GE(w.tree->GetRowOfItem(w.tree->GetFirstVisibleItem()), 0);
        EXPECT_GE(w.tree->GetRowOfItem(w.tree->GetSelectedItem()), 0);
        // Deleting the folder afterwards leaves nothing dangling either.
        w.tree->RemoveItem(w.Find("Pads"), false);
        EXPECT_EQ(PresetTreeName(w.tree->GetSelectedItem()), "Root");
        w.Send(kMsgKeyDown, kKeyDown);
        MBitmap picture;
        EXPECT_TRUE(w.test.system.GetScreenShot(&w.window, picture));
        EXPECT_EQ(PresetTreeName(w.tree->GetSelectedItem()), "Bass");
    }
}

}  // namespace
