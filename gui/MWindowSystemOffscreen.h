#pragma once
// A window system without a display: windows live in the offscreen
// display's screens (platform/windowsystem), paint into a software back
// buffer that can be read back as a screenshot, and the pointer, modifier
// keys and modal results are set by whoever drives them (tests, tools).
// Nothing ever waits: input is queued on the display by whoever drives it,
// and a modal loop pumps that input and the main loop's clock until the run
// ends, or ends it with cancel when the input runs out.

#include <memory>

#include "gui/MWindowGPUView.h"
#include "gui/MWindowSystem.h"
#include "platform/windowsystem/OffscreenWindows.h"

class OffscreenNativeCursor;

class MWindowSystemOffscreen : public MWindowSystem {
public:
    MWindowSystemOffscreen();
    ~MWindowSystemOffscreen() override;

    OffscreenDisplay& GetDisplay() { return *fDisplay; }
    // The offscreen number of the window's platform window, 0 for none.
    int32_t GetWindowNumber(MControl* window);
    // The area asked to be redrawn and not yet painted (empty: none).
    MRectT<int> GetInvalidRect(MControl* window);
    int32_t GetModalResult(MControl* window);
    // How often the window was asked to redraw (the native invalidations).
    int32_t GetInvalidationCount(MControl* window);
    // The native paint entry: redraws the area asked for into the back
    // buffer (all of it when the buffer changed size).
    void Paint(MControl* window);
    // Paints through another drawer instead of the back buffer (an OpenGL
    // drawer), or null for the back buffer again. Not owned.
    void SetWindowDrawer(MControl* window, MDrawer* drawer);
    void SetMouse(MVector2DT<int> screenPoint, uint8_t state);

    int32_t GetKind() override { return fDisplay->GetCapabilities(); }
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
    void EmbedView(MControl*, void*, int64_t) override {}
    void* GetNativeWindow(MControl*) override { return nullptr; }
    void* GetNativeView(MControl*) override { return nullptr; }
    bool IsVisible(MControl* window) override;
    void SetTitle(MControl* window) override;
    void SetPosition(MControl* window, MVector2DT<int> point) override;
    void SetFrame(MControl* window, const MRectT<int>& frame) override;
    void SetWindowShape(MControl* window, const MAlphaMask* outline) override;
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
    // Delivers the display's queued input through the view rules; the
    // number of events delivered.
    int32_t ProcessEvents(MControl* window) override;
    // Pumps the queued input and the main loop's clock until the run ends;
    // ends it with cancel when the input runs out.
    void RunModal(MControl* window) override;
    void EndModal(MControl* window, int32_t result) override;
    void SetCapture(MControl* window, bool on) override;
    void TrackMouse(MControl* window, bool on) override;
    void ReleaseCursor(MControl*) override {}
    void Invalidate(MControl* window, const MRectT<int>* rect) override;
    void UpdateNow(MControl* window) override { Paint(window); }
    MDrawer* GetDrawer(MControl* window) override;
    bool GetScreenShot(MControl* window, MBitmap& bitmap) override;
    void ShowResizeOutline(MControl* window, const MRectT<int>& rect, bool on) override;
    void SetCursor(MControl* window, MCursor*, int32_t kind) override;
    void RestoreCursor(MControl* window) override;
    void GetMousePosition(MVector2DT<int>& point) override;
    void GetMousePositionInWindow(MControl* window, MVector2DT<int>& point) override;
    int32_t SetMousePosition(MControl* window, MVector2DT<int> point) override;
    uint8_t GetModifierKeys() override { return static_cast<uint8_t>(fDisplay->GetButtonsAndModifiers() & 0xF0); }
    uint8_t GetMouseState() override { return fDisplay->GetButtonsAndModifiers(); }
    // The window's record on the display, or null.
    OffscreenWindow* GetRecord(MControl* window);

    // window system: control-click as a right click (on, as on the Mac; off
    // where Ctrl is the command key).
    void SetControlClickIsRightClick(bool on) noexcept { fControlClickIsRightClick = on; }
    // Makes each new window's GPU view while the GPU level is not 0 (null:
    // software painting only).
    void SetGPUViewMaker(MWindowGPUViewMaker maker) noexcept { fGPUViewMaker = maker; }
    bool HasGPUView(MControl* window);
    // Into the display's alert log.
    void ShowNativeMessageBox(const MString& text) override;
    // The cursor id a window shows for a framework cursor's own picture.
    static constexpr int32_t kNativeCursorShown = 100;
    // The highest kind of a standard cursor; higher kinds change nothing.
    static constexpr int32_t kLastStandardCursor = 13;
    // How many native cursors were made from framework cursors.
    int32_t GetNativeCursorsMade() const noexcept { return fNativeCursorsMade; }

private:
    class Descriptor;
    Descriptor* Find(MControl* window);
    void CreateGPUView(MControl* window, Descriptor* descriptor);
    OffscreenNativeCursor* GetNativeCursor(MCursor* cursor);
    bool fControlClickIsRightClick = true;
    MWindowGPUViewMaker fGPUViewMaker = nullptr;
    int32_t fNativeCursorsMade = 0;

    // Shared with the windows' records, which may outlive the system.
    std::shared_ptr<OffscreenDisplay> fDisplay = std::make_shared<OffscreenDisplay>();
    MControl* FindWindow(int32_t number);
    void Deliver(const OffscreenInput& input);

    MWindows* fWindows = nullptr;
};
