#include "gui/MRenderer.h"

#include <memory>

#include "graphics/MBitmap.h"
#include "graphics/MDrawerToMBitmap.h"
#include "graphics/MDrawerUsingStyle.h"
#include "gui/MControl.h"
#include "gui/MRects.h"
#include "gui/MStyle.h"
#include "gui/MWindowSystem.h"

namespace {

// The control type whose controls are never painted.
constexpr int32_t kEmptyControlType = 0;
constexpr int32_t kWindowControlType = 2;

bool IsEmptyType(const MControl* control) { return control->GetControlType() == kEmptyControlType; }

MBitmap* ControlBitmap(MControl* control)
{
    return static_cast<MBitmap*>(control->GetAttachment(MRenderer_MBitmap::kBitmapTag));
}

}  // namespace

void MRenderer::ReleaseDrawer(MControl*, MDrawer* drawer) { delete drawer; }

// --- Cached bitmaps --------------------------------------------------------------

bool MRenderer_MBitmap::AddDirtyRect(MControl* control, const MRectT<int>& rect)
{
    if (!control->AddPendingRect(rect))
        return false;
    if (!IsEmptyType(control))
        return true;
    // An "empty" control's pixels live in its nearest painted ancestor's bitmap.
    MRectT<int> moved = rect;
    MControl* ancestor = control;
    while (IsEmptyType(ancestor)) {
        moved = moved.Offset(ancestor->GetPosition());
        ancestor = ancestor->GetParent();
        if (!ancestor)
            return true;
    }
    ancestor->AddPendingRect(Intersect(moved, ancestor->GetVisibleRect()));
    return true;
}

void MRenderer_MBitmap::EnsureControlBitmap(MControl* control)
{
    const MVector2DT<int> size = control->GetCurrentSize();
    if (MBitmap* bitmap = ControlBitmap(control)) {
        if (bitmap->GetSize() != size)
            bitmap->SetSize(size);
        return;
    }
    auto bitmap = std::make_unique<MBitmap>(size);
    bitmap->Fill({0, 0, 0, 255});
    if (control->SetAttachment(kBitmapTag, bitmap.get(), true))
        bitmap.release();
}

void MRenderer_MBitmap::PaintControl(MControl* control, const MRectT<int>& rect)
{
    if (IsEmptyType(control))
        return;
    EnsureControlBitmap(control);
    MBitmap* bitmap = ControlBitmap(control);
    if (!bitmap)
        return; // every attachment slot taken: nothing to paint into
    const MRectT<int> area = Intersect(rect, {0, 0, bitmap->GetWidth() - 1, bitmap->GetHeight() - 1});
    if (area.IsEmpty())
        return;
    MDrawerUsingStyle<MDrawerToMBitmap> drawer(control, control->GetStyle());
    drawer.SetTarget(bitmap);
    if (control->GetParent()) {
        MVector2DT<int> offset = control->GetPosition();
        MControl* ancestor = control->GetParent();
        while (ancestor && IsEmptyType(ancestor)) {
            offset += ancestor->GetPosition();
            ancestor = ancestor->GetParent();
        }
        if (MBitmap* background = ancestor ? ControlBitmap(ancestor) : nullptr) {
            drawer.SetClipRect(area);
            drawer.BitBlt(area, *background, {area.x1 + offset.x, area.y1 + offset.y}, 255, MColorOp::Copy);
        }
    } else if (control->GetControlType() != kWindowControlType && fClearRoots) {
        drawer.SetClipRect(area);
        drawer.FillRectangle(area, {0, 0, 0, 255}, MColorOp::Copy);
    }
    drawer.SetClipRect(area);
    control->PaintWithBackground(&drawer);
    MWindowSystem* system = control->GetWindowSystem();
    MDrawer* target = system && fWindow ? system->GetDrawer(fWindow) : nullptr;
    if (target)
        target->BitBlt(area.Offset(control->GetOrigin()), *bitmap, {area.x1, area.y1}, 255, MColorOp::Copy);
}

MDrawer* MRenderer_MBitmap::CreateDrawer(MControl* control)
{
    return new MDrawerUsingStyle<MDrawerToMBitmap>(control, control->GetStyle());
}

void MRenderer_MBitmap::OnControlReleased(MControl* control) { control->RemoveAttachment(kBitmapTag); }

// --- Straight to the window ----------------------------------------------------------

bool MRenderer_ToWindow::AddDirtyRect(MControl* control, const MRectT<int>& rect)
{
    if (!control->AddPendingRect(rect))
        return false;
    if (fMarkWindow && fWindow && control != fWindow)
        fWindow->AddPendingRect(Intersect(rect.Offset(control->GetOrigin()), fWindow->GetVisibleRect()));
    return true;
}

void MRenderer_ToWindow::PaintControl(MControl* control, const MRectT<int>& rect)
{
    if (IsEmptyType(control))
        return;
    MWindowSystem* system = control->GetWindowSystem();
    MDrawer* target = system && fWindow ? system->GetDrawer(fWindow) : nullptr;
    if (!target)
        return;
    MDrawerUsingStyle<MDrawer> view(control, control->GetStyle());
    view.SetInner(target);
    view.SetOrigin(control->GetOrigin());
    view.SetSizeOverride(control->GetCurrentSize());
    view.SetClipRect(rect);
    control->PaintWithBackground(&view);
}

MDrawer* MRenderer_ToWindow::CreateDrawer(MControl* control)
{
    return new MDrawerUsingStyle<MDrawer>(control, control->GetStyle());
}
