// Sizes, placement and the window's place on the screen.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <optional>

#include "core/MException.h"
#include "core/MSynchronizationObject.h"
#include "graphics/MAlphaMask.h"
#include "gui/MControl.h"
#include "gui/MContentDrawing.h"
#include "gui/MControlFlagScope.h"
#include "gui/MRects.h"
#include "gui/MLayout.h"
#include "gui/MServiceNotImplemented.h"
#include "gui/MStyle.h"
#include "gui/MWindowSystem.h"
#include "platform/system/System.h"

namespace {

// Bumped by changes that no single control records; a window measured in an
// older generation is measured whole.
std::atomic<uint32_t> gGeometrySizesGeneration{1};

// The control being measured on each measuring thread, innermost first,
// in a few slots claimed by thread id (a thread-local here trips the leak
// checker's thread scan). A slot's reader is touched by its thread only.
struct GeometryReaderSlot {
    // Thread id that owns the slot, with 0 meaning the slot is free. A thread claims it by
    // compare-exchange from 0 and gives it back by storing 0 when its outermost measuring scope
    // ends.
    std::atomic<uint32_t> thread{0};
    // The innermost control being measured on the owning thread. Only that thread reads or writes
    // it, so it needs no atomic.
    MControl* reader = nullptr;
};
// At most eight threads can have their reads tracked at once. A thread that finds every slot taken
// measures untracked, and its controls are then treated as reading outside their subtree.
constexpr int kGeometryReaderSlots = 8;
GeometryReaderSlot gGeometryReaders[kGeometryReaderSlots];

// A linear search for the slot this thread already holds. Null means the thread is not inside any
// measuring.
GeometryReaderSlot* GeometryOwnReaderSlot(uint32_t thread)
{
    for (GeometryReaderSlot& slot : gGeometryReaders)
        if (slot.thread.load(std::memory_order_acquire) == thread)
            return &slot;
    return nullptr;
}

// Pushes a control onto its thread's chain of measured controls for as long as a measuring runs.
// Nested scopes on one thread share one slot and put the outer reader back on exit, so
// GeometryNoteRead always compares against the innermost control.
class GeometryReaderScope {
public:
    explicit GeometryReaderScope(MControl* control) : fControl(control)
    {
        const uint32_t thread = CurrentThreadId();
        // A nested measuring reuses the slot its thread claimed in an outer scope.
        fSlot = GeometryOwnReaderSlot(thread);
        if (!fSlot)
            for (GeometryReaderSlot& slot : gGeometryReaders) {
                // compare_exchange_strong overwrites the expected value when it fails, so it is
                // reset to 0 for each slot it tries.
                uint32_t free = 0;
                if (slot.thread.compare_exchange_strong(free, thread, std::memory_order_acq_rel)) {
                    fSlot = &slot;
                    // The count goes up once per claimed slot, not once per nested scope. It is
                    // lowered again only when the outermost scope gives the slot back.
                    MControl::sSizesMeasuring.fetch_add(1, std::memory_order_relaxed);
                    break;
                }
            }
        // Every slot is held by another thread, so this measuring goes untracked.
        if (!fSlot)
            return;
        fPrevious = fSlot->reader;
        fSlot->reader = control;
    }
    ~GeometryReaderScope()
    {
        // Without a slot, nothing recorded what this control read. The flag makes the next
        // incremental pass measure it again.
        if (!fSlot) {
            // Its reads went unseen: taken as reading beyond its subtree.
            fControl->SetFlag(MControlFlag::SizesReadOutside);
            return;
        }
        fSlot->reader = fPrevious;
        // A null previous reader marks the outermost scope. The release store pairs with the
        // acquire load in GeometryOwnReaderSlot, so the next thread to claim the slot sees its
        // reader reset.
        if (!fPrevious) {
            MControl::sSizesMeasuring.fetch_sub(1, std::memory_order_relaxed);
            fSlot->thread.store(0, std::memory_order_release);
        }
    }
    GeometryReaderScope(const GeometryReaderScope&) = delete;
    GeometryReaderScope& operator=(const GeometryReaderScope&) = delete;

private:
    MControl* fControl;
    GeometryReaderSlot* fSlot = nullptr;
    MControl* fPrevious = nullptr;
};

// A size read outside the subtree being measured: what that subtree
// computes depends on more than its own content, so it is measured again on
// every pass.
void GeometryNoteRead(const MControl* read)
{
    const GeometryReaderSlot* slot = GeometryOwnReaderSlot(CurrentThreadId());
    MControl* reader = slot ? slot->reader : nullptr;
    // Nothing is being measured on this thread, or the control is reading its own size.
    if (!reader || reader == read)
        return;
    // The ancestors of the read control are walked up to the root. For example, if reader P reads
    // its grandchild G, the walk goes G to C to P, finds P and returns: the read stays inside P's
    // subtree.
    for (const MControl* c = read->GetParent(); c; c = c->GetParent())
        if (c == reader)
            return;
    // The reader's result now depends on something outside its subtree. At the end of its
    // measuring, InProgress marks it changed so the next pass visits it again.
    reader->SetFlag(MControlFlag::SizesReadOutside);
}

// Marks a control to be measured again and the path down to it; with
// parentToo, its parent as well, which reads its sizes.
void GeometryMarkChanged(MControl* control, bool parentToo)
{
    // The control itself gets SizesChanged. Every ancestor gets SizesChangedBelow, so an
    // incremental pass keeps visiting the path down to it instead of skipping it as up to date.
    control->SetFlag(MControlFlag::SizesChanged);
    MControl* parent = control->GetParent();
    if (parentToo && parent)
        parent->SetFlag(MControlFlag::SizesChanged);
    for (; parent; parent = parent->GetParent())
        parent->SetFlag(MControlFlag::SizesChangedBelow);
}

// Nothing in the subtree may have changed since it was last measured.
bool GeometryUpToDate(const MControl* control)
{
    // Any one of these flags forces a visit. A control never measured, or one skipped while
    // hidden, is never up to date.
    return control->HasFlag(MControlFlag::SizesMeasured) && !control->HasFlag(MControlFlag::SizesChanged) &&
           !control->HasFlag(MControlFlag::SizesChangedBelow) && !control->HasFlag(MControlFlag::SizesSkipped) &&
           !control->HasFlag(MControlFlag::SizesAlwaysMeasured);
}

// Every size computation needs a style. Without one, the computation stops with an MException
// instead of going on with defaults.
MStyle& RequireStyle(const MControl* control)
{
    MStyle* style = control->GetStyle();
    if (!style)
        throw MException(MString(), "No style is available.", MException::kGeneral);
    return *style;
}

// A per-axis maximum. For example, {300,20} and {100,50} give {300,50}.
MVector2DT<int> Max(MVector2DT<int> a, MVector2DT<int> b) { return {std::max(a.x, b.x), std::max(a.y, b.y)}; }

// Hidden children need fresh sizes only where the control or one of its
// layouts reads them (tab sets, splitters, switches sized for every page,
// grids).
bool GeometryMeasuresHiddenChildren(const MControl* control, const MList<MLayout>& layouts)
{
    if (control->HasFlag(MControlFlag::MeasuresHiddenChildren))
        return true;
    // A window running its current-size pass sets MeasureHidden, which makes every control in it
    // measure hidden children.
    if (const MControl* window = control->GetWindow(); window && window->HasFlag(MControlFlag::MeasureHidden))
        return true;
    for (const MLayout* layout : layouts)
        if (layout->ReadsHiddenSizes())
            return true;
    return false;
}

// A control skipped while hidden is measured before anything places it,
// with the sizes only recorded as in a window's full layout.
void GeometryMeasureSkipped(MControl* control)
{
    // LaidOut is off on the window only during this measuring. SetSize calls made meanwhile
    // therefore just store and mark sizes instead of starting a re-placement in the middle of one.
    MControlFlagScope pause(control->GetWindow(), MControlFlag::LaidOut, false);
    control->ComputeMinimalSizes();
}

// The collapsed size while collapsed (per axis, where not 0), else the size.
MVector2DT<int> GeometryCurrent(bool collapsed, MVector2DT<int> size, MVector2DT<int> folded)
{
    if (!collapsed)
        return size;
    // Only non-zero axes of the collapsed size replace the full size. For example, size {300,200}
    // collapsed to {0,20} gives {300,20}.
    return {folded.x != 0 ? folded.x : size.x, folded.y != 0 ? folded.y : size.y};
}

// The screen holding the centre of a window of that place and size.
MRectT<int> GeometryScreenAround(MWindowSystem& system, MVector2DT<int> position, MVector2DT<int> size)
{
    // The window's centre picks the screen. A window straddling two screens belongs to the one
    // holding most of its middle point.
    const MVector2DT<int> centre{position.x + size.x / 2, position.y + size.y / 2};
    return system.GetCachedScreenRect(&centre);
}

// Marks what the window's pass is about to compute: the controls its
// measuring visits (a superset of them would only cost extra passes).
void GeometryMarkPending(MControl* control, bool hiddenToo, bool incremental)
{
    control->SetFlag(MControlFlag::SizesPending);
    // Early reads and screen lookups are tracked per pass, so flags left over from the previous
    // pass are reset here.
    control->SetFlag(MControlFlag::SizesReadEarly, false);
    control->SetFlag(MControlFlag::SizesScreenRead, false);
    // A control that reads its hidden children passes that on to them, just as ComputeSizeCommon
    // measures them.
    const bool all = hiddenToo || control->HasFlag(MControlFlag::MeasuresHiddenChildren);
    for (int32_t i = 0, n = control->GetChildCount(); i < n; ++i) {
        MControl* child = control->GetChild(i);
        // The same choice ComputeSizeCommon makes for each child: visible children, never-measured
        // ones, or all children when hidden ones count. Children that an incremental pass will
        // skip as up to date are left out.
        if ((all || child->IsVisible() || !child->HasFlag(MControlFlag::SizesMeasured)) &&
            !(incremental && GeometryUpToDate(child)))
            GeometryMarkPending(child, hiddenToo, incremental);
    }
}

}  // namespace

