/*
 * Drives the framework's windows on an X11 display. Each control gets a Descriptor attachment
 * holding its native window, its frame, its back buffer or GPU view, and its show and focus state,
 * while fById maps native window ids back to controls. ProcessEvents reads the display's events,
 * and Deliver routes them into MWindowView as mouse, key, close and repaint requests. Areas
 * gathered by Invalidate are painted later by PaintPending into the back buffer, which is then put
 * on the window. Pump runs events, owner settling, the main loop and painting in that order, and
 * RunModal and ShowNativeMessageBox run loops of their own over the same steps.
 */
#include "gui/x11/MWindowSystemX11.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "core/MArray.h"
#include "core/MBuffer.h"
#include "core/MException.h"
#include "core/MGUIDriver.h"
#include "core/MTimer.h"
#include "graphics/MBitmap.h"
#include "gui/MControl.h"
#include "gui/MCursor.h"
#include "gui/MGUIMessage.h"
#include "gui/MRects.h"
#include "gui/MWindowBackBuffer.h"
#include "gui/x11/MWindowSystemChoice.h"
#include "gui/MWindowSystemOffscreen.h"
#include "gui/MWindowView.h"
#include "gui/MWindows.h"
#include "platform/carbon/EventLoop.h"
#include "values/MGUIEnumerations.h"

namespace {

// "W3WD": the window's descriptor in its attachments.
constexpr uint32_t kX11DescriptorTag = 0x57335744u;
// "W3CD": the native cursor made from a framework cursor, in its tags.
constexpr uint32_t kX11NativeCursorTag = 0x57334344u;
// The control type of menus ("menu").
constexpr int32_t kX11MenuControlType = 20;
// How long a window manager that shows a host's window may take to mark it
// as its own (WM_STATE) before the window counts as shown all the same: one
// that never does would keep what waits for it from the user.
constexpr std::chrono::seconds kX11AdoptionPatience{2};

// A window that bypasses the window manager and holds the pointer: a menu,
// or any window that closes when it stops being active. A modal run hides
// the close-when-deactivated flag while it shows the window, so a menu is
// told by its type too.
bool X11IsPopup(MControl* window)
{
    return window->HasFlag(MControlFlag::CloseWhenDeactivated) || window->GetControlType() == kX11MenuControlType;
}

// A null byte pointer becomes an empty literal, so the std::string is never built from null.
std::string X11Utf8(const MString& text)
{
    const MCHARBuffer bytes = text.ToUTF8(false);
    return std::string(bytes.GetPointer() ? bytes.GetPointer() : "", static_cast<size_t>(bytes.GetCount()));
}

// Buttons and modifier keys of an X state mask as the framework's state
// bits (Ctrl is the command key here).
uint8_t X11StateBits(uint32_t state)
{
    // For example, a state with kX11Button1 and kX11Shift gives kModLeftButton | kModShift.
    uint8_t bits = 0;
    if (state & kX11Button1)
        bits |= kModLeftButton;
    if (state & kX11Button2)
        bits |= kModMiddleButton;
    if (state & kX11Button3)
        bits |= kModRightButton;
    if (state & kX11Control)
        bits |= kModCommand;
    if (state & kX11Alt)
        bits |= kModOption;
    if (state & kX11Shift)
        bits |= kModShift;
    return bits;
}

}  // namespace

// A native cursor made from a framework cursor's picture, made once per
// cursor and freed with it.
class X11NativeCursor : public MObject {
public:
    // The cursor holds a share of the display, so the display still exists when the destructor
    // frees the cursor.
    X11NativeCursor(std::shared_ptr<X11Display> display, X11CursorId cursor)
        : fDisplay(std::move(display)), fCursor(cursor)
    {
    }
    ~X11NativeCursor() override { fDisplay->FreeCursor(fCursor); }
    std::shared_ptr<X11Display> fDisplay;
    X11CursorId fCursor;
};

class MWindowSystemX11::Descriptor : public MObject {
public:
    // The descriptor holds a share of the display as well. Its destructor runs DestroyNative, so
    // removing the attachment also removes the X11 window.
    explicit Descriptor(std::shared_ptr<X11Display> display) : fDisplay(std::move(display)) {}
    ~Descriptor() override { DestroyNative(); }
    void DestroyNative()
    {
        // The GPU view draws into the X11 window: it goes first.
        fGPUView.reset();
        if (fGrabbed)
            fDisplay->UngrabPointer();
        // Fields are reset so that a second call, from EmbedView and then the destructor, destroys
        // and ungrabs nothing twice.
        fGrabbed = false;
        if (fWindow)
            fDisplay->Destroy(fWindow);
        fWindow = 0;
        fMapped = false;
        fDisplay->Flush();
    }

    std::shared_ptr<X11Display> fDisplay;
    X11WindowId fWindow = 0;
    X11WindowId fParent = 0; // the host's window of an embedded one
    bool fEmbedded = false;
    bool fMapped = false;
    bool fMinimized = false;
    bool fMaximized = false;
    bool fGrabbed = false;
    bool fDropped = false;
    // {0, 0, -1, -1} is the empty inclusive rectangle; the other two rectangles use it as well.
    MRectT<int> fFrame{0, 0, -1, -1};
    MRectT<int> fRestoreFrame{0, 0, -1, -1};
    MWindowBackBuffer fBackBuffer;
    std::unique_ptr<MWindowGPUView> fGPUView;
    MRectT<int> fInvalid{0, 0, -1, -1};
    int32_t fModalResult = 0;
    bool fHasModalResult = false;
    // The keyboard goes to the window once it is viewable (a window manager
    // maps its frame after we ask).
    bool fFocusWanted = false;
    // Where the keyboard goes back when the window closes (0: nowhere).
    X11WindowId fFocusReturn = 0;
    // The window it is transient for while the window manager still adopts
    // that one's top-level window: its owner is told again once known.
    X11WindowId fOwnerToSettle = 0;
    // When the window was first seen on the screen in a top-level window
    // the window manager had not marked as its own yet.
    std::optional<std::chrono::steady_clock::time_point> fUnadoptedSince;
};

