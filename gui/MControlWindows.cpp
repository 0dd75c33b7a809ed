// Windows: owners, showing and hiding, modal runs, closing with a result,
// and the window commands (maximize, minimize, moving and resizing by the
// mouse).

#include "core/MException.h"
#include "core/MSynchronizationObject.h"
#include "core/MTranslate.h"
#include "gui/MControl.h"
#include "gui/MMessageBoxes.h"
#include "gui/MStyle.h"
#include "gui/MWindow.h"
#include "gui/MWindowSystem.h"
#include "gui/MWindows.h"
#include "platform/carbon/EventLoop.h"
#include "values/MGUIEnumerations.h"

#include <vector>

// Handles a window's life on screen through the platform's MWindowSystem: owner links, showing,
// hiding and closing, modal runs, maximize and minimize, and mouse moves and resizes. Most methods
// take the control's lock and return early when the control is not a window or no window system
// exists. Owned windows, kept in the owner's fOwnedWindows list, follow their owner: Show brings
// back those still marked Shown, and CloseWindow closes all of them. Closing runs from
// CloseOwnedWindow through HideWindow or Close to CloseWindow. A modal run starts in
// BeginModalRun, records its result in Close, and ShowModal returns that result once the
// platform's modal loop comes back. Dragging state (fDragPoint, fDragSize, fResizeEdges and the
// Moving flag) is set up outside these methods, then advanced by TrackWindowDrag and finished by
// EndWindowDrag.
bool MControl::IsSystemWindowVisible()
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    MWindowSystem* system = GetWindowSystem();
    return system && fWindow && fWindow->IsWindow() && system->IsVisible(fWindow);
}

void MControl::NotifyHidden()
{
    // The control gets the message first, then each visible child recursively; invisible children
    // and their subtrees are skipped.
    MGUIMessage hidden;
    hidden.kind = kMsgHidden;
    SendMessage(hidden);
    for (int32_t i = 0; i < fChildren.GetCount(); ++i)
        if (fChildren[i]->IsVisible())
            fChildren[i]->NotifyHidden();
}

void MControl::AttachToHostView(void* hostView, int64_t argument)
{
    if (!IsWindow())
        return;
    if (MWindowSystem* system = GetWindowSystem())
        system->EmbedView(this, hostView, argument);
    // The flag follows the host view even without a window system, and a null host clears it.
    fFlags.Set(MControlFlag::Embedded, hostView != nullptr);
}

void MControl::ProcessWindowEvents()
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    if (fWindow && fWindow->IsWindow())
        if (MWindowSystem* system = GetWindowSystem())
            system->ProcessEvents(fWindow);
}

namespace {

// What our windows were asked to show and have not shown yet: a window
// mapped or exposed meanwhile paints while the caller waits.
void PaintShownWindows()
{
    MWindows* windows = MWindows::Get();
    if (!windows)
        return;
    // The list is copied because painting can open or close windows; each window is checked again
    // before it is painted.
    std::vector<MControl*> shown;
    for (int32_t i = 0; i < windows->GetWindows().GetCount(); ++i)
        shown.push_back(windows->GetWindows()[i]);
    for (MControl* window : shown)
        if (window->IsVisible() && IndexOfPointer(windows->GetWindows(), window) >= 0)
            MEntryPoint("MControl::WaitWhileProcessing", [window] { window->PaintNow(); });
}

}  // namespace

void MControl::WaitWhileProcessing(int32_t milliseconds)
{
    const EventTime start = GetCurrentEventTime();
    // The loop runs at least once, even for zero milliseconds, and each pass waits about 10 ms, so
    // 25 ms takes roughly three passes.
    do {
        ProcessWindowEvents();
        MGetGlobalEventProcessor()->ProcessEvents();
        PaintShownWindows();
        RunCurrentEventLoop(10 * kEventDurationMillisecond); // timers go on meanwhile
    } while (GetCurrentEventTime() - start < milliseconds * kEventDurationMillisecond);
}

void MControl::ComputeSizesNow()
{
    // A style-sized control drops its size to zero so that the computation sets it again.
    if (fFlags.Has(MControlFlag::StyleSize))
        fSize = {0, 0};
    fFlags.Clear(MControlFlag::MinimalSizesValid);
    MControl* window = fWindow ? fWindow : this;
    // The window's LaidOut flag is cleared while sizes are computed and restored afterwards, on an
    // exception as well, before the exception is rethrown.
    const bool laidOut = window->HasFlag(MControlFlag::LaidOut);
    window->fFlags.Clear(MControlFlag::LaidOut);
    try {
        ComputeMinimalSizes();
    } catch (...) {
        window->fFlags.Set(MControlFlag::LaidOut, laidOut);
        throw;
    }
    window->fFlags.Set(MControlFlag::LaidOut, laidOut);
}

