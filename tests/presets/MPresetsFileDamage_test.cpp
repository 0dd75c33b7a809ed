// A presets file that does not parse, or was cut short, is kept aside and
// the user is told once, naming the kept file, also when it was found
// before the process had a window manager; an empty or blank file is an
// empty library that every command of the window can fill.
#include "gui/MWindows.h"
#include "platform/carbon/EventLoop.h"
#include "presets/MPresetManagerBase.h"
#include "presets/MPresetManagerT.h"
#include "presets/MPresetStandardView.h"
#include "presets/ui/MPresetWindow.h"
#include "tests/presets/PresetWindowTestSupport.h"
#include "tests/support/gui/MessageBoxTexts.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// An owner that names no folder of its own: its library lies where every
// product manager's does, in the user's data folder, copied there from the
// machine-wide data folder while the user has none.
struct FactoryOwner {
    std::string value = "0";
};

}  // namespace

template <>
struct MPresetOwnerTraits<FactoryOwner> {
    static bool SavePreset(FactoryOwner& owner, MXMLItem& preset, int32_t, MControl*, bool)
    {
        // Named as the user would name it.
        preset.SetAttribute("name", "Mine");
        preset.SetAttribute("value", presettest::FromUTF8(owner.value));
        return true;
    }
    static bool LoadPreset(FactoryOwner& owner, MXMLItem& settings, MControl*)
    {
        owner.value = presettest::Text(settings.GetAttribute("value", MString()));
        return true;
    }
};

