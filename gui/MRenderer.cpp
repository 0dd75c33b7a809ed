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

// The bitmap a leaf painted in place holds: its pixels are the window's
// surface at its place. Shared by all renderers and never freed, so a
// control that outlives its renderer holds no dangling pointer.
MBitmap* MRenderer_MBitmap::InPlaceMarker()
{
    static MBitmap marker;
    return &marker;
}

void MRenderer_MBitmap::EnsureControlBitmap(MControl* control)
{
    const MVector2DT<int> size = control->GetCurrentSize();
    if (MBitmap* bitmap = ControlBitmap(control)) {
        if (bitmap != InPlaceMarker()) {
            if (bitmap->GetSize() != size)
                bitmap->SetSize(size);
            return;
        }
        control->RemoveAttachment(kBitmapTag);
    }
    auto bitmap = std::make_unique<MBitmap>(size);
    bitmap->Fill({0, 0, 0, 255});
    // The control owns the bitmap from the call on, also when it refuses it.
    control->SetAttachment(kBitmapTag, bitmap.release(), true);
}

void MRenderer_MBitmap::PaintControl(MControl* control, const MRectT<int>& rect)
{
    if (IsEmptyType(control))
        return;
    MDrawer* target = WindowDrawer(control);
    if (!control->GetParent()) {
        const bool shared = control == fWindow && ShareSurface(control, target);
        EnsureControlBitmap(control);
        MBitmap* bitmap = ControlBitmap(control);
        const MRectT<int> area =
            bitmap ? Intersect(rect, {0, 0, bitmap->GetWidth() - 1, bitmap->GetHeight() - 1}) : kNoRect;
        if (area.IsEmpty())
            return; // every attachment slot taken: nothing to paint into
        PaintRoot(control, *bitmap, area);
        if (shared) {
            // Children painted from now on read the window's pixels here.
            fRootPainted = area;
            for (int32_t tile : fUsedTiles)
                fWrittenTiles[size_t(tile)].clear();
            fUsedTiles.clear();
            return;
        }
        if (target)
            CopyToWindow(control, target, *bitmap, area);
        return;
    }
    if (PaintInPlace(control, rect, target))
        return;
    EnsureControlBitmap(control);
    MBitmap* bitmap = ControlBitmap(control);
    if (!bitmap)
        return;
    const MRectT<int> area = Intersect(rect, {0, 0, bitmap->GetWidth() - 1, bitmap->GetHeight() - 1});
    if (area.IsEmpty())
        return;
    PaintIntoOwn(control, *bitmap, area, target);
    if (target) {
        CopyToWindow(control, target, *bitmap, area);
        if (!fRootPainted.IsEmpty())
            MarkWritten(area.Offset(control->GetOrigin()));
    }
}

MDrawer* MRenderer_MBitmap::WindowDrawer(MControl* control)
{
    // Asked once a pass: the window system keeps the drawer through it.
    // Its clip lives in the surface, which painting in place clips, so it
    // is reset as the window system does.
    if (fInPass && fPassTargetKnown) {
        if (fPassTarget)
            fPassTarget->SetClipRect({0, 0, fPassTarget->GetWidth() - 1, fPassTarget->GetHeight() - 1});
        return fPassTarget;
    }
    MWindowSystem* system = control->GetWindowSystem();
    MDrawer* target = system && fWindow ? system->GetDrawer(fWindow) : nullptr;
    fPassTarget = target;
    fPassTargetKnown = fInPass;
    return target;
}

const MBitmap* MRenderer_MBitmap::Underlay(MControl* control, MDrawer* target, const MRectT<int>& area,
                                           MVector2DT<int>& offset)
{
    offset = PlaceInParent(control);
    MControl* ancestor = control->GetParent();
    while (ancestor && IsEmptyType(ancestor)) {
        offset += PlaceInParent(ancestor);
        ancestor = ancestor->GetParent();
    }
    MBitmap* background = ancestor ? ControlBitmap(ancestor) : nullptr;
    if (background == InPlaceMarker()) {
        // A leaf painted in place has children now: its pixels on the
        // surface may be theirs, so it gets its own bitmap, painted afresh.
        EnsureControlBitmap(ancestor);
        background = ControlBitmap(ancestor);
        const MVector2DT<int> size = ancestor->GetCurrentSize();
        const MRectT<int> whole = Intersect(ancestor->GetVisibleRect(), {0, 0, size.x - 1, size.y - 1});
        if (background && !whole.IsEmpty())
            PaintIntoOwn(ancestor, *background, whole, target);
    }
    if (background && background == fSurface && ancestor == fWindow)
        return &WindowPixels(target, area.Offset(offset));
    return background;
}

