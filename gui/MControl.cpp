/*
 * Implements the base control's life cycle, tree upkeep, attachments and property setters. A
 * control made under a parent shares that parent's window, so it also shares the window's lock,
 * style and renderer. InitAsWindow or CreateEditorWindow turns a root into a window: first the
 * lock, then the window manager's list and the platform window. Most setters take the window lock
 * in write mode, then call NoteSizeMayChange so the next relayout measures again. Repainting
 * through Refresh, Invalidate or the parent happens only after the window has the LaidOut flag.
 * The destructor unlinks the control from every structure before its lock, renderer and
 * attachments are freed.
 */
#include "gui/MControl.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <new>

#include "core/MException.h"
#include "core/MSynchronizationObject.h"
#include "core/MTagSet.h"
#include "gui/MCaptionButton.h"
#include "gui/MLayout.h"
#include "gui/MRenderer.h"
#include "gui/MStyle.h"
#include "gui/MWindowSystem.h"
#include "gui/MWindows.h"

namespace {

// Numbers for unnamed controls; fetch_add gives each constructor its own value, counting from 0,
// and only the number is stored until the id is read.
std::atomic<int32_t> gNextControlNumber{0};

// The flags a new control starts with set; any flag not listed here, such as IsWindow, Modal or
// Collapsed, starts cleared.
constexpr MControlFlag kDefaultOnFlags[] = {
    MControlFlag::Open,
    MControlFlag::PressDisplay,
    MControlFlag::Visible,
    MControlFlag::HelpKeys,
    MControlFlag::Enabled,
    MControlFlag::TabStop,
    MControlFlag::CloseOnEscape,
    MControlFlag::ResizableHorizontally,
    MControlFlag::ResizableVertically,
    MControlFlag::Movable,
    MControlFlag::CaptionDrag,
    MControlFlag::AutoDetectMinimalSize,
    MControlFlag::StyleSize,
    MControlFlag::AdaptSize,
    MControlFlag::MoveToScreenCenter,
    MControlFlag::AutoSaveState,
    MControlFlag::SaveWindowPosition,
    MControlFlag::EnableSaveState,
    MControlFlag::SaveWindowSize,
    MControlFlag::SaveSubControlState,
    MControlFlag::AcceptsInput,
    MControlFlag::DocumentsSubControls,
    MControlFlag::DocumentationWalk,
    MControlFlag::LayoutsCount,
    MControlFlag::FreeChildrenCount,
    MControlFlag::AdaptPassDone,
    MControlFlag::ListSubControlHelp,
    MControlFlag::UpperCase,
};

// Made once: a control starts from these flags in one copy.
constexpr MFlagSet<128> kDefaultFlagSet = [] {
    // The lambda runs at compile time, so every constructor copies one finished set instead of
    // setting each flag again.
    MFlagSet<128> flags;
    for (MControlFlag flag : kDefaultOnFlags)
        flags.Set(flag);
    return flags;
}();

}  // namespace

// The constructor takes no lock. A child takes its parent's window, and through it that window's
// lock and style, and becomes the parent's last child. A root is its own window with a null lock
// until InitAsWindow.
MControl::MControl(MControl* parent, const MString& id)
{
    fFlags = kDefaultFlagSet;
    if (MWindows* windows = MWindows::Get())
        fFlags.Set(MControlFlag::CloseWhenDeactivated, windows->GetCloseWhenDeactivated());
    // An unnamed control keeps the field's initial text until GetId formats the stored number.
    if (id.IsEmpty())
        fPendingIdNumber.store(gNextControlNumber.fetch_add(1), std::memory_order_relaxed);
    else
        fId = id;
    fParent = parent;
    if (parent) {
        fWindow = parent->fWindow;
        parent->fChildren.Add(this);
        parent->NoteSizeMayChange();
    } else {
        fWindow = this;
    }
}

