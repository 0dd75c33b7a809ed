/*
 * Exercises the preset window end to end through the PresetWindowFixture: each test writes or
 * reuses a presets document, calls Open() to build the window over the fixture's manager `m`, and
 * then drives it in one of three ways. It calls the window's methods directly, clicks its controls
 * with Click/ClickCaption, or queues offscreen mouse and key input and runs it with Deliver().
 * Prompts are answered from the fixture's scripted `dialogs` (texts, answers, chosen paths, menu
 * choices), which also records errors, messages and menu ids. Every check reads the result back
 * from the window's tree and list and from the file on disk (ReadFile, OnDisk). The tests that
 * loop over cases call view.reset() at the end of each pass so that the next Open() starts from a
 * fresh window.
 */
#include "presets/ui/MPresetWindow.h"

#include "core/MEvent.h"
#include "core/MRandom.h"
#include "gui/MCaptionButton.h"
#include "gui/MGUIMessage.h"
#include "gui/MWindows.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MEdit.h"
#include "gui/lists/MMenu.h"
#include "gui/lists/MMenuItem.h"
#include "io/MFileLock.h"
#include "io/MXMLItem.h"
#include "presets/MPresetTree.h"
#include "presets/MPresetsFile.h"
#include "tests/presets/PresetWindowTestSupport.h"
#include "graphics/MBitmap.h"
#include "tests/support/gui/GoldenImages.h"
#include "tests/support/gui/TestWindows.h"

#include <gtest/gtest.h>

#include <csignal>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace {

using namespace presetwindowtest;

// Opens the fixture's default document and checks the named layout: two visible top-level folders
// chained by `next`, a search field and a Favourite caption button, the root row selected and
// listing only the top-level presets, and rename enabled for a folder but not for the root.
TEST_F(PresetWindowFixture, BuildsTheTreeAndListFromTheDocument)
{
    Open();
    MPresetTree* root = window->GetRoot();
    ASSERT_EQ(root->children.GetCount(), 2); // the randomizer folder is never shown
    EXPECT_EQ(Text(root->children[0]->name), "bass <b>");
    EXPECT_EQ(Text(root->children[1]->name), "Zeta");
    // Siblings are linked through `next` as well as held in `children`, so both have to agree on
    // the order.
    EXPECT_EQ(root->children[0]->next, root->children[1]);
    EXPECT_TRUE(window->IsNamed());
    EXPECT_FALSE(window->IsAutoOpen());
    EXPECT_NE(window->GetSearchField(), nullptr);
    EXPECT_NE(FindCaptionButton(window->GetList(), "Favourite"), nullptr);
    // The root row counts every preset, the hidden randomizer's too.
    EXPECT_EQ(window->GetTree()->GetSelectedItem(), root);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Alpha", "Beta"}));
    // Rename is disabled on the root row and becomes enabled as soon as a folder is selected.
    EXPECT_FALSE(FindControl(window->GetTree(), "rename")->IsEnabled());
    // The markup in a folder's name shows as text.
    SelectFolder("bass <b>");
    EXPECT_TRUE(FindControl(window->GetTree(), "rename")->IsEnabled());
    EXPECT_EQ(Rows(), (std::vector<std::string>{"B1"}));
}

// One nameless preset plus twenty empty folders: the window falls back to its unnamed mode, with
// auto-open on and no search field, info field, Favourite button or list rename.
TEST_F(PresetWindowFixture, UnnamedPresetsAndManyFoldersShapeTheWindow)
{
    std::string document = "<Testpresets><preset value=\"1\"/>";
    for (int i = 0; i < 20; ++i)
        document += "<Directory Name=\"F" + std::to_string(i) + "\"/>";
    document += "</Testpresets>";
    Open(document.c_str());
    EXPECT_FALSE(window->IsNamed());
    EXPECT_TRUE(window->IsAutoOpen());
    EXPECT_EQ(window->GetSearchField(), nullptr);
    EXPECT_EQ(window->GetInfoField(), nullptr);
    EXPECT_EQ(FindCaptionButton(window->GetList(), "Favourite"), nullptr);
    EXPECT_EQ(FindControl(window->GetList(), "rename"), nullptr);
    // Bit 0x10 is the flag this file reads as "folder open" (see the reopen test), so no folder
    // starts out open here.
    for (MPresetTree* child : window->GetRoot()->children)
        EXPECT_EQ(child->flags & 0x10, 0);
}

TEST_F(PresetWindowFixture, ViewingDuplicatesNeverRenamesOrWrites)
{
    // Three names that differ only in case; the list is expected to show the second and third
    // altered, while the document keeps them as written.
    Open("<Testpresets><preset name=\"Pad\" value=\"1\"/><preset name=\"pad\" value=\"2\"/>"
         "<preset name=\"PAD\" value=\"3\"/></Testpresets>");
    const std::string before = ReadFile(PresetsPath());
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Pad", "pad A", "PAE"}));
    // Actualise only refreshes the view: the file bytes and the stored name "pad" stay the same,
    // so the display names are never written back.
    window->Actualise();
    EXPECT_EQ(ReadFile(PresetsPath()), before);
    EXPECT_EQ(Text(m.manager.GetPresets().GetSubItem(1)->GetAttribute("name", MString())), "pad");
    // With a search text the names are shown as they are.
    window->GetSearchField()->SetText("pa");
    window->Actualise();
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Pad", "pad", "PAD"}));
}

