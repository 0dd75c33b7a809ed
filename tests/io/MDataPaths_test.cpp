/*
 * Checks, inside the DataFoldersTest fixture's temporary tree, how MModule maps table indexes and
 * subfolder names onto a per-user root under home and a machine-wide root under system. It also
 * checks which of those folders a query creates along the way, and how environment variables
 * override the roots. Further tests cover the MFile helpers used underneath: CreatePath, CopyTree
 * and MoveTreesInto. The last tests cover ReadTextFromStream and documentation lookup. Expected
 * paths are written relative to the tree and made absolute by Path, so each comparison is
 * independent of where the tree lies.
 */
#include "io/MDataPaths.h"

#include "ModuleTestSupport.h"

#include "core/MPath.h"
#include "core/MStringList.h"
#include "io/MMemoryStream.h"
#include "io/MModule.h"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

// The default per-user and machine-wide roots that every expectation below is built from; indexes
// 1 and 0 of the table resolve to them when no environment variable overrides them.
const std::string kUserRoot = "home/.local/share/Vantrel";
const std::string kMachineRoot = "system/usr/local/share/Vantrel";

TEST_F(DataFoldersTest, SpecialFoldersLieUnderTheirRootsAndOnlyTheMakersAreMade)
{
    struct Case {
        int32_t index;
        std::string place;
        bool made;
    };
    // One row for each index from 0 to 20. Rows marked true are the maker's own folders (the
    // roots, Menu, the temporary folders), which a query creates. Shared places such as fonts,
    // Documents or Music are only named, never made. Index 2 is home itself, which already exists.
    // Several indexes share a place: 7 and 9, 8 and 10, 11 and 12.
    const Case cases[] = {
        {0, kMachineRoot, true},
        {1, kUserRoot, true},
        {2, "home", true}, // exists already; never made by the query
        {3, "system/usr/local/share/Documents", false},
        {4, "home/Documents", false},
        {5, "system/opt", false},
        {6, "system/usr/lib", false},
        {7, kMachineRoot + "/Menu", true},
        {8, kUserRoot + "/Menu", true},
        {9, kMachineRoot + "/Menu", true},
        {10, kUserRoot + "/Menu", true},
        {11, "home/Desktop", false},
        {12, "home/Desktop", false},
        {13, "system/usr/share/fonts", false},
        {14, "system/usr/local/share/fonts", false},
        {15, "home/Downloads", false},
        {16, "home/Music", false},
        {17, "home/Videos", false},
        {18, "home/Pictures", false},
        {19, kMachineRoot + "/tmp", true},
        {20, kUserRoot + "/!temp", true},
    };
    for (const Case& c : cases) {
        // Tags any failure in this iteration with the row's index.
        SCOPED_TRACE(c.index);
        EXPECT_EQ(Text(MModule::GetDataPath_GlobalRoots(c.index)), Path(c.place));
        // Checked right after the query, so a row whose place an earlier row already made (9 after
        // 7) still expects true.
        EXPECT_EQ(IsFolder(c.place), c.made);
    }
    // Nothing else was made: the system root holds only the maker's folder.
    EXPECT_EQ(Names("system/usr/local/share"), std::vector<std::string>{"Vantrel"});
    // Only .local appears under home, so none of the user-media folders named above was created.
    EXPECT_EQ(Names("home"), std::vector<std::string>{".local"});
}

TEST_F(DataFoldersTest, EnvironmentChoosesTheDataRoots)
{
    // XDG_DATA_HOME gets the maker's folder appended (xdg/Vantrel), while VANTREL_MACHINE_DATA is
    // taken as the machine root itself, with nothing added; both are created on query.
    ScopedEnvironment userData("XDG_DATA_HOME", Path("xdg").c_str());
    ScopedEnvironment machine("VANTREL_MACHINE_DATA", Path("shared").c_str());
    EXPECT_EQ(Text(MModule::GetDataPath_GlobalRoots(MModule::kFolderUserData)), Path("xdg/Vantrel"));
    EXPECT_EQ(Text(MModule::GetDataPath_GlobalRoots(MModule::kFolderGlobalData)), Path("shared"));
    EXPECT_TRUE(IsFolder("xdg/Vantrel"));
    EXPECT_TRUE(IsFolder("shared"));
    // A relative setting is no setting.
    ScopedEnvironment relative("XDG_DATA_HOME", "relative/place");
    // With the relative value now in force, the default root under home is returned instead.
    EXPECT_EQ(Text(MModule::GetDataPath_GlobalRoots(MModule::kFolderUserData)), Path(kUserRoot));
}