// The number of threads that currently hold a reader slot.
std::atomic<int32_t> MControl::sSizesMeasuring{0};

void MControl::NoteSizesReadSlow() const
{
    // A size read while still pending may change later in this pass. SizesReadEarly lets
    // InProgress compare the size before and after the measuring and ask the window for another
    // pass if it moved.
    if (fFlags.Has(MControlFlag::SizesPending))
        const_cast<MControl*>(this)->fFlags.Set(MControlFlag::SizesReadEarly);
    GeometryNoteRead(this);
}

// The parent is marked too, because its own sizes are computed from this control's.
void MControl::NoteSizeMayChange() { GeometryMarkChanged(this, true); }

// Each window keeps the generation it was last measured in. Bumping the counter makes the next
// layout of every window a full one instead of an incremental one.
void MControl::NoteAllSizesMayChange() { gGeometrySizesGeneration.fetch_add(1, std::memory_order_relaxed); }

MVector2DT<int> MControl::GetCurrentSize() const
{
    // The read is noted before the value is returned, so a pending or out-of-subtree read is
    // recorded even if the caller only inspects the size.
    NoteSizesRead();
    return GeometryCurrent(IsCollapsed(), fSize, fCollapsedSize);
}

// A plain control has no content of its own; subclasses report theirs here.
void MControl::GetMinimalContentSize(int32_t& width, int32_t& height) { width = height = 0; }

void MControl::GetCurrentContentSize(int32_t& width, int32_t& height)
{
    width = height = 0;
    // By default the current content size is the minimal one.
    GetMinimalContentSize(width, height);
}

// The base control has no plastic sizing and goes to MThrowServiceNotImplemented. Only controls
// that override this can be Plastic.
int32_t MControl::ComputePlasticControlSize(int32_t, int32_t)
{
    MThrowServiceNotImplemented("compute plastic control size");
}

void MControl::AdjustClientAreas(MRectT<int>&, MRectT<int>&) {}

// Bit 1 means resizable horizontally and bit 2 vertically, as PrepareWindowForDisplay stores them.
// A visible client's mode is the starting value and each layout's mode is ORed in. For example,
// client 1 and a layout with 2 give 3. A client that is already 3 returns at once, since nothing
// can add to it.
int32_t MControl::GetResizeMode()
{
    BeforeComputeSize();
    int32_t mode = 0;
    if (fClientControl && fClientControl->IsVisible()) {
        mode = fClientControl->GetResizeMode();
        if (mode == 3)
            return 3;
    }
    for (MLayout* layout : fLayouts)
        mode |= layout->GetResizeMode();
    return mode;
}

int32_t MControl::GetPlasticSize(int32_t axis, int32_t outerLength)
{
    MStyle& style = RequireStyle(this);
    const int32_t inner = style.InnerLength(this, axis, outerLength);
    // Axis 0 takes a width and gives a height; axis 1 takes a height and gives a width. The given
    // outer length becomes the inner one through the style, and the plastic answer is turned back
    // into an outer length on the other axis.
    return style.OuterLength(this, 1 - axis, ComputePlasticControlSize(axis, inner));
}

// Most sizes come out as they were: a control that is not a window then
// skips SetSize, which would only take its lock to find nothing to do.
void MControl::StoreComputedSize(MVector2DT<int> size)
{
    // A window always goes through SetSize, so its cap to the screen applies even when the size
    // has not changed.
    if (size != fSize || fWindow == this)
        SetSize(size);
}

