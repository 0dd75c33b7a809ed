// Message routing and focus: a mouse message goes down the tree to the
// control under the pointer (or along the capture chain), a key message down
// the focus path; on its way it passes the style's hook, the parent's first
// look, the control's own handling, and on the way back up the window's hooks.

#include "core/MArray.h"
#include "core/MException.h"
#include "core/MSynchronizationObject.h"
#include "gui/MControl.h"
#include "gui/MStyle.h"
#include "gui/MWindowSystem.h"
#include "gui/MWindows.h"

namespace {

// Relies on every press kind being numbered at or below kMsgMiddleDown, so one comparison covers
// left, right and middle presses.
bool IsPress(uint32_t kind) { return kind <= kMsgMiddleDown; }

bool DragInProgress()
{
    MWindows* windows = MWindows::Get();
    return windows && windows->GetDragSource();
}

// Mouse input needs two things: the control and its ancestors must be enabled and open (see
// IsEnabledInTree), and AcceptsInput must be set on the control itself.
bool TakesMouseInput(const MControl& control)
{
    return control.IsEnabledInTree() && control.HasFlag(MControlFlag::AcceptsInput);
}

// Whether a mouse message at the window point is for the control's subtree:
// the control takes input, or it is switched off and the point lies on a
// child that stays live while it is (its caption bar).
bool TakesMouseInputAt(const MControl& control, MVector2DT<int> windowPoint)
{
    if (TakesMouseInput(control))
        return true;
    // The child is looked up in control coordinates, but the recursion passes the window point on,
    // because each level subtracts its own origin. Example: a switched-off panel whose caption bar
    // child has InputWhileParentClosed and takes input yields true for a point on that bar and
    // false elsewhere.
    const MControl* child = control.GetVisibleChildAt(windowPoint - control.GetOrigin());
    return child && child->HasFlag(MControlFlag::InputWhileParentClosed) && TakesMouseInputAt(*child, windowPoint);
}

}  // namespace

uint8_t MControl::GetKeyModifiers()
{
    MWindowSystem* system = GetWindowSystem();
    // Returns 0 until the window's native window exists, so the system is never asked for
    // modifiers of a window it has not created.
    return system && fWindow && fWindow->HasFlag(MControlFlag::NativeWindowCreated) ? system->GetModifierKeys() : 0;
}

// Hooks added here are asked, in order, by the window's FinishMessage before its own
// ProcessWindowMessage, and the first nonzero answer stops the rest.
void MControl::RegisterWindowHook()
{
    if (fWindow)
        fWindow->fMessageHooks.Add(this);
}

int32_t MControl::ForwardMessage(MControl* from, MControl* to, MGUIMessage& message)
{
    if (message.IsMouse()) {
        MWindowSystem* system = from->GetWindowSystem();
        const MRectT<int> fromFrame = system ? system->GetFrame(from->fWindow) : MRectT<int>{};
        const MRectT<int> toFrame = system ? system->GetFrame(to->fWindow) : MRectT<int>{};
        // Shifts the point by the difference between the two controls' origins and their windows'
        // frames; without a window system the frames count as zero. Example: origins x 10 and 4
        // with frame x1 100 and 300 turn x 50 into 50 + 10 + 100 - 4 - 300 = -144.
        message.x += from->fOrigin.x + fromFrame.x1 - to->fOrigin.x - toFrame.x1;
        message.y += from->fOrigin.y + fromFrame.y1 - to->fOrigin.y - toFrame.y1;
    }
    return to->SendMessage(message);
}

