#include "presets/ui/MPresetWindow.h"

#include "core/MCurrentPresetRecord.h"
#include "gui/controls/MSplitter.h"
#include "io/MXMLItem.h"
#include "presets/MPresetManagerBase.h"
#include "tests/io/XMLTestSupport.h"
#include "tests/presets/PresetWindowTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace presetwindowtest;

// A folder whose presets can be listed whole, by search and by favourites,
// beside one whose listing mixes in a sub-folder.
const char* const kCommandsDocument =
    "<Testpresets><Directory Name=\"Flat\">"
    "<preset name=\"A\" value=\"1\"/><preset name=\"Bx\" Favourite=\"1\" value=\"2\"/><preset name=\"C\" value=\"3\"/>"
    "<preset name=\"Dx\" Favourite=\"1\" value=\"4\"/><preset name=\"E\" value=\"5\"/></Directory>"
    "<Directory Name=\"Mixed\"><preset name=\"M1\" value=\"6\"/>"
    "<Directory Name=\"Inner\"><preset name=\"I1\" value=\"7\"/></Directory></Directory></Testpresets>";

std::string WindowCommandsToolOutput(const std::string& command)
{
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen((command + " 2>&1").c_str(), "r"), pclose);
    std::string out;
    char buffer[4096];
    while (size_t got = fread(buffer, 1, sizeof buffer, pipe.get()))
        out.append(buffer, got);
    return out;
}

bool WindowCommandsHaveTool(const char* check)
{
    return std::system(check) == 0;
}

struct PresetWindowCommandsTest : PresetWindowFixture {
    void Move(int32_t from, int32_t to)
    {
        MOnItemParams<MVector2DT<int>> params(nullptr, window->GetList(), {from, to});
        window->OnPresetMoved(&params);
        Settle();
    }
    // The window as a modal run shows it, so that closing gives a result.
    void OpenModal(const char* document = kWindowDocument)
    {
        WriteFile(PresetsPath(), document);
        view = std::make_unique<MPresetWindowView>(m.manager, dialogs);
        m.manager.ShowPresetWindow(nullptr, true);
        window = view->GetWindow();
        ASSERT_NE(window, nullptr);
        Settle();
    }
    void Search(const char* text)
    {
        window->GetSearchField()->SetText(text);
        window->Actualise();
    }
};

// Rows stand for their presets: whatever the list leaves out, the dragged
// preset takes the target row's place among the folder's presets.
TEST_F(PresetWindowCommandsTest, ADragMovesTheDraggedPresetInPlainSearchedAndFavouriteLists)
{
    struct Case {
        const char* what;
        const char* search;
        bool favourites;
        int32_t from, to;
        std::vector<std::string> rows;   // what the list shows before the drag
        std::vector<std::string> folder; // the folder's presets on disk after it
    };
    const Case cases[] = {
        {"plain down", "", false, 0, 2, {"A", "Bx", "C", "Dx", "E"}, {"Bx", "C", "A", "Dx", "E"}},
        {"plain last to first", "", false, 4, 0, {"A", "Bx", "C", "Dx", "E"}, {"E", "A", "Bx", "C", "Dx"}},
        {"searched", "x", false, 0, 1, {"Bx", "Dx"}, {"A", "C", "Dx", "Bx", "E"}},
        {"favourites", "", true, 1, 0, {"Bx", "Dx"}, {"A", "Dx", "Bx", "C", "E"}},
        {"searched favourite onto itself", "D", true, 0, 0, {"Dx"}, {"A", "Bx", "C", "Dx", "E"}},
    };
    for (const Case& c : cases) {
        view.reset();
        Open(kCommandsDocument);
        SelectFolder("Flat");
        window->SetShowFavourite(c.favourites);
        Search(c.search);
        ASSERT_EQ(Rows(), c.rows) << c.what;
        EXPECT_FALSE(window->ShowsSubfolders()) << c.what;
        Move(c.from, c.to);
        EXPECT_EQ(PresetNamesOnDisk("Flat"), c.folder) << c.what;
        EXPECT_TRUE(dialogs.errors.empty()) << c.what;
    }
}

