#include "gui/MLayoutCheck.h"

#include <cxxabi.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <typeinfo>

#include "core/MSynchronizationObject.h"
#include "graphics/MDrawer.h"
#include "graphics/MTextFit.h"
#include "gui/MControl.h"
#include "gui/MWindowSystem.h"
#include "gui/controls/MStatic.h"
#include "gui/controls/MScroller.h"

namespace {

// The class of a control without an id, as its source names it.
MString ControlClassName(const MControl& control)
{
    const char* mangled = typeid(control).name();
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                     std::free);
    const char* name = status == 0 && demangled ? demangled.get() : mangled;
    return MString::From8Bit(name, int32_t(std::strlen(name)));
}

// An unnamed control's id is its number among its siblings: its class says more.
MString ControlPart(const MControl& control)
{
    const MString& id = control.GetId();
    bool numbered = true;
    for (int32_t i = 0; i < id.GetLength() && numbered; ++i)
        numbered = id[i] >= u'0' && id[i] <= u'9';
    return numbered ? ControlClassName(control) : id;
}

MString Bounds(const MRectT<int>& r) { return MString::Format("%d,%d,%d,%d", r.x1, r.y1, r.x2, r.y2); }

// The panel a scroller moves under its bars is larger than the scroller by
// design; what it holds is checked inside it as everywhere.
bool IsScrolledContainer(const MControl& parent, const MControl& child)
{
    const auto* scroller = dynamic_cast<const MScroller*>(&parent);
    return scroller && static_cast<const MControl*>(scroller->GetContainer()) == &child;
}

}  // namespace

MString DescribeControlForChecks(const MControl& control)
{
    MString path = ControlPart(control);
    for (const MControl* parent = control.GetParent(); parent; parent = parent->GetParent())
        path = ControlPart(*parent) + "/" + path;
    return path;
}

std::vector<MLayoutFinding> CheckWindowLayout(MControl& window)
{
    MSynchronizationGuard guard(window.GetLock(), MERWLock::kRead);
    std::vector<MLayoutFinding> findings;
    const auto note = [&](MLayoutFinding::Kind kind, const MControl& control, const MRectT<int>& bounds,
                          MVector2DT<int> limit) {
        findings.push_back({kind, &control, DescribeControlForChecks(control), bounds, limit});
    };
    // The window itself: a window system squeezes one that needs more than
    // the screen.
    const MVector2DT<int> windowSize = window.GetCurrentSize(), windowMinimal = window.GetMinimalSize();
    if (windowSize.x < windowMinimal.x || windowSize.y < windowMinimal.y)
        note(MLayoutFinding::BelowMinimalSize, window, {0, 0, windowSize.x - 1, windowSize.y - 1}, windowMinimal);
    std::vector<const MControl*> pending{&window};
    while (!pending.empty()) {
        const MControl* control = pending.back();
        pending.pop_back();
        const MVector2DT<int> size = control->GetCurrentSize();
        for (int32_t i = 0; i < control->GetChildCount(); ++i) {
            const MControl* child = control->GetChild(i);
            if (!child->IsVisible() || (control->IsCollapsed() && child->GetVisibleRect().IsEmpty()))
                continue;
            const MVector2DT<int> childSize = child->GetCurrentSize();
            const MRectT<int> bounds{child->GetPositionInParentX(), child->GetPositionInParentY(),
                                     child->GetPositionInParentX() + childSize.x - 1,
                                     child->GetPositionInParentY() + childSize.y - 1};
            if ((bounds.x1 < 0 || bounds.y1 < 0 || bounds.x2 >= size.x || bounds.y2 >= size.y) &&
                !IsScrolledContainer(*control, *child))
                note(MLayoutFinding::OutsideParent, *child, bounds, size);
            const MVector2DT<int> minimal = child->GetMinimalSize();
            if (!child->IsCollapsed() && (childSize.x < minimal.x || childSize.y < minimal.y))
                note(MLayoutFinding::BelowMinimalSize, *child, bounds, minimal);
        }
        // A collapsed control shows its caption only: what it holds is not shown.
        for (int32_t i = control->GetChildCount() - 1; i >= 0; --i)
            if (control->GetChild(i)->IsVisible() &&
                !(control->IsCollapsed() && control->GetChild(i)->GetVisibleRect().IsEmpty()))
                pending.push_back(control->GetChild(i));
    }
    return findings;
}

MString DescribeLayoutFindings(const std::vector<MLayoutFinding>& findings)
{
    MString lines;
    for (const MLayoutFinding& finding : findings) {
        lines += finding.kind == MLayoutFinding::OutsideParent ? "outside its parent " : "below its minimal size ";
        lines += "[" + finding.name + "] " + Bounds(finding.bounds);
        lines += MString::Format(" limit %dx%d\n", finding.limit.x, finding.limit.y);
    }
    return lines;
}

void PaintWholeWindow(MControl& window)
{
    // The window's own pixels, where it paints into a picture: what the texts
    // painted there show is read again once the whole window is painted.
    MTextFitRecorder* recorder = MTextFitRecorder::GetInstalled();
    MWindowSystem* system = recorder ? window.GetWindowSystem() : nullptr;
    MDrawer* drawer = system ? system->GetDrawer(&window) : nullptr;
    MVector2DT<int> offset;
    const MBitmap* surface = drawer ? drawer->GetPaintedPixels(offset) : nullptr;
    if (surface)
        recorder->WatchPicture(*surface);
    window.MarkAllDirty();
    window.PerformPaintDispatch();
    if (surface)
        recorder->FindPaintedOver();
}