TEST_F(PresetWindowFixture, FolderCommandsChangeTheFileEachTime)
{
    Open();
    // Each entry in dialogs.texts answers one text prompt in order; the trailing space of "New
    // folder " must survive into both the tree and the file.
    dialogs.texts = {"New folder "};
    Click(window->GetTree(), "add");
    auto disk = OnDisk();
    ASSERT_NE(FolderOnDisk(*disk, "New folder "), nullptr);
    EXPECT_EQ(Text(window->GetTree()->GetSelectedItem()->name), "New folder ");
    // A newly added folder is appended after the two existing ones, at index 2, and stays there
    // until the tree is rebuilt from the document.
    EXPECT_EQ(window->GetRoot()->children[2], window->GetTree()->GetSelectedItem()); // last until rebuilt

    dialogs.texts = {"Renamed"};
    // Renaming goes through the same text prompt and must replace the folder on disk, leaving no
    // copy under the old name.
    Click(window->GetTree(), "rename");
    disk = OnDisk();
    EXPECT_EQ(FolderOnDisk(*disk, "New folder "), nullptr);
    ASSERT_NE(FolderOnDisk(*disk, "Renamed"), nullptr);

    // No keeps it; Yes deletes it and the root becomes current.
    dialogs.answers = {4};
    Click(window->GetTree(), "delete");
    EXPECT_NE(FolderOnDisk(*OnDisk(), "Renamed"), nullptr);
    dialogs.answers = {3};
    Click(window->GetTree(), "delete");
    EXPECT_EQ(FolderOnDisk(*OnDisk(), "Renamed"), nullptr);
    EXPECT_EQ(window->GetTree()->GetSelectedItem(), window->GetRoot());
    // Once the root is current again, delete is disabled because the root itself cannot be
    // removed.
    EXPECT_FALSE(FindControl(window->GetTree(), "delete")->IsEnabled());
    // A cancelled dialog changes nothing.
    const std::string before = ReadFile(PresetsPath());
    // No text is queued any more, so the name prompt ends without a name; the file bytes must not
    // change and no error may be reported.
    Click(window->GetTree(), "add");
    EXPECT_EQ(ReadFile(PresetsPath()), before);
    EXPECT_TRUE(dialogs.errors.empty());
}

TEST_F(PresetWindowFixture, PresetCommandsChangeTheFileEachTime)
{
    Open();
    SelectRow(1);
    // Second call toggles the attribute back on, this time written as "1".
    ClickCaption(window->GetList(), "Favourite"); // "0" counts as set: removed
    EXPECT_EQ(PresetOnDisk(*OnDisk(), "Beta")->FindAttribute("Favourite"), nullptr);
    ClickCaption(window->GetList(), "Favourite");
    EXPECT_EQ(Text(PresetOnDisk(*OnDisk(), "Beta")->GetAttribute("Favourite", MString())), "1");

    // Preset rename asks for two texts in order, first the name and then the info, and saves both.
    dialogs.texts = {"Gamma", "about gamma"};
    Click(window->GetList(), "rename");
    auto disk = OnDisk();
    ASSERT_NE(PresetOnDisk(*disk, "Gamma"), nullptr);
    EXPECT_EQ(Text(PresetOnDisk(*disk, "Gamma")->GetAttribute("info", MString())), "about gamma");
    // The renamed preset keeps its row (1) and the info field shows the new info at once.
    EXPECT_EQ(window->GetList()->GetCurrentIndex(), 1);
    EXPECT_EQ(Text(window->GetInfoField()->GetText()), "about gamma");

    dialogs.texts = {"edited"};
    ClickCaption(window->GetInfoField(), "Edit");
    EXPECT_EQ(Text(PresetOnDisk(*OnDisk(), "Gamma")->GetAttribute("info", MString())), "edited");

    dialogs.answers = {3};
    Click(window->GetList(), "delete");
    EXPECT_EQ(PresetOnDisk(*OnDisk(), "Gamma"), nullptr);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Alpha"}));
    // The confirmation text quotes the preset's current name, so it reflects the rename done
    // above.
    EXPECT_EQ(dialogs.asked.back(), "Are you sure you want to delete selected preset 'Gamma' ?");
    EXPECT_TRUE(dialogs.errors.empty());
}

TEST_F(PresetWindowFixture, DeletingAPresetListedFromASubfolderDeletesItThere)
{
    Open();
    // The AutoOpen caption switches the window into the mode where a folder's list also holds the
    // presets of its subfolders.
    ClickCaption(window->GetTree(), "AutoOpen");
    ASSERT_TRUE(window->IsAutoOpen());
    SelectFolder("bass <b>");
    // Row 2 (D2) comes from the subfolder Deep, not from "bass <b>" itself; deleting it must
    // remove it from Deep on disk.
    ASSERT_EQ(Rows(), (std::vector<std::string>{"B1", "D1", "D2"}));
    EXPECT_TRUE(window->ShowsSubfolders());
    SelectRow(2);
    dialogs.answers = {3};
    Click(window->GetList(), "delete");
    auto disk = OnDisk();
    EXPECT_EQ(PresetOnDisk(*disk, "D2"), nullptr);
    // Deep keeps exactly its other preset, and B1 in the parent folder is untouched.
    EXPECT_EQ(FolderOnDisk(*disk, "Deep")->CountSubItems("preset"), 1);
    EXPECT_NE(PresetOnDisk(*disk, "B1"), nullptr);
}

TEST_F(PresetWindowFixture, StepsAndRandomApplyTheRightRow)
{
    std::string document = "<Testpresets>";
    for (int i = 0; i < 5; ++i)
        document += "<preset name=\"P" + std::to_string(i) + "\" value=\"" + std::to_string(i) + "\"/>";
    document += "</Testpresets>";
    Open(document.c_str());
    struct Case {
        int32_t current;
        const char* button;
        int32_t expected;
    };
    // Next and Prev wrap at the ends: Next from row 4 of 5 goes to 0, Prev from 0 goes to 4;
    // inside the range they move by one. Each step also loads the row, so the owner's value and
    // the current preset follow.
    const Case cases[] = {{4, "Next", 0}, {0, "Prev", 4}, {2, "Next", 3}, {2, "Prev", 1}};
    for (const Case& c : cases) {
        SelectRow(c.current);
        ClickCaption(window->GetList(), c.button);
        EXPECT_EQ(window->GetList()->GetCurrentIndex(), c.expected) << c.button << " from " << c.current;
        EXPECT_EQ(m.owner.value, std::to_string(c.expected));
        EXPECT_EQ(Text(m.manager.GetCurrentPreset().name), "P" + std::to_string(c.expected));
    }
    MRandom::SetSeeds(1234, 1);
    // The expected state after seeding with 1234 is worked out here: 1234*214013+2531011 =
    // 266623053, and 266623053>>16 = 4068, so 4068 % 5 = 3 and the test expects row 3.
    const uint32_t state = 1234u * 214013u + 2531011u;
    ClickCaption(window->GetList(), "RandomPreset");
    EXPECT_EQ(window->GetList()->GetCurrentIndex(), int32_t((state >> 16) % 5));
}

