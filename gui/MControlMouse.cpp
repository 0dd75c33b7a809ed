// The mouse side of routing: capture and hover chains, enter and leave,
// cursors, drag and drop between controls, files dropped from the desktop,
// and the modal window that blocks a window's input.

#include "core/MArray.h"
#include "core/MException.h"
#include "core/MString.h"
#include "core/MSynchronizationObject.h"
#include "gui/MControl.h"
#include "gui/MStyle.h"
#include "gui/MWindowSystem.h"
#include "gui/MWindows.h"

namespace {

// MStdCursor ids.
constexpr int32_t kCursorArrow = 0;
constexpr int32_t kCursorLink = 4;
constexpr int32_t kCursorMove = 9;

// The cursor of resize edges (bits 1 left, 2 right, 4 top, 8 bottom).
int32_t EdgeCursor(uint8_t edges)
{
    // Index is 2 when a top or bottom bit is set plus 1 when a left or right bit is set; for
    // example edges 5 (left and top) gives 2 + 1 = 3, so id 10, and edges 0 gives the arrow.
    static constexpr int32_t kCursors[] = {0, 12, 11, 10}; // arrow, arrowlr, arrowud, size
    return kCursors[((edges & 12) ? 2 : 0) + ((edges & 3) ? 1 : 0)];
}

// Null when no MWindows instance exists, so callers treat that as "no drag in progress".
MControl* DragSource()
{
    MWindows* windows = MWindows::Get();
    return windows ? windows->GetDragSource() : nullptr;
}

// Position is in the control's window coordinates, read from the native window, and is {0,0} when
// the window has no native window yet.
MGUIMessage PointerMessage(MControl* control, uint32_t kind)
{
    MGUIMessage message;
    message.kind = kind;
    const MVector2DT<int> point = control->GetMousePosition();
    message.x = point.x;
    message.y = point.y;
    message.modifiers = control->GetKeyModifiers();
    return message;
}

}  // namespace

// --- Capture ----------------------------------------------------------------------

void MControl::CaptureMouse()
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    // Clearing its own capture child makes captured input stop at this control rather than pass
    // further down.
    fCaptureChild = nullptr;
    if (fParent) {
        // Each ancestor points its capture child at the next control on the path down to this one,
        // building a chain from the root; SetCaptureChild also moves hover along that chain.
        fParent->SetCaptureChild(this);
        for (MControl* control = fParent; control->fParent; control = control->fParent)
            control->fParent->SetCaptureChild(control);
    }
    if (MWindowSystem* system = GetWindowSystem(); system && fWindow->HasFlag(MControlFlag::NativeWindowCreated))
        system->SetCapture(fWindow, true);
}

// Capture implies hover: the captured child becomes the hover child, and any previous hover child
// gets OnMouseLeave through SetHoverChild.
void MControl::SetCaptureChild(MControl* child)
{
    fCaptureChild = child;
    if (fHoverChild != child)
        SetHoverChild(child);
}

void MControl::ReleaseCaptureChain()
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    MControl* control = this;
    control->fCaptureChild = nullptr;
    // When the loop ends, control is the root window, which is the one whose native capture is
    // released below.
    for (; control->fParent; control = control->fParent)
        control->fParent->fCaptureChild = nullptr;
    if (MWindowSystem* system = GetWindowSystem(); system && control->HasFlag(MControlFlag::NativeWindowCreated))
        system->SetCapture(control, false);
}

// --- Hover ------------------------------------------------------------------------

void MControl::SetHoverChild(MControl* child)
{
    // The early return keeps a repeated update from sending a leave to a child that is still
    // hovered.
    if (fHoverChild == child)
        return;
    MControl* old = fHoverChild;
    fHoverChild = child;
    // Only the old child gets a message here; the new child's enter comes from its own
    // UpdateHover.
    if (old)
        old->OnMouseLeave();
}