bool MControl::CaptureWindowImage(MBitmap& bitmap)
{
    // The wait cursor stays up only while the screenshot is taken; without a system or window the
    // result is false.
    CursorOverride::SetWait();
    MWindowSystem* system = GetWindowSystem();
    const bool taken = system && fWindow && system->GetScreenShot(fWindow, bitmap);
    CursorOverride::SetNone();
    return taken;
}

void MControl::SetOwnerWindow(MControl* owner)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    // An owner is reduced to its window, and a null owner clears the link.
    MControl* newOwner = owner ? owner->fWindow : nullptr;
    if (newOwner == fOwnerWindow)
        return;
    // A window missing from its old owner's list is not an error: it still
    // changes owner.
    if (fOwnerWindow) {
        const int32_t index = IndexOfPointer(fOwnerWindow->fOwnedWindows, this);
        if (index >= 0)
            fOwnerWindow->fOwnedWindows.RemovePointerAt(index, false, false);
    }
    fOwnerWindow = newOwner;
    MWindows* windows = MWindows::Get();
    // Only an owner registered in MWindows lists this window; otherwise the link exists without a
    // list entry.
    if (newOwner && windows && IndexOfPointer(windows->GetWindows(), newOwner) >= 0)
        newOwner->fOwnedWindows.Add(this);
    if (newOwner && newOwner->fStyle)
        InheritStyle(newOwner);
    // The platform is told of the change only once a native window exists.
    if (fFlags.Has(MControlFlag::NativeWindowCreated))
        if (MWindowSystem* system = GetWindowSystem())
            system->OwnerChanged(this);
}

void MControl::Show()
{
    if (!IsWindow())
        return;
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    fFlags.Set(MControlFlag::Shown);
    fFlags.Set(MControlFlag::Visible);
    // LaidOut is cleared while syncing with the system window and then restored. A window already
    // laid out is refreshed, while any other window is prepared for its first display.
    const bool laidOut = fFlags.Has(MControlFlag::LaidOut);
    fFlags.Clear(MControlFlag::LaidOut);
    SyncWithSystemWindow(false);
    fFlags.Set(MControlFlag::LaidOut, laidOut);
    if (laidOut)
        Refresh();
    else
        PrepareWindowForDisplay();
    // With nothing focused, focus moves on from the previous control in the tab ring.
    if (!fFocusedControl && fPreviousInTabRing)
        fPreviousInTabRing->FocusNext();
    if (MWindowSystem* system = GetWindowSystem())
        system->Show(this);
    // Owned windows still marked Shown are shown again after their owner.
    for (int32_t i = 0; i < fOwnedWindows.GetCount(); ++i)
        if (fOwnedWindows[i]->HasFlag(MControlFlag::Shown))
            fOwnedWindows[i]->Show();
}

void MControl::CloseWindow()
{
    if (!IsWindow())
        return;
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    fFlags.Clear(MControlFlag::Modal);
    // No result and Ok both count as accepted, so a window closed with Cancel skips saving when
    // SaveStateOnlyWhenAccepted is set.
    const bool accepted = fModalResult == MModalValue::None || fModalResult == MModalValue::Ok;
    if (fWindow == this && fFlags.Has(MControlFlag::AutoSaveState) &&
        (!fFlags.Has(MControlFlag::SaveStateOnlyWhenAccepted) || accepted))
        SaveStateFile();
    // State is saved before owned windows close and before the platform window closes.
    for (int32_t i = 0; i < fOwnedWindows.GetCount(); ++i)
        fOwnedWindows[i]->CloseWindow();
    ReleaseCapture();
    if (MWindowSystem* system = GetWindowSystem())
        system->Close(this);
    // Visible is cleared before the hidden messages go out.
    fFlags.Clear(MControlFlag::Visible);
    NotifyHidden();
}

void MControl::HideWindow()
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    // Owned windows are hidden before their owner but keep their shown mark,
    // so that showing the owner again brings back those that were open.
    for (int32_t i = 0; i < fOwnedWindows.GetCount(); ++i)
        fOwnedWindows[i]->CloseWindow();
    // Owned windows are closed even when this window is already hidden.
    if (!IsVisible())
        return;
    CloseWindow();
    // Shown is cleared only here, not in CloseWindow, so a plain close keeps the mark.
    fFlags.Clear(MControlFlag::Shown);
    if (fOwnerWindow)
        fOwnerWindow->BringToFront();
    PostOnClose();
}

void MControl::CloseOwnedWindow()
{
    // Owned windows are handled first, depth first.
    for (int32_t i = 0; i < fOwnedWindows.GetCount(); ++i)
        fOwnedWindows[i]->CloseOwnedWindow();
    // Hidden, an editor would leave a black hole in the host's window that
    // takes no click until the host opens it again.
    if (fFlags.Has(MControlFlag::Embedded))
        return;
    // A modal run ends with Cancel; any other window is hidden.
    if (IsRunningModally())
        Close(MModalValue::Cancel);
    else
        HideWindow();
}

