/*
 * Wraps one Xlib connection that the whole process shares, and turns it into window, drawing,
 * cursor and event calls for the rest of the program. X11Display::Get opens the connection once
 * and fills Implementation with atoms, the visual's channel shifts, XShm availability and an input
 * method. It also installs process-wide handlers: protocol errors go to a counter and a
 * failed-window list, and I/O errors set a lost flag. Calls that may hit a vanished window set
 * trapping, reset trapped and then read trapped back, so errors are counted silently. Put converts
 * the caller's pixels, which hold red in the low byte, into the visual's format through a shared
 * segment or a scratch image, and Read reverses this. Callers drain input with Wait, HasEvents and
 * NextEvent, and poll IsLost, GetErrorCount and TakeFailedWindows to learn which windows to drop.
 */
#include "platform/x11/X11Display.h"

#include <sys/ipc.h>
#include <sys/select.h>
#include <sys/shm.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrender.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

namespace {

// Bit positions at which each 8-bit channel of a source pixel lands in a pixel of the visual. When
// plain holds, ConvertRows writes whole words and skips XPutPixel.
struct X11ChannelShifts {
    int redShift = 16, greenShift = 8, blueShift = 0;
    bool plain = true; // 32 bits per pixel, 0x00RRGGBB, host byte order
};

// Counts the trailing zero bits of a channel mask, which is the shift that puts a channel's lowest
// bit in place. For example, 0xFF00 gives 8. A zero mask gives 0 because the loop stops at once.
int LowestBit(unsigned long mask)
{
    int shift = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

}  // namespace

// All state of one opened Display. gX11Connection also points at it, so the static error handlers
// can reach the counters and flags.
struct X11Display::Implementation {
    Display* display = nullptr;
    int screen = 0;
    Window root = 0;
    Visual* visual = nullptr;
    int depth = 0;
    Colormap colormap = 0;
    GC gc = nullptr;
    // Interned once in Get and then reused by the property, protocol and event calls.
    Atom wmProtocols = 0, wmDelete = 0, netWorkArea = 0, netWmName = 0, utf8String = 0, wmState = 0;
    Atom netWmWindowType = 0, netWmState = 0, netWmStateModal = 0, motifWmHints = 0;
    // _NET_WM_WINDOW_TYPE_NORMAL, _DIALOG, _POPUP_MENU in the order of X11TopLevelHints::Type.
    Atom netWmWindowTypes[3] = {};
    X11ChannelShifts shifts;
    // Null when XOpenIM fails. Windows then get no input context, and NextEvent falls back to
    // XLookupString.
    XIM inputMethod = nullptr;
    // One input context per window made by X11MakeWindow. Destroy or the destructor releases each
    // one, always before inputMethod.
    std::map<Window, XIC> inputContexts;
    // Run with the native display in ~X11Display while the connection is still open.
    // CallBeforeClose keeps each hook here only once.
    std::vector<void (*)(void*)> beforeClose;
    // Cursors made from the cursor font on first use by SetCursor, one per shape, and freed in the
    // destructor.
    std::map<int, Cursor> fontCursors;

    // Errors: logged, counted, their windows dropped; a trap takes them
    // instead while a call that may fail runs.
    int32_t errorCount = 0;
    // Resource ids named by errors that came outside a trap. The list may hold duplicates.
    // TakeFailedWindows hands it over and empties it, and Destroy removes the window it destroys.
    std::vector<X11WindowId> failed;
    // The server went away: every call after it does nothing.
    bool lost = false;
    // While trapping is set, X11OnError only increments trapped. A caller resets trapped, sets
    // trapping, issues the request and waits for a reply or XSync, so the error has arrived before
    // it clears trapping and reads trapped.
    bool trapping = false;
    int32_t trapped = 0;

    // XShm: one segment as large as the largest window put so far.
    bool shmAvailable = false;
    // Describes the one shared segment. Its shmaddr is also the data pointer of shmImage.
    XShmSegmentInfo shmInfo{};
    XImage* shmImage = nullptr;
    // Set after an XShmPutImage that has not been synced yet, so the next Put waits before it
    // writes into memory the server may still be reading.
    bool shmPending = false;
    // Backing store for the non-shared Put path. It is reused across calls, so memory is only
    // reallocated when an area grows.
    std::vector<uint32_t> scratch;

    // Releases in dependency order: the shared image needs the display, input contexts go before
    // the input method they came from, and the display closes last because every release before it
    // uses it.
    ~Implementation()
    {
        ReleaseSharedImage();
        for (auto& [window, context] : inputContexts)
            XDestroyIC(context);
        if (inputMethod)
            XCloseIM(inputMethod);
        for (auto& [shape, cursor] : fontCursors)
            XFreeCursor(display, cursor);
        if (gc)
            XFreeGC(display, gc);
        if (colormap)
            XFreeColormap(display, colormap);
        XCloseDisplay(display);
    }

    // The window's attributes; false (and no error logged) when it is gone.
    bool Attributes(Window window, XWindowAttributes& attributes)
    {
        // XGetWindowAttributes waits for its reply, so a BadWindow for a vanished window has
        // already reached the trap by the time it returns.
        trapping = true;
        trapped = 0;
        const bool got = XGetWindowAttributes(display, window, &attributes) != 0;
        trapping = false;
        // True only when Xlib reported success and no error was trapped.
        return got && trapped == 0;
    }

    void ReleaseSharedImage()
    {
        if (!shmImage)
            return;
        // The server detaches first, and XSync makes sure it has let go before the segment is
        // unmapped locally.
        XShmDetach(display, &shmInfo);
        XSync(display, False);
        // data is nulled so that XDestroyImage frees only the XImage struct and never the shared
        // memory.
        shmImage->data = nullptr;
        XDestroyImage(shmImage);
        shmdt(shmInfo.shmaddr);
        shmImage = nullptr;
        shmPending = false;
    }