int32_t MControl::SendMessage(MGUIMessage& message)
{
    MStyle* style = GetStyle();
    int32_t result = 0;
    // Non-mouse messages go to the style's hook first, and a nonzero answer ends the routing here.
    if (!message.IsMouse()) {
        result = style ? style->HookMessage(this, message) : 0;
        if (result != 0)
            return result;
        // Relies on the keyboard kinds lying between kMsgKeyDown and kMsgCharacter. ProcessMessage
        // is this control's first look, before the focus-path child gets the message.
        if (message.kind >= kMsgKeyDown && message.kind <= kMsgCharacter) {
            result = ProcessMessage(fFocusPathChild, message);
            if (result != 0)
                return result;
            // While a control is focused, a control with a focus-path child does not deliver the
            // key to itself. Only the end of the path calls DeliverMessage; the others just run
            // FinishMessage as a zero result comes back up.
            if (fWindow && fWindow->fFocusedControl && fFocusPathChild) {
                result = fFocusPathChild->SendMessage(message);
                if (result != 0)
                    return result;
                return FinishMessage(message);
            }
        }
        // Other non-mouse messages are handled by this control alone, and so are keys at the end
        // of the focus path or with nothing focused.
        result = DeliverMessage(message);
        return result != 0 ? result : FinishMessage(message);
    }

    const MVector2DT<int> point{message.x, message.y};
    // The mouse point is in window coordinates, so the child is found relative to this control's
    // origin.
    MControl* target = GetVisibleChildAt(point - fOrigin);
    const bool qualifies = target && TakesMouseInputAt(*target, point);
    // Hover is updated only for kinds numbered up to kMsgWheel. A child that won't take input at
    // the point counts as no hover target.
    if (message.kind <= kMsgWheel)
        UpdateHover(point, qualifies ? target : nullptr);
    result = style ? style->HookMessage(this, message) : 0;
    if (result != 0)
        return result;
    // The parent's capture child is the end of the capture chain: it handles the message itself
    // instead of passing it to the child under the pointer.
    const bool endOfCaptureChain = fParent && fParent->fCaptureChild == this;
    // Switched off, it only hands the message on to its live caption bar.
    const bool passingThrough = fParent && !endOfCaptureChain && !TakesMouseInput(*this);
    // If the first look handles the message, the children and this control's own delivery are
    // skipped. The return value is then FinishMessage's, which may be 0.
    if (!passingThrough && ProcessMessage(qualifies ? target : nullptr, message) != 0)
        return FinishMessage(message);
    // While a capture child is set, it receives every mouse message, whatever lies under the
    // pointer.
    if (fCaptureChild) {
        result = fCaptureChild->SendMessage(message);
        return result != 0 ? result : FinishMessage(message);
    }
    bool passedOn = false;
    // A child's nonzero answer ends the routing at once; a zero answer still lets this control
    // deliver and finish.
    if (qualifies && target->IsShown() && !endOfCaptureChain) {
        result = target->SendMessage(message);
        if (result != 0)
            return result;
        passedOn = true;
    }
    // Decides whether this control's own DeliverMessage runs. A button release reaches only the
    // control whose held flag PreprocessMessage set on the press. A left release during a drag
    // finishes the drop instead.
    bool deliver = true;
    if (passingThrough) {
        deliver = false;
    } else if (message.kind == kMsgLeftUp && DragInProgress()) {
        FinishDragDrop(message);
        deliver = false;
    } else if (message.kind == kMsgLeftUp) {
        deliver = fFlags.Has(MControlFlag::LeftButtonHeld);
    } else if (message.kind == kMsgRightUp) {
        deliver = fFlags.Has(MControlFlag::RightButtonHeld);
    } else if (message.kind == kMsgMiddleUp) {
        deliver = fFlags.Has(MControlFlag::MiddleButtonHeld);
    } else if (message.kind == kMsgMouseMove && DragInProgress()) {
        OnDragOver(MWindows::Get()->GetDragSource(), point - fOrigin);
    }
    result = 0;
    if (deliver) {
        // Held buttons are added to the modifiers so handlers can see which buttons this control
        // is holding.
        message.modifiers |= (fFlags.Has(MControlFlag::LeftButtonHeld) ? kModLeftButton : 0) |
                             (fFlags.Has(MControlFlag::RightButtonHeld) ? kModRightButton : 0) |
                             (fFlags.Has(MControlFlag::MiddleButtonHeld) ? kModMiddleButton : 0);
        result = DeliverMessage(message);
    }
    // When a child got the message, setting the cursor is left to the child's routing.
    if (!passedOn)
        SetCursorAt(point - fOrigin);
    return result != 0 ? result : FinishMessage(message);
}