// The minimal and the current size computations share their steps.
void MControl::ComputeSizeCommon(bool minimal)
{
    MStyle& style = RequireStyle(this);
    BeforeComputeSize();
    // Records the sizes before the computation; when it ends, however, a
    // size read before it that came out different calls for another pass.
    // A control measured again inside its own measuring decides once.
    struct InProgress {
        // Snapshots the four sizes a reader could have seen, so the destructor can tell whether an
        // early read is now stale.
        explicit InProgress(MControl* control)
            : c(control), size(c->fSize), minimal(c->fMinimalSize), collapsed(c->fCollapsedSize),
              ratio(c->fLayoutRatio)
        {
        }
        InProgress(const InProgress&) = delete;
        InProgress& operator=(const InProgress&) = delete;
        MControl* c;
        MVector2DT<int> size, minimal, collapsed, ratio;
        ~InProgress()
        {
            // Another pass is needed only when a size was read while pending and one of the four
            // sizes differs from the snapshot.
            bool again = c->fFlags.Has(MControlFlag::SizesReadEarly) &&
                         (size != c->fSize || minimal != c->fMinimalSize || collapsed != c->fCollapsedSize ||
                          ratio != c->fLayoutRatio);
            // A screen lookup depended only on which screen held the window's centre. It calls for
            // another pass only if the old and new sizes put that centre on different screens.
            if (!again && c->fFlags.Has(MControlFlag::SizesScreenRead)) {
                MWindowSystem* system = c->GetWindowSystem();
                const bool folded = c->IsCollapsed();
                again = system && GeometryScreenAround(*system, c->fPosition, GeometryCurrent(folded, size, collapsed)) !=
                                      GeometryScreenAround(*system, c->fPosition,
                                                           GeometryCurrent(folded, c->fSize, c->fCollapsedSize));
            }
            // The window's PrepareWindowForDisplay checks SizesNeedAnotherPass before deciding
            // whether to run the minimal-size pass again.
            if (again && c->fWindow)
                c->fWindow->fFlags.Set(MControlFlag::SizesNeedAnotherPass);
            for (MControlFlag flag : {MControlFlag::SizesPending, MControlFlag::SizesInProgress,
                                      MControlFlag::SizesReadEarly, MControlFlag::SizesScreenRead})
                c->fFlags.Clear(flag);
            // What read beyond its subtree, or updates itself, is measured
            // on the next pass too.
            if (c->fFlags.Has(MControlFlag::SizesReadOutside) || c->fFlags.Has(MControlFlag::SizesAlwaysMeasured))
                GeometryMarkChanged(c, false);
            // The sizes at the end of measuring are recorded. Placement compares them with the
            // placed sizes, and so does the window before its next pass.
            c->fMeasuredSize = c->fSize;
            c->fMeasuredCollapsedSize = c->fCollapsedSize;
        }
    };
    // Both scopes are optional. A nested measuring of the same control takes no second snapshot,
    // and only minimal passes track readers. Both end on every exit, including the early return
    // and exceptions.
    std::optional<InProgress> inProgress;
    std::optional<GeometryReaderScope> reader;
    if (minimal) {
        if (!fFlags.Has(MControlFlag::SizesInProgress)) {
            inProgress.emplace(this);
            fFlags.Set(MControlFlag::SizesInProgress);
            // SizesPending is set here too, so reads of this control during its own measuring
            // count as early.
            fFlags.Set(MControlFlag::SizesPending);
        }
        reader.emplace(this);
        // In a relayout, its own sizes are computed again only where its
        // content, or what it reads of its children, may have changed.
        const bool incremental = fWindow && fWindow->fFlags.Has(MControlFlag::SizesIncremental);
        // own says whether this control's sizes are computed again. In a full pass they always
        // are; in an incremental pass only when the control is new, changed, was skipped or is
        // always measured, or when a child check below sets own.
        bool own = !incremental || !fFlags.Has(MControlFlag::SizesMeasured) || fFlags.Has(MControlFlag::SizesChanged) ||
                   fFlags.Has(MControlFlag::SizesSkipped) || fFlags.Has(MControlFlag::SizesAlwaysMeasured);
        // Children placed by hand count where they are, which placing may
        // have changed.
        const bool freeChildren = fFlags.Has(MControlFlag::FreeChildrenCount);
        // The change flags are cleared before the children are measured, so changes that measuring
        // itself makes set them again for the next pass.
        for (MControlFlag flag :
             {MControlFlag::SizesChanged, MControlFlag::SizesChangedBelow, MControlFlag::SizesReadOutside})
            fFlags.Clear(flag);
        style.PrepareControl(this, nullptr);
        fFlags.Clear(MControlFlag::SizesSkipped);
        // SizesMeasured is set before the children are visited, so the early-return path also
        // counts as measured.
        fFlags.Set(MControlFlag::SizesMeasured);
        const bool hiddenToo = GeometryMeasuresHiddenChildren(this, fLayouts);
        for (MControl* child : fChildren) {
            // A control never measured gets its sizes at once, as it is
            // built hidden; later it keeps them while hidden.
            if (hiddenToo || child->IsVisible() || !child->HasFlag(MControlFlag::SizesMeasured)) {
                // A visible child placed by hand adds its own position plus size to the client
                // area. Its placing may have moved it, so this control always recomputes.
                if (freeChildren && child->IsVisible() && !child->HasFlag(MControlFlag::PlacedByLayout) &&
                    !child->HasFlag(MControlFlag::Overlay))
                    own = true;
                // The child is still counted as needing space through its stored sizes; only its
                // own measuring is skipped.
                if (incremental && GeometryUpToDate(child))
                    continue;
                const MVector2DT<int> before[] = {child->fSize, child->fMinimalSize, child->fCollapsedSize,
                                                  child->fLayoutRatio};
                child->ComputeMinimalSizes();
                const MVector2DT<int> after[] = {child->fSize, child->fMinimalSize, child->fCollapsedSize,
                                                 child->fLayoutRatio};
                // The parent recomputes when any of the child's four sizes moved. A plastic child
                // always makes it recompute, since what that child adds depends on the space the
                // parent offers.
                if (!std::equal(std::begin(before), std::end(before), std::begin(after)) ||
                    child->HasFlag(MControlFlag::Plastic))
                    own = true;
            } else {
                // A skipped child keeps its old sizes. UpdatePlacementRecursive measures it before
                // it is placed, and GeometryUpToDate never counts it as up to date.
                child->fFlags.Set(MControlFlag::SizesSkipped);
            }
        }
        // Nothing this control depends on changed, so its stored sizes stand. InProgress still
        // runs its end-of-measuring checks.
        if (!own)
            return;
    }
    MLayoutSizes s;
    // Without LayoutsCount, neither the layouts nor the client control add to the size.
    const bool layoutsCount = fFlags.Has(MControlFlag::LayoutsCount);
    if (layoutsCount)
        for (MLayout* layout : fLayouts) {
            if (minimal)
                layout->ComputeMinimalSize(this, s);
            else
                layout->ComputeCurrentSize(this, s);
        }
    // A zero minimal client size on an axis means no floor on that axis.
    if (fMinimalClientSize.x != 0)
        s.clientWidth = std::max(s.clientWidth, style.ScaleX(fMinimalClientSize.x));
    if (fMinimalClientSize.y != 0)
        s.clientHeight = std::max(s.clientHeight, style.ScaleY(fMinimalClientSize.y));

    bool nothingContributed = true;
    MControl* client = fClientControl;
    if (layoutsCount && client && client->IsVisible()) {
        int32_t& cw = s.clientWidth;
        int32_t& ch = s.clientHeight;
        // Two candidate shapes are compared for a plastic client. A keeps at least the client's
        // minimal height and takes the width that height needs; B keeps at least its minimal width
        // and takes the height that width needs. For example, with cw 100, ch 50, minimal {80,60},
        // plastic width 120 for height 60 and plastic height 90 for width 100, A grows by 20 + 10
        // = 30 and B by 0 + 40 = 40, so A wins. On a tie, B wins.
        if (client->HasFlag(MControlFlag::Plastic)) {
            const int32_t hA = std::max(ch, client->fMinimalSize.y);
            const int32_t wA = std::max(cw, client->GetPlasticSize(1, hA));
            const int32_t wB = std::max(cw, client->fMinimalSize.x);
            const int32_t hB = std::max(ch, client->GetPlasticSize(0, wB));
            const int32_t growthA = std::max(0, wA - cw) + std::max(0, hA - ch);
            const int32_t growthB = std::max(0, wB - cw) + std::max(0, hB - ch);
            if (growthA < growthB) {
                cw = wA;
                ch = hA;
            } else {
                cw = wB;
                ch = hB;
            }
        } else if (client->IsCollapsed()) {
            cw = std::max(cw, client->fCollapsedSize.x);
            ch = std::max(ch, client->fCollapsedSize.y);
        } else {
            // The current-size pass uses the client's current size; the minimal pass uses its
            // minimal one.
            const MVector2DT<int> need = minimal ? client->fMinimalSize : client->GetCurrentSize();
            cw = std::max(cw, need.x);
            ch = std::max(ch, need.y);
        }
        // The layout border is added on both sides of each axis.
        cw += 2 * client->fLayoutBorder.x;
        ch += 2 * client->fLayoutBorder.y;
        nothingContributed = false;
    }

    MVector2DT<int> floor;
    if (fFlags.Has(MControlFlag::FreeChildrenCount)) {
        for (MControl* child : fChildren) {
            if (!child->IsVisible())
                continue;
            // The minimal size of a visible child flagged InputWhileParentClosed sets a floor
            // under this control's size. It is taken before the layout check, so layout-placed
            // children count too; if several children have the flag, the last one wins.
            if (minimal && child->HasFlag(MControlFlag::InputWhileParentClosed))
                floor = child->fMinimalSize;
            if (child->HasFlag(MControlFlag::PlacedByLayout) || child->HasFlag(MControlFlag::Overlay))
                continue;
            const MVector2DT<int> size = child->GetCurrentSize();
            // A hand-placed child needs the client area to reach its far edge. For example, a
            // child at x 30 with width 50 needs a client width of 80.
            s.clientWidth = std::max(s.clientWidth, child->fPosition.x + size.x);
            s.clientHeight = std::max(s.clientHeight, child->fPosition.y + size.y);
            nothingContributed = false;
        }
    }

    // Drops the style's padding from the frame, so a control with nothing inside is not padded.
    auto removePads = [&s] {
        s.width -= s.padLeft + s.padRight;
        s.height -= s.padTop + s.padBottom;
    };
    if (fFlags.Has(MControlFlag::PlasticAdaptSize)) {
        int32_t w = s.clientWidth, h = s.clientHeight;
        ComputePlasticAdaptSize(w, h);
        s.clientWidth = std::max(s.clientWidth, w);
        s.clientHeight = std::max(s.clientHeight, h);
        if (nothingContributed)
            removePads();
    } else {
        int32_t cw = 0, ch = 0;
        if (minimal)
            GetMinimalContentSize(cw, ch);
        else
            GetCurrentContentSize(cw, ch);
        if (fFlags.Has(MControlFlag::ContentWidthIgnored))
            cw = 0;
        s.clientWidth = std::max(s.clientWidth, cw);
        s.clientHeight = std::max(s.clientHeight, ch);
        // Padding is dropped when nothing else contributed and either this is the current-size
        // pass or the content is empty on an axis. For example, content {40,0} drops it, while
        // {40,12} in a minimal pass keeps it.
        if (nothingContributed && (!minimal || cw == 0 || ch == 0))
            removePads();
    }

    // The style's minimal size is a whole control's: it bounds the framed
    // size, not the client's.
    const MVector2DT<int> total{s.width + s.clientWidth, s.height + s.clientHeight};
    // The style's minimal size bounds the framed size, not the client's.
    MVector2DT<int> size = Max(style.AdjustSize(this, total, 0), style.GetMinimalSize(this));
    // The current-size pass never shrinks the control below its current size. Its result
    // overwrites fMinimalSize until the next minimal pass restores it.
    if (!minimal) {
        StoreComputedSize(Max(size, fSize));
        fMinimalSize = size;
        return;
    }
    if (IsCollapsed()) {
        fCollapsedSize = style.GetCollapsedSize(this);
        size = Max(size, fCollapsedSize);
    }
    size = Max(size, floor);
    // The maximal sizes are applied after the floor and the collapsed size, so a maximum wins over
    // both. kNoLimit on an axis leaves it uncapped.
    if (fMaximalSize.x != kNoLimit)
        size.x = std::min(size.x, style.ScaleX(fMaximalSize.x));
    if (fMaximalSize.y != kNoLimit)
        size.y = std::min(size.y, style.ScaleY(fMaximalSize.y));
    // With MinimalSizeFixed, the stored minimal size replaces the computed one. Otherwise the
    // computed size becomes the new minimal size.
    if (fFlags.Has(MControlFlag::AutoDetectMinimalSize)) {
        if (fFlags.Has(MControlFlag::MinimalSizeFixed))
            size = fMinimalSize;
        else
            fMinimalSize = size;
        if (fFlags.Has(MControlFlag::RatioFromMinimalSize))
            fLayoutRatio = fMinimalSize;
    }
    if (fFlags.Has(MControlFlag::StyleSize)) {
        // A fixed axis takes exactly the computed size. Any other axis grows to it but never
        // shrinks below its current size.
        MVector2DT<int> next{fFlags.Has(MControlFlag::FixedWidth) ? size.x : std::max(size.x, fSize.x),
                             fFlags.Has(MControlFlag::FixedHeight) ? size.y : std::max(size.y, fSize.y)};
        // In a top-level window, an axis its resize mode cannot change falls back to the minimal
        // size. For example, with mode 1 the width may stay larger, but the height becomes size.y.
        if (!fParent && !fFlags.Has(MControlFlag::KeepWindowSize)) {
            const int32_t mode = GetResizeMode();
            if (!(mode & 1))
                next.x = size.x;
            if (!(mode & 2))
                next.y = size.y;
        }
        StoreComputedSize(next);
    }
}