bool MControl::CloseWindowsAbove()
{
    // True when at least one visible owned window was asked to close, even one that stays because
    // it is embedded.
    bool closed = false;
    for (int32_t i = 0; i < fOwnedWindows.GetCount(); ++i)
        if (fOwnedWindows[i]->IsVisible()) {
            fOwnedWindows[i]->CloseOwnedWindow();
            closed = true;
        }
    return closed;
}

void MControl::BringToFront()
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    MWindowSystem* system = GetWindowSystem();
    if (!system || !fWindow || !fWindow->IsWindow())
        return;
    // Unless the window accepts a drop right now, the modal window blocking it is raised instead
    // of the window itself.
    MControl* blocking = fWindow->AcceptsDropNow() ? nullptr : fWindow->GetBlockingModalWindow();
    system->BringToFront(blocking ? blocking : fWindow);
}

// The start both modal operations share: the owner, the modal flags, then
// the window shown in front.
void MControl::BeginModalRun(MControl* owner, bool nonBlocking)
{
    // CloseWhenDeactivated is held back while showing and raising, so that activation changes
    // during those steps cannot close the window; it is set again afterwards.
    const bool closeWhenDeactivated = fFlags.Has(MControlFlag::CloseWhenDeactivated);
    {
        MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
        // The KeepOwner value leaves the current owner unchanged.
        if (owner != KeepOwner())
            SetOwnerWindow(owner);
        fFlags.Set(MControlFlag::Modal);
        fFlags.Set(MControlFlag::NonBlocking, nonBlocking);
        fFlags.Clear(MControlFlag::CloseWhenDeactivated);
        // The result is reset so that the first Close of this run sets it.
        fModalResult = MModalValue::None;
    }
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    Show();
    BringToFront();
    if (closeWhenDeactivated)
        fFlags.Set(MControlFlag::CloseWhenDeactivated);
}

int32_t MControl::ShowModal(MControl* owner)
{
    // Without a platform window the run does not start and the result is Cancel.
    if (!IsWindow())
        return MModalValue::Cancel;
    BeginModalRun(owner, false);
    if (MWindowSystem* system = GetWindowSystem())
        system->RunModal(this); // no window lock held: handlers run meanwhile
    {
        MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
        // Modal and Shown are cleared before closing, so the window does not come back when its
        // owner is shown again.
        fFlags.Clear(MControlFlag::Modal);
        fFlags.Clear(MControlFlag::Shown);
    }
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    CloseWindow();
    if (fOwnerWindow) {
        // The owner's own result is reset before it is raised again.
        fOwnerWindow->fModalResult = MModalValue::None;
        fOwnerWindow->BringToFront();
    }
    // This is the value recorded by Close; it stays None when no Close happened during the run.
    return fModalResult;
}

void MControl::ShowModalNonBlocking(MControl* owner) { BeginModalRun(owner, true); }

void MControl::Close(int32_t result)
{
    if (!IsWindow())
        return;
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    // Outside a modal run, Close only hides the window and its result is dropped.
    if (!IsRunningModally()) {
        HideWindow();
        return;
    }
    if (fModalResult == MModalValue::None)
        fModalResult = result; // the first result of a run wins
    // A non-blocking run has no platform loop to end, so it is finished here by clearing Modal and
    // hiding; a blocking run is ended through the system with the given result.
    if (fFlags.Has(MControlFlag::NonBlocking)) {
        fFlags.Clear(MControlFlag::Modal);
        HideWindow();
    } else if (MWindowSystem* system = GetWindowSystem()) {
        system->EndModal(this, result);
    }
}

bool MControl::QueryClose()
{
    if (!fFlags.Has(MControlFlag::ConfirmClose))
        return true;
    const MString question =
        MTranslate(MGetTranslationDictionary(), "Are you sure you want to close the application?", MString());
    // The close proceeds only when the user confirms the translated question.
    return AskQuestion(MContent::FromText(question), this, true, MString());
}

void MControl::CloseIfAllowed()
{
    if (QueryClose())
        CloseOwnedWindow();
}

void MControl::FlushMessagesOfThisWindow()
{
    MWindows* windows = MWindows::Get();
    // The previous flushing window is saved and put back afterwards, so nested flushes restore the
    // outer one.
    MControl* saved = windows ? windows->GetFlushingWindow() : nullptr;
    if (windows)
        windows->SetFlushingWindow(this);
    MEntryPoint("MControl::FlushMessagesOfThisWindow", [this] {
        MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
        if (fWindow && fWindow->IsWindow())
            if (MWindowSystem* system = GetWindowSystem())
                system->ProcessEvents(fWindow);
    });
    if (windows)
        windows->SetFlushingWindow(saved);
}

