// Directory nodes over mkdtemp fixtures: listings against Python's
// os.scandir, the one-entry probe, ".dirsettings" and ".directoryicon".

#include <algorithm>
#include <set>

#include <gtest/gtest.h>

#include "core/MPath.h"
#include "gui/lists/MDirectoryTreeDynamic.h"
#include "tests/gui/lists/DirectoryFixture.h"

namespace {

using directory_test::FoldedKeys;
using directory_test::FromUTF8;
using directory_test::ScandirNames;
using directory_test::ToUTF8;
using directory_test::WritePythonPNG;

// Collects the UTF-8 names of a node's children in the order they are stored, so the tests can
// check listing order directly. It reads children as they are and loads nothing, so callers run
// EnsureLoaded first.
std::vector<std::string> ChildNames(const MDirectoryTreeDynamic& node)
{
    std::vector<std::string> names;
    for (const MDirectoryTreeDynamic* child : node.children)
        names.push_back(ToUTF8(child->name));
    return names;
}

class DirectoryNodeTest : public directory_test::DirectoryFixture {};

TEST_F(DirectoryNodeTest, ListingEqualsScandirInCaseAndAccentFreeOrder)
{
    MakeFolder("tree");
    // The names mix upper and lower case, a leading dot, non-ASCII UTF-8 bytes, a space and two
    // digit-only names, so the sortedness check below fails on plain byte order. "sentinel" is
    // also the target of the symlink made below.
    for (const char* name : {"beta", "Alpha", ".hidden", "\xc3\x89t\xc3\xa9", "delta 2", "Gamma", "zeta", "ecole",
                             "10", "2", "sentinel"})
        MakeFolder(std::string("tree/") + name);
    WriteFile("tree/file.TXT");
    WriteFile("tree/Aardvark");
    // The link's presence in our listing has to agree with whatever the scandir reference reports
    // for it, because the two are compared as multisets.
    ASSERT_EQ(symlink(Path("tree/sentinel").c_str(), Path("tree/link").c_str()), 0);

    // With the second argument false, the files "file.TXT" and "Aardvark" are not expected. The
    // ShowFiles test passes true and gets files.
    MDirectoryTreeDynamic root(At("tree"), false, false);
    root.EnsureLoaded();
    const std::vector<std::string> ours = ChildNames(root);
    const std::vector<std::string> reference = ScandirNames(Path("tree"), true);
    // Multisets rather than sets, so a name listed twice fails the comparison instead of
    // collapsing into one entry.
    EXPECT_EQ(std::multiset<std::string>(ours.begin(), ours.end()),
              std::multiset<std::string>(reference.begin(), reference.end()));
    // Only the folded keys have to be non-decreasing. Two names that fold to the same key may
    // therefore come in either order.
    const std::vector<std::string> keys = FoldedKeys(ours);
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end())) << "order ignoring case and accents";
    // Links, levels and parents follow the children's order.
    for (int32_t i = 0; i < root.children.GetCount(); ++i) {
        const MDirectoryTreeDynamic* child = root.children[i];
        EXPECT_EQ(child->parent, &root);
        EXPECT_EQ(child->level, 1);
        // The first child's previous and the last child's next are null. The siblings thus form a
        // chain that matches the children index exactly.
        EXPECT_EQ(child->previous, i ? root.children[i - 1] : nullptr);
        EXPECT_EQ(child->next, i + 1 < root.children.GetCount() ? root.children[i + 1] : nullptr);
    }
    // Listing the folder, including the link that points at "sentinel", leaves the target folder
    // in place.
    EXPECT_TRUE(IsFolder("tree/sentinel"));
}

TEST_F(DirectoryNodeTest, ShowFilesListsFilesAfterTheFolders)
{
    MakeFolder("tree");
    MakeFolder("tree/b");
    WriteFile("tree/A.wav");
    WriteFile("tree/c");
    // Expected order "b", "A.wav", "c": the folder comes before every file, and the files are
    // ordered ignoring case ("A.wav" before "c").
    MDirectoryTreeDynamic root(At("tree"), true, false);
    root.EnsureLoaded();
    EXPECT_EQ(ChildNames(root), (std::vector<std::string>{"b", "A.wav", "c"}));
    EXPECT_TRUE(root.children[1]->isFile);
    // A file node reports no children, and loading it leaves an empty list.
    EXPECT_FALSE(root.children[1]->HasChildren());
    root.children[1]->EnsureLoaded();
    EXPECT_EQ(root.children[1]->children.GetCount(), 0);
}