MControl::~MControl()
{
    if (MWindows* windows = MWindows::Get())
        windows->ForgetControl(this);
    // The lock pointer is taken before the guarded block because only a window owns its lock. It
    // is deleted after the block, once the guard at 171 has let it go; a child's lock belongs to
    // its window and stays.
    MERWLock* lock = fWindow == this ? fLock : nullptr;
    // No exception leaves a destructor: a failure is reported instead.
    MEntryPoint("MControl::~MControl", [&] {
        MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
        if (IsWindow()) {
            // A modal one ends its run with cancel (its loop may be on the
            // stack below this), any other is hidden.
            while (fOwnedWindows.GetCount() > 0) {
                MControl* owned = fOwnedWindows[0];
                fOwnedWindows.RemovePointerAt(0, false, false);
                owned->fOwnerWindow = nullptr;
                // A failure leaves no other owned window pointing here.
                MEntryPoint("MControl::~MControl", [owned] { owned->CloseOwnedWindow(); });
            }
        }
        delete fCaptionContent;
        fCaptionContent = nullptr;
        // The window system is read while IsWindow still holds; the flag is cleared at 203, but
        // DestroyWindow at 211 still needs it.
        MWindowSystem* system = IsWindow() ? GetWindowSystem() : nullptr;
        if (system && system->IsVisible(this))
            system->Close(this);
        if (fOwningLayout)
            fOwningLayout->RemoveControl(this);
        fLayouts.ClearPointerArray(false, true);
        fClientControl = nullptr;
        ForgetStyleAndRenderer();
        fCaptionButtons.ClearPointerArray(false, true);
        // Each child's destructor removes itself from this list (199), so the count drops by one
        // each round and the loop ends when the list is empty. The child takes the same window
        // lock, which nested holds allow.
        while (fChildren.GetCount() > 0)
            delete fChildren[fChildren.GetCount() - 1];
        // The parent must not keep a client control or child pointer to this control, and its
        // minimal size may shrink.
        if (fParent) {
            if (fParent->fClientControl == this)
                fParent->fClientControl = nullptr;
            fParent->fChildren.RemovePointerAt(IndexOfPointer(fParent->fChildren, this), false, false);
            fParent->NoteSizeMayChange();
        }
        if (IsWindow()) {
            fFlags.Clear(MControlFlag::IsWindow);
            if (MWindows* windows = MWindows::Get())
                windows->RemoveWindow(this);
            if (fOwnerWindow) {
                const int32_t index = IndexOfPointer(fOwnerWindow->fOwnedWindows, this);
                if (index >= 0)
                    fOwnerWindow->fOwnedWindows.RemovePointerAt(index, false, false);
            }
            if (system)
                system->DestroyWindow(this);
        }
    });
    // The field is cleared before the lock is deleted. The renderer comes after the guarded block
    // because ForgetStyleAndRenderer still called into it.
    fLock = nullptr;
    delete lock;
    delete fRenderer;
    // Last: an owned attachment's destructor may still ask the control.
    delete fAttachments;
    fAttachments = nullptr;
}

// Null for a control whose root never became a window; the guards in this file then run unlocked.
MERWLock* MControl::GetLock() const { return fWindow ? fWindow->fLock : nullptr; }

MWindowSystem* MControl::GetWindowSystem() const
{
    MWindows* windows = MWindows::Get();
    return windows ? windows->GetWindowSystem() : nullptr;
}

MStyle* MControl::GetStyle() const
{
    if (fWindow && fWindow->fStyle)
        return fWindow->fStyle;
    MWindows* windows = MWindows::Get();
    return windows ? windows->GetDefaultStyle() : nullptr;
}

// The parent check comes first: only a root can hold a window lock. The lock must exist before the
// guard below. The owner counts only when the owner control's window really is a window; its style
// is then inherited. Caption type 0 becomes 3. The owner field is cleared before SetOwnerWindow,
// so the new window starts from no owner.
void MControl::InitAsWindow(MControl* owner, const MString& caption, int32_t kind, MVector2DT<int> position,
                            MVector2DT<int> size, bool embedded)
{
    if (fParent)
        throw MException(MString(), "A control with a parent cannot become a window.", MException::kGeneral);
    if (!fLock)
        fLock = new MERWLock;
    MSynchronizationGuard guard(fLock, MERWLock::kWrite);
    MControl* ownerWindow = owner && owner->fWindow && owner->fWindow->IsWindow() ? owner->fWindow : nullptr;
    if (ownerWindow && ownerWindow->fStyle)
        SetStyle(ownerWindow->fStyle);
    SetWindowFlags(embedded);
    if (fCaptionType == 0)
        fCaptionType = 3;
    fCaption = caption;
    fPosition = position;
    MStyle* style = GetStyle();
    fSize = {std::max(1, style ? style->ScaleX(size.x) : size.x), std::max(1, style ? style->ScaleY(size.y) : size.y)};
    if (MWindows* windows = MWindows::Get())
        windows->AddWindow(this);
    fOwnerWindow = nullptr;
    SetOwnerWindow(ownerWindow);
    CreatePlatformWindow(kind, {std::max(16, fSize.x), std::max(16, fSize.y)}, embedded);
}