// Returns null when no display opens, so MCreateWindowSystem can fall back to the headless system.
std::unique_ptr<MWindowSystemX11> MWindowSystemX11::Create()
{
    std::shared_ptr<X11Display> display = X11Display::Get();
    if (!display)
        return nullptr;
    return std::make_unique<MWindowSystemX11>(std::move(display));
}

MWindowSystemX11::MWindowSystemX11(std::shared_ptr<X11Display> display) : fDisplay(std::move(display))
{
    // Installs Pump for this system on the display's file descriptor; the destructor uninstalls
    // it.
    MGUIDriver::Install([](void* system) { static_cast<MWindowSystemX11*>(system)->Pump(); }, this,
                        fDisplay->GetFileDescriptor());
}

MWindowSystemX11::~MWindowSystemX11()
{
    // No driver reaches a system that is gone.
    MGUIDriver::Uninstall(this);
}

MWindowSystemX11::Descriptor* MWindowSystemX11::Find(MControl* window)
{
    return window ? static_cast<Descriptor*>(window->GetAttachment(kX11DescriptorTag)) : nullptr;
}

MControl* MWindowSystemX11::FindWindow(X11WindowId id)
{
    auto found = fById.find(id);
    return found == fById.end() ? nullptr : found->second;
}

X11WindowId MWindowSystemX11::GetWindowId(MControl* window)
{
    Descriptor* descriptor = Find(window);
    return descriptor ? descriptor->fWindow : 0;
}

MRectT<int> MWindowSystemX11::GetInvalidRect(MControl* window)
{
    Descriptor* descriptor = Find(window);
    return descriptor ? descriptor->fInvalid : MRectT<int>{0, 0, -1, -1};
}

void MWindowSystemX11::GetDescription(MWindowSystemDescription& description)
{
    description.number = 0;
    description.name = "X11 window system";
}

MRectT<int> MWindowSystemX11::GetCachedScreenRect(const MVector2DT<int>*)
{
    // The work area is read once, on the first call, and refilled only while the cached rectangle
    // is empty.
    if (fScreenRect.IsEmpty()) {
        const X11Rect area = fDisplay->GetWorkArea();
        fScreenRect = {area.left, area.top, area.right, area.bottom};
    }
    return fScreenRect;
}

void MWindowSystemX11::MakeNativeWindow(MControl* window, Descriptor* descriptor, X11WindowId parent)
{
    const MVector2DT<int> size = window->GetCurrentSize();
    // Sizes are clamped to at least 1, since X11 rejects windows of zero width or height.
    const int32_t width = std::max(1, size.x), height = std::max(1, size.y);
    if (parent) {
        descriptor->fWindow = fDisplay->CreateChild(parent, width, height);
        // A child window sits at the origin of the host's parent, so its frame starts at 0,0.
        descriptor->fFrame = {0, 0, width - 1, height - 1};
    } else {
        const MRectT<int>& frame = descriptor->fFrame;
        descriptor->fWindow = fDisplay->CreateFloating(frame.x1, frame.y1, width, height);
        fDisplay->SetTitle(descriptor->fWindow, X11Utf8(window->GetCaption()));
    }
    descriptor->fParent = parent;
    // The id is registered before the GPU view is made, so anything looked up by id during that
    // call finds the control.
    fById[descriptor->fWindow] = window;
    fDisplay->SetCursor(descriptor->fWindow, X11StandardCursor::Arrow);
    fDisplay->Flush();
    // The GPU view is made last, once the X11 window exists. When it is null, painting uses the
    // back buffer.
    descriptor->fGPUView = MCreateWindowGPUView(fGPUViewMaker, window, *this);
}

bool MWindowSystemX11::HasGPUView(MControl* window)
{
    Descriptor* descriptor = Find(window);
    return descriptor && descriptor->fGPUView;
}

void MWindowSystemX11::CreateWindow(MControl* window, const MString&, int32_t, MVector2DT<int> position,
                                    MVector2DT<int> size, bool embedded)
{
    auto descriptor = std::make_unique<Descriptor>(fDisplay);
    descriptor->fEmbedded = embedded;
    descriptor->fFrame = {position.x, position.y, position.x + size.x - 1, position.y + size.y - 1};
    // The control owns the descriptor from the call on, also when it refuses it.
    Descriptor* made = descriptor.release();
    // If the control refuses the attachment, the window gets no X11 window.
    if (!window->SetAttachment(kX11DescriptorTag, made, true))
        return;
    // An embedded window gets its X11 window once the host gives the parent.
    if (!embedded)
        MakeNativeWindow(window, made, 0);
}

void MWindowSystemX11::DestroyWindow(MControl* window)
{
    if (Descriptor* descriptor = Find(window)) {
        // The id is erased first, because removing the attachment destroys the descriptor that
        // holds it.
        fById.erase(descriptor->fWindow);
        window->RemoveAttachment(kX11DescriptorTag);
    }
}

void MWindowSystemX11::EmbedView(MControl* window, void* parentView, int64_t)
{
    Descriptor* descriptor = Find(window);
    if (!descriptor)
        return;
    // The host passes its X11 window id as the pointer value.
    const auto parent = static_cast<X11WindowId>(reinterpret_cast<uintptr_t>(parentView));
    descriptor->fEmbedded = true;
    // Nothing changes when a window already exists under the same non-zero parent.
    if (descriptor->fWindow && descriptor->fParent == parent && parent)
        return;
    // Out of the host, or into another one: the old X11 window goes.
    fById.erase(descriptor->fWindow);
    descriptor->DestroyNative();
    descriptor->fParent = 0;
    // A parent of 0 leaves the descriptor without an X11 window until a later call gives one.
    if (parent)
        MakeNativeWindow(window, descriptor, parent);
}

