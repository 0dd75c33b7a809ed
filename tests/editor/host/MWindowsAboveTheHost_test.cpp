// Our windows above the editor in a Linux host, as a window manager sees
// them: openbox on a display of the test's own where it is installed (else
// the display as it is, without the window manager's own checks). The host
// opens the product's editor through the VST 2 adapter (linked in, so that
// a timer of the editor's thread can tell where each window's buttons are)
// in its own top-level window and idles it from its own thread. A user at
// the display (XTest) opens a modal window (ABCD morphing), an information
// box (the channel-mode menu's "Activate surround", a box without an
// owner), a question box (the settings menu's reset), the preset window
// and a menu with the editor's own controls. Each window is transient for
// the host's window, of the type that fits it, asks for the keyboard and is
// modal while it runs modally; a box or window paints its own caption, so
// the window manager draws no frame around it. It opens above the host's
// window with the keyboard, stays there when the user clicks the host's
// window (a modal one with the keyboard), and Escape, its caption's close
// button or the window manager's close ends it (a question box takes no
// Escape) with the host's idle call back within a second and the keyboard
// back with the editor. The run is a process of its own: the window system
// is chosen once per process.

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/MGUIDriver.h"
#include "editor/MSettingsMenu.h"
#include "formats/vst2/MAudioPluginVSTAdapter.h"
#include "gui/MWindows.h"
#include "gui/lists/MMenu.h"
#include "gui/lists/MMenuItem.h"
#include "gui/styles/MTexturedStyle.h"
#include "gui/x11/MWindowSystemX11.h"
#include "platform/carbon/EventLoop.h"
#include "plugin/MAudioEffectPluginToAudioPluginAdapter.h"
#include "tests/support/OwnDisplay.h"
#include "tests/editor/host/RunAloneAndExit.h"
#include "tests/editor/host/Vst2EffectHost.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/gui/StyleSettingsFiles.h"
#include "tests/support/gui/TestWindows.h"

// Xlib's macros last, after every framework header.
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include "tests/editor/host/ModalHostSupport.h"
#include "tests/formats/X11TestHost.h"

using namespace Vst2;

namespace {

// Set in the run's process when it runs on the display of the test's own
// with openbox on it.
constexpr char kAboveHostManagedSwitch[] = "KESTRUNE_TEST_UNDER_OPENBOX";

enum class AboveHostClosing { Escape, CloseButton, WindowManager };

struct AboveHostStep {
    bool onEditor;
    std::string point;
};

enum class AboveHostKind { ModalWindow, Window, Menu };

struct AboveHostCase {
    const char* what;
    std::vector<AboveHostStep> opening;
    AboveHostKind kind;
    // Each opening closes the window one of these ways.
    std::vector<AboveHostClosing> closings;
    // A question box: Escape leaves it open.
    bool escapeIgnored = false;
};

const std::vector<AboveHostCase>& AboveHostCases()
{
    static const std::vector<AboveHostCase> cases = {
        {"ABCD morphing",
         {{true, "Morph"}},
         AboveHostKind::ModalWindow,
         {AboveHostClosing::Escape, AboveHostClosing::CloseButton}},
        // The box has no owner: it belongs to the window the user clicked in.
        {"an information box",
         {{true, "ChannelMode"}, {false, "item:11"}},
         AboveHostKind::ModalWindow,
         {AboveHostClosing::Escape, AboveHostClosing::WindowManager}},
        {"a question box",
         {{true, "caption:settings"}, {false, "item:" + std::to_string(MSettingsMenu::kResetEditorSizeAndStyle)}},
         AboveHostKind::ModalWindow,
         {AboveHostClosing::WindowManager},
         true},
        // Beside the editor, not modal: after a click on the host's window
        // the keyboard stays there, so its × closes it.
        {"the preset window", {{true, "caption:PresetsButton"}}, AboveHostKind::Window, {AboveHostClosing::CloseButton}},
        {"a menu", {{true, "caption:settings"}}, AboveHostKind::Menu, {AboveHostClosing::Escape}},
    };
    return cases;
}

class AboveHostRun {
public:
    AboveHostRun(X11TestHost& display, Window host, ModalProbe& probe, ModalHostIdle& idle, bool managed)
        : fDisplay(display), fHost(host), fProbe(probe), fIdle(idle), fManaged(managed)
    {
    }

    bool FindEditor() { return ModalShownEditor(fDisplay, fProbe, "Morph", fEditor); }

