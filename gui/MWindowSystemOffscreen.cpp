/*
 * Runs framework windows against an in-memory display instead of a screen. Each control gets a
 * Descriptor attachment that owns its numbered display window, its optional GPU view, its back
 * buffer and the pending invalid area. Almost every call starts with Find and does nothing when
 * the control has no descriptor. Queued display input goes through Deliver, which updates the
 * display's pointer and button state and then calls the MWindowView entry for the event kind.
 * Invalidate only collects a rectangle; Paint, UpdateNow or GetScreenShot turn it into dirty marks
 * and a paint dispatch.
 */
#include "gui/MWindowSystemOffscreen.h"

#include <algorithm>

#include "core/MBuffer.h"
#include "graphics/MBitmap.h"
#include "gui/MControl.h"
#include "gui/MRects.h"
#include "platform/carbon/EventLoop.h"
#include "values/MGUIEnumerations.h"
#include "gui/MWindowBackBuffer.h"
#include "gui/MWindowView.h"
#include "gui/MWindows.h"
#include "core/MArray.h"
#include "core/MException.h"
#include "graphics/MAlphaMask.h"
#include "gui/MStyle.h"
#include "gui/MCursor.h"
#include "gui/MWindowGPUView.h"
#include "gui/MGUIMessage.h"

namespace {

// "W3WD": the window's descriptor in its attachments.
constexpr uint32_t kDescriptorTag = 0x57335744u;
// "W3CD": the native cursor made from a framework cursor, in its tags.
constexpr uint32_t kNativeCursorTag = 0x57334344u;

// Both rectangle types keep inclusive right and bottom edges, so the four edges map across
// unchanged.
OffscreenRect ToOffscreen(const MRectT<int>& rect) { return {rect.x1, rect.y1, rect.x2, rect.y2}; }
MRectT<int> FromOffscreen(const OffscreenRect& rect) { return {rect.left, rect.top, rect.right, rect.bottom}; }

// Converts framework text for the display's titles and alerts; a buffer with no pointer yields an
// empty string rather than a string built from null.
std::string ToUtf8(const MString& text)
{
    const MCHARBuffer bytes = text.ToUTF8(false);
    return std::string(bytes.GetPointer() ? bytes.GetPointer() : "", static_cast<size_t>(bytes.GetCount()));
}

}  // namespace

// The native cursor of a framework cursor: its picture and hot spot as the
// display would take them, made once per cursor and dying with it.
class OffscreenNativeCursor : public MObject {
public:
    OffscreenNativeCursor(const MBitmap& picture, MVector2DT<int> hotSpot) : fHotSpot(hotSpot) { fPicture = picture; }
    MBitmap fPicture;
    MVector2DT<int> fHotSpot;
};

// Per-window state hung on the control under kDescriptorTag. Its destructor removes the numbered
// window from the display, and the shared pointer keeps the display alive for that call even after
// the system is gone.
class MWindowSystemOffscreen::Descriptor : public MObject {
public:
    Descriptor(std::shared_ptr<OffscreenDisplay> display, int32_t number) : fDisplay(std::move(display)), fNumber(number)
    {
    }
    ~Descriptor() override { fDisplay->DestroyWindow(fNumber); }

    std::shared_ptr<OffscreenDisplay> fDisplay;
    int32_t fNumber;
    std::unique_ptr<MWindowGPUView> fGPUView;
    MWindowBackBuffer fBackBuffer;
    MDrawer* fWindowDrawer = nullptr;
    // Starts empty (right left of left) and grows through Invalidate until Paint takes it.
    MRectT<int> fInvalid{0, 0, -1, -1};
    int32_t fInvalidations = 0;
    // The frame saved by Maximize for Restore; it stays empty until the first maximize.
    MRectT<int> fRestoreFrame{0, 0, -1, -1};
    bool fMaximized = false;
    // Set by EndModal and polled by RunModal; fHasModalResult makes the first result of a run the
    // one that is kept.
    int32_t fModalResult = 0;
    bool fHasModalResult = false;
};