int32_t MControl::DeliverMessage(MGUIMessage& message)
{
    PreprocessMessage(message);
    const int32_t handled = OnMessage(message);
    // PostprocessMessage returns the result it was given, so the answer is OnMessage's.
    return PostprocessMessage(message, handled) | handled;
}

// Hooks, help and the press rule, on the way back up.
int32_t MControl::FinishMessage(MGUIMessage& message)
{
    // Shortcuts get their second look here (preDispatch false). For a window with the key still
    // unhandled, the registered hooks run next, then ProcessWindowMessage.
    int32_t result = 0;
    if (message.kind == kMsgKeyUp)
        result = OnKeyboardShortcut.HasReleaseEntry(message.key, message.modifiers, false) ? 1 : 0;
    else if (message.kind == kMsgKeyDown)
        result = PostShortcut(message, false);
    if (IsWindow() && result == 0) {
        for (int32_t i = 0; i < fMessageHooks.GetCount() && result == 0; ++i)
            result = fMessageHooks[i]->ProcessWindowMessage(message);
        if (result == 0)
            result = ProcessWindowMessage(message);
    }
    // The help key is F1 or Command+H. Help goes to the deepest control under the message point
    // and does not change the result.
    const bool helpKey = message.key == kKeyF1 || (message.key == 'H' && (message.modifiers & kModCommand));
    if (IsWindow() && fFlags.Has(MControlFlag::HelpKeys) && message.kind == kMsgKeyDown && helpKey) {
        MControl* control = GetDeepestChildAt({message.x, message.y});
        control->ShowHelp(0, control);
    }
    // In a window with CaptionDrag, a press that gets back here is reported handled unless this
    // control has InputWhileParentClosed, so it goes no further up.
    if (!fFlags.Has(MControlFlag::InputWhileParentClosed) && fWindow && fWindow->HasFlag(MControlFlag::CaptionDrag) &&
        IsPress(message.kind))
        result = 1;
    return result;
}

bool MControl::InInnerRect(const MGUIMessage& message) const
{
    // The inner rect is in control coordinates and its bounds are inclusive. Example: origin x 10
    // with inner x1 2 and x2 20 accepts message x from 12 to 30.
    const int32_t x = message.x - fOrigin.x, y = message.y - fOrigin.y;
    return x >= fInnerRect.x1 && x <= fInnerRect.x2 && y >= fInnerRect.y1 && y <= fInnerRect.y2;
}

void MControl::PostClick(MOnClickEvent& event, const MGUIMessage& message)
{
    // Click events are posted to the global event processor, not called, and carry the message
    // point unchanged.
    event.Post(MGetGlobalEventProcessor(), MOnClickParams(nullptr, this, {message.x, message.y}));
}

void MControl::RepaintOnPress()
{
    // Only controls with PressRedraw repaint on press, release, enter and leave, and transparent
    // ones never do.
    if (fFlags.Has(MControlFlag::PressRedraw) && !fFlags.Has(MControlFlag::Transparent))
        Invalidate();
}

