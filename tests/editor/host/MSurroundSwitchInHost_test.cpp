// The channel-mode menu's "Activate surround" in a Linux host, chosen as a
// user at the display chooses it (XTest): a click on the editor's own
// channel-mode button, then on the item of the menu it opens. A change the
// configuration refuses (its lock held by another process past the wait, a
// lock that cannot be made, a configuration that does not open) shows one
// error box that names the file and why, its path as written (not in the
// style's capitals), and changes nothing; with the way
// clear it switches and shows the box that says so, alone. The refusal once
// went unseen: the menu closed and nothing happened. The host opens the
// product's editor through the VST 2 adapter linked in (a timer of the
// editor's thread tells where the button and the items are) and idles it
// from its own thread. The run is a process of its own: the window system
// is chosen once per process.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/MGUIDriver.h"
#include "graphics/MFreeTypeFont.h"
#include "gui/MMessageDialogWindow.h"
#include "gui/MSTML.h"
#include "gui/MSTMLContent.h"
#include "gui/MWindows.h"
#include "gui/controls/MControlContent.h"
#include "gui/controls/MStatic.h"
#include "gui/x11/MWindowSystemX11.h"
#include "io/MFileLock.h"
#include "platform/carbon/EventLoop.h"
#include "plugin/MAudioEffectPluginToAudioPluginAdapter.h"
#include "tests/editor/host/RunAloneAndExit.h"
#include "tests/support/FileLockHolder.h"
#include "tests/support/Utf8Text.h"
#include "tests/support/gui/TestWindows.h"

// Xlib's macros last, after every framework header.
#include <X11/Xlib.h>

#include "tests/editor/host/ModalHostSupport.h"
#include "tests/support/gui/StyleSettingsFiles.h"
#include "tests/formats/X11TestHost.h"

namespace {

// Every message box of ours that showed, in order, with its text (rich
// text as its markup reads): a main-loop timer of the GUI thread, which
// alone may read the controls, looks every 20 ms, inside modal runs too.
class SurroundBoxesSeen {
public:
    struct Box {
        unsigned long id;
        std::string text;
        bool inCapitals;   // the font the style hands the text draws it in capitals
        std::string title; // the X window's name, read while it shows
    };

    SurroundBoxesSeen()
    {
        std::lock_guard<std::recursive_mutex> gui(MGUIDriver::GetLock());
        InstallEventLoopTimer(GetMainEventLoop(), 0, 0.02, &Tick, this, &fTimer);
    }
    ~SurroundBoxesSeen()
    {
        std::lock_guard<std::recursive_mutex> gui(MGUIDriver::GetLock());
        RemoveEventLoopTimer(fTimer);
    }

    std::vector<Box> Boxes()
    {
        std::lock_guard<std::mutex> lock(fLock);
        return fBoxes;
    }

private:
    static void Tick(EventLoopTimerRef, void* self) { static_cast<SurroundBoxesSeen*>(self)->Look(); }

    static std::string TextOf(MMessageDialogWindow& box)
    {
        auto* info = dynamic_cast<MControlContent*>(box.GetInfo());
        if (info == nullptr)
            return std::string();
        if (MSTML* rich = GetContentSTML(info->GetContent()))
            return ToUTF8(DumpSTML(*rich));
        return ToUTF8(info->GetContent().GetText());
    }

    void Look()
    {
        MWindows* windows = MWindows::Get();
        std::set<MControl*> shown;
        for (int32_t i = 0; windows && i < windows->GetWindows().GetCount(); ++i) {
            auto* box = dynamic_cast<MMessageDialogWindow*>(windows->GetWindows()[i]);
            auto* system = box ? dynamic_cast<MWindowSystemX11*>(box->GetWindowSystem()) : nullptr;
            if (system == nullptr || !box->IsVisible() || system->GetWindowId(box) == 0)
                continue;
            shown.insert(box);
            if (fShowing.count(box))
                continue;
            std::lock_guard<std::mutex> lock(fLock);
            auto* font = dynamic_cast<MFreeTypeFont*>(box->GetInfo()->GetFont());
            fBoxes.push_back(
                {system->GetWindowId(box), TextOf(*box), font != nullptr && font->GetUpperCase(), std::string()});
        }
        // A box that went may have its place taken by the next one.
        fShowing = shown;
    }