    void Run(const AboveHostCase& c, AboveHostClosing closing)
    {
        ModalProbedWindow window;
        Open(c, window);
        if (window.id != 0) {
            ExpectTheHostsDialog(c, window);
            if (c.kind != AboveHostKind::Menu)
                ExpectAboveAfterAClickOnTheHost(c, window);
            if (c.escapeIgnored)
                ExpectEscapeIgnored(window);
            Close(window, closing);
        }
        ModalTakeAwayWhatStayed(fDisplay, fProbe);
    }

private:
    void Open(const AboveHostCase& c, ModalProbedWindow& last)
    {
        fDisplay.ParkPointer();
        ModalProbedWindow on = fEditor;
        for (const AboveHostStep& step : c.opening) {
            const ModalProbedWindow& at = step.onEditor ? fEditor : on;
            const auto point = at.points.find(step.point);
            ASSERT_NE(point, at.points.end()) << "no " << step.point;
            const std::vector<ModalProbedWindow> before = fProbe.Windows();
            fDisplay.Click(at.id, point->second.first, point->second.second);
            ASSERT_TRUE(X11TestHost::WaitFor([&] { return ModalNewWindow(fDisplay, fProbe, before, on); }, {},
                                             std::chrono::seconds(10)))
                << "nothing opened at " << step.point;
        }
        last = on;
    }

    // Transient for the host's window, of the type that fits, asking for
    // the keyboard, modal while it runs modally, with no frame of the
    // window manager's; above the host's window with the keyboard (a menu
    // leaves the keyboard with the editor, which hands it the keys).
    void ExpectTheHostsDialog(const AboveHostCase& c, const ModalProbedWindow& window)
    {
        using Names = std::vector<std::string>;
        EXPECT_EQ(fDisplay.TransientFor(window.id), fHost);
        const bool menu = c.kind == AboveHostKind::Menu;
        if (menu) {
            EXPECT_TRUE(fDisplay.IsOverrideRedirect(window.id));
            EXPECT_EQ(fDisplay.AtomNames(window.id, "_NET_WM_WINDOW_TYPE"), Names{"_NET_WM_WINDOW_TYPE_POPUP_MENU"});
        } else {
            EXPECT_FALSE(fDisplay.IsOverrideRedirect(window.id));
            EXPECT_EQ(fDisplay.AtomNames(window.id, "_NET_WM_WINDOW_TYPE"), Names{"_NET_WM_WINDOW_TYPE_DIALOG"});
            EXPECT_TRUE(fDisplay.AsksForInput(window.id));
            const Names state = fDisplay.AtomNames(window.id, "_NET_WM_STATE");
            EXPECT_EQ(std::find(state.begin(), state.end(), "_NET_WM_STATE_MODAL") != state.end(),
                      c.kind == AboveHostKind::ModalWindow);
            const std::vector<long> motif = fDisplay.Longs(window.id, "_MOTIF_WM_HINTS");
            EXPECT_TRUE(motif.size() >= 3 && (motif[0] & 2) != 0 && motif[2] == 0) << "the window manager frames it";
            if (fManaged) {
                EXPECT_EQ(fDisplay.Longs(window.id, "_NET_FRAME_EXTENTS"), (std::vector<long>{0, 0, 0, 0}));
            }
        }
        EXPECT_GT(fDisplay.StackingPlace(window.id), fDisplay.StackingPlace(fHost)) << "below the host's window";
        const Window keys = menu ? fEditor.id : window.id;
        EXPECT_TRUE(X11TestHost::WaitFor([&] { return fDisplay.Focus() == keys; })) << "the keyboard is elsewhere";
    }