void MRenderer_MBitmap::PaintIntoOwn(MControl* control, MBitmap& bitmap, const MRectT<int>& area, MDrawer* target)
{
    MDrawerUsingStyle<MDrawerToMBitmap> drawer(control, control->GetStyle());
    drawer.SetTarget(&bitmap);
    MVector2DT<int> offset;
    if (const MBitmap* background = Underlay(control, target, area, offset)) {
        // Copied in when the control first draws; a control whose
        // background fills the area exactly never needs it.
        drawer.SetClipRect(area);
        drawer.SetUnderlay(*background, {area.x1 + offset.x, area.y1 + offset.y}, area);
    }
    drawer.SetClipRect(area);
    control->PaintWithBackground(&drawer);
    drawer.FlushUnderlay();
}

bool MRenderer_MBitmap::PaintInPlace(MControl* control, const MRectT<int>& rect, MDrawer* target)
{
    // Only a leaf: no child reads an underlay from its pixels. Only wholly
    // shown inside the window: its pixels are then the surface's there.
    if (!fShareLeaves || !fSurface || control->GetChildCount() != 0 || fSurface != SharedSurface(target))
        return false;
    const MVector2DT<int> size = control->GetCurrentSize(), origin = control->GetOrigin();
    const MRectT<int> whole{0, 0, size.x - 1, size.y - 1};
    const MRectT<int>& visible = control->GetVisibleRect();
    if (visible.x1 != 0 || visible.y1 != 0 || visible.x2 != whole.x2 || visible.y2 != whole.y2 || origin.x < 0 ||
        origin.y < 0 || origin.x + size.x > fSurface->GetWidth() || origin.y + size.y > fSurface->GetHeight())
        return false;
    const MRectT<int> area = Intersect(rect, whole);
    if (area.IsEmpty())
        return true;
    MVector2DT<int> offset;
    const MBitmap* background = Underlay(control, target, area, offset);
    // Nothing under it: its own bitmap keeps what was there. A place moved
    // since the last layout: the window's pixels were checked elsewhere.
    if (!background || (background == fSurface && offset != origin))
        return false;
    if (ControlBitmap(control) != InPlaceMarker()) {
        control->RemoveAttachment(kBitmapTag);
        if (!control->SetAttachment(kBitmapTag, InPlaceMarker(), false))
            return true; // every attachment slot taken: nothing to paint into
    }
    const MRectT<int> onSurface = area.Offset(origin);
    MDrawerToMBitmap surface(fSurface);
    surface.SetClipRect(onSurface);
    // Where the window's pixels are the surface's already, nothing goes under.
    if (background != fSurface)
        surface.SetUnderlay(*background, {area.x1 + offset.x, area.y1 + offset.y}, onSurface);
    MDrawerUsingStyle<MDrawer> view(control, control->GetStyle());
    view.SetInner(&surface);
    view.SetOrigin(origin);
    view.SetSizeOverride(size);
    view.SetClipRect(area);
    control->PaintWithBackground(&view);
    surface.FlushUnderlay();
    if (!fRootPainted.IsEmpty())
        MarkWritten(onSurface);
    return true;
}

void MRenderer_MBitmap::PaintRoot(MControl* root, MBitmap& into, const MRectT<int>& area)
{
    MDrawerUsingStyle<MDrawerToMBitmap> drawer(root, root->GetStyle());
    drawer.SetTarget(&into);
    drawer.SetClipRect(area);
    if (root->GetControlType() != kWindowControlType) {
        if (fClearRoots)
            drawer.FillRectangle(area, {0, 0, 0, 255}, MColorOp::Copy);
    } else {
        // A window starts from black, as its bitmap did when it was made,
        // not from what the last frame left there.
        drawer.SetUnderlayFill({0, 0, 0, 255}, area);
    }
    root->PaintWithBackground(&drawer);
    drawer.FlushUnderlay();
}

MBitmap* MRenderer_MBitmap::SharedSurface(MDrawer* target)
{
    MDrawerToMBitmap* surface = nullptr;
    if (fShareSurface) {
        // The window system keeps the window's drawer through a pass.
        if (!fInPass || target != fPassDrawer) {
            fPassDrawer = target;
            fPassBitmapDrawer = dynamic_cast<MDrawerToMBitmap*>(target);
        }
        surface = fPassBitmapDrawer;
    }
    MBitmap* pixels = surface ? surface->GetTarget() : nullptr;
    if (!pixels || pixels->IsPaletted() || !fWindow || pixels->GetSize() != fWindow->GetCurrentSize())
        return nullptr;
    return pixels;
}

