// The file list over mkdtemp fixtures: what the filters let through (against
// Python's os.scandir), the single-extension rule, directory entries, and
// Rename and Delete answered by a scripted user.

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gui/lists/MFileListBox.h"
#include "tests/gui/lists/BrowserTestSupport.h"
#include "tests/support/gui/NotifyCounter.h"
#include "tests/support/gui/TestWindows.h"

namespace {

using directory_test::FromUTF8;
using directory_test::ScriptedAnswers;
using directory_test::ToUTF8;

// Builds one MFileType per entry, all named "type". Each entry string may hold several extensions
// separated by ';', as in "wav;mp3;flac".
MFileTypeList FileListFilter(const std::vector<const char*>& entries)
{
    MFileTypeList filter;
    for (const char* extensions : entries)
        filter.Add(std::make_unique<MFileType>(MString("type"), MString(extensions)));
    return filter;
}

class FileListTest : public directory_test::DirectoryFixture {
protected:
    // Builds fresh TestWindows and points HOME at the fixture's "home" before any list exists. The
    // list is created with the window as its parent and kept only as a raw pointer; it is never
    // deleted on its own.
    MFileListBox* MakeList(bool showDirectories, bool showIcons)
    {
        windows.emplace();
        setenv("HOME", Path("home").c_str(), 1);
        window = std::make_unique<MControl>(nullptr, "window");
        list = new MFileListBox(window.get(), "files", showDirectories, showIcons);
        return list;
    }
    void TearDown() override
    {
        // The window goes before the windows object, and both go before the base teardown removes
        // the fixture folders.
        window.reset();
        windows.reset();
        DirectoryFixture::TearDown();
    }
    // name=displayName, in list order; directories marked with "/".
    std::vector<std::string> Entries()
    {
        // Each entry reads like "b.MPRESETS=b": the file name, then the shown name.
        std::vector<std::string> entries;
        for (int32_t i = 0; i < list->GetItemCount(); ++i) {
            const MFileListBoxItem* item = list->GetItem(i);
            entries.push_back(ToUTF8(item->name) + "=" + ToUTF8(item->displayName) + (item->isDirectory ? "/" : ""));
        }
        return entries;
    }

