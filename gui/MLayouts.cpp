/*
 * Implements the layouts other than the grid: side bands, client stacks, a switch that shows one
 * control, a fixed border inset and a corner layout. Each layout has two paths: ComputeSize adds
 * to an MLayoutSizes total what it needs, and Arrange places controls in a rectangle and returns
 * the part left for later layouts. Side and client layouts build on shared stack helpers
 * (Thickness, MeasureStack, ArrangeStack, MinimalStackLength). The corner layout owns four client
 * stacks for its edges and four single-control corner slots, and sizes its bands from their
 * minimal sizes.
 */
#include "gui/MLayouts.h"

#include <algorithm>

#include "core/MException.h"
#include "core/MString.h"
#include "gui/MControl.h"
#include "gui/MServiceNotImplemented.h"
#include "gui/MStyle.h"
#include "gui/MWindows.h"
#include "gui/MXmlAttributes.h"
#include "values/MGUIEnumerations.h"

namespace {

[[noreturn]] void ThrowInvalidDirection()
{
    throw MException(MString(), "Invalid side-layout direction.", MException::kGeneral);
}

void ClearPads(MLayoutSizes& sizes) { sizes.padLeft = sizes.padTop = sizes.padRight = sizes.padBottom = 0; }

}  // namespace

void MLayoutSideBase::LoadControlPlacement(MControl* control, const MXMLItem& element)
{
    // The current layout data is the default, so it changes only when a "space" attribute is
    // present.
    int32_t space = control->GetLayoutData();
    if (ReadDistanceAttribute(element, "space", space))
        control->SetLayoutData(space);
}

// --- Side bands ------------------------------------------------------------------

bool MLayoutSide::IsColumn() const
{
    // Left, Right, Top and Bottom are the only valid directions; any other throws, even when the
    // band holds no controls.
    if (fDirection < Left || fDirection > Bottom)
        ThrowInvalidDirection();
    return fDirection == Left || fDirection == Right;
}

MRectT<int> MLayoutSide::Arrange(MControl*, const MRectT<int>& rect)
{
    const bool column = IsColumn();
    // The direction is checked before the empty case, so an empty band with a valid direction
    // hands back the whole rectangle.
    if (fControls.GetCount() == 0)
        return rect;
    const int32_t s = GetSpace();
    // A lone plastic control has the cross size of its minimal size recomputed from the band's
    // length: a left or right band sets its minimal width from the rectangle's height.
    if (fControls.GetCount() == 1) {
        MControl* only = fControls[0];
        if (only->HasFlag(MControlFlag::Plastic) && only->IsVisible()) {
            MVector2DT<int> minimal = only->GetMinimalSize();
            if (column)
                minimal.x = only->GetPlasticSize(1, rect.y2 + 1 - rect.y1);
            else
                minimal.y = only->GetPlasticSize(0, rect.x2 + 1 - rect.x1);
            only->SetMinimalSize(minimal);
        }
    }
    int32_t visible = 0;
    // Thickness is measured across the band: along x for a column band, along y for a row band.
    const int32_t thickness = Thickness(column ? 0 : 1, kCurrent, visible);
    // With no visible control or no thickness, the band takes no space at all.
    if (visible == 0 || thickness < 1)
        return rect;
    const int32_t axis = column ? 1 : 0;
    const Measure m = MeasureStack(axis, thickness, kCurrent, s);
    const int32_t l = rect.x1, t = rect.y1, r = rect.x2, b = rect.y2;
    switch (fDirection) {
    case Left:
        ArrangeStack(axis, {l, t, l + thickness - 1, b}, m.fixed, m.ratio, s);
        // The band sits against its side and the rest is returned minus thickness and spacing: a
        // left band of 40 with spacing 5 over x 0 to 199 uses 0 to 39, and the rest starts at 45.
        return {l + thickness + s, t, r, b};
    case Right:
        ArrangeStack(axis, {r + 1 - thickness, t, r, b}, m.fixed, m.ratio, s);
        return {l, t, r - thickness - s, b};
    case Top:
        ArrangeStack(axis, {l, t, r, t + thickness - 1}, m.fixed, m.ratio, s);
        return {l, t + thickness + s, r, b};
    default:
        ArrangeStack(axis, {l, b + 1 - thickness, r, b}, m.fixed, m.ratio, s);
        return {l, t, r, b - thickness - s};
    }
}

