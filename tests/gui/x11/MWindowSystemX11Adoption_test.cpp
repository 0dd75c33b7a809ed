// A window manager still adopting the host's window, on a display of the
// test's own (Xvfb): the test plays a reparenting window manager that puts
// the host's window into a frame and shows both at once, and marks the
// window as its own (WM_STATE) only when the test says so, as openbox does
// a moment after it shows the frame. Until then the editor inside shows on
// the screen, but the host's top-level window is not known: the child of
// the root is the frame. What the user is to be told (gui/MTellWhenShown.h)
// waits; once the window is marked it comes in the next pump as a box
// transient for the host's own window, and a window of ours opened while
// the window manager adopted it is told that owner too. A window manager
// that never marks the window keeps nothing from the user: the box comes a
// little later. Each run is a process of its own on its own display.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/MTimer.h"
#include "gui/MControl.h"
#include "gui/MTellWhenShown.h"
#include "gui/MWindows.h"
#include "gui/x11/MWindowSystemX11.h"
#include "platform/carbon/EventLoop.h"
#include "platform/x11/X11Display.h"
#include "tests/support/OwnDisplay.h"
#include "tests/editor/host/RunAloneAndExit.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/gui/MessageBoxTexts.h"
#include "tests/support/gui/PaintedControls.h"
#include "tests/support/gui/TestWindows.h"

// Xlib's macros last, after every framework header.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

// Set in a run's process, which runs on the display of the test's own.
constexpr char kAdoptionOwnDisplaySwitch[] = "KESTRUNE_TEST_ADOPTION_OWN_DISPLAY";

struct AdoptionCase {
    const char* what;
    // The window manager marks the host's window as its own once the test
    // looked at the windows without the mark.
    bool marks;
    // A window of ours opens while the window manager adopts the host's
    // window, instead of a text waiting to be told.
    bool windowOpened;
};

void PrintTo(const AdoptionCase& c, std::ostream* out) { *out << c.what; }

const AdoptionCase kAdoptionCases[] = {
    {"marked a moment after it shows, a text waits", true, false},
    {"marked a moment after it shows, a window of ours opened meanwhile", true, true},
    {"never marked, a text waits", false, false},
};

const AdoptionCase* gAdoptionCase = nullptr;

// The reparenting window manager the test plays, on a connection of its
// own: the host's window goes into a frame, shown with it, unmarked until
// Mark; any other window shows where it is and is marked at once. Its
// steps run from a timer of the main loop, inside modal runs too.
class SlowWindowManager {
public:
    SlowWindowManager() : fDisplay(XOpenDisplay(nullptr))
    {
        if (fDisplay == nullptr)
            return;
        fRoot = DefaultRootWindow(fDisplay);
        fWmState = XInternAtom(fDisplay, "WM_STATE", False);
        XSelectInput(fDisplay, fRoot, SubstructureRedirectMask | SubstructureNotifyMask);
        XSync(fDisplay, False);
        InstallEventLoopTimer(GetMainEventLoop(), 0, 0.005, &OnTimer, this, &fTimer);
    }
    ~SlowWindowManager()
    {
        if (fTimer)
            RemoveEventLoopTimer(fTimer);
        if (fDisplay)
            XCloseDisplay(fDisplay);
    }
    SlowWindowManager(const SlowWindowManager&) = delete;
    SlowWindowManager& operator=(const SlowWindowManager&) = delete;

    bool IsRunning() const { return fDisplay != nullptr; }
    void SetSlowClient(Window client) { fSlowClient = client; }
    Window GetFrame() const { return fFrame; }
    void Mark(Window client)
    {
        const long normal[2] = {1, 0}; // NormalState, no icon window
        XChangeProperty(fDisplay, client, fWmState, fWmState, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(normal), 2);
        XSync(fDisplay, False);
    }
    void Step()
    {
        while (XPending(fDisplay) > 0) {
            XEvent event;
            XNextEvent(fDisplay, &event);
            if (event.type == MapRequest)
                Adopt(event.xmaprequest.window);
            else if (event.type == ConfigureRequest)
                Configure(event.xconfigurerequest);
        }
    }

private:
    static void OnTimer(EventLoopTimerRef, void* self) { static_cast<SlowWindowManager*>(self)->Step(); }