void MControl::ComputeMinimalSizes() { ComputeSizeCommon(true); }

void MControl::ComputeCurrentSize() { ComputeSizeCommon(false); }

// Looks for a width and height whose shape comes near fAspectRatio times the screen's aspect
// ratio, working between two candidates. Candidate a is the shape at the minimal content width.
// Candidate b is the shape at the full inner screen width.
void MControl::ComputePlasticAdaptSize(int32_t& width, int32_t& height)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    MStyle& style = RequireStyle(this);
    const bool wasPlastic = fFlags.Has(MControlFlag::Plastic);
    fFlags.Set(MControlFlag::Plastic);
    struct Restore {
        MControl* control;
        bool on;
        ~Restore() { control->fFlags.Set(MControlFlag::Plastic, on); }
    } restore{this, wasPlastic && false};
    int32_t aw = 0, ah = 0;
    GetMinimalContentSize(aw, ah);
    ah = ComputePlasticControlSize(0, aw);
    const MRectT<int> screen = GetScreenArea();
    const int32_t sw = screen.x2 + 1 - screen.x1;
    const int32_t sh = screen.y2 + 1 - screen.y1;
    int32_t bh = ComputePlasticControlSize(0, style.InnerLength(this, 0, sw));
    int32_t bw = ComputePlasticControlSize(1, bh);
    // sh is guarded against 0, so an empty screen area does not divide by zero.
    const double target = static_cast<double>(fAspectRatio) * sw / (sh > 0 ? sh : 1);
    // The error is symmetric: h times target over w, inverted when below 1, so 1 is a perfect fit.
    // For example, target 1, w 200 and h 100 give 0.5, so the error is 2. Widths under 2 count as
    // 1.
    auto error = [target](int32_t w, int32_t h) {
        double e = h * target / (w < 2 ? 1 : w);
        return e < 1 ? 1 / e : e;
    };
    for (int32_t step = 0; step < 4; ++step) {
        // The probe is the width matching the target at the mean of the two heights. For example,
        // ah 300, bh 100 and target 1.5 give 600 / 2 = 300.
        const double x = (ah + bh) * target;
        int32_t probe = static_cast<int32_t>(std::floor(x + 0.5)) / 2;
        int32_t mh = ComputePlasticControlSize(0, probe);
        int32_t mw = ComputePlasticControlSize(1, mh);
        // If the probe lands on a width already held by a candidate, the midpoint of the two
        // widths is tried instead, so each step brings a new shape.
        if (mw == aw || mw == bw) {
            mh = ComputePlasticControlSize(0, (aw + bw) / 2);
            mw = ComputePlasticControlSize(1, mh);
        }
        // Four steps each replace the candidate with the larger error. Only candidate b feeds the
        // result, and it can only raise the given width and height.
        if (error(aw, ah) > error(bw, bh)) {
            aw = mw;
            ah = mh;
        } else {
            bw = mw;
            bh = mh;
        }
    }
    width = std::max(width, bw);
    height = std::max(height, bh);
}

