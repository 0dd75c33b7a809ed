// Dirty regions and the paint walk: a change marks a rectangle of a control
// dirty; the window tick hands each window's dirty box to the window system;
// its paint entry distributes the area down the tree and paints every
// affected control through the window's renderer, parents first.

#include <algorithm>
#include <optional>

#include "core/MException.h"
#include "core/MSynchronizationObject.h"
#include "core/MSynchronizer.h"
#include "graphics/MBitmap.h"
#include "graphics/MDrawer.h"
#include "graphics/MTextFit.h"
#include "gui/MControl.h"
#include "gui/MLayoutCheck.h"
#include "gui/MRects.h"
#include "gui/MRenderer.h"
#include "gui/MStyle.h"
#include "gui/MWindowSystem.h"

MLock& MGetInvalidationLock() noexcept
{
    static MLock lock;
    return lock;
}

uint8_t MControl::GetPaintState() const
{
    // A panel switched off through its open flag refuses input to its
    // controls; they paint so too, not only those under a disabled parent.
    uint8_t state = IsEnabledInTree() ? 1 : 0;
    if (fWindow && fWindow->fFocusedControl == this)
        state |= 2;
    if (fFlags.Has(MControlFlag::MouseInside) && fFlags.Has(MControlFlag::HoverHighlight))
        state |= 4;
    if (fFlags.Has(MControlFlag::LeftButtonHeld) && fFlags.Has(MControlFlag::PressDisplay))
        state |= 8;
    return state;
}

bool MControl::PaintBackground(MDrawer* drawer)
{
    if (IsWindow() && fBackgroundBitmap) {
        const MVector2DT<int> size = fBackgroundBitmap->GetSize();
        drawer->BitBlt({0, 0, size.x - 1, size.y - 1}, *fBackgroundBitmap, {0, 0}, 255, MColorOp::Copy);
        return true;
    }
    MStyle* style = GetStyle();
    return style && style->PaintControlBackground(this, drawer);
}

bool MControl::PaintWithBackground(MDrawer* drawer)
{
    const bool painted = PaintBackground(drawer);
    if (painted && !IsCollapsed())
        Paint(drawer);
    return painted;
}

namespace {

// Whether a control is shown once its parent is known to be: the paint walk
// passes that down instead of walking up the parents for every control.
bool MControlPaintingShownUnderParent(const MControl* control)
{
    if (!control->IsVisible())
        return false;
    MVector2DT<int> size = control->GetSize();
    const MVector2DT<int> collapsed = control->GetCollapsedSize();
    if ((collapsed.x != 0 || collapsed.y != 0) && control->IsCollapsed())
        size = control->GetCurrentSize();
    return size.x > 0 && size.y > 0;
}

} // namespace

bool MControl::IsShown() const
{
    for (const MControl* control = fParent; control; control = control->fParent)
        if (!control->IsVisible())
            return false;
    return MControlPaintingShownUnderParent(this);
}

MRenderer* MControl::GetRenderer() const { return fWindow ? fWindow->fRenderer : nullptr; }

void MControl::SetRenderer(MRenderer* renderer)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    MControl* window = fWindow ? fWindow : this;
    if (window->fRenderer == renderer)
        return;
    delete window->fRenderer;
    window->fRenderer = renderer;
    if (renderer)
        renderer->SetWindow(window);
}

bool MControl::IsFullRepaint() const { return fWindow && fWindow->HasFlag(MControlFlag::FullRepaint); }

void MControl::SetFullRepaint(bool on)
{
    MLockGuard guard(MGetInvalidationLock());
    (fWindow ? fWindow : this)->fFlags.Set(MControlFlag::FullRepaint, on);
}

MPaintingInfo MControl::GetPaintingInfo() const
{
    MLockGuard guard(MGetInvalidationLock());
    return fPainting;
}