// Unlike InitAsWindow, no owner, caption or scaling is applied: the control's own size is raised
// to at least 16 per axis. Nothing happens once a platform window exists. Here the manager's list
// is joined after the platform window, not before.
void MControl::CreateEditorWindow(int32_t kind, bool embedded)
{
    if (fParent)
        throw MException(MString(), "A control with a parent cannot become a window.", MException::kGeneral);
    if (!fLock)
        fLock = new MERWLock;
    MSynchronizationGuard guard(fLock, MERWLock::kWrite);
    if (fFlags.Has(MControlFlag::NativeWindowCreated))
        return;
    SetWindowFlags(embedded);
    fSize = {std::max(16, fSize.x), std::max(16, fSize.y)};
    CreatePlatformWindow(kind, fSize, embedded);
    if (MWindows* windows = MWindows::Get())
        windows->AddWindow(this);
}

// The flags every window starts with, and its control type.
void MControl::SetWindowFlags(bool embedded)
{
    fFlags.Set(MControlFlag::IsWindow);
    fFlags.Set(MControlFlag::Movable);
    // A window is never in its own tab order, and a new window is not yet in a modal run.
    fFlags.Clear(MControlFlag::TabStop);
    fFlags.Clear(MControlFlag::Modal);
    fFlags.Set(MControlFlag::ResizableHorizontally);
    fFlags.Set(MControlFlag::ResizableVertically);
    fFlags.Set(MControlFlag::Embedded, embedded);
    if (fControlType != 0 && fControlType != 20) // "empty", "menu"
        fControlType = 2;                        // "window"
}

// The platform window (never smaller than 16 pixels either way) and the
// default renderer.
void MControl::CreatePlatformWindow(int32_t kind, MVector2DT<int> size, bool embedded)
{
    // Without a window system no platform window is made. The renderer and the NativeWindowCreated
    // flag are still set, so CreateEditorWindow will not try again.
    if (MWindowSystem* system = GetWindowSystem())
        system->CreateWindow(this, fCaption, kind, fPosition, {std::max(16, size.x), std::max(16, size.y)}, embedded);
    if (!fRenderer)
        SetRenderer(new MRenderer_MBitmap);
    fFlags.Set(MControlFlag::NativeWindowCreated);
}

// --- The tree ------------------------------------------------------------------

void MControl::SetId(const MString& id)
{
    // Cancelling the pending number stops a later GetId from replacing the given id with it.
    fPendingIdNumber.store(-1, std::memory_order_relaxed);
    fId = id;
}

const MString& MControl::GetId() const
{
    // The acquire load pairs with the release store in FormatPendingId: a reader that sees -1 also
    // sees the finished text.
    if (fPendingIdNumber.load(std::memory_order_acquire) >= 0)
        FormatPendingId();
    return fId;
}

// Only the first read of an unnamed control's id comes here; readers on
// two threads must not both write the text.
void MControl::FormatPendingId() const
{
    // One mutex serves all controls. The number is read again under it, so a second thread that
    // waited finds -1 and leaves the text alone.
    static std::mutex formatting;
    std::lock_guard<std::mutex> guard(formatting);
    const int32_t number = fPendingIdNumber.load(std::memory_order_relaxed);
    if (number < 0)
        return;
    fId = MString::FromInteger(number);
    fPendingIdNumber.store(-1, std::memory_order_release);
}

