/*
 * Base layout: it keeps the controls it places, flags them as placed by a layout and links them
 * back to it, and offers two size computers (minimal and current) that give a control's need on
 * one axis, borders included. The stack helpers serve layouts that line controls up in a column or
 * row, in this order: MeasureStack totals fixed lengths and ratio weights, MinimalStackLength
 * gives the shortest length that still meets every ratio control's need, and ArrangeStack hands
 * each visible control its cell. The base Arrange returns its rectangle untouched, and its
 * ComputeSize adds nothing.
 */
#include "gui/MLayout.h"

#include <algorithm>
#include <climits>
#include <memory>

#include "gui/MControl.h"
#include "gui/MStyle.h"
#include "gui/MWindows.h"
#include "gui/MXmlAttributes.h"

// Shared, stateless computers; ComputeMinimalSize and ComputeCurrentSize pass them to ComputeSize.
const MLayout::MinimalSizeComputer MLayout::kMinimal;
const MLayout::CurrentSizeComputer MLayout::kCurrent;

namespace {

// The collapsed length when collapsed and not 0, else the size.
int32_t CollapsedSized(MControl* control, int32_t axis)
{
    const MVector2DT<int> size = control->GetCurrentSize();
    return axis == 0 ? size.x : size.y;
}

}  // namespace

int32_t MLayout::CurrentSizeComputer::Width(MControl* control) const
{
    // A plastic control reports its minimal width, any other its current width; the border counts
    // on both sides.
    const int32_t width =
        control->HasFlag(MControlFlag::Plastic) ? control->GetMinimalSize().x : CollapsedSized(control, 0);
    return width + 2 * control->GetLayoutBorder().x;
}

int32_t MLayout::CurrentSizeComputer::Height(MControl* control) const
{
    const int32_t height =
        control->HasFlag(MControlFlag::Plastic) ? control->GetMinimalSize().y : CollapsedSized(control, 1);
    return height + 2 * control->GetLayoutBorder().y;
}

int32_t MLayout::MinimalSizeComputer::Width(MControl* control) const
{
    int32_t width = control->GetMinimalSize().x;
    // A control that has no ratio on this axis and is not plastic cannot stretch, so its minimum
    // is at least its current width; ratio and plastic controls need only their minimal width.
    if (control->GetLayoutRatio().x == 0 && !control->HasFlag(MControlFlag::Plastic))
        width = std::max(width, CollapsedSized(control, 0));
    return width + 2 * control->GetLayoutBorder().x;
}

int32_t MLayout::MinimalSizeComputer::Height(MControl* control) const
{
    int32_t height;
    // A collapsed control needs only its collapsed height, whatever its minimal size.
    if (control->IsCollapsed())
        height = control->GetCollapsedSize().y;
    else {
        height = control->GetMinimalSize().y;
        if (control->GetLayoutRatio().y == 0 && !control->HasFlag(MControlFlag::Plastic))
            height = std::max(height, control->GetSize().y);
    }
    return height + 2 * control->GetLayoutBorder().y;
}

MLayout::MLayout(MControl* owner)
{
    if (owner)
        owner->AppendLayout(this);
}

MLayout::~MLayout()
{
    // Unlinks every held control so that none keeps pointing at this destroyed layout.
    for (MControl* control : fControls) {
        control->SetFlag(MControlFlag::PlacedByLayout, false);
        control->SetOwningLayout(nullptr);
    }
}

void MLayout::LoadFromXml(const MXMLItem& element)
{
    ReadDistanceAttribute(element, "layoutspace", fSpace);
    ReadDistanceAttribute(element, "deflayoutborderx", fDefaultBorderX);
    ReadDistanceAttribute(element, "deflayoutbordery", fDefaultBorderY);
}

void MLayout::LoadControlPlacement(MControl*, const MXMLItem&) {}