TEST_F(DataFoldersTest, IndexOutsideTheTableFails)
{
    // -1 and 21 are the nearest indexes on either side of 0..20; both throw the same message.
    for (int32_t index : {-1, 21}) {
        const MException failure = Thrown([&] { MModule::GetDataPath_GlobalRoots(index); });
        EXPECT_EQ(Text(failure.GetMessage()), "Index out of range.");
    }
}

TEST_F(DataFoldersTest, AFolderThatCannotBeMadeIsNamedAllTheSameExceptTheUserTemporaryFolder)
{
    // A file where the user's data root should be blocks every folder in it.
    MakeFolder("home/.local");
    MakeFolder("home/.local/share");
    WriteFile("home/.local/share/Vantrel", "in the way");
    EXPECT_EQ(Text(MModule::GetDataPath_GlobalRoots(MModule::kFolderUserMenu)), Path(kUserRoot + "/Menu"));
    EXPECT_EQ(Text(MModule::GetDataPath_User("Presets", false)), Path(kUserRoot + "/Presets"));
    // Only the user temporary folder turns the blocked path into an exception. The message names
    // the blocked root, the first level CreatePath could not make, not the temporary folder asked
    // for.
    const MException failure = Thrown([] { MModule::GetDataPath_GlobalRoots(MModule::kFolderUserTemporary); });
    EXPECT_EQ(Text(failure.GetMessage()), "Could not create path \"" + Path(kUserRoot) + "\".");
}

TEST_F(DataFoldersTest, UserSubFolderFallsBackToTheMachineWideOneOnlyWhenAsked)
{
    // With fallback on and no user folder yet, the machine-wide Skins is returned and created, and
    // the user one is not touched.
    EXPECT_EQ(Text(MModule::GetDataPath_User("Skins", true)), Path(kMachineRoot + "/Skins"));
    EXPECT_FALSE(Present(kUserRoot + "/Skins"));
    EXPECT_TRUE(IsFolder(kMachineRoot + "/Skins"));
    // Without fallback the user folder is created and returned even though a machine-wide one now
    // exists.
    EXPECT_EQ(Text(MModule::GetDataPath_User("Skins", false)), Path(kUserRoot + "/Skins"));
    EXPECT_TRUE(IsFolder(kUserRoot + "/Skins"));
    // Once the user's folder exists, it is the answer either way.
    EXPECT_EQ(Text(MModule::GetDataPath_User("Skins", true)), Path(kUserRoot + "/Skins"));
}

TEST_F(DataFoldersTest, UserDataFileStartsAsACopyOfTheMachineWideOne)
{
    // Creates the machine-wide module folder so the settings file can be written into it;
    // NamedModule's name selects that subfolder.
    MModule::GetDataPath_Global("Kestrune");
    WriteFile(kMachineRoot + "/Kestrune/settings.xml", "machine-wide");
    struct NamedModule : MModule {
        NamedModule() { SetName("Kestrune"); }
    } module;

    // The returned path is in the user root's module folder, and because the user file was missing
    // it is first filled from the machine-wide file.
    const MString user = MModule::GetDataPath_File_User(&module, "settings.xml", true);
    EXPECT_EQ(Text(user), Path(kUserRoot + "/Kestrune/settings.xml"));
    EXPECT_EQ(ReadFile(kUserRoot + "/Kestrune/settings.xml"), "machine-wide");
    // From now on the two files are separate.
    WriteFile(kMachineRoot + "/Kestrune/settings.xml", "changed later");
    EXPECT_EQ(Text(MModule::GetDataPath_File_User(&module, "settings.xml", true)), Text(user));
    EXPECT_EQ(ReadFile(kUserRoot + "/Kestrune/settings.xml"), "machine-wide");
    // Without the module folder the file lies in the root; a missing
    // machine-wide file gives the path all the same.
    EXPECT_EQ(Text(MModule::GetDataPath_File_User(&module, "absent.txt", false)), Path(kUserRoot + "/absent.txt"));
    // With no machine-wide file to copy, no user file is created either.
    EXPECT_FALSE(Present(kUserRoot + "/absent.txt"));
}