// Walks from this control up to the root and puts each id in front. With ids "main", "panel" and
// "ok" and a length of 3, the path grows "ok", then "pan_ok", then "mai_pan_ok".
MString MControl::GetIdPath(int32_t maximalLength)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    MString path;
    for (const MControl* control = this; control; control = control->fParent) {
        const MString& id = control->GetId();
        if (id.IsEmpty())
            continue;
        const MString part = id.Mid(0, maximalLength);
        path = path.IsEmpty() ? part : part + "_" + path;
    }
    return path;
}

void MControl::ForgetStyleAndRenderer()
{
    // Cleared first, so ReleaseStyleResources skips this control until the style registers it
    // again.
    fFlags.Clear(MControlFlag::Registered);
    if (MStyle* style = GetStyle())
        style->ReleaseControl(this);
    if (MRenderer* renderer = GetRenderer())
        renderer->OnControlReleased(this);
}

// A firstIndex of 0 or less deletes every child and also drops this control's style and renderer
// registration. A higher index keeps the earlier children and every child flagged Kept. The index
// moves on only past a kept child, because deleting a child removes it from the list. The client
// control and layouts are cleared in both cases.
bool MControl::DeleteChildren(int32_t firstIndex)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    SetClientControl(nullptr);
    fLayouts.ClearPointerArray(false, true);
    if (firstIndex <= 0)
        ForgetStyleAndRenderer();
    bool focusInside = false;
    int32_t index = firstIndex <= 0 ? 0 : firstIndex;
    while (index < fChildren.GetCount()) {
        MControl* child = fChildren[index];
        if (firstIndex > 0 && child->HasFlag(MControlFlag::Kept)) {
            ++index;
            continue;
        }
        // The child's own deletion reports focus held deeper in its subtree.
        if (child->DeleteChildren(0))
            focusInside = true;
        if (child->HasFocus())
            focusInside = true;
        // Capture is released before deletion so no capture pointer is left naming the deleted
        // child.
        if (child->HasCapture())
            child->ReleaseCapture();
        delete child;
    }
    ResetLinks(focusInside);
    return focusInside;
}

// Clears every link from this control into its tree, including the tab ring, so BuildTabRing must
// run again. The window's focus is dropped only when it was inside.
void MControl::ResetLinks(bool focusWasInside)
{
    if (focusWasInside && fWindow)
        fWindow->fFocusedControl = nullptr;
    fNextInTabRing = fPreviousInTabRing = nullptr;
    fFocusPathChild = fHoverChild = fCaptureChild = nullptr;
    fMessageHooks.Clear(true, true);
}

// Moving a subtree to another window also moves it under that window's lock and style.
void MControl::SetWindowRecursive(MControl* window)
{
    fWindow = window;
    for (MControl* child : fChildren)
        child->SetWindowRecursive(window);
}

namespace {
// Depth first, stopping at the first hit; the control passed in is not tested itself, only its
// descendants.
bool TreeAcceptsFiles(const MControl* control)
{
    for (int32_t i = 0; i < control->GetChildCount(); ++i) {
        const MControl* child = control->GetChild(i);
        if (child->HasFlag(MControlFlag::AcceptsFiles) || TreeAcceptsFiles(child))
            return true;
    }
    return false;
}
}  // namespace

// Both windows' locks are held for writing. The target's own children are deleted first. Each
// moved child leaves this control's style registration while its window pointer still names the
// old window. The client control and the layouts move along with the children.
void MControl::ReparentChildren(MControl* target, bool keep)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    MSynchronizationGuard targetGuard(target->GetLock(), MERWLock::kWrite);
    NoteAllSizesMayChange();
    target->DeleteChildren(0);
    MStyle* style = GetStyle();
    for (MControl* child : fChildren) {
        if (style)
            style->ReleaseControl(child);
        child->fParent = target;
        child->SetWindowRecursive(target->fWindow);
    }
    for (MControl* child : fChildren)
        target->fChildren.Add(child);
    fChildren.Clear(true, true);
    target->fClientControl = fClientControl;
    fClientControl = nullptr;
    target->fLayouts.MoveAllFrom(fLayouts);
    ResetLinks(true);
    target->ResetLinks(true);
    // When both controls share one window, that window is handled twice. keep false re-measures
    // everything and refreshes; keep true only recomputes the size. AcceptsFiles is then derived
    // again from each tree.
    for (MControl* window : {fWindow, target->fWindow}) {
        if (!keep) {
            window->fFlags.Clear(MControlFlag::MinimalSizesValid);
            window->Refresh();
        } else {
            window->RecomputeSize();
        }
        window->fFlags.Set(MControlFlag::AcceptsFiles, TreeAcceptsFiles(window));
    }
}