int32_t MLayout::RegisterControl(MControl* control)
{
    control->SetFlag(MControlFlag::PlacedByLayout);
    MVector2DT<int> border = control->GetLayoutBorder();
    // A default border replaces the control's own only when it is set; the initial -1 keeps the
    // control's value, while fDefaultBorderX = 3 makes border.x 3.
    if (fDefaultBorderX >= 0)
        border.x = fDefaultBorderX;
    if (fDefaultBorderY >= 0)
        border.y = fDefaultBorderY;
    control->SetLayoutBorder(border);
    control->SetOwningLayout(this);
    return fControls.Add(control);
}

void MLayout::RemoveControl(MControl* control)
{
    // A control that is not held (index -1) is still unflagged, unlinked and told that its size
    // may change.
    const int32_t index = IndexOfPointer(fControls, control);
    if (index >= 0)
        fControls.RemovePointerAt(index, false, false);
    control->SetFlag(MControlFlag::PlacedByLayout, false);
    control->SetOwningLayout(nullptr);
    control->NoteSizeMayChange();
}

void MLayout::AddControl(MControl* control)
{
    RegisterControl(control);
    // The stack helpers read layout data as an extra gap after the control; a newly added control
    // starts with none.
    control->SetLayoutData(0);
    control->NoteSizeMayChange();
}

void MLayout::SetControlSpan(MControl*, int32_t, int32_t) {}

MRectT<int> MLayout::Arrange(MControl*, const MRectT<int>& rect) { return rect; }

void MLayout::ComputeSize(MControl*, MLayoutSizes&, const SizeComputer&) {}

void MLayout::ComputeMinimalSize(MControl* owner, MLayoutSizes& sizes) { ComputeSize(owner, sizes, kMinimal); }

void MLayout::ComputeCurrentSize(MControl* owner, MLayoutSizes& sizes) { ComputeSize(owner, sizes, kCurrent); }

int32_t MLayout::GetResizeMode() { return 0; }

void MLayout::MoveControl(int32_t from, int32_t to)
{
    const int32_t last = fControls.GetCount() - 1;
    if (last < 0)
        return;
    // Both indices are clamped into the list, so a move out of range goes to an end; with 3
    // controls, MoveControl(5, -1) moves item 2 to 0.
    fControls.MoveArrayItem(std::clamp(from, 0, last), std::clamp(to, 0, last));
    fControls[0]->NoteSizeMayChange();
}

int32_t MLayout::GetSpace(int32_t metric) const
{
    if (fControls.GetCount() == 0)
        return 0;
    // The style comes from the first control; without controls there is nobody to ask, hence the
    // early 0.
    MStyle* style = fControls[0]->GetStyle();
    return (style ? style->GetMetric(metric) : 0) + fSpace;
}

int32_t MLayout::Thickness(int32_t axis, const SizeComputer& computer, int32_t& count) const
{
    int32_t largest = 0;
    count = 0;
    for (MControl* control : fControls) {
        if (!control->IsVisible())
            continue;
        ++count;
        largest = std::max(largest, axis == 0 ? computer.Width(control) : computer.Height(control));
    }
    return largest;
}

MLayout::Measure MLayout::MeasureStack(int32_t axis, int32_t length, const SizeComputer& computer, int32_t space)
{
    // axis 1: a column (heights along it, widths across); axis 0: a row.
    Measure m;
    for (MControl* control : fControls) {
        if (!control->IsVisible())
            continue;
        const MVector2DT<int> ratio = control->GetLayoutRatio();
        const int32_t along = axis == 1 ? ratio.y : ratio.x;
        // A plastic control's length along the axis depends on the length across, so it is
        // computed and stored here and totalled apart from fixed; its ratio is counted too.
        if (control->HasFlag(MControlFlag::Plastic)) {
            const MVector2DT<int> border = control->GetLayoutBorder();
            MVector2DT<int> size = control->GetSize();
            if (axis == 1) {
                // The across length is the column width minus both horizontal borders; with length
                // 200 and border.x 4 this asks GetPlasticSize(0, 192).
                size.y = control->GetPlasticSize(0, length - 2 * border.x);
                (along != 0 ? m.plasticWithRatio : m.plasticFixed) += size.y + 2 * border.y;
            } else {
                size.x = control->GetPlasticSize(1, length - 2 * border.y);
                (along != 0 ? m.plasticWithRatio : m.plasticFixed) += size.x + 2 * border.x;
            }
            control->StoreSize(size);
            m.ratio += along;
        } else if (along != 0 && (axis == 0 || !control->IsCollapsed())) {
            m.ratio += along;
        } else {
            m.fixed += axis == 1 ? computer.Height(control) : computer.Width(control);
        }
        // Each visible control adds its gap plus space, so fixed holds one space more than the
        // gaps between controls; ArrangeStack and MinimalStackLength take that surplus back.
        m.fixed += control->GetLayoutData() + space;
    }
    return m;
}

