#pragma once
// A host's own side of a Linux display for the host tests: its own
// connection, a top-level window it hands to the plug-in as the parent, and
// what it can see of the plug-in's windows from there (children, their size
// and map state, their pixels). Tests skip when no display opens.

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <dlfcn.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>
#include <thread>
#include <vector>

class X11TestHost {
public:
    X11TestHost() : fDisplay(XOpenDisplay(nullptr))
    {
        // A host's errors are its own business: a read of a window that is
        // gone answers nothing instead of ending the test.
        if (fDisplay != nullptr)
            XSetErrorHandler(&X11TestHost::CountError);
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

    // A mapped top-level window of the given size, as a host makes for an editor.
    Window MakeParent(int width, int height)
    {
        const int screen = DefaultScreen(fDisplay);
        const Window window = XCreateSimpleWindow(fDisplay, RootWindow(fDisplay, screen), 0, 0, unsigned(width),
                                                  unsigned(height), 0, 0, WhitePixel(fDisplay, screen));
        XMapWindow(fDisplay, window);
        XSync(fDisplay, False);
        fParents.push_back(window);
        return window;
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

    // Calls step (the host's idle) every 25 ms until done answers true or
    // three seconds pass; whether it was done.
    static bool WaitFor(const std::function<bool()>& done, const std::function<void()>& step = {})
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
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

    static long CountThreads()
    {
        return long(std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                                  std::filesystem::directory_iterator()));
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
        if (CountThreads() != threadsBefore)
            return 22;
        if (!HasItsOwnErrorHandler())
            return 23;
        const int errors = Errors();
        XWindowAttributes attributes;
        XGetWindowAttributes(fDisplay, parent + 1000000, &attributes);
        XSync(fDisplay, False);
        if (Errors() != errors + 1)
            return 24;
        std::fprintf(stderr, "unloaded cleanly\n");
        return 0;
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