TEST_F(PresetWindowFixture, AddAndReplaceCloseOnlyWhenTheOwnerStored)
{
    Open();
    const std::string before = ReadFile(PresetsPath());
    // An owner that declines to save makes add a no-op: the file bytes and the document's five
    // top-level items stay as they were, and the window stays shown.
    m.owner.declineSave = true;
    Click(window->GetList(), "add");
    EXPECT_EQ(ReadFile(PresetsPath()), before);
    EXPECT_EQ(m.manager.GetPresets().GetSubItemCount(), 5);
    EXPECT_TRUE(window->IsShown());

    // A failing owner leaves the replaced preset as it was.
    m.owner.declineSave = false;
    m.owner.throwOnSave = true;
    SelectRow(0);
    dialogs.answers = {3};
    // The owner throws while storing the replacement; exactly one error is shown and both the file
    // and the decoded settings of preset 0 keep their old value "1".
    Click(window->GetList(), "replace");
    ASSERT_EQ(dialogs.errors.size(), 1u);
    EXPECT_EQ(ReadFile(PresetsPath()), before);
    MXMLItem unchanged;
    m.manager.DecodePresetSettings(*m.manager.GetPresets().GetSubItem(0), unchanged);
    EXPECT_EQ(Text(unchanged.GetAttribute("value", MString())), "1");

    m.owner.throwOnSave = false;
    m.owner.value = "replaced";
    // A successful replace closes the window and keeps Beta's other attributes (Favourite "0",
    // compressed "1"), changing only the encoded settings.
    SelectRow(1);
    dialogs.answers = {3};
    Click(window->GetList(), "replace");
    EXPECT_FALSE(window->IsShown());
    auto disk = OnDisk();
    MXMLItem* beta = PresetOnDisk(*disk, "Beta");
    ASSERT_NE(beta, nullptr);
    EXPECT_EQ(Text(beta->GetAttribute("Favourite", MString())), "0");
    EXPECT_EQ(Text(beta->GetAttribute("compressed", MString())), "1");
    MXMLItem settings;
    m.manager.DecodePresetSettings(*beta, settings);
    // Settings are read through DecodePresetSettings because the preset stores them compressed.
    EXPECT_EQ(Text(settings.GetAttribute("value", MString())), "replaced");
    EXPECT_EQ(Text(m.manager.GetCurrentPreset().name), "Beta");
}

TEST_F(PresetWindowFixture, AddingCompletesCloseTheWindowAndSave)
{
    // The word list gives the random-name add something to draw from; the same eight words are
    // used for both cases.
    WriteFile(folder.Path("!wordlist.txt"), "amber\nbright\ncalm\ndeep\nearly\nfaint\ngolden\nhollow\n");
    struct Case {
        int skip; // 0: the plain "add", 1: the one with a random name
        bool randomName;
    };
    // `skip` is passed to Click to choose which of the list's "add" controls is pressed: 0 is the
    // plain add and 1 the add that draws a random name.
    for (const Case c : {Case{0, false}, Case{1, true}}) {
        Open();
        SelectFolder("Zeta");
        // The same drawn name on every run.
        MRandom::SetSeeds(7, 7);
        // Both adds go into the selected folder Zeta after its one preset Z1, so the new preset is
        // sub-item 1.
        Click(window->GetList(), "add", c.skip);
        EXPECT_FALSE(window->IsShown());
        auto disk = OnDisk();
        MXMLItem* zeta = FolderOnDisk(*disk, "Zeta");
        ASSERT_EQ(zeta->GetSubItemCount(), 2) << c.randomName;
        MXMLItem* added = zeta->GetSubItem(1);
        // Only the random-name add writes a name attribute; either way the manager's current
        // preset takes the added preset's name.
        EXPECT_EQ(added->FindAttribute("name") != nullptr, c.randomName);
        EXPECT_EQ(Text(m.manager.GetCurrentPreset().name), Text(added->GetAttribute("name", MString())));
        EXPECT_TRUE(dialogs.errors.empty());
        view.reset();
    }
}

// The owner may ask for a name for as long as the user likes: other
// instances must not wait on the presets file meanwhile.
TEST_F(PresetWindowFixture, TheOwnerIsAskedWhileThePresetsFileIsNotLocked)
{
    Open();
    SelectFolder("Zeta");
    int saves = 0, savesWhileLocked = 0;
    // Counts how often the owner is asked to save and, each time, tries to take the presets file
    // lock without waiting.
    m.owner.onSave = [&] {
        ++saves;
        try {
            // A timeout of 0 makes the probe throw straight away if the window still holds the
            // lock while asking the owner.
            MFileLock probe(FromUTF8(PresetsPath()), 0);
        } catch (const MException&) {
            ++savesWhileLocked;
        }
    };
    Click(window->GetList(), "add");
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(savesWhileLocked, 0);
    auto disk = OnDisk();
    EXPECT_EQ(FolderOnDisk(*disk, "Zeta")->GetSubItemCount(), 2);
}

TEST_F(PresetWindowFixture, DraggingAPresetOntoAFolderMovesItThere)
{
    Open();
    SelectRow(0);
    MPresetTree* zeta = Folder("Zeta");
    // The rect starts out empty and is filled by GetItemRect, which returns a negative value when
    // the folder has no row.
    MRectT<int> rect{0, 0, -1, -1};
    ASSERT_GE(window->GetTree()->GetItemRect(zeta, rect), 0);
    // The drop point is two pixels inside Zeta's left edge and halfway down its row, so it lands
    // on Zeta and not on a neighbour.
    const MVector2DT<int> point{rect.x1 + 2, (rect.y1 + rect.y2) / 2};
    EXPECT_TRUE(window->GetTree()->OnDragOver(window->GetList(), point));
    EXPECT_EQ(window->GetTree()->GetSelectedItem(), zeta);
    EXPECT_TRUE(window->GetTree()->OnDrop(window->GetList(), point));
    // The list is told the drag has finished, as the source control, and Settle lets the queued
    // work run before the file is read.
    window->GetList()->OnDragFinished(window->GetTree(), point, true);
    Settle();
    auto disk = OnDisk();
    MXMLItem* onDisk = FolderOnDisk(*disk, "Zeta");
    ASSERT_EQ(onDisk->CountSubItems("preset"), 2);
    EXPECT_EQ(Text(onDisk->GetSubItem(1)->GetAttribute("name", MString())), "Alpha");
    // The folder shown before the drag is current again.
    EXPECT_EQ(window->GetTree()->GetSelectedItem(), window->GetRoot());
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Beta"}));
}