bool MControl::AddPendingRect(const MRectT<int>& rect)
{
    MRectT<int>& pending = fPainting.pendingRect;
    if (rect.x1 >= pending.x1 && rect.y1 >= pending.y1 && rect.x2 <= pending.x2 && rect.y2 <= pending.y2)
        return false;
    if (pending.IsEmpty())
        pending = rect;
    else
        pending = BoundingBox(pending, rect);
    fPainting.hasPending = true;
    return true;
}

bool MControl::MarkDirty(const MRectT<int>& rect)
{
    if (rect.IsEmpty() || IsFullRepaint())
        return false;
    MLockGuard guard(MGetInvalidationLock());
    MRenderer* renderer = GetRenderer();
    return renderer && renderer->AddDirtyRect(this, rect);
}

void MControl::MarkAllDirty()
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    const MVector2DT<int> size = GetCurrentSize();
    MarkDirty({0, 0, size.x - 1, size.y - 1});
}

void MControl::Invalidate() { InvalidateRect(fVisibleRect); }

void MControl::InvalidateRect(const MRectT<int>& rect)
{
    NoteSizeMayChange(); // what is repainted may measure differently
    MControl* window = fWindow;
    if (!window || !window->HasFlag(MControlFlag::NativeWindowCreated) || !window->HasFlag(MControlFlag::LaidOut) ||
        !IsShown())
        return;
    // One hold of the lock marks the control's area and the window's box.
    MLockGuard guard(MGetInvalidationLock());
    MPaintingInfo& info = window->fPainting;
    if (window->HasFlag(MControlFlag::FullRepaint)) {
        info.hasWindowDirty = true;
        return;
    }
    const MRectT<int> clipped = Intersect(rect, fVisibleRect);
    if (!clipped.IsEmpty())
        if (MRenderer* renderer = window->fRenderer)
            renderer->AddDirtyRect(this, clipped);
    const MRectT<int> moved{clipped.x1 + fOrigin.x, clipped.y1 + fOrigin.y, clipped.x2 + fOrigin.x + 1,
                            clipped.y2 + fOrigin.y + 1};
    if (!info.hasWindowDirty) {
        info.hasWindowDirty = true;
        info.windowDirtyRect = moved;
    } else {
        info.windowDirtyRect = BoundingBox(info.windowDirtyRect, moved);
    }
}

void MControl::FlushDirtyRegion()
{
    MLockGuard guard(MGetInvalidationLock());
    if (!fPainting.hasWindowDirty)
        return;
    fPainting.hasWindowDirty = false;
    MWindowSystem* system = GetWindowSystem();
    MRectT<int> area;
    if (HasFlag(MControlFlag::FullRepaint)) {
        const MVector2DT<int> size = GetCurrentSize();
        area = {0, 0, size.x - 1, size.y - 1};
    } else {
        // The window rectangle's right and bottom lie one past the last pixel.
        const MRectT<int>& dirty = fPainting.windowDirtyRect;
        area = {dirty.x1, dirty.y1, dirty.x2 - 1, dirty.y2 - 1};
        fPainting.windowDirtyRect = kNoRect;
    }
    if (system && !area.IsEmpty())
        system->Invalidate(this, &area);
}

void MControl::PerformPaintDispatch()
{
    MEntryPoint("MControl::PerformPaintDispatch", [this] {
        if (!IsFullRepaint())
            PrepareDirtyRegions(nullptr);
        if (MRenderer* renderer = GetRenderer())
            renderer->BeginPaintPass();
        // Also when a paint throws: what the pass knew holds only inside it.
        struct PassEnd {
            MControl* window;
            ~PassEnd()
            {
                if (MRenderer* renderer = window->GetRenderer())
                    renderer->EndPaintPass();
            }
        } passEnd{this};
        PaintTree();
    });
}