TEST_F(PresetWindowCommandsTest, AMixedListingIsNeitherReorderedNorSorted)
{
    WriteFile(folder.Path("!wordlist.txt"), "alpha\nbravo\n");
    Open(kCommandsDocument);
    MControl* sort = FindControl(window->GetList(), "sort");
    ASSERT_NE(sort, nullptr);
    SelectFolder("Mixed");
    Search("1");
    ASSERT_EQ(Rows(), (std::vector<std::string>{"M1", "I1"}));
    EXPECT_TRUE(window->ShowsSubfolders());
    EXPECT_FALSE(sort->IsEnabled());
    const std::string before = ReadFile(PresetsPath());
    Move(1, 0);
    EXPECT_EQ(ReadFile(PresetsPath()), before);
    // Without the search the folder's own presets can be moved again.
    Search("");
    EXPECT_FALSE(window->ShowsSubfolders());
    EXPECT_TRUE(sort->IsEnabled());
}

// Selecting a preset selects its own row, also in a list that leaves
// presets out.
TEST_F(PresetWindowCommandsTest, SelectingAPresetSelectsItsOwnRow)
{
    Open(kCommandsDocument);
    MXMLItem* flat = FolderOnDisk(m.manager.GetPresets(), "Flat");
    ASSERT_NE(flat, nullptr);
    MXMLItem* dx = PresetOnDisk(*flat, "Dx");
    window->SetShowFavourite(true);
    window->SelectPresetElement(dx);
    EXPECT_EQ(Text(window->GetCurrentFolder()->name), "Flat");
    ASSERT_EQ(Rows(), (std::vector<std::string>{"Bx", "Dx"}));
    EXPECT_EQ(window->GetList()->GetCurrentIndex(), 1);
    EXPECT_EQ(window->GetList()->GetPresetAt(1), dx);
}

// A preset of a folder the tree does not hold leaves no current folder; the
// refresh then shows the root, and nothing of the other document.
TEST_F(PresetWindowCommandsTest, SelectingAPresetOutsideTheTreeShowsTheRoot)
{
    Open(kCommandsDocument);
    SelectFolder("Flat");
    MXMLItem foreign;
    foreign.name = "Presets";
    MXMLItem* folder = foreign.AddSubItem("Directory");
    folder->SetAttribute("name", "Elsewhere");
    MXMLItem* preset = folder->AddSubItem("preset");
    preset->SetAttribute("name", "Stranger");
    window->SelectPresetElement(preset);
    ASSERT_NE(window->GetCurrentFolder(), nullptr);
    EXPECT_EQ(window->GetCurrentFolder(), window->GetRoot());
    EXPECT_EQ(window->GetTree()->GetSelectedItem(), window->GetCurrentFolder());
    for (int32_t row = 0; row < window->GetList()->GetItemCount(); ++row)
        EXPECT_NE(window->GetList()->GetPresetAt(row), preset);
}

// A deletion whose save fails leaves nothing pointing at the deleted
// folder: the window shows the file, which still holds it.
TEST_F(PresetWindowCommandsTest, DeletingAFolderWhoseSaveFailsShowsTheFileAgain)
{
    Open();
    SelectFolder("Deep");
    SelectRow(1);
    const std::string before = ReadFile(PresetsPath());
    dialogs.answers = {3};
    RunWithFileSizeLimit(16, [&] { Click(window->GetTree(), "delete"); });
    ASSERT_EQ(dialogs.errors.size(), 1u);
    EXPECT_EQ(ReadFile(PresetsPath()), before);
    ASSERT_NE(Folder("Deep"), nullptr);
    EXPECT_EQ(window->GetTree()->GetSelectedItem(), window->GetRoot());
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Alpha", "Beta"}));
    // The window works on: the next deletion goes through.
    SelectFolder("Deep");
    dialogs.answers = {3};
    Click(window->GetTree(), "delete");
    EXPECT_EQ(FolderOnDisk(*OnDisk(), "Deep"), nullptr);
    EXPECT_EQ(Text(window->GetTree()->GetSelectedItem()->name), "bass <b>");
    EXPECT_EQ(Rows(), (std::vector<std::string>{"B1"}));
}

// A folder whose element lies elsewhere than its node says is not deleted
// blindly: the tree is built again from the document.
TEST_F(PresetWindowCommandsTest, ATreeThatDisagreesWithTheDocumentIsRebuilt)
{
    Open();
    MPresetTree* deep = Folder("Deep");
    ASSERT_NE(deep, nullptr);
    MXMLItem* bass = deep->element->GetParent();
    int32_t index = 0;
    while (bass->GetSubItem(index) != deep->element)
        ++index;
    m.manager.GetPresets().AdoptSubItem(std::unique_ptr<MXMLItem>(RemoveXMLNodeAt(*bass, index, true, false)));
    SelectFolder("Deep");
    const std::string before = ReadFile(PresetsPath());
    dialogs.answers = {3};
    Click(window->GetTree(), "delete");
    EXPECT_TRUE(dialogs.errors.empty());
    EXPECT_EQ(ReadFile(PresetsPath()), before);
    ASSERT_NE(Folder("Deep"), nullptr);
    EXPECT_EQ(Folder("Deep")->parent, window->GetRoot());
    EXPECT_EQ(window->GetTree()->GetSelectedItem(), window->GetRoot());
}