void MControl::UpdateHover(MVector2DT<int> point, MControl* child)
{
    // Hover is frozen while this control holds a captured child, while its window is dragging, or
    // while its parent has captured it.
    if (fCaptureChild || (fWindow && fWindow->HasFlag(MControlFlag::Dragging)) ||
        (fParent && fParent->fCaptureChild == this))
        return;
    {
        MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
        // An explicit child skips hit testing; otherwise the window point is made local by
        // subtracting this control's origin.
        SetHoverChild(child ? child : GetVisibleChildAt(point - fOrigin));
    }
    MWindowSystem* system = GetWindowSystem();
    // If the window system reports leaves itself, any update counts as inside and no bounds test
    // runs; otherwise the visible rectangle decides enter or leave.
    const bool reportsLeave = system && (system->GetKind() & MWindowSystem::kReportsMouseLeave);
    const bool inside = fFlags.Has(MControlFlag::MouseInside);
    if (reportsLeave) {
        if (!inside)
            OnMouseEnter();
    } else if (ContainsPoint(point)) {
        if (!inside)
            OnMouseEnter();
    } else if (inside) {
        OnMouseLeave();
    }
}

void MControl::OnMouseEnter()
{
    fFlags.Set(MControlFlag::MouseInside);
    // Assigning directly, rather than through SetHoverChild, sends no leave to a sibling that was
    // hovered before.
    if (fParent)
        fParent->fHoverChild = this;
    // The control itself receives it: no hit testing below it.
    MGUIMessage enter = PointerMessage(this, kMsgMouseEnter);
    DeliverMessage(enter);
    // Windows ask the system to track the pointer so that it can later report leaving.
    if (IsWindow())
        if (MWindowSystem* system = GetWindowSystem())
            system->TrackMouse(this, true);
}

void MControl::OnMouseLeave()
{
    if (IsWindow())
        if (MWindowSystem* system = GetWindowSystem())
            system->TrackMouse(this, false);
    // This first leaves the hovered descendant, which recurses, so the deepest control gets its
    // leave message before this one.
    SetHoverChild(nullptr);
    fFlags.Clear(MControlFlag::MouseInside);
    fCaptureChild = nullptr;
    // The parent's pointer is cleared only if it still points here, since another sibling may
    // already have taken it.
    if (fParent && fParent->fHoverChild == this)
        fParent->fHoverChild = nullptr;
    MGUIMessage leave = PointerMessage(this, kMsgMouseLeave);
    DeliverMessage(leave);
}

void MControl::ResetMouseState()
{
    if (fCaptureChild)
        fCaptureChild->ResetMouseState();
    fCaptureChild = nullptr;
    fFlags.Clear(MControlFlag::MouseInside);
    // Flags along the hover chain are cleared without sending leave messages; only this control
    // gets one below.
    for (MControl* control = fHoverChild; control; control = control->fHoverChild)
        control->fFlags.Clear(MControlFlag::MouseInside);
    for (MControl* control = this; control;) {
        // The next link is saved before it is cleared, or the walk would stop after the first
        // control.
        MControl* next = control->fHoverChild;
        control->fHoverChild = nullptr;
        control = next;
    }
    MGUIMessage leave = PointerMessage(this, kMsgMouseLeave);
    DeliverMessage(leave);
    // Hover is then rebuilt from the current pointer position by hit testing.
    UpdateHover({leave.x, leave.y}, nullptr);
}

// --- Hit testing and cursors ----------------------------------------------------------

int32_t MControl::HitTest(MVector2DT<int> point, MCursor*& custom)
{
    // Priority order: a drag in progress overrides everything, then window resize edges, then
    // pressable controls, then transparent delegation to the parent.
    if (DragSource())
        return kCursorMove;
    if (IsWindow())
        return EdgeCursor(GetResizeEdges(point));
    if (fFlags.Has(MControlFlag::PressEvent))
        return kCursorLink;
    if (fFlags.Has(MControlFlag::Transparent) && fParent)
        return fParent->HitTest(point + fOrigin - fParent->fOrigin, custom);
    return kCursorArrow;
}

void MControl::ShowCursor(int32_t id, MCursor* custom)
{
    MWindowSystem* system = GetWindowSystem();
    if (!system || !fWindow || !fWindow->HasFlag(MControlFlag::NativeWindowCreated))
        return;
    MStyle* style = GetStyle();
    // A custom cursor wins; otherwise the style picks one for the id and the current paint state;
    // with neither, null is passed along with the id.
    MCursor* cursor = custom ? custom : style ? style->GetCursor(id, this, GetPaintState()) : nullptr;
    system->SetCursor(fWindow, cursor, id);
}

