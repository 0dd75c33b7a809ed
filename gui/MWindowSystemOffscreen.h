#pragma once
// A window system without a display: windows live in the offscreen
// display's screens (platform/windowsystem), paint into a software back
// buffer that can be read back as a screenshot, and the pointer, modifier
// keys and modal results are set by whoever drives them (tests, tools).
// Nothing ever waits: there are no platform events, and a modal loop
// returns at once with the result stored so far.

#include <memory>

#include "gui/MWindowSystem.h"
#include "platform/windowsystem/OffscreenWindows.h"

class MWindowSystemOffscreen : public MWindowSystem {
public:
    MWindowSystemOffscreen();
    ~MWindowSystemOffscreen() override;

    OffscreenDisplay& GetDisplay() { return *fDisplay; }
    // The offscreen number of the window's platform window, 0 for none.
    int32_t GetWindowNumber(MControl* window);
    // The dirty region asked for since the last screenshot (empty: none).
    MRectT<int> GetInvalidRect(MControl* window);
    int32_t GetModalResult(MControl* window);
    void SetMouse(MVector2DT<int> screenPoint, uint8_t state);

    int32_t GetKind() override { return kReportsMouseLeave | kLiveResize; }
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
    int32_t ProcessEvents(MControl*) override { return 0; }
    void RunModal(MControl*) override {}
    void EndModal(MControl* window, int32_t result) override;
    void SetCapture(MControl*, bool) override {}
    void TrackMouse(MControl*, bool) override {}
    void ReleaseCursor(MControl*) override {}
    void Invalidate(MControl* window, const MRectT<int>* rect) override;
    void UpdateNow(MControl*) override {}
    MDrawer* GetDrawer(MControl* window) override;
    bool GetScreenShot(MControl* window, MBitmap& bitmap) override;
    void ShowResizeOutline(MControl*, const MRectT<int>&, bool) override {}
    void SetCursor(MControl*, MCursor*, int32_t kind) override { fCursor = kind; }
    void RestoreCursor(MControl*) override {}
    void GetMousePosition(MVector2DT<int>& point) override { point = fMouse; }
    void GetMousePositionInWindow(MControl* window, MVector2DT<int>& point) override;
    int32_t SetMousePosition(MControl* window, MVector2DT<int> point) override;
    uint8_t GetModifierKeys() override { return static_cast<uint8_t>(fMouseState & 0xF0); }
    uint8_t GetMouseState() override { return fMouseState; }

private:
    class Descriptor;
    Descriptor* Find(MControl* window);

    // Shared with the windows' records, which may outlive the system.
    std::shared_ptr<OffscreenDisplay> fDisplay = std::make_shared<OffscreenDisplay>();
    MWindows* fWindows = nullptr;
    MVector2DT<int> fMouse;
    uint8_t fMouseState = 0;
    int32_t fCursor = 0;
};