    std::mutex fLock;
    std::vector<Box> fBoxes; // guarded by fLock
    std::set<MControl*> fShowing;
    EventLoopTimerRef fTimer = nullptr;
};

enum class SurroundObstacle { None, LockHeldElsewhere, FolderForTheLock, FolderForTheFile };

struct SurroundCase {
    const char* what;
    SurroundObstacle obstacle;
    std::string told; // the error box's text; empty: the switch is allowed
};

class SurroundSwitchRun {
public:
    SurroundSwitchRun(X11TestHost& display, ModalProbe& probe, SurroundBoxesSeen& boxes, ModalHostIdle& idle)
        : fDisplay(display), fProbe(probe), fBoxes(boxes), fIdle(idle)
    {
    }

    bool FindEditor() { return ModalShownEditor(fDisplay, fProbe, "ChannelMode", fEditor); }

    // The button, the item, then every box that comes, read and closed by
    // the window manager's close; what the user was shown.
    std::vector<SurroundBoxesSeen::Box> Choose()
    {
        const size_t before = fBoxes.Boxes().size();
        fDisplay.ParkPointer();
        ModalProbedWindow menu;
        const auto button = fEditor.points.find("ChannelMode");
        EXPECT_NE(button, fEditor.points.end());
        if (button == fEditor.points.end())
            return {};
        std::vector<ModalProbedWindow> windows = fProbe.Windows();
        fDisplay.Click(fEditor.id, button->second.first, button->second.second);
        EXPECT_TRUE(X11TestHost::WaitFor([&] { return ModalNewWindow(fDisplay, fProbe, windows, menu) && menu.menu; },
                                         {}, kModalPatience))
            << "no menu opened";
        const auto item = menu.points.find("item:11");
        EXPECT_NE(item, menu.points.end()) << "no \"Activate surround\"";
        if (item == menu.points.end())
            return {};
        fDisplay.Click(menu.id, item->second.first, item->second.second);
        EXPECT_TRUE(X11TestHost::WaitFor([&] { return fBoxes.Boxes().size() > before; }, {}, kModalPatience))
            << "no box came";
        // Each box that comes is closed; after the last, the host's idle
        // returns and half a second passes without another.
        std::vector<std::string> titles;
        for (size_t closed = before; closed < fBoxes.Boxes().size(); ++closed) {
            const unsigned long box = fBoxes.Boxes()[closed].id;
            EXPECT_TRUE(X11TestHost::WaitFor([&] { return ModalPainted(fDisplay.GetDisplay(), box); }));
            titles.push_back(fDisplay.Name(box));
            const int64_t asked = ModalHostIdle::Now();
            fDisplay.SendClose(box);
            ModalExpectClosed(fDisplay, fIdle, box, asked);
            X11TestHost::WaitFor([] { return false; }, {}, std::chrono::milliseconds(500));
        }
        ModalTakeAwayWhatStayed(fDisplay, fProbe);
        std::vector<SurroundBoxesSeen::Box> shown = fBoxes.Boxes();
        shown.erase(shown.begin(), shown.begin() + std::ptrdiff_t(before));
        for (size_t i = 0; i < shown.size() && i < titles.size(); ++i)
            shown[i].title = titles[i];
        return shown;
    }