MWindowSystemOffscreen::MWindowSystemOffscreen() = default;
MWindowSystemOffscreen::~MWindowSystemOffscreen() = default;

MWindowSystemOffscreen::Descriptor* MWindowSystemOffscreen::Find(MControl* window)
{
    // The descriptor is reached only through the control's attachment, so a control never created
    // here gives null.
    return window ? static_cast<Descriptor*>(window->GetAttachment(kDescriptorTag)) : nullptr;
}

int32_t MWindowSystemOffscreen::GetWindowNumber(MControl* window)
{
    Descriptor* descriptor = Find(window);
    return descriptor ? descriptor->fNumber : 0;
}

MRectT<int> MWindowSystemOffscreen::GetInvalidRect(MControl* window)
{
    Descriptor* descriptor = Find(window);
    return descriptor ? descriptor->fInvalid : MRectT<int>{0, 0, -1, -1};
}

int32_t MWindowSystemOffscreen::GetModalResult(MControl* window)
{
    Descriptor* descriptor = Find(window);
    return descriptor ? descriptor->fModalResult : 0;
}

void MWindowSystemOffscreen::SetMouse(MVector2DT<int> screenPoint, uint8_t state)
{
    fDisplay->SetPointer(screenPoint.x, screenPoint.y);
    fDisplay->SetButtonsAndModifiers(state);
}

OffscreenWindow* MWindowSystemOffscreen::GetRecord(MControl* window)
{
    Descriptor* descriptor = Find(window);
    // Null when the control has no descriptor.
    return descriptor ? fDisplay->Find(descriptor->fNumber) : nullptr;
}

// A linear search of the window manager's windows for the matching display number; null before
// Initialize has supplied the manager.
MControl* MWindowSystemOffscreen::FindWindow(int32_t number)
{
    if (fWindows)
        for (MControl* window : fWindows->GetWindows())
            if (GetWindowNumber(window) == number)
                return window;
    return nullptr;
}

void MWindowSystemOffscreen::SetCapture(MControl* window, bool on)
{
    if (OffscreenWindow* record = GetRecord(window))
        record->captured = on;
}

void MWindowSystemOffscreen::TrackMouse(MControl* window, bool on)
{
    if (OffscreenWindow* record = GetRecord(window))
        record->tracking = on;
}

void MWindowSystemOffscreen::SetWindowShape(MControl* window, const MAlphaMask* outline)
{
    // Only a non-null mask with some width and height counts as a shape; a null mask clears it.
    if (OffscreenWindow* record = GetRecord(window))
        record->hasOutline = outline && outline->GetWidth() > 0 && outline->GetHeight() > 0;
}

void MWindowSystemOffscreen::ShowResizeOutline(MControl* window, const MRectT<int>& rect, bool on)
{
    // Switching off stores a default rectangle instead of keeping the last one.
    if (OffscreenWindow* record = GetRecord(window))
        record->resizeOutline = on ? ToOffscreen(rect) : OffscreenRect{};
}

// Each call appends to the record's cursor history rather than replacing a current cursor, so a
// driver can check the sequence of cursors that was asked for.
void MWindowSystemOffscreen::SetCursor(MControl* window, MCursor* cursor, int32_t kind)
{
    OffscreenWindow* record = GetRecord(window);
    if (!record)
        return;
    // A framework cursor with its own picture wins over the kind: it is logged as
    // kNativeCursorShown together with its hot spot.
    if (OffscreenNativeCursor* native = GetNativeCursor(cursor)) {
        record->cursors.push_back(kNativeCursorShown);
        record->nativeCursorHotSpot.left = native->fHotSpot.x;
        record->nativeCursorHotSpot.top = native->fHotSpot.y;
        return;
    }
    // Kinds above the standard cursors leave the cursor as it is.
    if (kind <= kLastStandardCursor)
        record->cursors.push_back(kind);
}