// The random name is made first: without one nothing is added.
TEST_F(PresetWindowCommandsTest, AddWithARandomNameThatCannotBeMadeAddsNothing)
{
    WriteFile(folder.Path("!wordlist.txt"), "alpha\nbravo\ncharlie\n");
    OpenModal();
    int second = 1;
    ASSERT_NE(FindControl(window->GetList(), "add", second), nullptr);
    ASSERT_EQ(unlink(folder.Path("!wordlist.txt").c_str()), 0);
    const std::string before = ReadFile(PresetsPath());
    const int32_t presets = m.manager.GetPresets().CountSubItems("preset");
    Click(window->GetList(), "add", 1);
    ASSERT_EQ(dialogs.errors.size(), 1u);
    EXPECT_EQ(m.manager.GetPresets().CountSubItems("preset"), presets);
    EXPECT_EQ(ReadFile(PresetsPath()), before);
    EXPECT_TRUE(window->IsShown());
    // With the word list back the preset is added, named, and the window closes.
    WriteFile(folder.Path("!wordlist.txt"), "alpha\nbravo\ncharlie\n");
    Click(window->GetList(), "add", 1);
    EXPECT_EQ(dialogs.errors.size(), 1u);
    auto disk = OnDisk();
    EXPECT_EQ(disk->CountSubItems("preset"), presets + 1);
    EXPECT_FALSE(window->IsShown());
    EXPECT_EQ(window->GetModalResult(), 2);
}

// While the information box of a replace import is up, the window is
// painted and its timers run: the tree holds only folders of the document.
TEST_F(PresetWindowCommandsTest, AReplaceImportRebuildsTheTreeBeforeItsInformationBox)
{
    Open();
    const std::string file = folder.Path("in.mpresets");
    WriteFile(file, "<Directory Name=\"x\"><Directory Name=\"New\"><preset name=\"N1\" value=\"1\"/></Directory></Directory>");
    SelectFolder("bass <b>");
    dialogs.chosenPath = file;
    dialogs.answers = {3};
    int shown = 0;
    dialogs.whileInformationShown = [&] {
        ++shown;
        EXPECT_EQ(Folder("Deep"), nullptr);
        EXPECT_NE(Folder("New"), nullptr);
        MBitmap painted;
        EXPECT_TRUE(windows.system.GetScreenShot(window, painted));
        Settle();
        window->Actualise();
    };
    Click(window->GetTree(), "import");
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(dialogs.informations.back(), "Contents have been replaced with 1 new presets.");
    EXPECT_TRUE(dialogs.errors.empty());
}