TEST_F(DataFoldersTest, CreatePathMakesEveryLevelAndNamesTheOneThatFails)
{
    // Makes every missing level in one call; repeating it on an existing folder, and calling it
    // with an empty path, both return without throwing.
    MFile::CreatePath(At("a/b/c/d"));
    EXPECT_TRUE(IsFolder("a/b/c/d"));
    MFile::CreatePath(At("a/b/c/d")); // an existing folder is left alone
    MFile::CreatePath(MString());

    WriteFile("file", "x");
    // The requested path runs through a plain file, and the message names that file rather than
    // the full path asked for.
    const MException failure = Thrown([&] { MFile::CreatePath(At("file/inner/deeper")); });
    EXPECT_EQ(Text(failure.GetMessage()), "Could not create path \"" + Path("file") + "\".");
}

TEST_F(DataFoldersTest, CopyTreeCopiesFoldersWithEverythingInThem)
{
    MakeFolder("source");
    MakeFolder("source/inner");
    WriteFile("source/one.txt", "1");
    WriteFile("source/inner/two.txt", "22");
    // The parents copy/of do not exist beforehand, so CopyTree creates them; a file given as the
    // source is copied as that single file.
    MFile::CopyTree(At("source"), At("copy/of/source"));
    EXPECT_EQ(Names("copy/of/source"), (std::vector<std::string>{"inner", "one.txt"}));
    EXPECT_EQ(ReadFile("copy/of/source/one.txt"), "1");
    EXPECT_EQ(ReadFile("copy/of/source/inner/two.txt"), "22");
    MFile::CopyTree(At("source/one.txt"), At("single.txt"));
    EXPECT_EQ(ReadFile("single.txt"), "1");
}

// Every file below a folder of the test, with its contents.
std::map<std::string, std::string> FilesBelow(const std::string& root)
{
    std::map<std::string, std::string> files;
    std::error_code failed;
    // The error_code overloads stop the walk instead of throwing: a missing root or a failed step
    // ends the loop and returns what was gathered, so a missing root yields an empty map.
    for (std::filesystem::recursive_directory_iterator it(root, failed), end; !failed && it != end;
         it.increment(failed)) {
        if (!it->is_regular_file())
            continue;
        std::FILE* file = std::fopen(it->path().c_str(), "rb");
        std::string text;
        // Reads byte by byte in binary mode; a file that cannot be opened is still recorded, with
        // empty text.
        for (int c; file && (c = std::fgetc(file)) != EOF;)
            text += char(c);
        if (file)
            std::fclose(file);
        // Keys are relative to root: data/new/a.xml under root data becomes new/a.xml, matching
        // the paths in the case table.
        files[std::filesystem::relative(it->path(), root).string()] = text;
    }
    return files;
}