// The PlacedByLayout flag follows the client role. SetVisible relies on it to refresh the parent
// instead of invalidating a rectangle.
void MControl::SetClientControl(MControl* child)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    if (fClientControl)
        fClientControl->fFlags.Clear(MControlFlag::PlacedByLayout);
    fClientControl = child;
    if (child)
        child->fFlags.Set(MControlFlag::PlacedByLayout);
    NoteSizeMayChange();
}

// Links every control of the subtree, visible or not, into a circular ring in pre-order. With A
// holding B (which holds C) and D, the ring runs A, B, C, D, then back to A. A control without
// children links to itself.
void MControl::BuildTabRing()
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    MControl* previous = nullptr;
    // Pre-order: a control before its children, children in list order.
    auto visit = [&previous](auto& self, MControl* control) -> void {
        if (previous) {
            previous->fNextInTabRing = control;
            control->fPreviousInTabRing = previous;
        }
        previous = control;
        for (MControl* child : control->fChildren)
            self(self, child);
    };
    visit(visit, this);
    // previous is now the last control visited; these two lines close the ring.
    fPreviousInTabRing = previous;
    previous->fNextInTabRing = this;
}

void MControl::AddCaptionButton(MCaptionButton* button)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    // The list takes ownership before the button learns its owner.
    fCaptionButtons.Add(std::unique_ptr<MCaptionButton>(button));
    button->SetOwnerControl(this);
}

// The index is clamped: -3 becomes 0, and 10 with two buttons becomes 2. The unique_ptr deletes
// the button if InsertAt throws and lets go once the list holds it.
void MControl::InsertCaptionButton(int32_t index, MCaptionButton* button)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    std::unique_ptr<MCaptionButton> owned(button);
    const int32_t count = fCaptionButtons.GetCount();
    fCaptionButtons.InsertAt(index < 0 ? 0 : index > count ? count : index, button);
    owned.release();
    button->SetOwnerControl(this);
}

void MControl::ClearCaptionButtons()
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    fCaptionButtons.ClearPointerArray(false, true);
}

bool MControl::HasFocus()
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    return fWindow && fWindow->fFocusedControl == this;
}

// True only at the end of the capture chain: the parent points here and this control points at no
// child.
bool MControl::HasCapture()
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    return fParent && fParent->fCaptureChild == this && !fCaptureChild;
}

// Clears the capture pointer of this control and of every ancestor. The root then gives up the
// platform capture if it is a window.
void MControl::ReleaseCapture()
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    fCaptureChild = nullptr;
    MControl* control = this;
    for (; control->fParent; control = control->fParent)
        control->fParent->fCaptureChild = nullptr;
    if (control->IsWindow())
        if (MWindowSystem* system = GetWindowSystem())
            system->SetCapture(control, false);
}

// --- Attachments ---------------------------------------------------------------

// A tag is in one item at most, so a plain scan finds it: hiding and painting
// ask every control, most of them for a tag they lack.
MObject* MControl::GetAttachment(uint32_t tag) const
{
    return fAttachments ? fAttachments->GetAttached(tag) : nullptr;
}

// Made on first write. The nothrow allocation turns a failure into MThrowOutOfMemory.
MTagSet<16>& MControl::AttachmentsForWriting()
{
    if (!fAttachments) {
        fAttachments = new (std::nothrow) MTagSet<16>;
        if (!fAttachments)
            MThrowOutOfMemory();
    }
    return *fAttachments;
}

bool MControl::SetAttachment(uint32_t tag, MObject* object, bool owned)
{
    // Until the set exists, an owned object belongs to this guard, so a throw while making the set
    // deletes it. An object that is not owned is never touched.
    std::unique_ptr<MObject> guard(owned ? object : nullptr);
    MTagSet<16>& attachments = AttachmentsForWriting();
    guard.release();
    return attachments.Attach(tag, object, owned);
}