// Every preset file below the chosen folder, whatever the case of its
// extension and however deep; a broken one gets its own error box, a link
// back up is followed once, and one total is told.
TEST_F(PresetWindowCommandsTest, ImportAllWalksATreeOfFilesOnce)
{
    WriteFile(folder.Path("!wordlist.txt"), "alpha\nbravo\n");
    Open();
    const std::string source = folder.Path("source");
    ASSERT_EQ(mkdir(source.c_str(), 0700), 0);
    ASSERT_EQ(mkdir((source + "/x").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((source + "/x/y").c_str(), 0700), 0);
    WriteFile(source + "/a.mpresets", "<p><preset name=\"A1\" value=\"1\"/><preset name=\"Alpha\" value=\"2\"/></p>");
    WriteFile(source + "/x/y/B.MPRESETS", "<p><Directory Name=\"Drum loops\"><preset name=\"B1\" value=\"3\"/></Directory></p>");
    WriteFile(source + "/x/broken.mpresets", "<p><preset name=");
    WriteFile(source + "/x/c.mpresets.bak", "<p><preset name=\"Bak\" value=\"4\"/></p>");
    ASSERT_EQ(symlink(source.c_str(), (source + "/x/loop").c_str()), 0);
    dialogs.chosenPath = source;
    Click(window->GetTree(), "importall");
    ASSERT_EQ(dialogs.errors.size(), 1u);
    ASSERT_EQ(dialogs.informations.size(), 1u);
    EXPECT_EQ(dialogs.informations[0], "3 new presets have been added.");
    auto disk = OnDisk();
    EXPECT_NE(PresetOnDisk(*disk, "A1"), nullptr);
    EXPECT_NE(PresetOnDisk(*disk, "B1"), nullptr);
    EXPECT_EQ(PresetOnDisk(*disk, "Bak"), nullptr);
    EXPECT_NE(FolderOnDisk(*disk, "Drums"), nullptr);
    // The same name twice: both kept.
    int32_t alphas = 0;
    for (MXMLItem* item : disk->GetSubItems())
        alphas += Text(item->GetAttribute("name", MString())) == "Alpha" ? 1 : 0;
    EXPECT_EQ(alphas, 2);
    EXPECT_NE(Folder("Drums"), nullptr);
}

// The export parses (xmllint) to the tree the presets file holds for the
// folder (Python's xml.etree), for the root and for a sub-folder.
TEST_F(PresetWindowCommandsTest, ExportsAreTheFoldersTreeAsTheReferencesReadIt)
{
    if (!WindowCommandsHaveTool("command -v xmllint >/dev/null 2>&1") || !WindowCommandsHaveTool("command -v python3 >/dev/null 2>&1"))
        GTEST_SKIP() << "xmllint or python3 is not installed";
    Open();
    struct Case {
        const char* folder;
        const char* file;
    };
    for (const Case& c : {Case{nullptr, "root.mpresets"}, Case{"bass <b>", "bass.mpresets"}}) {
        SelectFolder(c.folder);
        dialogs.chosenPath = folder.Path(c.file);
        Click(window->GetTree(), "export");
        ASSERT_TRUE(dialogs.errors.empty()) << dialogs.errors[0];
        EXPECT_EQ(WindowCommandsToolOutput("xmllint --noout '" + dialogs.chosenPath + "'"), "") << c.file;
        const std::string script =
            "import sys, xml.etree.ElementTree as E\n"
            "c = lambda e: E.canonicalize(E.tostring(e, encoding='unicode'), strip_text=True)\n"
            "d = E.parse(sys.argv[1]).getroot()\n"
            "f = d if not sys.argv[3] else [x for x in d.iter('Directory') if x.get('Name') == sys.argv[3]][0]\n"
            "print(c(f) == c(E.parse(sys.argv[2]).getroot()))\n";
        const std::string scriptPath = folder.Path("same_tree.py");
        WriteFile(scriptPath, script);
        const std::string out = WindowCommandsToolOutput("python3 '" + scriptPath + "' '" + PresetsPath() + "' '" +
                                                 dialogs.chosenPath + "' '" + (c.folder ? c.folder : "") + "'");
        EXPECT_EQ(out, "True\n") << c.file;
    }
}

TEST_F(PresetWindowCommandsTest, AuthorsGoToTheClipboardOrTheClipboardsErrorIsShown)
{
    WriteFile(folder.Path("!wordlist.txt"), "alpha\nbravo\n");
    Open("<Testpresets><preset name=\"a\" info=\"Author: Ann\" value=\"1\"/>"
         "<Directory Name=\"F\"><preset name=\"b\" info=\"x\nAUTHOR: ann\" value=\"2\"/>"
         "<preset name=\"c\" info=\"Author: Ann B\" value=\"3\"/></Directory></Testpresets>");
    Click(window->GetTree(), "authors");
    EXPECT_EQ(dialogs.clipboard, "Total: 3\nUndefined: 0\n\nAnn B: 1\nAnn: 2");
    ASSERT_EQ(dialogs.informations.size(), 1u);
    EXPECT_EQ(dialogs.informations[0], dialogs.clipboard);
    dialogs.clipboardFails = true;
    Click(window->GetTree(), "authors");
    EXPECT_EQ(dialogs.informations.size(), 1u);
    ASSERT_EQ(dialogs.errors.size(), 1u);
    EXPECT_EQ(dialogs.errors[0], "Error opening system clipboard.");
}

// The controls are fixed when the window is built, by the word list and by
// whether the first preset found has a name.
TEST_F(PresetWindowCommandsTest, TheControlSetFollowsTheWordListAndNamedPresets)
{
    const char* const kEmpty = "<Testpresets><Directory Name=\"F\"/></Testpresets>";
    const char* const kNamelessFirst =
        "<Testpresets><preset value=\"1\"/><preset name=\"b\" value=\"2\"/></Testpresets>";
    const char* const kNamedBelow =
        "<Testpresets><Directory Name=\"F\"><preset name=\"a\" value=\"1\"/></Directory></Testpresets>";
    struct Case {
        const char* what;
        const char* document;
        bool wordList;
        bool named;
    };
    const Case cases[] = {
        {"empty, no word list", kEmpty, false, false},
        {"empty, word list", kEmpty, true, false},
        {"nameless first, no word list", kNamelessFirst, false, false},
        {"nameless first, word list", kNamelessFirst, true, false},
        {"named below the root, no word list", kNamedBelow, false, true},
        {"named below the root, word list", kNamedBelow, true, true},
    };
    for (const Case& c : cases) {
        view.reset();
        unlink(folder.Path("!wordlist.txt").c_str());
        if (c.wordList)
            WriteFile(folder.Path("!wordlist.txt"), "alpha\nbravo\n");
        Open(c.document);
        EXPECT_EQ(window->IsNamed(), c.named) << c.what;
        const bool both = c.wordList && c.named;
        struct Control {
            MControl* parent;
            const char* id;
            int skip;
            bool built;
        };
        Control controls[] = {
            {window->GetTree(), "importall", 0, c.wordList}, {window->GetTree(), "authors", 0, c.wordList},
            {window->GetList(), "add", 1, c.wordList},       {window->GetList(), "randomrename", 0, both},
            {window->GetList(), "rename", 0, c.named},       {window->GetList(), "sort", 0, both},
            {window, "Search", 0, c.named},                  {window, "info", 0, c.named},
            {window->GetList(), "replace", 0, true},         {window->GetTree(), "export", 0, true},
        };
        for (Control control : controls)
            EXPECT_EQ(FindControl(control.parent, control.id, control.skip) != nullptr, control.built)
                << c.what << ": " << control.id;
        EXPECT_EQ(FindCaptionButton(window->GetList(), "Favourite") != nullptr, c.named) << c.what;
        EXPECT_EQ(FindCaptionButton(window->GetList(), "ShowFavourite") != nullptr, c.named) << c.what;
        EXPECT_NE(FindCaptionButton(window->GetList(), "RandomPreset"), nullptr) << c.what;
        // The root is current: the folder's own commands wait for a folder.
        EXPECT_FALSE(FindControl(window->GetTree(), "rename")->IsEnabled()) << c.what;
        EXPECT_FALSE(FindControl(window->GetTree(), "delete")->IsEnabled()) << c.what;
    }
}

// The randomizer's folders have no row at any level and in any case, with
// everything inside them; near names do; siblings are sorted by name.
TEST_F(PresetWindowCommandsTest, RandomizerFoldersAreHiddenEverywhereAndSiblingsSorted)
{
    Open("<Testpresets><Directory Name=\"b\"><Directory Name=\"randomizer\"><Directory Name=\"In\"/></Directory>"
         "<Directory Name=\"Randomizer 2\"/><Directory Name=\"RANDOMIZER MULTI\"/>"
         "<Directory Name=\"Randomizer Multi \"/></Directory><Directory Name=\"A\"/><Directory Name=\"c\"/>"
         "<Directory Name=\"Randomizer\"><preset name=\"R\" value=\"1\"/></Directory></Testpresets>");
    const auto names = [](MPresetTree* node) {
        std::vector<std::string> children;
        for (MPresetTree* child : node->children)
            children.push_back(Text(child->name));
        return children;
    };
    EXPECT_EQ(names(window->GetRoot()), (std::vector<std::string>{"A", "b", "c"}));
    ASSERT_NE(Folder("b"), nullptr);
    EXPECT_EQ(names(Folder("b")), (std::vector<std::string>{"Randomizer 2", "Randomizer Multi "}));
    EXPECT_EQ(Folder("In"), nullptr);
    EXPECT_EQ(window->GetRoot()->children[0]->next, window->GetRoot()->children[1]);
    EXPECT_EQ(window->GetRoot()->children[2]->previous, window->GetRoot()->children[1]);
}

// An owner whose rows are text (the plug-in's groups, this test owner)
// lists a preset without a name nowhere; the others are listed as usual.
TEST_F(PresetWindowCommandsTest, ANamelessPresetOfATextOwnerHasNoRow)
{
    Open("<Testpresets><preset name=\"a\" value=\"1\"/><preset value=\"2\"/><preset name=\"c\" value=\"3\"/>"
         "</Testpresets>");
    EXPECT_EQ(Rows(), (std::vector<std::string>{"a", "c"}));
}

// More than 19 folders anywhere, the randomizer's counted, open the tree
// in auto-open mode with every folder closed.
TEST_F(PresetWindowCommandsTest, TwentyFoldersSwitchAutoOpenOnAndNineteenDoNot)
{
    for (int folders : {19, 20}) {
        std::string document = "<Testpresets><preset name=\"p\" value=\"1\"/><Directory Name=\"Top\">";
        for (int i = 0; i < folders - 2; ++i)
            document += "<Directory Name=\"F" + std::to_string(i) + "\"/>";
        document += "</Directory><Directory Name=\"randomizer\"/></Testpresets>";
        view.reset();
        Open(document.c_str());
        EXPECT_EQ(window->IsAutoOpen(), folders == 20) << folders;
        ASSERT_EQ(window->GetRoot()->children.GetCount(), 1) << folders;
        EXPECT_EQ(bool(window->GetRoot()->children[0]->flags & 0x10), folders != 20) << folders;
    }
}

// A saved state gives folder and row back; the manager's current preset
// wins over it once, right after the window was built.
TEST_F(PresetWindowCommandsTest, TheCurrentPresetIsSelectedAfterASavedState)
{
    Open();
    SelectFolder("Deep");
    SelectRow(1);
    MXMLItem state;
    ASSERT_TRUE(window->SaveState(state));

    MPresetTree* bass = Folder("bass <b>");
    ASSERT_NE(bass, nullptr);
    m.manager.GetCurrentPreset().id = "bass <b>~B1";
    view.reset();
    Open(nullptr);
    ASSERT_EQ(window->GetCurrentFolder(), Folder("bass <b>"));
    window->LoadState(state);
    Settle();
    EXPECT_EQ(window->GetTree()->GetSelectedItem(), Folder("bass <b>"));
    EXPECT_EQ(Rows()[size_t(window->GetList()->GetCurrentIndex())], "B1");
    // Later states are taken as they are.
    window->LoadState(state);
    Settle();
    EXPECT_EQ(window->GetTree()->GetSelectedItem(), Folder("Deep"));
    EXPECT_EQ(window->GetList()->GetCurrentIndex(), 1);
}

// The window's saved state passes through the splitter to the tree and the
// list: the column widths, the chosen folder and both caption switches come
// back in a window opened anew, which then saves the same state again.
TEST_F(PresetWindowCommandsTest, TheSavedStateOfSplitterTreeAndListRoundTrips)
{
    Open();
    LayOut();
    auto* splitter = dynamic_cast<MSplitter*>(FindControl(window, "splitter"));
    ASSERT_NE(splitter, nullptr);
    const double treeWidth = splitter->GetColumn(0).size + 17;
    splitter->GetColumn(0).size = treeWidth;
    SelectFolder("Deep");
    ASSERT_FALSE(window->IsAutoOpen());
    ClickCaption(window->GetTree(), "AutoOpen");
    ClickCaption(window->GetList(), "ShowFavourite");
    MXMLItem state;
    state.name = "ControlState";
    ASSERT_TRUE(window->SaveState(state));
    MXMLItem* saved = state.FindFirstSubItem("splitter");
    ASSERT_NE(saved, nullptr);
    ASSERT_NE(saved->FindFirstSubItem("tree"), nullptr);
    ASSERT_NE(saved->FindFirstSubItem("listbox"), nullptr);
    EXPECT_EQ(Text(saved->FindFirstSubItem("tree")->GetAttribute("AutoOpen", MString())), "1");
    EXPECT_EQ(Text(saved->FindFirstSubItem("listbox")->GetAttribute("ShowFavourite", MString())), "1");

    view.reset();
    Open(nullptr);
    ASSERT_FALSE(window->IsAutoOpen());
    ASSERT_FALSE(window->IsShowingFavourites());
    window->LoadState(state);
    Settle();
    splitter = dynamic_cast<MSplitter*>(FindControl(window, "splitter"));
    EXPECT_DOUBLE_EQ(splitter->GetColumn(0).size, treeWidth);
    EXPECT_TRUE(window->IsAutoOpen());
    EXPECT_TRUE(window->IsShowingFavourites());
    EXPECT_EQ(window->GetTree()->GetSelectedItem(), Folder("Deep"));
    MXMLItem again;
    again.name = "ControlState";
    ASSERT_TRUE(window->SaveState(again));
    EXPECT_EQ(WriteText(again, true), WriteText(state, true));
}

}  // namespace
