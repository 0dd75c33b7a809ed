#pragma once
// What the host tests of our windows above the editor share: a watchdog
// that ends a run a modal window holds for good, the host's interface
// thread that idles the editor and notes when each call returned, and a
// probe on the GUI thread that writes down our visible windows with the
// points a user clicks in them. Include after the framework's headers:
// X11TestHost.h brings Xlib.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/MGUIDriver.h"
#include "formats/vst2/MAudioPluginVSTAdapter.h"
#include "gui/MCaptionButton.h"
#include "gui/MWindows.h"
#include "gui/lists/MMenu.h"
#include "gui/lists/MMenuItem.h"
#include "gui/styles/MTexturedStyle.h"
#include "gui/x11/MWindowSystemX11.h"
#include "platform/carbon/EventLoop.h"
#include "tests/support/OwnDisplay.h"
#include "tests/editor/host/RunAloneAndExit.h"
#include "tests/editor/host/Vst2EffectHost.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/Utf8Text.h"
#include "tests/support/gui/TestWindows.h"
#include "tests/formats/X11TestHost.h"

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

// What a scenario run alone starts with: its watchdog, the display opened
// (retried while a fresh Xvfb starts) and then a home of its own.
class ModalScenario {
public:
    explicit ModalScenario(std::chrono::seconds limit) : fWatchdog(limit)
    {
        X11TestHost::OpenRetrying(fHost);
        fHome.emplace();
    }

    // Null when the display did not open.
    X11TestHost* GetDisplay() { return fHost && fHost->GetDisplay() != nullptr ? &*fHost : nullptr; }

private:
    ModalWatchdog fWatchdog;
    std::optional<X11TestHost> fHost;
    std::optional<gui_test::TemporaryHome> fHome;
};

// openbox on a display of the test's own, named in DISPLAY and marked by
// the switch while the object lives, for a run in a death test's child: the
// child runs the test's body again and, finding the switch set, starts
// nothing. Without openbox or Xvfb nothing starts.
class ModalOpenboxDisplay {
public:
    ModalOpenboxDisplay(const char* switchName, int width, int height)
    {
        if (std::getenv(switchName)) {
            fInRun = true;
            return;
        }
        if (!OwnWindowManager::IsInstalled() || std::system("command -v Xvfb > /dev/null 2>&1") != 0)
            return;
        fServer.emplace(width, height);
        const std::string name = fServer->Name();
        if (name.empty()) {
            fFailure = "Xvfb did not start";
            return;
        }
        fManager.emplace(name, [&] {
            X11TestHost own(name.c_str());
            return own.GetDisplay() != nullptr &&
                   !own.Longs(DefaultRootWindow(own.GetDisplay()), "_NET_SUPPORTING_WM_CHECK").empty();
        });
        if (!fManager->IsRunning()) {
            fFailure = "openbox did not take the display";
            return;
        }
        fPointed.emplace("DISPLAY", name.c_str());
        fSwitch.emplace(switchName, "1");
    }

    // openbox runs at DISPLAY, started here or for the run's process.
    bool IsRunning() const { return fInRun || fSwitch.has_value(); }
    // Why openbox does not run although it is installed; empty otherwise.
    const std::string& GetFailure() const { return fFailure; }

private:
    bool fInRun = false;
    std::string fFailure;
    std::optional<OwnDisplay> fServer;
    std::optional<OwnWindowManager> fManager;
    std::optional<ScopedEnvironment> fPointed, fSwitch;
};

// Runs the scenario in a process of its own under openbox on a display of
// the test's own (the death test runs the body again in that process, which
// finds both there already); where openbox or Xvfb is missing, on the
// display as it is, saying so. checked names what the scenario checks.
inline void RunAloneUnderOpenbox(const char* switchName, void (*scenario)(), const char* checked)
{
    const ModalOpenboxDisplay openbox(switchName, 1024, 768);
    ASSERT_EQ(openbox.GetFailure(), "");
    if (!openbox.IsRunning())
        std::fprintf(stderr, "no openbox (or Xvfb): %s are checked without a window manager\n", checked);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RunAloneAndExit(scenario), testing::ExitedWithCode(0), "");
}

// The host's interface thread: the editor's idle call every 10 ms. It
// notes when the last call returned, so a test sees whether the host got
// its thread back after a point in time: a modal run inside the call holds
// it until the run ends.
class ModalHostIdle {
public:
    explicit ModalHostIdle(Vst2::AEffect* effect)
        : ModalHostIdle({}, [effect] { host_test::Call(effect, Vst2::effEditIdle); })
    {
    }
    // The thread opens the editor first (HasOpened once the call returned),
    // then gives it its idle.
    ModalHostIdle(std::function<void()> open, std::function<void()> idle)
        : fThread([this, open = std::move(open), idle = std::move(idle)] {
              if (open)
                  open();
              fOpened.store(true);
              while (!fStop.load()) {
                  idle();
                  fLastReturned.store(Now());
                  std::this_thread::sleep_for(std::chrono::milliseconds(10));
              }
              fFinished.store(true);
          })
    {
    }
    ~ModalHostIdle() { Stop(); }