    // A segment for width x height; false (and XShm off for good) when the
    // server cannot attach it.
    bool EnsureSharedImage(int width, int height)
    {
        // The current segment is reused when it already covers the request.
        if (shmImage && shmImage->width >= width && shmImage->height >= height)
            return true;
        // A new segment keeps the larger of the old and new sizes. For example, an 800x200 segment
        // and a 400x600 request give 800x600, so windows of alternating shapes do not reallocate
        // on every put.
        const int newWidth = std::max(width, shmImage ? shmImage->width : 0);
        const int newHeight = std::max(height, shmImage ? shmImage->height : 0);
        ReleaseSharedImage();
        // Created with no data only to learn bytes_per_line, which sizes the segment below.
        XImage* image = XShmCreateImage(display, visual, unsigned(depth), ZPixmap, nullptr, &shmInfo, unsigned(newWidth),
                                        unsigned(newHeight));
        if (!image) {
            shmAvailable = false;
            return false;
        }
        // The segment is private and owner read-write, sized bytes_per_line times the height.
        shmInfo.shmid = shmget(IPC_PRIVATE, size_t(image->bytes_per_line) * size_t(newHeight), IPC_CREAT | 0600);
        if (shmInfo.shmid < 0) {
            XDestroyImage(image);
            shmAvailable = false;
            return false;
        }
        // shmat returns (char*)-1 on failure. That case is checked together with the attach result
        // further down.
        shmInfo.shmaddr = static_cast<char*>(shmat(shmInfo.shmid, nullptr, 0));
        image->data = shmInfo.shmaddr;
        shmInfo.readOnly = False;
        // The attach runs inside a trap with XSync, so a server that cannot reach the segment
        // raises an error that is counted here rather than logged and put on the failed list.
        trapping = true;
        trapped = 0;
        XShmAttach(display, &shmInfo);
        XSync(display, False);
        trapping = false;
        // Gone from the system once both sides let go.
        shmctl(shmInfo.shmid, IPC_RMID, nullptr);
        // Any failure turns shmAvailable off for good, so every later Put takes the XPutImage
        // path.
        if (trapped || shmInfo.shmaddr == reinterpret_cast<char*>(-1)) {
            if (shmInfo.shmaddr != reinterpret_cast<char*>(-1))
                shmdt(shmInfo.shmaddr);
            image->data = nullptr;
            XDestroyImage(image);
            shmAvailable = false;
            return false;
        }
        shmImage = image;
        return true;
    }

    // Copies the area's rows from the caller's buffer into target, using a row stride of width
    // pixels with red in the low byte. Placement starts at targetLeft and targetTop. The shared
    // path passes the area's own origin because its image spans the whole buffer, and the scratch
    // path passes 0,0 because its image is only as large as the area.
    void ConvertRows(const uint32_t* pixels, int32_t width, const X11Rect& area, char* target, int bytesPerLine,
                     int targetLeft, int targetTop, XImage* image) const
    {
        // Bounds are inclusive, so left 10 and right 19 give 10 pixels.
        const int32_t count = area.right - area.left + 1;
        for (int32_t y = area.top; y <= area.bottom; ++y) {
            const uint32_t* source = pixels + ptrdiff_t(y) * width + area.left;
            if (shifts.plain) {
                uint32_t* row = reinterpret_cast<uint32_t*>(target + ptrdiff_t(y - area.top + targetTop) * bytesPerLine) +
                                targetLeft;
                for (int32_t x = 0; x < count; ++x) {
                    const uint32_t p = source[x];
                    // Swaps the red and blue bytes and drops alpha. For example, 0xFF332211 (red
                    // 0x11, green 0x22, blue 0x33) becomes 0x00112233, the 0x00RRGGBB word the
                    // visual takes.
                    row[x] = ((p & 0xFFu) << 16) | (p & 0xFF00u) | ((p >> 16) & 0xFFu);
                }
            } else {
                for (int32_t x = 0; x < count; ++x) {
                    const uint32_t p = source[x];
                    // Each channel moves to its mask's lowest bit, and XPutPixel handles the
                    // image's depth and byte order.
                    const unsigned long value = (unsigned long)(p & 0xFF) << shifts.redShift |
                                                (unsigned long)((p >> 8) & 0xFF) << shifts.greenShift |
                                                (unsigned long)((p >> 16) & 0xFF) << shifts.blueShift;
                    XPutPixel(image, targetLeft + x, y - area.top + targetTop, value);
                }
            }
        }
    }
};

namespace {

// The single Implementation that the global handlers serve, or null when none is installed.
X11Display::Implementation* gX11Connection = nullptr;
// Saved so that errors on other connections can be chained to these handlers, and so ~X11Display
// can put them back.
XErrorHandler gX11PreviousErrorHandler = nullptr;
XIOErrorHandler gX11PreviousIOErrorHandler = nullptr;
// Weak, so Get can hand out the live instance without this global owning it.
std::weak_ptr<X11Display> gX11Shared;

// Errors of our connection never end the host: logged, and the window they
// name is dropped. Other connections keep the handler they had.
int X11OnError(Display* display, XErrorEvent* error)
{
    X11Display::Implementation* connection = gX11Connection;
    // Errors from any other Display go to the handler that was there before, or are ignored when
    // there was none.
    if (!connection || display != connection->display)
        return gX11PreviousErrorHandler ? gX11PreviousErrorHandler(display, error) : 0;
    // Inside a trap the error is only counted: nothing is logged and nothing is added to the
    // failed list.
    if (connection->trapping) {
        ++connection->trapped;
        return 0;
    }
    char text[128] = {};
    XGetErrorText(display, error->error_code, text, sizeof text);
    std::fprintf(stderr, "X error %d (%s) in request %d on 0x%lx: the window is dropped.\n", int(error->error_code),
                 text, int(error->request_code), static_cast<unsigned long>(error->resourceid));
    ++connection->errorCount;
    // resourceid is the id the failing request named, usually a window. Callers collect these ids
    // with TakeFailedWindows.
    connection->failed.push_back(error->resourceid);
    return 0;
}

// A connection that breaks (the server ends, the host's display goes)
// would make Xlib end the process; instead it is marked lost. Other
// connections keep the handler they had.
int X11OnIOError(Display* display)
{
    X11Display::Implementation* connection = gX11Connection;
    // Other connections go to the previous I/O handler.
    if (!connection || display != connection->display)
        return gX11PreviousIOErrorHandler ? gX11PreviousIOErrorHandler(display) : 0;
    // lost is tested first, so the message is printed once however often the handler runs.
    if (!connection->lost)
        std::fprintf(stderr, "The X11 connection is lost: the windows are dropped.\n");
    connection->lost = true;
    return 0;
}

// Registered with XSetIOErrorExitHandler for each connection, so Xlib calls it in place of
// exiting. It marks that connection lost even when the global handlers serve another one.
void X11OnConnectionLost(Display*, void* connection)
{
    static_cast<X11Display::Implementation*>(connection)->lost = true;
}

}  // namespace

std::shared_ptr<X11Display> X11Display::Get()
{
    // Serializes callers, so two threads cannot each open a connection. The one whose shared
    // pointer is still alive is returned.
    static std::mutex opening;
    std::lock_guard<std::mutex> guard(opening);
    if (std::shared_ptr<X11Display> existing = gX11Shared.lock())
        return existing;
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        // The message is printed only when DISPLAY is set and non-empty. Without DISPLAY, Get
        // returns null silently.
        if (const char* name = std::getenv("DISPLAY"); name && *name)
            std::fprintf(stderr, "The X11 display %s does not open.\n", name);
        return nullptr;
    }
    auto implementation = std::make_unique<Implementation>();
    Implementation& x = *implementation;
    x.display = display;
    x.screen = DefaultScreen(display);
    x.root = RootWindow(display, x.screen);
    x.visual = DefaultVisual(display, x.screen);
    x.depth = DefaultDepth(display, x.screen);
    // A colormap for the default visual with no entries allocated. X11MakeWindow gives it to every
    // window.
    x.colormap = XCreateColormap(display, x.root, x.visual, AllocNone);
    x.gc = XCreateGC(display, x.root, 0, nullptr);
    x.wmProtocols = XInternAtom(display, "WM_PROTOCOLS", False);
    x.wmDelete = XInternAtom(display, "WM_DELETE_WINDOW", False);
    x.netWorkArea = XInternAtom(display, "_NET_WORKAREA", False);
    x.netWmName = XInternAtom(display, "_NET_WM_NAME", False);
    x.utf8String = XInternAtom(display, "UTF8_STRING", False);
    x.wmState = XInternAtom(display, "WM_STATE", False);
    x.netWmWindowType = XInternAtom(display, "_NET_WM_WINDOW_TYPE", False);
    x.netWmState = XInternAtom(display, "_NET_WM_STATE", False);
    x.netWmStateModal = XInternAtom(display, "_NET_WM_STATE_MODAL", False);
    x.motifWmHints = XInternAtom(display, "_MOTIF_WM_HINTS", False);
    x.netWmWindowTypes[0] = XInternAtom(display, "_NET_WM_WINDOW_TYPE_NORMAL", False);
    x.netWmWindowTypes[1] = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DIALOG", False);
    x.netWmWindowTypes[2] = XInternAtom(display, "_NET_WM_WINDOW_TYPE_POPUP_MENU", False);
    // Each shift is the lowest set bit of the visual's channel mask.
    x.shifts.redShift = LowestBit(x.visual->red_mask);
    x.shifts.greenShift = LowestBit(x.visual->green_mask);
    x.shifts.blueShift = LowestBit(x.visual->blue_mask);
    // The word-copy path is used only for masks 0xFF0000, 0xFF00 and 0xFF together with an
    // LSBFirst image byte order.
    x.shifts.plain = x.visual->red_mask == 0xFF0000 && x.visual->green_mask == 0xFF00 &&
                     x.visual->blue_mask == 0xFF && ImageByteOrder(display) == LSBFirst;
    int major = 0, minor = 0;
    Bool pixmaps = False;
    // XShm counts as available when the server answers the version query. The environment variable
    // checked below turns it off regardless.
    x.shmAvailable = XShmQueryVersion(display, &major, &minor, &pixmaps) != 0;
    if (std::getenv("KESTRUNE_X11_NO_SHM"))
        x.shmAvailable = false;
    x.inputMethod = XOpenIM(display, nullptr, nullptr, nullptr);
    // &x stays valid for the connection's life because the Implementation stays on the heap and
    // only its owning pointer moves into X11Display.
    XSetIOErrorExitHandler(display, X11OnConnectionLost, &x);
    // Only the first connection installs the global handlers. A later one relies on its exit
    // handler alone.
    if (!gX11Connection) {
        gX11Connection = &x;
        gX11PreviousErrorHandler = XSetErrorHandler(X11OnError);
        gX11PreviousIOErrorHandler = XSetIOErrorHandler(X11OnIOError);
    }
    std::shared_ptr<X11Display> made(new X11Display(std::move(implementation)));
    gX11Shared = made;
    // One connection for the life of the process (or of the library): every
    // editor opened later reuses it rather than connecting again.
    static std::shared_ptr<X11Display> kept;
    kept = made;
    return made;
}