// Makes the native cursor at most once per cursor and caches it in the cursor's tag set. A cursor
// without a picture, or with a picture less than one pixel wide, gets none. So does a cursor whose
// eight tag slots are all taken; SetCursor then falls back to the kind.
OffscreenNativeCursor* MWindowSystemOffscreen::GetNativeCursor(MCursor* cursor)
{
    if (!cursor || !cursor->GetPicture() || cursor->GetPicture()->GetWidth() < 1)
        return nullptr;
    MTagSet<8>& tags = cursor->GetTags();
    const int32_t found = tags.Find(kNativeCursorTag);
    if (found >= 0)
        return static_cast<OffscreenNativeCursor*>(tags.GetItem(found).tag.GetObject());
    const int32_t free = tags.FindFree();
    if (free < 0)
        return nullptr;
    auto made = std::make_unique<OffscreenNativeCursor>(*cursor->GetPicture(), cursor->GetHotSpot());
    MTagSet<8>::Item& item = tags.GetItem(free);
    item.id = kNativeCursorTag;
    // Ownership passes to the tag here, so the release below only gives up the local hold.
    // fNativeCursorsMade counts these creations, not cache hits.
    item.tag.SetObject(made.get(), true);
    ++fNativeCursorsMade;
    return made.release();
}

void MWindowSystemOffscreen::RestoreCursor(MControl* window)
{
    // -1 in the history marks a restore.
    if (OffscreenWindow* record = GetRecord(window))
        record->cursors.push_back(-1);
}

void MWindowSystemOffscreen::GetMousePosition(MVector2DT<int>& point)
{
    point = {fDisplay->GetPointerX(), fDisplay->GetPointerY()};
}

// Drains the whole queue whatever window is passed.
int32_t MWindowSystemOffscreen::ProcessEvents(MControl*)
{
    int32_t delivered = 0;
    OffscreenInput input;
    while (fDisplay->TakeInput(input)) {
        ++delivered;
        Deliver(input);
    }
    return delivered;
}

void MWindowSystemOffscreen::RunModal(MControl* window)
{
    Descriptor* descriptor = Find(window);
    if (!descriptor)
        return;
    // Cleared on entry, so a result left from an earlier run does not end this run at once.
    descriptor->fHasModalResult = false;
    // One input event per 25 ms step of the loop's clock; a script that runs
    // out ends the run with cancel after a second of idle steps.
    constexpr int32_t kIdleStepsBeforeCancel = 40;
    int32_t idle = 0;
    // Find(window) == descriptor also ends the loop when the window's descriptor is removed while
    // input is being delivered.
    while (Find(window) == descriptor && !descriptor->fHasModalResult) {
        OffscreenInput input;
        if (fDisplay->TakeInput(input)) {
            idle = 0;
            Deliver(input);
        } else if (++idle > kIdleStepsBeforeCancel) {
            window->Close(MModalValue::Cancel);
            break;
        }
        // Each step advances the main loop's clock by 25 ms and runs the global event processor,
        // so timers and posted work proceed without waiting.
        MainEventLoopAdvance(0.025);
        MGetGlobalEventProcessor()->ProcessEvents();
    }
}

