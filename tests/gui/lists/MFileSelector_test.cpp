// The file selector over mkdtemp fixtures: the list follows the tree, clicks
// and double clicks tell the owner, dropped paths select what they name (and
// unusable ones are refused), and the saved state comes back in two passes.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/MArray.h"
#include "core/MEvent.h"
#include "gui/lists/MDirectoryTreeControl.h"
#include "gui/lists/MFileListBox.h"
#include "gui/lists/MFileSelector.h"
#include "io/MXMLItem.h"
#include "platform/files/Files.h"
#include "tests/gui/lists/DirectoryFixture.h"
#include "tests/support/gui/PaintedControls.h"
#include "tests/support/gui/TestWindows.h"

namespace {

using directory_test::FromUTF8;
using directory_test::ToUTF8;

// Counts the notifications that reach it, one instance per selector event, so a test can check
// that an event fired exactly as often as expected.
class SelectorCounter : public MEventTarget {
public:
    void Count(MOnNotifyParams*) { ++count; }
    int count = 0;
};

// SetUp builds one tree per test: root holds music with a.wav and b.wav, music/live with c.wav,
// and an empty folder, while outside is a sibling of root holding o.wav, so it lies beyond the
// selector's root.
class FileSelectorTest : public directory_test::DirectoryFixture {
protected:
    void SetUp() override
    {
        DirectoryFixture::SetUp();
        for (const char* folder : {"root", "root/music", "root/music/live", "root/empty", "outside"})
            MakeFolder(folder);
        for (const char* file : {"root/music/a.wav", "root/music/b.wav", "root/music/live/c.wav", "outside/o.wav"})
            WriteFile(file);
    }
    // Each call replaces both the window system and the window, so loops reset window and then
    // windows, the order TearDown uses, before calling it again. The counters are fixture members
    // and are not reset here, so their counts add up across calls within one test.
    MFileSelector* MakeSelector(const MFileTypeList* filter = nullptr, uint32_t options = 0)
    {
        windows.emplace();
        // HOME is pointed below the fixture, at a folder SetUp never creates.
        setenv("HOME", Path("home").c_str(), 1);
        windows->style.metrics[10] = 10;
        window = std::make_unique<MControl>(nullptr, "window");
        // The selector is created with window as its parent and is never deleted here; the test
        // keeps only a borrowed pointer and destroying window is left to handle it.
        selector = new MFileSelector(window.get(), "selector", At("root"), filter, options);
        gui_test::PlaceFixed(selector, {0, 0}, {300, 100});
        window->InitAsWindow(nullptr, "", 0, {0, 0}, {300, 100}, false);
        window->Show();
        // The handlers are added only after the window is shown, so the counters see only
        // notifications delivered after this point.
        selector->onFileChosen.AddHandler(&chosen, &SelectorCounter::Count);
        selector->onFileClicked.AddHandler(&clicked, &SelectorCounter::Count);
        selector->onDirectoryChanged.AddHandler(&directoryChanged, &SelectorCounter::Count);
        return selector;
    }
    // The window goes before the window system it was created under, and the fixture's folders are
    // removed last.
    void TearDown() override
    {
        window.reset();
        windows.reset();
        DirectoryFixture::TearDown();
    }
    // Runs the global event processor so posted notifications reach the counters; counts are
    // checked only after this.
    void Deliver() { MGetGlobalEventProcessor()->ProcessEvents(); }
    // Full path of the tree's selected node in UTF-8, so it can be compared directly with Path().
    std::string SelectedDirectory()
    {
        MDirectoryTreeControl* tree = selector->GetDirectoryTree();
        return ToUTF8(tree->GetPath(tree->GetSelectedItem()));
    }
    std::string SelectedFile() { return ToUTF8(selector->GetFileList()->GetSelectedFileName()); }

