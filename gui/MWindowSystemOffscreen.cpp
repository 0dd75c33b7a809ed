#include "gui/MWindowSystemOffscreen.h"

#include <algorithm>

#include "core/MBuffer.h"
#include "graphics/MBitmap.h"
#include "graphics/MDrawerToMBitmap.h"
#include "graphics/MDrawerUsingStyle.h"
#include "gui/MControl.h"
#include "gui/MStyle.h"

namespace {

// "OFWD": the window's record in its attachments.
constexpr uint32_t kDescriptorTag = 0x4F465744u;

OffscreenRect ToOffscreen(const MRectT<int>& rect) { return {rect.x1, rect.y1, rect.x2, rect.y2}; }
MRectT<int> FromOffscreen(const OffscreenRect& rect) { return {rect.left, rect.top, rect.right, rect.bottom}; }

std::string ToUtf8(const MString& text)
{
    const MCHARBuffer bytes = text.ToUTF8(false);
    return std::string(bytes.GetPointer() ? bytes.GetPointer() : "", static_cast<size_t>(bytes.GetCount()));
}

}  // namespace

class MWindowSystemOffscreen::Descriptor : public MObject {
public:
    Descriptor(std::shared_ptr<OffscreenDisplay> display, int32_t number) : fDisplay(std::move(display)), fNumber(number)
    {
    }
    ~Descriptor() override { fDisplay->DestroyWindow(fNumber); }

    std::shared_ptr<OffscreenDisplay> fDisplay;
    int32_t fNumber;
    MBitmap fBackBuffer;
    std::unique_ptr<MDrawerUsingStyle<MDrawerToMBitmap>> fDrawer;
    MRectT<int> fInvalid{0, 0, -1, -1};
    MRectT<int> fRestoreFrame{0, 0, -1, -1};
    bool fMaximized = false;
    int32_t fModalResult = 0;
    bool fHasModalResult = false;
};

MWindowSystemOffscreen::MWindowSystemOffscreen() = default;
MWindowSystemOffscreen::~MWindowSystemOffscreen() = default;

MWindowSystemOffscreen::Descriptor* MWindowSystemOffscreen::Find(MControl* window)
{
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
    fMouse = screenPoint;
    fMouseState = state;
}

void MWindowSystemOffscreen::GetDescription(MWindowSystemDescription& description)
{
    description.number = 0;
    description.name = "Offscreen window system";
}

MRectT<int> MWindowSystemOffscreen::GetCachedScreenRect(const MVector2DT<int>* point)
{
    return FromOffscreen(point ? fDisplay->WorkAreaAt(point->x, point->y) : fDisplay->MainWorkArea());
}

void MWindowSystemOffscreen::CreateWindow(MControl* window, const MString& caption, int32_t, MVector2DT<int> position,
                                          MVector2DT<int> size, bool)
{
    const int32_t number =
        fDisplay->CreateWindow({position.x, position.y, position.x + size.x - 1, position.y + size.y - 1});
    auto descriptor = std::make_unique<Descriptor>(fDisplay, number);
    fDisplay->Find(number)->title = ToUtf8(caption);
    if (window->SetAttachment(kDescriptorTag, descriptor.get(), true))
        descriptor.release();
}

void MWindowSystemOffscreen::DestroyWindow(MControl* window)
{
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
    descriptor->fMaximized = true;
    descriptor->fRestoreFrame = GetFrame(window);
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
    if (record->minimized) {
        record->minimized = false;
        descriptor->fMaximized = false;
    } else if (descriptor->fMaximized) {
        descriptor->fMaximized = false;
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
    const MVector2DT<int> size = window->GetCurrentSize();
    const MRectT<int> whole{0, 0, size.x - 1, size.y - 1};
    const MRectT<int> add = rect ? *rect : whole;
    MRectT<int>& dirty = descriptor->fInvalid;
    dirty = dirty.IsEmpty() ? add
                            : MRectT<int>{std::min(dirty.x1, add.x1), std::min(dirty.y1, add.y1),
                                          std::max(dirty.x2, add.x2), std::max(dirty.y2, add.y2)};
}

MDrawer* MWindowSystemOffscreen::GetDrawer(MControl* window)
{
    Descriptor* descriptor = Find(window);
    if (!descriptor)
        return nullptr;
    const MVector2DT<int> size = window->GetCurrentSize();
    if (descriptor->fBackBuffer.GetSize() != size)
        descriptor->fBackBuffer.SetSize(size);
    descriptor->fDrawer = std::make_unique<MDrawerUsingStyle<MDrawerToMBitmap>>(window, window->GetStyle());
    descriptor->fDrawer->SetTarget(&descriptor->fBackBuffer);
    descriptor->fDrawer->SetClipRect({0, 0, descriptor->fDrawer->GetWidth() - 1, descriptor->fDrawer->GetHeight() - 1});
    return descriptor->fDrawer.get();
}

bool MWindowSystemOffscreen::GetScreenShot(MControl* window, MBitmap& bitmap)
{
    Descriptor* descriptor = Find(window);
    if (!descriptor)
        return false;
    bitmap = descriptor->fBackBuffer;
    descriptor->fInvalid = {0, 0, -1, -1};
    return true;
}

void MWindowSystemOffscreen::GetMousePositionInWindow(MControl* window, MVector2DT<int>& point)
{
    const MRectT<int> frame = GetFrame(window);
    point = {fMouse.x - frame.x1, fMouse.y - frame.y1};
}

int32_t MWindowSystemOffscreen::SetMousePosition(MControl* window, MVector2DT<int> point)
{
    const MRectT<int> frame = GetFrame(window);
    fMouse = {frame.x1 + point.x, frame.y1 + point.y};
    return 1;
}