TEST_F(PresetWindowFixture, ImportYesNoAndBrokenFiles)
{
    Open();
    // The outer folder's name ("Ignored") is not used on import; only its contents are, including
    // the nested New folder.
    const std::string file = folder.Path("in.mpresets");
    WriteFile(file, "<Directory Name=\"Ignored\"><preset name=\"Alpha\" info=\"DEF\"/>"
                    "<Directory Name=\"New\"><preset name=\"N1\"/></Directory></Directory>");
    dialogs.chosenPath = file;
    dialogs.importInfo = "ABC";
    SelectFolder("Zeta");
    // The answer 4 adds to Zeta's contents; the answer 3 further down replaces them instead.
    dialogs.answers = {4};
    Click(window->GetTree(), "import");
    EXPECT_EQ(dialogs.informations.back(), "2 new presets have been added.");
    auto disk = OnDisk();
    MXMLItem* zeta = FolderOnDisk(*disk, "Zeta");
    EXPECT_EQ(zeta->CountSubItems("preset"), 3); // Z1, Alpha and New's N1
    // The import info "ABC" goes in front of the imported preset's own info "DEF".
    EXPECT_EQ(Text(PresetOnDisk(*zeta, "Alpha")->GetAttribute("info", MString())), "ABCDEF");
    EXPECT_NE(Folder("New"), nullptr); // the tree was rebuilt
    // The tree is rebuilt after an import, so the selection falls back to the root and Zeta must
    // be chosen again.
    EXPECT_EQ(window->GetTree()->GetSelectedItem(), window->GetRoot());

    SelectFolder("Zeta");
    dialogs.answers = {3};
    // With no import info set, the replace keeps the imported presets' own info.
    dialogs.importInfo.clear();
    Click(window->GetTree(), "import");
    EXPECT_EQ(dialogs.informations.back(), "Contents have been replaced with 2 new presets.");
    disk = OnDisk();
    zeta = FolderOnDisk(*disk, "Zeta");
    ASSERT_NE(zeta, nullptr);
    EXPECT_EQ(zeta->CountSubItems("preset"), 2); // Alpha and New's N1
    EXPECT_EQ(zeta->CountSubItems("Directory"), 1);
    EXPECT_EQ(PresetOnDisk(*disk, "Z1"), nullptr);

    // Cancel, and a file that is not fit, change nothing.
    const std::string before = ReadFile(PresetsPath());
    SelectFolder("Zeta");
    // Answer 2 cancels the import; the file rewritten just below has a root element other than
    // Directory and a folder with no name, and it is rejected with one error.
    dialogs.answers = {2};
    Click(window->GetTree(), "import");
    WriteFile(file, "<presets><preset name=\"a\"/><Directory/></presets>");
    Click(window->GetTree(), "import");
    EXPECT_EQ(ReadFile(PresetsPath()), before);
    EXPECT_EQ(dialogs.errors.size(), 1u);
}

// An import replaces a folder's contents but the file cannot take them (a
// file size limit): the file keeps what it had, the window shows the file
// and not the unsaved import, and the next command saves no part of it.
TEST_F(PresetWindowFixture, AnImportWhoseSaveFailsLeavesTheFileAndTheWindowOnIt)
{
    Open();
    const std::string file = folder.Path("big.mpresets");
    // About 80 000 bytes of import: 40 presets with 2000 letters of info each, drawn from a
    // fixed-seed generator so the file is the same on every run.
    std::string big = "<Directory Name=\"Ignored\"><Directory Name=\"New\">";
    uint32_t state = 99;
    for (int i = 0; i < 40; ++i) {
        std::string info;
        for (int k = 0; k < 2000; ++k) {
            state = state * 1103515245u + 12345u;
            info += char('a' + (state >> 16) % 26);
        }
        big += "<preset name=\"N" + std::to_string(i) + "\" info=\"" + info + "\"/>";
    }
    big += "</Directory></Directory>";
    WriteFile(file, big);
    const std::string before = ReadFile(PresetsPath());
    SelectFolder("Zeta");
    dialogs.chosenPath = file;
    dialogs.answers = {3};
    // With a 32768-byte file size limit the save of the replaced folder must fail; the limit holds
    // only while the click runs.
    RunWithFileSizeLimit(32768, [&] { Click(window->GetTree(), "import"); });
    ASSERT_EQ(dialogs.errors.size(), 1u);
    EXPECT_TRUE(dialogs.informations.empty());
    EXPECT_EQ(ReadFile(PresetsPath()), before);
    // The window is rebuilt from the file and not from the unsaved import, so no folder New exists
    // and Zeta still lists only Z1.
    EXPECT_EQ(Folder("New"), nullptr);
    ASSERT_NE(Folder("Zeta"), nullptr);
    SelectFolder("Zeta");
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Z1"}));
    // The next change saves what the window shows, and nothing imported.
    SelectRow(0);
    ClickCaption(window->GetList(), "Favourite");
    EXPECT_EQ(dialogs.errors.size(), 1u);
    auto disk = OnDisk();
    // The following save writes Z1's Favourite and must not carry along any part of the failed
    // import (no New, no N0).
    EXPECT_EQ(Text(PresetOnDisk(*disk, "Z1")->GetAttribute("Favourite", MString())), "1");
    EXPECT_EQ(FolderOnDisk(*disk, "New"), nullptr);
    EXPECT_EQ(PresetOnDisk(*disk, "N0"), nullptr);
}

// A folder exported from the window and imported with Yes into a new
// folder comes back as the same tree, but for the folder's own name.
TEST_F(PresetWindowFixture, ExportedThenImportedFolderIsTheSameCanonicalTree)
{
    Open();
    const std::string first = folder.Path("first.mpresets");
    const std::string second = folder.Path("second.mpresets");
    SelectFolder("bass <b>");
    dialogs.chosenPath = first;
    Click(window->GetTree(), "export");
    SelectFolder(nullptr);
    dialogs.texts = {"Copy"};
    // The new folder "Copy" is the one that takes the import, so its contents are replaced by the
    // three exported presets.
    Click(window->GetTree(), "add");
    ASSERT_EQ(Text(window->GetTree()->GetSelectedItem()->name), "Copy");
    dialogs.answers = {3};
    Click(window->GetTree(), "import");
    EXPECT_EQ(dialogs.informations.back(), "Contents have been replaced with 3 new presets.");
    SelectFolder("Copy");
    dialogs.chosenPath = second;
    Click(window->GetTree(), "export");
    EXPECT_TRUE(dialogs.errors.empty());

    // CanonicalXml is expected to return the two exports in canonical form, one per line; the
    // first line is the one for second.
    std::string canonical = CanonicalXml(second, first);
    const size_t name = canonical.find("Name=\"Copy\"");
    ASSERT_NE(name, std::string::npos) << canonical;
    // 11 is the length of Name="Copy"; after it is swapped for the original name in its escaped
    // form, the two lines must be identical.
    canonical.replace(name, 11, "Name=\"bass &lt;b>\""); // as C14N writes it
    const size_t split = canonical.find('\n');
    ASSERT_NE(split, std::string::npos);
    // Equal halves show the round trip kept the whole tree, and D2 proves the nested folder came
    // through.
    EXPECT_EQ(canonical.substr(0, split + 1), canonical.substr(split + 1));
    EXPECT_NE(canonical.find("name=\"D2\""), std::string::npos) << canonical;
    // The presets file holds both folders, the original unchanged.
    auto disk = OnDisk();
    EXPECT_EQ(PresetNamesOnDisk("bass <b>"), (std::vector<std::string>{"B1"}));
    EXPECT_EQ(PresetNamesOnDisk("Copy"), (std::vector<std::string>{"B1"}));
    EXPECT_EQ(FolderOnDisk(*disk, "Copy")->CountSubItems("Directory"), 1);
}

