// The directory tree over mkdtemp fixtures: paths and selection, the
// Create/Rename/Delete commands answered by a scripted user (and the names
// and folders they refuse), closing and deleting under a scrolled tree,
// the recursive open, the folder buttons, the volumes and the saved state.

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/MEvent.h"
#include "core/MPath.h"
#include "gui/MGUIMessage.h"
#include "gui/lists/MMenu.h"
#include "gui/lists/MBrowserPaths.h"
#include "gui/lists/MDirectoryTreeControl.h"
#include "io/MXMLItem.h"
#include "platform/files/Files.h"
#include "tests/gui/lists/BrowserTestSupport.h"
#include "tests/io/XMLTestSupport.h"
#include "tests/support/gui/PaintedControls.h"
#include "tests/support/gui/TestWindows.h"

namespace {

using directory_test::ScriptedAnswers;
using directory_test::ToUTF8;

class SelectionCounter : public MEventTarget {
public:
    void Count(MOnNotifyParams*) { ++count; }
    int count = 0;
};

std::string NodeName(const MDirectoryTreeDynamic* node)
{
    return node ? ToUTF8(node->name) : std::string("(none)");
}

class DirectoryTreeTest : public directory_test::DirectoryFixture {
protected:
    // A shown window with a tree rooted at the fixture's "root" folder,
    // 200 x rows of 10 pixels.
    MDirectoryTreeControl* MakeTree(const std::string& rootFolder = "root", int32_t height = 60,
                                    bool settings = false)
    {
        windows.emplace();
        setenv("HOME", Path("home").c_str(), 1);
        windows->style.metrics[10] = 10;
        window = std::make_unique<MControl>(nullptr, "window");
        tree = new MDirectoryTreeControl(window.get(), "tree", At(rootFolder), false, settings);
        gui_test::PlaceFixed(tree, {0, 0}, {200, height});
        window->InitAsWindow(nullptr, "", 0, {0, 0}, {220, height}, false);
        window->Show();
        tree->OnSelectionChange.AddHandler(&selection, &SelectionCounter::Count);
        tree->Actualise();
        return tree;
    }
    void TearDown() override
    {
        window.reset();
        windows.reset();
        DirectoryFixture::TearDown();
    }
    void Deliver() { MGetGlobalEventProcessor()->ProcessEvents(); }
    std::vector<std::string> Rows()
    {
        std::vector<std::string> rows;
        for (MDirectoryTreeDynamic* node = tree->GetFirstItem(); node; node = tree->GetNextVisibleItem(node))
            rows.push_back(NodeName(node));
        return rows;
    }

    struct CommandCase;
    void RunCommands(const std::vector<CommandCase>& cases);