void MControl::SetSize(MVector2DT<int> size)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    // Only a window's own size is capped to its screen, and that happens before the comparison. A
    // capped size equal to the current one therefore changes nothing.
    if (fWindow == this && IsWindow())
        CapSizeToScreen(size);
    if (size == fSize)
        return;
    fSize = size;
    GeometryMarkChanged(this, true);
    const bool laidOut = fWindow->HasFlag(MControlFlag::LaidOut);
    if (fWindow != this) {
        // Before the window is laid out, size changes are only stored and marked; the layout picks
        // them up.
        if (!laidOut)
            return;
        // A control placed by a layout moves its siblings too, so its parent is placed again and
        // repainted.
        if (fFlags.Has(MControlFlag::PlacedByLayout) && fParent) {
            fParent->UpdatePlacementRecursive();
            fParent->Invalidate();
        } else {
            Invalidate();
        }
        return;
    }
    // A window that is laid out is refreshed, then kept on screen.
    if (laidOut) {
        Refresh();
        if (IsWindow())
            FitToScreen();
    }
}

void MControl::CapSizeToScreen(MVector2DT<int>& size) const
{
    const MRectT<int> area = GetScreenArea();
    // Without a window system, the area is empty and the size is left as it is.
    if (area.IsEmpty())
        return;
    // Rects are inclusive, so a screen from x 0 to 1919 is 1920 wide.
    size.x = std::min(size.x, area.x2 + 1 - area.x1);
    size.y = std::min(size.y, area.y2 + 1 - area.y1);
}

void MControl::Resize(MVector2DT<int> size)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    // A zero or negative axis resets the whole size to the minimal size. For example, {0,300}
    // becomes fMinimalSize. A collapsed control is not held to its minimal size.
    if (size.x <= 0 || size.y <= 0)
        size = fMinimalSize;
    else if (size == fSize)
        return;
    else if (!IsCollapsed())
        size = Max(fMinimalSize, size);
    fSize = size;
    GeometryMarkChanged(this, true);
    if (fWindow->HasFlag(MControlFlag::LaidOut))
        Refresh();
}

// The rect is inclusive. For example, {10,20,109,69} gives position (10,20) and size 100 by 50,
// and the window is then kept on screen.
void MControl::SetBounds(const MRectT<int>& rect)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    fPosition = {rect.x1, rect.y1};
    GeometryMarkChanged(this, true);
    Resize({rect.x2 + 1 - rect.x1, rect.y2 + 1 - rect.y1});
    FitToScreen();
}

// An overlay's position is relative to the parent's whole area. A layout-placed child's position
// already includes the client offset, because layouts arrange within the client rect. A
// hand-placed child is relative to the parent's client rect. Scrolling moves all but overlays.
int32_t MControl::GetPositionInParentX() const
{
    if (fFlags.Has(MControlFlag::Overlay))
        return fPosition.x;
    if (fFlags.Has(MControlFlag::PlacedByLayout))
        return fPosition.x + fScrollOffset.x;
    return fPosition.x + fScrollOffset.x + (fParent ? fParent->fClientRect.x1 : 0);
}

int32_t MControl::GetPositionInParentY() const
{
    if (fFlags.Has(MControlFlag::Overlay))
        return fPosition.y;
    if (fFlags.Has(MControlFlag::PlacedByLayout))
        return fPosition.y + fScrollOffset.y;
    return fPosition.y + fScrollOffset.y + (fParent ? fParent->fClientRect.y1 : 0);
}

MRectT<int> MControl::GetBoundsInParent() const
{
    const int32_t x = GetPositionInParentX();
    const int32_t y = GetPositionInParentY();
    const MVector2DT<int> size = GetCurrentSize();
    // The bounds are inclusive: x plus width minus 1.
    return {x, y, x + size.x - 1, y + size.y - 1};
}

void MControl::ApplyStyleSizes()
{
    // Only controls that are both placed by a layout and style-sized take the style's default
    // size; the rest keep theirs.
    if (fFlags.Has(MControlFlag::PlacedByLayout) && fFlags.Has(MControlFlag::StyleSize))
        fSize = RequireStyle(this).GetDefaultSize(this);
    for (MControl* child : fChildren)
        child->ApplyStyleSizes();
}

void MControl::RecomputeSize()
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    NoteAllSizesMayChange();
    // A style-sized control is zeroed, so that ComputeSizeCommon's max with the current size
    // cannot keep its old, larger size.
    if (fFlags.Has(MControlFlag::StyleSize))
        fSize = {0, 0};
    // A laid-out window drops its valid minimal sizes and refreshes. Before the layout, the sizes
    // are computed at once instead.
    if (fWindow->HasFlag(MControlFlag::LaidOut)) {
        fFlags.Clear(MControlFlag::MinimalSizesValid);
        fWindow->fFlags.Clear(MControlFlag::MinimalSizesValid);
        ApplyStyleSizes();
        Refresh();
    } else {
        ApplyStyleSizes();
        ComputeMinimalSizes();
    }
}