void MControl::RemoveAttachment(uint32_t tag)
{
    if (fAttachments)
        fAttachments->Detach(tag);
}

bool MControl::SetAttachmentValue(uint32_t tag, int64_t value)
{
    return AttachmentsForWriting().AttachValue(tag, value);
}

int64_t MControl::GetAttachmentValue(uint32_t tag, int64_t missing) const
{
    return fAttachments ? fAttachments->GetAttachedValue(tag, missing) : missing;
}

// --- Properties ------------------------------------------------------------------

void MControl::SetVisible(bool visible)
{
    // Most calls (scroll bars, tabs, refreshes) change nothing: they leave
    // before the lock, and a change is tested again under it.
    if (IsVisible() == visible)
        return;
    // The test is repeated under the lock because another thread may have changed the flag after
    // the unlocked test.
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    if (IsVisible() == visible)
        return;
    // Read before the flag changes: only a subtree that was on screen gets hidden notices.
    const bool wasShown = IsShown();
    fFlags.Set(MControlFlag::Visible, visible);
    NoteSizeMayChange();
    if (fCompanion)
        fCompanion->SetVisible(visible);
    // A root has no parent, so its own minimal sizes are invalidated instead.
    MControl* parent = fParent ? fParent : this;
    parent->fFlags.Clear(MControlFlag::MinimalSizesValid);
    if (fWindow)
        fWindow->fFlags.Clear(MControlFlag::MinimalSizesValid);
    if (wasShown && !visible) {
        // One walk over the subtree that was on screen: each control gives
        // its paint resources back and hears that it is hidden. A handler
        // may change the children, so they are read by index.
        MRenderer* renderer = GetRenderer();
        auto hide = [renderer](auto& self, MControl* control) -> void {
            if (renderer)
                renderer->OnControlHidden(control);
            MGUIMessage hidden;
            hidden.kind = kMsgHidden;
            control->SendMessage(hidden);
            for (int32_t i = 0; i < control->fChildren.GetCount(); ++i)
                if (control->fChildren[i]->IsVisible())
                    self(self, control->fChildren[i]);
        };
        hide(hide, this);
    }
    // Before the window's first layout there is nothing on screen to repaint and no focus to move.
    if (!fWindow || !fWindow->HasFlag(MControlFlag::LaidOut))
        return;
    // The focus leaves a hidden control before its area is repainted.
    if (!visible && IsOnFocusPath())
        FocusNext();
    if (!fParent) {
        Invalidate();
        return;
    }
    // A parent that is not shown has nothing to repaint.
    if (!fParent->IsShown())
        return;
    // A layout-placed control changes how its siblings are placed, so the parent is laid out
    // again.
    if (fFlags.Has(MControlFlag::PlacedByLayout)) {
        fParent->Refresh();
        return;
    }
    // Otherwise only the area the control took is repainted, with inclusive corners: at (10, 20)
    // with size 30 by 5, the rectangle is 10, 20, 39, 24.
    const MVector2DT<int> size = GetCurrentSize();
    const MVector2DT<int> at{GetPositionInParentX(), GetPositionInParentY()};
    fParent->InvalidateRect({at.x, at.y, at.x + size.x - 1, at.y + size.y - 1});
}

void MControl::SetEnabled(bool enabled)
{
    // As SetVisible: no lock for a call that changes nothing.
    if (IsEnabled() == enabled)
        return;
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    if (IsEnabled() == enabled)
        return;
    fFlags.Set(MControlFlag::Enabled, enabled);
    NoteSizeMayChange();
    Invalidate();
    if (fCompanion)
        fCompanion->SetEnabled(enabled);
    // Walks up from the focused control. The focus is dropped when it is this control or anything
    // under it.
    if (!enabled && fWindow && fWindow->fFocusedControl) {
        for (MControl* focused = fWindow->fFocusedControl; focused; focused = focused->fParent)
            if (focused == this) {
                fWindow->fFocusedControl = nullptr;
                break;
            }
    }
}

