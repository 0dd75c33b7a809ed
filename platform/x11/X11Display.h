// Stands in for the Cocoa window server on Linux: one Xlib connection per process (windows embedded in a host's window, floating and override-redirect windows with what a window manager is told of them (transient owner, type, input and modal hints, decorations), image puts through XShm or XPutImage, input events with their keys, font and ARGB cursors, the work area, errors that drop a window instead of ending the process); leaves out drag and drop, the clipboard and input methods beyond Xutf8LookupString.
#pragma once
// No X header here: Xlib's macros (None, Bool, Status) break other code.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using X11WindowId = unsigned long;
using X11CursorId = unsigned long;

// Pixels, inclusive right and bottom.
struct X11Rect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = -1;
    int32_t bottom = -1;
    bool IsEmpty() const { return right < left || bottom < top; }
    bool operator==(const X11Rect&) const = default;
};

// The state mask of an X event.
enum : uint32_t {
    kX11Shift = 1u << 0,
    kX11Control = 1u << 2,
    kX11Alt = 1u << 3,
    kX11Button1 = 1u << 8,
    kX11Button2 = 1u << 9,
    kX11Button3 = 1u << 10,
};

struct X11Event {
    enum Kind { Other, Press, Release, Motion, KeyDown, KeyUp, Exposed, Configure, Close, FocusGained, FocusLost, Destroyed, Mapped };
    Kind kind = Other;
    X11WindowId window = 0;
    int32_t x = 0, y = 0;         // window coordinates
    int32_t rootX = 0, rootY = 0; // screen coordinates
    uint32_t button = 0;          // 1 left, 2 middle, 3 right, 4/5 wheel up/down
    uint32_t state = 0;           // the mask before the event
    uint64_t time = 0;            // milliseconds, the server's clock
    uint32_t keysym = 0;
    int32_t keycode = 0;
    std::string text;             // UTF-8 the key types
    X11Rect area;                 // Expose: the area; Configure: the new frame
};

// Keysyms the native alert answers.
enum : uint32_t { kX11KeysymReturn = 0xFF0D, kX11KeysymEscape = 0xFF1B, kX11KeysymPadEnter = 0xFF8D };

// What a window manager is told of a top-level window before it is mapped
// (the EWMH and ICCCM properties, and Motif's decoration hint).
struct X11TopLevelHints {
    enum class Type { Normal, Dialog, PopupMenu };
    Type type = Type::Normal;
    // _NET_WM_STATE_MODAL: the window blocks the one it is transient for.
    bool modal = false;
    // Off: no frame of the window manager's (the window paints its own caption).
    bool decorated = true;
    // WM_TRANSIENT_FOR; 0 for none.
    X11WindowId transientFor = 0;
};

// The standard cursors as font cursors.
enum class X11StandardCursor { Arrow, Crosshair, IBeam, Hand, ClosedHand, LeftRight, UpDown };

class X11Display {
public:
    // The process's connection, opened on first use and kept until the
    // process (or the library) ends; null when no display opens.
    static std::shared_ptr<X11Display> Get();
    ~X11Display();
    X11Display(const X11Display&) = delete;
    X11Display& operator=(const X11Display&) = delete;

    int GetFileDescriptor() const;
    // The server went away (the connection broke): nothing reaches it any
    // more, and the process goes on.
    bool IsLost() const;
    X11WindowId GetRoot() const;
    bool UsesSharedMemory() const;
    // A window that exists on the server (false after an error dropped it
    // or its parent went away).
    bool Exists(X11WindowId window);