void MLayoutSide::ComputeSize(MControl*, MLayoutSizes& sizes, const SizeComputer& computer)
{
    const bool column = IsColumn();
    if (fControls.GetCount() == 0)
        return;
    const int32_t s = GetSpace();
    int32_t visible = 0;
    const int32_t thickness = Thickness(column ? 0 : 1, computer, visible);
    const int32_t axis = column ? 1 : 0;
    const Measure m = MeasureStack(axis, thickness, computer, s);
    // The band's minimal length counts plastic fixed controls, which Arrange leaves out of its
    // fixed part.
    const int32_t length = MinimalStackLength(axis, m.fixed + m.plasticFixed, m.ratio, computer, s);
    if (column) {
        sizes.width += thickness + s;
        sizes.clientWidth -= thickness + s;
        // The spacing the client cannot absorb becomes padding on the band's side only: client
        // width 20 with thickness 30 and spacing 5 leaves -15, so the pad is 5 and the client
        // width becomes 0.
        const int32_t pad = std::max(0, std::min(-sizes.clientWidth, s));
        (fDirection == Left ? sizes.padLeft : sizes.padRight) = pad;
        sizes.padTop = sizes.padBottom = 0;
        sizes.clientWidth = std::max(0, sizes.clientWidth);
        sizes.clientHeight = std::max(sizes.clientHeight, length);
    } else {
        sizes.height += thickness + s;
        sizes.clientHeight -= thickness + s;
        const int32_t pad = std::max(0, std::min(-sizes.clientHeight, s));
        (fDirection == Top ? sizes.padTop : sizes.padBottom) = pad;
        sizes.padLeft = sizes.padRight = 0;
        sizes.clientHeight = std::max(0, sizes.clientHeight);
        sizes.clientWidth = std::max(sizes.clientWidth, length);
    }
}

void MLayoutSide::ComputeMinimalSize(MControl* owner, MLayoutSizes& sizes)
{
    const bool column = IsColumn();
    // Same plastic refit as in Arrange, but from the owner's minimal client size scaled by its
    // style; without a style it is skipped.
    if (fControls.GetCount() == 1) {
        MControl* only = fControls[0];
        MStyle* style = owner->GetStyle();
        if (style && only->HasFlag(MControlFlag::Plastic) && only->IsVisible()) {
            MVector2DT<int> minimal = only->GetMinimalSize();
            const MVector2DT<int> client = owner->GetMinimalClientSize();
            if (column)
                minimal.x = only->GetPlasticSize(1, style->ScaleY(client.y));
            else
                minimal.y = only->GetPlasticSize(0, style->ScaleX(client.x));
            only->SetMinimalSize(minimal);
        }
    }
    ComputeSize(owner, sizes, kMinimal);
}

int32_t MLayoutSide::GetResizeMode()
{
    const bool column = IsColumn();
    for (MControl* control : fControls) {
        if (!control->IsVisible())
            continue;
        const MVector2DT<int> ratio = control->GetLayoutRatio();
        // Returns at the first visible control that resizes along the band's length, so the result
        // is 1 or 2, never both.
        if (!column && ratio.x >= 1 && (control->GetResizeMode() & 1))
            return 1;
        if (column && ratio.y > 0 && (control->GetResizeMode() & 2))
            return 2;
    }
    return 0;
}

// --- Client stacks -------------------------------------------------------------

MRectT<int> MLayoutClient::Arrange(MControl*, const MRectT<int>& rect)
{
    // An empty stack still returns an empty rectangle, so a client layout always uses up the whole
    // area.
    if (fControls.GetCount() == 0)
        return {0, 0, -1, -1};
    const int32_t s = GetSpace();
    const int32_t axis = fDirection == Vertical ? 1 : 0;
    // Across is the rectangle's extent perpendicular to the stacking axis.
    const int32_t across = axis == 1 ? rect.x2 + 1 - rect.x1 : rect.y2 + 1 - rect.y1;
    const Measure m = MeasureStack(axis, across, kCurrent, s);
    ArrangeStack(axis, rect, m.fixed + m.plasticFixed, m.ratio, s);
    return {0, 0, -1, -1};
}