    std::optional<gui_test::TestWindows> windows;
    std::unique_ptr<MControl> window;
    MFileSelector* selector = nullptr;
    SelectorCounter chosen, clicked, directoryChanged;
};

TEST_F(FileSelectorTest, TheListFollowsTheTreesSelection)
{
    MakeSelector();
    EXPECT_EQ(selector->GetFileList()->GetItemCount(), 0) << "empty until the first update";
    // The path is relative to the root. The list's contents and the directoryChanged count are
    // checked only after Deliver has run the posted work.
    selector->GetDirectoryTree()->SelectPath(MString("music"), true);
    Deliver();
    // a.wav and b.wav: the live subfolder and the c.wav inside it are not counted.
    EXPECT_EQ(selector->GetFileList()->GetItemCount(), 2);
    EXPECT_EQ(ToUTF8(selector->GetFileList()->GetDirectory()), Path("root/music"));
    EXPECT_EQ(directoryChanged.count, 1);
    // A selected node whose folder went away disables and empties the list.
    std::filesystem::remove_all(Path("root/music"));
    // Called directly with an empty string, without Deliver, while the tree still has the node of
    // the folder just removed.
    selector->UpdateFileList(MString());
    EXPECT_FALSE(selector->GetFileList()->IsEnabled());
    EXPECT_EQ(selector->GetFileList()->GetItemCount(), 0);
}

TEST_F(FileSelectorTest, DroppedPathsSelectWhatTheyNameAndUnusableOnesAreRefused)
{
    struct Case {
        const char* what;
        std::vector<std::string> paths; // "@" stands for the fixture
        bool accepted;
        const char* directory; // below the fixture
        const char* file; // empty: not checked (the list always has a current row)
    };
    // Acceptance and selection are separate outcomes. A file outside the root is accepted, yet the
    // selection stays on root. Relative, missing and empty drops are refused and also leave root
    // selected.
    const Case cases[] = {
        {"a file inside", {"@/root/music/b.wav"}, true, "root/music", "b.wav"},
        {"a directory", {"@/root/music/live"}, true, "root/music/live", ""},
        {"several: the first", {"@/root/music/live/c.wav", "@/root/music/a.wav"}, true, "root/music/live", "c.wav"},
        {"outside the root", {"@/outside/o.wav"}, true, "root", ""},
        {"relative", {"root/music/a.wav"}, false, "root", ""},
        {"missing", {"@/root/music/gone.wav"}, false, "root", ""},
        {"nothing", {}, false, "root", ""},
    };
    for (const Case& c : cases) {
        MakeSelector();
        // Every case starts from root selected, which is why the refused drops expect "root".
        selector->SetRootPath(At("root"), false);
        MArray<MString> paths;
        for (std::string path : c.paths) {
            // "@/root/music/b.wav" becomes the fixture's root followed by "/root/music/b.wav", an
            // absolute path.
            if (path[0] == '@')
                path = root + path.substr(1);
            paths.Add(FromUTF8(path));
        }
        EXPECT_EQ(selector->AcceptFiles(paths), c.accepted) << c.what;
        EXPECT_EQ(SelectedDirectory(), Path(c.directory)) << c.what;
        // Cases with an empty file are not checked here, because the list always has a current row
        // and its name would say nothing about the drop.
        if (*c.file) {
            EXPECT_EQ(SelectedFile(), c.file) << c.what;
        }
        EXPECT_EQ(ToUTF8(selector->GetFileList()->GetDirectory()), Path(c.directory))
            << c.what;
        // Tears this selector down before the next case builds its own.
        window.reset();
        windows.reset();
    }
    // Checked after the loop, on a fresh selector disabled before the drop; the path names a file
    // that exists.
    MakeSelector();
    selector->SetEnabled(false);
    MArray<MString> paths;
    paths.Add(At("root/music/a.wav"));
    EXPECT_FALSE(selector->AcceptFiles(paths)) << "a disabled selector takes nothing";
}

// Names that differ only in letter case are other entries where the file
// system says so: a drop selects the entry spelt as dropped.
TEST_F(FileSelectorTest, DroppedPathsSelectTheTwinSpeltAsDropped)
{
    // Where the file system folds case, ROOT and root would be one folder and A.wav and a.wav one
    // file, so the cases could not be built.
    if (FilesNamesIgnoreCase())
        GTEST_SKIP() << "one entry per name whatever its case";
    // Adds a sibling ROOT tree outside the root, a folder Music next to music, and A.wav next to
    // the a.wav from SetUp.
    for (const char* folder : {"ROOT", "ROOT/music", "root/Music"})
        MakeFolder(folder);
    for (const char* file : {"ROOT/music/b.wav", "root/music/A.wav", "root/Music/a.wav"})
        WriteFile(file);
    struct Case {
        const char* dropped; // below the fixture
        const char* directory;
        const char* file; // empty: not checked
    };
    // ROOT/music/b.wav lies outside root, so it is accepted but root stays selected. A.wav and
    // a.wav in the same folder each select their own entry, and root/Music selects its own folder
    // rather than root/music.
    const Case cases[] = {
        {"ROOT/music/b.wav", "root", ""},
        {"root/music/A.wav", "root/music", "A.wav"},
        {"root/music/a.wav", "root/music", "a.wav"},
        {"root/Music/a.wav", "root/Music", "a.wav"},
    };
    for (const Case& c : cases) {
        MakeSelector();
        MArray<MString> paths;
        paths.Add(At(c.dropped));
        EXPECT_TRUE(selector->AcceptFiles(paths)) << c.dropped;
        EXPECT_EQ(SelectedDirectory(), Path(c.directory)) << c.dropped;
        if (*c.file) {
            EXPECT_EQ(SelectedFile(), c.file) << c.dropped;
        }
        window.reset();
        windows.reset();
    }
}

// Fires the list's click and double click once each, directly on the list. Deliver then brings
// exactly one onFileClicked and one onFileChosen to the counters.
TEST_F(FileSelectorTest, ClicksAndDoubleClicksTellTheOwnerOnce)
{
    MakeSelector();
    selector->SelectPath(MString("music"), MString("a.wav"));
    MFileListBox* list = selector->GetFileList();
    list->OnClick.Fire(MOnClickParams(nullptr, list, {1, 1}));
    list->OnDoubleClick.Fire(MOnClickParams(nullptr, list, {1, 1}));
    Deliver();
    EXPECT_EQ(clicked.count, 1);
    EXPECT_EQ(chosen.count, 1);
}

// With a filter of the single type wav and the loader options, a.wav is shown as "a" and rows
// carry no icons. Removing the filter brings back the full name while keeping the same file
// selected.
TEST_F(FileSelectorTest, OneExtensionHidesIconsAndExtensions)
{
    MFileTypeList filter;
    filter.Add(std::make_unique<MFileType>(MString("Wave"), MString("wav")));
    MakeSelector(&filter, MFileSelector::kLoaderOptions);
    selector->SelectPath(MString("music"), MString("a.wav"));
    EXPECT_EQ(ToUTF8(selector->GetFileList()->GetSelectedDisplayName()), "a");
    EXPECT_LT(selector->GetFileList()->GetItemHeightSetting(), 18) << "no icons: rows keep the style's height";
    selector->SetFilter(nullptr);
    EXPECT_EQ(SelectedFile(), "a.wav") << "the selection survives a filter change";
    EXPECT_EQ(ToUTF8(selector->GetFileList()->GetSelectedDisplayName()), "a.wav");
}

// SaveState fills saved, then the window and window system are destroyed. LoadState therefore acts
// on a fresh selector that starts at the root and must find music/live before it can select c.wav.
TEST_F(FileSelectorTest, SavedStateReselectsTheDirectoryThenTheFile)
{
    MXMLItem saved;
    {
        MakeSelector();
        selector->SelectPath(MString("music/live"), MString("c.wav"));
        selector->SaveState(saved);
        window.reset();
        windows.reset();
    }
    MakeSelector();
    selector->LoadState(saved);
    EXPECT_EQ(SelectedDirectory(), Path("root/music/live"));
    EXPECT_EQ(SelectedFile(), "c.wav");
}

} // namespace
