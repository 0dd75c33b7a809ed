// A window of ours is painted whole once the server says it is mapped, on
// the display as it is (Xvfb under ./test.sh): a window manager maps a
// window a while after we asked, so what we put meanwhile is lost, and an
// expose is not all a window may get. Our connection here asks for no
// expose of the window, so that only the map can bring its pixels to the
// screen. Skipped without a display, or when a window manager runs on it.

#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "core/MEvent.h"
#include "gui/MControl.h"
#include "gui/MWindows.h"
#include "gui/x11/MWindowSystemX11.h"
#include "platform/x11/X11Display.h"
#include "tests/support/gui/PaintedControls.h"
#include "tests/support/gui/TestWindows.h"

// Xlib's macros last, after every framework header.
#include <X11/Xlib.h>

namespace {

// Until the server and our pump have nothing left to do.
void SettleMap(MWindowSystemX11& system)
{
    for (int round = 0; round < 4; ++round) {
        system.GetDisplay().Sync();
        system.ProcessEvents(nullptr);
        MGetGlobalEventProcessor()->ProcessEvents();
        system.PaintPending();
    }
    system.GetDisplay().Sync();
}

TEST(X11WindowSystemMap, AWindowAWindowManagerMapsLaterWithoutAnExposeIsPaintedWhole)
{
    gui_test::TemporaryHome home;
    gui_test::TestStyle style;
    std::unique_ptr<MWindowSystemX11> system = MWindowSystemX11::Create();
    if (!system)
        GTEST_SKIP() << "no X11 display opens (DISPLAY unset)";
    // The window manager the test plays, on a connection of its own: a
    // window's map comes to it, and it maps the window when the test says.
    Display* manager = XOpenDisplay(nullptr);
    ASSERT_NE(manager, nullptr);
    struct Closed {
        Display* display;
        ~Closed() { XCloseDisplay(display); }
    } closed{manager};
    XSelectInput(manager, DefaultRootWindow(manager), SubstructureRedirectMask);
    XSync(manager, False);
    MWindows windows(system.get(), &style);

    gui_test::FilledControl window(nullptr, "box", {30, 160, 60, 255});
    window.InitAsWindow(nullptr, "", 0, {40, 40}, {90, 60}, false);
    gui_test::PlaceFixed(&window, {0, 0}, {90, 60});
    window.PrepareWindowForDisplay();
    const X11WindowId id = system->GetWindowId(&window);
    ASSERT_NE(id, 0u);
    X11Display& x11 = system->GetDisplay();
    auto* ours = static_cast<Display*>(x11.GetNativeDisplay());
    XWindowAttributes attributes{};
    ASSERT_NE(XGetWindowAttributes(ours, Window(id), &attributes), 0);
    XSelectInput(ours, Window(id), attributes.your_event_mask & ~ExposureMask);

    // Shown and painted while the window manager holds the map: what is
    // put meanwhile is lost.
    system->Show(&window);
    SettleMap(*system);
    XSync(manager, False);
    bool requested = false;
    while (XPending(manager) > 0) {
        XEvent event;
        XNextEvent(manager, &event);
        requested |= event.type == MapRequest && event.xmaprequest.window == Window(id);
    }
    if (!requested)
        GTEST_SKIP() << "another window manager holds the display";
    ASSERT_FALSE(x11.IsMapped(id));
    XMapWindow(manager, Window(id));
    XSync(manager, False);
    SettleMap(*system);
    ASSERT_TRUE(x11.IsMapped(id));
    std::vector<uint32_t> shown;
    ASSERT_TRUE(x11.Read(id, 90, 60, shown));
    // The fill's colour, and the black of its corner, on the screen.
    EXPECT_EQ(shown[size_t(50) * 90 + 10], 0xFF3CA01Eu);
    EXPECT_EQ(shown[size_t(5) * 90 + 80], 0xFF000000u);
    window.HideWindow();
}

}  // namespace