void MControl::UpdatePlacement()
{
    MStyle& style = RequireStyle(this);
    BeforeComputeSize();
    // A caption's "Help" button only where there is help to show; before the
    // style prepares the caption bar, so that the bar is laid out without it.
    if (fCaptionType != 0 && (fHelpFlags & kShowHelpFlag) != 0 && !fFlags.Has(MControlFlag::UseParentHelp))
        DropHelpMarker(this);
    style.PrepareControl(this, nullptr);
    fFlags.Set(MControlFlag::Registered);
    // Placement runs under the write lock already.
    ComputeClientAreas(style);
    const MVector2DT<int> size = GetCurrentSize();
    if (fParent) {
        // The client areas put the origin at the parent's plus the position
        // in it, which nothing placed since has moved.
        const MVector2DT<int> at{fOrigin.x - fParent->fOrigin.x, fOrigin.y - fParent->fOrigin.y};
        MRectT<int> visible{at.x, at.y, at.x + size.x - 1, at.y + size.y - 1};
        // An overlay is clipped only to what the parent shows. A layout-placed child is clipped to
        // the parent's full client rect, from before the layouts took their share. A hand-placed
        // child is clipped to what is left of that rect. For example, at (10,5), size 50 by 20,
        // with a full client rect {0,0,39,99}, the result is {10,5,39,24}, which becomes
        // {0,0,29,19} in the child's coordinates.
        if (fFlags.Has(MControlFlag::Overlay)) {
            visible = Intersect(visible, fParent->fVisibleRect);
        } else {
            visible = Intersect(visible, fFlags.Has(MControlFlag::PlacedByLayout) ? fParent->fFullClientRect
                                                                                  : fParent->fClientRect);
            visible = Intersect(visible, fParent->fVisibleRect);
        }
        fVisibleRect = visible.Offset({-at.x, -at.y});
    } else {
        // A root control sees its whole size.
        fVisibleRect = {0, 0, size.x - 1, size.y - 1};
    }
}

void MControl::UpdatePlacementRecursive()
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    // Nothing is placed until the window's layout has run; PrepareWindowForDisplay calls this
    // again once it has.
    if (!fWindow->HasFlag(MControlFlag::LaidOut))
        return;
    // Controls skipped while hidden are measured before placing, since their stored sizes may be
    // stale.
    if (fFlags.Has(MControlFlag::SizesSkipped))
        GeometryMeasureSkipped(this);
    for (MControl* child : fChildren)
        if (child->IsVisible() && child->HasFlag(MControlFlag::SizesSkipped))
            GeometryMeasureSkipped(child);
    UpdatePlacement();
    for (MControl* child : fChildren)
        if (child->IsVisible()) {
            // Placed at other sizes than it was measured at: what reads
            // them is measured again.
            if (child->fSize != child->fMeasuredSize || child->fCollapsedSize != child->fMeasuredCollapsedSize)
                GeometryMarkChanged(child, true);
            child->UpdatePlacementRecursive();
        }
    // PlacementDone runs only after the whole subtree is placed.
    fFlags.Set(MControlFlag::Placed);
    PlacementDone();
}

MRectT<int> MControl::GetClientMargins() { return RequireStyle(this).GetClientMargins(this, fInnerRect); }

MRectT<int> MControl::GetScreenArea() const
{
    MWindowSystem* system = GetWindowSystem();
    // With no window system, the area is the empty rect {0,0,-1,-1}.
    if (!system)
        return {0, 0, -1, -1};
    // A control not yet in a window gets the screen picked without a point.
    if (!fWindow)
        return system->GetCachedScreenRect(nullptr);
    // Only the screen it picks depends on the window's size.
    if (fWindow->fFlags.Has(MControlFlag::SizesPending))
        fWindow->fFlags.Set(MControlFlag::SizesScreenRead);
    GeometryNoteRead(fWindow);
    return GeometryScreenAround(*system, fWindow->fPosition,
                                GeometryCurrent(fWindow->IsCollapsed(), fWindow->fSize, fWindow->fCollapsedSize));
}

void MControl::ComputeClientRects(MStyle* style)
{
    (style ? *style : RequireStyle(this)).ComputeClientRects(this, fInnerRect, fClientRect);
    AdjustClientAreas(fInnerRect, fClientRect);
    fFullClientRect = fClientRect;
}

void MControl::ComputeOrigin()
{
    if (!fParent) {
        fOrigin = {0, 0};
        return;
    }
    // Origins are absolute from the root, which has {0,0}. They are built from the parent's
    // origin, so a parent's origin must be computed first.
    fOrigin = {fParent->fOrigin.x + GetPositionInParentX(), fParent->fOrigin.y + GetPositionInParentY()};
}

void MControl::ComputeClientAreas()
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    // The locked form of ComputeClientAreas; UpdatePlacement calls the unlocked one because it
    // already runs under the write lock.
    ComputeClientAreas(RequireStyle(this));
}

void MControl::ComputeClientAreas(MStyle& style)
{
    // The order matters. The rects and origin come first, because children's origins build on this
    // one. Collapsed sizes come before the layouts arrange the children.
    ComputeClientRects(&style);
    ComputeOrigin();
    for (MControl* child : fChildren)
        if (child->IsCollapsed())
            child->fCollapsedSize = style.GetCollapsedSize(child);
    MRectT<int> rest = fClientRect;
    // Each layout takes its part of the remaining rect and hands on what is left. The client
    // control fills the last remainder.
    for (MLayout* layout : fLayouts)
        rest = layout->Arrange(this, rest);
    fClientRect = rest;
    fInnerRect = Intersect(fInnerRect, fClientRect);
    if (fClientControl)
        fClientControl->PlaceInCell(fClientRect);
}

int32_t MControl::PlaceInAxis(int32_t ratio, int32_t border, int32_t low, int32_t high, bool start, bool end,
                              int32_t& length) const
{
    // A control with ratio 0 that is not plastic keeps its length and is aligned. For example, in
    // a cell from 0 to 99 with length 40 and border 2, start gives 2, end gives 100 - 2 - 40 = 58,
    // and centre gives 30, ignoring the border.
    if (ratio == 0 && !fFlags.Has(MControlFlag::Plastic)) {
        if (start)
            return low + border;
        if (end)
            return high + 1 - border - length;
        return low + (high + 1 - low - length) / 2;
    }
    // Any other control is stretched to the cell minus the border on both sides. In the example
    // above, that is length 96 at 2.
    length = high + 1 - low - 2 * border;
    return low + border;
}

void MControl::PlaceInCell(const MRectT<int>& cell)
{
    // Placement 16 fills the cell minus the borders. Otherwise bits 1 and 2 align at the
    // horizontal start or end, and bits 4 and 8 at the vertical start or end.
    if (fLayoutPlacement == 16) {
        fPosition = {cell.x1 + fLayoutBorder.x, cell.y1 + fLayoutBorder.y};
        fSize = {cell.x2 + 1 - cell.x1 - 2 * fLayoutBorder.x, cell.y2 + 1 - cell.y1 - 2 * fLayoutBorder.y};
    } else {
        const MVector2DT<int> current = GetCurrentSize();
        int32_t width = current.x;
        fPosition.x = PlaceInAxis(fLayoutRatio.x, fLayoutBorder.x, cell.x1, cell.x2, fLayoutPlacement & 1,
                                  fLayoutPlacement & 2, width);
        fSize.x = width;
        int32_t height = current.y;
        fPosition.y = PlaceInAxis(fLayoutRatio.y, fLayoutBorder.y, cell.y1, cell.y2, fLayoutPlacement & 4,
                                  fLayoutPlacement & 8, height);
        // A collapsed control keeps its full height for when it opens again.
        if (!IsCollapsed())
            fSize.y = height;
    }
    ComputeOrigin();
}