void* MWindowSystemX11::GetNativeWindow(MControl* window)
{
    Descriptor* descriptor = Find(window);
    // An embedded window reports no native window, but GetNativeView still gives its id.
    return descriptor && !descriptor->fEmbedded ? reinterpret_cast<void*>(uintptr_t(descriptor->fWindow)) : nullptr;
}

void* MWindowSystemX11::GetNativeView(MControl* window)
{
    Descriptor* descriptor = Find(window);
    return descriptor ? reinterpret_cast<void*>(uintptr_t(descriptor->fWindow)) : nullptr;
}

bool MWindowSystemX11::IsVisible(MControl* window)
{
    Descriptor* descriptor = Find(window);
    return descriptor && descriptor->fWindow && descriptor->fMapped;
}

void MWindowSystemX11::SetTitle(MControl* window)
{
    Descriptor* descriptor = Find(window);
    if (descriptor && descriptor->fWindow && !descriptor->fEmbedded)
        fDisplay->SetTitle(descriptor->fWindow, X11Utf8(window->GetCaption()));
}

void MWindowSystemX11::SetPosition(MControl* window, MVector2DT<int> point)
{
    Descriptor* descriptor = Find(window);
    if (!descriptor || descriptor->fEmbedded)
        return;
    MRectT<int>& frame = descriptor->fFrame;
    // The size is kept while the frame moves: {10,10,109,59} moved to (50,60) becomes
    // {50,60,149,109}.
    frame = {point.x, point.y, point.x + frame.x2 - frame.x1, point.y + frame.y2 - frame.y1};
    if (descriptor->fWindow)
        fDisplay->MoveResize(descriptor->fWindow, frame.x1, frame.y1, frame.x2 - frame.x1 + 1, frame.y2 - frame.y1 + 1);
}

void MWindowSystemX11::SetFrame(MControl* window, const MRectT<int>& frame)
{
    Descriptor* descriptor = Find(window);
    if (!descriptor)
        return;
    const int32_t width = frame.x2 - frame.x1 + 1, height = frame.y2 - frame.y1 + 1;
    if (descriptor->fEmbedded) {
        // An embedded window's frame always starts at the origin; the given position is ignored.
        descriptor->fFrame = {0, 0, width - 1, height - 1};
        if (descriptor->fWindow)
            fDisplay->Resize(descriptor->fWindow, width, height);
    } else {
        descriptor->fFrame = frame;
        if (descriptor->fWindow)
            fDisplay->MoveResize(descriptor->fWindow, frame.x1, frame.y1, width, height);
    }
    fDisplay->Flush();
}

MRectT<int> MWindowSystemX11::GetFrame(MControl* window)
{
    Descriptor* descriptor = Find(window);
    if (!descriptor)
        return {0, 0, -1, -1};
    if (descriptor->fEmbedded) {
        // An embedded window's frame comes from the control's size, not from fFrame.
        const MVector2DT<int> size = window->GetCurrentSize();
        return {0, 0, size.x - 1, size.y - 1};
    }
    return descriptor->fFrame;
}

void MWindowSystemX11::Maximize(MControl* window)
{
    Descriptor* descriptor = Find(window);
    // A second Maximize returns early, so fRestoreFrame keeps the frame from before the first one.
    if (!descriptor || descriptor->fEmbedded || descriptor->fMaximized)
        return;
    descriptor->fMaximized = true;
    descriptor->fRestoreFrame = GetFrame(window);
    window->SetBounds(window->GetScreenArea());
}

void MWindowSystemX11::Restore(MControl* window)
{
    Descriptor* descriptor = Find(window);
    if (!descriptor || descriptor->fEmbedded)
        return;
    // Minimized takes precedence: the window is shown again and the maximized flag cleared, but
    // fRestoreFrame is not applied.
    if (descriptor->fMinimized) {
        descriptor->fMinimized = false;
        descriptor->fMaximized = false;
        Show(window);
    } else if (descriptor->fMaximized) {
        descriptor->fMaximized = false;
        // An empty restore frame leaves the bounds as they are.
        if (!descriptor->fRestoreFrame.IsEmpty())
            window->SetBounds(descriptor->fRestoreFrame);
    }
}

void MWindowSystemX11::Minimize(MControl* window)
{
    Descriptor* descriptor = Find(window);
    if (!descriptor || descriptor->fEmbedded)
        return;
    descriptor->fMinimized = true;
    // Minimizing only unmaps the window through Close; the window manager is not asked to iconify
    // it.
    Close(window);
}

bool MWindowSystemX11::IsMaximized(MControl* window)
{
    Descriptor* descriptor = Find(window);
    return descriptor && descriptor->fMaximized;
}

bool MWindowSystemX11::IsMinimized(MControl* window)
{
    Descriptor* descriptor = Find(window);
    return descriptor && descriptor->fMinimized;
}

MControl* MWindowSystemX11::GetAnchor(MControl* window)
{
    // The anchor is the owner window, or else the window that last got input.
    MControl* anchor = window ? window->GetOwnerWindow() : nullptr;
    if (!anchor)
        anchor = FindWindow(fLastInput);
    // The walk up the owner chain stops after 64 steps, so an owner chain that loops still ends.
    for (int32_t depth = 0; anchor && depth < 64; ++depth) {
        const Descriptor* descriptor = Find(anchor);
        // The window itself, windows that are unmapped or have no X11 window, and unembedded
        // popups are skipped; an embedded window counts even when it is a popup.
        if (anchor != window && descriptor && descriptor->fWindow && descriptor->fMapped &&
            (descriptor->fEmbedded || !X11IsPopup(anchor)))
            return anchor;
        anchor = anchor->GetOwnerWindow();
    }
    return nullptr;
}