void MControl::PrepareDirtyRegions(const MRectT<int>* inherited)
{
    if (IsFullRepaint())
        return;
    MSynchronizationGuard windowGuard(GetLock(), MERWLock::kRead);
    MLockGuard guard(MGetInvalidationLock());
    MPaintingInfo& info = fPainting;
    info.hasPaint = info.hasPending;
    info.paintRect = info.pendingRect;
    if (inherited) {
        info.hasPaint = true;
        info.paintRect = BoundingBox(info.paintRect, *inherited);
    }
    // Only shown controls get here: the window from the dispatch (a hidden
    // window paints nothing after this), and the shown children below.
    for (MControl* child : fChildren) {
        if (!MControlPaintingShownUnderParent(child)) {
            child->fPainting.hasPaint = false;
            child->fPainting.hasPending = false;
            child->fPainting.pendingRect = kNoRect;
            continue;
        }
        // Where this control paints nothing, no child inherits an area.
        MRectT<int> inChild = kNoRect;
        if (info.hasPaint) {
            const MVector2DT<int> at{child->GetPositionInParentX(), child->GetPositionInParentY()};
            const MVector2DT<int> size = child->GetCurrentSize();
            const MRectT<int> common =
                Intersect(info.paintRect, {at.x, at.y, at.x + size.x - 1, at.y + size.y - 1});
            if (!common.IsEmpty())
                inChild = common.Offset({-at.x, -at.y});
        }
        const bool inherits = !inChild.IsEmpty();
        if (child->fChildren.GetCount() == 0 && !child->IsFullRepaint()) {
            // A leaf paints what it collected and what it inherits, as its
            // own call would set it; both locks are held already.
            MPaintingInfo& leaf = child->fPainting;
            leaf.hasPaint = leaf.hasPending || inherits;
            leaf.paintRect = inherits ? BoundingBox(leaf.pendingRect, inChild) : leaf.pendingRect;
            leaf.hasPending = false;
            leaf.pendingRect = kNoRect;
            continue;
        }
        child->PrepareDirtyRegions(inherits ? &inChild : nullptr);
    }
    info.hasPending = false;
    info.pendingRect = kNoRect;
}

void MControl::PaintTree()
{
    if (!IsShown())
        return;
    // Parents first; a child of a painted control needs only its own flags.
    auto paint = [](auto& self, MControl* control) -> void {
        // Text takes its colour by the ground the style paints under it:
        // light on dark, dark on light, decided parents first so that a
        // control without a ground of its own takes its parent's.
        if (MStyle* style = control->GetStyle()) {
            style->PrepareControl(control, nullptr);
            style->ApplyControlInversion(control);
        }
        auto& flags = control->fFlags;
        flags.Set(MControlFlag::SavedInverted, flags.Has(MControlFlag::Inverted));
        const bool full = control->IsFullRepaint();
        MRenderer* renderer = full || control->fPainting.hasPaint ? control->GetRenderer() : nullptr;
        if (renderer) {
            // A text-fit check in progress learns whose texts it measures.
            std::optional<MTextFitOwner> owner;
            if (MTextFitRecorder::GetInstalled())
                owner.emplace(DescribeControlForChecks(*control), control);
            if (full) {
                if (!control->fVisibleRect.IsEmpty())
                    renderer->PaintControl(control, control->fVisibleRect);
            } else {
                const MRectT<int> area = Intersect(control->fVisibleRect, control->fPainting.paintRect);
                if (!area.IsEmpty())
                    renderer->PaintControl(control, area);
            }
        }
        flags.Set(MControlFlag::Inverted, flags.Has(MControlFlag::SavedInverted));
        for (MControl* child : control->fChildren)
            if (MControlPaintingShownUnderParent(child))
                self(self, child);
    };
    paint(paint, this);
}

void MControl::PaintNow()
{
    MControl* window = fWindow;
    if (!window)
        return;
    MSynchronizationGuard guard(window->GetLock(), MERWLock::kRead);
    if (!window->HasFlag(MControlFlag::LaidOut) || !window->HasFlag(MControlFlag::NativeWindowCreated))
        return;
    window->FlushDirtyRegion();
    if (MWindowSystem* system = GetWindowSystem())
        system->UpdateNow(window);
}