TEST_F(PresetWindowFixture, AnotherWriterUnderTheOpenWindowLosesNothing)
{
    Open();
    SelectFolder("bass <b>");
    SelectRow(0);
    // Another manager of the same file adds a preset meanwhile.
    OwnedManager other{folder.root};
    other.owner.value = "9";
    ASSERT_TRUE(other.manager.AddPreset("FromElsewhere"));
    // This first Favourite click fails with one error, because the window's document is out of
    // date, and nothing of it reaches the file.
    ClickCaption(window->GetList(), "Favourite");
    ASSERT_EQ(dialogs.errors.size(), 1u);
    auto disk = OnDisk();
    EXPECT_NE(PresetOnDisk(*disk, "FromElsewhere"), nullptr);
    EXPECT_EQ(PresetOnDisk(*disk, "B1")->FindAttribute("Favourite"), nullptr);
    // The window shows the new document; a second try works.
    EXPECT_EQ(window->GetTree()->GetSelectedItem(), window->GetRoot());
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Alpha", "Beta", "FromElsewhere"}));
    SelectRow(2);
    // After the reload, row 2 is the preset the other manager added; the retry saves its Favourite
    // to the file.
    ClickCaption(window->GetList(), "Favourite");
    EXPECT_EQ(Text(PresetOnDisk(*OnDisk(), "FromElsewhere")->GetAttribute("Favourite", MString())), "1");
}

TEST_F(PresetWindowFixture, ExportAndAuthors)
{
    Open();
    SelectFolder("bass <b>");
    dialogs.chosenPath = folder.Path("out.mpresets");
    Click(window->GetTree(), "export");
    MXMLItem exported;
    // The export's root is the folder itself, with its name unescaped and its one subfolder.
    exported.LoadFromFile(FromUTF8(dialogs.chosenPath));
    EXPECT_EQ(Text(exported.GetAttribute("Name", MString())), "bass <b>");
    EXPECT_EQ(exported.CountSubItems("Directory"), 1);

    WriteFile(folder.Path("!wordlist.txt"), "alpha\nbravo\ncharlie\n");
    // The window is closed and opened again with Open(nullptr), keeping the file on disk as it is.
    view.reset();
    Open(nullptr);
    SelectFolder("bass <b>");
    Click(window->GetTree(), "authors");
    // Authors reports three presets in "bass <b>" (its own and its subfolder's), none with an
    // author; the same text is copied and shown.
    EXPECT_EQ(dialogs.clipboard, "Total: 3\nUndefined: 3\n\n");
    EXPECT_EQ(dialogs.informations.back(), dialogs.clipboard);
}

TEST_F(PresetWindowFixture, CaptionMenuListsTopLevelPresetsAndActsOnTheChoice)
{
    Open();
    MPresetViewPort& port = m.manager.GetViewPort();
    ASSERT_EQ(&port, view.get());
    // menuChoice picks the entry returned by the menu; each menu records its entry ids in
    // dialogs.menuIds.
    dialogs.menuChoice = 1;
    EXPECT_EQ(port.ShowCaptionMenu(nullptr), 0);
    // Two top-level presets give ids 0 and 1, followed by the fixed entries 100000 and 100001 and
    // the id -1.
    EXPECT_EQ(dialogs.menuIds, (std::vector<int64_t>{0, 1, 100000, 100001, -1}));
    // Choosing id 1 loads the second preset, whose value is "2", and the call returns 0.
    EXPECT_EQ(m.owner.value, "2");
    dialogs.menuChoice = 100001;
    // Entry 100001 is the only choice here that makes ShowCaptionMenu return 1.
    EXPECT_EQ(port.ShowCaptionMenu(nullptr), 1);
    dialogs.menuChoice = -1;
    EXPECT_EQ(port.ShowCaptionMenu(nullptr), 0);
    // A declined add leaves the file as it was.
    const std::string before = ReadFile(PresetsPath());
    m.owner.declineSave = true;
    // Entry 100000 adds a preset through the owner; when the owner declines, the file is left
    // untouched.
    dialogs.menuChoice = 100000;
    EXPECT_EQ(port.ShowCaptionMenu(nullptr), 0);
    EXPECT_EQ(ReadFile(PresetsPath()), before);
    m.owner.declineSave = false;
    EXPECT_EQ(port.ShowCaptionMenu(nullptr), 0);
    // With the save accepted the add goes through and the file's root gains a sixth item.
    EXPECT_EQ(OnDisk()->GetSubItemCount(), 6);
    // The presets changed while the menu was up: nothing is loaded.
    dialogs.menuChoice = 7;
    try {
        // Id 7 matches no preset, so the load throws the "not found" exception and ShowCaptionMenu
        // does not return.
        port.ShowCaptionMenu(nullptr);
        ADD_FAILURE() << "no exception";
    } catch (const MException& exception) {
        EXPECT_EQ(Text(exception.GetMessage()), "Preset hasn't been found.");
    }
}

TEST_F(PresetWindowFixture, LooksAsItDidPicture)
{
    Open();
    SelectFolder("bass <b>");
    SelectRow(0);
    // The window is set to a fixed size and a fixed selection so the screenshot can be compared
    // against the stored golden image.
    window->Resize({360, 320});
    MBitmap picture;
    ASSERT_TRUE(windows.system.GetScreenShot(window, picture));
    gui_test::ExpectMatchesGolden(picture, "preset_window");
}

