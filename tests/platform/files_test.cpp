/*
 * Tests the file-manager calls that work over POSIX files. Each test gets a fresh temporary folder
 * as root, plus an FSRef to it in folder. The helpers build paths under root, write contents with
 * ofstream and check presence with lstat, which also sees links without following them. TearDown
 * deletes the whole tree.
 */
#include "platform/files/Files.h"
#include "tests/support/OwnHome.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class FilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = own_home::MakeTemporaryFolder("kestrune-platform");
        ASSERT_FALSE(root.empty());
        // FSPathMakeRef takes the path as UTF-8 bytes.
        ASSERT_EQ(FSPathMakeRef(reinterpret_cast<const uint8_t*>(root.c_str()), &folder, nullptr), noErr);
    }
    void TearDown() override
    {
        // FTW_DEPTH visits a folder's contents before the folder, so each remove meets an empty
        // folder; FTW_PHYS removes links rather than their targets; 16 caps the open descriptors.
        nftw(
            root.c_str(), [](const char* path, const struct stat*, int, struct FTW*) { return remove(path); }, 16,
            FTW_DEPTH | FTW_PHYS);
    }
    std::string Path(const std::string& name) const { return root + "/" + name; }
    FSRef Ref(const std::string& name) const
    {
        FSRef ref;
        // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a
        // value; a failure names the file and the test continues.
        EXPECT_EQ(FSPathMakeRef(reinterpret_cast<const uint8_t*>(Path(name).c_str()), &ref, nullptr), noErr) << name;
        return ref;
    }
    void Write(const std::string& name, const std::string& contents) const
    {
        std::ofstream(Path(name), std::ios::binary) << contents;
    }
    bool Present(const std::string& name) const
    {
        struct stat status;
        return lstat(Path(name).c_str(), &status) == 0;
    }

    std::string root;
    FSRef folder;
};

TEST_F(FilesTest, OnlySingleNamesAreCreated)
{
    // Empty, dot and dot-dot names, a slash, an embedded NUL and lone high or low surrogates are
    // all refused, for files and folders alike.
    const std::u16string names[] = {u"", u".", u"..", u"a/b", std::u16string(u"a\0b", 3), u"\xD800", u"\xDC00x"};
    for (const std::u16string& name : names) {
        EXPECT_EQ(FSCreateFileUnicode(&folder, UniCharCount(name.size()), name.data(), kFSCatInfoNone, nullptr, nullptr),
                  bdNamErr);
        EXPECT_EQ(FSCreateDirectoryUnicode(&folder, UniCharCount(name.size()), name.data(), kFSCatInfoNone, nullptr,
                                           nullptr),
                  bdNamErr);
    }
    const std::u16string music = u"\U0001D11E.wav";  // a surrogate pair
    FSRef made;
    ASSERT_EQ(FSCreateFileUnicode(&folder, UniCharCount(music.size()), music.data(), kFSCatInfoNone, nullptr, &made),
              noErr);
    // The surrogate pair is stored in the path as its four-byte UTF-8 form.
    EXPECT_EQ(made.path, Path("\xF0\x9D\x84\x9E.wav"));
    // A second create of the same name reports a duplicate.
    EXPECT_EQ(FSCreateFileUnicode(&folder, UniCharCount(music.size()), music.data(), kFSCatInfoNone, nullptr, nullptr),
              dupFNErr);
}

TEST_F(FilesTest, NamesComeBackAsUTF16)
{
    Write("\xF0\x9D\x84\x9E", "");
    // The byte 0xFF is not valid UTF-8 and comes back as U+FFFD.
    Write("bad\xFF", "");
    FSIterator iterator;
    ASSERT_EQ(FSOpenIterator(&folder, kFSIterateFlat, &iterator), noErr);
    std::set<std::u16string> names;
    ItemCount count = 0;
    HFSUniStr255 name;
    // Reads one item per call; the first status other than noErr ends the listing.
    while (FSGetCatalogInfoBulk(iterator, 1, &count, nullptr, kFSCatInfoNone, nullptr, nullptr, nullptr, &name) ==
           noErr)
        names.insert(std::u16string(name.unicode, name.length));
    EXPECT_EQ(FSCloseIterator(iterator), noErr);
    EXPECT_EQ(names, (std::set<std::u16string>{u"\U0001D11E", u"bad\xFFFD"}));
}