    // A click on a point of the host's window (its frame's title where a
    // window manager draws one) that the window leaves uncovered: a modal
    // window keeps the keyboard too.
    void ExpectAboveAfterAClickOnTheHost(const AboveHostCase& c, const ModalProbedWindow& window)
    {
        XWindowAttributes host{}, ours{};
        const Window hostTop = fDisplay.TopLevelOf(fHost), ourTop = fDisplay.TopLevelOf(window.id);
        ASSERT_NE(XGetWindowAttributes(fDisplay.GetDisplay(), hostTop, &host), 0);
        ASSERT_NE(XGetWindowAttributes(fDisplay.GetDisplay(), ourTop, &ours), 0);
        const std::pair<int, int> candidates[] = {{host.x + 40, host.y + 4},
                                                  {host.x + 4, host.y + host.height - 4},
                                                  {host.x + host.width - 4, host.y + host.height - 4},
                                                  {host.x + host.width - 40, host.y + 4}};
        const auto uncovered = std::find_if(std::begin(candidates), std::end(candidates), [&](auto point) {
            return point.first < ours.x || point.first >= ours.x + ours.width || point.second < ours.y ||
                   point.second >= ours.y + ours.height;
        });
        ASSERT_NE(uncovered, std::end(candidates)) << "the window covers the host's window whole";
        fDisplay.ClickAt(uncovered->first, uncovered->second);
        // What the window manager and the editor do with the click is done
        // once the window has the keyboard again; then one more look.
        const bool keeps = c.kind == AboveHostKind::ModalWindow;
        EXPECT_TRUE(X11TestHost::WaitFor([&] {
            return (!keeps || fDisplay.Focus() == window.id) &&
                   fDisplay.StackingPlace(window.id) > fDisplay.StackingPlace(fHost);
        })) << "behind the host's window, or without the keyboard, after a click on the host's window";
        X11TestHost::WaitFor([] { return false; }, {}, std::chrono::milliseconds(200));
        EXPECT_GT(fDisplay.StackingPlace(window.id), fDisplay.StackingPlace(fHost));
        EXPECT_TRUE(fDisplay.Show(window.id).viewable);
    }

    void ExpectEscapeIgnored(const ModalProbedWindow& window)
    {
        const int64_t asked = ModalHostIdle::Now();
        fDisplay.PressKey(XK_Escape);
        X11TestHost::WaitFor([] { return false; }, {}, std::chrono::milliseconds(300));
        EXPECT_TRUE(fDisplay.Show(window.id).viewable) << "Escape closed a question box";
        EXPECT_FALSE(fIdle.ReturnedSince(asked)) << "the box's run ended on Escape";
    }

    void Close(const ModalProbedWindow& window, AboveHostClosing closing)
    {
        const int64_t asked = ModalHostIdle::Now();
        switch (closing) {
        case AboveHostClosing::Escape:
            // Where the keyboard is: the window, or for a menu the editor.
            fDisplay.PressKey(XK_Escape);
            break;
        case AboveHostClosing::CloseButton: {
            const auto close = window.points.find("close");
            ASSERT_NE(close, window.points.end()) << "the window has no close button";
            fDisplay.Click(window.id, close->second.first, close->second.second);
            break;
        }
        case AboveHostClosing::WindowManager:
            fDisplay.SendClose(window.id);
            break;
        }
        ModalExpectClosed(fDisplay, fIdle, window.id, asked);
        EXPECT_TRUE(X11TestHost::WaitFor([&] { return fDisplay.Focus() == fEditor.id; }))
            << "the keyboard did not come back to the editor";
    }

    X11TestHost& fDisplay;
    Window fHost;
    ModalProbe& fProbe;
    ModalHostIdle& fIdle;
    bool fManaged;
    ModalProbedWindow fEditor;
};

void RunWindowsAboveTheHost()
{
    ModalScenario scenario(std::chrono::seconds(120));
    gui_test::WriteEarlierStyleSettings();
    ASSERT_NE(scenario.GetDisplay(), nullptr);
    X11TestHost& display = *scenario.GetDisplay();
    const bool managed = std::getenv(kAboveHostManagedSwitch) != nullptr;
    ModalHostEditor editor(display);
    ASSERT_TRUE(editor.IsOpen());
    ModalHostIdle idle(editor.GetEffect());
    AboveHostRun run(display, editor.GetParent(), editor.GetProbe(), idle, managed);
    ASSERT_TRUE(run.FindEditor()) << "the editor did not show";
    for (const AboveHostCase& c : AboveHostCases())
        for (const AboveHostClosing closing : c.closings) {
            SCOPED_TRACE(std::string(c.what) + (closing == AboveHostClosing::Escape        ? ", closed by Escape"
                                                : closing == AboveHostClosing::CloseButton ? ", closed by its ×"
                                                                                           : ", closed by the window manager"));
            run.Run(c, closing);
        }
}

TEST(WindowsAboveTheHost, AreTheHostsDialogsAboveItWithTheKeyboardAndCloseEveryWay)
{
    if (const std::string unavailable = ModalHostUnavailable(); !unavailable.empty())
        GTEST_SKIP() << unavailable;
    RunAloneUnderOpenbox(kAboveHostManagedSwitch, &RunWindowsAboveTheHost, "the windows");
}

}  // namespace