X11TopLevelHints MWindowSystemX11::GetTopLevelHints(MControl* window, MControl* anchor, bool* ownerKnown)
{
    X11TopLevelHints hints;
    const X11WindowId anchorId = GetWindowId(anchor);
    // The window is transient for the top-level window of the anchor's X11 window. ownerKnown
    // becomes false while the window manager has not yet adopted that top-level window.
    hints.transientFor = anchorId ? fDisplay->GetTopLevel(anchorId, ownerKnown) : 0;
    // With no window, as for the message box, the type is dialog. A menu is a popup menu, and a
    // window with an anchor or a modal run is a dialog; any other window keeps the default type.
    if (!window)
        hints.type = X11TopLevelHints::Type::Dialog;
    else if (window->GetControlType() == kX11MenuControlType)
        hints.type = X11TopLevelHints::Type::PopupMenu;
    else if (anchor || window->IsRunningModally())
        hints.type = X11TopLevelHints::Type::Dialog;
    hints.modal = !window || window->IsRunningModally();
    // Our windows paint their own caption: the window manager's would show a second one.
    hints.decorated = !window || window->GetCaptionType() == MCaptionType::None;
    return hints;
}

void MWindowSystemX11::Show(MControl* window)
{
    Descriptor* descriptor = Find(window);
    if (!descriptor || !descriptor->fWindow)
        return;
    const X11WindowId id = descriptor->fWindow;
    // Override-redirect, hints, focus return and the focus wish are set only when an unembedded
    // window goes from unmapped to mapped.
    if (!descriptor->fEmbedded && !descriptor->fMapped) {
        // A popup bypasses the window manager; any other window is a dialog
        // that stays above the window it belongs to (the host's top-level
        // window for an editor; for a window without an owner, the one the
        // user last worked in) and takes the keyboard while it is open.
        const bool popup = X11IsPopup(window);
        fDisplay->SetOverrideRedirect(id, popup);
        MControl* anchor = GetAnchor(window);
        bool ownerKnown = true;
        fDisplay->SetTopLevelHints(id, GetTopLevelHints(window, anchor, &ownerKnown));
        // The anchor's id is kept for SettleOwners when its top-level window is not known yet.
        descriptor->fOwnerToSettle = ownerKnown ? 0 : GetWindowId(anchor);
        const Descriptor* anchorDescriptor = Find(anchor);
        // The keys go back to the anchor unless it is embedded while plug-in keyboard input is
        // off; a missing fWindows counts as input on.
        const bool keysToAnchor = anchorDescriptor && (!anchorDescriptor->fEmbedded || !fWindows ||
                                                       fWindows->IsPluginKeyboardInputEnabled());
        descriptor->fFocusReturn = !popup && keysToAnchor ? anchorDescriptor->fWindow : 0;
        // A window the user just opened takes the keys (a popup gets them
        // from the window it blocks).
        descriptor->fFocusWanted = !popup;
    }
    const MVector2DT<int> size = window->GetCurrentSize();
    // An embedded window is resized to the control's size on every show.
    if (descriptor->fEmbedded)
        fDisplay->Resize(id, size.x, size.y);
    fDisplay->Map(id);
    fDisplay->Raise(id);
    descriptor->fMapped = true;
    descriptor->fMinimized = false;
    if (!descriptor->fEmbedded && X11IsPopup(window)) {
        // The server is synced first, because X11 refuses a pointer grab on a window that is not
        // yet viewable.
        fDisplay->Sync();
        descriptor->fGrabbed = fDisplay->GrabPointer(id);
    }
    Invalidate(window, nullptr);
    fDisplay->Flush();
}

void MWindowSystemX11::TakeFocus(Descriptor* descriptor)
{
    // Focus waits until the window is mapped and on the screen; the Exposed and Mapped events call
    // this again.
    if (!descriptor->fFocusWanted || !descriptor->fWindow || !descriptor->fMapped ||
        !fDisplay->IsOnScreen(descriptor->fWindow))
        return;
    descriptor->fFocusWanted = false;
    fDisplay->Focus(descriptor->fWindow);
}

void MWindowSystemX11::Close(MControl* window)
{
    Descriptor* descriptor = Find(window);
    if (!descriptor || !descriptor->fWindow)
        return;
    if (descriptor->fGrabbed)
        fDisplay->UngrabPointer();
    descriptor->fGrabbed = false;
    // The keyboard goes back before the window goes, so that a window
    // manager has no focus of ours to hand elsewhere.
    const bool focused = descriptor->fMapped && (descriptor->fFocusWanted || fDisplay->GetFocus() == descriptor->fWindow);
    descriptor->fFocusWanted = false;
    // Focus goes back only to a window of ours that is still registered and on the screen.
    if (focused && FindWindow(descriptor->fFocusReturn) && fDisplay->IsOnScreen(descriptor->fFocusReturn))
        fDisplay->Focus(descriptor->fFocusReturn);
    fDisplay->Unmap(descriptor->fWindow);
    descriptor->fMapped = false;
    fDisplay->Flush();
}

void MWindowSystemX11::BringToFront(MControl* window)
{
    Descriptor* descriptor = Find(window);
    if (!descriptor)
        return;
    if (descriptor->fWindow && !descriptor->fEmbedded) {
        fDisplay->Raise(descriptor->fWindow);
        // Front and active: a window of ours above the host takes the keys
        // (a popup leaves them where they are and gets them from there).
        if (!X11IsPopup(window)) {
            descriptor->fFocusWanted = true;
            TakeFocus(descriptor);
        }
    }
    // The window is activated even when it is embedded or has no X11 window.
    MWindowView::Activate(window, true);
}