TEST_F(FilesTest, RenamingNeverReplacesButTheSafeSaveDoes)
{
    Write("a", "a");
    Write("b", "b");
    ASSERT_EQ(mkdir(Path("folder").c_str(), 0755), 0);
    const FSRef a = Ref("a");
    // A plain rename refuses an existing target; the replacing rename refuses a folder target,
    // then replaces file b with a's contents.
    EXPECT_EQ(FSRenameUnicode(&a, 1, u"b", kTextEncodingUnknown, nullptr), dupFNErr);
    EXPECT_EQ(FSRenameReplacingUnicode(&a, 6, u"folder", nullptr), notAFileErr);
    EXPECT_EQ(FSRenameReplacingUnicode(&a, 1, u"b", nullptr), noErr);
    EXPECT_FALSE(Present("a"));
    std::ifstream in(Path("b"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "a");
}

TEST_F(FilesTest, DeletingANonEmptyFolderIsRefused)
{
    ASSERT_EQ(mkdir(Path("folder").c_str(), 0755), 0);
    Write("folder/x", "x");
    const FSRef ref = Ref("folder");
    // Refused with fBsyErr, and the folder's contents stay.
    EXPECT_EQ(FSDeleteObject(&ref), fBsyErr);
    EXPECT_TRUE(Present("folder/x"));
}

TEST_F(FilesTest, ForkCallsCheckTheirReference)
{
    Write("f", "0123456789");
    const FSRef ref = Ref("f");
    FSIORefNum fork = 0;
    ASSERT_EQ(FSOpenFork(&ref, 0, nullptr, fsRdWrPerm, &fork), noErr);
    char buffer[16];
    ByteCount count = 0;
    // Asking for 16 bytes at offset 8 of a 10-byte file returns the 2 that exist, with eofErr.
    EXPECT_EQ(FSReadFork(fork, fsFromStart, 8, 16, buffer, &count), eofErr);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(FSSetForkSize(fork, fsFromStart, 20), noErr);
    int64_t size = 0;
    EXPECT_EQ(FSGetForkSize(fork, &size), noErr);
    EXPECT_EQ(size, 20);
    // Grows the fork to 20 bytes, then cuts it to 4.
    EXPECT_EQ(FSSetForkSize(fork, fsFromStart, 4), noErr);
    int64_t position = -1;
    EXPECT_EQ(FSGetForkPosition(fork, &position), noErr);
    EXPECT_EQ(position, 4);  // the mark moved back to the new end
    // From the mark at 4, one more byte passes the end (eofErr); 5 back from the end of 4 bytes is
    // -1 (posErr).
    EXPECT_EQ(FSSetForkPosition(fork, fsFromMark, 1), eofErr);
    EXPECT_EQ(FSSetForkPosition(fork, fsFromLEOF, -5), posErr);
    EXPECT_EQ(FSCloseFork(fork), noErr);
    // After closing, the ref number is refused for reads and for a second close, and no fork stays
    // open.
    EXPECT_EQ(FSReadFork(fork, fsAtMark, 0, 1, buffer, &count), rfNumErr);
    EXPECT_EQ(FSCloseFork(fork), rfNumErr);
    EXPECT_EQ(FilesOpenForkCount(), 0);
}

TEST_F(FilesTest, OnlyRegularFilesHaveADataFork)
{
    // A pipe and a folder are both refused with notAFileErr, and no fork is left open.
    ASSERT_EQ(mkfifo(Path("pipe").c_str(), 0644), 0);
    ASSERT_EQ(mkdir(Path("folder").c_str(), 0755), 0);
    FSIORefNum fork = 0;
    for (const char* name : {"pipe", "folder"}) {
        const FSRef ref = Ref(name);
        EXPECT_EQ(FSOpenFork(&ref, 0, nullptr, fsRdPerm, &fork), notAFileErr) << name;
    }
    EXPECT_EQ(FilesOpenForkCount(), 0);
}

TEST_F(FilesTest, AFolderReachedThroughALinkIsNotIterated)
{
    ASSERT_EQ(mkdir(Path("folder").c_str(), 0755), 0);
    ASSERT_EQ(symlink(Path("folder").c_str(), Path("link").c_str()), 0);
    // Starts true so the false result shows FSPathMakeRef wrote it: the link is not taken as a
    // folder, and iterating through it fails with dirNFErr.
    bool isDirectory = true;
    FSRef link;
    ASSERT_EQ(FSPathMakeRef(reinterpret_cast<const uint8_t*>(Path("link").c_str()), &link, &isDirectory), noErr);
    EXPECT_FALSE(isDirectory);
    FSIterator iterator;
    EXPECT_EQ(FSOpenIterator(&link, kFSIterateFlat, &iterator), dirNFErr);
}

}  // namespace