TEST_F(DirectoryNodeTest, TheProbeDecidesTheMarkOnceAndLoadingOverrulesIt)
{
    // hasChildren and loadState are what the node shows right after it is appended, before any
    // load.
    struct Case {
        const char* what;
        std::vector<std::string> folders;
        std::vector<std::string> files;
        bool hasChildren;
        uint8_t loadState;
    };
    const Case cases[] = {
        {"only files", {}, {"a", "b"}, false, MDirectoryTreeDynamic::kProbed | MDirectoryTreeDynamic::kProbeFoundNone},
        {"empty", {}, {}, false, MDirectoryTreeDynamic::kProbed | MDirectoryTreeDynamic::kProbeFoundNone},
        {"a hidden folder", {".git"}, {"a"}, true, MDirectoryTreeDynamic::kProbed},
        {"a folder", {"x"}, {}, true, MDirectoryTreeDynamic::kProbed},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string folder = "probe" + std::to_string(n++);
        MakeFolder(folder);
        for (const std::string& name : c.folders)
            MakeFolder(folder + "/" + name);
        for (const std::string& name : c.files)
            WriteFile(folder + "/" + name);
        MDirectoryTreeDynamic root(At(""), false, false);
        // The node gets an empty base path and only its folder name. Appending it under a root at
        // the fixture top is what places it, and HasChildren is the first call to ask.
        MDirectoryTreeDynamic* node = new MDirectoryTreeDynamic(At(""), false, FromUTF8(folder), false, false);
        root.AppendChild(std::unique_ptr<MDirectoryTreeDynamic>(node));
        // Before loading, HasChildren answers from the probe. loadState carries kProbed, plus
        // kProbeFoundNone when no folder entry was found.
        EXPECT_EQ(node->HasChildren(), c.hasChildren) << c.what;
        EXPECT_EQ(node->loadState, c.loadState) << c.what;
        // The answer stays until the node is loaded, whatever the disk does.
        MakeFolder(folder + "/later");
        EXPECT_EQ(node->HasChildren(), c.hasChildren) << c.what;
        node->EnsureLoaded();
        // After loading, "later" is among the children, so the loaded list overrules a probe that
        // found none.
        EXPECT_TRUE(node->HasChildren()) << c.what;
    }
}

TEST_F(DirectoryNodeTest, AFolderThatCannotBeOpenedShowsAMarkAndNoChildren)
{
    MakeFolder("gone");
    MDirectoryTreeDynamic root(At(""), false, false);
    // The root at the fixture top lists "gone" as its only folder, so children[0] below is that
    // node. The folder is removed after this load but before the node is probed.
    root.EnsureLoaded();
    ASSERT_EQ(rmdir(Path("gone").c_str()), 0);
    MDirectoryTreeDynamic* gone = root.children[0];
    // The probe cannot open the removed folder, yet the node still reports children and has only
    // kProbed set. A folder that fails to open is therefore not marked as empty.
    EXPECT_TRUE(gone->HasChildren());
    EXPECT_EQ(gone->loadState, MDirectoryTreeDynamic::kProbed);
    gone->SetOpen(true);
    // Loading a folder that no longer exists ends with zero children, and the test expects no
    // exception.
    gone->EnsureLoaded();
    EXPECT_EQ(gone->children.GetCount(), 0);
}

TEST_F(DirectoryNodeTest, ClosingForgetsTheChildrenAndReopeningListsAgain)
{
    MakeFolder("a");
    MakeFolder("a/one");
    MDirectoryTreeDynamic root(At("a"), false, false);
    // Opening before loading is the order used whenever the test wants the children listed.
    root.SetOpen(true);
    root.EnsureLoaded();
    EXPECT_EQ(ChildNames(root), std::vector<std::string>{"one"});
    MakeFolder("a/two");
    // Closing drops the children and clears kChildrenLoaded. "two" appears after reopening only
    // because the folder is read again.
    root.SetOpen(false);
    EXPECT_FALSE(root.IsOpen());
    EXPECT_EQ(root.children.GetCount(), 0);
    EXPECT_EQ(root.loadState & MDirectoryTreeDynamic::kChildrenLoaded, 0);
    root.SetOpen(true);
    root.EnsureLoaded();
    EXPECT_EQ(ChildNames(root), (std::vector<std::string>{"one", "two"}));
}