void MControl::PreprocessMessage(MGUIMessage& message)
{
    switch (message.kind) {
    case kMsgLeftDown: {
        // A left press changes focus, capture and the held flag under the write lock. OnPress is
        // posted only when the press lands inside the inner rect.
        MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
        SetFocus();
        if (fFlags.Has(MControlFlag::PressEvent) && InInnerRect(message))
            PostClick(OnPress, message);
        if (!fFlags.Has(MControlFlag::NoCaptureOnLeftPress))
            CaptureMouse();
        fFlags.Set(MControlFlag::LeftButtonHeld);
        RepaintOnPress();
        break;
    }
    case kMsgRightDown:
    case kMsgMiddleDown:
        // Right and middle presses always capture, since the NoCaptureOnLeftPress opt-out applies
        // only to the left button, and they take no lock.
        SetFocus();
        CaptureMouse();
        fFlags.Set(message.kind == kMsgRightDown ? MControlFlag::RightButtonHeld : MControlFlag::MiddleButtonHeld);
        RepaintOnPress();
        break;
    case kMsgLeftDoubleClick:
    case kMsgRightDoubleClick:
    case kMsgMiddleDoubleClick: {
        constexpr MControlFlag held[] = {MControlFlag::LeftButtonHeld, MControlFlag::RightButtonHeld,
                                         MControlFlag::MiddleButtonHeld};
        CaptureMouse();
        // The index relies on the three double-click kinds being consecutive in left, right,
        // middle order. A double click captures and marks the button held but does not move focus.
        fFlags.Set(held[message.kind - kMsgLeftDoubleClick]);
        RepaintOnPress();
        break;
    }
    case kMsgMouseEnter:
        RepaintOnPress();
        break;
    case kMsgFocusGained:
    case kMsgFocusLost:
        if (!fFlags.Has(MControlFlag::Transparent))
            Invalidate();
        break;
    case kMsgActivation:
        if (message.active) {
            fFlags.Set(MControlFlag::Active);
            UpdateMouseCursor();
        } else {
            // On deactivation the focused control gets FocusLost straight through OnMessage, which
            // skips the hooks, the routing and PreprocessMessage.
            if (IsWindow() && fFocusedControl) {
                MGUIMessage lost;
                lost.kind = kMsgFocusLost;
                fFocusedControl->OnMessage(lost);
            }
            fFlags.Clear(MControlFlag::Active);
        }
        break;
    default:
        break;
    }
}

int32_t MControl::PostprocessMessage(MGUIMessage& message, int32_t result)
{
    struct Release {
        uint32_t kind;
        MControlFlag held;
        MOnClickEvent MControl::*click;
        MOnClickEvent MControl::*doubleClick;
    };
    static constexpr Release kReleases[] = {
        {kMsgLeftUp, MControlFlag::LeftButtonHeld, &MControl::OnClick, &MControl::OnDoubleClick},
        {kMsgRightUp, MControlFlag::RightButtonHeld, &MControl::OnRightClick, &MControl::OnRightDoubleClick},
        {kMsgMiddleUp, MControlFlag::MiddleButtonHeld, &MControl::OnMiddleClick, &MControl::OnMiddleDoubleClick},
    };
    // Each button is checked in turn. Its release clears the held flag, releases capture and posts
    // the click only inside the inner rect, so releasing outside it cancels the click.
    for (int32_t i = 0; i < 3; ++i) {
        const Release& release = kReleases[i];
        if (message.kind == release.kind) {
            MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
            fFlags.Clear(release.held);
            ReleaseCapture();
            RepaintOnPress();
            if (InInnerRect(message))
                PostClick(this->*release.click, message);
        } else if (message.kind == kMsgLeftDoubleClick + uint32_t(i) && InInnerRect(message)) {
            PostClick(this->*release.doubleClick, message);
        }
    }
    // Leaving clears every held flag, so a later release is not delivered under SendMessage's
    // held-button rule.
    if (message.kind == kMsgMouseLeave) {
        fFlags.Clear(MControlFlag::LeftButtonHeld);
        fFlags.Clear(MControlFlag::RightButtonHeld);
        fFlags.Clear(MControlFlag::MiddleButtonHeld);
        RepaintOnPress();
    }
    return result;
}

int32_t MControl::ProcessMessage(MControl*, MGUIMessage& message)
{
    // A press forgets any unfinished drag but still returns 0, so the press goes on to the
    // children and the control.
    if (IsPress(message.kind)) {
        if (MWindows* windows = MWindows::Get())
            windows->SetDragSource(nullptr); // a drag never finished is forgotten
        return 0;
    }
    // A window that is ending or tracking its own move or resize still lets its OnMessage see the
    // message, then stops all further routing.
    if (IsWindow() && message.kind == kMsgLeftUp && EndWindowDrag({message.x, message.y})) {
        OnMessage(message);
        return 1;
    }
    if (IsWindow() && message.kind == kMsgMouseMove && TrackWindowDrag({message.x, message.y})) {
        OnMessage(message);
        return 1;
    }
    // Key messages get the shortcut's first look here (preDispatch true); FinishMessage gives the
    // second on the way back.
    if (message.kind == kMsgKeyDown) {
        UpdateMouseCursor(); // modifiers may change the cursor
        return PostShortcut(message, true);
    }
    if (message.kind == kMsgKeyUp) {
        UpdateMouseCursor();
        return OnKeyboardShortcut.HasReleaseEntry(message.key, message.modifiers, true) ? 1 : 0;
    }
    return 0;
}