MControl* MControl::GetVisibleChildAt(MVector2DT<int> point) const
{
    // Children are tested in order, and the first visible one holding the point wins. The point is
    // in this control's own coordinates.
    for (MControl* child : fChildren) {
        if (!child->IsVisible())
            continue;
        const MRectT<int> bounds = child->GetBoundsInParent();
        if (point.x >= bounds.x1 && point.x <= bounds.x2 && point.y >= bounds.y1 && point.y <= bounds.y2)
            return child;
    }
    return nullptr;
}

// --- Windows -------------------------------------------------------------------

void MControl::PrepareWindowForDisplay()
{
    // LaidOut is cleared, so SetSize calls made during measuring only store and mark sizes. It is
    // set again before placing.
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    // Size changes made while the sizes are computed are only recorded.
    fFlags.Clear(MControlFlag::LaidOut);
    // Any type other than 2 or 20 is turned into 2, and the style's defaults are applied again for
    // it.
    if (fControlType != 2 && fControlType != 20) { // "window", "menu"
        fControlType = 2;
        ApplyStyleDefaults();
    }
    bool loadAttempted = false;
    // The state file is read at most once per window; StateFileLoaded stays set even if nothing
    // was restored.
    if (fFlags.Has(MControlFlag::AutoSaveState) && !fFlags.Has(MControlFlag::StateFileLoaded) && IsWindow()) {
        LoadStateFile();
        fFlags.Set(MControlFlag::StateFileLoaded);
        loadAttempted = true;
    }
    MStyle& style = RequireStyle(this);
    // Both minimal-size passes and the placing measure the same texts.
    const MTextMeasureMemo measured;
    if (IsCollapsed())
        fCollapsedSize = style.GetCollapsedSize(this);
    // The current-size pass reads hidden controls too.
    const bool adaptPass = !fFlags.Has(MControlFlag::AdaptPassDone);
    // A relayout measures only what may have changed since the last one;
    // a first layout, and one after a change no control records, measure all.
    const uint32_t generation = gGeometrySizesGeneration.load(std::memory_order_relaxed);
    // A relayout is incremental only if this is not a current-size pass, the window was measured
    // before, and no global change has bumped the generation since.
    const bool incremental = !adaptPass && fFlags.Has(MControlFlag::SizesMeasured) && fSizesGeneration == generation;
    fSizesGeneration = generation;
    // A window resized since its last measuring, for example by the user, measures its own sizes
    // again.
    if (fSize != fMeasuredSize || fCollapsedSize != fMeasuredCollapsedSize)
        fFlags.Set(MControlFlag::SizesChanged);
    fFlags.Clear(MControlFlag::SizesNeedAnotherPass);
    // Pending marks must be in place before measuring starts, so early reads during it are caught.
    GeometryMarkPending(this, adaptPass, incremental);
    {
        // Both flags hold only for this first measuring and are restored after it.
        MControlFlagScope hiddenToo(this, MControlFlag::MeasureHidden, adaptPass);
        MControlFlagScope skipping(this, MControlFlag::SizesIncremental, incremental);
        ComputeMinimalSizes();
    }
    // The current sizes overwrite minimal sizes, which the next pass restores.
    bool adapted = false;
    if (adaptPass) {
        // The walk goes children first, because a parent's current size reads its children's
        // current sizes.
        auto current = [&adapted](auto& self, MControl* control) -> void {
            for (MControl* child : control->fChildren)
                self(self, child);
            if (control->HasFlag(MControlFlag::AdaptSize)) {
                control->ComputeCurrentSize();
                adapted = true;
            }
        };
        current(current, this);
        fFlags.Set(MControlFlag::AdaptPassDone);
    }
    if (fFlags.Has(MControlFlag::AutoDetectMinimalSize) && !fFlags.Has(MControlFlag::MinimalSizesValid)) {
        // A pass in which every size read was final is a fixed point: the
        // second would compute the same.
        if (adapted || fFlags.Has(MControlFlag::SizesNeedAnotherPass))
            ComputeMinimalSizes();
        fFlags.Set(MControlFlag::MinimalSizesValid);
        const int32_t mode = GetResizeMode();
        // The resize flags follow the resize mode's bit 1 for horizontal and bit 2 for vertical.
        fFlags.Set(MControlFlag::ResizableHorizontally, mode & 1);
        fFlags.Set(MControlFlag::ResizableVertically, mode & 2);
    }
    // LaidOut must be set before placing, since UpdatePlacementRecursive does nothing without it.
    fFlags.Set(MControlFlag::LaidOut);
    MWindowSystem* system = IsWindow() ? GetWindowSystem() : nullptr;
    if (fWindow == this && !fBackgroundBitmap && system) {
        MAlphaMask outline;
        style.GetWindowOutline(this, outline);
        // An empty outline leaves the window's shape unchanged.
        if (outline.GetWidth() > 0 && outline.GetHeight() > 0)
            system->SetWindowShape(this, &outline);
    }
    {
        // SizesFresh says the sizes were computed in this very layout, and it holds only while the
        // window is placed.
        MControlFlagScope fresh(this, MControlFlag::SizesFresh, true);
        UpdatePlacementRecursive();
    }
    BuildTabRing();
    if (fFlags.Has(MControlFlag::MoveToScreenCenter)) {
        // Centring is skipped when the state file restored the position. MoveToScreenCenter is
        // cleared either way, so a later layout keeps the place.
        if (!(loadAttempted && fFlags.Has(MControlFlag::PositionRestored)))
            CenterOnScreen();
        fFlags.Clear(MControlFlag::MoveToScreenCenter);
    }
    if (system) {
        system->PreparedForDisplay(this);
        system->Invalidate(this, nullptr);
        FitToScreen();
        UpdateMouseCursor();
    }
}

void MControl::CenterOnScreen()
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    if (!IsWindow() || !GetWindowSystem())
        return;
    // A window with an owner is centred on the owner's screen. Coordinates are clamped to 0, not
    // to the screen's edge. For example, on area {0,0,1919,1079}, a 400 by 300 window goes to
    // (760,390).
    const MRectT<int> area = (fOwnerWindow ? fOwnerWindow : this)->GetScreenArea();
    const MVector2DT<int> size = GetCurrentSize();
    const MVector2DT<int> centre{area.x1 + (area.x2 + 1 - area.x1) / 2, area.y1 + (area.y2 + 1 - area.y1) / 2};
    MoveWindowTo({std::max(0, centre.x - size.x / 2), std::max(0, centre.y - size.y / 2)});
}

bool MControl::IsMaximized() const
{
    MWindowSystem* system = GetWindowSystem();
    return IsWindow() && system && system->IsMaximized(const_cast<MControl*>(this));
}

void MControl::MoveInsideScreen(MVector2DT<int> point)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    MWindowSystem* system = GetWindowSystem();
    if (!IsWindow() || !system)
        return;
    const MRectT<int> area = system->GetCachedScreenRect(&point);
    const MVector2DT<int> size = GetCurrentSize();
    // The window is shifted left until its right edge fits, then shifted right to the screen's
    // left edge. A window wider than the screen therefore ends at the left edge. For example, with
    // area x from 0 to 1919, point.x 1800 and width 300, the right edge 2099 moves back 180 to x
    // 1620.
    if (point.x + size.x - 1 > area.x2)
        point.x -= point.x + size.x - 1 - area.x2;
    point.x = std::max(point.x, area.x1);
    if (point.y + size.y - 1 > area.y2)
        point.y -= point.y + size.y - 1 - area.y2;
    point.y = std::max(point.y, area.y1);
    MoveWindowTo(point);
}