namespace {

using namespace presetwindowtest;

bool Exists(const std::string& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0;
}

struct PresetsFileDamageTest : PresetWindowFixture {
    std::string KeptPath() const { return PresetsPath() + ".damaged-1"; }
    std::string DamageMessage(const std::string& parser) const
    {
        return "The presets file \"" + PresetsPath() + "\" is damaged and has been kept as \"" + KeptPath() +
               "\". New presets are saved in a new file.\n\n" + parser;
    }
};

TEST_F(PresetsFileDamageTest, ADamagedFileIsKeptAndToldOnceAnEmptyOneIsAnEmptyLibrary)
{
    struct Case {
        const char* what;
        std::string content;
        const char* parser; // null: read as an empty library, nothing kept or told
    };
    const Case cases[] = {
        {"does not parse", "<?xml version=\"1.0\"?>\n<Testpresets><preset name=\"x\"",
         "Invalid file contents. Invalid character found where attribute expected."},
        {"cut short after a whole element",
         "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Testpresets><preset name=\"A\" value=\"1\"/>"
         "<Directory Name=\"F\"><preset name=\"B\" value=\"2\"/></Directory>",
         "Invalid file contents. The document ends before its root element is closed."},
        // The next save would drop what follows the root: the preset "Second" stays in the kept file.
        {"a second root after the root",
         "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Testpresets><preset name=\"A\" value=\"1\"/></Testpresets>\n"
         "<Testpresets><preset name=\"Second\" value=\"2\"/></Testpresets>\n",
         "Invalid file contents. The document goes on after its root element is closed."},
        {"junk after the root",
         "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Testpresets><preset name=\"A\" value=\"1\"/></Testpresets>\n"
         "<!-- a comment is no damage -->\njunk\n",
         "Invalid file contents. The document goes on after its root element is closed."},
        {"a comment and blanks after the root",
         "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Testpresets/>\n<!-- saved by hand -->\n\n", nullptr},
        {"empty", "", nullptr},
        {"blank", " \n\t\r\n  ", nullptr},
        {"byte order mark and blanks", "\xEF\xBB\xBF\n\n", nullptr},
        {"a root without presets", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Testpresets/>\n", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        view.reset();
        std::remove(KeptPath().c_str());
        m.manager.Initialize(&m.owner, "Other", nullptr); // forgets the last case's document
        m.manager.Initialize(&m.owner, "Test", nullptr);
        dialogs = ScriptedPresetDialogs();

        Open(c.content.c_str());
        const std::vector<std::string> told = c.parser ? std::vector<std::string>{DamageMessage(c.parser)}
                                                       : std::vector<std::string>{};
        EXPECT_EQ(dialogs.errors, told);
        if (c.parser) {
            EXPECT_FALSE(Exists(PresetsPath()));
            EXPECT_EQ(ReadFile(KeptPath()), c.content);
        } else {
            EXPECT_EQ(ReadFile(PresetsPath()), c.content) << "opening does not write";
            EXPECT_FALSE(Exists(KeptPath()));
        }
        EXPECT_TRUE(Rows().empty());
        EXPECT_TRUE(window->GetRoot()->children.IsEmpty());

        // The window's commands work on the empty library.
        dialogs.texts = {"Fresh"};
        Click(window->GetTree(), "add");
        m.owner.value = "new";
        Click(window->GetList(), "add");
        EXPECT_FALSE(window->IsShown()) << "the add completed";
        EXPECT_EQ(dialogs.errors, told) << "told once, and no command failed";
        auto document = OnDisk();
        EXPECT_EQ(document->GetSubItemCount(), 1) << "the library holds what was added, nothing else";
        MXMLItem* fresh = FolderOnDisk(*document, "Fresh");
        ASSERT_NE(fresh, nullptr);
        ASSERT_EQ(fresh->GetSubItemCount(), 1);
        EXPECT_EQ(Text(fresh->GetSubItem(0)->GetAttribute("value", MString())), "new");
        if (c.parser) {
            EXPECT_EQ(ReadFile(KeptPath()), c.content) << "the kept file is never written";
        }

        // Opened again: nothing more to tell.
        view->ShowPresetWindow(nullptr);
        window = view->GetWindow();
        Settle();
        EXPECT_EQ(dialogs.errors, told);
        EXPECT_EQ(Rows(), std::vector<std::string>{});
        EXPECT_NE(Folder("Fresh"), nullptr);
    }
}

// A damaged machine-wide library is copied anew whenever the user has no
// library of their own, so that every look finds it again: the presets
// window names it once, where it is kept and why, shows no presets, and new
// presets go to the user's own new file. However often it is looked at and
// whatever its size, one copy is kept, and the machine-wide file is only
// read. Between the looks the user's copy is made older than a write in
// progress could be.
TEST_F(PresetsFileDamageTest, ADamagedMachineWideLibraryIsKeptAndToldOnce)
{
    struct Case {
        const char* what;
        size_t padding; // blanks after the damage
    };
    const Case cases[] = {{"a few bytes", 0}, {"over a mebibyte", (size_t(1) << 20) + 4096}};
    const std::string machine = std::string(std::getenv("VANTREL_MACHINE_DATA")) + "/Factorypresets.xml";
    const std::string user = std::string(std::getenv("XDG_DATA_HOME")) + "/Vantrel/Factorypresets.xml";
    const std::string kept = user + ".damaged-1";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string damaged = "<Factorypresets><preset name=\"A\" value=\"1\"/>" + std::string(c.padding, ' ');
        WriteSettledFile(machine, damaged);
        dialogs = ScriptedPresetDialogs();
        FactoryOwner owner;
        MPresetManagerT<FactoryOwner> manager;
        manager.Initialize(&owner, "Factory", nullptr);
        view = std::make_unique<MPresetWindowView>(manager, dialogs);
        window = view->CreateWindow(nullptr);
        window->Show();
        Settle();
        for (int look = 2; look <= 5; ++look) {
            if (Exists(user))
                SetFileTimeBack(user);
            view->ShowPresetWindow(nullptr);
            window = view->GetWindow();
            Settle();
        }
        const std::vector<std::string> told{"The presets file \"" + user + "\" is damaged and has been kept as \"" +
                                            kept + "\". New presets are saved in a new file.\n\nInvalid file contents. "
                                            "The document ends before its root element is closed."};
        EXPECT_EQ(dialogs.errors, told);
        EXPECT_TRUE(ReadFile(kept) == damaged);
        EXPECT_FALSE(Exists(user + ".damaged-2"));
        EXPECT_TRUE(Rows().empty());

        owner.value = "new";
        Click(window->GetList(), "add");
        EXPECT_EQ(dialogs.errors, told) << "the add is not refused";
        auto document = std::make_unique<MXMLItem>();
        document->LoadFromFile(FromUTF8(user));
        ASSERT_EQ(document->GetSubItemCount(), 1);
        MXMLItem settings;
        LoadCompressedSubtree(*document->GetSubItem(0), settings);
        EXPECT_EQ(Text(settings.GetAttribute("value", MString())), "new");
        view->ShowPresetWindow(nullptr);
        window = view->GetWindow();
        Settle();
        EXPECT_EQ(Rows(), std::vector<std::string>{"Mine"});
        EXPECT_EQ(dialogs.errors, told);
        EXPECT_TRUE(ReadFile(kept) == damaged) << "the kept file is never written";
        EXPECT_FALSE(Exists(user + ".damaged-2"));
        EXPECT_TRUE(ReadFile(machine) == damaged) << "the machine-wide file is only read";
        view.reset();
        std::filesystem::remove_all(std::filesystem::path(user).parent_path());
    }
}

// A library longer than a document may be (an older release wrote such
// files) opens as an empty window with a box that names the file and the
// reason, once for that file; "Add" says the same, and nothing touches the
// file. It once opened empty without a word.
TEST_F(PresetsFileDamageTest, ALibraryPastTheBoundIsNamedWithItsReasonAndLeftAsItIs)
{
    WriteFile(PresetsPath(), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Testpresets>");
    // The rest is a hole of zeros: nothing of it is read.
    ASSERT_EQ(::truncate(PresetsPath().c_str(), off_t(MXMLItem::kMaximumDocumentBytes) + 1), 0);
    struct stat written {};
    ASSERT_EQ(::stat(PresetsPath().c_str(), &written), 0);
    const std::string told = "The presets file \"" + PresetsPath() +
                             "\" could not be read; it is left as it is.\nThe document is larger than 64 MB; it is "
                             "refused.";

    Open(nullptr);
    EXPECT_EQ(dialogs.errors, std::vector<std::string>{told});
    EXPECT_TRUE(Rows().empty());
    m.owner.value = "new";
    Click(window->GetList(), "add");
    EXPECT_EQ(dialogs.errors, (std::vector<std::string>{told, told})) << "the add says which file and why";
    view->ShowPresetWindow(nullptr);
    window = view->GetWindow();
    Settle();
    EXPECT_EQ(dialogs.errors.size(), 2u) << "the file is told once";

    struct stat now {};
    ASSERT_EQ(::stat(PresetsPath().c_str(), &now), 0);
    EXPECT_EQ(now.st_ino, written.st_ino);
    EXPECT_EQ(now.st_size, written.st_size);
    EXPECT_EQ(now.st_mtim.tv_sec, written.st_mtim.tv_sec);
    EXPECT_EQ(now.st_mtim.tv_nsec, written.st_mtim.tv_nsec);
    EXPECT_FALSE(Exists(KeptPath()));
}

// Found while no window layer was there to tell the user (a headless
// manager read the file), the damage is told by the next view, once.
TEST_F(PresetsFileDamageTest, DamageFoundHeadlessIsToldByTheNextView)
{
    const std::string damaged = "<Testpresets><preset name=\"A\" value=\"1\"/>";
    WriteSettledFile(PresetsPath(), damaged);
    m.manager.LoadRandomPreset(nullptr);
    Settle();
    EXPECT_EQ(ReadFile(KeptPath()), damaged);

    view = std::make_unique<MPresetWindowView>(m.manager, dialogs);
    EXPECT_TRUE(dialogs.errors.empty()) << "not while the view is being set up";
    Settle();
    EXPECT_EQ(dialogs.errors,
              (std::vector<std::string>{
                  DamageMessage("Invalid file contents. The document ends before its root element is closed.")}));
    view.reset();
    view = std::make_unique<MPresetWindowView>(m.manager, dialogs);
    Settle();
    EXPECT_EQ(dialogs.errors.size(), 1u);
}

// Found while the process has no window manager (a host scanning plug-ins,
// a state loaded before any editor opened), by managers that went at once:
// told once a window manager exists and a window of ours shows (never
// inside the host's call that made it), without waiting for another
// notice to wake it, and in one box naming the first five files and where
// each is kept. It once waited for the next notice and then came as a box
// per file (201).
TEST(PresetsFileDamageWithoutWindows, IsToldInOneBoxOnceAWindowOfOursShows)
{
    ASSERT_EQ(MWindows::Get(), nullptr);
    InstallPresetWindows();
    for (const int32_t files : {3, 7}) {
        SCOPED_TRACE(files);
        TemporaryFolder folder;
        std::string text = std::to_string(files) +
                           " presets files are damaged and have been kept aside. New presets are saved in new files.\n";
        for (int32_t i = 0; i < files; ++i) {
            const std::string name = "File" + std::to_string(i);
            const std::string path = folder.Path(name + "presets.xml");
            WriteSettledFile(path, "<" + name + "presets><preset name=\"A\" value=\"1\"/>");
            {
                OwnedManager m(folder.root, name.c_str());
                m.manager.LoadRandomPreset(nullptr);
            }
            EXPECT_TRUE(Exists(path + ".damaged-1")) << name;
            if (i < 5)
                text += "\n\"" + path + "\" is kept as \"" + path + ".damaged-1\".";
        }
        if (files > 5)
            text += "\nAnd " + std::to_string(files - 5) + " more.";
        MGetGlobalEventProcessor()->ProcessEvents();
        gui_test::TestWindows windows;
        const gui_test::BoxesAroundAShownWindow told = gui_test::BoxesBeforeAndAfterAWindowShows(windows.windows);
        EXPECT_EQ(told.before, std::vector<std::string>{}) << "told before a window of ours showed";
        EXPECT_EQ(told.after, std::vector<std::string>{text});
    }
    MPresetStandardView::Install(nullptr);
}

// What each manager's installed view was told, a list of paths a notice.
std::vector<std::vector<std::string>> gToldPaths;

struct RecordingView : MPresetViewPort {
    void ReportDamagedFiles(const MArray<MDamagedPresetsFile>& files) override
    {
        std::vector<std::string> paths;
        for (int32_t i = 0; i < files.GetCount(); ++i)
            paths.push_back(Text(files[i].path));
        gToldPaths.push_back(paths);
    }
    static std::unique_ptr<MPresetViewPort> Make(MPresetManagerBase&) { return std::make_unique<RecordingView>(); }
};

// Managers that live on wait for the window manager too, and one of them
// may be told through a view of its own and go before the window manager
// comes: the others still wait, and each tells its file once a window
// manager exists, in the order they began to wait.
TEST(PresetsFileDamageWithoutWindows, AManagerThatGoesWhileOthersWaitLeavesThemWaiting)
{
    ASSERT_EQ(MWindows::Get(), nullptr);
    MPresetStandardView::Install(&RecordingView::Make);
    gToldPaths.clear();
    TemporaryFolder folder;
    std::vector<std::unique_ptr<OwnedManager>> managers;
    std::vector<std::string> paths;
    for (const std::string name : {"First", "Gone", "Last"}) {
        paths.push_back(folder.Path(name + "presets.xml"));
        WriteSettledFile(paths.back(), "<" + name + "presets><preset name=\"A\" value=\"1\"/>");
        managers.push_back(std::make_unique<OwnedManager>(folder.root, name.c_str()));
        managers.back()->manager.LoadRandomPreset(nullptr);
    }
    MGetGlobalEventProcessor()->ProcessEvents(); // no window manager: all three wait
    EXPECT_TRUE(gToldPaths.empty());
    RecordingView own;
    managers[1]->manager.SetViewPort(&own);
    MGetGlobalEventProcessor()->ProcessEvents();
    managers[1].reset(); // told already: nothing is handed over as it goes
    {
        gui_test::TestWindows windows;
        MGetGlobalEventProcessor()->ProcessEvents();
        EXPECT_EQ(gToldPaths, (std::vector<std::vector<std::string>>{{paths[1]}, {paths[0]}, {paths[2]}}));
    }
    managers.clear();
    MPresetStandardView::Install(nullptr);
}

}  // namespace