bool MRenderer_MBitmap::ShareSurface(MControl* window, MDrawer* target)
{
    MBitmap* pixels = SharedSurface(target);
    if (fSurface && fSurface != pixels && ControlBitmap(window) == fSurface)
        window->RemoveAttachment(kBitmapTag); // the window gets a bitmap of its own again
    fSurface = nullptr;
    if (!pixels)
        return false;
    if (ControlBitmap(window) != pixels && !window->SetAttachment(kBitmapTag, pixels, false))
        return false;
    fSurface = pixels;
    return true;
}

const MBitmap& MRenderer_MBitmap::WindowPixels(MDrawer* target, const MRectT<int>& area)
{
    if (fSurface == SharedSurface(target) && !fRootPainted.IsEmpty() && area.x1 >= fRootPainted.x1 &&
        area.y1 >= fRootPainted.y1 && area.x2 <= fRootPainted.x2 && area.y2 <= fRootPainted.y2 &&
        !IsWritten(area))
        return *fSurface;
    if (!fRootScratch)
        fRootScratch = std::make_unique<MBitmap>();
    fRootScratch->SetSize(fWindow->GetCurrentSize());
    const MRectT<int> inside = Intersect(area, {0, 0, fRootScratch->GetWidth() - 1, fRootScratch->GetHeight() - 1});
    if (!inside.IsEmpty())
        PaintRoot(fWindow, *fRootScratch, inside);
    return *fRootScratch;
}

namespace {
constexpr int32_t kWrittenTileShift = 6;
}

void MRenderer_MBitmap::MarkWritten(const MRectT<int>& area)
{
    const MVector2DT<int> size = fWindow->GetCurrentSize();
    const MRectT<int> inside = Intersect(area, {0, 0, size.x - 1, size.y - 1});
    if (inside.IsEmpty())
        return;
    const int32_t columns = ((size.x - 1) >> kWrittenTileShift) + 1, rows = ((size.y - 1) >> kWrittenTileShift) + 1;
    if (columns != fTileColumns || fWrittenTiles.size() != size_t(columns) * size_t(rows)) {
        fWrittenTiles.assign(size_t(columns) * size_t(rows), {});
        fUsedTiles.clear();
        fTileColumns = columns;
    }
    for (int32_t y = inside.y1 >> kWrittenTileShift; y <= inside.y2 >> kWrittenTileShift; ++y)
        for (int32_t x = inside.x1 >> kWrittenTileShift; x <= inside.x2 >> kWrittenTileShift; ++x) {
            std::vector<MRectT<int>>& tile = fWrittenTiles[size_t(y) * size_t(columns) + size_t(x)];
            if (tile.empty())
                fUsedTiles.push_back(y * columns + x);
            tile.push_back(inside);
        }
}

bool MRenderer_MBitmap::IsWritten(const MRectT<int>& area) const
{
    if (fUsedTiles.empty())
        return false;
    const MVector2DT<int> size = fWindow->GetCurrentSize();
    const MRectT<int> inside = Intersect(area, {0, 0, size.x - 1, size.y - 1});
    if (inside.IsEmpty() || fWrittenTiles.size() != size_t(fTileColumns) * size_t(((size.y - 1) >> kWrittenTileShift) + 1))
        return !inside.IsEmpty();
    for (int32_t y = inside.y1 >> kWrittenTileShift; y <= inside.y2 >> kWrittenTileShift; ++y)
        for (int32_t x = inside.x1 >> kWrittenTileShift; x <= inside.x2 >> kWrittenTileShift; ++x)
            for (const MRectT<int>& written : fWrittenTiles[size_t(y) * size_t(fTileColumns) + size_t(x)])
                if (!Intersect(written, inside).IsEmpty())
                    return true;
    return false;
}

void MRenderer_MBitmap::EndPaintPass()
{
    BeginPaintPass();
    fInPass = false;
}

void MRenderer_MBitmap::BeginPaintPass()
{
    fInPass = true;
    fPassDrawer = nullptr;
    fPassTargetKnown = false;
    fRootPainted = kNoRect;
    for (int32_t tile : fUsedTiles)
        fWrittenTiles[size_t(tile)].clear();
    fUsedTiles.clear();
}

MRenderer_MBitmap::MRenderer_MBitmap() = default;

MRenderer_MBitmap::~MRenderer_MBitmap()
{
    if (fWindow && fSurface && ControlBitmap(fWindow) == fSurface)
        fWindow->RemoveAttachment(kBitmapTag);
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

void MRenderer_MBitmap::OnControlReleased(MControl* control)
{
    if (control == fWindow && ControlBitmap(control) == fSurface)
        fSurface = nullptr;
    control->RemoveAttachment(kBitmapTag);
}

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