void MControl::MoveWindowTo(MVector2DT<int> point)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    MWindowSystem* system = GetWindowSystem();
    if (!IsWindow() || !system)
        return;
    fPosition = point;
    system->SetPosition(this, point);
}

void MControl::FitToScreen()
{
    MWindowSystem* system = GetWindowSystem();
    if (!IsWindow() || !system)
        return;
    const MRectT<int> area = GetScreenArea();
    const MVector2DT<int> size = GetCurrentSize();
    MRectT<int> rect{fPosition.x, fPosition.y, fPosition.x + size.x - 1, fPosition.y + size.y - 1};
    // An empty area leaves the rect as it is, so the frame is still pushed to the system.
    if (!area.IsEmpty()) {
        // Right edge first, then left; bottom, then top; what stays larger is clipped.
        if (rect.x2 > area.x2)
            rect = rect.Offset({area.x2 - rect.x2, 0});
        if (rect.x1 < area.x1)
            rect = rect.Offset({area.x1 - rect.x1, 0});
        if (rect.y2 > area.y2)
            rect = rect.Offset({0, area.y2 - rect.y2});
        if (rect.y1 < area.y1)
            rect = rect.Offset({0, area.y1 - rect.y1});
        rect.x2 = std::min(rect.x2, area.x2);
        rect.y2 = std::min(rect.y2, area.y2);
    }
    fPosition = {rect.x1, rect.y1};
    const MVector2DT<int> fitted{rect.x2 + 1 - rect.x1, rect.y2 + 1 - rect.y1};
    if (!(fitted == size)) {
        // A collapsed window with a collapsed size takes the fitted size there, which leaves its
        // full size for when it opens.
        if (IsCollapsed() && (fCollapsedSize.x != 0 || fCollapsedSize.y != 0))
            fCollapsedSize = fitted;
        else
            fSize = fitted;
    }
    // The frame goes to the system and OnWindowSizeChanged runs even when nothing moved.
    system->SetFrame(this, rect);
    OnWindowSizeChanged(fitted);
}

void MControl::SyncWithSystemWindow(bool withSize)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    MWindowSystem* system = GetWindowSystem();
    if (!IsWindow() || !system)
        return;
    const MRectT<int> frame = system->GetFrame(this);
    fPosition = {frame.x1, frame.y1};
    if (!withSize)
        return;
    const MVector2DT<int> extent{frame.x2 + 1 - frame.x1, frame.y2 + 1 - frame.y1};
    // A collapsed window stores the frame's extent as its collapsed size. If it is unchanged, the
    // method returns without a refresh. An open window is never made smaller than its minimal
    // size.
    if (IsCollapsed()) {
        if (fCollapsedSize == extent)
            return;
        fCollapsedSize = extent;
    } else {
        SetSize(Max(fMinimalSize, extent));
    }
    Refresh();
}

void MControl::BeginResize(MVector2DT<int> point, uint8_t edges)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    if (IsMaximized())
        return;
    // The position is read back from the system first, so the drag rect starts from where the
    // window really is.
    SyncWithSystemWindow(false);
    fResizeEdges = edges;
    ComputeDragRect(point);
    MWindowSystem* system = GetWindowSystem();
    // The outline is shown only by a system without live resizing.
    if (system && !(system->GetKind() & MWindowSystem::kLiveResize))
        system->ShowResizeOutline(this, {fDragPoint.x, fDragPoint.y, fDragSize.x, fDragSize.y}, true);
    fFlags.Set(MControlFlag::Dragging);
    if (system)
        system->SetCapture(this, true);
}

void MControl::BeginMove(MVector2DT<int> point)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    if (IsMaximized())
        return;
    SyncWithSystemWindow(false);
    // Here fDragPoint is the grab point, whereas ComputeDragRect sets it to the window's position.
    fDragPoint = point;
    fFlags.Set(MControlFlag::Moving);
    fFlags.Set(MControlFlag::Dragging);
    if (MWindowSystem* system = GetWindowSystem())
        system->SetCapture(this, true);
}

void MControl::ComputeDragRect(MVector2DT<int> point)
{
    fDragPoint = fPosition;
    // One axis of the drag: low edge bit, high edge bit.
    auto axis = [](int32_t& start, int32_t& length, int32_t position, int32_t size, int32_t minimal,
                   int32_t maximal, int32_t p, bool low, bool high, bool resizable) {
        if (low) {
            start = position + p;
            length = size - p;
            if (length < minimal) {
                start -= minimal - length;
                length = minimal;
            }
        } else if (high) {
            length = p;
        } else {
            length = size;
        }
        length = std::max(length, minimal);
        // An axis that cannot be resized is held at its minimal length.
        length = std::min(length, resizable ? maximal : minimal);
    };
    axis(fDragPoint.x, fDragSize.x, fPosition.x, fSize.x, fMinimalSize.x, fMaximalSize.x, point.x,
         fResizeEdges & 1, fResizeEdges & 2, fFlags.Has(MControlFlag::ResizableHorizontally));
    axis(fDragPoint.y, fDragSize.y, fPosition.y, fSize.y, fMinimalSize.y, fMaximalSize.y, point.y,
         fResizeEdges & 4, fResizeEdges & 8, fFlags.Has(MControlFlag::ResizableVertically));
}

uint8_t MControl::GetResizeEdges(MVector2DT<int> point)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    // The returned bits are 1 for left, 2 for right, 4 for top and 8 for bottom, as
    // ComputeDragRect reads them.
    const bool horizontal = fFlags.Has(MControlFlag::ResizableHorizontally);
    const bool vertical = fFlags.Has(MControlFlag::ResizableVertically);
    if (IsCollapsed() || fBackgroundBitmap || (!horizontal && !vertical) || IsMaximized())
        return 0;
    const MVector2DT<int> size = GetCurrentSize();
    const int32_t border = fResizeBorder;
    // Near a corner the grab zone is four borders wide, so corners are easier to hit. For example,
    // with border 3 and size 400 by 300, point (398,150) is not near a corner, the zone is 3 wide,
    // and 398 > 397 gives right.
    const bool nearCorner = std::min(point.x, size.x - point.x) <= 4 * border &&
                            std::min(point.y, size.y - point.y) <= 4 * border;
    const int32_t grab = nearCorner ? 4 * border : border;
    // An embedded window can be resized only from its right and bottom edges.
    const bool embedded = fFlags.Has(MControlFlag::Embedded);
    uint8_t edges = 0;
    if (horizontal) {
        if (point.x > size.x - grab)
            edges |= 2;
        else if (point.x < grab && !embedded)
            edges |= 1;
    }
    if (vertical) {
        if (point.y > size.y - grab)
            edges |= 8;
        else if (point.y < grab && !embedded)
            edges |= 4;
    }
    // A visible child under the pointer takes the press, so no edge is offered there.
    if (edges && GetVisibleChildAt(point))
        return 0;
    return edges;
}
