#pragma once
// How windows reach the screen, the mouse, the keyboard and the host's
// views: one object per process, given to every window by the window
// manager. An argument called window is the root control concerned.
// Coordinates are the framework's: pixels, origin top left, y downwards,
// rectangles with inclusive right and bottom.

#include <cstdint>

#include "core/MGeometry.h"
#include "core/MObject.h"
#include "core/MString.h"

class MAlphaMask;
class MBitmap;
class MControl;
class MCursor;
class MDrawer;
class MWindows;

struct MWindowSystemDescription {
    int32_t number = 0;
    MString name;
};

class MWindowSystem : public MObject {
public:
    // Capability bits of GetKind.
    enum : int32_t {
        kReportsMouseLeave = 1, // the system tells when the pointer leaves a window
        kLiveResize = 2,        // windows are resized live, without an outline
    };

    virtual int32_t GetKind() = 0;
    virtual void GetDescription(MWindowSystemDescription& description) = 0;
    virtual void Initialize(MWindows* windows) = 0;
    // The work area of the screen that holds the point (the main screen's
    // for none).
    virtual MRectT<int> GetCachedScreenRect(const MVector2DT<int>* point) = 0;
    virtual void SetOptions(bool first, bool second) = 0;
    virtual void CreateWindow(MControl* window, const MString& caption, int32_t kind, MVector2DT<int> position,
                              MVector2DT<int> size, bool embedded) = 0;
    virtual void DestroyWindow(MControl* window) = 0;
    virtual void OwnerChanged(MControl* window) = 0;
    virtual void PrepareChangeStyle(MControl* window) = 0;
    virtual void PreparedForDisplay(MControl* window) = 0;
    virtual void EmbedView(MControl* window, void* parentView, int64_t argument) = 0;
    virtual void* GetNativeWindow(MControl* window) = 0;
    virtual void* GetNativeView(MControl* window) = 0;
    virtual bool IsVisible(MControl* window) = 0;
    // Whether the user sees the window: on the screen, and for an editor
    // in a host's window, that window shown and adopted by the window
    // manager, so that a window of ours owned by it stacks above it with
    // the keyboard. Without a screen, whether it is visible.
    virtual bool IsShownOnScreen(MControl* window) { return IsVisible(window); }
    virtual void SetTitle(MControl* window) = 0;
    virtual void SetPosition(MControl* window, MVector2DT<int> point) = 0;
    virtual void SetFrame(MControl* window, const MRectT<int>& frame) = 0;
    virtual void SetWindowShape(MControl* window, const MAlphaMask* outline) = 0;
    virtual MRectT<int> GetFrame(MControl* window) = 0;
    virtual void Maximize(MControl* window) = 0;
    virtual void Restore(MControl* window) = 0;
    virtual void Minimize(MControl* window) = 0;
    virtual bool IsMaximized(MControl* window) = 0;
    virtual bool IsMinimized(MControl* window) = 0;
    virtual void Show(MControl* window) = 0;
    virtual void Close(MControl* window) = 0;
    virtual void BringToFront(MControl* window) = 0;
    virtual MControl* GetCursorWindow() = 0;
    // The number of platform events dispatched.
    virtual int32_t ProcessEvents(MControl* window) = 0;
    virtual void RunModal(MControl* window) = 0;
    virtual void EndModal(MControl* window, int32_t result) = 0;
    virtual void SetCapture(MControl* window, bool on) = 0;
    virtual void TrackMouse(MControl* window, bool on) = 0;
    virtual void ReleaseCursor(MControl* window) = 0;
    // A null rectangle invalidates the whole view.
    virtual void Invalidate(MControl* window, const MRectT<int>* rect) = 0;
    virtual void UpdateNow(MControl* window) = 0;
    virtual MDrawer* GetDrawer(MControl* window) = 0;
    virtual bool GetScreenShot(MControl* window, MBitmap& bitmap) = 0;
    virtual void ShowResizeOutline(MControl* window, const MRectT<int>& rect, bool on) = 0;
    virtual void SetCursor(MControl* window, MCursor* cursor, int32_t kind) = 0;
    virtual void RestoreCursor(MControl* window) = 0;
    virtual void GetMousePosition(MVector2DT<int>& point) = 0;
    virtual void GetMousePositionInWindow(MControl* window, MVector2DT<int>& point) = 0;
    virtual int32_t SetMousePosition(MControl* window, MVector2DT<int> point) = 0;
    // The modifier byte: 16 command, 32 option, 64 shift.
    virtual uint8_t GetModifierKeys() = 0;
    // The buttons held (1 left, 2 middle, 4 right) with the modifier bits.
    virtual uint8_t GetMouseState() = 0;

    // window system: a text in a native modal alert, where no framework
    // window can be shown (the GPU fallback); returns when it is closed.
    virtual void ShowNativeMessageBox(const MString&) {}
};