bool MControl::IsCollapsed() const
{
    return fFlags.Has(MControlFlag::Collapsed) ||
           (fFlags.Has(MControlFlag::CollapseWhenClosed) && !fFlags.Has(MControlFlag::Open));
}

// The linked controls get the flag directly, without OnCollapsedChanged or the message. The walk
// ends at a null link or on coming back to this control.
void MControl::SetCollapsed(bool collapsed)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    if (IsCollapsed() == collapsed)
        return;
    fFlags.Set(MControlFlag::Collapsed, collapsed);
    NoteSizeMayChange();
    OnCollapsedChanged();
    MGUIMessage changed;
    changed.kind = kMsgCollapsed;
    SendMessage(changed);
    for (MControl* other = fCollapseLink; other && other != this; other = other->fCollapseLink) {
        other->fFlags.Set(MControlFlag::Collapsed, collapsed);
        other->NoteSizeMayChange();
    }
    if (!fWindow->HasFlag(MControlFlag::LaidOut))
        return;
    // A root re-measures itself and is fitted back onto the screen.
    if (!fParent) {
        fFlags.Clear(MControlFlag::MinimalSizesValid);
        Refresh();
        if (IsWindow())
            FitToScreen();
        return;
    }
    MControl* window = fWindow;
    const MVector2DT<int> before = window->GetCurrentSize();
    // Collapsing gives back only what expanding added. A 200 by 150 control folding to 200 by 20
    // in a 400 by 300 window leaves the window 400 by 170.
    if (collapsed && fFlags.Has(MControlFlag::WindowGrew)) {
        const MVector2DT<int> current = GetSize();
        const MVector2DT<int> folded = fCollapsedSize;
        MVector2DT<int> size = window->fSize;
        size.x -= std::max(0, current.x - folded.x);
        size.y -= std::max(0, current.y - folded.y);
        window->fSize = size;
    }
    window->fFlags.Clear(MControlFlag::MinimalSizesValid);
    window->Refresh();
    // WindowGrew records whether expanding made the window larger, for the next collapse.
    if (!collapsed) {
        const MVector2DT<int> after = window->GetCurrentSize();
        fFlags.Set(MControlFlag::WindowGrew, after.x > before.x || after.y > before.y);
    }
}

void MControl::ResetState()
{
    // These two take their own lock before the guard below. Only visible children are reset.
    SetCollapsed(false);
    SetEnabled(true);
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    fFlags.Set(MControlFlag::Open);
    fFlags.Clear(MControlFlag::AutoSaveState);
    fFlags.Clear(MControlFlag::CloseWhenDeactivated);
    for (MControl* child : fChildren)
        if (child->IsVisible())
            child->ResetState();
}

void MControl::SetCaption(const MString& text, int32_t captionType)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    // The rich caption is dropped even when the text and type are unchanged.
    delete fCaptionContent;
    fCaptionContent = nullptr;
    if (captionType == fCaptionType && text == fCaption)
        return;
    fCaption = text;
    fCaptionType = captionType;
    NoteSizeMayChange();
    if (IsWindow())
        if (MWindowSystem* system = GetWindowSystem())
            system->SetTitle(this);
    Refresh();
}

void MControl::SetCaptionContent(const MContent& content)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    // The copy is finished before the old content is freed, so a throw leaves the old caption in
    // place.
    auto copy = std::make_unique<MContent>(content);
    copy->SetTextLayoutFlags(copy->GetTextLayoutFlags() | MContentData::LayoutSingleLine);
    delete fCaptionContent;
    fCaptionContent = copy.release();
    NoteSizeMayChange();
}

MContent MControl::GetCaptionContent()
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    if (fCaptionContent)
        return *fCaptionContent;
    return MContent::FromText(fCaption);
}

void MControl::SetCaptionType(int32_t type)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    fCaptionType = type;
    NoteSizeMayChange();
    Refresh();
}

void MControl::SetHelpFlags(uint8_t flags)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    if (flags == fHelpFlags)
        return;
    fHelpFlags = flags;
    NoteSizeMayChange();
    Refresh();
}

void MControl::SetHelp(const MString& help)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    fHelp = help;
}

void MControl::SetControlType(int32_t type)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    fControlType = type;
    Invalidate();
}

