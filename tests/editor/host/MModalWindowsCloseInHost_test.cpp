// Every modal window the product and the framework open from the editor,
// in a Linux host: the host opens the product's editor through the VST 2
// adapter (linked in, so that a timer of the editor's thread can tell where
// each window's buttons are) inside its own X window and calls the editor's
// idle from its own thread, as a host's interface does. A user at the
// display (XTest) opens the surround settings, ABCD morphing, a control's
// help, the preset window with its dialog, a question box and the style
// configuration with their own button, menu item or key, and closes each
// with the caption's close button or the window manager's close request (a
// message box and an untitled dialog show no caption buttons: only the
// window manager closes them). Each close lets the host's idle call return
// within a second, takes the window off the screen, and the editor takes
// the next click. A close that left a modal run going would hold the host's
// idle call for good: the test then fails, takes the window away behind
// the plug-in's back (which ends the run) and goes on; a watchdog ends the
// process should even that not help. The run is a process of its own: the
// window system is chosen once per process.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/MGUIDriver.h"
#include "editor/MEditorWindow.h"
#include "editor/MSettingsMenu.h"
#include "editor/MPluginPresets.h"
#include "editor/MVantrelEditorCompanion.h"
#include "formats/vst2/MAudioPluginVSTAdapter.h"
#include "gui/MCaptionButton.h"
#include "gui/MWindows.h"
#include "gui/lists/MMenu.h"
#include "gui/lists/MMenuItem.h"
#include "gui/styles/MTexturedStyle.h"
#include "gui/x11/MWindowSystemX11.h"
#include "platform/carbon/EventLoop.h"
#include "plugin/MAudioEffectPluginToAudioPluginAdapter.h"
#include "plugin/MVantrelAudioEffectPlugin.h"
#include "presets/MPresetManagerBase.h"
#include "tests/editor/host/RunAloneAndExit.h"
#include "tests/editor/host/Vst2EffectHost.h"
#include "tests/support/Utf8Text.h"
#include "tests/support/gui/TestWindows.h"

// Xlib's macros last, after every framework header.
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include "tests/formats/X11TestHost.h"

using namespace Vst2;

namespace {

using ModalClock = std::chrono::steady_clock;
// How long a window may take to open, or the editor to take a click, on a
// loaded machine under the sanitizers; a pass waits only as long as it takes.
constexpr std::chrono::seconds kModalPatience{10};

// Ends the process, with a message, when the run takes longer than any
// pass could: a test that fails must not hold the CI run for good.
class ModalWatchdog {
public:
    explicit ModalWatchdog(std::chrono::seconds limit)
        : fThread([this, limit] {
              std::unique_lock<std::mutex> lock(fLock);
              if (!fDone.wait_for(lock, limit, [this] { return fEnded; })) {
                  std::fprintf(stderr, "the modal windows' run took longer than %d s: ended by its watchdog\n",
                               int(limit.count()));
                  std::fflush(stderr);
                  std::_Exit(3);
              }
          })
    {
    }
    ~ModalWatchdog()
    {
        {
            std::lock_guard<std::mutex> lock(fLock);
            fEnded = true;
        }
        fDone.notify_all();
        fThread.join();
    }

private:
    std::mutex fLock;
    std::condition_variable fDone;
    bool fEnded = false;
    std::thread fThread;
};

// The host's interface thread: the editor's idle call every 10 ms. It
// notes when the last call returned, so a test sees whether the host got
// its thread back after a point in time: a modal run inside the call holds
// it until the run ends.
class ModalHostIdle {
public:
    explicit ModalHostIdle(AEffect* effect)
        : fThread([this, effect] {
              while (!fStop.load()) {
                  host_test::Call(effect, effEditIdle);
                  fLastReturned.store(Now());
                  std::this_thread::sleep_for(std::chrono::milliseconds(10));
              }
              fFinished.store(true);
          })
    {
    }
    ~ModalHostIdle() { Stop(); }