void MLayoutClient::ComputeSize(MControl*, MLayoutSizes& sizes, const SizeComputer& computer)
{
    if (fControls.GetCount() == 0)
        return;
    const int32_t s = GetSpace();
    const int32_t axis = fDirection == Vertical ? 1 : 0;
    int32_t visible = 0;
    const int32_t thickness = Thickness(axis == 1 ? 0 : 1, computer, visible);
    const Measure m = MeasureStack(axis, thickness, computer, s);
    // Unlike a side band, the minimal length also counts plastic controls that have a ratio.
    const int32_t length =
        MinimalStackLength(axis, m.plasticWithRatio + m.fixed + m.plasticFixed, m.ratio, computer, s);
    if (axis == 1) {
        sizes.width += s + thickness;
        sizes.clientWidth = std::max(0, sizes.clientWidth - (s + thickness));
        sizes.clientHeight = std::max(sizes.clientHeight, length);
    } else {
        sizes.height += s + thickness;
        sizes.clientHeight = std::max(0, sizes.clientHeight - (s + thickness));
        sizes.clientWidth = std::max(sizes.clientWidth, length);
    }
    ClearPads(sizes);
}

int32_t MLayoutClient::GetResizeMode()
{
    int32_t mode = 0;
    // Each axis bit comes from visible controls with a ratio on that axis, masked by what the
    // control allows.
    for (MControl* control : fControls) {
        if (!control->IsVisible())
            continue;
        const MVector2DT<int> ratio = control->GetLayoutRatio();
        const int32_t own = control->GetResizeMode();
        if (ratio.x > 0)
            mode |= own & 1;
        if (ratio.y > 0)
            mode |= own & 2;
    }
    return mode;
}

// --- Switch ----------------------------------------------------------------------

MRectT<int> MLayoutSwitch::Arrange(MControl*, const MRectT<int>& rect)
{
    // Only the first visible control is placed and it gets the whole rectangle; with none visible
    // the rectangle is handed back.
    for (MControl* control : fControls)
        if (control->IsVisible()) {
            control->PlaceInCell(rect);
            return {0, 0, -1, -1};
        }
    return rect;
}

void MLayoutSwitch::ComputeSize(MControl*, MLayoutSizes& sizes, const SizeComputer& computer)
{
    ClearPads(sizes);
    if (fControls.GetCount() == 0) {
        sizes.clientWidth = std::max(0, sizes.clientWidth);
        sizes.clientHeight = std::max(0, sizes.clientHeight);
        return;
    }
    int32_t tallest = 0;
    // With fMeasureAll hidden controls count too, so the size does not depend on which control is
    // active.
    for (MControl* control : fControls)
        if (fMeasureAll || control->IsVisible())
            tallest = std::max(tallest, computer.Height(control));
    // Widths are taken after the tallest height is known, since plastic widths depend on it.
    int32_t widest = 0;
    for (MControl* control : fControls)
        if (fMeasureAll || control->IsVisible())
            widest = std::max(widest, control->HasFlag(MControlFlag::Plastic) ? control->GetPlasticSize(1, tallest)
                                                                               : computer.Width(control));
    sizes.clientWidth = std::max(sizes.clientWidth, widest);
    sizes.clientHeight = std::max(sizes.clientHeight, tallest);
}

int32_t MLayoutSwitch::GetResizeMode()
{
    int32_t mode = 0;
    // Every control counts, hidden or not.
    for (MControl* control : fControls)
        mode |= control->GetResizeMode();
    return mode;
}

void MLayoutSwitch::SetActiveControl(MControl* active, bool refresh)
{
    if (fControls.GetCount() == 0)
        return;
    // The window is found through the first control.
    MControl* window = fControls[0]->GetWindow();
    const bool laidOut = window->HasFlag(MControlFlag::LaidOut);
    // The window's LaidOut flag is cleared while visibility changes and then set back to its
    // earlier value.
    window->SetFlag(MControlFlag::LaidOut, false);
    // A null or unknown active control hides every control.
    for (MControl* control : fControls)
        control->SetVisible(control == active);
    window->SetFlag(MControlFlag::LaidOut, laidOut);
    if (refresh)
        if (MControl* owner = fControls[0]->GetParent())
            owner->Refresh();
}

// --- Occupy border ---------------------------------------------------------------

void MLayoutOccupyBorder::LoadFromXml(const MXMLItem& element)
{
    MLayout::LoadFromXml(element);
    // Each inset keeps its current value when its attribute is absent.
    ReadDistanceAttribute(element, "x1", fLeft);
    ReadDistanceAttribute(element, "y1", fTop);
    ReadDistanceAttribute(element, "x2", fRight);
    ReadDistanceAttribute(element, "y2", fBottom);
}

// This layout holds no controls; adding one always throws.
void MLayoutOccupyBorder::AddControl(MControl*) { MThrowServiceNotImplemented("add control to occupy-space layout"); }