    std::optional<gui_test::TestWindows> windows;
    std::unique_ptr<MControl> window;
    MDirectoryTreeControl* tree = nullptr;
    SelectionCounter selection;
};

TEST_F(DirectoryTreeTest, PathsSelectTheNearestNodeIgnoringCase)
{
    for (const char* folder : {"root", "root/Music", "root/Music/Live", "root/Docs"})
        MakeFolder(folder);
    MakeTree();
    struct Case {
        const char* relative;
        const char* selected;
        const char* full; // below the fixture
    };
    const Case cases[] = {
        {"music/LIVE", "Live", "root/Music/Live"}, {"Music/Gone/x", "Music", "root/Music"},
        {"", "(root)", "root"},                    {"../outside", "(root)", "root"},
        {"Nothing", "(root)", "root"},
    };
    for (const Case& c : cases) {
        tree->SelectPath(directory_test::FromUTF8(c.relative), false);
        MDirectoryTreeDynamic* node = tree->GetSelectedItem();
        ASSERT_NE(node, nullptr) << c.relative;
        EXPECT_EQ(node->parent ? NodeName(node) : "(root)", c.selected) << c.relative;
        EXPECT_EQ(ToUTF8(tree->GetPath(node)), Path(c.full)) << c.relative;
    }
    EXPECT_EQ(tree->FindItemByPath(MString("Music/Gone"), false), nullptr);
    tree->SelectFullPath(At("root/Docs"), false);
    EXPECT_EQ(NodeName(tree->GetSelectedItem()), "Docs");
    tree->SelectFullPath(At("home"), false);
    EXPECT_EQ(tree->GetSelectedItem(), tree->GetRootItem()) << "outside the root";
    EXPECT_EQ(ToUTF8(tree->GetRelativePath(tree->FindItemByPath(MString("Music/Live"), false))), "Music/Live");
    EXPECT_EQ(ToUTF8(tree->GetPath(nullptr)), Path("root"));
}

TEST_F(DirectoryTreeTest, TheRootRowShowsTheCaptionNotThePath)
{
    MakeFolder("root");
    MakeTree();
    EXPECT_EQ(ToUTF8(tree->GetItemContent(tree->GetRootItem()).GetText()), "Root");
    tree->SetRootPath(At("root"), false, true);
    EXPECT_EQ(ToUTF8(tree->GetItemContent(tree->GetRootItem()).GetText()), Path("root"));
    tree->SetRootPath(MString("/"), false, true);
    EXPECT_EQ(ToUTF8(tree->GetItemContent(tree->GetRootItem()).GetText()), "Root");
}

struct DirectoryTreeTest::CommandCase {
    const char* what;
    const char* select; // relative path selected first; null: nothing selected
    int command;        // 0 create, 1 rename, 2 delete
    std::vector<ScriptedAnswers::Answer> answers;
    std::vector<std::string> answered;
    std::vector<std::string> present, absent; // below the fixture afterwards
    const char* selectedAfter;                 // null: not checked
};

// Each case on a fresh fixture: root/{a/{inner, link -> sentinel}, z} and
// sentinel/keep, a tree over root, the case's selection, then the command.
void DirectoryTreeTest::RunCommands(const std::vector<CommandCase>& cases)
{
    for (const CommandCase& c : cases) {
        std::filesystem::remove_all(Path("root"));
        std::filesystem::remove_all(Path("sentinel"));
        for (const char* folder : {"root", "root/a", "root/a/inner", "root/z", "sentinel"})
            MakeFolder(folder);
        WriteFile("sentinel/keep");
        ASSERT_EQ(symlink(Path("sentinel").c_str(), Path("root/a/link").c_str()), 0);
        MakeTree();
        if (c.select)
            tree->SelectPath(directory_test::FromUTF8(c.select), false);
        else
            tree->SetSelectedItem(nullptr, false);
        if (MDirectoryTreeDynamic* a = tree->FindItemByPath(MString("a"), false))
            tree->SetOpenPath(a, true, true);
        ScriptedAnswers answers(c.answers);
        switch (c.command) {
        case 0: tree->OnCreateDirectory(nullptr); break;
        case 1: tree->OnRenameDirectory(nullptr); break;
        default: tree->OnDeleteDirectory(nullptr); break;
        }
        EXPECT_EQ(answers.GetAnswered(), c.answered) << c.what;
        for (const std::string& path : c.present)
            EXPECT_TRUE(Exists(path)) << c.what << ": " << path;
        for (const std::string& path : c.absent)
            EXPECT_FALSE(Exists(path)) << c.what << ": " << path;
        if (c.selectedAfter) {
            EXPECT_EQ(NodeName(tree->GetSelectedItem()), c.selectedAfter) << c.what;
        }
        window.reset();
        windows.reset();
    }
}

TEST_F(DirectoryTreeTest, CreateAsksThenActsAndRefusesNamesThatLeaveTheFolder)
{
    RunCommands({
        {"create", "a", 0, {ScriptedAnswers::Text("new")}, {"text"}, {"root/a/new"}, {}, "new"},
        {"create levels", "", 0, {ScriptedAnswers::Text(" x/y ")}, {"text"}, {"root/x/y"}, {}, "y"},
        {"create blanks", "a", 0, {ScriptedAnswers::Text("   ")}, {"text"}, {"root/a"}, {}, "a"},
        {"create up", "a", 0, {ScriptedAnswers::Text("../../escape"), ScriptedAnswers::Close(MModalValue::Cancel)},
         {"text", "window"}, {}, {"escape", "root/escape"}, "a"},
        {"create dot", "a", 0, {ScriptedAnswers::Text("p/./q"), ScriptedAnswers::Close(MModalValue::Cancel)},
         {"text", "window"}, {}, {"root/a/p"}, "a"},
        {"create cancelled", "a", 0, {ScriptedAnswers::Close(MModalValue::Cancel)}, {"text"}, {}, {}, "a"},
    });
}

TEST_F(DirectoryTreeTest, RenameAndDeleteAskThenActAndRefuseWhatTheyMustNotTouch)
{
    RunCommands({
        {"rename", "a", 1, {ScriptedAnswers::Text("b")}, {"text"}, {"root/b/inner"}, {"root/a"}, "b"},
        {"rename empty", "a", 1, {ScriptedAnswers::Text(" "), ScriptedAnswers::Close(MModalValue::Cancel)},
         {"text", "window"}, {"root/a"}, {}, "a"},
        {"rename slash", "a", 1, {ScriptedAnswers::Text("c/d"), ScriptedAnswers::Close(MModalValue::Cancel)},
         {"text", "window"}, {"root/a"}, {"root/c"}, "a"},
        {"rename up", "a", 1, {ScriptedAnswers::Text(".."), ScriptedAnswers::Close(MModalValue::Cancel)},
         {"text", "window"}, {"root/a"}, {}, "a"},
        {"rename root", "", 1, {}, {}, {"root"}, {}, nullptr},
        {"rename nothing", nullptr, 1, {}, {}, {"root/a"}, {}, nullptr},
        {"delete", "a", 2, {ScriptedAnswers::Close(MModalValue::Yes)}, {"window"}, {"sentinel/keep"}, {"root/a"},
         nullptr},
        {"delete no", "a", 2, {ScriptedAnswers::Close(MModalValue::No)}, {"window"}, {"root/a/inner"}, {}, "a"},
        {"delete root", "", 2, {}, {}, {"root/a"}, {}, nullptr},
        {"delete nothing", nullptr, 2, {}, {}, {"root/a"}, {}, nullptr},
    });
}

TEST_F(DirectoryTreeTest, RenamingKeepsTheNodeOpenWithItsChildren)
{
    for (const char* folder : {"root", "root/a", "root/a/inner"})
        MakeFolder(folder);
    MakeTree();
    tree->SelectPath(MString("a"), false);
    MDirectoryTreeDynamic* a = tree->GetSelectedItem();
    tree->ToggleOpen(a);
    ScriptedAnswers answers({ScriptedAnswers::Text("renamed")});
    tree->OnRenameDirectory(nullptr);
    EXPECT_EQ(Rows(), (std::vector<std::string>{Path("root"), "renamed", "inner"}));
    EXPECT_EQ(ToUTF8(tree->GetPath(a->children[0])), Path("root/renamed/inner"));
}

TEST_F(DirectoryTreeTest, DeleteNeverRemovesTheHomeFolder)
{
    MakeFolder("home/keep");
    MakeTree("", 60);
    tree->SelectPath(MString("home"), false);
    ASSERT_EQ(NodeName(tree->GetSelectedItem()), "home");
    ScriptedAnswers answers({ScriptedAnswers::Close(MModalValue::Cancel), ScriptedAnswers::Close(MModalValue::Yes)});
    tree->OnDeleteDirectory(nullptr);
    EXPECT_EQ(answers.GetAnswered(), std::vector<std::string>{"window"}) << "the error box, no question";
    EXPECT_TRUE(Exists("home/keep"));
}

// Home is top/home below a tree over the whole fixture, the system folders
// lie below "system". A refused folder shows the error box and never the
// question: the second Yes would answer a question and delete.
TEST_F(DirectoryTreeTest, DeleteRefusesHomeTheSpecialFoldersAndEveryFolderHoldingOne)
{
    struct Case {
        const char* doomed;
        bool refused;
    };
    const Case cases[] = {
        {"top", true},                 {"top/home", true},           {"top/home/Documents", true},
        {"system/usr", true},          {"system/usr/lib", true},
        {"top/home/Documents/x", false}, {"top/other", false},      {"TOP", false},
    };
    for (const Case& c : cases) {
        for (const char* folder : {"top", "TOP", "system/usr"})
            std::filesystem::remove_all(Path(folder));
        for (const char* folder : {"top", "top/home", "top/home/Documents", "top/home/Documents/x", "top/other",
                                   "TOP", "TOP/home", "system/usr", "system/usr/lib"})
            MakeFolder(folder);
        for (const char* file : {"top/home/Documents/keep", "system/usr/lib/keep", "TOP/home/keep",
                                 "top/other/keep", "top/home/Documents/x/keep"})
            WriteFile(file);
        MakeTree("", 60);
        setenv("HOME", Path("top/home").c_str(), 1);
        tree->SelectPath(directory_test::FromUTF8(c.doomed), false);
        ASSERT_EQ(ToUTF8(tree->GetPath(tree->GetSelectedItem())), Path(c.doomed));
        ScriptedAnswers answers({ScriptedAnswers::Close(MModalValue::Yes), ScriptedAnswers::Close(MModalValue::Yes)});
        tree->OnDeleteDirectory(nullptr);
        EXPECT_EQ(answers.GetAnswered(), std::vector<std::string>{"window"}) << c.doomed;
        EXPECT_EQ(Exists(c.doomed), c.refused) << c.doomed;
        const std::string doomed = std::string(c.doomed) + "/";
        for (const char* file : {"top/home/Documents/keep", "system/usr/lib/keep", "TOP/home/keep",
                                 "top/other/keep", "top/home/Documents/x/keep"})
            if (c.refused || std::string(file).rfind(doomed, 0) != 0) {
                EXPECT_TRUE(Exists(file)) << c.doomed << ": " << file;
            }
        window.reset();
        windows.reset();
    }
}

// Home is real/me with a file in it; L is a link to real. HOME and the
// tree's root are spelled through the link (the tree lists no link, so its
// root goes through one as "L/."), with "//" and with "/./": the
// folders are the same, so home and the folder holding it are refused
// however either is spelled, and a folder beside home still goes.
TEST_F(DirectoryTreeTest, DeleteRefusesHomeHoweverItOrTheSelectionIsSpelled)
{
    struct Case {
        const char* home;
        const char* treeRoot;
        const char* doomed; // below the tree's root
        bool refused;
    };
    const Case cases[] = {
        {"real/me", "", "real/me", true},      {"L/me", "", "real/me", true},
        {"L/me", "", "real", true},            {"real//me", "", "real/me", true},
        {"real//me", "", "real", true},        {"real/./me", "", "real/me", true},
        {"real/./me", "", "real", true},       {"real/me", "L/.", "me", true},
        {"L/me", "L/.", "me", true},           {"real/me", ".//real", "me", true},
        {"real/me", "real/.", "me", true},     {"L//me", ".//L/.", "me", true},
        {"L/me", "L/.", "other", false},       {"real//me", "", "real/other", false},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(Path("real"));
        std::filesystem::remove(Path("L"));
        for (const char* folder : {"real", "real/me", "real/other"})
            MakeFolder(folder);
        WriteFile("real/me/keep");
        WriteFile("real/other/keep");
        ASSERT_EQ(symlink(Path("real").c_str(), Path("L").c_str()), 0);
        const std::string what = std::string(c.home) + " | " + c.treeRoot + " | " + c.doomed;
        MakeTree(c.treeRoot, 60);
        setenv("HOME", Path(c.home).c_str(), 1);
        tree->SelectPath(directory_test::FromUTF8(c.doomed), false);
        ASSERT_EQ(ToUTF8(tree->GetPath(tree->GetSelectedItem())), Path(c.treeRoot) + "/" + c.doomed) << what;
        // A refusal shows the error box; a question would take the second Yes.
        ScriptedAnswers answers({ScriptedAnswers::Close(MModalValue::Yes), ScriptedAnswers::Close(MModalValue::Yes)});
        tree->OnDeleteDirectory(nullptr);
        EXPECT_EQ(answers.GetAnswered(), std::vector<std::string>{"window"}) << what;
        EXPECT_TRUE(Exists("real/me/keep")) << what;
        EXPECT_EQ(Exists("real/other/keep"), c.refused || std::string(c.doomed).find("other") == std::string::npos)
            << what;
        window.reset();
        windows.reset();
    }
}

// The environment variable that tells this test's second run, inside a
// private mount namespace, the fixture its first run made.
constexpr char kMountedFixture[] = "KESTRUNE_TEST_MOUNTED_FIXTURE";
// The exit status of a child that could not make the namespace.
constexpr int kNoNamespace = 77;

bool WriteWhole(const char* path, const std::string& text)
{
    const int file = open(path, O_WRONLY);
    const bool written = file >= 0 && write(file, text.data(), text.size()) == ssize_t(text.size());
    if (file >= 0)
        close(file);
    return written;
}

// Runs the current test again in a child process with a mount namespace of
// its own (in a user namespace of its own where the process may not make
// one alone), the fixture named in its environment. Returns the child's
// exit status; kNoNamespace when the system permits neither.
int RunInPrivateMountNamespace(const std::string& fixture)
{
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    const std::string program = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
    const std::string uidMap = "0 " + std::to_string(getuid()) + " 1";
    const std::string gidMap = "0 " + std::to_string(getgid()) + " 1";
    const std::string variable = std::string(kMountedFixture) + "=" + fixture;
    std::vector<char*> environment;
    for (char** entry = environ; *entry; ++entry)
        environment.push_back(*entry);
    environment.push_back(const_cast<char*>(variable.c_str()));
    environment.push_back(nullptr);
    char* arguments[] = {const_cast<char*>(program.c_str()), const_cast<char*>(filter.c_str()), nullptr};
    const pid_t child = fork();
    if (child == 0) {
        // Only system calls here: the child of a process with threads.
        const bool own = unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0;
        if (own ? !WriteWhole("/proc/self/setgroups", "deny") || !WriteWhole("/proc/self/uid_map", uidMap) ||
                      !WriteWhole("/proc/self/gid_map", gidMap)
                : unshare(CLONE_NEWNS) != 0)
            _exit(kNoNamespace);
        // Nothing mounted here reaches the namespace it came from.
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            _exit(kNoNamespace);
        execve(program.c_str(), arguments, environment.data());
        _exit(127);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The folder "doomed" holds "inner", on which home is mounted again (a
// bind mount: the same folder, by device and inode). Deleting "doomed" is
// asked (the folder itself is no protected one), then refused, whole: the
// walk meets home before anything goes, so home's file, and every other
// file of "doomed", stay. It once deleted home's files through the mount.
// The mount is made in a private mount namespace, by this test's second
// run in a child process; skipped where the system permits no namespace.
TEST_F(DirectoryTreeTest, DeleteRefusesAFolderHoldingABindMountOfHomeAndDeletesNothing)
{
    if (const char* fixture = std::getenv(kMountedFixture)) {
        // Whatever happens, the fixture is this run's own again, with
        // nothing mounted in the one the first run removes.
        struct Unmount {
            std::string& root;
            const std::string own;
            const std::string inner;
            ~Unmount()
            {
                umount2(inner.c_str(), MNT_DETACH);
                root = own;
            }
        } unmount{root, root, std::string(fixture) + "/root/doomed/inner"};
        root = fixture;
        ASSERT_EQ(mount(Path("home").c_str(), unmount.inner.c_str(), nullptr, MS_BIND, nullptr), 0) << strerror(errno);
        MakeTree("root", 60);
        tree->SelectPath(MString("doomed"), false);
        ASSERT_EQ(ToUTF8(tree->GetPath(tree->GetSelectedItem())), Path("root/doomed"));
        ScriptedAnswers answers({ScriptedAnswers::Close(MModalValue::Yes), ScriptedAnswers::Close(MModalValue::Yes)});
        tree->OnDeleteDirectory(nullptr);
        EXPECT_EQ(answers.GetAnswered(), (std::vector<std::string>{"window", "window"})) << "the question, the error";
        EXPECT_TRUE(Exists("root/doomed/inner/keep"));
        EXPECT_EQ(NodeName(tree->GetSelectedItem()), "doomed");
        return;
    }
    for (const char* folder : {"root", "root/doomed", "root/doomed/inner", "root/doomed/a"})
        MakeFolder(folder);
    for (const char* file : {"home/keep", "root/doomed/a/file", "root/doomed/z"})
        WriteFile(file);
    const int status = RunInPrivateMountNamespace(root);
    if (status == kNoNamespace)
        GTEST_SKIP() << "no private mount namespace here";
    EXPECT_EQ(status, 0);
    for (const char* file : {"home/keep", "root/doomed/a/file", "root/doomed/z"})
        EXPECT_TRUE(Exists(file)) << file;
}

// Whether a path lies below the root follows the file system's rule for
// letter case, which on Linux is exact.
TEST_F(DirectoryTreeTest, BelowTheRootComparesLetterCaseAsTheFileSystemDoes)
{
#if defined(__linux__)
    ASSERT_FALSE(FilesNamesIgnoreCase());
#endif
    const bool ignoreCase = FilesNamesIgnoreCase();
    struct Case {
        const char* path;
        const char* root;
        const char* exact;      // the part below the root; null: not below
        const char* ignoringCase;
    };
    const Case cases[] = {
        {"/x/root/b", "/x/root", "b", "b"},
        {"/x/ROOT/b", "/x/root", nullptr, "b"},
        {"/x/root/b", "/x/Root", nullptr, "b"},
        {"/X/root", "/x/root", nullptr, ""},
        {"/x/root", "/x/root", "", ""},
        {"/x/root/B/c", "/x/root", "B/c", "B/c"},
        {"/x/rootb", "/x/root", nullptr, nullptr},
        {"/x/ROOTb/c", "/x/root", nullptr, nullptr},
        {"/a", "/", "a", "a"},
    };
    for (const Case& c : cases) {
        const char* expected = ignoreCase ? c.ignoringCase : c.exact;
        MString relative(MString("unchanged"));
        EXPECT_EQ(MPathBelowRoot(MString(c.path), MString(c.root), relative), expected != nullptr)
            << c.path << " " << c.root;
        if (expected) {
            EXPECT_EQ(ToUTF8(relative), expected) << c.path << " " << c.root;
        }
    }
    if (ignoreCase)
        return;
    // The tree over root selects nothing below it for a twin outside.
    for (const char* folder : {"root", "root/b", "ROOT", "ROOT/b"})
        MakeFolder(folder);
    MakeTree();
    tree->SelectFullPath(At("ROOT/b"), false);
    EXPECT_EQ(tree->GetSelectedItem(), tree->GetRootItem());
    tree->SelectFullPath(At("root/b"), false);
    EXPECT_EQ(NodeName(tree->GetSelectedItem()), "b");
}

TEST_F(DirectoryTreeTest, DeletingTheSelectionSelectsItsNeighbourAndTellsOnce)
{
    struct Case {
        const char* doomed;
        const char* selectedAfter;
    };
    // The next sibling of a leaf, else the parent: a folder that stays.
    const Case cases[] = {{"a", "b"}, {"b", "(root)"}, {"b/inner", "b"}, {"c/deep", "c"}, {"c", "(root)"}};
    for (const Case& c : cases) {
        std::filesystem::remove_all(Path("root"));
        for (const char* folder : {"root", "root/a", "root/b", "root/b/inner", "root/c", "root/c/deep"})
            MakeFolder(folder);
        MakeTree();
        tree->SelectPath(directory_test::FromUTF8(c.doomed), false);
        Deliver();
        const int before = selection.count;
        ScriptedAnswers answers({ScriptedAnswers::Close(MModalValue::Yes)});
        tree->OnDeleteDirectory(nullptr);
        Deliver();
        MDirectoryTreeDynamic* now = tree->GetSelectedItem();
        EXPECT_EQ(now && now->parent ? NodeName(now) : "(root)", c.selectedAfter) << c.doomed;
        EXPECT_EQ(selection.count - before, 1) << c.doomed;
        EXPECT_FALSE(Exists(std::string("root/") + c.doomed)) << c.doomed;
        window.reset();
        windows.reset();
    }
}

TEST_F(DirectoryTreeTest, ClosingAndDeletingUnderAScrolledTreeKeepPointersLive)
{
    MakeFolder("root");
    for (int i = 0; i < 12; ++i) {
        const std::string folder = "root/f" + std::to_string(10 + i);
        MakeFolder(folder);
        MakeFolder(folder + "/sub");
        MakeFolder(folder + "/sub/leaf");
    }
    MakeTree("root", 40);
    tree->SetOpenRecursive(nullptr, true, true);
    tree->SelectPath(MString("f20/sub/leaf"), false);
    tree->EnsureVisible(tree->GetSelectedItem());
    MDirectoryTreeDynamic* f20 = tree->FindItemByPath(MString("f20"), false);
    tree->SetFirstVisibleItem(f20->children[0]);
    // Queued item events that name nodes about to go are dropped.
    tree->ToggleCheck(tree->GetSelectedItem());
    tree->ToggleOpen(f20);
    EXPECT_EQ(tree->GetSelectedItem(), f20);
    EXPECT_EQ(tree->GetFirstVisibleItem(), f20);
    Deliver();
    // Reload, close everything and delete while scrolled.
    tree->SelectPath(MString("f21/sub/leaf"), false);
    tree->SetFirstVisibleItem(tree->GetSelectedItem());
    tree->SetOpenRecursive(nullptr, false, true);
    EXPECT_EQ(NodeName(tree->GetSelectedItem()), "f21");
    tree->Paint(nullptr);
    tree->SelectPath(MString("f19/sub"), false);
    tree->SetFirstVisibleItem(tree->GetSelectedItem());
    tree->RemoveItem(tree->FindItemByPath(MString("f19"), false), true);
    EXPECT_EQ(tree->GetSelectedItem(), tree->GetRootItem()) << "f19 had children: its parent";
    tree->SelectPath(MString("f18/sub/leaf"), false);
    tree->ReloadItem(tree->FindItemByPath(MString("f18"), false));
    EXPECT_EQ(NodeName(tree->GetSelectedItem()), "f18");
    EXPECT_EQ(Rows().size(), 12u);
    Deliver();
}

TEST_F(DirectoryTreeTest, TheRecursiveCloseListsNothingAndTheOpenEntersEachFolderOnce)
{
    for (const char* folder : {"root", "root/a", "root/a/b"})
        MakeFolder(folder);
    MakeTree();
    MDirectoryTreeDynamic* root = tree->GetRootItem();
    root->SetOpen(false);
    tree->SetOpenRecursive(nullptr, false, true);
    EXPECT_EQ(root->loadState & MDirectoryTreeDynamic::kChildrenLoaded, 0) << "closing listed the root";
    // A second way into the root's own folder: reached again, not entered.
    root->EnsureLoaded();
    auto again = std::make_unique<MDirectoryTreeDynamic>(At("root"), false, MString("."), false, false);
    MDirectoryTreeDynamic* loop = again.get();
    root->AppendChild(std::move(again));
    tree->SetOpenRecursive(nullptr, true, true);
    EXPECT_TRUE(loop->IsOpen());
    EXPECT_EQ(loop->loadState & MDirectoryTreeDynamic::kChildrenLoaded, 0);
    MDirectoryTreeDynamic* a = root->children[0];
    EXPECT_TRUE(a->IsOpen());
    ASSERT_EQ(a->children.GetCount(), 1);
    EXPECT_TRUE(a->children[0]->IsOpen());
}

TEST_F(DirectoryTreeTest, FolderButtonsOnlyForTheFileSystemRoot)
{
    MakeFolder("root");
    MakeTree();
    tree->CreateButtons(nullptr, false);
    std::vector<std::string> ids;
    for (int32_t i = 0; i < tree->GetChildCount(); ++i)
        ids.push_back(ToUTF8(tree->GetChild(i)->GetId()));
    EXPECT_EQ(std::vector<std::string>(ids.end() - 3, ids.end()), (std::vector<std::string>{"create", "rename", "delete"}));
    const size_t withoutFolders = ids.size();
    window.reset();
    windows.reset();
    windows.emplace();
    setenv("HOME", Path("home").c_str(), 1);
    window = std::make_unique<MControl>(nullptr, "window");
    tree = new MDirectoryTreeControl(window.get(), "tree", MString("/"), false, false);
    tree->CreateButtons(nullptr, true);
    ids.clear();
    for (int32_t i = 0; i < tree->GetChildCount(); ++i)
        ids.push_back(ToUTF8(tree->GetChild(i)->GetId()));
    EXPECT_EQ(ids.size(), withoutFolders + 9);
    EXPECT_EQ(std::vector<std::string>(ids.end() - 9, ids.end()),
              (std::vector<std::string>{"Root", "Home", "Documents", "Desktop", "Downloads", "MyMusic", "MyVideo",
                                        "MyPictures", "Drives"}));
    EXPECT_EQ(ToUTF8(tree->GetFolderPaths()[0]), "/");
    EXPECT_EQ(ToUTF8(tree->GetFolderPaths()[1]), Path("home"));
}

TEST_F(DirectoryTreeTest, TheDrivesMenuListsTheVolumesAndChoosingOneMakesItTheRoot)
{
    MakeFolder("root");
    MakeTree();
    tree->OnDrivesButton(nullptr);
    EXPECT_EQ(tree->GetDrivesMenu(), nullptr) << "no volume, no menu";
    for (const char* folder : {"system/mnt", "system/mnt/usb", "system/mnt/disk"})
        MakeFolder(folder);
    tree->OnDrivesButton(nullptr);
    ASSERT_NE(tree->GetDrivesMenu(), nullptr);
    ASSERT_EQ(tree->GetVolumePaths().GetCount(), 2);
    EXPECT_EQ(ToUTF8(tree->GetVolumePaths()[0]), Path("system/mnt/disk"));
    tree->GetDrivesMenu()->Close(MModalValue::Cancel);
    Deliver();
    EXPECT_EQ(ToUTF8(tree->GetRootPath()), Path("root")) << "closing without a choice keeps the root";
    tree->OnDrivesButton(nullptr);
    MMenu* menu = tree->GetDrivesMenu();
    menu->SetSelected(1, false);
    MGUIMessage returnKey;
    returnKey.kind = kMsgKeyDown;
    returnKey.key = kKeyReturn;
    menu->OnMessage(returnKey);
    Deliver();
    EXPECT_EQ(ToUTF8(tree->GetRootPath()), Path("system/mnt/usb"));
}

TEST_F(DirectoryTreeTest, SavedStateRestoresRootOpenNodesAndSelection)
{
    for (const char* folder : {"root", "root/a", "root/a/deep", "root/b", "other", "other/x"})
        MakeFolder(folder);
    MXMLItem saved;
    {
        MakeTree("other");
        tree->SetRootPath(At("root"), false, true);
        tree->SelectPath(MString("a/deep"), false);
        EXPECT_TRUE(tree->SaveState(saved));
        window.reset();
        windows.reset();
    }
    EXPECT_EQ(ToUTF8(saved.GetAttribute("RootPath", MString())), Path("root"));
    MakeTree("other");
    tree->LoadState(saved);
    EXPECT_EQ(ToUTF8(tree->GetRootPath()), Path("root"));
    EXPECT_EQ(ToUTF8(tree->GetPath(tree->GetSelectedItem())), Path("root/a/deep"));
    EXPECT_EQ(Rows(), (std::vector<std::string>{Path("root"), "a", "deep", "b"}));
    // A root that vanished meanwhile comes back without children.
    std::filesystem::remove_all(Path("root"));
    tree->LoadState(saved);
    EXPECT_EQ(Rows(), std::vector<std::string>{Path("root")});
}

// Check marks and saved states below a closed folder go with the closing:
// loading and saving a state list the folders on the way to the rows and
// the selection, never what lies below a closed folder (over "/", that
// walk took the whole disk).
TEST_F(DirectoryTreeTest, AStateListsOnlyTheFoldersOnTheWayToItsRows)
{
    for (const char* folder : {"root", "root/open", "root/open/in", "root/closed", "root/closed/deep",
                               "root/closed/deep/deeper", "root/sel", "root/sel/x"})
        MakeFolder(folder);
    MakeTree();
    tree->SetItemChecks(true);
    MXMLItem state;
    ASSERT_TRUE(LoadText(state, "<tree open=\"1\"><selected><item id=\"sel\"/><item id=\"x\"/></selected>"
                                "<item id=\"open\" open=\"1\" check=\"1\"/><item id=\"closed\" check=\"1\">"
                                "<item id=\"deep\" open=\"1\" check=\"1\"><item id=\"deeper\" open=\"1\"/></item>"
                                "</item></tree>"));
    tree->LoadState(state);
    // Looked up among the root's children: a lookup by path lists the node.
    MDirectoryTreeDynamic* closed = nullptr;
    for (MDirectoryTreeDynamic* child : tree->GetRootItem()->children)
        if (child->name == MString("closed"))
            closed = child;
    ASSERT_NE(closed, nullptr);
    EXPECT_EQ(closed->loadState & MDirectoryTreeDynamic::kChildrenLoaded, 0) << "loading listed a closed folder";
    EXPECT_EQ(closed->flags & kListItemCheckMask, 1u);
    EXPECT_EQ(ToUTF8(tree->GetPath(tree->GetSelectedItem())), Path("root/sel/x"));
    EXPECT_EQ(Rows(), (std::vector<std::string>{Path("root"), "closed", "open", "in", "sel"}));
    MXMLItem saved;
    tree->SaveState(saved);
    EXPECT_EQ(closed->loadState & MDirectoryTreeDynamic::kChildrenLoaded, 0) << "saving listed a closed folder";
    tree->LoadState(saved);
    EXPECT_EQ(ToUTF8(tree->GetPath(tree->GetSelectedItem())), Path("root/sel/x"));
    EXPECT_EQ(Rows(), (std::vector<std::string>{Path("root"), "closed", "open", "in", "sel"}));
}

} // namespace