int32_t MControl::PostShortcut(const MGUIMessage& message, bool preDispatch)
{
    MOnKeyboardShortcutParams params;
    params.sender = this;
    params.key = message.key;
    params.modifiers = message.modifiers;
    params.x = message.x;
    params.y = message.y;
    params.preDispatch = preDispatch ? 1 : 0;
    return OnKeyboardShortcut.Call(MGetGlobalEventProcessor(), params) ? 1 : 0;
}

// A left press on a window's frame starts a resize, in its drag area a move.
int32_t MControl::ProcessWindowMessage(MGUIMessage& message)
{
    // Resizing is tried before moving. It applies only when the window is not collapsed, has no
    // background bitmap and is resizable in some direction.
    if (!IsWindow() || message.kind != kMsgLeftDown)
        return 0;
    const MVector2DT<int> point{message.x, message.y};
    const bool resizable =
        fFlags.Has(MControlFlag::ResizableHorizontally) || fFlags.Has(MControlFlag::ResizableVertically);
    if (!IsCollapsed() && !fBackgroundBitmap && resizable) {
        if (const uint8_t edges = GetResizeEdges(point)) {
            ReleaseCaptureChain();
            BeginResize(point, edges);
            return 1;
        }
    }
    if (fFlags.Has(MControlFlag::Movable) && !fFlags.Has(MControlFlag::Embedded)) {
        MStyle* style = GetStyle();
        // With CaptionDrag, a move needs the style to place the point in its drag area, so without
        // a style there is no move. Embedded windows never move.
        if (fFlags.Has(MControlFlag::CaptionDrag) && !(style && style->IsInDragArea(this, point)))
            return 0;
        ReleaseCaptureChain();
        BeginMove(point);
        return 1;
    }
    return 0;
}

int32_t MControl::OnMessage(MGUIMessage& message)
{
    if (message.kind == kMsgKeyDown) {
        MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
        switch (message.key) {
        case kKeyEscape:
            // Escape first cancels a running drag and reports it as not finished, before any
            // window is closed.
            if (MWindows* windows = MWindows::Get(); windows && windows->GetDragSource()) {
                windows->SetDragSource(nullptr);
                OnDragFinished(this, {0, 0}, false);
                return 1;
            }
            if (!fWindow || !fWindow->HasFlag(MControlFlag::CloseOnEscape))
                return 0;
            // The host's child stays: Escape closes our windows above it,
            // and otherwise goes on to the host.
            if (fWindow->HasFlag(MControlFlag::Embedded))
                return fWindow->CloseWindowsAbove() ? 1 : 0;
            // QueryClose can refuse, and Escape then counts as unhandled.
            if (fWindow->QueryClose()) {
                fWindow->CloseOwnedWindow();
                return 1;
            }
            return 0;
        // Left and Up move through the tab ring like Shift+Tab, Right and Down like Tab.
        case kKeyLeft:
        case kKeyUp:
            FocusPrevious();
            return 1;
        case kKeyRight:
        case kKeyDown:
            FocusNext();
            return 1;
        case kKeyTab:
            if (message.modifiers & kModShift)
                FocusPrevious();
            else
                FocusNext();
            return 1;
        default:
            return 0;
        }
    }
    if (message.kind == kMsgKeyUp) {
        // Key releases are consumed for the keys whose press this method handles; the range relies
        // on the arrow keys being numbered from kKeyLeft to kKeyDown. Escape counts only where its
        // press may close a non-embedded window.
        if ((message.key >= kKeyLeft && message.key <= kKeyDown) || message.key == kKeyTab)
            return 1;
        return message.key == kKeyEscape && fWindow && fWindow->HasFlag(MControlFlag::CloseOnEscape) &&
                       !fWindow->HasFlag(MControlFlag::Embedded)
                   ? 1
                   : 0;
    }
    // A modal window with CloseWhenDeactivated closes when it loses activation, except while one
    // of its owned windows is modal and shown.
    if (message.kind == kMsgActivation && !message.active && IsWindow() &&
        fFlags.Has(MControlFlag::CloseWhenDeactivated) && IsRunningModally()) {
        for (MControl* owned : fOwnedWindows)
            if (owned->IsRunningModally() && owned->IsShown())
                return 0;
        CloseOwnedWindow();
    }
    return 0;
}