void MWindowSystemOffscreen::Deliver(const OffscreenInput& input)
{
    // An unknown window number gives null: the display state below is still updated, but nothing
    // is dispatched.
    MControl* window = FindWindow(input.window);
    // Key, key release and close events leave the pointer where it is; every other kind first
    // moves it to the event's position.
    if (input.kind != OffscreenInput::Key && input.kind != OffscreenInput::KeyRelease &&
        input.kind != OffscreenInput::Close)
        fDisplay->SetPointer(input.x, input.y);
    // Button 0 maps to the left bit 1, button 1 to the right bit 4, and any other button to the
    // middle bit 2.
    const uint8_t buttonBit = input.button == 0 ? 1 : input.button == 1 ? 4 : 2;
    // Held buttons come from the display's low nibble, modifiers from the event. Example: display
    // 0x41 (left with shift) and a release of button 0 with no modifiers give (0x41 & 0x0F) | 0 =
    // 0x01; clearing bit 1 then leaves 0x00.
    uint8_t state = static_cast<uint8_t>((fDisplay->GetButtonsAndModifiers() & 0x0F) | input.modifiers);
    if (input.kind == OffscreenInput::Press)
        state |= buttonBit;
    else if (input.kind == OffscreenInput::Release)
        state &= static_cast<uint8_t>(~buttonBit);
    fDisplay->SetButtonsAndModifiers(state);
    if (!window)
        return;
    MVector2DT<int> point;
    // The window-relative point uses the display's current pointer, so key events get the last
    // known position.
    GetMousePositionInWindow(window, point);
    // Ctrl on a click counts as a control-click only while SetControlClickIsRightClick is on,
    // which is the default.
    const bool controlClick = input.controlKey && fControlClickIsRightClick;
    {
        MEntryPoint("MWindowSystemOffscreen::ProcessEvents", [&] {
            switch (input.kind) {
            case OffscreenInput::Move:
                MWindowView::MouseMove(window, point, state);
                break;
            case OffscreenInput::Press:
                MWindowView::MouseDown(window, point, input.button, input.clicks, state, controlClick);
                break;
            case OffscreenInput::Release:
                MWindowView::MouseUp(window, point, input.button, state, controlClick);
                break;
            case OffscreenInput::Wheel:
                MWindowView::Wheel(window, point, input.wheel, state);
                break;
            case OffscreenInput::Key:
            case OffscreenInput::KeyRelease: {
                const bool down = input.kind == OffscreenInput::Key;
                // Platform characters take precedence over the key and character codes. When the
                // view does not handle them, the first character is passed on to the host.
                if (!input.platformCharacters.empty()) {
                    if (!MWindowView::PlatformKey(window, point, down ? kMsgKeyDown : kMsgKeyUp,
                                                  input.platformCharacters.data(),
                                                  int32_t(input.platformCharacters.size()), input.hardwareKey,
                                                  state))
                        fDisplay->PassKeyToHost(input.platformCharacters.front());
                } else if (down) {
                    MWindowView::KeyDown(window, point, input.key, input.character, state);
                } else {
                    MWindowView::KeyUp(window, point, input.key, state);
                }
                break;
            }
            case OffscreenInput::Activate:
            case OffscreenInput::Deactivate:
                MWindowView::Activate(window, input.kind == OffscreenInput::Activate);
                break;
            case OffscreenInput::Close:
                MWindowView::CloseRequest(window);
                break;
            // Each dropped path arrives as UTF-8 bytes and is converted into a framework string
            // before DropFiles.
            case OffscreenInput::Files: {
                MArray<MString> paths;
                for (const std::string& file : input.files) {
                    MCHARBuffer bytes;
                    bytes.CopyFrom(file.data(), int32_t(file.size()));
                    MString path;
                    path.AssignFromUTF8(bytes);
                    paths.Add(path);
                }
                MWindowView::DropFiles(window, paths);
                break;
            }
            }
        });
    }
}

void MWindowSystemOffscreen::GetDescription(MWindowSystemDescription& description)
{
    description.number = 0;
    description.name = "Offscreen window system";
}

MRectT<int> MWindowSystemOffscreen::GetCachedScreenRect(const MVector2DT<int>* point)
{
    // Without a point this is the main screen's work area; otherwise it is the work area of the
    // screen holding that point.
    return FromOffscreen(point ? fDisplay->WorkAreaAt(point->x, point->y) : fDisplay->MainWorkArea());
}

