#pragma once
// A host's own side of a Linux display for the host tests: its own
// connection, a top-level window it hands to the plug-in as the parent, and
// what it can see of the plug-in's windows from there (children, their size
// and map state, their pixels, the top-level windows they open), and a user
// at the display who clicks and types through XTest. Tests skip when no
// display opens.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/ipp/IppFFTTesting.h"

class X11TestHost {
public:
    // A loaded display server may turn a connection away for a moment:
    // asked again for up to two seconds.
    static void OpenRetrying(std::optional<X11TestHost>& host)
    {
        host.emplace();
        for (int retry = 1; retry < 20 && host->GetDisplay() == nullptr; ++retry) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            host.emplace();
        }
    }

    // name: the display's (":N"); null for $DISPLAY.
    explicit X11TestHost(const char* name = nullptr) : fDisplay(XOpenDisplay(name))
    {
        // A host's errors are its own business: a read of a window that is
        // gone answers nothing instead of ending the test. A host sets its
        // handler once, before it loads a plug-in that may chain its own.
        static bool handlerSet = false;
        if (fDisplay != nullptr && !handlerSet) {
            XSetErrorHandler(&X11TestHost::CountError);
            handlerSet = true;
        }
    }
    ~X11TestHost()
    {
        if (fDisplay == nullptr)
            return;
        for (Window window : fParents)
            XDestroyWindow(fDisplay, window);
        XCloseDisplay(fDisplay);
    }
    X11TestHost(const X11TestHost&) = delete;
    X11TestHost& operator=(const X11TestHost&) = delete;

    Display* GetDisplay() const { return fDisplay; }

    // A mapped top-level window of the given size, as a host makes for an
    // editor, at a place on the screen (windows of a host that overlap
    // lose what the covered one showed).
    // Where a second window of this size goes beside one at the origin, as a
    // host shows two editors: to the right when the screen is wide enough,
    // else below.
    std::pair<int, int> PlaceBeside(int width, int height) const
    {
        const int screen = DefaultScreen(fDisplay);
        if (2 * width + 10 <= DisplayWidth(fDisplay, screen))
            return {width + 10, 0};
        return {0, height + 10};
    }

    // Unmapped, a host maps it after it opened the editor inside (MapParent).
    Window MakeParent(int width, int height, int x = 0, int y = 0, bool mapped = true)
    {
        const int screen = DefaultScreen(fDisplay);
        const Window window = XCreateSimpleWindow(fDisplay, RootWindow(fDisplay, screen), x, y, unsigned(width),
                                                  unsigned(height), 0, 0, WhitePixel(fDisplay, screen));
        fParents.push_back(window);
        if (mapped)
            XMapWindow(fDisplay, window);
        // The plug-in's connection makes its window inside: it must exist.
        XSync(fDisplay, False);
        return window;
    }
    void MapParent(Window window)
    {
        XMapWindow(fDisplay, window);
        XSync(fDisplay, False);
    }

    std::vector<Window> Children(Window parent)
    {
        XSync(fDisplay, False);
        Window root = 0, itsParent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        std::vector<Window> found;
        if (XQueryTree(fDisplay, parent, &root, &itsParent, &children, &count) != 0) {
            found.assign(children, children + count);
            if (children)
                XFree(children);
        }
        return found;
    }

    struct Shown {
        int width = 0;
        int height = 0;
        bool viewable = false;
    };
    Shown Show(Window window)
    {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(fDisplay, window, &attributes) == 0)
            return {};
        return {attributes.width, attributes.height, attributes.map_state == IsViewable};
    }

    // The number of distinct colours the window shows (0 when it cannot be read).
    size_t CountColours(Window window)
    {
        const Shown shown = Show(window);
        if (!shown.viewable || shown.width <= 0 || shown.height <= 0)
            return 0;
        XImage* image =
            XGetImage(fDisplay, window, 0, 0, unsigned(shown.width), unsigned(shown.height), AllPlanes, ZPixmap);
        if (image == nullptr)
            return 0;
        std::set<unsigned long> colours;
        for (int y = 0; y < shown.height; ++y)
            for (int x = 0; x < shown.width; ++x)
                colours.insert(XGetPixel(image, x, y));
        XDestroyImage(image);
        return colours.size();
    }

    // The window's pixels as 32-bit words with red in the low byte and alpha
    // 255 (the framework's bitmaps), row by row; empty when it cannot be read.
    std::vector<uint32_t> Pixels(Window window)
    {
        // What covers a window is what a read of it shows: its top-level
        // window goes above the other clients' first.
        RaiseTopLevel(window);
        const Shown shown = Show(window);
        if (!shown.viewable || shown.width <= 0 || shown.height <= 0)
            return {};
        XImage* image =
            XGetImage(fDisplay, window, 0, 0, unsigned(shown.width), unsigned(shown.height), AllPlanes, ZPixmap);
        if (image == nullptr)
            return {};
        // Each channel's shift and scale once per image: these reads run in
        // every polling loop.
        struct Channel {
            unsigned long mask;
            int shift = 0;
            unsigned long top = 0;
            uint32_t Of(unsigned long pixel) const { return top ? uint32_t(((pixel & mask) >> shift) * 255 / top) : 0; }
        };
        const auto channelOf = [](unsigned long mask) {
            Channel c{mask};
            if (mask != 0) {
                while (((mask >> c.shift) & 1) == 0)
                    ++c.shift;
                c.top = mask >> c.shift;
            }
            return c;
        };
        const Channel red = channelOf(image->red_mask), green = channelOf(image->green_mask),
                      blue = channelOf(image->blue_mask);
        std::vector<uint32_t> pixels(size_t(shown.width) * size_t(shown.height));
        uint32_t* out = pixels.data();
        for (int y = 0; y < shown.height; ++y)
            for (int x = 0; x < shown.width; ++x) {
                const unsigned long pixel = XGetPixel(image, x, y);
                *out++ = red.Of(pixel) | green.Of(pixel) << 8 | blue.Of(pixel) << 16 | 0xFF000000u;
            }
        XDestroyImage(image);
        return pixels;
    }

    // The window's pixels once it has painted (far more colours than a
    // blank window) and two reads a step apart agree; empty when that does
    // not happen in time.
    std::vector<uint32_t> Settled(Window window, const std::function<void()>& step = {})
    {
        std::vector<uint32_t> last, now;
        const bool settled = WaitFor(
            [&] {
                now = Pixels(window);
                const bool same = !now.empty() && now == last;
                last = now;
                return same && HasColours(now, 8);
            },
            step);
        return settled ? now : std::vector<uint32_t>{};
    }

    // Whether the pixels hold at least n distinct colours (n small).
    static bool HasColours(const std::vector<uint32_t>& pixels, size_t n)
    {
        std::vector<uint32_t> seen;
        for (const uint32_t p : pixels)
            if (std::find(seen.begin(), seen.end(), p) == seen.end()) {
                seen.push_back(p);
                if (seen.size() >= n)
                    return true;
            }
        return false;
    }

    // Where a window's top-left corner sits on the root window.
    std::pair<int, int> RootPosition(Window window)
    {
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates(fDisplay, window, DefaultRootWindow(fDisplay), 0, 0, &x, &y, &child);
        return {x, y};
    }

    // A user drags a top-level window so that its corner is at (x, y).
    void MoveTopLevel(Window window, int x, int y)
    {
        XMoveWindow(fDisplay, window, x, y);
        XSync(fDisplay, False);
    }

    void RaiseTopLevel(Window window)
    {
        if (const Window top = TopLevelOf(window)) {
            XRaiseWindow(fDisplay, top);
            XSync(fDisplay, False);
        }
    }

    // The mapped windows directly under the root (top-level and override-
    // redirect windows of every client).
    std::vector<Window> MappedTopLevels()
    {
        std::vector<Window> mapped;
        for (Window window : Children(DefaultRootWindow(fDisplay)))
            if (Show(window).viewable)
                mapped.push_back(window);
        return mapped;
    }

    // The mapped top-level windows that are not in before.
    std::vector<Window> NewTopLevels(const std::vector<Window>& before)
    {
        std::vector<Window> added;
        for (Window window : MappedTopLevels())
            if (std::find(before.begin(), before.end(), window) == before.end())
                added.push_back(window);
        return added;
    }

    // WM_NAME, empty for none.
    std::string Name(Window window)
    {
        char* name = nullptr;
        std::string found;
        if (XFetchName(fDisplay, window, &name) != 0 && name != nullptr) {
            found = name;
            XFree(name);
        }
        return found;
    }

    // A viewable top-level window of the name: a child of the root, or the
    // client inside a window manager's frame; 0 for none.
    Window FindShownNamed(const std::string& name)
    {
        std::vector<std::pair<Window, int>> open;
        for (Window window : MappedTopLevels())
            open.emplace_back(window, 0);
        while (!open.empty()) {
            const auto [window, depth] = open.back();
            open.pop_back();
            if (Name(window) == name && Show(window).viewable)
                return window;
            if (depth < 3)
                for (Window child : Children(window))
                    open.emplace_back(child, depth + 1);
        }
        return 0;
    }

    bool IsOverrideRedirect(Window window)
    {
        XWindowAttributes attributes{};
        return XGetWindowAttributes(fDisplay, window, &attributes) != 0 && attributes.override_redirect;
    }

    // WM_TRANSIENT_FOR of the window, 0 for none.
    Window TransientFor(Window window)
    {
        Window owner = 0;
        return XGetTransientForHint(fDisplay, window, &owner) != 0 ? owner : 0;
    }

    // The names of the atoms a property of the window lists (a window
    // type, a state).
    std::vector<std::string> AtomNames(Window window, const char* property)
    {
        std::vector<std::string> names;
        for (const long atom : Longs(window, property))
            if (char* name = XGetAtomName(fDisplay, Atom(atom))) {
                names.emplace_back(name);
                XFree(name);
            }
        return names;
    }

    // The 32-bit values of a property of the window (empty for none).
    std::vector<long> Longs(Window window, const char* property)
    {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, remaining = 0;
        unsigned char* data = nullptr;
        std::vector<long> values;
        if (XGetWindowProperty(fDisplay, window, XInternAtom(fDisplay, property, False), 0, 64, False,
                               AnyPropertyType, &type, &format, &count, &remaining, &data) == Success &&
            data != nullptr && format == 32) {
            const long* longs = reinterpret_cast<const long*>(data);
            values.assign(longs, longs + count);
        }
        if (data)
            XFree(data);
        return values;
    }

    // Whether WM_HINTS ask for the keyboard (the window manager gives it).
    bool AsksForInput(Window window)
    {
        XWMHints* hints = XGetWMHints(fDisplay, window);
        const bool asks = hints != nullptr && (hints->flags & InputHint) && hints->input;
        if (hints)
            XFree(hints);
        return asks;
    }

    // The child of the root that holds the window: a window manager's
    // frame, or the window itself.
    Window TopLevelOf(Window window)
    {
        const Window root = DefaultRootWindow(fDisplay);
        for (int depth = 0; depth < 16 && window != 0; ++depth) {
            Window itsRoot = 0, parent = 0;
            Window* children = nullptr;
            unsigned count = 0;
            if (XQueryTree(fDisplay, window, &itsRoot, &parent, &children, &count) == 0)
                return 0;
            if (children)
                XFree(children);
            if (parent == root)
                return window;
            window = parent;
        }
        return 0;
    }

    // Where the window's top-level window stands in the stacking order
    // (0 the lowest); -1 when it is not there.
    int StackingPlace(Window window)
    {
        const std::vector<Window> order = Children(DefaultRootWindow(fDisplay));
        const auto found = std::find(order.begin(), order.end(), TopLevelOf(window));
        return found == order.end() ? -1 : int(found - order.begin());
    }

    // The user: whether the server takes XTest input at all.
    bool HasUser()
    {
        int event = 0, error = 0, major = 0, minor = 0;
        return XTestQueryExtension(fDisplay, &event, &error, &major, &minor) != 0;
    }

    // A click of the button at a point of the window.
    void Click(Window window, int x, int y, unsigned button = 1)
    {
        MovePointer(window, x, y);
        PressButton(button);
    }

    // A click at a point of the screen.
    void ClickAt(int rootX, int rootY)
    {
        XTestFakeMotionEvent(fDisplay, DefaultScreen(fDisplay), rootX, rootY, CurrentTime);
        PressButton(1);
    }

    // The button pressed and released where the pointer is.
    void PressButton(unsigned button)
    {
        XTestFakeButtonEvent(fDisplay, button, True, CurrentTime);
        XTestFakeButtonEvent(fDisplay, button, False, CurrentTime);
        XSync(fDisplay, False);
    }

    // The window manager's close request (the close button of the frame it
    // draws): WM_DELETE_WINDOW sent to the window.
    void SendClose(Window window)
    {
        XEvent event{};
        XClientMessageEvent& request = event.xclient;
        request = {ClientMessage, 0, True, fDisplay, window, XInternAtom(fDisplay, "WM_PROTOCOLS", False), 32, {}};
        request.data.l[0] = long(XInternAtom(fDisplay, "WM_DELETE_WINDOW", False));
        XSendEvent(fDisplay, window, False, NoEventMask, &event);
        XSync(fDisplay, False);
    }

    // No user at our windows: the keyboard focus follows the pointer again
    // and the pointer goes to the screen's bottom-right corner, away from
    // the test's windows. Both are the server's and outlive the test that
    // set them (Type gives a window the focus), and a window holding the
    // focus paints its frame lighter than a rendering without a user.
    void ParkPointer()
    {
        XSetInputFocus(fDisplay, PointerRoot, RevertToPointerRoot, CurrentTime);
        const int screen = DefaultScreen(fDisplay);
        XTestFakeMotionEvent(fDisplay, screen, DisplayWidth(fDisplay, screen) - 1, DisplayHeight(fDisplay, screen) - 1,
                             CurrentTime);
        XSync(fDisplay, False);
    }

    void MovePointer(Window window, int x, int y)
    {
        int rootX = 0, rootY = 0;
        Window child = 0;
        XTranslateCoordinates(fDisplay, window, DefaultRootWindow(fDisplay), x, y, &rootX, &rootY, &child);
        XTestFakeMotionEvent(fDisplay, DefaultScreen(fDisplay), rootX, rootY, CurrentTime);
        XSync(fDisplay, False);
    }

    // A key typed into the window: it gets the keyboard focus first, as a
    // window manager gives it to the window the user works in.
    void Type(Window window, KeySym keysym)
    {
        XSetInputFocus(fDisplay, window, RevertToParent, CurrentTime);
        PressKey(keysym);
    }

    // A key typed where the keyboard focus is now.
    void PressKey(KeySym keysym)
    {
        const KeyCode code = XKeysymToKeycode(fDisplay, keysym);
        XTestFakeKeyEvent(fDisplay, code, True, CurrentTime);
        XTestFakeKeyEvent(fDisplay, code, False, CurrentTime);
        XSync(fDisplay, False);
    }

    // The window that has the keyboard focus (0 for none, 1 for the
    // window under the pointer).
    Window Focus()
    {
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(fDisplay, &focus, &revert);
        return focus;
    }

    // Calls step (the host's idle) every 25 ms until done answers true or
    // the time (three seconds unless given) passes; whether it was done.
    static bool WaitFor(const std::function<bool()>& done, const std::function<void()>& step = {},
                        std::chrono::milliseconds time = std::chrono::seconds(3))
    {
        const auto end = std::chrono::steady_clock::now() + time;
        while (std::chrono::steady_clock::now() < end) {
            if (step)
                step();
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        return done();
    }

    // Whether the process's X error handler is still the one this host set.
    static bool HasItsOwnErrorHandler()
    {
        auto* current = XSetErrorHandler(&X11TestHost::CountError);
        return current == &X11TestHost::CountError;
    }

    // The threads of the process but the FFT's plan measuring, which an
    // instance's analysis starts and which ends on its own, seconds later on
    // a busy machine, in the middle of the next test.
    static long CountThreads()
    {
        long count = 0;
        for (const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
            count += ThreadName(task.path()) != kIppFFTMeasuringThreadName;
        return count;
    }

    static std::string ThreadName(const std::filesystem::path& task)
    {
        std::ifstream comm(task / "comm");
        std::string line;
        std::getline(comm, line);
        return line;
    }

    // The threads of the process that carry the name.
    static long CountThreadsNamed(const std::string& name)
    {
        long count = 0;
        for (const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
            count += ThreadName(task.path()) == name;
        return count;
    }

    // After a host closed the library at path whose editor had the parent:
    // 0 when the library is gone, the parent has no child, the process has
    // the threads it had before, the host's error handler is its own and an
    // error on its connection reaches it; else the number of the failed check.
    int CheckNothingLeftAfterUnload(const char* path, Window parent, long threadsBefore)
    {
        if (dlopen(path, RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD) != nullptr)
            return 20;
        if (!Children(parent).empty())
            return 21;
        if (CountThreads() != threadsBefore) {
            std::fprintf(stderr, "%ld threads before the library loaded; now:\n", threadsBefore);
            for (const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
                std::fprintf(stderr, "  %s\n", ThreadName(task.path()).c_str());
            return 22;
        }
        if (!HasItsOwnErrorHandler())
            return 23;
        if (!SeesItsOwnErrors(parent))
            return 24;
        std::fprintf(stderr, "unloaded cleanly\n");
        return 0;
    }

    // Whether an error on the host's connection (a request on a window
    // that does not exist) reaches the host's handler, once; near is a
    // window of the host's.
    bool SeesItsOwnErrors(Window near)
    {
        const int errors = Errors();
        XWindowAttributes attributes;
        XGetWindowAttributes(fDisplay, near + 1000000, &attributes);
        XSync(fDisplay, False);
        return Errors() == errors + 1;
    }

    static int& Errors()
    {
        static int errors = 0;
        return errors;
    }

private:
    static int CountError(Display*, XErrorEvent*)
    {
        ++Errors();
        return 0;
    }

    Display* fDisplay;
    std::vector<Window> fParents;
};

// Xlib's macros of these names break framework headers that a test folder's
// batched build reads after this one.
#undef None
#undef Bool
#undef Status
#undef True
#undef False