X11Display::X11Display(std::unique_ptr<Implementation> implementation) : fImplementation(std::move(implementation)) {}

// Hooks run first, while the display is still open. fImplementation is destroyed after this body,
// and that closes the display.
X11Display::~X11Display()
{
    for (void (*hook)(void*) : fImplementation->beforeClose)
        hook(fImplementation->display);
    // The previous handlers are restored only when this instance installed them.
    if (gX11Connection == fImplementation.get()) {
        XSetErrorHandler(gX11PreviousErrorHandler);
        XSetIOErrorHandler(gX11PreviousIOErrorHandler);
        gX11Connection = nullptr;
    }
}

int X11Display::GetFileDescriptor() const { return ConnectionNumber(fImplementation->display); }
X11WindowId X11Display::GetRoot() const { return fImplementation->root; }
bool X11Display::UsesSharedMemory() const { return fImplementation->shmAvailable; }
void* X11Display::GetNativeDisplay() const { return fImplementation->display; }

void X11Display::CallBeforeClose(void (*hook)(void* nativeDisplay))
{
    std::vector<void (*)(void*)>& hooks = fImplementation->beforeClose;
    // A hook registered twice is kept, and run, once.
    if (std::find(hooks.begin(), hooks.end(), hook) == hooks.end())
        hooks.push_back(hook);
}

unsigned long X11Display::GetVisualId() const { return XVisualIDFromVisual(fImplementation->visual); }

bool X11Display::Exists(X11WindowId window)
{
    Implementation& x = *fImplementation;
    // A zero id, or a window already named by an error, answers false without a server round trip.
    if (!window || std::find(x.failed.begin(), x.failed.end(), window) != x.failed.end())
        return false;
    XWindowAttributes attributes;
    return x.Attributes(window, attributes);
}

namespace {

// Every window uses the connection's visual, depth and colormap, which the pixel conversions in
// Put and Read assume. A background of None stops the server clearing the window before Expose,
// and NorthWest bit gravity keeps its contents in place on resize.
Window X11MakeWindow(X11Display::Implementation& x, Window parent, int32_t left, int32_t top, int32_t width,
                     int32_t height)
{
    XSetWindowAttributes attributes{};
    attributes.colormap = x.colormap;
    attributes.border_pixel = 0;
    attributes.background_pixmap = None;
    attributes.bit_gravity = NorthWestGravity;
    attributes.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask |
                            KeyReleaseMask | StructureNotifyMask | FocusChangeMask;
    // Sizes are clamped to at least 1 because X rejects a zero width or height.
    const Window window = XCreateWindow(x.display, parent, left, top, unsigned(std::max(1, width)),
                                        unsigned(std::max(1, height)), 0, x.depth, InputOutput, x.visual,
                                        CWColormap | CWBorderPixel | CWBackPixmap | CWBitGravity | CWEventMask,
                                        &attributes);
    if (x.inputMethod) {
        // The input context has no preedit or status area, so composed text arrives as finished
        // characters in NextEvent. When creation fails, the window has no context and key events
        // fall back to XLookupString.
        XIC context = XCreateIC(x.inputMethod, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow,
                                window, XNFocusWindow, window, nullptr);
        if (context)
            x.inputContexts[window] = context;
    }
    return window;
}

}  // namespace