// --- Focus ----------------------------------------------------------------------

bool MControl::IsEnabledInTree() const
{
    if (!IsEnabled())
        return false;
    // Each step up requires the parent to be open and enabled. The step from an
    // InputWhileParentClosed control to its parent is skipped, but higher ancestors still count.
    // Example: caption bar C in a closed panel P inside window W passes if C and W are enabled and
    // W is open.
    for (const MControl* control = this; control->fParent; control = control->fParent) {
        const MControl* parent = control->fParent;
        // A caption bar stays live while its control is switched off,
        // closed or disabled, so that its "Enable" button can switch it on.
        if (control->fFlags.Has(MControlFlag::InputWhileParentClosed))
            continue;
        if (!parent->fFlags.Has(MControlFlag::Open) || !parent->IsEnabled())
            return false;
    }
    return true;
}

bool MControl::CanTakeFocus()
{
    if (!fFlags.Has(MControlFlag::TabStop) || !IsEnabledInTree() || !fFlags.Has(MControlFlag::AcceptsInput))
        return false;
    // A hidden control can still take focus while its window is not visible, or when there is no
    // window system or window, so focus can be placed before the window shows.
    if (IsShown())
        return true;
    MWindowSystem* system = GetWindowSystem();
    return !(system && fWindow && system->IsVisible(fWindow));
}

void MControl::SetFocus()
{
    MControl* old = nullptr;
    {
        MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
        // A window is brought to the front even when focus does not change.
        if (IsWindow())
            if (MWindowSystem* system = GetWindowSystem())
                system->BringToFront(this);
        // If the control is already focused or cannot take focus, nothing changes and no focus
        // messages are sent.
        if ((fWindow && fWindow->fFocusedControl == this) || !CanTakeFocus())
            return;
        old = fWindow->fFocusedControl;
        fWindow->fFocusedControl = this;
        // Rebuilds the focus path from this control upward: the path ends here, and each ancestor
        // points at the child leading here.
        fFocusPathChild = nullptr;
        for (MControl* control = this; control->fParent; control = control->fParent)
            control->fParent->fFocusPathChild = control;
    }
    // Focus messages go out after the guard is released, FocusLost before FocusGained. Both go
    // through SendMessage, so each is routed and preprocessed.
    if (old) {
        MGUIMessage lost;
        lost.kind = kMsgFocusLost;
        old->SendMessage(lost);
    }
    MGUIMessage gained;
    gained.kind = kMsgFocusGained;
    SendMessage(gained);
}

bool MControl::IsOnFocusPath()
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    if (!fWindow || !fWindow->fFocusedControl)
        return false;
    // A control is on the focus path when every ancestor's focus-path child is the link leading to
    // it. A parentless control passes as soon as its window has a focused control.
    for (MControl* control = this; control->fParent; control = control->fParent)
        if (control->fParent->fFocusPathChild != control)
            return false;
    return true;
}

MControl* MControl::GetNextFocusable()
{
    // The tab ring is followed until it comes back to this control, which is returned if nothing
    // else can take focus. A null link ends the search with nullptr.
    for (MControl* control = fNextInTabRing; control; control = control->fNextInTabRing)
        if (control == this || control->CanTakeFocus())
            return control;
    return nullptr;
}

MControl* MControl::GetPreviousFocusable()
{
    for (MControl* control = fPreviousInTabRing; control; control = control->fPreviousInTabRing)
        if (control == this || control->CanTakeFocus())
            return control;
    return nullptr;
}

void MControl::FocusNext()
{
    if (MControl* next = GetNextFocusable())
        next->SetFocus();
}

void MControl::FocusPrevious()
{
    if (MControl* previous = GetPreviousFocusable())
        previous->SetFocus();
}