    static int64_t Now()
    {
        return std::chrono::duration_cast<std::chrono::microseconds>(ModalClock::now().time_since_epoch()).count();
    }
    // Whether an idle call returned at or after the time.
    bool ReturnedSince(int64_t time) const { return fLastReturned.load() >= time; }

    // Stops the thread; a thread that an idle call still holds after
    // seconds ends the process.
    void Stop()
    {
        if (!fThread.joinable())
            return;
        fStop.store(true);
        if (!X11TestHost::WaitFor([this] { return fFinished.load(); }, {}, std::chrono::seconds(5))) {
            std::fprintf(stderr, "the host's idle call never returned: a modal run holds it\n");
            std::fflush(stderr);
            std::_Exit(4);
        }
        fThread.join();
    }

private:
    std::atomic<bool> fStop{false};
    std::atomic<bool> fFinished{false};
    std::atomic<int64_t> fLastReturned{0};
    std::thread fThread;
};

// Whether the window shows at least three colours in its top rows (its
// caption or first row painted): a read of a band, with the sanitizers
// far cheaper than counting the colours of the whole window.
bool ModalPainted(Display* display, Window window)
{
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, window, &attributes) == 0 || attributes.map_state != IsViewable)
        return false;
    const unsigned rows = unsigned(std::min(attributes.height, 24));
    XImage* image = XGetImage(display, window, 0, 0, unsigned(attributes.width), rows, AllPlanes, ZPixmap);
    if (image == nullptr)
        return false;
    std::vector<unsigned long> seen;
    for (int y = 0; y < int(rows) && seen.size() < 3; ++y)
        for (int x = 0; x < attributes.width && seen.size() < 3; ++x)
            if (const unsigned long pixel = XGetPixel(image, x, y); std::find(seen.begin(), seen.end(), pixel) == seen.end())
                seen.push_back(pixel);
    XDestroyImage(image);
    return seen.size() >= 3;
}

// One of our windows as the GUI thread sees it: the X window that shows
// it, whether it is the editor or a menu, and the centres (window
// coordinates) of what a user clicks in it.
struct ModalProbedWindow {
    unsigned long id = 0;
    bool editor = false;
    bool menu = false;
    std::map<std::string, std::pair<int, int>> points;
};

MControl* ModalFindVisible(MControl& under, const MString& id)
{
    if (!under.IsVisible())
        return nullptr;
    if (under.GetId() == id)
        return &under;
    for (int32_t i = 0; i < under.GetChildCount(); ++i)
        if (MControl* found = ModalFindVisible(*under.GetChild(i), id))
            return found;
    return nullptr;
}

// The controls a case names: "tree/add" is "add" inside "tree".
const char* const kModalNamedControls[] = {"ChannelMode", "Morph", "Analyse", "MainTrack", "tree/add"};

// The first visible control of each name, in one walk of the tree; within
// is the name of the nearest enclosing control that a name starts with.
void ModalFindNamed(MControl& control, const std::string& within, std::map<std::string, MControl*>& found)
{
    if (!control.IsVisible())
        return;
    const std::string id = ToUTF8(control.GetId());
    std::string inner = within;
    for (const char* named : kModalNamedControls) {
        const std::string name = named;
        if ((name == id || name == within + "/" + id) && !found.count(name))
            found[name] = &control;
        if (name.rfind(id + "/", 0) == 0)
            inner = id;
    }
    for (int32_t i = 0; i < control.GetChildCount(); ++i)
        ModalFindNamed(*control.GetChild(i), inner, found);
}

// A main-loop timer of the GUI thread that writes down our visible windows
// every 20 ms, inside modal runs too (their loops run the main loop's
// timers), where no other thread may read the controls.
class ModalProbe {
public:
    ModalProbe() { InstallEventLoopTimer(GetMainEventLoop(), 0, 0.02, &Tick, this, &fTimer); }
    ~ModalProbe() { RemoveEventLoopTimer(fTimer); }