void MLayoutOccupyBorder::SetBands(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    fLeft = left;
    fTop = top;
    fRight = right;
    fBottom = bottom;
}

MRectT<int> MLayoutOccupyBorder::Arrange(MControl*, const MRectT<int>& rect)
{
    // The right and bottom edges never pass the inset left and top: x 0 to 99 with insets of 60 on
    // both sides gives x 60 to 60.
    return {rect.x1 + fLeft, rect.y1 + fTop, std::max(rect.x1 + fLeft, rect.x2 - fRight),
            std::max(rect.y1 + fTop, rect.y2 - fBottom)};
}

void MLayoutOccupyBorder::ComputeSize(MControl*, MLayoutSizes& sizes, const SizeComputer&)
{
    // Spacing is added once per axis, between the insets.
    const int32_t s = GetSpace();
    sizes.height += fTop + s + fBottom;
    sizes.clientHeight = std::max(0, sizes.clientHeight - (fTop + s + fBottom));
    // The client width is first raised to the two insets and then reduced by them and the spacing,
    // so it can end at 0.
    sizes.clientWidth = std::max(sizes.clientWidth, fLeft + fRight);
    sizes.width += fLeft + s + fRight;
    sizes.clientWidth = std::max(0, sizes.clientWidth - (s + fLeft + fRight));
    sizes.clientHeight = std::max(sizes.clientHeight, fTop + fBottom);
    ClearPads(sizes);
}

// --- Corner ----------------------------------------------------------------------

MLayoutCorner::MLayoutCorner(MControl* owner)
    : MLayout(owner),
      fLeft(nullptr, MLayoutClient::Vertical),
      fRight(nullptr, MLayoutClient::Vertical),
      fTop(nullptr, MLayoutClient::Horizontal),
      fBottom(nullptr, MLayoutClient::Horizontal)
{
}

MLayoutCorner::~MLayoutCorner() = default;

void MLayoutCorner::LoadControlPlacement(MControl* control, const MXMLItem& element)
{
    // The first four targets are corner slots, the last four are the edge stacks, in the same
    // order as the stacks arrays below.
    static const char* const kTargets[] = {"corner0", "corner1", "corner2", "corner3",
                                           "left",    "right",   "top",     "bottom"};
    const MString target = element.GetRequiredAttribute("target");
    for (int32_t index = 0; index < 8; ++index)
        if (MString::CompareNoCase(target, 0, MString(kTargets[index]), 0, 0x7fffffff) == 0) {
            PlaceControl(control, index);
            // Edge controls also have their placement data read by their stack.
            if (index >= 4) {
                MLayoutClient* stacks[] = {&fLeft, &fRight, &fTop, &fBottom};
                stacks[index - 4]->LoadControlPlacement(control, element);
            }
            return;
        }
    throw MException(MString(), "Invalid target for corner layout.", MException::kGeneral);
}

void MLayoutCorner::PlaceControl(MControl* control, int32_t target)
{
    // A corner holds one control; an earlier occupant is removed first, and the new one is
    // centered in its cell.
    if (target < 4) {
        if (fCorners[target])
            RemoveControl(fCorners[target]);
        RegisterControl(control);
        control->SetLayoutPlacement(MAlignment::CenterCenter);
        fCorners[target] = control;
        return;
    }
    MLayoutClient* stacks[] = {&fLeft, &fRight, &fTop, &fBottom};
    // Edge controls are added to the stack alone, not registered with the corner layout itself.
    stacks[target - 4]->AddControl(control);
}

void MLayoutCorner::RemoveControl(MControl* control)
{
    MLayout::RemoveControl(control);
    // Only corner slots are cleared; the edge stacks keep their own lists.
    for (MControl*& corner : fCorners)
        if (corner == control)
            corner = nullptr;
}

bool MLayoutCorner::CornerVisible(int32_t corner) const { return fCorners[corner] && fCorners[corner]->IsVisible(); }