void MWindowSystemOffscreen::CreateWindow(MControl* window, const MString& caption, int32_t, MVector2DT<int> position,
                                          MVector2DT<int> size, bool)
{
    // The display takes an inclusive rectangle: position (10, 20) and size (300, 200) give {10,
    // 20, 309, 219}.
    const int32_t number =
        fDisplay->CreateWindow({position.x, position.y, position.x + size.x - 1, position.y + size.y - 1});
    // The descriptor owns the display's window from here on; until then a
    // failure takes the window back itself.
    std::unique_ptr<Descriptor> descriptor;
    try {
        descriptor = std::make_unique<Descriptor>(fDisplay, number);
    } catch (...) {
        fDisplay->DestroyWindow(number);
        throw;
    }
    // The kind and embedded arguments are not used here.
    fDisplay->Find(number)->title = ToUtf8(caption);
    // The control owns the descriptor from the call on, also when it refuses it.
    Descriptor* made = descriptor.release();
    // When the control refuses the attachment, no GPU view is made.
    if (!window->SetAttachment(kDescriptorTag, made, true))
        return;
    CreateGPUView(window, made);
}

void MWindowSystemOffscreen::CreateGPUView(MControl* window, Descriptor* descriptor)
{
    // Null when the GPU level is 0, no maker is set, the maker declines or set-up failed. In each
    // case the window paints through the back buffer or a window drawer.
    descriptor->fGPUView = MCreateWindowGPUView(fGPUViewMaker, window, *this);
}

bool MWindowSystemOffscreen::HasGPUView(MControl* window)
{
    Descriptor* descriptor = Find(window);
    return descriptor && descriptor->fGPUView;
}

void MWindowSystemOffscreen::ShowNativeMessageBox(const MString& text) { fDisplay->ShowAlert(ToUtf8(text)); }

void MWindowSystemOffscreen::DestroyWindow(MControl* window)
{
    // Removing the owned attachment deletes the descriptor. Its destructor takes the display
    // window with it, along with the GPU view and back buffer.
    if (window)
        window->RemoveAttachment(kDescriptorTag);
}

bool MWindowSystemOffscreen::IsVisible(MControl* window)
{
    Descriptor* descriptor = Find(window);
    OffscreenWindow* record = descriptor ? fDisplay->Find(descriptor->fNumber) : nullptr;
    return record && record->visible;
}

void MWindowSystemOffscreen::SetTitle(MControl* window)
{
    if (Descriptor* descriptor = Find(window))
        fDisplay->Find(descriptor->fNumber)->title = ToUtf8(window->GetCaption());
}

void MWindowSystemOffscreen::SetPosition(MControl* window, MVector2DT<int> point)
{
    if (Descriptor* descriptor = Find(window)) {
        OffscreenRect& frame = fDisplay->Find(descriptor->fNumber)->frame;
        // Moves without resizing, keeping right minus left and bottom minus top. Example: {10, 20,
        // 309, 219} moved to (0, 0) becomes {0, 0, 299, 199}.
        frame = {point.x, point.y, point.x + frame.right - frame.left, point.y + frame.bottom - frame.top};
    }
}

void MWindowSystemOffscreen::SetFrame(MControl* window, const MRectT<int>& frame)
{
    if (Descriptor* descriptor = Find(window))
        fDisplay->Find(descriptor->fNumber)->frame = ToOffscreen(frame);
}

MRectT<int> MWindowSystemOffscreen::GetFrame(MControl* window)
{
    Descriptor* descriptor = Find(window);
    return descriptor ? FromOffscreen(fDisplay->Find(descriptor->fNumber)->frame) : MRectT<int>{0, 0, -1, -1};
}

void MWindowSystemOffscreen::Maximize(MControl* window)
{
    Descriptor* descriptor = Find(window);
    if (!descriptor || descriptor->fMaximized)
        return;
    // A second Maximize returns early above, so the saved frame stays the one from before the
    // first.
    descriptor->fMaximized = true;
    descriptor->fRestoreFrame = GetFrame(window);
    // The window's screen area becomes both the display frame and the control's bounds.
    const MRectT<int> area = window->GetScreenArea();
    SetFrame(window, area);
    window->SetBounds(area);
}