void MControl::ShowPopup()
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    // A popup is a non-blocking modal run that keeps its owner, raised and painted at once.
    ShowModalNonBlocking(KeepOwner());
    BringToFront();
    PaintNow();
}

// --- Commands ---------------------------------------------------------------------------

// Maximize and restore: only a resizable window with a platform window;
// a drag in progress ends without a final resize.
void MControl::ChangeMaximized(bool maximize)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    MWindowSystem* system = GetWindowSystem();
    // The command is ignored unless the control is a window with a native window that can be
    // resized in at least one direction.
    if (!IsWindow() || !system || !fFlags.Has(MControlFlag::NativeWindowCreated) ||
        !(fFlags.Has(MControlFlag::ResizableHorizontally) || fFlags.Has(MControlFlag::ResizableVertically)))
        return;
    // Capture is released and the drag state cleared, so a move or resize in progress stops
    // without a last step.
    system->SetCapture(this, false);
    if (maximize)
        system->Maximize(this);
    else
        system->Restore(this);
    fResizeEdges = 0;
    fFlags.Clear(MControlFlag::Moving);
}

void MControl::ToggleMaximize()
{
    if (IsMaximized())
        Restore();
    else
        Maximize();
}

void MControl::Minimize()
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    MWindowSystem* system = GetWindowSystem();
    MControl* window = fWindow;
    if (!system || !window || !window->HasFlag(MControlFlag::NativeWindowCreated))
        return;
    // An embedded editor and the modal dialogs above it stay.
    for (MControl* w = window; w; w = w->IsRunningModally() ? w->fOwnerWindow : nullptr)
        if (w->HasFlag(MControlFlag::Embedded))
            return;
    // Every window on that chain is minimized: a modal dialog over a main window takes the main
    // window with it.
    for (MControl* w = window; w;) {
        system->SetCapture(w, false);
        system->Minimize(w);
        w = w->IsRunningModally() ? w->fOwnerWindow : nullptr;
    }
    window->fResizeEdges = 0;
    window->fFlags.Clear(MControlFlag::Moving);
}

bool MControl::TrackWindowDrag(MVector2DT<int> point)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    MWindowSystem* system = GetWindowSystem();
    if (!system)
        return false;
    if (fFlags.Has(MControlFlag::Moving)) {
        // The window moves by the pointer's offset from fDragPoint: with the pointer at (30,5),
        // fDragPoint at (10,5) and the position at (100,100), it goes to (120,100).
        MoveWindowTo(point - fDragPoint + fPosition);
        return true;
    }
    if (fResizeEdges == 0)
        return false;
    // Without live resizing, the outline is erased at the old rectangle and drawn at the new one.
    // With live resizing, an embedded window only changes size, while others get full bounds.
    const bool live = system->GetKind() & MWindowSystem::kLiveResize;
    if (!live)
        system->ShowResizeOutline(this, {fDragPoint.x, fDragPoint.y, fDragSize.x, fDragSize.y}, false);
    ComputeDragRect(point);
    if (!live) {
        system->ShowResizeOutline(this, {fDragPoint.x, fDragPoint.y, fDragSize.x, fDragSize.y}, true);
    } else if (fFlags.Has(MControlFlag::Embedded)) {
        SetSize(fDragSize);
    } else {
        SetBounds({fDragPoint.x, fDragPoint.y, fDragPoint.x + fDragSize.x - 1, fDragPoint.y + fDragSize.y - 1});
    }
    return true;
}

bool MControl::EndWindowDrag(MVector2DT<int> point)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    // Ending a move clears both Moving and Dragging and releases the capture.
    if (fFlags.Has(MControlFlag::Moving)) {
        fFlags.Clear(MControlFlag::Moving);
        fFlags.Clear(MControlFlag::Dragging);
        ReleaseCapture();
        return true;
    }
    if (fResizeEdges == 0)
        return false;
    MWindowSystem* system = GetWindowSystem();
    // The last outline is erased before the final rectangle is computed, applied and painted at
    // once.
    if (system && !(system->GetKind() & MWindowSystem::kLiveResize))
        system->ShowResizeOutline(this, {fDragPoint.x, fDragPoint.y, fDragSize.x, fDragSize.y}, false);
    ComputeDragRect(point);
    if (fFlags.Has(MControlFlag::Embedded))
        SetSize(fDragSize);
    else
        SetBounds({fDragPoint.x, fDragPoint.y, fDragPoint.x + fDragSize.x - 1, fDragPoint.y + fDragSize.y - 1});
    Invalidate();
    PaintNow();
    // The resize state is cleared only after the final bounds are applied.
    fResizeEdges = 0;
    fFlags.Clear(MControlFlag::Dragging);
    ReleaseCapture();
    return true;
}