    const ModalProbedWindow& Editor() const { return fEditor; }

private:
    X11TestHost& fDisplay;
    ModalProbe& fProbe;
    SurroundBoxesSeen& fBoxes;
    ModalHostIdle& fIdle;
    ModalProbedWindow fEditor;
};

std::string SurroundFileText(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return file ? std::string(std::istreambuf_iterator<char>(file), {}) : std::string("<none>");
}

void RunSurroundSwitch()
{
    ModalScenario scenario(std::chrono::seconds(120));
    gui_test::WriteEarlierStyleSettings();
    ASSERT_NE(scenario.GetDisplay(), nullptr);
    X11TestHost& display = *scenario.GetDisplay();
    // A hung holder is given up on at once, not after ten seconds.
    MFileLock::SetDefaultTimeout(300);
    ModalHostEditor editor(display);
    ASSERT_TRUE(editor.IsOpen());
    const std::string path = ToUTF8(MAudioEffectPluginToAudioPluginAdapter::GetConfigurationPath());
    MAudioEffectPluginToAudioPluginAdapter::SetSurroundMode(false);
    const std::string written = SurroundFileText(path);
    ASSERT_NE(written.find("Surround=\"0\""), std::string::npos) << written;
    ModalHostIdle idle(editor.GetEffect());
    SurroundBoxesSeen boxes;
    SurroundSwitchRun run(display, editor.GetProbe(), boxes, idle);
    ASSERT_TRUE(run.FindEditor()) << "the editor did not show";

    const SurroundCase cases[] = {
        {"the lock held by another process past the wait", SurroundObstacle::LockHeldElsewhere,
         "Could not acquire lock.\nTimed out after 0.3 s waiting for another process that holds \"" + path +
             ".lock\"."},
        {"a lock that cannot be made", SurroundObstacle::FolderForTheLock,
         "File \"" + path +
             ".lock\" could not be created. Make sure there is no write-protected file already existing.\n"
             "Is a directory"},
        {"a configuration that does not open", SurroundObstacle::FolderForTheFile,
         "The configuration file \"" + path + "\" could not be read; it is left as it is.\nIt is a folder, not a file."},
        {"the way clear", SurroundObstacle::None, std::string()},
    };
    for (const SurroundCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<FileLockHolder> holder;
        // The folder in the way, if any.
        std::string folder;
        switch (c.obstacle) {
        case SurroundObstacle::None:
            break;
        case SurroundObstacle::LockHeldElsewhere:
            holder.emplace(path);
            ASSERT_TRUE(holder->IsHeld());
            break;
        case SurroundObstacle::FolderForTheLock:
            folder = path + ".lock";
            break;
        case SurroundObstacle::FolderForTheFile:
            folder = path;
            break;
        }
        if (!folder.empty()) {
            std::filesystem::remove(folder);
            std::filesystem::create_directories(folder);
        }
        const std::vector<SurroundBoxesSeen::Box> shown = run.Choose();
        ASSERT_EQ(shown.size(), 1u) << "one box, and one only";
        const bool allowed = c.obstacle == SurroundObstacle::None;
        EXPECT_EQ(shown[0].title, allowed ? "Information" : "Error");
        if (allowed) {
            EXPECT_NE(shown[0].text.find("Surround support has just been activated."), std::string::npos)
                << shown[0].text;
            EXPECT_NE(SurroundFileText(path).find("Surround=\"1\""), std::string::npos) << SurroundFileText(path);
            continue;
        }
        EXPECT_EQ(shown[0].text, c.told);
        EXPECT_FALSE(shown[0].inCapitals) << "the path is drawn in capitals, unlike it is on disk";
        holder.reset();
        if (c.obstacle == SurroundObstacle::FolderForTheFile) {
            EXPECT_TRUE(std::filesystem::is_empty(path)) << "written into";
            std::filesystem::remove(path);
            std::ofstream(path, std::ios::binary) << written;
        } else {
            EXPECT_EQ(SurroundFileText(path), written);
        }
        if (!folder.empty())
            std::filesystem::remove_all(folder);
    }
}

TEST(SurroundSwitchInHost, ARefusalShowsOneBoxNamingTheFileAndWhyAndChangesNothing)
{
    RunAloneOnTheDisplay(&RunSurroundSwitch);
}

}  // namespace