TEST_F(PresetWindowFixture, InjectedMouseInputLoadsAndDeletes)
{
    Open();
    // LayOut is called first so that RowCentre and the control positions hold real coordinates for
    // the queued input.
    LayOut();
    QueueActivate();
    // A double click on the second row loads it.
    MPresetListBox* list = window->GetList();
    const MVector2DT<int> inRow = RowCentre(1);
    QueueClick(list, inRow);
    // After the single click, a press and release carrying the count 2 form a double click, which
    // loads the row and not just selects it.
    Queue(OffscreenInput::Press, list, inRow, 2);
    Queue(OffscreenInput::Release, list, inRow, 2);
    Deliver();
    EXPECT_EQ(list->GetCurrentIndex(), 1);
    EXPECT_EQ(m.owner.value, "2");
    EXPECT_EQ(Text(m.manager.GetCurrentPreset().name), "Beta");
    // Pressing and releasing "delete" under the list, answered Yes.
    MControl* remove = FindControl(list, "delete");
    ASSERT_NE(remove, nullptr);
    dialogs.answers = {3};
    // (3,3) is a point just inside the delete button; the queued answer 3 confirms the deletion.
    QueueClick(remove, {3, 3});
    Deliver();
    EXPECT_EQ(PresetOnDisk(*OnDisk(), "Beta"), nullptr);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Alpha"}));
}

// Rows dragged with the mouse: onto a folder of the tree the preset moves
// into that folder; inside the list it changes places. The file is read
// back after each drag.
TEST_F(PresetWindowFixture, InjectedDragsMovePresetsInTheFile)
{
    struct Case {
        const char* what;
        int32_t row;
        bool ontoTree;
        const char* folder; // onto the tree: null is the root row
        // Expected preset names afterwards: in the root on disk, in the target folder on disk, and
        // in the list.
        std::vector<std::string> rootOnDisk, folderOnDisk, rowsAfter;
    };
    const Case cases[] = {
        {"first row onto a folder", 0, true, "Zeta", {"Beta"}, {"Z1", "Alpha"}, {"Beta"}},
        {"second row onto a nested folder", 1, true, "Deep", {"Alpha"}, {"D1", "D2", "Beta"}, {"Alpha"}},
        {"onto the folder it is listed from", 0, true, nullptr, {"Beta", "Alpha"}, {}, {"Beta", "Alpha"}},
        {"inside the list: the rows change places", 0, false, nullptr, {"Beta", "Alpha"}, {}, {"Beta", "Alpha"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Open();
        LayOut();
        MPresetListBox* list = window->GetList();
        MPresetTreeControl* tree = window->GetTree();
        QueueActivate();
        QueueClick(list, RowCentre(c.row));
        Queue(OffscreenInput::Press, list, RowCentre(c.row));
        if (c.ontoTree) {
            const MVector2DT<int> target = FolderPoint(c.folder);
            // A one-pixel move inside the list comes before the move onto the tree, so the drag
            // starts in the list.
            Queue(OffscreenInput::Move, list, RowCentre(c.row) + MVector2DT<int>{0, 1});
            Queue(OffscreenInput::Move, tree, target);
            Queue(OffscreenInput::Release, tree, target);
        } else {
            // Releasing over the next row reorders the two presets inside the same folder.
            Queue(OffscreenInput::Move, list, RowCentre(c.row + 1));
            Queue(OffscreenInput::Release, list, RowCentre(c.row + 1));
        }
        Deliver();
        // No drag source may be left behind once the input has been delivered.
        EXPECT_EQ(MWindows::Get()->GetDragSource(), nullptr);
        EXPECT_EQ(PresetNamesOnDisk(nullptr), c.rootOnDisk);
        if (c.folder) {
            EXPECT_EQ(PresetNamesOnDisk(c.folder), c.folderOnDisk);
        }
        // The folder shown before the drag is current again.
        EXPECT_EQ(tree->GetSelectedItem(), window->GetRoot());
        EXPECT_EQ(Rows(), c.rowsAfter);
        EXPECT_TRUE(dialogs.errors.empty());
        view.reset();
    }
}

// Keys reach the focused control: arrows move the list's row or the
// tree's folder, Return applies the row. Moving and applying never write.
TEST_F(PresetWindowFixture, InjectedKeysStepAndApplyWithoutWriting)
{
    std::string document = "<Testpresets>";
    for (int i = 0; i < 5; ++i)
        document += "<preset name=\"P" + std::to_string(i) + "\" value=\"" + std::to_string(i) + "\"/>";
    document += "<Directory Name=\"A\"><preset name=\"A1\" value=\"10\"/>"
                "<Directory Name=\"Inner\"><preset name=\"I1\" value=\"11\"/></Directory></Directory>"
                "<Directory Name=\"B\"><preset name=\"B1\" value=\"12\"/></Directory></Testpresets>";
    Open(document.c_str());
    LayOut();
    const std::string before = ReadFile(PresetsPath());
    MPresetListBox* list = window->GetList();
    QueueActivate();
    QueueClick(list, RowCentre(1));
    Deliver();
    ASSERT_EQ(list->GetCurrentIndex(), 1);
    // A single click only selects: the owner has not loaded anything yet.
    ASSERT_EQ(m.owner.loads, 0) << "a single click only selects";
    ASSERT_NE(window->GetFocusedControl(), nullptr);
    ASSERT_EQ(window->GetFocusedControl(), list);

    struct Step {
        std::vector<uint32_t> keys;
        int32_t row;
        const char* value;   // the owner's value afterwards
        const char* current; // the current preset's name afterwards
    };
    // Down and Up only move the row; Return loads it. Up stops at row 0 and Down at row 4, and a
    // load never writes the file.
    const Step listSteps[] = {
        {{kKeyDown}, 2, "0", ""},
        {{kKeyReturn}, 2, "2", "P2"},
        {{kKeyUp, kKeyUp, kKeyUp}, 0, "2", "P2"},
        {{kKeyReturn}, 0, "0", "P0"},
        {{kKeyEnd, kKeyReturn}, 4, "4", "P4"},
        {{kKeyDown, kKeyReturn}, 4, "4", "P4"},
    };
    for (const Step& step : listSteps) {
        SCOPED_TRACE(std::to_string(step.keys.front()) + " to row " + std::to_string(step.row));
        for (uint32_t key : step.keys)
            QueueKey(key);
        Deliver();
        EXPECT_EQ(list->GetCurrentIndex(), step.row);
        EXPECT_EQ(m.owner.value, step.value);
        EXPECT_EQ(Text(m.manager.GetCurrentPreset().name), step.current);
        EXPECT_EQ(ReadFile(PresetsPath()), before);
    }

    // The tree: a click on the root row gives it the focus, then the
    // arrows walk the open folders in display order.
    MPresetTreeControl* tree = window->GetTree();
    // FolderPoint(nullptr) is the root row; clicking it moves the focus from the list to the tree.
    QueueClick(tree, FolderPoint(nullptr));
    Deliver();
    ASSERT_EQ(window->GetFocusedControl(), tree);
    ASSERT_EQ(tree->GetSelectedItem(), window->GetRoot());
    struct FolderStep {
        uint32_t key;
        const char* folder;
        std::vector<std::string> rows;
    };
    // A is open, so Down goes from A into its child Inner before reaching B; Down on the last row
    // stays on B, and Up goes back to Inner.
    const FolderStep treeSteps[] = {
        {kKeyDown, "A", {"A1"}},
        {kKeyDown, "Inner", {"I1"}},
        {kKeyDown, "B", {"B1"}},
        {kKeyDown, "B", {"B1"}},
        {kKeyUp, "Inner", {"I1"}},
    };
    for (const FolderStep& step : treeSteps) {
        QueueKey(step.key);
        Deliver();
        ASSERT_NE(tree->GetSelectedItem(), nullptr);
        EXPECT_EQ(Text(tree->GetSelectedItem()->name), step.folder);
        EXPECT_EQ(Rows(), step.rows) << step.folder;
    }
    EXPECT_EQ(ReadFile(PresetsPath()), before);
    EXPECT_TRUE(dialogs.errors.empty());
}

// Opened from a window that runs modally, or asked to be modal, the preset
// window runs modally without blocking; otherwise the opener's window owns
// it. Either way its close button hides it.
TEST_F(PresetWindowFixture, ShowPresetWindowIsOwnedOrModal)
{
    struct Case {
        const char* what;
        bool modal;
        bool openerRunsModally;
        bool runsModally;
    };
    const Case cases[] = {
        {"plain: owned by the opener", false, false, false},
        {"asked to be modal", true, false, true},
        {"from a modal opener", false, true, true},
        {"modal from a modal opener", true, true, true},
    };
    WriteFile(PresetsPath(), kWindowDocument);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto opener = std::make_unique<MControl>(nullptr, "editor");
        opener->InitAsWindow(nullptr, "", 0, {10, 10}, {200, 60}, false);
        // The opener runs either modally without blocking or as a plain shown window, which is the
        // case that decides how the preset window runs.
        if (c.openerRunsModally)
            opener->ShowModalNonBlocking(nullptr);
        else
            opener->Show();
        view = std::make_unique<MPresetWindowView>(m.manager, dialogs);
        MControl* inOpener = new MControl(opener.get(), "inner");
        // The window is opened from a child of the opener, yet GetOwnerWindow must still return
        // the opener's top-level window.
        m.manager.ShowPresetWindow(inOpener, c.modal);
        Settle();
        window = view->GetWindow();
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->IsVisible());
        EXPECT_EQ(window->IsRunningModally(), c.runsModally);
        EXPECT_EQ(window->GetOwnerWindow(), opener.get());
        // Only an owned, non-modal window hides together with its owner; the opener is shown again
        // before the close-button check.
        if (!c.runsModally) {
            // An owned window goes when its owner goes.
            opener->HideWindow();
            EXPECT_FALSE(window->IsVisible());
            opener->Show();
            Settle();
        }
        window->Show();
        Click(window, "closebutton");
        EXPECT_FALSE(window->IsVisible());
        EXPECT_FALSE(window->IsRunningModally());
        if (c.runsModally) {
            // Closing a modal run through the close button leaves the modal result 2.
            EXPECT_EQ(window->GetModalResult(), 2);
        }
        EXPECT_TRUE(dialogs.errors.empty());
        view.reset();
        window = nullptr;
    }
}