X11WindowId X11Display::CreateChild(X11WindowId parent, int32_t width, int32_t height)
{
    // A child always starts at 0,0 of its parent.
    return X11MakeWindow(*fImplementation, parent, 0, 0, width, height);
}

X11WindowId X11Display::CreateFloating(int32_t left, int32_t top, int32_t width, int32_t height)
{
    Implementation& x = *fImplementation;
    const Window window = X11MakeWindow(x, x.root, left, top, width, height);
    // With WM_DELETE_WINDOW the window manager's close request arrives as a ClientMessage, which
    // NextEvent reports as Close, rather than the manager killing the client.
    XSetWMProtocols(x.display, window, &x.wmDelete, 1);
    XSizeHints hints{};
    // USPosition asks the window manager to honour left and top as given.
    hints.flags = PPosition | USPosition;
    hints.x = left;
    hints.y = top;
    XSetWMNormalHints(x.display, window, &hints);
    // The window takes the keyboard when the window manager offers it.
    XWMHints wmHints{};
    wmHints.flags = InputHint | StateHint;
    wmHints.input = True;
    wmHints.initial_state = NormalState;
    XSetWMHints(x.display, window, &wmHints);
    return window;
}

void X11Display::SetOverrideRedirect(X11WindowId window, bool on)
{
    XSetWindowAttributes attributes{};
    attributes.override_redirect = on ? True : False;
    // Takes effect for the window manager the next time the window is mapped.
    XChangeWindowAttributes(fImplementation->display, window, CWOverrideRedirect, &attributes);
}

void X11Display::SetTopLevelHints(X11WindowId window, const X11TopLevelHints& hints)
{
    Implementation& x = *fImplementation;
    SetTransientFor(window, hints.transientFor);
    // hints.type indexes the three-entry table, so it must be 0, 1 or 2.
    const Atom type = x.netWmWindowTypes[int(hints.type)];
    XChangeProperty(x.display, window, x.netWmWindowType, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&type), 1);
    // Replaces the state list with just the modal atom, or with zero items when the window is not
    // modal, which clears it.
    XChangeProperty(x.display, window, x.netWmState, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&x.netWmStateModal), hints.modal ? 1 : 0);
    // Motif's hint: flags (2: decorations given), functions, decorations, input mode, status.
    const long motif[5] = {2, 0, hints.decorated ? 1 : 0, 0, 0};
    // The Motif property uses its own atom as its type.
    XChangeProperty(x.display, window, x.motifWmHints, x.motifWmHints, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(motif), 5);
}

X11WindowId X11Display::GetTransientFor(X11WindowId window)
{
    Window owner = 0;
    // Returns 0 when the window has no transient-for hint.
    return XGetTransientForHint(fImplementation->display, window, &owner) ? owner : 0;
}

void X11Display::SetTitle(X11WindowId window, const std::string& utf8)
{
    Implementation& x = *fImplementation;
    // Writes the legacy WM_NAME and also the UTF-8 _NET_WM_NAME, the latter with the byte length
    // so that no terminator is needed.
    XStoreName(x.display, window, utf8.c_str());
    XChangeProperty(x.display, window, x.netWmName, x.utf8String, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(utf8.data()), int(utf8.size()));
}

void X11Display::Map(X11WindowId window) { XMapWindow(fImplementation->display, window); }
void X11Display::Unmap(X11WindowId window) { XUnmapWindow(fImplementation->display, window); }
void X11Display::Raise(X11WindowId window) { XRaiseWindow(fImplementation->display, window); }

void X11Display::Destroy(X11WindowId window)
{
    Implementation& x = *fImplementation;
    // Does nothing once the connection is lost.
    if (x.lost)
        return;
    // The input context goes before the window it was made for.
    if (auto found = x.inputContexts.find(window); found != x.inputContexts.end()) {
        XDestroyIC(found->second);
        x.inputContexts.erase(found);
    }
    // A window the host already destroyed with its parent is not an error.
    x.trapping = true;
    XDestroyWindow(x.display, window);
    XSync(x.display, False);
    x.trapping = false;
    // The id is removed from failed so that a recycled id is not reported later.
    x.failed.erase(std::remove(x.failed.begin(), x.failed.end(), window), x.failed.end());
}

void X11Display::Reparent(X11WindowId window, X11WindowId parent)
{
    XReparentWindow(fImplementation->display, window, parent, 0, 0);
}

void X11Display::MoveResize(X11WindowId window, int32_t left, int32_t top, int32_t width, int32_t height)
{
    // Sizes are clamped to at least 1, as in X11MakeWindow.
    XMoveResizeWindow(fImplementation->display, window, left, top, unsigned(std::max(1, width)),
                      unsigned(std::max(1, height)));
}

void X11Display::Resize(X11WindowId window, int32_t width, int32_t height)
{
    XResizeWindow(fImplementation->display, window, unsigned(std::max(1, width)), unsigned(std::max(1, height)));
}

bool X11Display::GetScreenFrame(X11WindowId window, X11Rect& frame)
{
    Implementation& x = *fImplementation;
    XWindowAttributes attributes;
    Window child = 0;
    int left = 0, top = 0;
    // Both requests share one trap. Translating 0,0 to the root gives the window's origin in
    // screen coordinates.
    x.trapping = true;
    x.trapped = 0;
    const bool got = XGetWindowAttributes(x.display, window, &attributes) != 0 &&
                     XTranslateCoordinates(x.display, window, x.root, 0, 0, &left, &top, &child) != 0;
    x.trapping = false;
    if (!got || x.trapped)
        return false;
    // Bounds are inclusive: left 100 and width 50 give right 149.
    frame = {left, top, left + attributes.width - 1, top + attributes.height - 1};
    return true;
}

bool X11Display::IsMapped(X11WindowId window)
{
    XWindowAttributes attributes;
    // Also true for IsUnviewable, a mapped window with an unmapped ancestor. IsOnScreen below
    // requires IsViewable.
    return fImplementation->Attributes(window, attributes) && attributes.map_state != IsUnmapped;
}