void MWindowSystemOffscreen::Restore(MControl* window)
{
    Descriptor* descriptor = Find(window);
    if (!descriptor)
        return;
    OffscreenWindow* record = fDisplay->Find(descriptor->fNumber);
    // Un-minimizing takes precedence and also drops the maximized state; in that case the frame is
    // left as it is.
    if (record->minimized) {
        record->minimized = false;
        descriptor->fMaximized = false;
    } else if (descriptor->fMaximized) {
        descriptor->fMaximized = false;
        // An empty saved frame leaves the frame where it is.
        if (!descriptor->fRestoreFrame.IsEmpty()) {
            SetFrame(window, descriptor->fRestoreFrame);
            window->SetBounds(descriptor->fRestoreFrame);
        }
    }
}

void MWindowSystemOffscreen::Minimize(MControl* window)
{
    if (Descriptor* descriptor = Find(window))
        fDisplay->Find(descriptor->fNumber)->minimized = true;
}

bool MWindowSystemOffscreen::IsMaximized(MControl* window)
{
    Descriptor* descriptor = Find(window);
    return descriptor && descriptor->fMaximized;
}

bool MWindowSystemOffscreen::IsMinimized(MControl* window)
{
    Descriptor* descriptor = Find(window);
    return descriptor && fDisplay->Find(descriptor->fNumber)->minimized;
}

void MWindowSystemOffscreen::Show(MControl* window)
{
    if (Descriptor* descriptor = Find(window)) {
        // Showing also raises the window. Close below only hides it and leaves the display window
        // and descriptor in place.
        fDisplay->Find(descriptor->fNumber)->visible = true;
        fDisplay->BringToFront(descriptor->fNumber);
    }
}

void MWindowSystemOffscreen::Close(MControl* window)
{
    if (Descriptor* descriptor = Find(window))
        fDisplay->Find(descriptor->fNumber)->visible = false;
}

void MWindowSystemOffscreen::BringToFront(MControl* window)
{
    if (Descriptor* descriptor = Find(window))
        fDisplay->BringToFront(descriptor->fNumber);
}

void MWindowSystemOffscreen::EndModal(MControl* window, int32_t result)
{
    Descriptor* descriptor = Find(window);
    // Only the first result of a modal run is kept; later calls are ignored until RunModal clears
    // the flag.
    if (!descriptor || descriptor->fHasModalResult)
        return;
    descriptor->fModalResult = result;
    descriptor->fHasModalResult = true;
}

void MWindowSystemOffscreen::Invalidate(MControl* window, const MRectT<int>* rect)
{
    Descriptor* descriptor = Find(window);
    if (!descriptor)
        return;
    // A null rectangle means the whole current size: 200 by 100 gives {0, 0, 199, 99}. The
    // rectangle is merged into the pending area as a bounding box, and every call is counted even
    // when it covers nothing new.
    const MVector2DT<int> size = window->GetCurrentSize();
    const MRectT<int> whole{0, 0, size.x - 1, size.y - 1};
    const MRectT<int> add = rect ? *rect : whole;
    descriptor->fInvalid = BoundingBox(descriptor->fInvalid, add);
    ++descriptor->fInvalidations;
}

int32_t MWindowSystemOffscreen::GetInvalidationCount(MControl* window)
{
    Descriptor* descriptor = Find(window);
    return descriptor ? descriptor->fInvalidations : 0;
}

void MWindowSystemOffscreen::SetWindowDrawer(MControl* window, MDrawer* drawer)
{
    if (Descriptor* descriptor = Find(window))
        descriptor->fWindowDrawer = drawer;
}

