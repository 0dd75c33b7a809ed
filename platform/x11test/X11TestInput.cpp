/*
 * Drives the XTest extension through the Xlib Display behind the process's X11Display. Each fake
 * pointer or key event is stamped CurrentTime and followed by XSync, so the server has handled it
 * before the call returns. Key gives a keysym the keyboard lacks a spare key code, and that
 * mapping stays changed for later calls. SendClose, DestroyWindow and Frame copy what a window
 * manager or another client does to a window.
 */
#include "platform/x11test/X11TestInput.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include "platform/x11/X11Display.h"

namespace {

Display* X11TestDisplay(X11Display& display) { return static_cast<Display*>(display.GetNativeDisplay()); }

}  // namespace

X11TestInput::X11TestInput(X11Display& display) : fDisplay(display)
{
    int event = 0, error = 0, major = 0, minor = 0;
    // The event, error and version numbers XTestQueryExtension fills in are not kept; only whether
    // it returned nonzero is.
    fAvailable = XTestQueryExtension(X11TestDisplay(display), &event, &error, &major, &minor) != 0;
}

void X11TestInput::MoveTo(int32_t x, int32_t y)
{
    // A screen number of -1 makes XTest use the screen the pointer is on.
    XTestFakeMotionEvent(X11TestDisplay(fDisplay), -1, x, y, CurrentTime);
    Sync();
}

void X11TestInput::Button(uint32_t button, bool down)
{
    XTestFakeButtonEvent(X11TestDisplay(fDisplay), button, down ? True : False, CurrentTime);
    Sync();
}

void X11TestInput::Key(uint32_t keysym, bool down)
{
    Display* display = X11TestDisplay(fDisplay);
    // Code 0 means no key code carries the keysym in the current map.
    KeyCode code = XKeysymToKeycode(display, keysym);
    if (code == 0) {
        // The highest key code without a symbol takes the keysym.
        int low = 0, high = 0, perCode = 0;
        XDisplayKeycodes(display, &low, &high);
        // The map holds perCode symbols for each code from low to high, one row after another, and
        // must be released with XFree.
        KeySym* map = XGetKeyboardMapping(display, KeyCode(low), high - low + 1, &perCode);
        // The search runs from the highest code downward and stops at the first code whose every
        // level is NoSymbol.
        for (int candidate = high; candidate >= low && code == 0; --candidate) {
            bool empty = true;
            for (int level = 0; level < perCode; ++level)
                if (map[(candidate - low) * perCode + level] != NoSymbol)
                    empty = false;
            if (empty)
                code = KeyCode(candidate);
        }
        XFree(map);
        // With no spare code the key event is dropped without notice.
        if (code == 0)
            return;
        KeySym symbols[2] = {keysym, keysym};
        // Both levels of the one code get the keysym, so Shift does not change it. The XSync makes
        // the new mapping reach the server before the fake key event that uses it.
        XChangeKeyboardMapping(display, code, 2, symbols, 1);
        XSync(display, False);
    }
    XTestFakeKeyEvent(display, code, down ? True : False, CurrentTime);
    Sync();
}

void X11TestInput::Sync() { XSync(X11TestDisplay(fDisplay), False); }

void X11TestInput::SendClose(unsigned long window)
{
    Display* display = X11TestDisplay(fDisplay);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With propagate False and an empty event mask, the X server delivers the message to the
    // client that created the window, which is whoever owns it.
    XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);
}

void X11TestInput::DestroyWindow(unsigned long window)
{
    XDestroyWindow(X11TestDisplay(fDisplay), window);
    XSync(X11TestDisplay(fDisplay), False);
}

void X11TestInput::Frame(unsigned long client, unsigned long frame)
{
    Display* display = X11TestDisplay(fDisplay);
    // The client is placed at the frame's origin.
    XReparentWindow(display, client, frame, 0, 0);
    const Atom state = XInternAtom(display, "WM_STATE", False);
    // NormalState (1), no icon window.
    const long normal[2] = {1, 0};
    // Format-32 property data is passed to Xlib as an array of long, whatever the size of long.
    XChangeProperty(display, client, state, state, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(normal),
                    2);
    XSync(display, False);
}