    std::vector<ModalProbedWindow> Windows()
    {
        std::lock_guard<std::mutex> lock(fLock);
        return fWindows;
    }

private:
    static void Tick(EventLoopTimerRef, void* self) { static_cast<ModalProbe*>(self)->Look(); }

    static void Place(ModalProbedWindow& probed, const std::string& name, MControl* control)
    {
        if (control == nullptr)
            return;
        const MVector2DT<int> origin = control->GetOrigin(), size = control->GetCurrentSize();
        if (size.x > 0 && size.y > 0)
            probed.points[name] = {origin.x + size.x / 2, origin.y + size.y / 2};
    }

    void Look()
    {
        std::vector<ModalProbedWindow> found;
        MWindows* windows = MWindows::Get();
        for (int32_t i = 0; windows && i < windows->GetWindows().GetCount(); ++i) {
            MControl& window = *windows->GetWindows()[i];
            auto* system = dynamic_cast<MWindowSystemX11*>(window.GetWindowSystem());
            if (!window.IsVisible() || system == nullptr || system->GetWindowId(&window) == 0)
                continue;
            ModalProbedWindow probed;
            probed.id = system->GetWindowId(&window);
            probed.editor = window.HasFlag(MControlFlag::Embedded);
            if (auto* menu = dynamic_cast<MMenu*>(&window)) {
                probed.menu = true;
                for (int32_t item = 0; item < menu->GetItemCount(); ++item) {
                    const MRectT<int> rect = menu->GetItemRect(item);
                    probed.points["item:" + std::to_string(menu->GetItem(item)->id)] = {(rect.x1 + rect.x2) / 2,
                                                                                       (rect.y1 + rect.y2) / 2};
                }
            }
            if (auto* style = dynamic_cast<MTexturedStyle*>(window.GetStyle())) {
                if (MControl* bar = style->GetCaptionPanel(&window))
                    Place(probed, "close", ModalFindVisible(*bar, MString("Close")));
                for (int32_t b = 0; b < window.GetCaptionButtonCount(); ++b)
                    Place(probed, "caption:" + ToUTF8(window.GetCaptionButton(b)->GetName()),
                          style->GetCaptionButtonControl(window.GetCaptionButton(b)));
            }
            std::map<std::string, MControl*> named;
            ModalFindNamed(window, std::string(), named);
            for (const auto& [name, control] : named)
                Place(probed, name, control);
            found.push_back(probed);
        }
        std::lock_guard<std::mutex> lock(fLock);
        fWindows = found;
    }

    std::mutex fLock;
    std::vector<ModalProbedWindow> fWindows;
    EventLoopTimerRef fTimer = nullptr;
};

// What the user does to open a window: a click on a point of the editor or
// of the window the step before opened (a menu), or a key over a point of
// the editor.
struct ModalStep {
    bool onEditor;
    std::string point;
    unsigned long key = 0; // a keysym; 0 for a click
};

struct ModalWindowCase {
    const char* what;
    std::vector<ModalStep> opening;
    // The last window opened shows no caption buttons (a message box, a
    // dialog without a title): only the window manager closes it.
    bool lastWithoutCloseButton = false;
};

const std::vector<ModalWindowCase>& ModalWindowCases()
{
    static const std::vector<ModalWindowCase> cases = {
        // The channel-mode menu's "Surround settings" item.
        {"the surround settings", {{true, "ChannelMode"}, {false, "item:10"}}},
        {"ABCD morphing", {{true, "Morph"}}},
        {"the help of a control", {{true, "Analyse", XK_F1}}},
        {"the preset window and its new folder's name",
         {{true, "caption:PresetsButton"}, {false, "tree/add"}},
         true},
        {"a question box",
         {{true, "caption:settings"}, {false, "item:" + std::to_string(MSettingsMenu::kResetEditorSizeAndStyle)}},
         true},
        {"the style configuration",
         {{true, "caption:settings"}, {false, "item:" + std::to_string(MSettingsMenu::kStyle)}}},
    };
    return cases;
}