bool X11Display::IsOnScreen(X11WindowId window)
{
    XWindowAttributes attributes;
    return fImplementation->Attributes(window, attributes) && attributes.map_state == IsViewable;
}

bool X11Display::IsOverrideRedirect(X11WindowId window)
{
    XWindowAttributes attributes;
    return fImplementation->Attributes(window, attributes) && attributes.override_redirect;
}

// Walks up through the parents, at most 64 levels, with each step trapped. It returns 0 when a
// query fails or the walk runs out of levels. The result is the highest ancestor with WM_STATE, or
// the child of the root when none has it.
X11WindowId X11Display::GetTopLevel(X11WindowId window, bool* known)
{
    Implementation& x = *fImplementation;
    if (known)
        *known = true;
    Window current = window;
    // Under a window manager the child of the root is its frame: the client
    // inside (the highest window with WM_STATE) is what others name.
    Window client = 0;
    for (int depth = 0; depth < 64 && current; ++depth) {
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        x.trapping = true;
        x.trapped = 0;
        const Status got = XQueryTree(x.display, current, &root, &parent, &children, &count);
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, remaining = 0;
        unsigned char* state = nullptr;
        // A length of 0 fetches no data and only reports whether WM_STATE exists: type is nonzero
        // when it does.
        const bool managed = got && XGetWindowProperty(x.display, current, x.wmState, 0, 0, False, AnyPropertyType,
                                                       &type, &format, &items, &remaining, &state) == Success &&
                             type != 0;
        x.trapping = false;
        if (state)
            XFree(state);
        if (children)
            XFree(children);
        if (!got || x.trapped)
            return 0;
        // Later, higher hits overwrite earlier ones, so the WM_STATE window nearest the root wins.
        if (managed)
            client = current;
        if (parent == root) {
            // Without WM_STATE on the way up, a window manager (the one
            // client that redirects the root's children) is still adopting
            // the window, and the child of the root may be its frame.
            XWindowAttributes rootAttributes;
            // all_event_masks is the union of every client's selection on the root.
            // SubstructureRedirectMask there means some client redirects the root's children.
            if (!client && known && x.Attributes(root, rootAttributes) &&
                (rootAttributes.all_event_masks & SubstructureRedirectMask) != 0)
                *known = false;
            return client ? client : current;
        }
        current = parent;
    }
    return 0;
}

void X11Display::SetTransientFor(X11WindowId window, X11WindowId owner)
{
    Implementation& x = *fImplementation;
    if (x.lost)
        return;
    // An owner of 0 deletes the hint instead of setting it.
    if (owner)
        XSetTransientForHint(x.display, window, owner);
    else
        XDeleteProperty(x.display, window, XA_WM_TRANSIENT_FOR);
}

// pixels is a width x height buffer at the window's size, with red in the low byte. The inclusive
// area is clipped to that buffer before any copy.
void X11Display::Put(X11WindowId window, const uint32_t* pixels, int32_t width, int32_t height, const X11Rect& area)
{
    Implementation& x = *fImplementation;
    if (x.lost)
        return;
    // For example, an area from -5 to 20 on a buffer 10 wide becomes 0 to 9.
    X11Rect clipped{std::max(0, area.left), std::max(0, area.top), std::min(width - 1, area.right),
                    std::min(height - 1, area.bottom)};
    if (clipped.IsEmpty() || !pixels)
        return;
    const int32_t areaWidth = clipped.right - clipped.left + 1;
    const int32_t areaHeight = clipped.bottom - clipped.top + 1;
    // The segment is sized to the whole buffer, so the area is converted and sent at the same
    // coordinates in source and window.
    if (x.shmAvailable && x.EnsureSharedImage(width, height)) {
        // The server reads the segment while it works through the last put.
        if (x.shmPending)
            XSync(x.display, False);
        x.ConvertRows(pixels, width, clipped, x.shmImage->data, x.shmImage->bytes_per_line, clipped.left,
                      clipped.top, x.shmImage);
        // send_event is False, so the server sends no completion event. shmPending makes the next
        // put sync instead.
        XShmPutImage(x.display, window, x.gc, x.shmImage, clipped.left, clipped.top, clipped.left, clipped.top,
                     unsigned(areaWidth), unsigned(areaHeight), False);
        x.shmPending = true;
        return;
    }
    // Fallback: a client image over scratch, sized to the area alone, with 32 bits per pixel and a
    // stride of areaWidth * 4.
    x.scratch.resize(size_t(areaWidth) * size_t(areaHeight));
    XImage* image = XCreateImage(x.display, x.visual, unsigned(x.depth), ZPixmap, 0,
                                 reinterpret_cast<char*>(x.scratch.data()), unsigned(areaWidth), unsigned(areaHeight),
                                 32, areaWidth * 4);
    if (!image)
        return;
    x.ConvertRows(pixels, width, clipped, image->data, image->bytes_per_line, 0, 0, image);
    XPutImage(x.display, window, x.gc, image, 0, 0, clipped.left, clipped.top, unsigned(areaWidth),
              unsigned(areaHeight));
    // scratch owns the memory, so data is nulled before XDestroyImage.
    image->data = nullptr;
    XDestroyImage(image);
}

