#pragma once
// The window system on a Linux display: an editor is a child of the host's
// X11 window, every other window a top-level window of ours (popups bypass
// the window manager and grab the pointer, so that a press outside cancels
// them; every other window is a dialog of the window it belongs to, above it
// with the keyboard, framed by its own caption alone). Windows
// paint into a software back buffer that is put to the screen, or through
// their GPU view when the GPU level asks for one and EGL gives it; input goes
// through the view rules every window system shares.

#include <functional>
#include <map>
#include <memory>

#include "gui/MWindowGPUView.h"
#include "gui/MWindowSystem.h"
#include "platform/x11/X11Display.h"

class X11NativeCursor;

class MWindowSystemX11 : public MWindowSystem {
public:
    // Null when no display opens.
    static std::unique_ptr<MWindowSystemX11> Create();
    explicit MWindowSystemX11(std::shared_ptr<X11Display> display);
    ~MWindowSystemX11() override;

    X11Display& GetDisplay() { return *fDisplay; }
    // The window's X11 window, 0 for none (not embedded yet, or dropped
    // after an X error).
    X11WindowId GetWindowId(MControl* window);
    // The area asked to be redrawn and not yet put to the screen.
    MRectT<int> GetInvalidRect(MControl* window);
    // Paints what was asked for into the back buffer and puts it.
    void Paint(MControl* window);
    void PaintPending();
    // One step of the GUI's driver: the X events, the main loop's due
    // timers, the deferred events and the pending paints.
    void Pump();
    // Makes the GPU view of each X11 window made from now on while the GPU
    // level is not 0 (null: software painting). A window whose maker gives
    // none is put in software.
    void SetGPUViewMaker(MWindowGPUViewMaker maker) noexcept { fGPUViewMaker = maker; }
    MWindowGPUViewMaker GetGPUViewMaker() const noexcept { return fGPUViewMaker; }
    bool HasGPUView(MControl* window);
    // Windows dropped after an X error or a parent the host destroyed.
    int32_t GetDroppedWindowCount() const { return fDroppedWindows; }

    int32_t GetKind() override { return kLiveResize; }
    void GetDescription(MWindowSystemDescription& description) override;
    void Initialize(MWindows* windows) override { fWindows = windows; }
    MRectT<int> GetCachedScreenRect(const MVector2DT<int>* point) override;
    void SetOptions(bool, bool) override {}
    void CreateWindow(MControl* window, const MString& caption, int32_t kind, MVector2DT<int> position,
                      MVector2DT<int> size, bool embedded) override;
    void DestroyWindow(MControl* window) override;
    void OwnerChanged(MControl*) override {}
    void PrepareChangeStyle(MControl*) override {}
    void PreparedForDisplay(MControl*) override {}
    // The parent is the host's X11 window id; none takes the window out of
    // the host (its X11 window goes).
    void EmbedView(MControl* window, void* parentView, int64_t argument) override;
    void* GetNativeWindow(MControl* window) override;
    void* GetNativeView(MControl* window) override;
    bool IsVisible(MControl* window) override;
    // Mapped and viewable; an editor's once the window manager marked the
    // host's top-level window as its own (or no window manager runs, or it
    // took longer than a window manager takes).
    bool IsShownOnScreen(MControl* window) override;
    void SetTitle(MControl* window) override;
    void SetPosition(MControl* window, MVector2DT<int> point) override;
    void SetFrame(MControl* window, const MRectT<int>& frame) override;
    void SetWindowShape(MControl*, const MAlphaMask*) override {}
    MRectT<int> GetFrame(MControl* window) override;
    void Maximize(MControl* window) override;
    void Restore(MControl* window) override;
    void Minimize(MControl* window) override;
    bool IsMaximized(MControl* window) override;
    bool IsMinimized(MControl* window) override;
    void Show(MControl* window) override;
    void Close(MControl* window) override;
    void BringToFront(MControl* window) override;
    MControl* GetCursorWindow() override { return nullptr; }
    int32_t ProcessEvents(MControl* window) override;
    // Floating windows only: an embedded one would block the host.
    void RunModal(MControl* window) override;
    void EndModal(MControl* window, int32_t result) override;
    void SetCapture(MControl*, bool) override {}
    void TrackMouse(MControl*, bool) override {}
    void ReleaseCursor(MControl*) override {}
    void Invalidate(MControl* window, const MRectT<int>* rect) override;
    void UpdateNow(MControl* window) override { Paint(window); }
    MDrawer* GetDrawer(MControl* window) override;
    bool GetScreenShot(MControl* window, MBitmap& bitmap) override;
    void ShowResizeOutline(MControl*, const MRectT<int>&, bool) override {}
    void SetCursor(MControl* window, MCursor* cursor, int32_t kind) override;
    void RestoreCursor(MControl*) override {}
    void GetMousePosition(MVector2DT<int>& point) override;
    void GetMousePositionInWindow(MControl* window, MVector2DT<int>& point) override;
    int32_t SetMousePosition(MControl* window, MVector2DT<int> point) override;
    uint8_t GetModifierKeys() override { return static_cast<uint8_t>(GetMouseState() & 0xF0); }
    uint8_t GetMouseState() override;
    // A small window of ours with the text; returns when Return, Escape, a
    // click or the window manager closes it.
    void ShowNativeMessageBox(const MString& text) override;
    // Called with the alert's window once it is on the screen (tests play
    // the user there).
    void SetAlertShownHook(std::function<void(X11WindowId)> hook) { fAlertShown = std::move(hook); }