void MWindowSystemX11::Invalidate(MControl* window, const MRectT<int>* rect)
{
    Descriptor* descriptor = Find(window);
    if (!descriptor)
        return;
    const MVector2DT<int> size = window->GetCurrentSize();
    const MRectT<int> whole{0, 0, size.x - 1, size.y - 1};
    // A null rectangle, or a window in full repaint, adds the whole window. Otherwise the given
    // area is merged with what is already pending.
    descriptor->fInvalid = BoundingBox(descriptor->fInvalid, rect && !window->IsFullRepaint() ? *rect : whole);
}

MDrawer* MWindowSystemX11::GetDrawer(MControl* window)
{
    Descriptor* descriptor = Find(window);
    if (!descriptor)
        return nullptr;
    if (MDrawer* drawer = descriptor->fGPUView ? descriptor->fGPUView->GetDrawer() : nullptr) {
        // The clip is reset to the whole drawable on each call, so a clip left from the last frame
        // does not carry over.
        drawer->SetClipRect({0, 0, drawer->GetWidth() - 1, drawer->GetHeight() - 1});
        return drawer;
    }
    return descriptor->fBackBuffer.GetDrawer(window);
}

void MWindowSystemX11::Paint(MControl* window)
{
    Descriptor* descriptor = Find(window);
    // A window that is not laid out keeps its invalid area for a later paint.
    if (!descriptor || !window->HasFlag(MControlFlag::LaidOut))
        return;
    MRectT<int> area = descriptor->fInvalid;
    // The area is cleared before painting, so anything invalidated during the paint waits for the
    // next round.
    descriptor->fInvalid = kNoRect;
    const MVector2DT<int> size = window->GetCurrentSize();
    if (MWindowGPUView* view = descriptor->fGPUView.get()) {
        // A swap replaces the whole window: every frame is painted whole.
        window->MarkAllDirty();
        view->BeginFrame(size);
        window->PerformPaintDispatch();
        view->EndFrame();
        return;
    }
    MBitmap& buffer = descriptor->fBackBuffer.GetBitmap();
    // After a resize the area becomes the whole buffer, so the whole window is put.
    if (buffer.GetSize() != size) {
        // A resized back buffer starts white and is painted whole.
        buffer.SetSize(size);
        window->MarkAllDirty();
        area = {0, 0, size.x - 1, size.y - 1};
    } else if (!area.IsEmpty()) {
        window->MarkDirty(area);
    }
    window->PerformPaintDispatch();
    // Only the changed area of the buffer is sent, and only to a mapped window.
    if (descriptor->fWindow && descriptor->fMapped && !area.IsEmpty()) {
        fDisplay->Put(descriptor->fWindow, buffer.GetPixels(), buffer.GetWidth(), buffer.GetHeight(),
                      {area.x1, area.y1, area.x2, area.y2});
        fDisplay->Flush();
    }
}

void MWindowSystemX11::PaintPending()
{
    // Painting may close windows: walk a copy.
    std::vector<MControl*> windows;
    for (const auto& [id, window] : fById)
        windows.push_back(window);
    for (MControl* window : windows)
        if (Descriptor* descriptor = Find(window))
            if (descriptor->fMapped && !descriptor->fInvalid.IsEmpty())
                MEntryPoint("MWindowSystemX11::Paint", [&] { Paint(window); });
}

bool MWindowSystemX11::GetScreenShot(MControl* window, MBitmap& bitmap)
{
    Descriptor* descriptor = Find(window);
    if (!descriptor)
        return false;
    // A GPU view is always painted in full before its frame is read back.
    if (descriptor->fGPUView) {
        Paint(window);
        return descriptor->fGPUView->ReadFrame(bitmap);
    }
    // The back buffer is repainted only when it has a pending area or the wrong size.
    if (!descriptor->fInvalid.IsEmpty() || descriptor->fBackBuffer.GetBitmap().GetSize() != window->GetCurrentSize())
        Paint(window);
    descriptor->fBackBuffer.CopyOpaque(bitmap);
    return true;
}

void MWindowSystemX11::Drop(MControl* window, Descriptor* descriptor)
{
    // The descriptor stays attached, with no window id and marked as dropped, so later calls find
    // nothing to act on.
    fById.erase(descriptor->fWindow);
    descriptor->fWindow = 0;
    descriptor->fMapped = false;
    descriptor->fGrabbed = false;
    descriptor->fDropped = true;
    ++fDroppedWindows;
    // A modal run of the window ends with cancel.
    if (window->IsRunningModally())
        EndModal(window, MModalValue::Cancel);
}

void MWindowSystemX11::DropFailedWindows()
{
    // Native windows the display reports as failed are dropped, with their control's modal run
    // ended.
    for (X11WindowId id : fDisplay->TakeFailedWindows())
        if (MControl* window = FindWindow(id))
            if (Descriptor* descriptor = Find(window))
                Drop(window, descriptor);
}

int32_t MWindowSystemX11::ProcessEvents(MControl*)
{
    if (fDisplay->IsLost()) {
        // Every window goes with the server; modal runs end with cancel.
        std::vector<MControl*> windows;
        for (const auto& [id, window] : fById)
            windows.push_back(window);
        for (MControl* window : windows)
            if (Descriptor* descriptor = Find(window))
                Drop(window, descriptor);
        // Once the display is lost, every window is dropped and no event is delivered.
        return 0;
    }
    int32_t delivered = 0;
    X11Event event;
    while (fDisplay->NextEvent(event)) {
        ++delivered;
        Deliver(event);
        // Failures are collected after each event, since handling one may make a request fail.
        DropFailedWindows();
    }
    DropFailedWindows();
    return delivered;
}