void MControl::SetCursorAt(MVector2DT<int> point)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    MWindows* windows = MWindows::Get();
    // A negative override id means no override.
    if (windows && windows->GetOverrideCursor() >= 0) {
        ShowCursor(windows->GetOverrideCursor(), nullptr);
        return;
    }
    // An inactive window shows the arrow when plugin keyboard input is enabled or when the window
    // lacks the InactiveCursor flag.
    if (fWindow && !fWindow->HasFlag(MControlFlag::Active) &&
        ((windows && windows->IsPluginKeyboardInputEnabled()) || !fWindow->HasFlag(MControlFlag::InactiveCursor))) {
        ShowCursor(kCursorArrow, nullptr);
        return;
    }
    MCursor* custom = nullptr;
    const int32_t id = HitTest(point, custom);
    ShowCursor(id, custom);
}

void MControl::UpdateMouseCursor()
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    const MVector2DT<int> point = GetMousePosition();
    if (ContainsPoint(point)) {
        MControl* deepest = GetDeepestChildAt(point);
        // The deepest child receives the point in its own local coordinates.
        deepest->SetCursorAt(point - deepest->fOrigin);
    } else if (IsWindow() && fResizeEdges) {
        ShowCursor(EdgeCursor(fResizeEdges), nullptr);
    } else if (MWindowSystem* system = GetWindowSystem(); system && fWindow) {
        system->RestoreCursor(fWindow);
    }
}

MControl* MControl::GetDeepestChildAt(MVector2DT<int> windowPoint)
{
    MControl* control = this;
    // Every origin is window-relative, so each level subtracts its own origin from the same window
    // point; the result is this control itself when nothing is hit, never null.
    while (MControl* child = control->GetVisibleChildAt(windowPoint - control->fOrigin))
        control = child;
    return control;
}

bool MControl::ContainsPoint(MVector2DT<int> windowPoint) const
{
    const MVector2DT<int> p = windowPoint - fOrigin;
    // The bounds are inclusive, and fVisibleRect is in local coordinates.
    return p.x >= fVisibleRect.x1 && p.x <= fVisibleRect.x2 && p.y >= fVisibleRect.y1 && p.y <= fVisibleRect.y2;
}

// --- Drag and drop ----------------------------------------------------------------------

void MControl::StartDragDrop()
{
    MEntryPoint("MControl::StartDragDrop", [this] {
        if (MWindows* windows = MWindows::Get())
            windows->SetDragSource(this);
        // Capture is released so that hover and the eventual drop can reach other controls.
        ReleaseCaptureChain();
    });
}

void MControl::FinishDragDrop(MGUIMessage& message)
{
    MEntryPoint("MControl::FinishDragDrop", [&] {
        MWindows* windows = MWindows::Get();
        MControl* source = windows ? windows->GetDragSource() : nullptr;
        if (source) {
            windows->SetDragSource(nullptr);
            // The drop point is given to both sides in this target's local coordinates.
            const MVector2DT<int> point{message.x - fOrigin.x, message.y - fOrigin.y};
            const bool accepted = OnDrop(source, point);
            source->OnDragFinished(this, point, accepted);
            source->fFlags.Clear(MControlFlag::LeftButtonHeld);
            source->ReleaseCapture();
        }
        // The target's own press state and capture are cleared even when no drag was in progress.
        fFlags.Clear(MControlFlag::LeftButtonHeld);
        ReleaseCapture();
    });
}

// By default the request bubbles up to the root, which refuses it.
bool MControl::AcceptFiles(const MArray<MString>& paths) { return fParent ? fParent->AcceptFiles(paths) : false; }

bool MControl::DropFiles(const MArray<MString>& paths)
{
    if (!AcceptsDropNow())
        return false;
    const MVector2DT<int> point = GetMousePosition();
    // The first ancestor with the AcceptsFiles flag decides, and no further controls are tried
    // even if it refuses.
    for (MControl* control = GetDeepestChildAt(point); control; control = control->fParent)
        if (control->HasFlag(MControlFlag::AcceptsFiles))
            return control->AcceptFiles(paths);
    return false;
}