    bool HasOpened() const { return fOpened.load(); }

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
    std::atomic<bool> fOpened{false};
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
const char* const kModalNamedControls[] = {"ChannelMode", "Morph", "Analyse", "MainTrack", "tree/add", "okbutton"};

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

// A window of ours that appeared since before, painted.
inline bool ModalNewWindow(X11TestHost& display, ModalProbe& probe, const std::vector<ModalProbedWindow>& before,
                           ModalProbedWindow& found)
{
    for (const ModalProbedWindow& window : probe.Windows()) {
        const bool known = std::any_of(before.begin(), before.end(),
                                       [&](const ModalProbedWindow& old) { return old.id == window.id; });
        if (!known && ModalPainted(display.GetDisplay(), window.id)) {
            found = window;
            return true;
        }
    }
    return false;
}

// The editor's window once the probe has seen it with the named control
// and it shows painted; whether that happened in time.
inline bool ModalShownEditor(X11TestHost& display, ModalProbe& probe, const char* control, ModalProbedWindow& found)
{
    return X11TestHost::WaitFor([&] {
        for (const ModalProbedWindow& window : probe.Windows())
            if (window.editor && window.points.count(control))
                found = window;
        return found.id != 0 && ModalPainted(display.GetDisplay(), found.id);
    }, {}, kModalPatience);
}

// Why a test that plays a user at the display cannot run here; empty
// when it can.
inline std::string ModalHostUnavailable()
{
    X11TestHost display;
    if (display.GetDisplay() == nullptr)
        return "no X display";
    return display.HasUser() ? std::string() : "no XTest on the display";
}

// Runs the scenario in a process of its own on the display as it is (the
// death test runs the test's body again in that process); skipped, saying
// why, where no user can be played at the display.
inline void RunAloneOnTheDisplay(void (*scenario)())
{
    if (const std::string unavailable = ModalHostUnavailable(); !unavailable.empty())
        GTEST_SKIP() << unavailable;
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RunAloneAndExit(scenario), testing::ExitedWithCode(0), "");
}

// After a close was asked for at asked: the window is off the screen and
// the host's idle call returned within a second. A window that stayed
// goes behind the plug-in's back, which ends a modal run that holds the
// host's thread.
inline void ModalExpectClosed(X11TestHost& display, ModalHostIdle& idle, unsigned long window, int64_t asked)
{
    const bool closed = X11TestHost::WaitFor(
        [&] { return !display.Show(window).viewable && idle.ReturnedSince(asked); }, {}, std::chrono::seconds(1));
    EXPECT_FALSE(display.Show(window).viewable) << "the window stayed on the screen";
    EXPECT_TRUE(idle.ReturnedSince(asked)) << "the host's idle call did not return within 1 s of the close";
    if (closed || idle.ReturnedSince(asked))
        return;
    const int64_t destroyed = ModalHostIdle::Now();
    XDestroyWindow(display.GetDisplay(), window);
    XSync(display.GetDisplay(), 0);
    EXPECT_TRUE(X11TestHost::WaitFor([&] { return idle.ReturnedSince(destroyed); }));
}

// After a failure: every window of ours but the editor goes, so that the
// next case starts as the first did.
inline void ModalTakeAwayWhatStayed(X11TestHost& display, ModalProbe& probe)
{
    for (const ModalProbedWindow& window : probe.Windows())
        if (!window.editor && display.Show(window.id).viewable) {
            ADD_FAILURE() << "a window stayed open";
            display.SendClose(window.id);
            if (!X11TestHost::WaitFor([&] { return !display.Show(window.id).viewable; }))
                XDestroyWindow(display.GetDisplay(), window.id);
        }
    XSync(display.GetDisplay(), 0);
}

// The product's editor, made by the VST 2 adapter linked into the test,
// open in a new top-level window of the host's, with the probe on the GUI
// thread; prepare, when given, runs under the GUI lock once it is open (a
// test's own additions). The editor and the effect close with the object;
// the host's idle thread must have ended by then.
class ModalHostEditor {
public:
    ModalHostEditor(X11TestHost& display, const std::function<bool(Vst2::MAudioPluginVSTAdapter&)>& prepare = {})
    {
        Vst2::MAudioPluginVSTAdapter* adapter = host_test::NewLinkedKestrune();
        fEffect = adapter->getAeffect();
        host_test::Start(fEffect, 48000.0f, 512);
        Vst2::ERect* rect = nullptr;
        if (host_test::Call(fEffect, Vst2::effEditGetRect, &rect) != 1 || rect == nullptr)
            return;
        fParent = display.MakeParent(rect->right - rect->left, rect->bottom - rect->top);
        std::lock_guard<std::recursive_mutex> gui(MGUIDriver::GetLock());
        if (host_test::Call(fEffect, Vst2::effEditOpen, reinterpret_cast<void*>(fParent)) != 1)
            return;
        fProbe.emplace();
        fOpen = !prepare || prepare(*adapter);
    }
    ~ModalHostEditor()
    {
        {
            std::lock_guard<std::recursive_mutex> gui(MGUIDriver::GetLock());
            fProbe.reset();
        }
        host_test::Call(fEffect, Vst2::effEditClose);
        host_test::Call(fEffect, Vst2::effClose);
    }
    ModalHostEditor(const ModalHostEditor&) = delete;
    ModalHostEditor& operator=(const ModalHostEditor&) = delete;

    bool IsOpen() const { return fOpen; }
    Vst2::AEffect* GetEffect() const { return fEffect; }
    // The host's top-level window that holds the editor.
    Window GetParent() const { return fParent; }
    ModalProbe& GetProbe() { return *fProbe; }

private:
    Vst2::AEffect* fEffect = nullptr;
    Window fParent = 0;
    std::optional<ModalProbe> fProbe;
    bool fOpen = false;
};

}  // namespace
