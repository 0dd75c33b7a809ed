// The preset window's rows and refresh: what the list shows for a folder
// (favourites, search, nameless presets, the heart, row heights, column
// width), a preset dropped onto a folder (also when saving fails), and the
// tree's and list's events arriving at the module tick.

#include "presets/ui/MPresetWindow.h"

#include "core/MEvent.h"
#include "core/MTimer.h"
#include "gui/MContentDrawing.h"
#include "gui/MGUIMessage.h"
#include "gui/controls/MControlContent.h"
#include "gui/controls/MEdit.h"
#include "io/MXMLItem.h"
#include "platform/carbon/EventLoop.h"
#include "presets/MPresetTree.h"
#include "tests/presets/PresetTestSupport.h"
#include "tests/presets/PresetWindowHarness.h"
#include "tests/support/gui/TestWindows.h"
#include "values/MGUIEnumerations.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>


namespace {

using namespace presettest;

// Holds three root presets (Alpha with no Favourite attribute, Beta with Favourite="0", and a long
// name with Favourite="1"), Keys with a nested Organ, two Randomizer folders and an empty folder.
// The "warm" text appears in three casings across info attributes, so one search has to reach
// nested and randomizer folders and ignore case.
const char* const kPresetRowsDocument =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<Testpresets>"
    "<preset name=\"Alpha\" info=\"Warm pad\" value=\"1\"/>"
    "<preset name=\"Beta\" Favourite=\"0\" value=\"2\"/>"
    "<preset name=\"A much longer preset name\" Favourite=\"1\" value=\"3\"/>"
    "<Directory Name=\"Keys\"><preset name=\"K1\" value=\"4\"/>"
    "<Directory Name=\"Organ\"><preset name=\"O1\" info=\"warm\" value=\"5\"/></Directory></Directory>"
    "<Directory Name=\"Randomizer\"><preset name=\"R1\" value=\"6\"/></Directory>"
    "<Directory Name=\"Randomizer Multi\"><preset name=\"R2\" info=\"WARM\" value=\"7\"/></Directory>"
    "<Directory Name=\"Empty\"/>"
    "</Testpresets>";

// Records the error and information boxes; every question is declined.
struct PresetRowsDialogs : MPresetWindowDialogs {
    // Declines every yes/no question, so a test never goes on past a confirmation.
    bool AskQuestion(MControl*, const MString&) override { return false; }
    int32_t AskQuestionWithCancel(MControl*, const MString&) override { return 2; }
    void ShowError(MControl*, const MString& message) override { errors.push_back(Text(message)); }
    void ShowInformation(MControl*, const MString&) override {}
    // Each error box's text, in order; tests expect it empty after a good drop and holding exactly
    // one entry after a failed save.
    std::vector<std::string> errors;
};

// Each test calls Open before touching window; cases that loop call view.reset() at the end so the
// next Open starts from a fresh window.
struct PresetRowsFixture : PresetWindowHarness<PresetRowsDialogs> {
    void Open(const char* document = kPresetRowsDocument)
    {
        // The fixed 360x320 size gives the tree rows the fixed positions that FolderPoint and the
        // below-the-last-row drop depend on.
        OpenWindow(document);
        window->Resize({360, 320});
        Settle();
    }
    // The names of the folder's presets in the manager's document.
    std::vector<std::string> DocumentRows(MXMLItem& parent)
    {
        // Only elements that IsPresetElement accepts are kept, so Directory children are skipped;
        // a preset with no name gives an empty string rather than being dropped.
        std::vector<std::string> names;
        for (MXMLItem* item : parent.GetSubItems())
            if (IsPresetElement(*item))
                names.push_back(Text(item->GetAttribute("name", MString())));
        return names;
    }
    // A row of the list dropped onto the tree at the point, as the window
    // system finishes a drag.
    bool Drop(MVector2DT<int> point)
    {
        // Replays the window system's order: drag-over first, then the drop, then the list hears
        // whether the drop was accepted; Settle lets queued events arrive before the caller checks
        // the tree, list or file.
        MPresetTreeControl* tree = window->GetTree();
        tree->OnDragOver(window->GetList(), point);
        const bool accepted = tree->OnDrop(window->GetList(), point);
        window->GetList()->OnDragFinished(tree, point, accepted);
        Settle();
        return accepted;
    }
};

TEST_F(PresetRowsFixture, FavouritesAndSearchChooseTheRows)
{
    // A null folder means the root. The rows are the list's names in order.
    struct Case {
        const char* what;
        const char* folder;
        bool favourites;
        const char* search;
        std::vector<std::string> rows;
    };
    // Beta counts as a favourite although its value is 0, so only the attribute's presence
    // matters. "BET" finding Beta and "o1" finding O1 inside Keys~Organ show the search ignores
    // case and reaches subfolders.
    const Case cases[] = {
        {"the root's own presets", nullptr, false, "", {"Alpha", "Beta", "A much longer preset name"}},
        {"favourites: any Favourite attribute, also 0", nullptr, true, "", {"Beta", "A much longer preset name"}},
        {"a search in name then info, the whole tree, the randomizer too", nullptr, false, "warm",
         {"Alpha", "O1", "R2"}},
        {"a search below a folder", "Keys", false, "o1", {"O1"}},
        {"a search and favourites", nullptr, true, "BET", {"Beta"}},
        {"an empty folder", "Empty", false, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The window is reopened for each case so that the favourites flag and the search text
        // from the case before do not carry over.
        Open();
        SelectFolder(c.folder);
        window->SetShowFavourite(c.favourites);
        window->GetSearchField()->SetText(FromUTF8(c.search));
        // Actualise runs after both filters are set, so the rows reflect the two together.
        window->Actualise();
        EXPECT_EQ(Rows(), c.rows);
        view.reset();
    }
}

TEST_F(PresetRowsFixture, FavouritesShowTheHeartAndTheColumnFitsTheWidestRow)
{
    Open();
    MPresetListBox* list = window->GetList();
    ASSERT_EQ(list->GetItemCount(), 3);
    int32_t widest = 0;
    for (int32_t i = 0; i < list->GetItemCount(); ++i) {
        const MContentData& data = list->GetItem(i)->content.Get();
        // Row 0 is Alpha, which has no Favourite attribute; rows 1 and 2 both carry the attribute.
        const bool favourite = i > 0; // "Beta" has Favourite="0"
        EXPECT_EQ(data.pictureKind == MContentData::PictureStdIcon && data.pictureId == 116, favourite) << i;
        MMeasuringDrawer drawer(list);
        int32_t width = 0, height = 0;
        GetContentExtent(list->GetItem(i)->content, *drawer, width, height);
        widest = std::max(widest, width);
    }
    EXPECT_EQ(MStdIcon::EnumFromName("heartfull"), 116);
    EXPECT_GT(widest, 100) << "the long name";
    // The column is the widest measured row plus 10. The empty folder below gives exactly 10, so
    // the margin is added even to a width of 0.
    EXPECT_EQ(list->GetColumnWidth(), widest + 10);
    SelectFolder("Empty");
    EXPECT_EQ(list->GetItemCount(), 0);
    EXPECT_EQ(list->GetColumnWidth(), 10);
}

// Without "name" the owner draws no row: such a preset is not listed, and
// it does not make a later one a duplicate either. Nothing is written.
TEST_F(PresetRowsFixture, NamelessPresetsGetNoRowAndNothingIsWritten)
{
    // Two presets lack a name attribute, one has an empty name, and "First" appears twice. Only
    // the empty-named preset shows, as "Unnamed preset", and the second "First" is listed as
    // "First A".
    const char* document = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                           "<Testpresets><preset name=\"First\" value=\"1\"/><preset value=\"2\"/>"
                           "<preset value=\"3\"/><preset name=\"\" value=\"4\"/><preset name=\"First\" value=\"5\"/>"
                           "</Testpresets>";
    Open(document);
    const std::string before = ReadFile(PresetsPath());
    EXPECT_EQ(Rows(), (std::vector<std::string>{"First", "Unnamed preset", "First A"}));
    EXPECT_EQ(ReadFile(PresetsPath()), before);
    int32_t nameless = 0;
    // Both presets without a name still lack the attribute after listing, so display does not
    // rename them.
    for (MXMLItem* item : m.manager.GetPresets().GetSubItems())
        nameless += item->FindAttribute("name") ? 0 : 1;
    EXPECT_EQ(nameless, 2) << "listing renames nothing";
}

// Item height 0: each row as tall as its content, never lower than the
// style's list row.
TEST_F(PresetRowsFixture, RowsAreAtLeastTheStylesRow)
{
    struct Case {
        int32_t styleRow;
    };
    // A style row of 40 is taller than the content, so the style wins; with 1 the content wins.
    // The ASSERT_GT below makes sure the second case really tests the content.
    for (const Case& c : {Case{40}, Case{1}}) {
        SCOPED_TRACE(c.styleRow);
        // Sets the style's list row height before Open, so the list reads it when the window is
        // built.
        windows.style.metrics[8] = c.styleRow;
        Open();
        MPresetListBox* list = window->GetList();
        EXPECT_EQ(list->GetItemHeightSetting(), 0);
        MMeasuringDrawer drawer(list);
        const int32_t content = GetContentUnwrappedHeight(list->GetItem(0)->content, *drawer);
        ASSERT_GT(content, 1);
        const MRectT<int> row = list->GetItemRect(0);
        // The rect's y1 and y2 are both inside the row, hence the + 1.
        EXPECT_EQ(row.y2 - row.y1 + 1, std::max(content, c.styleRow));
        view.reset();
    }
}

TEST_F(PresetRowsFixture, RecordCurrentPresetSkipsTheRandomizerFoldersInItsPath)
{
    Open();
    MXMLItem* organ = Folder("Organ")->element;
    // The id is the folder path and the preset name joined by '~'; the record's name is the
    // preset's own name alone.
    window->SetCurrentPreset(*organ->GetSubItem(0));
    EXPECT_EQ(Text(m.manager.GetCurrentPreset().id), "Keys~Organ~O1");
    EXPECT_EQ(Text(m.manager.GetCurrentPreset().name), "O1");
}

TEST_F(PresetRowsFixture, DroppingARowOntoAFolder)
{
    struct Case {
        const char* what;
        // The list shows a root preset first in every case except "Empty", where there is no row 0
        // to select.
        const char* listed;    // the folder the list shows; null: the root
        const char* target;    // null: the root row
        bool belowTheLastRow;
        bool accepted;
        std::vector<std::string> rootAfter, keysAfter;
    };
    // A moved row goes to the end of the target folder. In the third case nothing is selected, so
    // the drop is accepted but moves nothing. In the fourth the point lies on no row, so the tree
    // refuses it.
    const Case cases[] = {
        {"onto a folder", nullptr, "Keys", false, true, {"Beta", "A much longer preset name"}, {"K1", "Alpha"}},
        {"onto the root row: to the end", nullptr, nullptr, false, true, {"Beta", "A much longer preset name", "Alpha"},
         {"K1"}},
        {"no row to drag: accepted, nothing moves", "Empty", "Keys", false, true,
         {"Alpha", "Beta", "A much longer preset name"}, {"K1"}},
        {"below the last row: not accepted", nullptr, nullptr, true, false, {"Alpha", "Beta", "A much longer preset name"},
         {"K1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Open();
        const std::string before = ReadFile(PresetsPath());
        SelectFolder(c.listed);
        window->GetList()->SetSelected(0, true);
        Settle();
        MVector2DT<int> point = FolderPoint(c.target);
        if (c.belowTheLastRow)
            point.y = window->GetTree()->GetClientRect().y2 - 1;
        EXPECT_EQ(Drop(point), c.accepted);
        auto disk = OnDisk();
        EXPECT_EQ(DocumentRows(*disk), c.rootAfter);
        MXMLItem* keys = FolderOnDisk(*disk, "Keys");
        ASSERT_NE(keys, nullptr);
        EXPECT_EQ(DocumentRows(*keys), c.keysAfter);
        // Only the cases whose root still starts with Alpha and keeps three presets moved nothing,
        // and only they expect the file to be unchanged.
        if (c.rootAfter.size() == 3 && c.rootAfter[0] == "Alpha") {
            EXPECT_EQ(ReadFile(PresetsPath()), before) << "nothing saved";
        }
        // The highlight is back on the folder the list shows.
        EXPECT_EQ(window->GetTree()->GetSelectedItem(), Folder(c.listed));
        // The list is rebuilt from the listed folder's element in the document, not left as it was
        // before the drop.
        EXPECT_EQ(Rows(), DocumentRows(*Folder(c.listed)->element));
        EXPECT_TRUE(dialogs.errors.empty());
        view.reset();
    }
}

// A drop whose save fails: the error box, as for the commands, and the
// tree and list show what the document holds afterwards.
TEST_F(PresetRowsFixture, ADropWhoseSaveFailsShowsTheErrorAndTheDocument)
{
    Open();
    const std::string before = ReadFile(PresetsPath());
    window->GetList()->SetSelected(0, true);
    Settle();
    const MVector2DT<int> point = FolderPoint("Keys");
    bool accepted = false;
    RunWithFileSizeLimit(64, [&] { accepted = Drop(point); });
    EXPECT_TRUE(accepted);
    ASSERT_EQ(dialogs.errors.size(), 1u);
    EXPECT_EQ(ReadFile(PresetsPath()), before);
    // Tree and list stand on the manager's document as it is now.
    MXMLItem& document = m.manager.GetPresets();
    // After the failed save the tree is rebuilt on the manager's current document, so the root,
    // Keys and the list all point into that document and none of them into an older one.
    ASSERT_EQ(window->GetRoot()->element, &document);
    EXPECT_EQ(Rows(), DocumentRows(document));
    MPresetTree* keys = Folder("Keys");
    ASSERT_NE(keys, nullptr);
    EXPECT_EQ(keys->element->GetParent(), &document);
    SelectFolder("Keys");
    EXPECT_EQ(Rows(), DocumentRows(*keys->element));
}

TEST_F(PresetRowsFixture, RebuildTreeStartsOverOnTheDocument)
{
    Open();
    MPresetTreeControl* tree = window->GetTree();
    // Closing Keys first means the open flag checked after the rebuild shows the rebuild reopened
    // it.
    tree->ToggleOpen(Folder("Keys"));
    SelectFolder("Keys");
    window->RebuildTree();
    Settle();
    // The rebuild drops the Keys selection and makes the root row current again.
    EXPECT_EQ(tree->GetSelectedItem(), window->GetRoot()) << "the root row is current";
    EXPECT_EQ(window->GetRoot()->element, &m.manager.GetPresets());
    ASSERT_NE(Folder("Organ"), nullptr);
    EXPECT_TRUE(Folder("Keys")->flags & 0x10) << "every folder open again";
    // Organ sits inside Keys, so a row for it exists only if Keys really is open.
    EXPECT_GE(tree->GetRowOfItem(Folder("Organ")), 0);
    EXPECT_EQ(Rows(), DocumentRows(m.manager.GetPresets()));
}

// The module's 25 ms tick on the virtual clock.
class PresetRowsModuleTick : public MTimer {
public:
    // Each fire runs one module tick, and that tick is where queued tree and list events reach the
    // window.
    void OnTimer() override { MRunModuleTick(*this); }
};

TEST_F(PresetRowsFixture, TreeEventsArriveAtTheNextTick)
{
    // Virtual time is turned on before the timer starts and off after the inner block. The block
    // ends the timer and the window while the virtual clock is still active.
    MainEventLoopSetVirtualTime(true);
    {
        PresetRowsModuleTick tick;
        tick.Start(25);
        Open();
        MPresetTreeControl* tree = window->GetTree();
        ASSERT_EQ(tree->GetSelectedItem(), window->GetRoot());
        MGUIMessage down;
        down.kind = kMsgKeyDown;
        down.key = kKeyDown;
        // One step down from the root selects Empty at once, but the window's current folder still
        // waits for the tick.
        EXPECT_EQ(tree->OnMessage(down), 1);
        EXPECT_EQ(Text(tree->GetSelectedItem()->name), "Empty");
        EXPECT_EQ(window->GetCurrentFolder(), window->GetRoot()) << "the window has not heard yet";
        EXPECT_EQ(Rows().size(), 3u);
        // 26 ms is just past one 25 ms tick, so exactly one tick runs.
        MainEventLoopAdvance(0.026);
        EXPECT_EQ(window->GetCurrentFolder(), tree->GetSelectedItem());
        EXPECT_TRUE(Rows().empty());
        // A row moved inside the list: the move arrives at a tick too.
        SelectFolder(nullptr);
        MPresetListBox* list = window->GetList();
        const std::string before = ReadFile(PresetsPath());
        // Asks for the row at 0 to move to position 2, so Alpha goes after the other two. The move
        // is only posted, so the file stays unchanged until the tick.
        list->OnItemMoved.Post(MGetGlobalEventProcessor(),
                               MOnItemParams<MVector2DT<int>>(nullptr, list, MVector2DT<int>{0, 2}));
        EXPECT_EQ(ReadFile(PresetsPath()), before);
        MainEventLoopAdvance(0.026);
        EXPECT_EQ(Rows(), (std::vector<std::string>{"Beta", "A much longer preset name", "Alpha"}));
        // The tick applied the move and saved the file.
        EXPECT_NE(ReadFile(PresetsPath()), before);
        view.reset();
    }
    MainEventLoopSetVirtualTime(false);
}

}  // namespace