    // The highest kind of a standard cursor; higher kinds change nothing.
    static constexpr int32_t kLastStandardCursor = 13;
    // The interval and distance within which a second press is a double click.
    static constexpr uint64_t kDoubleClickMilliseconds = 400;
    static constexpr int32_t kDoubleClickDistance = 4;

private:
    class Descriptor;
    Descriptor* Find(MControl* window);
    MControl* FindWindow(X11WindowId id);
    void Deliver(const X11Event& event);
    void DeliverMouse(MControl* window, Descriptor* descriptor, const X11Event& event);
    void DeliverKey(MControl* window, Descriptor* descriptor, const X11Event& event);
    void DropFailedWindows();
    // The window of ours a top-level window belongs to: its owner, else the
    // one that took the user's last press or key; while that one is hidden
    // or a popup, the nearest of its owners that shows. Null for none.
    MControl* GetAnchor(MControl* window);
    // What the window manager is told of a window (null: the native alert);
    // ownerKnown, when given, is false while the anchor's top-level window
    // is still being adopted by the window manager.
    X11TopLevelHints GetTopLevelHints(MControl* window, MControl* anchor, bool* ownerKnown);
    // The windows shown while their owner's top-level window was being
    // adopted are told it once the window manager has.
    void SettleOwners();
    void TakeFocus(Descriptor* descriptor);
    void Drop(MControl* window, Descriptor* descriptor);
    void MakeNativeWindow(MControl* window, Descriptor* descriptor, X11WindowId parent);
    X11NativeCursor* GetNativeCursor(MCursor* cursor);

    std::shared_ptr<X11Display> fDisplay;
    MWindows* fWindows = nullptr;
    std::map<X11WindowId, MControl*> fById;
    MRectT<int> fScreenRect{0, 0, -1, -1};
    int32_t fDroppedWindows = 0;
    // The window that took the user's last press or key.
    X11WindowId fLastInput = 0;
    // The last press, for double clicks.
    uint32_t fLastButton = 0;
    uint64_t fLastPressTime = 0;
    int32_t fLastPressX = 0, fLastPressY = 0;
    bool fLastWasDouble = false;
    std::function<void(X11WindowId)> fAlertShown;
    MWindowGPUViewMaker fGPUViewMaker = nullptr;
};