class ModalRun {
public:
    ModalRun(X11TestHost& display, AEffect* effect, ModalProbe& probe, ModalHostIdle& idle)
        : fDisplay(display), fEffect(effect), fProbe(probe), fIdle(idle)
    {
    }

    // The editor's window, once the probe has seen it with its controls.
    bool FindEditor()
    {
        return X11TestHost::WaitFor([&] {
            for (const ModalProbedWindow& window : fProbe.Windows())
                if (window.editor && window.points.count("MainTrack"))
                    fEditor = window;
            return fEditor.id != 0 && ModalPainted(fDisplay.GetDisplay(), fEditor.id);
        }, {}, kModalPatience);
    }

    // Opens the case's windows, closes them newest first the one way, and
    // has the editor take a click.
    void Run(const ModalWindowCase& c, bool byCloseButton)
    {
        OpenAndClose(c, byCloseButton);
        TakeAwayWhatStayed();
        fDisplay.ParkPointer();
        const int64_t before = MainTrack();
        const auto point = fEditor.points.at("MainTrack");
        fDisplay.Click(fEditor.id, point.first, point.second);
        EXPECT_TRUE(X11TestHost::WaitFor([&] { return MainTrack() != before; }, {}, kModalPatience))
            << "the editor took no click";
    }

private:
    void OpenAndClose(const ModalWindowCase& c, bool byCloseButton)
    {
        std::vector<ModalProbedWindow> opened;
        ModalProbedWindow last = fEditor;
        for (const ModalStep& step : c.opening) {
            const ModalProbedWindow& on = step.onEditor ? fEditor : last;
            const auto point = on.points.find(step.point);
            ASSERT_NE(point, on.points.end()) << "no " << step.point;
            const std::vector<ModalProbedWindow> before = fProbe.Windows();
            if (step.key != 0) {
                fDisplay.MovePointer(on.id, point->second.first, point->second.second);
                fDisplay.Type(on.id, step.key);
            } else {
                fDisplay.Click(on.id, point->second.first, point->second.second);
            }
            ASSERT_TRUE(X11TestHost::WaitFor([&] { return NewWindow(before, last); }, {}, kModalPatience))
                << "nothing opened at " << step.point;
            if (!last.menu)
                opened.push_back(last);
        }
        ASSERT_FALSE(opened.empty());
        if (c.lastWithoutCloseButton) {
            EXPECT_EQ(opened.back().points.count("close"), 0u);
            Close(opened.back(), false);
            opened.pop_back();
        }
        for (auto window = opened.rbegin(); window != opened.rend(); ++window)
            Close(*window, byCloseButton);
    }

    // A window of ours that appeared since before, painted.
    bool NewWindow(const std::vector<ModalProbedWindow>& before, ModalProbedWindow& found)
    {
        for (const ModalProbedWindow& window : fProbe.Windows()) {
            const bool known = std::any_of(before.begin(), before.end(),
                                           [&](const ModalProbedWindow& old) { return old.id == window.id; });
            if (!known && ModalPainted(fDisplay.GetDisplay(), window.id)) {
                found = window;
                return true;
            }
        }
        return false;
    }

    void Close(const ModalProbedWindow& window, bool byCloseButton)
    {
        const auto close = window.points.find("close");
        ASSERT_TRUE(!byCloseButton || close != window.points.end()) << "the window has no close button";
        const int64_t asked = ModalHostIdle::Now();
        if (byCloseButton)
            fDisplay.Click(window.id, close->second.first, close->second.second);
        else
            fDisplay.SendClose(window.id);
        const bool closed = X11TestHost::WaitFor(
            [&] { return !fDisplay.Show(window.id).viewable && fIdle.ReturnedSince(asked); }, {},
            std::chrono::seconds(1));
        EXPECT_FALSE(fDisplay.Show(window.id).viewable) << "the window stayed on the screen";
        EXPECT_TRUE(fIdle.ReturnedSince(asked)) << "the host's idle call did not return within 1 s of the close";
        // A window that stayed goes after the case; a modal run that holds
        // the host's thread ends when its window goes behind the plug-in's
        // back.
        if (closed || fIdle.ReturnedSince(asked))
            return;
        const int64_t destroyed = ModalHostIdle::Now();
        XDestroyWindow(fDisplay.GetDisplay(), window.id);
        XSync(fDisplay.GetDisplay(), 0);
        EXPECT_TRUE(X11TestHost::WaitFor([&] { return fIdle.ReturnedSince(destroyed); }));
    }