TEST_F(DataFoldersTest, MoveTreesIntoMovesOnceAndLosesNothing)
{
    struct File {
        std::string path;
        std::string text;
        int ageInSeconds = 0;
    };
    struct Case {
        const char* name;
        std::vector<File> before; // "old"/"older": the sources, "new": the destination
        std::vector<File> after;
        int32_t moved;
    };
    // A file moves only when its name is free in new. Among sources holding the same name, the
    // most recently written one moves: fresh, at 5 s, beats stale, at 600 s. The losers stay where
    // they are, and moved counts the files actually moved.
    const Case cases[] = {
        {"only the old folder",
         {{"old/a.xml", "A"}, {"old/sub/b.winstate", "B"}},
         {{"new/a.xml", "A"}, {"new/sub/b.winstate", "B"}},
         2},
        {"a name taken in the new folder stays in the old one",
         {{"old/a.xml", "old A"}, {"old/c.xml", "C"}, {"new/a.xml", "new A"}},
         {{"old/a.xml", "old A"}, {"new/a.xml", "new A"}, {"new/c.xml", "C"}},
         1},
        {"only the new folder", {{"new/a.xml", "A"}}, {{"new/a.xml", "A"}}, 0},
        {"the newest of two old files moves, the other stays",
         {{"old/a.xml", "stale", 600}, {"older/a.xml", "fresh", 5}, {"older/d.xml", "D", 900}},
         {{"old/a.xml", "stale"}, {"new/a.xml", "fresh"}, {"new/d.xml", "D"}},
         2},
        {"a new folder that cannot be made moves nothing",
         {{"old/a.xml", "A"}, {"old/sub/b.xml", "B"}, {"new", "a file in the way"}},
         {{"old/a.xml", "A"}, {"old/sub/b.xml", "B"}, {"new", "a file in the way"}},
         0},
        {"a failed move leaves that file where it was",
         {{"old/a.xml", "A"}, {"old/sub/b.xml", "B"}, {"new/sub", "a file in the way"}},
         {{"new/a.xml", "A"}, {"old/sub/b.xml", "B"}, {"new/sub", "a file in the way"}},
         1},
        {"an old name that is no folder is left alone",
         {{"old", "a file"}, {"older/a.xml", "A"}},
         {{"old", "a file"}, {"new/a.xml", "A"}},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one tree, so each starts from an emptied data folder.
        std::filesystem::remove_all(Path("data"));
        MakeFolder("data");
        // One clock reading for all files, so each age is an exact offset from the same instant.
        const auto now = std::filesystem::file_time_type::clock::now();
        for (const File& file : c.before) {
            std::filesystem::create_directories(std::filesystem::path(Path("data/" + file.path)).parent_path());
            WriteFile("data/" + file.path, file.text);
            // Back-dating the write time gives each file the age the table asks for; files without
            // one get the current time.
            std::filesystem::last_write_time(Path("data/" + file.path), now - std::chrono::seconds(file.ageInSeconds));
        }
        // Sources missing in a case, such as older in most rows, must be passed over; data/new/sub
        // lies inside the destination and must not be moved into it either.
        MStringList sources;
        sources.Add(At("data/old"));
        sources.Add(At("data/older"));
        sources.Add(At("data/new")); // the destination itself is no source,
        sources.Add(At("data"));     // nor what holds it
        sources.Add(At("data/new/sub"));
        EXPECT_EQ(MFile::MoveTreesInto(sources, At("data/new")), c.moved);
        std::map<std::string, std::string> expected;
        for (const File& file : c.after)
            expected[file.path] = file.text;
        EXPECT_EQ(FilesBelow(Path("data")), expected);
        // A folder the moves emptied is gone; a second run changes nothing.
        EXPECT_EQ(IsFolder("data/old"), expected.count("old/a.xml") + expected.count("old/sub/b.xml") > 0);
        EXPECT_EQ(MFile::MoveTreesInto(sources, At("data/new")), 0);
        EXPECT_EQ(FilesBelow(Path("data")), expected);
    }
}

TEST(ReadTextFromStream, BytesWidenedZerosBecomeLineFeedsControlsDropped)
{
    std::string bytes = "tab\there\x01\x1F";
    bytes += '\0';
    bytes += "next\r\n\xC3\xA9";
    bytes += std::string(600, 'z'); // more than one block
    MMemoryStream stream;
    stream.Write(bytes.data(), int32_t(bytes.size()));
    // true rewinds before reading; the write left the position at the end.
    const MString text = ReadTextFromStream(stream, true);
    // The tab survives, \x01 and \x1F vanish, the zero byte becomes \n, and \r is dropped, so \r\n
    // leaves one \n.
    std::u16string expected = u"tab\there\nnext\n";
    // Each byte becomes one unit with its sign carried over, so 0xC3 reads as 0xFFC3 and the UTF-8
    // is not decoded.
    expected += char16_t(0xFFC3);
    expected += char16_t(0xFFA9);
    expected += std::u16string(600, u'z');
    ASSERT_EQ(text.GetLength(), int32_t(expected.size()));
    for (int32_t i = 0; i < text.GetLength(); ++i)
        EXPECT_EQ(text[i], expected[size_t(i)]) << i;
    // Without rewinding, only the rest is read.
    stream.Seek(int64_t(bytes.size()) - 3, MStream::kFromStart);
    EXPECT_EQ(Text(ReadTextFromStream(stream, false)), "zzz");
}

TEST_F(DataFoldersTest, DocumentationIsReadFromTheModulesDocumentationFolder)
{
    struct EffectsModule : MModule {
        EffectsModule() { SetDocumentationFolderName("DocEffects"); }
    } module;
    // Before the file exists, the documentation reads as empty rather than failing.
    EXPECT_EQ(Text(MModule::LoadDocumentation(&module, "Align")), "");
    MFile::CreatePath(At(kMachineRoot + "/Data/DocEffects"));
    // The \x07 control byte is dropped on reading while the trailing line feed is kept, as in
    // ReadTextFromStream.
    WriteFile(kMachineRoot + "/Data/DocEffects/Align.txt", "How to align\x07 tracks.\n");
    EXPECT_EQ(Text(MModule::LoadDocumentation(&module, "Align")), "How to align tracks.\n");
    // The folder lies under the machine root's Data folder, named by SetDocumentationFolderName.
    EXPECT_EQ(Text(MModule::GetDocumentationFolder(&module)), Path(kMachineRoot + "/Data/DocEffects"));
}

}  // namespace
