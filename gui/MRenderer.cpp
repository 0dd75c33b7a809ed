#include "gui/MRenderer.h"

#include <algorithm>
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

// Where the control lies in its parent's pixels: the paint walk's place,
// which adds the control's scroll offset and the parent's client corner.
MVector2DT<int> PlaceInParent(const MControl* control)
{
    return {control->GetPositionInParentX(), control->GetPositionInParentY()};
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
        moved = moved.Offset(PlaceInParent(ancestor));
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
        MVector2DT<int> offset = PlaceInParent(control);
        MControl* ancestor = control->GetParent();
        while (ancestor && IsEmptyType(ancestor)) {
            offset += PlaceInParent(ancestor);
            ancestor = ancestor->GetParent();
        }
        if (MBitmap* background = ancestor ? ControlBitmap(ancestor) : nullptr) {
            // Copied in when the control first draws; a control whose
            // background fills the area exactly never needs it.
            drawer.SetClipRect(area);
            drawer.SetUnderlay(*background, {area.x1 + offset.x, area.y1 + offset.y}, area);
        }
    } else if (control->GetControlType() != kWindowControlType && fClearRoots) {
        drawer.SetClipRect(area);
        drawer.FillRectangle(area, {0, 0, 0, 255}, MColorOp::Copy);
    }
    drawer.SetClipRect(area);
    control->PaintWithBackground(&drawer);
    drawer.FlushUnderlay();
    MWindowSystem* system = control->GetWindowSystem();
    MDrawer* target = system && fWindow ? system->GetDrawer(fWindow) : nullptr;
    if (target)
        CopyToWindow(control, target, *bitmap, area);
}

void MRenderer_MBitmap::CopyToWindow(MControl* control, MDrawer* target, const MBitmap& bitmap,
                                     const MRectT<int>& area)
{
    const MVector2DT<int> origin = control->GetOrigin();
    // A shown child with its own bitmap, painted by this renderer after its
    // parent, copies at least the part of its parent's area it shows, whole
    // and with Copy: what lies under it now would be overwritten anyway.
    fCovers.clear();
    if (fSkipCoveredAreas) {
        for (int32_t i = 0; i < control->GetChildCount(); ++i) {
            MControl* child = control->GetChild(i);
            // The area first: of many children, few lie in a small one.
            const MVector2DT<int> size = child->GetCurrentSize();
            const MVector2DT<int> at = child->GetOrigin() - origin;
            const MRectT<int> shown = Intersect(child->GetVisibleRect(), {0, 0, size.x - 1, size.y - 1});
            const MRectT<int> cover = Intersect(shown.Offset(at), area);
            if (cover.IsEmpty() || !child->IsShown() || IsEmptyType(child) || child->GetRenderer() != this ||
                !ControlBitmap(child))
                continue;
            fCovers.push_back(cover);
        }
    }
    auto copy = [&](const MRectT<int>& part) {
        target->BitBlt(part.Offset(origin), bitmap, {part.x1, part.y1}, 255, MColorOp::Copy);
    };
    if (fCovers.empty()) {
        copy(area);
        return;
    }
    // Bands between the covers' top and bottom edges; in each, the spans
    // between the covers that cross the whole band are copied.
    fCoverEdges.assign({area.y1, area.y2 + 1});
    for (const MRectT<int>& cover : fCovers) {
        fCoverEdges.push_back(cover.y1);
        fCoverEdges.push_back(cover.y2 + 1);
    }
    std::sort(fCoverEdges.begin(), fCoverEdges.end());
    fCoverEdges.erase(std::unique(fCoverEdges.begin(), fCoverEdges.end()), fCoverEdges.end());
    for (size_t band = 0; band + 1 < fCoverEdges.size(); ++band) {
        const int top = fCoverEdges[band], bottom = fCoverEdges[band + 1] - 1;
        fBandCovers.clear();
        for (const MRectT<int>& cover : fCovers)
            if (cover.y1 <= top && cover.y2 >= bottom)
                fBandCovers.push_back(cover);
        std::sort(fBandCovers.begin(), fBandCovers.end(),
                  [](const MRectT<int>& a, const MRectT<int>& b) { return a.x1 < b.x1; });
        int left = area.x1;
        for (const MRectT<int>& cover : fBandCovers) {
            if (cover.x1 > left)
                copy({left, top, cover.x1 - 1, bottom});
            left = std::max(left, cover.x2 + 1);
        }
        if (left <= area.x2)
            copy({left, top, area.x2, bottom});
    }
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