TEST_F(DirectoryNodeTest, DirectorySettingsNameTheFont)
{
    struct Case {
        const char* what;
        const char* contents; // null: no file
        int32_t font;
    };
    // -1 means no font was found: no file, no font attribute, unparsable text or an empty file. 0
    // is an unknown or empty font name. "LARGE3" shows that the value is matched regardless of
    // case.
    const Case cases[] = {
        {"no file", nullptr, -1},
        {"bold", "<settings font=\"bold\"/>", 1},
        {"any case", "<x font=\"LARGE3\"><y font=\"small\"/></x>", 6},
        {"no standard font", "<settings font=\"fancy\"/>", 0},
        {"empty value", "<settings font=\"\"/>", 0},
        {"no attribute", "<settings size=\"3\"/>", -1},
        {"not XML", "font=bold <<<", -1},
        {"empty file", "", -1},
    };
    MakeFolder("p");
    int n = 0;
    for (const Case& c : cases) {
        const std::string name = "d" + std::to_string(n++);
        MakeFolder("p/" + name);
        if (c.contents)
            WriteFile("p/" + name + "/.dirsettings", c.contents);
        // With the second argument true, ".dirsettings" is read when the node is constructed, so
        // font is set without any load.
        MDirectoryTreeDynamic node(At("p"), true, FromUTF8(name), false, false);
        EXPECT_EQ(node.font, c.font) << c.what;
        // Without the settings option nothing is read.
        MDirectoryTreeDynamic plain(At("p"), false, FromUTF8(name), false, false);
        EXPECT_EQ(plain.font, -1) << c.what;
    }
}

TEST_F(DirectoryNodeTest, TheNearestLoadableDirectoryIconDecoratesSubFolders)
{
    MakeFolder("icons");
    MakeFolder("icons/own");
    MakeFolder("icons/own/inner");
    MakeFolder("icons/broken");
    MakeFolder("icons/none");
    // Each icon has distinct dimensions, so the expected width and height tell which file a node
    // picked up.
    WritePythonPNG(Path("icons/.directoryicon"), 3, 2);
    WritePythonPNG(Path("icons/own/.directoryicon"), 5, 4);
    WriteFile("icons/broken/.directoryicon", "\x89PNG not really");
    struct Case {
        const char* folder;
        int width, height;
    };
    // "own" uses its own 5x4 icon. "own/inner" has none and takes the nearest ancestor's, again
    // 5x4. The icon in "broken" does not load, so the search goes up to the 3x2 icon in "icons",
    // as it does for "none".
    const Case cases[] = {{"own", 5, 4}, {"own/inner", 5, 4}, {"broken", 3, 2}, {"none", 3, 2}};
    for (const Case& c : cases) {
        const MString full = At(std::string("icons/") + c.folder);
        // The node is built from the parent directory and the file name of the full path, so the
        // lookup starts at the folder itself.
        MDirectoryTreeDynamic node(MFile::GetDirectory(full), true, MFile::GetFileName(full), false, false);
        EXPECT_EQ(node.icon.GetWidth(), c.width) << c.folder;
        EXPECT_EQ(node.icon.GetHeight(), c.height) << c.folder;
    }
    WriteFile("plain.txt");
    // The fourth argument true marks a file node. Even with the settings option on, it gets no
    // icon.
    MDirectoryTreeDynamic file(At(""), true, FromUTF8("plain.txt"), true, false);
    EXPECT_TRUE(file.icon.IsEmpty()) << "a file path never yields an icon";
}

TEST_F(DirectoryNodeTest, PathsJoinTheNamesBelowTheRoot)
{
    struct Case {
        const char* rootPath;
        const char* full;
        const char* relative;
    };
    // A root with or without a trailing slash, and "/" itself, all yield a single separator before
    // "Users". The root's own full path comes back exactly as given, trailing slash included.
    const Case cases[] = {
        {"/", "/Users/Shared", "Users/Shared"},
        {"/tmp/x/", "/tmp/x/Users/Shared", "Users/Shared"},
        {"/tmp/x", "/tmp/x/Users/Shared", "Users/Shared"},
    };
    for (const Case& c : cases) {
        MDirectoryTreeDynamic root(MString(c.rootPath), false, false);
        auto users = std::make_unique<MDirectoryTreeDynamic>(MString(c.rootPath), false, MString("Users"), false, false);
        // An empty base path is enough here, because the leaf's paths come from the chain of
        // parents it is appended under.
        auto shared = std::make_unique<MDirectoryTreeDynamic>(MString(), false, MString("Shared"), false, false);
        MDirectoryTreeDynamic* leaf = shared.get();
        MDirectoryTreeDynamic* middle = users.get();
        root.AppendChild(std::move(users));
        middle->AppendChild(std::move(shared));
        EXPECT_EQ(ToUTF8(leaf->GetFullPath()), c.full);
        EXPECT_EQ(ToUTF8(leaf->GetRelativePath()), c.relative);
        // The leaf sits two levels below the root. The level is set when the node is appended, as
        // in the first test, where direct children have level 1.
        EXPECT_EQ(leaf->level, 2);
        EXPECT_EQ(ToUTF8(root.GetFullPath()), c.rootPath);
        EXPECT_TRUE(root.GetRelativePath().IsEmpty());
    }
}

}  // namespace