    void Adopt(Window client)
    {
        if (client != fSlowClient) {
            XMapWindow(fDisplay, client);
            Mark(client);
            return;
        }
        XWindowAttributes attributes{};
        XGetWindowAttributes(fDisplay, client, &attributes);
        fFrame = XCreateSimpleWindow(fDisplay, fRoot, 10, 10, unsigned(attributes.width) + 4,
                                     unsigned(attributes.height) + 24, 0, 0, 0);
        XReparentWindow(fDisplay, client, fFrame, 2, 22);
        XMapWindow(fDisplay, client);
        XMapWindow(fDisplay, fFrame);
        XSync(fDisplay, False);
    }
    void Configure(const XConfigureRequestEvent& request)
    {
        XWindowChanges changes{};
        changes.x = request.x;
        changes.y = request.y;
        changes.width = request.width;
        changes.height = request.height;
        changes.border_width = request.border_width;
        changes.sibling = request.above;
        changes.stack_mode = request.detail;
        XConfigureWindow(fDisplay, request.window, unsigned(request.value_mask), &changes);
        XSync(fDisplay, False);
    }

    Display* fDisplay;
    Window fRoot = 0;
    Atom fWmState = 0;
    Window fSlowClient = 0;
    Window fFrame = 0;
    EventLoopTimerRef fTimer = nullptr;
};

