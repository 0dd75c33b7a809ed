/*
 * Tests the path helpers. ExpandHomePath makes a path absolute with forward slashes, replacing a
 * leading "~" with HOME and putting relative paths under the current folder. JoinPath resolves
 * leading ".." components of a name against a folder. The MFile helpers split paths into folder,
 * name and extension, change extensions and build relative paths. The fixture saves and restores
 * HOME and the current folder, since the tests change both for the whole process.
 */
#include "core/MPath.h"

#include "tests/core/MStringTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <unistd.h>

namespace {

// Widens each byte to one UTF-16 unit, which matches the decoded text only when the folder name is
// ASCII.
std::u16string Widened(const std::string& bytes)
{
    return std::u16string(bytes.begin(), bytes.end());
}

// Sets HOME and the current folder for one test and puts both back.
class PathEnvironment : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An unset HOME stays an empty optional, so TearDown unsets it again rather than setting
        // it to an empty string.
        if (const char* home = std::getenv("HOME"))
            savedHome = home;
        // getcwd with a null buffer allocates the result, which must be freed.
        char* folder = getcwd(nullptr, 0);
        ASSERT_NE(folder, nullptr);
        savedFolder = folder;
        std::free(folder);
    }
    void TearDown() override
    {
        if (savedHome)
            setenv("HOME", savedHome->c_str(), 1);
        else
            unsetenv("HOME");
        // Restoring the folder keeps later tests from running in "/" after a test that changed it.
        EXPECT_EQ(chdir(savedFolder.c_str()), 0);
    }
    static std::string CurrentFolder()
    {
        char* folder = getcwd(nullptr, 0);
        std::string text = folder ? folder : "";
        std::free(folder);
        return text;
    }

    std::optional<std::string> savedHome;
    std::string savedFolder;
};

