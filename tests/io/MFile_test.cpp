/*
 * Exercises MFile's listing, volume, delete, rename, copy, keep-aside, folder, attribute,
 * file-time and folder-icon functions against a real temporary folder. Each fixture derives from
 * TemporaryFolderTest and builds files, folders and links with its helpers before calling MFile.
 * Results are then compared with what lstat, readdir, cp and gmtime report. Tree and Strings turn
 * the file system and MStringList into standard containers, so EXPECT_EQ compares whole results
 * and prints the difference. Tests that change process-wide state (USER, the system root, the icon
 * loader, the umask, the working folder) set it back before their checks.
 */
#include "FileTestSupport.h"

#include "core/MDateTime.h"
#include "core/MStringList.h"
#include "io/MFile.h"
#include "io/MFileStream.h"
#include "platform/files/Files.h"
#include "platform/folders/Folders.h"

#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <set>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>

// The drawing layer's bitmap is not linked into these tests: this one keeps
// what the fake loader read.
class MBitmap {
public:
    // Holds the bytes LoadFakePNG accepted; it stays empty when no icon was loaded, which is what
    // the icon tests check for.
    std::string contents;
};

namespace {

// Keeps the list's order and converts each entry with Text, so a whole listing can be compared
// with a vector literal.
std::vector<std::string> Strings(const MStringList& list)
{
    std::vector<std::string> strings;
    for (const MString& text : list)
        strings.push_back(Text(text));
    return strings;
}

// The tree below a folder as lstat sees it: every entry's relative path with
// its kind and contents (a link's text, a file's bytes).
std::map<std::string, std::string> Tree(const std::string& folder, const std::string& prefix = "")
{
    std::map<std::string, std::string> tree;
    // A folder that is missing or cannot be opened gives an empty map rather than a failure.
    DIR* listing = opendir(folder.c_str());
    if (!listing)
        return tree;
    while (const dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        const std::string path = folder + "/" + name;
        const std::string relative = prefix + name;
        struct stat status;
        // lstat rather than stat, so a link is reported as a link and never followed; its result
        // is not checked.
        lstat(path.c_str(), &status);
        if (S_ISLNK(status.st_mode)) {
            char text[4096];
            // readlink does not add a terminating NUL, so the returned length bounds the text.
            const ssize_t length = readlink(path.c_str(), text, sizeof text);
            tree[relative] = "link " + std::string(text, size_t(length));
        } else if (S_ISDIR(status.st_mode)) {
            tree[relative] = "folder";
            // Recurses with the prefix "relative/", so nested entries are keyed like "a/b/deep".
            // Links are classified first, so a linked folder is never descended.
            const auto inner = Tree(path, relative + "/");
            tree.insert(inner.begin(), inner.end());
        } else {
            std::ifstream in(path, std::ios::binary);
            std::ostringstream contents;
            contents << in.rdbuf();
            tree[relative] = "file " + contents.str();
        }
    }
    closedir(listing);
    return tree;
}

// Builds one MFileType per text, in the given order. An empty text gives a type that, per the
// listing cases, takes every file; for example, Filter({"mid", ""}) matches nothing by its first
// type and everything by its second.
MFileTypeList Filter(std::initializer_list<const char*> extensionTexts)
{
    MFileTypeList filter;
    for (const char* extensions : extensionTexts)
        filter.Add(new MFileType(MString("type"), MString(extensions)));
    return filter;
}

// ---- Listings ---------------------------------------------------------------------

class FileListTest : public TemporaryFolderTest {
protected:
    // music holds two wav files that differ in the case of both name and extension, a txt file, an
    // extensionless file, a subfolder with a wav and a link to outside. The link's folder holds a
    // wav that must never show up in a listing.
    void SetUp() override
    {
        TemporaryFolderTest::SetUp();
        MakeFolder("outside");
        WriteFile("outside/secret.wav", "s");
        MakeFolder("music");
        WriteFile("music/B.wav", "b");
        WriteFile("music/a.WAV", "a");
        WriteFile("music/c.txt", "c");
        WriteFile("music/noext", "n");
        MakeFolder("music/s");
        WriteFile("music/s/d.wav", "d");
        MakeLink("music/link", Path("outside"));
    }
};

TEST_F(FileListTest, ListingsFollowTheTable)
{
    const MFileTypeList wav = Filter({"wav"});
    const MFileTypeList txt = Filter({"txt"});
    const MFileTypeList everything = Filter({""});
    const MFileTypeList midiOrAll = Filter({"mid", ""});
    struct Case {
        const char* name;
        bool folders;
        bool files;
        const char* base;  // relative to the temporary folder ("": itself); null: none
        const char* path;
        bool recursive;
        const MFileTypeList* filter;
        std::vector<std::string> expected;  // "$" stands for the temporary folder
    };
    // Each case names the listing flags, the base and the path, whether to recurse, and the filter
    // (null: no filter). The expected entries are written in sorted order.
    const Case cases[] = {
        {"full paths, matched and sorted ignoring case", false, true, nullptr, "music", false, &wav,
         {"$/music/a.WAV", "$/music/B.wav"}},
        {"names relative to the folder itself", false, true, "music", "music", false, &wav, {"a.WAV", "B.wav"}},
        {"relative to a folder above", false, true, "", "music", false, &wav, {"music/a.WAV", "music/B.wav"}},
        {"recursive: files below, not the folder", false, true, "music", "music", true, &wav,
         {"a.WAV", "B.wav", "s/d.wav"}},
        {"an empty extension list takes every file", false, true, "music", "music", false, &everything,
         {"a.WAV", "B.wav", "c.txt", "link", "noext"}},
        {"file types are tried in order", false, true, "music", "music", false, &midiOrAll,
         {"a.WAV", "B.wav", "c.txt", "link", "noext"}},
        {"folders only; a link is no folder", true, false, "music", "music", false, nullptr, {"s"}},
        {"everything, recursive, never through the link", true, true, "music", "music", true, nullptr,
         {"a.WAV", "B.wav", "c.txt", "link", "noext", "s", "s/d.wav"}},
        {"a file path adds itself when it matches", false, true, nullptr, "music/c.txt", false, &txt,
         {"$/music/c.txt"}},
        {"a file path that does not match adds nothing", false, true, nullptr, "music/c.txt", false, &wav, {}},
        {"a file path adds nothing when files are not wanted", true, false, nullptr, "music/c.txt", false, nullptr,
         {}},
        {"a missing path adds nothing", true, true, nullptr, "music/missing", true, nullptr, {}},
        {"a link to a folder is listed as a file", true, true, nullptr, "music/link", true, nullptr,
         {"$/music/link"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MStringList list;
        // Three forms of base: null gives an empty MString (full paths come back), "" gives the
        // temporary folder itself, and any other text gives that folder below it.
        MString base = !c.base ? MString() : *c.base ? At(c.base) : FromUTF8(root);
        MString path = At(c.path);
        // base and path are passed as modifiable MStrings; the call may rewrite them, as
        // PathAndBaseComeBackNormalised checks.
        MFile::GetFileList(c.folders, c.files, base, path, c.recursive, list, c.filter);
        std::vector<std::string> expected;
        for (std::string entry : c.expected)
            expected.push_back(entry[0] == '$' ? root + entry.substr(1) : entry);
        std::vector<std::string> got = Strings(list);
        // A recursive listing is in file-system order, so it is only checked for an order
        // constraint and then compared as sorted sets.
        if (c.recursive) {
            // The file system's order, with every folder before its contents.
            for (size_t i = 0; i < got.size(); ++i) {
                // Fails if an earlier entry starts with got[i] + "/", that is, if something inside
                // a folder was listed before the folder itself.
                for (size_t j = 0; j < i; ++j)
                    EXPECT_NE(got[j].rfind(got[i] + "/", 0), 0u) << got[i] << " after " << got[j];
            }
            std::sort(got.begin(), got.end());
            std::sort(expected.begin(), expected.end());
        }
        EXPECT_EQ(got, expected);
    }
}

// Backslashes and trailing separators are accepted. Afterwards path holds the slash form of the
// music folder and base holds "music".
TEST_F(FileListTest, PathAndBaseComeBackNormalised)
{
    MStringList list;
    MString base = FromUTF8(root + "\\");
    MString path = FromUTF8(root + "\\music\\");
    MFile::GetFileList(false, true, base, path, false, list, nullptr);
    EXPECT_EQ(Text(path), Path("music"));
    EXPECT_EQ(Text(base), "music");
    // The five entries are a.WAV, B.wav, c.txt, link and noext; s is a folder, and folders were
    // not asked for.
    EXPECT_EQ(list.GetCount(), 5);
}

// Entries already in the list are sorted with the new ones ignoring case: "AA", "s", "zz".
TEST_F(FileListTest, TheSortTakesInWhatTheListHeldBefore)
{
    MStringList list;
    list.Add(MString("zz"));
    list.Add(MString("AA"));
    MString base = At("music");
    MString path = At("music");
    MFile::GetFileList(true, false, base, path, false, list, nullptr);
    EXPECT_EQ(Strings(list), (std::vector<std::string>{"AA", "s", "zz"}));
}

// Link and subfolder are both reported, but only the real folder has isFolder set. Next keeps
// returning false once the listing is exhausted.
TEST_F(FileListTest, TheIteratorReportsFoldersAndRefusesWhatIsNoFolder)
{
    MFile::DirectoryIterator iterator;
    iterator.Open(At("music"), true, true, nullptr);
    std::map<std::string, bool> entries;
    MFile::DirectoryEntry entry;
    while (iterator.Next(entry))
        entries[Text(entry.name)] = entry.isFolder;
    EXPECT_EQ(entries, (std::map<std::string, bool>{{"B.wav", false}, {"a.WAV", false}, {"c.txt", false},
                                                    {"link", false}, {"noext", false}, {"s", true}}));
    EXPECT_FALSE(iterator.Next(entry));
    // A file, a link to a folder and a missing path each make Open throw. After a failed Open,
    // Next yields nothing, even though the iterator had been opened before.
    for (const char* notAFolder : {"music/c.txt", "music/link", "music/missing"}) {
        const MException failure = Thrown([&] { iterator.Open(At(notAFolder), true, true, nullptr); });
        EXPECT_EQ(Text(failure.GetMessage()), "Could not access path \"" + Path(notAFolder) + "\" to get file list.");
        EXPECT_FALSE(iterator.Next(entry));
    }
}

TEST_F(FileListTest, ANameThatNormalisingWouldChangeIsNotListed)
{
    // The backslashes in this single file name would become slashes under normalising, giving a
    // path that climbs out of music. The entry is left out, so the count stays at the five
    // ordinary entries.
    WriteFile("music/..\\..\\victim", "x");
    MStringList list;
    MString base;
    MString path = At("music");
    MFile::GetFileList(false, true, base, path, false, list, nullptr);
    EXPECT_EQ(list.GetCount(), 5);
}

// The volumes are the folders inside /media/$USER, /run/media/$USER and /mnt
// under the system root: files, links and the mount folders themselves are
// not volumes, and the full paths from all three sort together ignoring case.
TEST_F(FileListTest, VolumesAreTheFoldersInsideTheMountFolders)
{
    // GetVolumeList reads $USER to pick the per-user mount folders, so USER is set to "tester" and
    // the previous value is restored afterwards.
    const char* savedUser = getenv("USER");
    const std::string user = savedUser ? savedUser : "";
    setenv("USER", "tester", 1);
    // The "other" user's folder must not show up. The hidden folder inside mnt counts as a volume,
    // while the file and the link beside it do not.
    for (const char* folder : {"sys", "sys/media", "sys/media/tester", "sys/media/other", "sys/media/other/nope",
                               "sys/run", "sys/run/media", "sys/run/media/tester", "sys/mnt", "sys/media/tester/usb",
                               "sys/run/media/tester/Backup", "sys/mnt/data", "sys/mnt/.hidden"})
        MakeFolder(folder);
    WriteFile("sys/mnt/file", "x");
    MakeLink("sys/mnt/link", Path("sys/mnt/data"));
    // The mount folders are looked up under this root; it is reset to the empty string before any
    // check runs.
    FoldersSetSystemRoot(Path("sys"));
    MStringList list;
    MFile::GetVolumeList(list);
    FoldersSetSystemRoot(std::string());
    if (savedUser)
        setenv("USER", user.c_str(), 1);
    else
        unsetenv("USER");
    // Full paths sorted ignoring case: media before mnt before run.
    EXPECT_EQ(Strings(list), (std::vector<std::string>{Path("sys/media/tester/usb"), Path("sys/mnt/.hidden"),
                                                      Path("sys/mnt/data"), Path("sys/run/media/tester/Backup")}));
}

TEST_F(FileListTest, NoMountFoldersGiveNoVolumes)
{
    // "empty" is never created, so none of the three mount folders exist under this root.
    FoldersSetSystemRoot(Path("empty"));
    MStringList list;
    MFile::GetVolumeList(list);
    FoldersSetSystemRoot(std::string());
    EXPECT_EQ(list.GetCount(), 0);
}

// ---- Deleting ---------------------------------------------------------------------

using DeleteTest = TemporaryFolderTest;

// The tree holds a link to a folder, a link to a file and a dangling link. Each is removed as a
// link, so outside and its file keep their contents.
TEST_F(DeleteTest, DeleteDirectoryRemovesTheTreeButNothingALinkNames)
{
    MakeFolder("outside");
    WriteFile("outside/keep", "keep");
    MakeFolder("tree");
    MakeFolder("tree/a");
    MakeFolder("tree/a/b");
    WriteFile("tree/a/b/deep", "1");
    WriteFile("tree/a/file", "2");
    MakeFolder("tree/empty");
    MakeLink("tree/a/folder-link", Path("outside"));
    MakeLink("tree/file-link", Path("outside/keep"));
    MakeLink("tree/dangling", Path("nowhere"));
    MFile::DeleteDirectory(At("tree"));
    EXPECT_EQ(Names("."), std::vector<std::string>{"outside"});
    EXPECT_EQ(Tree(Path("outside")), (std::map<std::string, std::string>{{"keep", "file keep"}}));
}

// The whole tree is walked before anything goes: a kept folder met anywhere
// in it (by identity, as a bind mount of it would be met) stops the
// deletion with nothing deleted, files listed before it included; a kept
// folder a link names is outside the tree.
TEST_F(DeleteTest, DeleteDirectoryMeetingAKeptFolderDeletesNothing)
{
    // kept is the folder whose identity is handed over; refused is the folder the error names, or
    // null when deletion goes ahead.
    struct Case {
        const char* kept;
        const char* refused; // null: the tree goes
    };
    // outside is reachable only through the link tree/a/link, so it does not stop the deletion of
    // tree.
    const Case cases[] = {{"tree/a/b", "tree/a/b"}, {"tree", "tree"}, {"outside", nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kept);
        for (const char* folder : {"outside", "tree", "tree/a", "tree/a/b"})
            MakeFolder(folder);
        for (const char* file : {"outside/keep", "tree/first", "tree/a/file", "tree/a/b/deep", "tree/z"})
            WriteFile(file, "x");
        MakeLink("tree/a/link", Path("outside"));
        MFile::ObjectIdentity kept;
        // Identity is the device and inode pair; the same pair is what a bind mount of the folder
        // would show.
        ASSERT_TRUE(MFile::GetObjectIdentity(At(c.kept), kept.device, kept.inode));
        if (c.refused) {
            const MException failure = Thrown([&] { MFile::DeleteDirectory(At("tree"), {kept}); });
            EXPECT_EQ(Text(failure.GetMessage()), "The folder \"" + Path(c.refused) + "\" cannot be deleted.");
            // The seven entries are first, z, a, a/file, a/link, a/b and a/b/deep. None is
            // missing, not even first, which comes before the kept folder.
            EXPECT_EQ(Tree(Path("tree")).size(), 7u);
        } else {
            MFile::DeleteDirectory(At("tree"), {kept});
            EXPECT_EQ(Names("."), std::vector<std::string>{"outside"});
        }
        EXPECT_EQ(ReadFile("outside/keep"), "x");
        // Removed with std::filesystem whatever the case's outcome, so each case starts from an
        // empty temporary folder.
        std::filesystem::remove_all(Path("tree"));
        std::filesystem::remove_all(Path("outside"));
    }
}

TEST_F(DeleteTest, DeleteDirectoryOfALinkRemovesTheLinkOnly)
{
    MakeFolder("outside");
    WriteFile("outside/keep", "keep");
    MakeLink("link", Path("outside"));
    // A link to a folder is removed as a link; the folder it names and the file inside stay.
    MFile::DeleteDirectory(At("link"));
    EXPECT_EQ(Names("."), std::vector<std::string>{"outside"});
    EXPECT_EQ(ReadFile("outside/keep"), "keep");
}

TEST_F(DeleteTest, DeleteDirectoryNeverReachesOutsideThroughAName)
{
    // Normalising "..\..\victim" would make "/" of its "\": the file outside.
    WriteFile("victim", "keep");
    MakeFolder("t");
    MakeFolder("t/u");
    // A single file whose name holds backslashes. It is not deleted, so t/u stays non-empty and
    // its removal fails, while the file at the top level keeps its contents.
    WriteFile("t/u/..\\..\\victim", "trap");
    const MException failure = Thrown([&] { MFile::DeleteDirectory(At("t/u")); });
    EXPECT_EQ(Text(failure.GetMessage()), "Could not remove directory \"" + Path("t/u") + "\".");
    EXPECT_EQ(ReadFile("victim"), "keep");
}

TEST_F(DeleteTest, FailuresNameThePath)
{
    MakeFolder("full");
    WriteFile("full/x", "x");
    WriteFile("file", "f");
    struct Case {
        void (*operation)(const MString&);
        const char* path;
        std::string message;
    };
    // Deleting a file, removing a folder that is full, is a file or is missing, and deleting a
    // missing tree each throw. Each message carries the full path and code 0. A missing tree is
    // reported through the file deletion message.
    const Case cases[] = {
        {MFile::DeleteFile, "missing", "Could not delete file \"$\"."},
        {MFile::RemoveDirectory, "full", "Could not remove directory \"$\"."},
        {MFile::RemoveDirectory, "file", "Could not remove directory \"$\"."},
        {MFile::RemoveDirectory, "missing", "Could not remove directory \"$\"."},
        {MFile::DeleteDirectory, "missing", "Could not delete file \"$\"."},
    };
    for (const Case& c : cases) {
        const MException failure = Thrown([&] { c.operation(At(c.path)); });
        std::string message = c.message;
        message.replace(message.find('$'), 1, Path(c.path));
        EXPECT_EQ(Text(failure.GetMessage()), message);
        EXPECT_EQ(failure.GetCode(), 0);
    }
    // The failed calls left the full folder's file and the plain file in place.
    EXPECT_EQ(ReadFile("full/x"), "x");
    EXPECT_EQ(ReadFile("file"), "f");
}

TEST_F(DeleteTest, DeleteFileRemovesALinkAndKeepsItsTarget)
{
    WriteFile("target", "t");
    MakeLink("link", Path("target"));
    // DeleteFile removes the link itself, and the file it names stays.
    MFile::DeleteFile(At("link"));
    EXPECT_EQ(Names("."), std::vector<std::string>{"target"});
}

// ---- Renaming ---------------------------------------------------------------------

using RenameTest = TemporaryFolderTest;

TEST_F(RenameTest, RenamesFollowTheTable)
{
    // code 0 means the rename succeeds; any other value is the code the failure message must
    // carry. after is the expected Tree of the work folder.
    struct Case {
        const char* name;
        const char* from;
        const char* to;
        int32_t code;  // 0: succeeds
        std::map<std::string, std::string> after;
    };
    // "b/../a/x.txt" resolves to a/x.txt; moving it into B shows that b and B are separate
    // folders.
    const Case cases[] = {
        {"the same text does nothing", "a/x.txt", "a/x.txt", 0,
         {{"a", "folder"}, {"a/x.txt", "file x"}, {"b", "folder"}, {"B", "folder"}}},
        {"a change of letter case is made", "a/x.txt", "a/X.txt", 0,
         {{"a", "folder"}, {"a/X.txt", "file x"}, {"b", "folder"}, {"B", "folder"}}},
        {"into another folder under another name", "a/x.txt", "b/y.txt", 0,
         {{"a", "folder"}, {"b", "folder"}, {"b/y.txt", "file x"}, {"B", "folder"}}},
        {"folders differing in case only are different folders", "b/../a/x.txt", "B/x.txt", 0,
         {{"a", "folder"}, {"b", "folder"}, {"B", "folder"}, {"B/x.txt", "file x"}}},
        {"a folder is renamed with its contents", "a", "c", 0,
         {{"c", "folder"}, {"c/x.txt", "file x"}, {"b", "folder"}, {"B", "folder"}}},
        {"another object of the name is never replaced", "a/x.txt", "b/taken", -48,
         {{"a", "folder"}, {"a/x.txt", "file x"}, {"b", "folder"}, {"b/taken", "file t"}, {"B", "folder"}}},
        {"a missing source", "a/missing", "a/y", -43,
         {{"a", "folder"}, {"a/x.txt", "file x"}, {"b", "folder"}, {"B", "folder"}}},
        {"a missing target folder", "a/x.txt", "nowhere/x.txt", -43,
         {{"a", "folder"}, {"a/x.txt", "file x"}, {"b", "folder"}, {"B", "folder"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string work = "work";
        MakeFolder(work);
        MakeFolder(work + "/a");
        MakeFolder(work + "/b");
        MakeFolder(work + "/B");
        WriteFile(work + "/a/x.txt", "x");
        // The occupying file is created only for the case that expects the rename to refuse
        // replacing it.
        if (c.code == -48)
            WriteFile(work + "/b/taken", "t");
        const MString from = At(work + "/" + c.from);
        const MString to = At(work + "/" + c.to);
        if (c.code == 0) {
            MFile::Rename(from, to);
        } else {
            const MException failure = Thrown([&] { MFile::Rename(from, to); });
            EXPECT_EQ(Text(failure.GetMessage()), "Could not rename file \"" + Text(from) + "\" to \"" + Text(to) +
                                                      "\" (code " + std::to_string(c.code) + ").");
        }
        EXPECT_EQ(Tree(Path(work)), c.after);
        // The work folder is removed after each case, so every case starts from the same a, b, B
        // and a/x.txt.
        MFile::DeleteDirectory(At(work));
    }
}

TEST_F(RenameTest, RenamingALinkMovesTheLink)
{
    WriteFile("target", "t");
    MakeLink("link", Path("target"));
    // The link itself moves and keeps its text; the target file is untouched.
    MFile::Rename(At("link"), At("renamed"));
    EXPECT_EQ(LinkText("renamed"), Path("target"));
    EXPECT_EQ(ReadFile("target"), "t");
}

// ---- Copying ----------------------------------------------------------------------

using CopyTest = TemporaryFolderTest;

TEST_F(CopyTest, CopyFileReplacesSafelyWithTheUmask)
{
    // With umask 027 a new file gets 0666 & ~027 = 0640. The copy is created that way, not given
    // the old target's mode.
    ScopedUmask mask(027);
    WriteFile("source", std::string(10000, 's'));
    WriteFile("target", "old");
    MFile::CopyFile(At("source"), At("target"));
    EXPECT_EQ(ReadFile("target"), std::string(10000, 's'));
    EXPECT_EQ(Permissions("target"), 0640u);
    // No temporary file is left beside the target after the replacement.
    EXPECT_EQ(Names("."), (std::vector<std::string>{"source", "target"}));
}

TEST_F(CopyTest, CopyFailuresLeaveTheTargetAlone)
{
    WriteFile("target", "old");
    MakeFolder("folder");
    // A missing source fails with kStreamSetup and an open-failure message.
    const MException missing = Thrown([&] { MFile::CopyFile(At("missing"), At("target")); });
    EXPECT_EQ(missing.GetCode(), MException::kStreamSetup);
    EXPECT_EQ(Text(missing.GetMessage()), "File \"" + Path("missing") + "\" could not be open. Make sure it exists.");
    WriteFile("source", "new");
    // A target that is a folder or lies in a missing folder fails with the create message. In both
    // cases the existing target keeps "old", and nothing is left inside folder.
    for (const char* target : {"folder", "nowhere/target"}) {
        const MException failure = Thrown([&] { MFile::CopyFile(At("source"), At(target)); });
        EXPECT_EQ(Text(failure.GetMessage()), "File \"" + Path(target) +
                                                  "\" could not be created. Make sure there is no write-protected file "
                                                  "already existing.");
    }
    EXPECT_EQ(ReadFile("target"), "old");
    EXPECT_EQ(Names("folder"), std::vector<std::string>{});
}

TEST_F(CopyTest, ALinkIsCopiedAsALink)
{
    MakeFolder("outside");
    WriteFile("outside/secret", "secret");
    MakeLink("link", Path("outside/secret"));
    WriteFile("target", "old");
    // Copying a link makes a link with the same text. An existing target is replaced by the link,
    // and a new name gets one too. The linked file is never read or changed.
    MFile::CopyFile(At("link"), At("target"));
    EXPECT_EQ(LinkText("target"), Path("outside/secret"));
    MFile::CopyFile(At("link"), At("copy"));
    EXPECT_EQ(LinkText("copy"), Path("outside/secret"));
    EXPECT_EQ(ReadFile("outside/secret"), "secret");
}

// A copy holds what its source held when the source was last written: it
// takes that time, to the nanosecond, so that no reader takes it for a file
// being written now.
TEST_F(CopyTest, ACopyTakesTheModificationTimeOfItsSource)
{
    WriteFile("source", "settled");
    // UTIME_OMIT leaves the access time alone; the modification time becomes 1500000000 seconds
    // and 123456789 nanoseconds.
    const timespec written[2] = {{0, UTIME_OMIT}, {1500000000, 123456789}};
    ASSERT_EQ(utimensat(AT_FDCWD, Path("source").c_str(), written, 0), 0);
    MFile::CopyFile(At("source"), At("copy"));
    struct stat status {};
    ASSERT_EQ(stat(Path("copy").c_str(), &status), 0);
    EXPECT_EQ(status.st_mtim.tv_sec, written[1].tv_sec);
    EXPECT_EQ(status.st_mtim.tv_nsec, written[1].tv_nsec);
    EXPECT_EQ(ReadFile("copy"), "settled");
}

// Copies a tree the way the data folders do: a file with CopyFile, a folder
// by creating it and copying each of its entries (sorted, not recursive).
void CopyTree(const MString& source, const MString& destination)
{
    // A link to a folder is not a directory by IsDirectory, so links go to CopyFile, which copies
    // them as links.
    if (!MFile::IsDirectory(source)) {
        MFile::CopyFile(source, destination);
        return;
    }
    MFile::CreateDir(destination);
    MStringList entries;
    MString base = source;
    MString path = source;
    // Non-recursive and with base equal to the folder, so entries are bare names; the recursion
    // comes from CopyTree calling itself for each one.
    MFile::GetFileList(true, true, base, path, false, entries, nullptr);
    for (const MString& entry : entries)
        CopyTree(JoinPath(source, entry), JoinPath(destination, entry));
}

TEST_F(CopyTest, ARecursiveCopyMatchesCpAndNeverFollowsALinkOutOfTheTree)
{
    MakeFolder("outside");
    WriteFile("outside/secret", "secret");
    MakeFolder("tree");
    MakeFolder("tree/sub");
    MakeFolder("tree/sub/empty");
    WriteFile("tree/top", "top");
    WriteFile("tree/sub/inner", std::string(5000, 'i'));
    MakeLink("tree/sub/outside-folder", Path("outside"));
    MakeLink("tree/outside-file", Path("outside/secret"));
    MakeLink("tree/relative", "sub/inner");

    CopyTree(At("tree"), At("copy"));
    // cp -a makes the reference copy, and its tree must match the one CopyTree made entry by
    // entry.
    ASSERT_EQ(std::system(("cp -a '" + Path("tree") + "' '" + Path("reference") + "'").c_str()), 0);
    EXPECT_EQ(Tree(Path("copy")), Tree(Path("reference")));
    // The absolute link text is kept as is, so the copy still names the outside folder and never
    // copies its contents.
    EXPECT_EQ(Tree(Path("copy"))["sub/outside-folder"], "link " + Path("outside"));
    EXPECT_EQ(Tree(Path("outside")), (std::map<std::string, std::string>{{"secret", "file secret"}}));
}

// ---- Keeping files aside ----------------------------------------------------------

using KeepTest = TemporaryFolderTest;

// A file kept aside that repeats the file kept just before it byte for byte
// goes, and the earlier one stays as it was; one that differs anywhere, past
// the first mebibyte too, or is kept first, stays.
TEST_F(KeepTest, ARepeatOfTheLastKeptFileGoesAnyOtherStays)
{
    // One mebibyte plus 70000 bytes, so a comparison that stopped at the first mebibyte would miss
    // the changed last byte.
    const std::string large((size_t(1) << 20) + 70000, 'x');
    std::string largeChangedLast = large;
    largeChangedLast.back() = 'y';
    struct Case {
        const char* what;
        const char* before; // kept first (null: nothing)
        std::string kept;
        bool goes;
    };
    const Case cases[] = {
        {"kept first", nullptr, "<a", false},
        {"the same few bytes", "<a", "<a", true},
        {"the same bytes, over a mebibyte", large.c_str(), large, true},
        {"its last byte differs, over a mebibyte", large.c_str(), largeChangedLast, false},
        {"one byte longer", "<a", "<ab", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MakeFolder("work");
        const MString library = At("work/library.xml");
        if (c.before) {
            WriteFile("work/library.xml", c.before);
            // The first keep of library.xml is renamed to library.xml.damaged-1.
            ASSERT_EQ(Text(MFile::KeepAsDamaged(library)), Path("work/library.xml.damaged-1"));
        }
        WriteFile("work/library.xml", c.kept);
        // KeepAsDamaged moves the file aside and returns the new path. DropRepeatedKeep returns
        // true and removes that path only when it repeats the previous keep.
        const MString kept = MFile::KeepAsDamaged(library);
        EXPECT_EQ(MFile::DropRepeatedKeep(library, kept), c.goes);
        // Whether or not the keep is dropped, the original name is free afterwards.
        EXPECT_FALSE(Present("work/library.xml"));
        if (c.goes) {
            EXPECT_FALSE(MFile::Exists(kept));
        } else {
            // The kept path is made relative by stripping root and its slash. EXPECT_TRUE with ==
            // means a mismatch does not print the large strings.
            EXPECT_TRUE(ReadFile(Text(kept).substr(root.size() + 1)) == c.kept);
        }
        if (c.before) {
            EXPECT_TRUE(ReadFile("work/library.xml.damaged-1") == c.before);
        }
        // Clears work so the next case starts with no earlier keep.
        MFile::DeleteDirectory(At("work"));
    }
}

// ---- Folders and attributes ------------------------------------------------------

using AttributeTest = TemporaryFolderTest;

TEST_F(AttributeTest, CreateDirMakesOneLevelWithTheUmask)
{
    // With umask 022 a new folder gets 0777 & ~022 = 0755.
    ScopedUmask mask(022);
    MFile::CreateDir(At("new"));
    EXPECT_EQ(Permissions("new"), 0755u);
    MFile::CreateDir(At("new"));  // already there: nothing
    WriteFile("file", "f");
    // A missing parent and an existing file both fail, because only one level is created. Neither
    // leaves anything new behind.
    for (const char* path : {"missing/new", "file"}) {
        const MException failure = Thrown([&] { MFile::CreateDir(At(path)); });
        EXPECT_EQ(Text(failure.GetMessage()), "Could not create path \"" + Path(path) + "\".");
    }
    EXPECT_EQ(Names("."), (std::vector<std::string>{"file", "new"}));
}

TEST_F(AttributeTest, SetFileAttributesNeverChangesWhatALinkNames)
{
    WriteFile("file", "f");
    chmod(Path("file").c_str(), 0600);
    MakeLink("link", Path("file"));
    MFile::SetFileAttributes(At("file"), 0640);
    EXPECT_EQ(Permissions("file"), 0640u);
    // A missing path is left alone without an error, whereas a link makes the call throw. The file
    // the link names keeps 0640.
    MFile::SetFileAttributes(At("missing"), 0777);  // left alone
    const MException failure = Thrown([&] { MFile::SetFileAttributes(At("link"), 0777); });
    EXPECT_EQ(Text(failure.GetMessage()), "Cannot change file attributes for \"" + Path("link") + "\".");
    EXPECT_EQ(Permissions("file"), 0640u);
}

TEST_F(AttributeTest, ExistenceFolderAndSize)
{
    WriteFile("file", "0123456789");
    MakeFolder("folder");
    MakeLink("folder-link", Path("folder"));
    MakeLink("dangling", Path("nowhere"));
    struct Case {
        const char* path;
        bool exists;
        bool isFolder;
        int64_t size;
    };
    // Only the plain file has a size; folders, links and missing paths give -1. A link to a folder
    // is not a folder, and a dangling link still exists.
    const Case cases[] = {
        {"file", true, false, 10},       {"folder", true, true, -1},     {"folder-link", true, false, -1},
        {"dangling", true, false, -1},   {"missing", false, false, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MFile::Exists(At(c.path)), c.exists) << c.path;
        EXPECT_EQ(MFile::IsDirectory(At(c.path)), c.isFolder) << c.path;
        EXPECT_EQ(MFile::GetFileSize(At(c.path)), c.size) << c.path;
    }
    // An empty path never exists.
    EXPECT_FALSE(MFile::Exists(MString()));
}

TEST_F(AttributeTest, CurrentDirectoryIsNormalised)
{
    char folder[4096];
    ASSERT_NE(getcwd(folder, sizeof folder), nullptr);
    // The working folder is changed to root and set back before the result is compared, so a
    // failed check cannot leave later tests in root.
    ASSERT_EQ(chdir(root.c_str()), 0);
    const MString current = MFile::GetCurrentDirectory();
    ASSERT_EQ(chdir(folder), 0);
    EXPECT_EQ(Text(current), root);
}

// The expected fields come from the C library's gmtime, not from MDateTime.
TEST_F(AttributeTest, FileTimesAreUTCWithoutMicroseconds)
{
    WriteFile("file", "f");
    const time_t times[] = {
        1592224496,   // 2020-06-15 12:34:56
        -1,           // 1969-12-31 23:59:59
        2147483648,   // 2038-01-19 03:14:08
        4107542400,   // 2100-03-01 00:00:00
        -2082844800,  // 1904-01-01 00:00:00
    };
    for (const time_t modified : times) {
        // The access time is the modification time plus 400 days and 7 seconds, with 999999999
        // nanoseconds. For 1592224496 it is 1626784503. Both must come back with microseconds 0,
        // so the fraction is dropped, not rounded up.
        const timespec stamps[2] = {{modified + 86400 * 400 + 7, 999999999}, {modified, 123456789}};
        ASSERT_EQ(utimensat(AT_FDCWD, Path("file").c_str(), stamps, AT_SYMLINK_NOFOLLOW), 0);
        MDateTime modification;
        MDateTime access;
        MFile::GetFileTimes(At("file"), nullptr, &modification, &access);
        // Each reported time is checked field by field against gmtime_r of the seconds that were
        // set.
        for (const auto& [got, seconds] : {std::pair{modification, modified}, {access, stamps[0].tv_sec}}) {
            struct tm expected;
            gmtime_r(&seconds, &expected);
            EXPECT_EQ(got.date.year, expected.tm_year + 1900) << seconds;
            EXPECT_EQ(got.date.month, expected.tm_mon + 1) << seconds;
            EXPECT_EQ(got.date.day, expected.tm_mday) << seconds;
            EXPECT_EQ(got.time.hours, expected.tm_hour) << seconds;
            EXPECT_EQ(got.time.minutes, expected.tm_min) << seconds;
            EXPECT_EQ(got.time.seconds, expected.tm_sec) << seconds;
            EXPECT_EQ(got.time.microseconds, 0) << seconds;
        }
    }
    MDateTime creation;
    MFile::GetFileTimes(At("file"), &creation, nullptr, nullptr);
    // The creation time is only checked for a plausible year, since the file was just created.
    EXPECT_GE(creation.date.year, 2020);
    const MException failure = Thrown([&] { MFile::GetFileTimes(At("missing"), &creation, nullptr, nullptr); });
    EXPECT_EQ(Text(failure.GetMessage()), "Cannot retrieve file time of  \"" + Path("missing") + "\".");
}

// ---- Folder icons ----------------------------------------------------------------

void LoadFakePNG(MStream& stream, MBitmap& bitmap)
{
    char buffer[256];
    // Reads at most 256 bytes and accepts them only when they start with "PNG". Anything else
    // throws, as a real loader would on a bad image.
    const std::string bytes(buffer, size_t(stream.Read(buffer, sizeof buffer)));
    if (bytes.rfind("PNG", 0) != 0)
        throw MException(MString(), MString("Error loading a PNG file."), 0);
    bitmap.contents = bytes;
}

class IconTest : public TemporaryFolderTest {
protected:
    // a has a loadable icon, a/b has one the loader rejects, and a/b/c has none.
    void SetUp() override
    {
        TemporaryFolderTest::SetUp();
        MakeFolder("a");
        MakeFolder("a/b");
        MakeFolder("a/b/c");
        WriteFile("a/.directoryicon", "PNG of a");
        WriteFile("a/b/.directoryicon", "not an image");
        WriteFile("a/b/c/file", "f");
    }
    void TearDown() override
    {
        // The loader is cleared so that every other test starts without one.
        MFile::SetDirectoryIconLoader(nullptr);
        TemporaryFolderTest::TearDown();
    }
};

TEST_F(IconTest, TheNearestLoadableIconAboveIsTaken)
{
    MFile::SetDirectoryIconLoader(LoadFakePNG);
    struct Case {
        const char* path;
        const char* contents;
    };
    // c and b both get a's icon: the search goes up past b's unloadable icon. A file path and a
    // missing path get no icon.
    const Case cases[] = {{"a/b/c", "PNG of a"}, {"a/b", "PNG of a"}, {"a", "PNG of a"}, {"a/b/c/file", ""},
                          {"a/missing", ""}};
    for (const Case& c : cases) {
        MBitmap bitmap;
        MFile::GetDirectoryIcon(At(c.path), bitmap);
        EXPECT_EQ(bitmap.contents, c.contents) << c.path;
    }
    // Once c has its own icon, the nearest one wins over a's.
    WriteFile("a/b/c/.directoryicon", "PNG of c");
    MBitmap bitmap;
    MFile::GetDirectoryIcon(At("a/b/c"), bitmap);
    EXPECT_EQ(bitmap.contents, "PNG of c");
    // Every fork opened while searching has been closed again, including the one for the rejected
    // icon.
    EXPECT_EQ(FilesOpenForkCount(), 0);
}

TEST_F(IconTest, WithoutALoaderEveryIconIsMissing)
{
    MBitmap bitmap;
    // With no loader set, even a folder below a loadable icon gets nothing.
    MFile::GetDirectoryIcon(At("a/b/c"), bitmap);
    EXPECT_EQ(bitmap.contents, "");
}

}  // namespace