    // A child of the host's window at (0, 0), not mapped.
    X11WindowId CreateChild(X11WindowId parent, int32_t width, int32_t height);
    // A top-level window, not mapped; WM_DELETE_WINDOW arrives as Close.
    X11WindowId CreateFloating(int32_t x, int32_t y, int32_t width, int32_t height);
    // Only while unmapped: override-redirect windows bypass the window manager.
    void SetOverrideRedirect(X11WindowId window, bool on);
    // Only while unmapped (a window manager reads them when the window maps).
    void SetTopLevelHints(X11WindowId window, const X11TopLevelHints& hints);
    // 0 for none.
    X11WindowId GetTransientFor(X11WindowId window);
    void SetTitle(X11WindowId window, const std::string& utf8);
    void Map(X11WindowId window);
    void Unmap(X11WindowId window);
    void Destroy(X11WindowId window);
    void Raise(X11WindowId window);
    void Reparent(X11WindowId window, X11WindowId parent);
    void MoveResize(X11WindowId window, int32_t x, int32_t y, int32_t width, int32_t height);
    void Resize(X11WindowId window, int32_t width, int32_t height);
    // The window's frame in screen coordinates.
    bool GetScreenFrame(X11WindowId window, X11Rect& frame);
    bool IsMapped(X11WindowId window);
    // Mapped, and so are its ancestors (a window manager's frame included).
    bool IsOnScreen(X11WindowId window);
    bool IsOverrideRedirect(X11WindowId window);
    // The top-level client window that holds the window: the one a window
    // manager manages (it carries WM_STATE), else the child of the root.
    // While a window manager runs but has not yet marked a window above
    // this one as its own (it is still adopting the host's window, and the
    // child of the root may already be its frame), known is false and the
    // child of the root stands in.
    X11WindowId GetTopLevel(X11WindowId window, bool* known = nullptr);
    // WM_TRANSIENT_FOR of a window, mapped or not (a window manager follows
    // a change).
    void SetTransientFor(X11WindowId window, X11WindowId owner);

    // Puts the area of a picture of 32-bit words (red in the low byte) at the
    // same place in the window, converted to the window's visual.
    void Put(X11WindowId window, const uint32_t* pixels, int32_t width, int32_t height, const X11Rect& area);
    // The window's pixels as such words with alpha 255; false when it
    // cannot be read.
    bool Read(X11WindowId window, int32_t width, int32_t height, std::vector<uint32_t>& pixels);

    // The keyboard focus (ignored when the window is not viewable).
    void Focus(X11WindowId window);
    // The window that has the keyboard focus; 0 for none or the root.
    X11WindowId GetFocus();
    // Sends a key event on to another window (the host's).
    void ForwardKey(X11WindowId target, const X11Event& event);

    bool GrabPointer(X11WindowId window);
    void UngrabPointer();
    bool QueryPointer(int32_t& rootX, int32_t& rootY, uint32_t& state);
    void WarpPointer(X11WindowId window, int32_t x, int32_t y);
    void SetCursor(X11WindowId window, X11StandardCursor cursor);
    // An ARGB cursor from words (red in the low byte, straight alpha); 0 when
    // it cannot be made.
    X11CursorId CreateCursor(const uint32_t* pixels, int32_t width, int32_t height, int32_t hotX, int32_t hotY);
    void SetCursor(X11WindowId window, X11CursorId cursor);
    void FreeCursor(X11CursorId cursor);
    // _NET_WORKAREA of the first desktop, else the root window.
    X11Rect GetWorkArea();
    // Draws lines of text in the core font (the native alert).
    void DrawText(X11WindowId window, int32_t x, int32_t y, const std::string& text);
    void Clear(X11WindowId window);

    // Events: whether one is queued, the next one, and a wait for the
    // connection to become readable (false on timeout).
    bool HasEvents();
    bool NextEvent(X11Event& event);
    bool Wait(int32_t milliseconds);
    void Flush();
    void Sync();

    // Errors on our connection: logged and counted; the windows they name
    // no longer exist for us.
    int32_t GetErrorCount() const;
    std::vector<X11WindowId> TakeFailedWindows();

    // The key as the view rules take it: the platform character (function
    // keys as 0xF700.. characters, 0 for none) and the hardware code that
    // tells keypad keys.
    static void TranslateKey(uint32_t keysym, const std::string& text, uint32_t& character, int32_t& hardwareKey);

    // Xlib's Display, for what only tests do (XTest) and what draws on our
    // windows (EGL).
    void* GetNativeDisplay() const;
    // Called with Xlib's Display just before the connection closes, so that
    // what was made on it (EGL's display) ends first; a hook added again is
    // called once.
    void CallBeforeClose(void (*hook)(void* nativeDisplay));
    // The visual every window of ours is made with (an OpenGL surface on
    // one must match it).
    unsigned long GetVisualId() const;

    struct Implementation;

private:
    explicit X11Display(std::unique_ptr<Implementation> implementation);
    std::unique_ptr<Implementation> fImplementation;
};