void MWindowSystemX11::Deliver(const X11Event& event)
{
    MControl* window = FindWindow(event.window);
    Descriptor* descriptor = Find(window);
    if (!window || !descriptor)
        return;
    switch (event.kind) {
    case X11Event::Press:
    case X11Event::Release:
    case X11Event::Motion:
        DeliverMouse(window, descriptor, event);
        break;
    case X11Event::KeyDown:
    case X11Event::KeyUp:
        DeliverKey(window, descriptor, event);
        break;
    case X11Event::Exposed: {
        const MRectT<int> area{event.area.left, event.area.top, event.area.right, event.area.bottom};
        Invalidate(window, &area);
        // The window is on screen now, so a focus it was waiting for can be taken.
        TakeFocus(descriptor);
        break;
    }
    case X11Event::Mapped:
        // What was put before the server showed the window is lost, and an
        // expose that should follow is not all a window may get (a box
        // mapped as the run before it ends was seen unpainted): the whole
        // window is painted once it is mapped.
        Invalidate(window, nullptr);
        TakeFocus(descriptor);
        break;
    case X11Event::Close:
        MEntryPoint("MWindowSystemX11::ProcessEvents", [&] { MWindowView::CloseRequest(window); });
        break;
    case X11Event::Destroyed:
        // Gone with the host's parent: nothing of ours may touch it again.
        Drop(window, descriptor);
        break;
    default:
        break;
    }
}

void MWindowSystemX11::DeliverMouse(MControl* window, Descriptor* descriptor, const X11Event& event)
{
    uint8_t state = X11StateBits(event.state);
    const MVector2DT<int> point{event.x, event.y};
    const MVector2DT<int> size = window->GetCurrentSize();
    // Outside is judged against the control's size; a popup that grabbed the pointer also gets
    // events from outside itself.
    const bool outside = event.x < 0 || event.y < 0 || event.x >= size.x || event.y >= size.y;
    MEntryPoint("MWindowSystemX11::ProcessEvents", [&] {
        if (event.kind == X11Event::Motion) {
            if (!(descriptor->fGrabbed && outside))
                MWindowView::MouseMove(window, point, state);
            return;
        }
        // A press outside a popup that holds the pointer cancels it.
        if (descriptor->fGrabbed && outside) {
            // A release outside is ignored. A press outside closes the window only when it has
            // CloseWhenDeactivated set, not a menu whose flag a modal run hides.
            if (event.kind == X11Event::Press && window->HasFlag(MControlFlag::CloseWhenDeactivated))
                window->CloseOwnedWindow();
            return;
        }
        // Button 4 scrolls by +1 and button 5 by -1, on press only.
        if (event.button == 4 || event.button == 5) {
            if (event.kind == X11Event::Press)
                MWindowView::Wheel(window, point, event.button == 4 ? 1.0 : -1.0, state);
            return;
        }
        // Buttons above 5 are ignored.
        if (event.button < 1 || event.button > 3)
            return;
        // X buttons 1 left, 2 middle, 3 right; the view's 0 left, 1 right, 2 middle.
        const int32_t button = event.button == 1 ? 0 : event.button == 3 ? 1 : 2;
        if (event.kind == X11Event::Release) {
            const uint8_t bit = button == 0 ? kModLeftButton : button == 1 ? kModRightButton : kModMiddleButton;
            // X11 reports the state from before the event, so the released button's bit is cleared
            // by hand.
            state &= static_cast<uint8_t>(~bit);
            MWindowView::MouseUp(window, point, button, state, false);
            return;
        }
        // A press after a double press never counts as double: three quick presses give 1, 2, 1.
        const bool twice = !fLastWasDouble && fLastButton == event.button &&
                           event.time - fLastPressTime <= kDoubleClickMilliseconds &&
                           std::abs(event.rootX - fLastPressX) <= kDoubleClickDistance &&
                           std::abs(event.rootY - fLastPressY) <= kDoubleClickDistance;
        fLastWasDouble = twice;
        fLastButton = event.button;
        fLastPressTime = event.time;
        fLastPressX = event.rootX;
        fLastPressY = event.rootY;
        // The window that last got input is the anchor used for windows without an owner.
        fLastInput = descriptor->fWindow;
        // A click takes the keyboard while the plug-in takes keys at all.
        if (!descriptor->fEmbedded || !fWindows || fWindows->IsPluginKeyboardInputEnabled())
            fDisplay->Focus(descriptor->fWindow);
        MWindowView::MouseDown(window, point, button, twice ? 2 : 1, state, false);
    });
}

void MWindowSystemX11::DeliverKey(MControl* window, Descriptor* descriptor, const X11Event& event)
{
    uint32_t character = 0;
    int32_t hardwareKey = -1;
    X11Display::TranslateKey(event.keysym, event.text, character, hardwareKey);
    // Only the high four bits of the converted state pass.
    const uint8_t state = static_cast<uint8_t>(X11StateBits(event.state) & 0xF0);
    // A menu or modal window of ours above the window takes its keys: a
    // popup never has the keyboard of its own, and a window manager may
    // leave it with the window below.
    MControl* target = window;
    MVector2DT<int> point{event.x, event.y};
    // Only a blocking window of ours takes the keys; the point is recomputed relative to its
    // screen frame from the root position.
    if (MControl* blocking = window->GetBlockingModalWindow(); blocking && Find(blocking)) {
        target = blocking;
        X11Rect frame;
        if (const X11WindowId id = GetWindowId(blocking); id && fDisplay->GetScreenFrame(id, frame))
            point = {event.rootX - frame.left, event.rootY - frame.top};
    }
    if (event.kind == X11Event::KeyDown)
        fLastInput = GetWindowId(target);
    bool taken = false;
    MEntryPoint("MWindowSystemX11::ProcessEvents", [&] {
        taken = MWindowView::PlatformKey(target, point, event.kind == X11Event::KeyDown ? kMsgKeyDown : kMsgKeyUp,
                                         &character, character ? 1 : 0, hardwareKey, state);
    });
    // What the editor does not take goes on to the host's window.
    if (!taken && target == window && descriptor->fEmbedded && descriptor->fParent && descriptor->fWindow)
        fDisplay->ForwardKey(descriptor->fParent, event);
}