bool X11Display::Read(X11WindowId window, int32_t width, int32_t height, std::vector<uint32_t>& pixels)
{
    Implementation& x = *fImplementation;
    // XSync first, so that earlier drawing requests have been processed before the read.
    XSync(x.display, False);
    x.trapping = true;
    x.trapped = 0;
    // The read is trapped and returns null when the window is gone or the rectangle falls outside
    // it, in which case Read returns false.
    XImage* image = XGetImage(x.display, window, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    x.trapping = false;
    if (!image)
        return false;
    pixels.resize(size_t(width) * size_t(height));
    const int redShift = LowestBit(image->red_mask), greenShift = LowestBit(image->green_mask),
              blueShift = LowestBit(image->blue_mask);
    for (int32_t row = 0; row < height; ++row)
        for (int32_t column = 0; column < width; ++column) {
            const unsigned long value = XGetPixel(image, column, row);
            const uint32_t red = uint32_t(value >> redShift) & 0xFF;
            const uint32_t green = uint32_t(value >> greenShift) & 0xFF;
            const uint32_t blue = uint32_t(value >> blueShift) & 0xFF;
            // Restores the layout Put takes: red in the low byte, then green and blue, with alpha
            // forced to 0xFF.
            pixels[size_t(row) * size_t(width) + size_t(column)] = red | green << 8 | blue << 16 | 0xFF000000u;
        }
    XDestroyImage(image);
    return true;
}

void X11Display::Focus(X11WindowId window)
{
    Implementation& x = *fImplementation;
    // Trapped with XSync, so focusing a gone or unviewable window is neither logged nor added to
    // the failed list.
    x.trapping = true;
    XSetInputFocus(x.display, window, RevertToParent, CurrentTime);
    XSync(x.display, False);
    x.trapping = false;
}

X11WindowId X11Display::GetFocus()
{
    Implementation& x = *fImplementation;
    if (x.lost)
        return 0;
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(x.display, &focus, &revert);
    // The root and PointerRoot mean no particular window has focus, and both give 0, as does None.
    return focus == x.root || focus == PointerRoot ? 0 : focus;
}

void X11Display::ForwardKey(X11WindowId target, const X11Event& event)
{
    Implementation& x = *fImplementation;
    XEvent raw{};
    // A synthetic key event built from a received one. The server marks it as sent, and the event
    // mask matches its kind.
    raw.xkey.type = event.kind == X11Event::KeyDown ? KeyPress : KeyRelease;
    raw.xkey.display = x.display;
    raw.xkey.window = target;
    raw.xkey.root = x.root;
    raw.xkey.subwindow = None;
    raw.xkey.time = Time(event.time);
    raw.xkey.x = event.x;
    raw.xkey.y = event.y;
    raw.xkey.x_root = event.rootX;
    raw.xkey.y_root = event.rootY;
    raw.xkey.state = event.state;
    raw.xkey.keycode = unsigned(event.keycode);
    raw.xkey.same_screen = True;
    XSendEvent(x.display, target, True, event.kind == X11Event::KeyDown ? KeyPressMask : KeyReleaseMask, &raw);
}

bool X11Display::GrabPointer(X11WindowId window)
{
    // owner_events is True, so events over this client's own windows still go to those windows
    // while the grab holds.
    return XGrabPointer(fImplementation->display, window, True,
                        ButtonPressMask | ButtonReleaseMask | PointerMotionMask, GrabModeAsync, GrabModeAsync, None,
                        None, CurrentTime) == GrabSuccess;
}

void X11Display::UngrabPointer() { XUngrabPointer(fImplementation->display, CurrentTime); }

bool X11Display::QueryPointer(int32_t& rootX, int32_t& rootY, uint32_t& state)
{
    Implementation& x = *fImplementation;
    Window root = 0, child = 0;
    int windowX = 0, windowY = 0, screenX = 0, screenY = 0;
    unsigned mask = 0;
    // Queried against the root, so screenX and screenY are screen coordinates. XQueryPointer
    // returns False when the pointer is on another screen. state receives the modifier and button
    // mask.
    if (!XQueryPointer(x.display, x.root, &root, &child, &screenX, &screenY, &windowX, &windowY, &mask))
        return false;
    rootX = screenX;
    rootY = screenY;
    state = mask;
    return true;
}

void X11Display::WarpPointer(X11WindowId window, int32_t left, int32_t top)
{
    XWarpPointer(fImplementation->display, None, window, 0, 0, 0, 0, left, top);
}

void X11Display::SetCursor(X11WindowId window, X11StandardCursor cursor)
{
    // Indexed by X11StandardCursor, so the order here must follow that enum.
    static constexpr int kX11CursorShapes[] = {XC_left_ptr,          XC_crosshair, XC_xterm, XC_hand2, XC_fleur,
                                               XC_sb_h_double_arrow, XC_sb_v_double_arrow};
    Implementation& x = *fImplementation;
    const int shape = kX11CursorShapes[int(cursor)];
    // operator[] inserts 0 for a new shape, so 0 means the cursor has not been created yet.
    Cursor& made = x.fontCursors[shape];
    if (!made)
        made = XCreateFontCursor(x.display, unsigned(shape));
    XDefineCursor(x.display, window, made);
}

X11CursorId X11Display::CreateCursor(const uint32_t* pixels, int32_t width, int32_t height, int32_t hotX, int32_t hotY)
{
    Implementation& x = *fImplementation;
    int eventBase = 0, errorBase = 0;
    // Returns 0 for a missing buffer, a zero size or a server without the Render extension.
    if (!pixels || width < 1 || height < 1 || !XRenderQueryExtension(x.display, &eventBase, &errorBase))
        return 0;
    // Premultiplied ARGB in host order, as the render extension takes it.
    std::vector<uint32_t> argb(size_t(width) * size_t(height));
    for (size_t i = 0; i < argb.size(); ++i) {
        const uint32_t p = pixels[i];
        const uint32_t alpha = p >> 24;
        const uint32_t red = (p & 0xFF) * alpha / 255, green = ((p >> 8) & 0xFF) * alpha / 255,
                       blue = ((p >> 16) & 0xFF) * alpha / 255;
        // For example, 0x800000FF (red 255, alpha 0x80) gives red 255 * 128 / 255 = 128, so argb
        // becomes 0x80800000.
        argb[i] = alpha << 24 | red << 16 | green << 8 | blue;
    }
    XImage* image = XCreateImage(x.display, nullptr, 32, ZPixmap, 0, reinterpret_cast<char*>(argb.data()),
                                 unsigned(width), unsigned(height), 32, width * 4);
    if (!image)
        return 0;
    // A depth-32 pixmap with its own GC, because the shared gc belongs to the default depth.
    const Pixmap pixmap = XCreatePixmap(x.display, x.root, unsigned(width), unsigned(height), 32);
    GC gc = XCreateGC(x.display, pixmap, 0, nullptr);
    XPutImage(x.display, pixmap, gc, image, 0, 0, 0, 0, unsigned(width), unsigned(height));
    XFreeGC(x.display, gc);
    image->data = nullptr;
    XDestroyImage(image);
    XRenderPictFormat* format = XRenderFindStandardFormat(x.display, PictStandardARGB32);
    Cursor cursor = 0;
    if (format) {
        const Picture picture = XRenderCreatePicture(x.display, pixmap, format, 0, nullptr);
        // The hotspot is clamped into the image, so hotX 40 on a 32-wide cursor becomes 31. When
        // the ARGB32 format is missing, cursor stays 0.
        cursor = XRenderCreateCursor(x.display, picture, unsigned(std::clamp(hotX, 0, width - 1)),
                                     unsigned(std::clamp(hotY, 0, height - 1)));
        XRenderFreePicture(x.display, picture);
    }
    // The pixmap and picture are freed once the cursor is made, and the cursor is returned on its
    // own.
    XFreePixmap(x.display, pixmap);
    return cursor;
}

void X11Display::SetCursor(X11WindowId window, X11CursorId cursor)
{
    XDefineCursor(fImplementation->display, window, cursor);
}

void X11Display::FreeCursor(X11CursorId cursor)
{
    // A zero cursor is ignored.
    if (cursor)
        XFreeCursor(fImplementation->display, cursor);
}

X11Rect X11Display::GetWorkArea()
{
    Implementation& x = *fImplementation;
    // Defaults to the whole screen, with inclusive bounds.
    X11Rect area{0, 0, DisplayWidth(x.display, x.screen) - 1, DisplayHeight(x.display, x.screen) - 1};
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(x.display, x.root, x.netWorkArea, 0, 4, False, XA_CARDINAL, &type, &format, &count,
                           &remaining, &data) == Success &&
        data && format == 32 && count >= 4) {
        const long* values = reinterpret_cast<const long*>(data);
        // For example, 0, 30, 1920, 1050 gives {0, 30, 1919, 1079}. A non-positive width or height
        // keeps the default.
        if (values[2] > 0 && values[3] > 0)
            area = {int32_t(values[0]), int32_t(values[1]), int32_t(values[0] + values[2] - 1),
                    int32_t(values[1] + values[3] - 1)};
    }
    if (data)
        XFree(data);
    return area;
}