    std::optional<gui_test::TestWindows> windows;
    std::unique_ptr<MControl> window;
    MFileListBox* list = nullptr;
};

TEST_F(FileListTest, FiltersDecideWhichFilesAreListedAndHowTheyAreShown)
{
    MakeFolder("d");
    for (const char* name : {"Take.WAV", "notes.txt", "song.mp3", "README", ".hidden.wav", "set.mpresets",
                             "b.MPRESETS"})
        WriteFile(std::string("d/") + name);
    MakeFolder("d/sub.wav");
    struct Case {
        const char* what;
        std::vector<const char*> filter; // empty: no filter
        std::vector<std::string> entries;
    };
    // One extension in the filter shortens the shown names, matched regardless of case. Listing
    // the same extension twice still counts as one. Three extensions keep full names. "wav" lets
    // ".hidden.wav" through, but README fails "txt". The folder "sub.wav" never appears, because
    // directories are off.
    const Case cases[] = {
        {"three extensions", {"wav;mp3;flac"}, {".hidden.wav=.hidden.wav", "song.mp3=song.mp3", "Take.WAV=Take.WAV"}},
        {"one extension", {"mpresets"}, {"b.MPRESETS=b", "set.mpresets=set"}},
        {"the same one twice", {"mpresets", "MPRESETS"}, {"b.MPRESETS=b", "set.mpresets=set"}},
        // One extension in all: only files with it are shown without it.
        {"an empty entry after others", {"mp3", ""},
         {".hidden.wav=.hidden.wav", "b.MPRESETS=b.MPRESETS", "notes.txt=notes.txt", "README=README",
          "set.mpresets=set.mpresets", "song.mp3=song", "Take.WAV=Take.WAV"}},
        {"no dot passes no extension", {"txt"}, {"notes.txt=notes"}},
    };
    // One list is reused; each SetDirectory call replaces the previous entries.
    MakeList(false, false);
    for (const Case& c : cases) {
        MFileTypeList filter = FileListFilter(c.filter);
        list->SetDirectory(At("d"), &filter);
        EXPECT_EQ(Entries(), c.entries) << c.what;
    }
    // A null filter lists every file, compared as a set with the scandir reference called with
    // false.
    list->SetDirectory(At("d"), nullptr);
    std::vector<std::string> ours;
    for (int32_t i = 0; i < list->GetItemCount(); ++i)
        ours.push_back(ToUTF8(list->GetItem(i)->name));
    const std::vector<std::string> reference = directory_test::ScandirNames(Path("d"), false);
    EXPECT_EQ(std::set<std::string>(ours.begin(), ours.end()),
              std::set<std::string>(reference.begin(), reference.end()));
    const std::vector<std::string> keys = directory_test::FoldedKeys(ours);
    // The order ignores case, as in the directory listing.
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
}

TEST_F(FileListTest, DirectoriesFollowTheFilesAndHiddenOnesStayOut)
{
    MakeFolder("d");
    for (const char* folder : {"d/Zeta", "d/alpha", "d/.git"})
        MakeFolder(folder);
    WriteFile("d/file");
    MakeList(true, true);
    list->SetDirectory(At("d"), nullptr);
    // Files come first, then directories in case-insensitive order (alpha before Zeta). ".git" is
    // left out. Showing icons gives an item height of 18.
    EXPECT_EQ(Entries(), (std::vector<std::string>{"file=file", "alpha=alpha/", "Zeta=Zeta/"}));
    EXPECT_EQ(list->GetItemHeightSetting(), 18);
    list->SetSelected(1, false);
    EXPECT_TRUE(list->GetSelectedFileName().IsEmpty()) << "a directory entry has no file name";
    EXPECT_EQ(ToUTF8(list->GetSelectedDisplayName()), "alpha");
    // Rename and Delete leave a directory entry alone: nothing is asked.
    ScriptedAnswers answers({ScriptedAnswers::Close(MModalValue::Yes)});
    list->OnDeleteFile(nullptr);
    list->OnRenameFile(nullptr);
    EXPECT_TRUE(answers.GetAnswered().empty());
    EXPECT_TRUE(IsFolder("d/alpha"));
}

TEST_F(FileListTest, RenameKeepsTheOnlyExtensionAndRefusesNamesThatLeaveTheFolder)
{
    struct Case {
        const char* what;
        const char* typed;
        std::vector<std::string> answered;
        const char* present; // below "d" afterwards
        const char* selected;
    };
    // A plain name keeps the ".mpresets" extension. For "../up" and for a blank name, a second
    // dialog, "window", is shown and closed with Cancel, and the file stays as it was.
    const Case cases[] = {
        {"renamed", "Other", {"text"}, "Other.mpresets", "Other.mpresets"},
        {"up", "../up", {"text", "window"}, "set.mpresets", "set.mpresets"},
        {"empty", "  ", {"text", "window"}, "set.mpresets", "set.mpresets"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(Path("d"));
        MakeFolder("d");
        WriteFile("d/set.mpresets");
        WriteFile("d/a.mpresets");
        MFileTypeList filter = FileListFilter({"mpresets"});
        MakeList(false, false);
        list->SetDirectory(At("d"), &filter);
        // The name is typed in a different case and still selects "set.mpresets".
        list->SelectByName(MString("SET.mpresets"), false);
        ScriptedAnswers answers({ScriptedAnswers::Text(c.typed), ScriptedAnswers::Close(MModalValue::Cancel)});
        list->OnRenameFile(nullptr);
        EXPECT_EQ(answers.GetAnswered(), c.answered) << c.what;
        EXPECT_TRUE(Exists(std::string("d/") + c.present)) << c.what;
        // Nothing named "up.mpresets" appears at the fixture top, so "../up" did not move the file
        // out of "d".
        EXPECT_FALSE(Exists("up.mpresets")) << c.what;
        EXPECT_EQ(ToUTF8(list->GetSelectedFileName()), c.selected) << c.what;
        // Both are reset each round, so the next MakeList starts with fresh windows.
        window.reset();
        windows.reset();
    }
}

TEST_F(FileListTest, ARenameNeverSwapsOneExtensionForAnother)
{
    struct Case {
        const char* file;
        const char* typed;
        const char* renamed;
    };
    // The filter holds one extension, but its empty entry lets other files in.
    const Case cases[] = {{"song.mp3", "tune", "tune.mp3"}, {"Take.WAV", "Other.WAV", "Other.WAV"},
                          {"b.MP3", "c", "c.MP3"}};
    for (const Case& c : cases) {
        std::filesystem::remove_all(Path("d"));
        MakeFolder("d");
        WriteFile(std::string("d/") + c.file);
        MFileTypeList filter = FileListFilter({"mp3", ""});
        MakeList(false, false);
        list->SetDirectory(At("d"), &filter);
        list->SetSelected(0, false);
        ScriptedAnswers answers({ScriptedAnswers::Text(c.typed)});
        list->OnRenameFile(nullptr);
        EXPECT_TRUE(Exists(std::string("d/") + c.renamed)) << c.file;
        EXPECT_EQ(ToUTF8(list->GetSelectedFileName()), c.renamed) << c.file;
        window.reset();
        windows.reset();
    }
}

TEST_F(FileListTest, DeleteRemovesTheSelectedFileOnlyAfterYes)
{
    MakeFolder("d");
    WriteFile("d/a.wav");
    WriteFile("d/b.wav");
    MakeList(false, false);
    list->SetDirectory(At("d"), nullptr);
    // The selection is cleared first, so the Delete below acts only on the row selected inside the
    // block.
    list->SetSelected(-1, false);
    {
        ScriptedAnswers answers({ScriptedAnswers::Close(MModalValue::Yes)});
        list->SetSelected(0, false);
        list->OnDeleteFile(nullptr);
        // Deleting asks exactly one question: the confirmation window, answered Yes.
        EXPECT_EQ(answers.GetAnswered(), std::vector<std::string>{"window"});
    }
    EXPECT_FALSE(Exists("d/a.wav"));
    EXPECT_EQ(Entries(), std::vector<std::string>{"b.wav=b.wav"});
    {
        // Answering No leaves "b.wav" on disk.
        ScriptedAnswers answers({ScriptedAnswers::Close(MModalValue::No)});
        list->SetSelected(0, false);
        list->OnDeleteFile(nullptr);
    }
    EXPECT_TRUE(Exists("d/b.wav"));
    // With no items there is no selection, so Delete shows no dialog.
    list->ClearItems();
    ScriptedAnswers unused({ScriptedAnswers::Close(MModalValue::Yes)});
    list->OnDeleteFile(nullptr);
    EXPECT_TRUE(unused.GetAnswered().empty()) << "nothing selected, nothing asked";
}

// Two files whose names differ only in case: the command acts on the
// selected row's file and changes that row, never its twin's.
TEST_F(FileListTest, RenameAndDeleteActOnTheSelectedRowNotItsCaseTwin)
{
    struct Case {
        const char* selected;
        const char* typed; // null: delete
        std::vector<std::string> present, absent; // below "d" afterwards
        std::vector<std::string> entries;         // sorted, to compare as sets
        const char* selectedAfter;                // null: not checked
    };
    // Each deletion removes only the selected twin. Each rename replaces only that twin. The
    // sorted entries are compared bytewise, so "B.txt=B.txt" sorts before "a.txt=a.txt".
    const Case cases[] = {
        {"A.txt", nullptr, {"a.txt"}, {"A.txt"}, {"a.txt=a.txt"}, nullptr},
        {"a.txt", nullptr, {"A.txt"}, {"a.txt"}, {"A.txt=A.txt"}, nullptr},
        {"A.txt", "B.txt", {"a.txt", "B.txt"}, {"A.txt"}, {"B.txt=B.txt", "a.txt=a.txt"}, "B.txt"},
        {"a.txt", "c.txt", {"A.txt", "c.txt"}, {"a.txt"}, {"A.txt=A.txt", "c.txt=c.txt"}, "c.txt"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(Path("d"));
        MakeFolder("d");
        WriteFile("d/a.txt", "lower");
        WriteFile("d/A.txt", "upper");
        MakeList(false, false);
        list->SetDirectory(At("d"), nullptr);
        ASSERT_EQ(list->GetItemCount(), 2);
        // The test does not fix the order of the two twins, so the row is found by name.
        const int32_t row = ToUTF8(list->GetItem(0)->name) == c.selected ? 0 : 1;
        list->SetSelected(row, false);
        ASSERT_EQ(ToUTF8(list->GetSelectedFileName()), c.selected);
        if (c.typed) {
            ScriptedAnswers answers({ScriptedAnswers::Text(c.typed)});
            list->OnRenameFile(nullptr);
        } else {
            ScriptedAnswers answers({ScriptedAnswers::Close(MModalValue::Yes)});
            list->OnDeleteFile(nullptr);
        }
        for (const std::string& name : c.present)
            EXPECT_TRUE(Exists("d/" + name)) << c.selected << ": " << name;
        for (const std::string& name : c.absent)
            EXPECT_FALSE(Exists("d/" + name)) << c.selected << ": " << name;
        std::vector<std::string> entries = Entries();
        std::sort(entries.begin(), entries.end());
        EXPECT_EQ(entries, c.entries) << c.selected;
        if (c.selectedAfter) {
            EXPECT_EQ(ToUTF8(list->GetSelectedFileName()), c.selectedAfter) << c.selected;
        }
        window.reset();
        windows.reset();
    }
}

// Selecting a file by name (as after a rename) leaves it the only one marked.
TEST_F(FileListTest, ASingleItemIsTheOnlyOneSelected)
{
    MakeFolder("d");
    for (const char* name : {"d/a.wav", "d/b.wav", "d/c.wav"})
        WriteFile(name);
    for (const bool multi : {false, true}) {
        MakeList(false, false);
        list->SetMultiSelect(multi);
        list->SetDirectory(At("d"), nullptr);
        ASSERT_EQ(list->GetItemCount(), 3);
        // Rows 0 and 2 are selected first. SelectByName must then make row 1 current and send
        // exactly one change notice once the events are processed.
        list->SetItemSelected(0, true, false);
        list->SetItemSelected(2, true, false);
        gui_test::NotifyCounter changes;
        list->OnSelectionChange.AddHandler(&changes, &gui_test::NotifyCounter::Count);
        list->SelectByName(FromUTF8("b.wav"), true);
        MGetGlobalEventProcessor()->ProcessEvents();
        EXPECT_EQ(list->GetCurrentIndex(), 1) << multi;
        EXPECT_EQ(changes.count, 1) << multi;
        std::string marks;
        for (int32_t i = 0; i < list->GetItemCount(); ++i)
            marks += list->GetItem(i)->IsSelected() ? 'x' : '-';
        // In multi-select only "b.wav" stays marked. In single-select no row is marked, though row
        // 1 is current.
        EXPECT_EQ(marks, multi ? "-x-" : "---") << multi;
        list->SelectSingleItem(7, true); // not a row: nothing
        MGetGlobalEventProcessor()->ProcessEvents();
        EXPECT_EQ(list->GetCurrentIndex(), 1) << multi;
        EXPECT_EQ(changes.count, 1) << multi;
        window.reset(); // the next list gets a fresh window manager
    }
}

TEST_F(FileListTest, AnUnreadableDirectoryThrowsToTheCaller)
{
    MakeList(false, false);
    // A missing directory ends in an MException rather than an empty list.
    EXPECT_THROW(list->SetDirectory(At("missing"), nullptr), MException);
}

} // namespace