TEST_F(PathEnvironment, ExpandHomePathOfAbsoluteAndHomePaths)
{
    setenv("HOME", "/home/tester", 1);
    struct Case {
        const char* path;
        const char16_t* expected;
    };
    // An empty or root path gives "/". Backslashes become "/" and one trailing slash is dropped.
    // "~" alone, or followed by a separator, is replaced by HOME.
    const Case cases[] = {
        {"", u"/"},
        {"/", u"/"},
        {"//", u"/"},
        {"/a/b/", u"/a/b"},
        {"/a/b//", u"/a/b/"},  // only one trailing "/" goes
        {"\\a\\b\\", u"/a/b"},
        {"/a/./../b", u"/a/./../b"},  // no folding of dots
        {"~", u"/home/tester"},
        {"~/", u"/home/tester"},
        {"~/x/", u"/home/tester/x"},
        {"~\\x", u"/home/tester/x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Units(ExpandHomePath(MString(c.path))), c.expected) << c.path;

    // A trailing slash on HOME is not doubled. A HOME of "/", or no HOME at all, makes "~" the
    // root.
    setenv("HOME", "/home/tester/", 1);
    EXPECT_EQ(Units(ExpandHomePath(MString("~/x"))), u"/home/tester/x");
    setenv("HOME", "/", 1);
    EXPECT_EQ(Units(ExpandHomePath(MString("~/x"))), u"/x");
    EXPECT_EQ(Units(ExpandHomePath(MString("~"))), u"/");
    unsetenv("HOME");
    EXPECT_EQ(Units(ExpandHomePath(MString("~/x"))), u"/x");
    EXPECT_EQ(Units(ExpandHomePath(MString("~"))), u"/");
}

TEST_F(PathEnvironment, HomeIsReadAsUTF8)
{
    // HOME holds UTF-8 bytes and must come back as the single unit U+00FC, not as two widened
    // bytes.
    setenv("HOME", "/home/J\xC3\xBCrgen", 1);
    EXPECT_EQ(Units(ExpandHomePath(MString("~/a"))), u"/home/J\u00FCrgen/a");
}

TEST_F(PathEnvironment, RelativePathsGoUnderTheCurrentFolder)
{
    ASSERT_EQ(chdir("/"), 0);
    EXPECT_EQ(Units(ExpandHomePath(MString("x"))), u"/x");
    // A drive-letter path is not absolute here: its backslashes become slashes and it goes under
    // the current folder.
    EXPECT_EQ(Units(ExpandHomePath(MString("C:\\a\\b"))), u"/C:/a/b");

    ASSERT_EQ(chdir(savedFolder.c_str()), 0);
    const std::u16string folder = Widened(CurrentFolder());
    EXPECT_EQ(Units(ExpandHomePath(MString("C:\\a\\b"))), folder + u"/C:/a/b");
    EXPECT_EQ(Units(ExpandHomePath(MString("x/"))), folder + u"/x");
    EXPECT_EQ(Units(ExpandHomePath(MString("~user/x"))), folder + u"/~user/x");  // not a home folder
    EXPECT_EQ(Units(ExpandHomePath(MString("."))), folder + u"/.");
}

TEST(MPathTest, JoinPath)
{
    struct Case {
        const char* folder;
        const char* name;
        const char16_t* expected;
    };
    // Each leading ".." in the name removes the folder's last component. At the root, the climb
    // stops and the ".." is kept. A folder ending in ".." is extended rather than climbed out of.
    // In a relative folder, running out of components gives a plain relative result, so "x" +
    // "../y" is "y".
    const Case cases[] = {
        {"/a/b", "c", u"/a/b/c"},
        {"/a/b/", "/c", u"/a/b/c"},
        {"/a/b", "../c", u"/a/c"},
        {"/a/b", "..", u"/a/"},
        {"/a/b", "../..", u"/"},
        {"/a/b", "../../../c", u"/../c"},  // the root stops the climb
        {"/a/../", "../c", u"/a/../../c"},
        {"..", "../x", u"../../x"},
        {"a/..", "..", u"a/../.."},
        {"x", "../y", u"y"},
        {"x/y", "../../z", u"z"},
        {"", "x", u"x"},
        {"x", "", u"x"},
        {"", "", u""},
        {"/", "x", u"/x"},
        {"/", "/x", u"/x"},
        {"/", "..", u"/.."},
        {"/a", "...", u"/a/..."},  // not a parent
        {"/a", "..x", u"/a/..x"},
        {"/a", "./x", u"/a/./x"},
        {"/a//", "b", u"/a//b"},
        {"/a", "//b", u"/a//b"},  // one "/" is dropped from the name
    };
    for (const Case& c : cases)
        EXPECT_EQ(Units(JoinPath(MString(c.folder), MString(c.name))), c.expected)
            << c.folder << " + " << c.name;
}

TEST(MPathTest, DirectoryAndFileNameParts)
{
    struct Case {
        const char* path;
        const char16_t* directory;
        const char16_t* name;
        const char16_t* stem;
        const char16_t* extension;
        const char16_t* withoutExtension;
    };
    // The last separator splits folder from name, with a backslash taking precedence over a slash
    // when both appear, and an empty folder part becomes "/". The extension follows the name's
    // last dot, so ".profile" has an empty stem and the extension "profile".
    const Case cases[] = {
        {"/a/b.txt", u"/a", u"b.txt", u"b", u"txt", u"/a/b"},
        {"/b.txt", u"/", u"b.txt", u"b", u"txt", u"/b"},
        {"b.txt", u"/", u"b.txt", u"b", u"txt", u"b"},
        {"/a.b/c", u"/a.b", u"c", u"c", u"", u"/a.b/c"},
        {"/a/c.tar.gz", u"/a", u"c.tar.gz", u"c.tar", u"gz", u"/a/c.tar"},
        {"/a/", u"/a", u"", u"", u"", u"/a/"},
        {"/", u"/", u"", u"", u"", u"/"},
        {"", u"/", u"", u"", u"", u""},
        {"/a/.profile", u"/a", u".profile", u"", u"profile", u"/a/"},
        {"/a/b.", u"/a", u"b.", u"b", u"", u"/a/b."},
        {"C:\\x\\y.z", u"C:\\x", u"y.z", u"y", u"z", u"C:\\x\\y"},
        {"/m\\n/o", u"/m", u"n/o", u"n/o", u"", u"/m\\n/o"},  // "\" wins over "/"
        {"//a", u"/", u"a", u"a", u"", u"//a"},
    };
    for (const Case& c : cases) {
        const MString path(c.path);
        EXPECT_EQ(Units(MFile::GetDirectory(path)), c.directory) << c.path;
        EXPECT_EQ(Units(MFile::GetFileName(path)), c.name) << c.path;
        EXPECT_EQ(Units(MFile::GetFileNameWithoutExtension(path)), c.stem) << c.path;
        EXPECT_EQ(Units(MFile::GetFileExtension(path)), c.extension) << c.path;
        EXPECT_EQ(Units(MFile::GetPathWithoutExtension(path)), c.withoutExtension) << c.path;
    }
}

TEST(MPathTest, ChangeFileExtension)
{
    struct Case {
        const char* path;
        const char* extension;
        const char16_t* expected;
    };
    // Only the extension after the last dot of the file name is replaced, and dots in folder names
    // are ignored. A name without a dot gets one, even for an empty extension.
    const Case cases[] = {
        {"/x/lib.bundle", "mrf", u"/x/lib.mrf"},
        {"/x.y/lib", "mrf", u"/x.y/lib.mrf"},
        {"lib.a.b", "c", u"lib.a.c"},
        {"lib.", "c", u"lib.c"},
        {"lib", "", u"lib."},
        {"/x/lib.old", "", u"/x/lib."},
        {"", "txt", u".txt"},
        {"C:\\a.b\\c", "d", u"C:\\a.b\\c.d"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Units(MFile::ChangeFileExtension(MString(c.path), MString(c.extension))), c.expected)
            << c.path;
}

TEST(MPathTest, MakeRelativePath)
{
    struct Case {
        const char* path;
        const char* base;
        const char16_t* expected;
    };
    // Components compare ignoring case, repeated slashes count as one, and paths with nothing in
    // common stay absolute. Each base component not shared adds a "..": "/a/b/c" from "/a/d"
    // shares "a", climbs out of "d" and adds "b/c".
    const Case cases[] = {
        {"/a/b/c", "/a/d", u"../b/c"},
        {"/a/b", "/A/B", u""},
        {"/a/b/", "/a/b", u""},  // the same components
        {"/x/y", "/a/b", u"/x/y"},
        {"/a/b/c", "/a/b", u"c"},
        {"/a", "/a/b/c", u"../.."},
        {"/a/B/c", "/A/b/d/e", u"../../c"},
        {"/a//b", "/a/b/c", u".."},
        {"", "/a", u""},
        {"/a", "", u"/a"},
        {"", "", u""},
        {"/", "/a", u"/"},  // no component in the path
        {"rel/x", "rel/y", u"../x"},
        {"/a/b/../c", "/a/d", u"../c"},  // ".." climbs as JoinPath does
    };
    for (const Case& c : cases)
        EXPECT_EQ(Units(MFile::MakeRelativePath(MString(c.path), MString(c.base))), c.expected)
            << c.path << " from " << c.base;
}

TEST(MPathTest, MakePathJoinsTheFolder)
{
    // An empty folder leaves the name alone, and a folder ending in "/" gets no second one.
    EXPECT_EQ(Units(MFile::MakePath(MString(""), MString("cache.dat"))), u"cache.dat");
    EXPECT_EQ(Units(MFile::MakePath(MString("/presets/"), MString("a.xml"))), u"/presets/a.xml");
}

}  // namespace