// The folder tree's state comes back when the window is opened again: in
// auto-open mode every folder stays closed and the saved folder is listed;
// the manager's current preset then wins, and only its own folder's path
// opens to show it.
TEST_F(PresetWindowFixture, ReopenedInAutoOpenModeTheFoldersStayClosedUntilTheCurrentPresetShowsItsOwn)
{
    std::string document = "<Testpresets><preset name=\"Top\" value=\"1\"/>"
                           "<Directory Name=\"Keys\"><Directory Name=\"Soft\"><preset name=\"S1\" value=\"2\"/>"
                           "<preset name=\"S2\" value=\"3\"/></Directory></Directory>"
                           "<Directory Name=\"Pads\"><Directory Name=\"Warm\"><Directory Name=\"Deep\">"
                           "<preset name=\"D1\" value=\"4\"/></Directory></Directory></Directory>";
    // Fifteen empty folders give the tree more rows below the folders that matter.
    for (int i = 0; i < 15; ++i)
        document += "<Directory Name=\"Z" + std::to_string(10 + i) + "\"/>";
    document += "</Testpresets>";
    struct Case {
        const char* what;
        const char* currentPreset;
        const char* current;               // the tree's current folder
        const char* open;                  // the open folders below the root
        std::vector<std::string> rows;     // the list
        int32_t row;                       // the list's current row
        bool currentShown;                 // the current folder is a row of the tree
    };
    const Case cases[] = {
        {"no current preset", "", "Deep", "", {"D1"}, 0, false},
        {"a current preset in another folder", "Keys~Soft~S2", "Soft", "Keys", {"S1", "S2"}, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The current preset is cleared before each first open, so the folder state saved at close
        // is all that decides the tree.
        m.manager.GetCurrentPreset().id = "";
        Open(document.c_str());
        ASSERT_TRUE(window->IsAutoOpen());
        LayOut();
        QueueActivate();
        // The user opens Pads, Warm and Deep one click after the other.
        for (const char* folder : {"Pads", "Warm", "Deep"}) {
            QueueClick(window->GetTree(), FolderPoint(folder));
            Deliver();
        }
        ASSERT_EQ(window->GetTree()->GetSelectedItem(), Folder("Deep"));
        // Opening Deep by clicks also opened its parents, so Warm has the open bit before the
        // window is closed.
        ASSERT_TRUE(Folder("Warm")->flags & 0x10);
        Click(window, "closebutton");
        view.reset();

        m.manager.GetCurrentPreset().id = c.currentPreset;
        Open(nullptr);
        MPresetTreeControl* tree = window->GetTree();
        EXPECT_EQ(tree->GetSelectedItem(), Folder(c.current));
        std::string open;
        // Walks the whole tree depth first and collects the names of the folders whose 0x10 bit is
        // set.
        std::vector<MPresetTree*> pending(window->GetRoot()->children.begin(), window->GetRoot()->children.end());
        while (!pending.empty()) {
            MPresetTree* node = pending.back();
            pending.pop_back();
            if (node->flags & 0x10)
                open += (open.empty() ? "" : " ") + Text(node->name);
            for (MPresetTree* child : node->children)
                pending.push_back(child);
        }
        EXPECT_EQ(open, c.open);
        EXPECT_EQ(Rows(), c.rows);
        EXPECT_EQ(window->GetList()->GetCurrentIndex(), c.row);
        // With no current preset, Deep is current but its closed parents hide it, so it has no
        // tree row; the current preset's folder Soft does have one.
        EXPECT_EQ(tree->GetRowOfItem(tree->GetSelectedItem()) >= 0, c.currentShown);
        // Whatever is current, the first visible item must be a real row of the tree.
        EXPECT_GE(tree->GetRowOfItem(tree->GetFirstVisibleItem()), 0);
        EXPECT_TRUE(dialogs.errors.empty());
        view.reset();
        window = nullptr;
    }
}

// A document the window cannot show leaves no window, only the message.
// A folder without a name, at any level, is an unnamed folder: the file's
// window opens and its presets can be reached.
TEST_F(PresetWindowFixture, ShowPresetWindowOfANamelessFolderOpensIt)
{
    WriteFile(PresetsPath(), "<Testpresets><Directory><preset name=\"In\" value=\"1\"/></Directory>"
                             "<Directory Name=\"Named\"><Directory/></Directory></Testpresets>");
    view = std::make_unique<MPresetWindowView>(m.manager, dialogs);
    // The window is opened modally with no opener, over a document that has nameless folders at
    // two levels.
    m.manager.ShowPresetWindow(nullptr, true);
    ASSERT_NE(view->GetWindow(), nullptr);
    EXPECT_TRUE(dialogs.errors.empty());
    window = view->GetWindow();
    ASSERT_EQ(window->GetRoot()->children.GetCount(), 2);
    MPresetTree* unnamed = window->GetRoot()->children[0];
    EXPECT_EQ(Text(unnamed->name), "");
    EXPECT_EQ(Text(window->GetRoot()->children[1]->name), "Named");
    EXPECT_EQ(window->GetRoot()->children[1]->children.GetCount(), 1);
    // Selecting the unnamed folder must list its preset, so presets inside a nameless folder can
    // still be reached.
    window->GetTree()->SetSelectedItem(unnamed, true);
    Settle();
    EXPECT_EQ(Rows(), (std::vector<std::string>{"In"}));
}

// The caption menu's rows: top-level presets only, in document order, up
// to the caller's limit; a preset without a text still takes its row.
TEST_F(PresetWindowFixture, CaptionMenuRowsStopAtTheLimit)
{
    struct Case {
        int32_t presets;
        int32_t limit;
        int32_t rows;
    };
    // Each case is {presets written, limit, rows expected}: the rows are min(presets, limit), and
    // a limit of 0 or below gives none.
    const Case cases[] = {{0, 100, 0}, {3, 8, 3}, {8, 8, 8}, {9, 8, 8}, {101, 100, 100}, {5, 0, 0}, {5, -1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.presets) + " presets, limit " + std::to_string(c.limit));
        // A folder's presets come first in the file but are never listed.
        std::string document = "<Testpresets><Directory Name=\"F\"><preset name=\"inner\"/></Directory>";
        for (int i = 0; i < c.presets; ++i) {
            // Row 1 has an empty name and row 2 has no name attribute at all; both still take
            // their row.
            if (i == 1)
                document += "<preset name=\"\"/>";
            else if (i == 2)
                document += "<preset value=\"nameless\"/>";
            else
                document += "<preset name=\"P" + std::to_string(i) + "\"/>";
        }
        document += "</Testpresets>";
        WriteFile(PresetsPath(), document);
        m.manager.LoadPresets(false, nullptr);
        MArray<MContent> texts;
        m.manager.CollectCaptionMenuContents(nullptr, texts, c.limit);
        ASSERT_EQ(texts.GetCount(), c.rows);
        for (int32_t i = 0; i < c.rows; ++i) {
            // An empty name shows as "Unnamed preset", while a missing name gives an empty text.
            const std::string expected = i == 1 ? "Unnamed preset" : i == 2 ? "" : "P" + std::to_string(i);
            EXPECT_EQ(Text(texts[i].GetText()), expected) << i;
        }
    }
}