// Does nothing until the window is laid out. The pending area is taken and cleared before
// painting, so an Invalidate during the paint dispatch is kept for the next Paint.
void MWindowSystemOffscreen::Paint(MControl* window)
{
    Descriptor* descriptor = Find(window);
    if (!descriptor || !window->HasFlag(MControlFlag::LaidOut))
        return;
    const MRectT<int> area = descriptor->fInvalid;
    descriptor->fInvalid = kNoRect;
    if (MWindowGPUView* view = descriptor->fGPUView.get()) {
        // On the GPU path, an empty area or a full-repaint window marks everything dirty, so a
        // Paint with nothing pending still redraws all of it.
        if (!area.IsEmpty() && !window->IsFullRepaint())
            window->MarkDirty(area);
        else
            window->MarkAllDirty();
        view->BeginFrame(window->GetCurrentSize());
        window->PerformPaintDispatch();
        view->EndFrame();
        return;
    }
    // The back buffer is resized only while no window drawer is set; with SetWindowDrawer in use,
    // only the pending area is marked.
    if (!descriptor->fWindowDrawer && descriptor->fBackBuffer.GetBitmap().GetSize() != window->GetCurrentSize()) {
        // A resized back buffer starts white (0xFF) and is painted whole.
        descriptor->fBackBuffer.GetBitmap().SetSize(window->GetCurrentSize());
        window->MarkAllDirty();
    } else if (!area.IsEmpty()) {
        window->MarkDirty(area);
    }
    // On the software path, the dispatch runs even when nothing was marked.
    window->PerformPaintDispatch();
}

MDrawer* MWindowSystemOffscreen::GetDrawer(MControl* window)
{
    Descriptor* descriptor = Find(window);
    if (!descriptor)
        return nullptr;
    // A GPU drawer wins over one set by SetWindowDrawer. Either is clipped to its full extent,
    // e.g. {0, 0, 639, 479} for 640 by 480, so a clip left from the last paint does not carry
    // over. Only when neither exists is the back buffer used, at the window's size.
    MDrawer* gpu = descriptor->fGPUView ? descriptor->fGPUView->GetDrawer() : nullptr;
    if (MDrawer* drawer = gpu ? gpu : descriptor->fWindowDrawer) {
        drawer->SetClipRect({0, 0, drawer->GetWidth() - 1, drawer->GetHeight() - 1});
        return drawer;
    }
    return descriptor->fBackBuffer.GetDrawer(window);
}

bool MWindowSystemOffscreen::GetScreenShot(MControl* window, MBitmap& bitmap)
{
    Descriptor* descriptor = Find(window);
    if (!descriptor)
        return false;
    // What was asked to be redrawn is on the screen before it is read.
    if (!descriptor->fInvalid.IsEmpty() || descriptor->fGPUView)
        Paint(window);
    // ReadFrame returns only the last frame, which is why a window with a GPU view is always
    // painted just before the read.
    if (descriptor->fGPUView)
        return descriptor->fGPUView->ReadFrame(bitmap);
    // The screen shows no transparency.
    descriptor->fBackBuffer.CopyOpaque(bitmap);
    return true;
}

void MWindowSystemOffscreen::GetMousePositionInWindow(MControl* window, MVector2DT<int>& point)
{
    const MRectT<int> frame = GetFrame(window);
    // The screen pointer minus the frame's top left: pointer (150, 80) with a frame starting at
    // (100, 50) gives (50, 30). A control without a descriptor gets the empty frame at the origin,
    // so its point stays in screen coordinates.
    point = {fDisplay->GetPointerX() - frame.x1, fDisplay->GetPointerY() - frame.y1};
}

int32_t MWindowSystemOffscreen::SetMousePosition(MControl* window, MVector2DT<int> point)
{
    const MRectT<int> frame = GetFrame(window);
    // The inverse of the conversion above; answers 1 when the display accepts the warp, 0
    // otherwise.
    return fDisplay->WarpPointer(frame.x1 + point.x, frame.y1 + point.y) ? 1 : 0;
}