void MWindowSystemX11::RunModal(MControl* window)
{
    Descriptor* descriptor = Find(window);
    if (!descriptor)
        return;
    if (descriptor->fEmbedded)
        throw MException(MString(), "A window embedded in a host cannot run modally.", MException::kGeneral);
    descriptor->fHasModalResult = false;
    // The run ends once the window's descriptor is removed or replaced, or once a result is set.
    while (Find(window) == descriptor && !descriptor->fHasModalResult) {
        if (!descriptor->fWindow) {
            // Dropped after an X error: the run ends with cancel.
            descriptor->fModalResult = MModalValue::Cancel;
            break;
        }
        // The 25 here pairs with the 0.025 passed to MainEventLoopAdvance on each round.
        fDisplay->Wait(25);
        ProcessEvents(window);
        // The main loop's due timers, the module's tick among them.
        MainEventLoopAdvance(0.025);
        MGetGlobalEventProcessor()->ProcessEvents();
        PaintPending();
    }
}

void MWindowSystemX11::EndModal(MControl* window, int32_t result)
{
    Descriptor* descriptor = Find(window);
    // The first result wins; later EndModal calls change nothing.
    if (!descriptor || descriptor->fHasModalResult)
        return;
    descriptor->fModalResult = result;
    descriptor->fHasModalResult = true;
}

bool MWindowSystemX11::IsShownOnScreen(MControl* window)
{
    Descriptor* descriptor = Find(window);
    if (!descriptor)
        return false;
    bool adopted = false;
    const bool viewable = descriptor->fWindow && descriptor->fMapped && fDisplay->IsOnScreen(descriptor->fWindow);
    if (viewable)
        fDisplay->GetTopLevel(descriptor->fWindow, &adopted);
    // When the window is not viewable, or is adopted, the timer is reset. An unadopted window
    // counts as shown 2 seconds after it was first seen: false at t, true at t+2s.
    if (!viewable || adopted) {
        descriptor->fUnadoptedSince.reset();
        return viewable;
    }
    const auto now = std::chrono::steady_clock::now();
    if (!descriptor->fUnadoptedSince)
        descriptor->fUnadoptedSince = now;
    return now - *descriptor->fUnadoptedSince >= kX11AdoptionPatience;
}

void MWindowSystemX11::SettleOwners()
{
    for (const auto& [id, window] : fById) {
        Descriptor* descriptor = Find(window);
        if (!descriptor || !descriptor->fOwnerToSettle || !descriptor->fMapped)
            continue;
        bool known = true;
        // An owner that no longer exists gives 0, so the owner to settle is cleared with no
        // transient-for set.
        const X11WindowId owner = fDisplay->Exists(descriptor->fOwnerToSettle)
                                      ? fDisplay->GetTopLevel(descriptor->fOwnerToSettle, &known)
                                      : 0;
        // While the owner's top-level window is still unknown, the next Pump tries again.
        if (!known)
            continue;
        descriptor->fOwnerToSettle = 0;
        if (owner)
            fDisplay->SetTransientFor(id, owner);
    }
}

void MWindowSystemX11::Pump()
{
    ProcessEvents(nullptr);
    // After the display is lost, nothing more is settled, run or painted.
    if (fDisplay->IsLost())
        return;
    SettleOwners();
    MRunMainLoopOnce();
    PaintPending();
    fDisplay->Flush();
}

X11NativeCursor* MWindowSystemX11::GetNativeCursor(MCursor* cursor)
{
    // A cursor without a picture, or with a picture 0 wide, falls back to the standard cursor of
    // the kind.
    if (!cursor || !cursor->GetPicture() || cursor->GetPicture()->GetWidth() < 1)
        return nullptr;
    MTagSet<8>& tags = cursor->GetTags();
    const int32_t found = tags.Find(kX11NativeCursorTag);
    if (found >= 0)
        return static_cast<X11NativeCursor*>(tags.GetItem(found).tag.GetObject());
    const int32_t free = tags.FindFree();
    // When the tag set is full, no native cursor is made and the standard kind is used.
    if (free < 0)
        return nullptr;
    const MBitmap& picture = *cursor->GetPicture();
    const X11CursorId id = fDisplay->CreateCursor(picture.GetPixels(), picture.GetWidth(), picture.GetHeight(),
                                                  cursor->GetHotSpot().x, cursor->GetHotSpot().y);
    if (!id)
        return nullptr;
    auto made = std::make_unique<X11NativeCursor>(fDisplay, id);
    MTagSet<8>::Item& item = tags.GetItem(free);
    item.id = kX11NativeCursorTag;
    // The tag takes ownership, and the pointer returned after release stays owned by it.
    item.tag.SetObject(made.get(), true);
    return made.release();
}

void MWindowSystemX11::SetCursor(MControl* window, MCursor* cursor, int32_t kind)
{
    Descriptor* descriptor = Find(window);
    if (!descriptor || !descriptor->fWindow)
        return;
    if (X11NativeCursor* native = GetNativeCursor(cursor)) {
        fDisplay->SetCursor(descriptor->fWindow, native->fCursor);
        return;
    }
    // A kind outside 0 to kLastStandardCursor gets no cursor change.
    if (kind < 0 || kind > kLastStandardCursor)
        return;
    static constexpr X11StandardCursor kX11CursorKinds[] = {
        X11StandardCursor::Arrow,     X11StandardCursor::Arrow,      X11StandardCursor::Crosshair,
        X11StandardCursor::IBeam,     X11StandardCursor::Hand,       X11StandardCursor::ClosedHand,
        X11StandardCursor::Arrow,     X11StandardCursor::Arrow,      X11StandardCursor::Arrow,
        X11StandardCursor::Arrow,     X11StandardCursor::LeftRight,  X11StandardCursor::UpDown,
        X11StandardCursor::LeftRight, X11StandardCursor::Arrow,
    };
    fDisplay->SetCursor(descriptor->fWindow, kX11CursorKinds[kind]);
}