// The host's pump every 10 ms until done answers true or the time passes.
bool PumpUntil(MWindowSystemX11& system, const std::function<bool()>& done, std::chrono::milliseconds time)
{
    const auto end = std::chrono::steady_clock::now() + time;
    for (;;) {
        system.GetDisplay().Sync();
        system.Pump();
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void RunAdoption()
{
    const AdoptionCase& c = *gAdoptionCase;
    // A server just started may turn the first connections away.
    for (int tries = 0; tries < 100; ++tries) {
        if (Display* probe = XOpenDisplay(nullptr)) {
            XCloseDisplay(probe);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    gui_test::TemporaryHome home;
    gui_test::TestStyle style;
    std::unique_ptr<MWindowSystemX11> system = MWindowSystemX11::Create();
    ASSERT_NE(system, nullptr);
    MWindows windows(system.get(), &style);
    X11Display& display = system->GetDisplay();
    SlowWindowManager manager;
    ASSERT_TRUE(manager.IsRunning());
    // The host's window, made by a connection of the host's and not shown yet.
    Display* hostDisplay = XOpenDisplay(nullptr);
    ASSERT_NE(hostDisplay, nullptr);
    const Window host = XCreateSimpleWindow(hostDisplay, DefaultRootWindow(hostDisplay), 0, 0, 200, 120, 0, 0, 0);
    XSync(hostDisplay, False);
    manager.SetSlowClient(host);

    gui_test::FilledControl editor(nullptr, "editor", {20, 120, 40, 255});
    editor.InitAsWindow(nullptr, "", 0, {0, 0}, {200, 120}, true);
    gui_test::PlaceFixed(&editor, {0, 0}, {200, 120});
    editor.AttachToHostView(reinterpret_cast<void*>(uintptr_t(host)), 0);
    editor.PrepareWindowForDisplay();
    system->Show(&editor);
    const X11WindowId editorId = system->GetWindowId(&editor);
    ASSERT_NE(editorId, 0u);

    // The owner (WM_TRANSIENT_FOR) of every box that comes up.
    std::vector<X11WindowId> owners;
    gui_test::MessageBoxTexts boxes(windows, [&](MMessageDialogWindow& box) {
        owners.push_back(display.GetTransientFor(system->GetWindowId(&box)));
    });
    if (!c.windowOpened) {
        MTellWhenShown("The style file could not be opened.");
        PumpUntil(*system, [] { return false; }, std::chrono::milliseconds(200));
        EXPECT_TRUE(owners.empty()) << "told while the host's window was hidden";
    }

    XMapWindow(hostDisplay, host);
    XSync(hostDisplay, False);
    ASSERT_TRUE(PumpUntil(*system, [&] { return display.IsOnScreen(editorId); }, std::chrono::seconds(10)))
        << "the window manager did not show the host's window";
    ASSERT_NE(manager.GetFrame(), 0u);
    bool known = true;
    EXPECT_EQ(display.GetTopLevel(editorId, &known), manager.GetFrame());
    EXPECT_FALSE(known) << "the frame taken for the host's window";
    // A window of ours owned by the editor, opened now.
    gui_test::FilledControl panel(nullptr, "panel", {9, 9, 9, 255});
    if (c.windowOpened) {
        panel.InitAsWindow(&editor, "Panel", 0, {300, 100}, {90, 50}, false);
        panel.SetFlag(MControlFlag::AutoSaveState, false);
        panel.PrepareWindowForDisplay();
        panel.Show();
    }
    PumpUntil(*system, [] { return false; }, std::chrono::milliseconds(300));
    EXPECT_TRUE(owners.empty()) << "told before the window manager adopted the host's window";

    const auto shown = std::chrono::steady_clock::now();
    if (c.marks)
        manager.Mark(host);
    if (c.windowOpened) {
        const X11WindowId panelId = system->GetWindowId(&panel);
        EXPECT_TRUE(PumpUntil(*system, [&] { return display.GetTransientFor(panelId) == host; },
                              std::chrono::seconds(10)))
            << "the window opened meanwhile kept the frame for its owner";
        panel.HideWindow();
    } else {
        ASSERT_TRUE(PumpUntil(*system, [&] { return !owners.empty(); }, std::chrono::seconds(20)))
            << "what waits was never told";
        if (c.marks) {
            EXPECT_EQ(owners[0], host) << "the box is not transient for the host's own window";
        } else {
            EXPECT_GE(std::chrono::steady_clock::now() - shown, std::chrono::seconds(1))
                << "told before a window manager could have marked the window";
        }
    }
    if (c.marks) {
        EXPECT_EQ(display.GetTopLevel(editorId, &known), host);
        EXPECT_TRUE(known);
    }
    EXPECT_EQ(MCountWaitingUntilShown(), 0);
    editor.AttachToHostView(nullptr, 0);
    XDestroyWindow(hostDisplay, host);
    XCloseDisplay(hostDisplay);
}

class X11Adoption : public ::testing::TestWithParam<AdoptionCase> {};

TEST_P(X11Adoption, WhatWaitsForTheUserComesOverTheHostsOwnWindowOnceTheWindowManagerAdoptedIt)
{
    std::optional<OwnDisplay> server;
    std::optional<ScopedEnvironment> pointed, own;
    if (!std::getenv(kAdoptionOwnDisplaySwitch)) {
        if (std::system("command -v Xvfb > /dev/null 2>&1") != 0)
            GTEST_SKIP() << "no Xvfb to start a display of our own";
        server.emplace(640, 480);
        ASSERT_FALSE(server->Name().empty()) << "Xvfb did not start";
        pointed.emplace("DISPLAY", server->Name().c_str());
        own.emplace(kAdoptionOwnDisplaySwitch, "1");
    }
    gAdoptionCase = &GetParam();
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RunAloneAndExit(&RunAdoption), testing::ExitedWithCode(0), "");
}

std::string AdoptionCaseName(const ::testing::TestParamInfo<AdoptionCase>& info)
{
    return "Case" + std::to_string(info.index);
}

INSTANTIATE_TEST_SUITE_P(SlowWindowManager, X11Adoption, ::testing::ValuesIn(kAdoptionCases), AdoptionCaseName);

}  // namespace