MLayoutCorner::Bands MLayoutCorner::ComputeBands(MControl* owner)
{
    Bands bands;
    MLayoutSizes left, right, top, bottom;
    fLeft.ComputeMinimalSize(owner, left);
    fRight.ComputeMinimalSize(owner, right);
    fTop.ComputeMinimalSize(owner, top);
    fBottom.ComputeMinimalSize(owner, bottom);
    bands.left = left.width;
    bands.right = right.width;
    bands.top = top.height;
    bands.bottom = bottom.height;
    bands.clientHeight = std::max(left.clientHeight, right.clientHeight);
    bands.clientWidth = std::max(top.clientWidth, bottom.clientWidth);
    // Corner 0 widens the left and top bands, 1 the right and top, 2 the left and bottom, 3 the
    // right and bottom, matching the cells in Arrange.
    int32_t* horizontal[] = {&bands.left, &bands.right, &bands.left, &bands.right};
    int32_t* vertical[] = {&bands.top, &bands.top, &bands.bottom, &bands.bottom};
    for (int32_t corner = 0; corner < 4; ++corner)
        if (CornerVisible(corner)) {
            const MVector2DT<int> minimal = fCorners[corner]->GetMinimalSize();
            *horizontal[corner] = std::max(*horizontal[corner], minimal.x);
            *vertical[corner] = std::max(*vertical[corner], minimal.y);
        }
    return bands;
}

// The default style's layout space plus the layout's own.
int32_t MLayoutCorner::CornerSpace(MControl* owner) const
{
    MWindows* windows = MWindows::Get();
    // The default style is preferred; the owner's style is used only when no default exists, and 0
    // when neither exists.
    MStyle* style = windows && windows->GetDefaultStyle() ? windows->GetDefaultStyle() : owner->GetStyle();
    return (style ? style->GetMetric(MStdMetric::DefaultLayoutSpace) : 0) + fSpace;
}

MRectT<int> MLayoutCorner::Arrange(MControl* owner, const MRectT<int>& rect)
{
    const int32_t s = CornerSpace(owner);
    Bands bands = ComputeBands(owner);
    const int32_t l = rect.x1, t = rect.y1, r = rect.x2, b = rect.y2;
    const int32_t L = bands.left, R = bands.right, T = bands.top, B = bands.bottom;
    // Corner cells are the intersections of the bands, so a band of width 0 gives an empty cell.
    const MRectT<int> cells[] = {{l, t, l + L - 1, t + T - 1},
                                 {r + 1 - R, t, r, t + T - 1},
                                 {l, b + 1 - B, l + L - 1, b},
                                 {r + 1 - R, b + 1 - B, r, b}};
    for (int32_t corner = 0; corner < 4; ++corner)
        if (CornerVisible(corner))
            fCorners[corner]->PlaceInCell(cells[corner]);
    // Each edge stack keeps one spacing away from a neighbouring corner only when that corner's
    // control is visible.
    auto gap = [this, s](int32_t corner) { return CornerVisible(corner) ? s : 0; };
    fLeft.Arrange(owner, {l, t + T + gap(0), l + L - 1, b - B - gap(2)});
    fRight.Arrange(owner, {r + 1 - R, t + T + gap(1), r, b - B - gap(3)});
    fTop.Arrange(owner, {l + L + gap(0), t, r - R - gap(1), t + T - 1});
    fBottom.Arrange(owner, {l + L + gap(2), b - B + 1, r - R - gap(3), b});
    const int32_t left = L > 0 ? L + s : 0, right = R > 0 ? R + s : 0;
    const int32_t top = T > 0 ? T + s : 0, bottom = B > 0 ? B + s : 0;
    // Each band in use takes its size plus one spacing from the client: x 0 to 199 with a left
    // band of 30 and spacing 4 gives a client starting at 34.
    return {l + left, t + top, r - right, b - bottom};
}

void MLayoutCorner::ComputeSize(MControl* owner, MLayoutSizes& sizes, const SizeComputer&)
{
    const int32_t s = CornerSpace(owner);
    const Bands bands = ComputeBands(owner);
    // As Arrange takes it: each band in use keeps the spacing beside the
    // client, so the client gets what its content needs.
    const auto band = [s](int32_t size) { return size > 0 ? size + s : 0; };
    const int32_t width = band(bands.left) + band(bands.right);
    const int32_t height = band(bands.top) + band(bands.bottom);
    sizes.width += width;
    sizes.height += height;
    // The client is also at least as wide as the top and bottom stacks need, and as tall as the
    // left and right stacks need.
    sizes.clientWidth = std::max(std::max(0, sizes.clientWidth - width), bands.clientWidth);
    sizes.clientHeight = std::max(std::max(0, sizes.clientHeight - height), bands.clientHeight);
    ClearPads(sizes);
}

int32_t MLayoutCorner::GetResizeMode()
{
    // Only the edge stacks decide resizing; corner controls never do.
    return fLeft.GetResizeMode() | fRight.GetResizeMode() | fTop.GetResizeMode() | fBottom.GetResizeMode();
}