void MWindowSystemX11::GetMousePosition(MVector2DT<int>& point)
{
    int32_t x = 0, y = 0;
    uint32_t state = 0;
    fDisplay->QueryPointer(x, y, state);
    point = {x, y};
}

void MWindowSystemX11::GetMousePositionInWindow(MControl* window, MVector2DT<int>& point)
{
    MVector2DT<int> screen;
    GetMousePosition(screen);
    Descriptor* descriptor = Find(window);
    X11Rect frame;
    if (!descriptor || !descriptor->fWindow || !fDisplay->GetScreenFrame(descriptor->fWindow, frame)) {
        point = {0, 0};
        return;
    }
    point = {screen.x - frame.left, screen.y - frame.top};
    // A horizontal offset beyond ±10000 gives 0,0; only x is checked.
    if (point.x < -10000 || point.x > 10000)
        point = {0, 0};
}

int32_t MWindowSystemX11::SetMousePosition(MControl* window, MVector2DT<int> point)
{
    Descriptor* descriptor = Find(window);
    if (!descriptor || !descriptor->fWindow)
        return 0;
    fDisplay->WarpPointer(descriptor->fWindow, point.x, point.y);
    fDisplay->Flush();
    return 1;
}

uint8_t MWindowSystemX11::GetMouseState()
{
    int32_t x = 0, y = 0;
    uint32_t state = 0;
    // When the pointer query fails, the mouse state is 0.
    return fDisplay->QueryPointer(x, y, state) ? X11StateBits(state) : 0;
}

void MWindowSystemX11::ShowNativeMessageBox(const MString& text)
{
    // Lines of the text in the core font, an OK line below them.
    std::vector<std::string> lines;
    std::string all = X11Utf8(text);
    size_t start = 0;
    // Lines are split at '\n' and cut into 72-byte pieces: a 150-byte line gives 72, 72 and 6. A
    // text that ends with '\n' gets an empty last line.
    while (start <= all.size()) {
        const size_t end = all.find('\n', start);
        std::string line = all.substr(start, end == std::string::npos ? std::string::npos : end - start);
        while (line.size() > 72) {
            lines.push_back(line.substr(0, 72));
            line.erase(0, 72);
        }
        lines.push_back(line);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    constexpr int32_t kAlertLineHeight = 16;
    // The height leaves three line heights for margins and the OK line: 2 lines give 80 pixels.
    const int32_t width = 480, height = int32_t(lines.size() + 3) * kAlertLineHeight;
    const MRectT<int> screen = GetCachedScreenRect(nullptr);
    // The box is centred in the cached work area.
    const X11WindowId alert = fDisplay->CreateFloating(screen.x1 + (screen.x2 - screen.x1 - width) / 2,
                                                       screen.y1 + (screen.y2 - screen.y1 - height) / 2, width, height);
    fDisplay->SetTitle(alert, "Kestrune");
    fDisplay->SetTopLevelHints(alert, GetTopLevelHints(nullptr, GetAnchor(nullptr), nullptr));
    fDisplay->Map(alert);
    fDisplay->Sync();
    if (fAlertShown)
        fAlertShown(alert);
    bool open = true;
    while (open) {
        fDisplay->Wait(25);
        X11Event event;
        while (fDisplay->NextEvent(event)) {
            // Events for other windows are still delivered, so those windows keep repainting while
            // the box is open.
            if (event.window != alert) {
                Deliver(event);
                continue;
            }
            if (event.kind == X11Event::Exposed) {
                fDisplay->Clear(alert);
                int32_t y = kAlertLineHeight;
                for (const std::string& line : lines) {
                    fDisplay->DrawText(alert, 10, y, line);
                    y += kAlertLineHeight;
                }
                fDisplay->DrawText(alert, width / 2 - 8, y + kAlertLineHeight, "OK");
            } else if (event.kind == X11Event::Close || event.kind == X11Event::Release ||
                       (event.kind == X11Event::KeyDown &&
                        (event.keysym == kX11KeysymReturn || event.keysym == kX11KeysymEscape ||
                         event.keysym == kX11KeysymPadEnter))) {
                // A close request, any button release in the box, or Return, Escape or keypad
                // Enter closes it.
                open = false;
            } else if (event.kind == X11Event::Destroyed) {
                open = false;
            }
        }
        // The box also closes if its window failed or the display was lost.
        for (X11WindowId failed : fDisplay->TakeFailedWindows())
            if (failed == alert)
                open = false;
        if (fDisplay->IsLost())
            open = false;
    }
    fDisplay->Destroy(alert);
}

std::unique_ptr<MWindowSystem> MCreateWindowSystem()
{
    const char* forced = std::getenv("KESTRUNE_WINDOW_SYSTEM");
    // Only "headless" skips X11. Any other value, or no value, tries a display first.
    const bool headless = forced && std::strcmp(forced, "headless") == 0;
    if (!headless)
        if (std::unique_ptr<MWindowSystemX11> system = MWindowSystemX11::Create())
            return system;
    // When "x11" was asked for but no display opened, a notice goes to stderr before falling back.
    if (forced && std::strcmp(forced, "x11") == 0)
        std::fprintf(stderr, "No X11 display opens: the windows stay headless.\n");
    return std::make_unique<MWindowSystemOffscreen>();
}