void MLayout::ArrangeStack(int32_t axis, const MRectT<int>& rect, int64_t fixed, int64_t ratio, int32_t space)
{
    const int32_t low = axis == 1 ? rect.y1 : rect.x1;
    const int32_t high = axis == 1 ? rect.y2 : rect.x2;
    // The free length is what the ratio controls share; adding space cancels the surplus that
    // MeasureStack counted. With rect y 0..99, space 5, one fixed control 20 high and ratios 1 and
    // 2, fixed is 20 + 3*5 = 35 and free = 100 + 5 - 35 = 70.
    int64_t free = std::max<int64_t>(0, int64_t(high) - low + 1 + space - fixed);
    int32_t position = low;
    for (MControl* control : fControls) {
        if (!control->IsVisible())
            continue;
        const MVector2DT<int> ratios = control->GetLayoutRatio();
        const int32_t along = axis == 1 ? ratios.y : ratios.x;
        int32_t length;
        if (along != 0 && (axis == 0 || !control->IsCollapsed())) {
            // Each ratio control takes its share of what remains, so rounding leftovers go to
            // later controls and the shares add up to free exactly: 1*70/3 = 23, then 2*47/2 = 47.
            // A zero total ratio gives 0 rather than dividing.
            length = ratio > 0 ? static_cast<int32_t>(along * free / ratio) : 0;
            free -= length;
            ratio -= along;
        } else {
            const MVector2DT<int> current = control->GetCurrentSize();
            const MVector2DT<int> border = control->GetLayoutBorder();
            length = axis == 1 ? current.y + 2 * border.y : current.x + 2 * border.x;
        }
        // The cell spans the whole rectangle across the axis; only its position and length along
        // the axis vary.
        const MRectT<int> cell = axis == 1 ? MRectT<int>{rect.x1, position, rect.x2, position + length - 1}
                                           : MRectT<int>{position, rect.y1, position + length - 1, rect.y2};
        control->PlaceInCell(cell);
        position += length + space + control->GetLayoutData();
    }
}

int32_t MLayout::MinimalStackLength(int32_t axis, int64_t fixed, int64_t ratio, const SizeComputer& computer,
                                    int32_t space)
{
    int64_t largest = 0;
    for (MControl* control : fControls) {
        // Plastic controls are left out here because MeasureStack sized them apart.
        if (!control->IsVisible() || control->HasFlag(MControlFlag::Plastic))
            continue;
        const MVector2DT<int> ratios = control->GetLayoutRatio();
        const int32_t along = axis == 1 ? ratios.y : ratios.x;
        if (along <= 0 || (axis == 1 && control->IsCollapsed()))
            continue;
        const int32_t need = axis == 1 ? computer.Height(control) : computer.Width(control);
        // A control of weight along out of a total ratio that needs need forces the ratio part to
        // be at least need*ratio/along; at need 30 and weight 1 of 3 that is 90. The largest
        // demand wins.
        largest = std::max(largest, static_cast<int64_t>(need) * ratio / along);
    }
    // The surplus space that MeasureStack counted is removed, and the result is clamped into
    // 0..INT32_MAX.
    return static_cast<int32_t>(std::clamp<int64_t>(largest + fixed - space, 0, INT32_MAX));
}