    // After a failure: every window of ours but the editor goes, so that
    // the next case starts as the first did.
    void TakeAwayWhatStayed()
    {
        for (const ModalProbedWindow& window : fProbe.Windows())
            if (!window.editor && fDisplay.Show(window.id).viewable) {
                ADD_FAILURE() << "a window stayed open";
                fDisplay.SendClose(window.id);
                if (!X11TestHost::WaitFor([&] { return !fDisplay.Show(window.id).viewable; }))
                    XDestroyWindow(fDisplay.GetDisplay(), window.id);
            }
    }

    int64_t MainTrack() { return host_test::StoredInteger(fEffect, "MainTrack"); }

    X11TestHost& fDisplay;
    AEffect* fEffect;
    ModalProbe& fProbe;
    ModalHostIdle& fIdle;
    ModalProbedWindow fEditor;
};

void RunModalWindowsInHost()
{
    ModalWatchdog watchdog(std::chrono::seconds(120));
    std::optional<X11TestHost> host;
    X11TestHost::OpenRetrying(host);
    ASSERT_NE(host->GetDisplay(), nullptr);
    X11TestHost& display = *host;
    gui_test::TemporaryHome home;
    // The channel-mode menu offers the surround settings only with it.
    MAudioEffectPluginToAudioPluginAdapter::SetSurroundMode(true);
    MAudioPluginVSTAdapter* adapter = host_test::NewLinkedKestrune();
    AEffect* effect = adapter->getAeffect();
    host_test::Start(effect, 48000.0f, 512);
    ERect* rect = nullptr;
    ASSERT_EQ(host_test::Call(effect, effEditGetRect, &rect), 1);
    const Window parent = display.MakeParent(rect->right - rect->left, rect->bottom - rect->top);
    std::optional<ModalProbe> probe;
    {
        std::lock_guard<std::recursive_mutex> gui(MGUIDriver::GetLock());
        ASSERT_EQ(host_test::Call(effect, effEditOpen, reinterpret_cast<void*>(parent)), 1);
        probe.emplace();
        // A preset: the preset window has a folder to add a folder to.
        auto* plugin = dynamic_cast<MVantrelAudioEffectPlugin*>(adapter->GetPlugin());
        ASSERT_NE(plugin, nullptr);
        ASSERT_TRUE(MVantrelEditorCompanion::Of(*plugin).GetPresets().GetManager().AddPreset("Kept"));
    }
    {
        ModalHostIdle idle(effect);
        ModalRun run(display, effect, *probe, idle);
        ASSERT_TRUE(run.FindEditor()) << "the editor did not show";
        for (const bool byCloseButton : {true, false})
            for (const ModalWindowCase& c : ModalWindowCases()) {
                SCOPED_TRACE(std::string(c.what) + (byCloseButton ? ", closed by its close button"
                                                                  : ", closed by the window manager"));
                run.Run(c, byCloseButton);
            }
    }
    {
        std::lock_guard<std::recursive_mutex> gui(MGUIDriver::GetLock());
        probe.reset();
    }
    host_test::Call(effect, effEditClose);
    host_test::Call(effect, effClose);
}

TEST(ModalWindowsInHost, EveryWayOfClosingGivesTheHostItsIdleBackAndTheEditorItsClicks)
{
    {
        X11TestHost display;
        if (display.GetDisplay() == nullptr)
            GTEST_SKIP() << "no X display";
        if (!display.HasUser())
            GTEST_SKIP() << "no XTest on the display";
    }
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RunAloneAndExit(&RunModalWindowsInHost), testing::ExitedWithCode(0), "");
}

}  // namespace