bool MControl::AcceptsDropNow()
{
    MWindows* windows = MWindows::Get();
    if (windows && windows->GetFlushingWindow())
        return false;
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    return fWindow && !fWindow->GetBlockingModalWindow();
}

MControl* MControl::GetBlockingModalWindow()
{
    MWindows* windows = MWindows::Get();
    // A window delivering its own queued input blocks every other window,
    // never itself.
    if (windows && windows->GetFlushingWindow() && windows->GetFlushingWindow() != fWindow)
        return windows->GetFlushingWindow();
    MControl* start = this;
    // Climbs owners to the nearest modally running window, or to the topmost owner.
    while (!start->IsRunningModally() && start->fOwnerWindow)
        start = start->fOwnerWindow;
    // Depth first: the first owned window that runs modally and is shown.
    auto firstModal = [](auto& self, MControl* window) -> MControl* {
        for (MControl* owned : window->fOwnedWindows) {
            if (owned->IsRunningModally() && owned->IsShown())
                return owned;
            if (MControl* deeper = self(self, owned))
                return deeper;
        }
        return nullptr;
    };
    MControl* blocking = nullptr;
    // Searching again from each modal that is found reaches the innermost nested modal window.
    for (MControl* found = firstModal(firstModal, start); found; found = firstModal(firstModal, found))
        blocking = found;
    if (blocking || !windows)
        return blocking;
    // A window without an owner in a blocking modal run (a box its caller
    // gave no owner) blocks every window but its own, as a run for the
    // whole application does; of several, the newest.
    MControl* root = this;
    while (root->fOwnerWindow)
        root = root->fOwnerWindow;
    const MPointerList<MControl>& all = windows->GetWindows();
    // The list is walked from its end, so the newest ownerless modal window is found first.
    for (int32_t i = all.GetCount() - 1; i >= 0; --i) {
        MControl* window = all[i];
        if (window->fOwnerWindow || !window->IsRunningModally() || window->HasFlag(MControlFlag::NonBlocking) ||
            !window->IsShown())
            continue;
        // When this window's own root is that modal window, nothing blocks it.
        if (window == root)
            return nullptr;
        blocking = window;
        for (MControl* found = firstModal(firstModal, window); found; found = firstModal(firstModal, found))
            blocking = found;
        return blocking;
    }
    return nullptr;
}

// --- Pointer positions --------------------------------------------------------------------

MVector2DT<int> MControl::GetMousePosition()
{
    MWindowSystem* system = GetWindowSystem();
    MVector2DT<int> point{0, 0};
    // Stays {0,0} while the window has no native window.
    if (system && fWindow && fWindow->HasFlag(MControlFlag::NativeWindowCreated))
        system->GetMousePositionInWindow(fWindow, point);
    return point;
}

MVector2DT<int> MControl::GetMousePositionInControl() { return GetMousePosition() - fOrigin; }

MVector2DT<int> MControl::GetScreenMousePosition()
{
    MVector2DT<int> point{0, 0};
    if (MWindowSystem* system = GetWindowSystem())
        system->GetMousePosition(point);
    return point;
}

MVector2DT<int> MControl::GetScreenPosition()
{
    // Screen pointer minus window pointer gives the window's screen origin; for example (500,300)
    // - (100,50) + origin (10,20) = (410,270).
    return GetScreenMousePosition() - GetMousePosition() + fOrigin;
}

MVector2DT<int> MControl::SetMousePosition(MVector2DT<int> point)
{
    MWindows* windows = MWindows::Get();
    MWindowSystem* system = GetWindowSystem();
    // The pointer is not moved in tablet mode; the returned position is read back afterwards, so
    // it shows where the pointer really is.
    if (system && fWindow && fWindow->HasFlag(MControlFlag::NativeWindowCreated) &&
        !(windows && windows->IsTabletMode()))
        system->SetMousePosition(fWindow, point + fOrigin);
    return GetMousePositionInControl();
}