TEST_F(PresetWindowFixture, CaptionMenuOfManyPresetsWithTheEditEntry)
{
    std::string document = "<Testpresets>";
    for (int i = 0; i < 101; ++i)
        document += "<preset name=\"P" + std::to_string(i) + "\" value=\"" + std::to_string(i) + "\"/>";
    document += "</Testpresets>";
    Open(document.c_str());
    MPresetViewPort& port = m.manager.GetViewPort();
    struct Case {
        bool showEdit;
        int64_t choice;
        int32_t result;
        const char* value; // the owner's value afterwards
    };
    const Case cases[] = {
        {false, 99, 0, "99"},
        {true, 100002, -1, "99"},
        {true, 100001, 1, "99"},
        {true, 0, 0, "0"},
        {false, 100002, 0, "0"}, // no such entry: nothing
    };
    const std::string before = ReadFile(PresetsPath());
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.choice) + (c.showEdit ? " with Edit" : ""));
        dialogs.menuChoice = c.choice;
        EXPECT_EQ(port.ShowCaptionMenu(nullptr, c.showEdit), c.result);
        // 101 presets are cut at 100 entries (ids 0–99), followed by 100000, 100001, 100002 when
        // Edit is shown, and -1.
        ASSERT_EQ(dialogs.menuIds.size(), c.showEdit ? 104u : 103u);
        EXPECT_EQ(dialogs.menuIds[99], 99);
        std::vector<int64_t> fixed(dialogs.menuIds.begin() + 100, dialogs.menuIds.end());
        // 100002 appears only when Edit is shown, where choosing it returns -1; chosen when
        // absent, it does nothing and returns 0.
        EXPECT_EQ(fixed, c.showEdit ? (std::vector<int64_t>{100000, 100001, 100002, -1})
                                    : (std::vector<int64_t>{100000, 100001, -1}));
        EXPECT_EQ(m.owner.value, c.value);
    }
    // Neither loading presets nor opening the menu may write the file.
    EXPECT_EQ(ReadFile(PresetsPath()), before);
}

}  // namespace