void X11Display::DrawText(X11WindowId window, int32_t left, int32_t top, const std::string& text)
{
    Implementation& x = *fImplementation;
    XSetForeground(x.display, x.gc, BlackPixel(x.display, x.screen));
    // Draws in the core font, in black on the shared gc. top is the baseline's y.
    XDrawString(x.display, window, x.gc, left, top, text.data(), int(text.size()));
}

void X11Display::Clear(X11WindowId window)
{
    Implementation& x = *fImplementation;
    XSetForeground(x.display, x.gc, WhitePixel(x.display, x.screen));
    XWindowAttributes attributes;
    // Fills the window's current size with white.
    if (XGetWindowAttributes(x.display, window, &attributes))
        XFillRectangle(x.display, window, x.gc, 0, 0, unsigned(attributes.width), unsigned(attributes.height));
}

// XPending flushes the output and reads what has arrived. It is skipped once the connection is
// lost.
bool X11Display::HasEvents() { return !fImplementation->lost && XPending(fImplementation->display) > 0; }

bool X11Display::IsLost() const { return fImplementation->lost; }

namespace {

// Latin-1 keysyms equal their code points. Unicode keysyms are 0x01000000 plus the code point, so
// 0x010020AC gives 0x20AC. Anything else gives 0.
uint32_t X11KeysymCharacter(uint32_t keysym)
{
    if ((keysym >= 0x20 && keysym <= 0x7E) || (keysym >= 0xA0 && keysym <= 0xFF))
        return keysym;
    // Unicode keysyms; a surrogate is no character.
    if (keysym >= 0x01000100 && keysym <= 0x0110FFFF && !(keysym >= 0x0100D800 && keysym <= 0x0100DFFF))
        return keysym - 0x01000000;
    return 0;
}

// Decodes only the first UTF-8 sequence and returns 0 for empty, truncated or malformed input.
uint32_t X11FirstCodePoint(const std::string& text)
{
    if (text.empty())
        return 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    if (bytes[0] < 0x80)
        return bytes[0];
    // The lead byte sets the length. A continuation byte, or a byte of 0xF8 or above, as lead
    // gives 0.
    const int length = bytes[0] >= 0xF8 ? 0 : bytes[0] >= 0xF0 ? 4 : bytes[0] >= 0xE0 ? 3 : bytes[0] >= 0xC0 ? 2 : 0;
    if (length == 0 || int(text.size()) < length)
        return 0;
    // Keeps the lead byte's payload bits. For é (C3 A9): 0xC3 & 0x1F = 3, and 3 << 6 | 0x29 =
    // 0xE9.
    uint32_t value = bytes[0] & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        if ((bytes[i] & 0xC0) != 0x80)
            return 0;
        value = value << 6 | (bytes[i] & 0x3F);
    }
    // Overlong forms, surrogates and values past Unicode type nothing.
    static constexpr uint32_t kX11SmallestOfLength[] = {0, 0, 0x80, 0x800, 0x10000};
    // Indexed by length. A value below the smallest that needs that many bytes is overlong: C0 80
    // decodes to 0, below 0x80, and is rejected.
    if (value < kX11SmallestOfLength[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    return value;
}

// Button, motion and key events carry the pointer under the same names.
template <typename PointerEvent>
void CopyPointerFields(X11Event& event, const PointerEvent& raw)
{
    event.x = raw.x;
    event.y = raw.y;
    event.rootX = raw.x_root;
    event.rootY = raw.y_root;
    event.state = raw.state;
    event.time = raw.time;
}

}  // namespace

// Tries F1 to F12 first, then the table, then the keysym's own character, and last the text typed.
// hardwareKey stays -1 except for the keypad entries that list one.
void X11Display::TranslateKey(uint32_t keysym, const std::string& text, uint32_t& character, int32_t& hardwareKey)
{
    struct Mapping {
        uint32_t keysym;
        uint32_t character;
        int32_t hardwareKey;
    };
    static constexpr Mapping kX11Keys[] = {
        {XK_BackSpace, 8, -1},     {XK_Tab, 9, -1},          {XK_ISO_Left_Tab, 25, -1}, {XK_Return, 13, -1},
        {XK_Escape, 27, -1},       {XK_Delete, 0xF728, -1},  {XK_Home, 0xF729, -1},     {XK_Left, 0xF702, -1},
        {XK_Up, 0xF700, -1},       {XK_Right, 0xF703, -1},   {XK_Down, 0xF701, -1},     {XK_Prior, 0xF72C, -1},
        {XK_Next, 0xF72D, -1},     {XK_End, 0xF72B, -1},     {XK_Begin, 0xF72A, -1},    {XK_Insert, 0xF727, -1},
        {XK_Print, 0xF72E, -1},    {XK_Help, 0xF746, -1},    {XK_KP_Enter, 13, 76},     {XK_KP_Multiply, '*', 67},
        {XK_KP_Add, '+', 69},      {XK_KP_Subtract, '-', 78}, {XK_KP_Decimal, '.', 65}, {XK_KP_Divide, '/', 75},
        {XK_KP_0, '0', 82},        {XK_KP_1, '1', 83},       {XK_KP_2, '2', 84},        {XK_KP_3, '3', 85},
        {XK_KP_4, '4', 86},        {XK_KP_5, '5', 87},       {XK_KP_6, '6', 88},        {XK_KP_7, '7', 89},
        {XK_KP_8, '8', 91},        {XK_KP_9, '9', 92},       {XK_KP_Home, 0xF729, -1},  {XK_KP_Left, 0xF702, -1},
        {XK_KP_Up, 0xF700, -1},    {XK_KP_Right, 0xF703, -1}, {XK_KP_Down, 0xF701, -1}, {XK_KP_Prior, 0xF72C, -1},
        {XK_KP_Next, 0xF72D, -1},  {XK_KP_End, 0xF72B, -1},  {XK_KP_Begin, 0xF72A, -1}, {XK_KP_Insert, 0xF727, -1},
        {XK_KP_Delete, 0xF728, -1},
    };
    hardwareKey = -1;
    if (keysym >= XK_F1 && keysym <= XK_F12) {
        // Function keys are consecutive: F3 gives 0xF704 + 2.
        character = 0xF704 + (keysym - XK_F1);
        return;
    }
    for (const Mapping& mapping : kX11Keys)
        if (mapping.keysym == keysym) {
            character = mapping.character;
            hardwareKey = mapping.hardwareKey;
            return;
        }
    character = X11KeysymCharacter(keysym);
    if (character == 0)
        character = X11FirstCodePoint(text);
}

// Returns true for every event taken off the queue, including the ones left with the default kind,
// such as MappingNotify, unknown types or other client messages. Callers therefore loop until it
// returns false.
bool X11Display::NextEvent(X11Event& event)
{
    Implementation& x = *fImplementation;
    if (x.lost || XPending(x.display) <= 0)
        return false;
    XEvent raw;
    XNextEvent(x.display, &raw);
    // Reset first, so that no field of the previous event carries over.
    event = X11Event{};
    event.window = raw.xany.window;
    switch (raw.type) {
    case ButtonPress:
    case ButtonRelease:
        event.kind = raw.type == ButtonPress ? X11Event::Press : X11Event::Release;
        CopyPointerFields(event, raw.xbutton);
        event.button = raw.xbutton.button;
        break;
    case MotionNotify:
        event.kind = X11Event::Motion;
        CopyPointerFields(event, raw.xmotion);
        break;
    case KeyPress:
    case KeyRelease: {
        event.kind = raw.type == KeyPress ? X11Event::KeyDown : X11Event::KeyUp;
        CopyPointerFields(event, raw.xkey);
        event.keycode = int32_t(raw.xkey.keycode);
        KeySym keysym = NoSymbol;
        char buffer[64] = {};
        int length = 0;
        auto context = x.inputContexts.find(raw.xkey.window);
        // Composed text is looked up only on a press, and only for windows with an input context.
        // Leaving one byte of the buffer unused keeps it terminated.
        if (raw.type == KeyPress && context != x.inputContexts.end()) {
            Status status = 0;
            length = Xutf8LookupString(context->second, &raw.xkey, buffer, sizeof buffer - 1, &keysym, &status);
            // Text counts only for XLookupChars or XLookupBoth, and the keysym only for
            // XLookupKeySym or XLookupBoth. A buffer overflow leaves neither.
            if (status != XLookupChars && status != XLookupBoth)
                length = 0;
            if (status != XLookupKeySym && status != XLookupBoth)
                keysym = NoSymbol;
        }
        // Without a keysym from the input method, XLookupString supplies one and its text is
        // discarded.
        if (keysym == NoSymbol) {
            char ignored[8];
            XLookupString(&raw.xkey, ignored, sizeof ignored, &keysym, nullptr);
        }
        event.keysym = uint32_t(keysym);
        event.text.assign(buffer, size_t(std::max(0, length)));
        break;
    }
    case Expose:
        event.kind = X11Event::Exposed;
        event.area = {raw.xexpose.x, raw.xexpose.y, raw.xexpose.x + raw.xexpose.width - 1,
                      raw.xexpose.y + raw.xexpose.height - 1};
        break;
    case ConfigureNotify:
        event.kind = X11Event::Configure;
        // For these structure events xany.window holds the window the event was selected on, so
        // the window the event is about is copied explicitly.
        event.window = raw.xconfigure.window;
        event.area = {raw.xconfigure.x, raw.xconfigure.y, raw.xconfigure.x + raw.xconfigure.width - 1,
                      raw.xconfigure.y + raw.xconfigure.height - 1};
        break;
    case ClientMessage:
        // Only the WM_DELETE_WINDOW protocol becomes Close. Other client messages keep the default
        // kind.
        if (raw.xclient.message_type == x.wmProtocols && Atom(raw.xclient.data.l[0]) == x.wmDelete)
            event.kind = X11Event::Close;
        break;
    case FocusIn:
        event.kind = X11Event::FocusGained;
        break;
    case FocusOut:
        event.kind = X11Event::FocusLost;
        break;
    case MappingNotify:
        // Keys read after a keyboard-map change use the new map.
        XRefreshKeyboardMapping(&raw.xmapping);
        break;
    case MapNotify:
        event.kind = X11Event::Mapped;
        event.window = raw.xmap.window;
        break;
    case DestroyNotify:
        event.kind = X11Event::Destroyed;
        event.window = raw.xdestroywindow.window;
        break;
    default:
        break;
    }
    return true;
}

bool X11Display::Wait(int32_t milliseconds)
{
    Implementation& x = *fImplementation;
    if (x.lost)
        return false;
    // Events already queued answer at once, without touching the socket.
    if (XPending(x.display) > 0)
        return true;
    const int descriptor = ConnectionNumber(x.display);
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(descriptor, &readable);
    // 1500 ms becomes 1 s and 500000 µs.
    timeval timeout{milliseconds / 1000, (milliseconds % 1000) * 1000};
    // True means the socket is readable, not that a whole event has arrived, so NextEvent may
    // still return false.
    return select(descriptor + 1, &readable, nullptr, nullptr, &timeout) > 0;
}

void X11Display::Flush()
{
    // Flush only sends. Sync below also waits for the server, so any pending errors reach the
    // handlers before it returns.
    if (!fImplementation->lost)
        XFlush(fImplementation->display);
}

void X11Display::Sync()
{
    if (!fImplementation->lost)
        XSync(fImplementation->display, False);
}
// Counts only errors that came outside a trap.
int32_t X11Display::GetErrorCount() const { return fImplementation->errorCount; }

std::vector<X11WindowId> X11Display::TakeFailedWindows()
{
    std::vector<X11WindowId> failed;
    // The swap hands the list over and leaves the member empty, so each reported id is returned
    // once.
    failed.swap(fImplementation->failed);
    return failed;
}