void MControl::MakeDefault()
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    fFlags.Set(MControlFlag::Default);
    // Font 1 for the default control. It is added to the window's message hooks only once.
    fFont = 1;
    if (fWindow && IndexOfPointer(fWindow->fMessageHooks, this) < 0)
        fWindow->fMessageHooks.Add(this);
}

MFont* MControl::GetFont()
{
    MStyle* style = GetStyle();
    return style ? style->GetFont(fFont, this, GetPaintState()) : nullptr;
}

MColor MControl::GetColor(int32_t colorId)
{
    MStyle* style = GetStyle();
    return style ? style->GetColor(colorId, this, GetPaintState()) : MColor();
}

void MControl::ApplyStyleDefaults()
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    if (MStyle* style = GetStyle()) {
        fSize = style->GetDefaultSize(this);
        fLayoutBorder = style->GetDefaultLayoutBorder(this);
    }
    // The minimal size is reset even without a style, so the next measure sets it.
    fMinimalSize = {0, 0};
}

// The style is stored on the window, so it serves the whole tree. Resources are released from this
// control down before the switch. With a null style, GetStyle falls back to the default.
void MControl::SetStyle(MStyle* style)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    if (style == GetStyle())
        return;
    ReleaseStyleResources();
    fWindow->fStyle = style;
    if (GetStyle())
        RecomputeSize();
}

void MControl::InheritStyle(MControl* other)
{
    // The other control's window's own style; a null one resets this window to the default.
    if (other)
        SetStyle(other->fWindow->fStyle);
}

void MControl::ReleaseStyleResources()
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    if (fFlags.Has(MControlFlag::Registered))
        ForgetStyleAndRenderer();
    for (MControl* child : fChildren)
        child->ReleaseStyleResources();
}

void MControl::Refresh()
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    // Before the first layout nothing is done. A window redoes its full display preparation; a
    // hidden control is skipped.
    if (!fWindow->HasFlag(MControlFlag::LaidOut))
        return;
    if (fWindow == this) {
        PrepareWindowForDisplay();
        return;
    }
    if (!IsVisible())
        return;
    Invalidate();
    UpdatePlacementRecursive();
}

void MControl::Actualise() { Invalidate(); }

void MControl::ExecuteOnChange()
{
    // Handlers run now; MEntryPoint reports a failure instead of letting it leave.
    MEntryPoint<bool>("ExecuteOnChange", [this] { return OnChange.Fire(MOnNotifyParams(nullptr, this)); }, false);
}

// Queued on the global event processor, so handlers run later.
void MControl::PostOnChange() { OnChange.Post(MGetGlobalEventProcessor(), MOnNotifyParams(nullptr, this)); }

void MControl::PostOnClose() { OnClose.Post(MGetGlobalEventProcessor(), MOnNotifyParams(nullptr, this)); }

void MControl::AppendLayout(MLayout* layout)
{
    // Takes no lock; per the header, a layout's constructor calls this.
    fLayouts.Add(std::unique_ptr<MLayout>(layout));
    NoteSizeMayChange();
}

void MControl::DeleteLayouts()
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    fLayouts.ClearPointerArray(false, true);
    NoteSizeMayChange();
}

void MControl::MoveLayoutToFront(MLayout* layout)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    const int32_t index = IndexOfPointer(fLayouts, layout);
    // 0 means it is already first; -1 means this control does not hold it.
    if (index <= 0)
        return;
    // The layout is taken out, then the list is rebuilt with it first and the others after it, in
    // their old order.
    fLayouts.RemoveAt(index, true, false);
    NoteSizeMayChange();
    MList<MLayout> reordered;
    reordered.Add(std::unique_ptr<MLayout>(layout));
    reordered.MoveAllFrom(fLayouts);
    fLayouts = std::move(reordered);
}

void MControl::SetSpans(int32_t columns, int32_t rows)
{
    // Columns take the low 16 bits and rows the high 16. Columns 2 and rows 3 give 0x00030002. The
    // getters read each half as signed, so -1 survives the round trip.
    fLayoutData = static_cast<int32_t>((static_cast<uint32_t>(rows & 0xFFFF) << 16) | (columns & 0xFFFF));
    NoteSizeMayChange();
}
