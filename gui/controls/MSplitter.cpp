/*
 * Lays child controls out in a grid of cells and lets the user drag the dividers between columns
 * and rows. Each MSplitterLine's size is both its pixel extent after the last arrangement and its
 * weight for the next one. UpdatePlacement first gathers each line's minimum from its cells'
 * controls, then shares the client extent minus the divider gaps with Distribute, and finally
 * places each cell's control. A left press over a divider starts a drag and records where within
 * the gap it was grabbed. Moves with the button held shift size between the two neighbouring
 * lines, and release ends the drag. SaveState and LoadState keep every line's size as a text
 * attribute, so the weights survive between sessions.
 */
#include "gui/controls/MSplitter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/MStringFormatter.h"
#include "core/MSynchronizationObject.h"
#include "graphics/MDrawer.h"
#include "gui/MStyle.h"
#include "gui/MXmlAttributes.h"
#include "io/MXMLItem.h"

namespace {

// MStdMetric "hsplittersize" and "vsplittersize".
constexpr int32_t kSplitterHorizontalMetric = 22;
// Divider thickness comes from the style's metrics. Without a style it is 0, and only the margins
// remain.
constexpr int32_t kSplitterVerticalMetric = 23;
constexpr int32_t kSplitterCursorSize = 10;
constexpr int32_t kSplitterCursorUpDown = 11;
constexpr int32_t kSplitterCursorLeftRight = 12;

// Falls back to 0 when the control has no style.
int32_t SplitterMetric(MControl* control, int32_t id)
{
    MStyle* style = control->GetStyle();
    return style ? style->GetMetric(id) : 0;
}

// Along one axis: the divider after which line the coordinate lies, -1 for
// none; offset gets the distance from the divider's start.
int32_t SplitterDividerAt(const MArray<MSplitterLine>& lines, int32_t from, int32_t gap, int32_t coordinate,
                          int32_t& offset)
{
    // Walks the lines from the client edge. Each line but the last is followed by a gap that acts
    // as its divider. With sizes 100, 50, 80, a start of 0 and a gap of 6, coordinate 103 hits
    // divider 0 with offset 3, and 158 hits divider 1 with offset 2.
    int32_t position = from;
    for (int32_t k = 0; k + 1 < lines.GetCount(); ++k) {
        // Sizes are truncated to whole pixels, as in Paint, so the hit areas match the painted
        // bars.
        const int32_t start = position + static_cast<int32_t>(lines[k].size);
        if (coordinate >= start && coordinate < start + gap) {
            offset = coordinate - start;
            return k;
        }
        position = start + gap;
    }
    return -1;
}

// Twelve digits after the point.
MString SplitterSizeText(double size)
{
    char text[400];
    const int length = std::snprintf(text, sizeof(text), "%.12f", size);
    // A negative snprintf result, which is an encoding failure, gives an empty string.
    return MString::From8Bit(text, length > 0 ? length : 0);
}

void SplitterResizeLines(MArray<MSplitterLine>& lines, int32_t count)
{
    // Negative counts mean no lines. Lines that are added take the default size of 100, a minimum
    // of 1 and stretchability.
    count = std::max(count, 0);
    if (count < lines.GetCount())
        lines.RemoveRange(count, lines.GetCount() - count, false, true);
    while (lines.GetCount() < count)
        lines.Add(MSplitterLine());
}

} // namespace

MSplitter::MSplitter(MControl* parent, const MString& id, bool background) : MPanel(parent, id, background)
{
    if (!background)
        SetControlType(1); // "nobackground"
    SetFlag(MControlFlag::PressRedraw);
    SetFlag(MControlFlag::MeasuresHiddenChildren); // the cells' controls
    ApplyStyleDefaults();
}

// The divider's thickness plus the margin on both sides. With no style metric and the default
// margin this is 4.
int32_t MSplitter::ColumnGap() { return SplitterMetric(this, kSplitterVerticalMetric) + 2 * fMargin; }

int32_t MSplitter::RowGap() { return SplitterMetric(this, kSplitterHorizontalMetric) + 2 * fMargin; }

void MSplitter::SetGridSize(int32_t columns, int32_t rows)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    // The cell table and both line arrays are resized together, so cell indices and line indices
    // stay in range of each other.
    fCells.Resize({columns, rows}, false);
    SplitterResizeLines(fRows, rows);
    SplitterResizeLines(fColumns, columns);
    // Before the window is laid out, no relayout is requested, because the first layout will place
    // the cells.
    if (GetWindow()->HasFlag(MControlFlag::LaidOut))
        Refresh();
}

void MSplitter::SetCellControl(int32_t column, int32_t row, MControl* control)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    if (!fCells.IsValidCell(column, row))
        return;
    fCells.At(column, row).control = control;
    if (control) {
        // The control's layout ratio becomes the starting weight of its column and row. A later
        // control in the same column or row overwrites it, and a null control clears the cell but
        // keeps the sizes.
        fColumns[column].size = control->GetLayoutRatio().x;
        fRows[row].size = control->GetLayoutRatio().y;
    }
}

bool MSplitter::SetCellExpanded(MVector2DT<int> cell, bool expanded)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    if (!fCells.IsValidCell(cell.x, cell.y))
        return false;
    const bool changed = fCells.At(cell.x, cell.y).expanded != expanded;
    fCells.At(cell.x, cell.y).expanded = expanded;
    // Every line is recomputed, not only the cell's own, so the flags always reflect the whole
    // grid.
    for (int32_t row = 0; row < GetRowCount(); ++row) {
        bool any = false;
        for (int32_t column = 0; column < GetColumnCount(); ++column)
            any = any || fCells.At(column, row).expanded;
        fRows[row].stretchable = any;
    }
    for (int32_t column = 0; column < GetColumnCount(); ++column) {
        bool any = false;
        for (int32_t row = 0; row < GetRowCount(); ++row)
            any = any || fCells.At(column, row).expanded;
        fColumns[column].stretchable = any;
    }
    return changed;
}

void MSplitter::FitCellToControl(MControl* control)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    for (int32_t row = 0; row < GetRowCount(); ++row)
        for (int32_t column = 0; column < GetColumnCount(); ++column)
            if (fCells.At(column, row).control == control) {
                // Only the first cell holding the control is fitted. Its border counts on both
                // sides.
                fColumns[column].size = control->GetMinimalSize().x + 2 * control->GetLayoutBorder().x;
                fRows[row].size = control->GetMinimalSize().y + 2 * control->GetLayoutBorder().y;
                return;
            }
}

void MSplitter::LoadFromXml(const MXMLItem& element)
{
    MPanel::LoadFromXml(element);
    int32_t background = 0, columns = 1, rows = 1;
    // A nonzero background selects control type 4, and zero selects 1.
    if (ReadIntAttribute(element, "background", background))
        SetControlType(background ? 4 : 1); // "control" or "nobackground"
    ReadCountAttribute(element, "columns", kXmlMaximalLines, columns);
    ReadCountAttribute(element, "rows", kXmlMaximalLines, rows);
    // The cells and the lines, against the budget of the whole description.
    const int64_t lines = int64_t(std::max(columns, 0)) + std::max(rows, 0);
    ChargeXmlRecords(int64_t(std::max(columns, 0)) * std::max(rows, 0) + lines);
    SetGridSize(columns, rows);
    // Children fill the cells row by row, left to right. Surplus children stay unplaced, and cells
    // beyond the last child stay empty.
    int32_t child = 0;
    for (int32_t row = 0; row < GetRowCount(); ++row)
        for (int32_t column = 0; column < GetColumnCount() && child < GetChildCount(); ++column)
            SetCellControl(column, row, GetChild(child++));
}

void MSplitter::ComputeCellMinimalSizes()
{
    for (int32_t row = 0; row < GetRowCount(); ++row)
        for (int32_t column = 0; column < GetColumnCount(); ++column) {
            MSplitterCell& cell = fCells.At(column, row);
            // An empty cell still needs one pixel in each direction.
            if (cell.control) {
                cell.minimalWidth = cell.control->GetMinimalSize().x + 2 * cell.control->GetLayoutBorder().x;
                cell.minimalHeight = cell.control->GetMinimalSize().y + 2 * cell.control->GetLayoutBorder().y;
            } else {
                cell.minimalWidth = 1;
                cell.minimalHeight = 1;
            }
        }
    for (int32_t row = 0; row < GetRowCount(); ++row) {
        int32_t largest = 0;
        for (int32_t column = 0; column < GetColumnCount(); ++column)
            largest = std::max(largest, fCells.At(column, row).minimalHeight);
        // A line's minimum is its largest cell plus one pixel. Cells of heights 20 and 30 in one
        // row give 31.
        fRows[row].minimal = largest + 1;
    }
    for (int32_t column = 0; column < GetColumnCount(); ++column) {
        int32_t largest = 0;
        for (int32_t row = 0; row < GetRowCount(); ++row)
            largest = std::max(largest, fCells.At(column, row).minimalWidth);
        fColumns[column].minimal = largest + 1;
    }
}

void MSplitter::GetMinimalContentSize(int32_t& width, int32_t& height)
{
    ComputeCellMinimalSizes();
    // With no columns, the gap term is negative, and the clamp below brings the result back to 0.
    width = (GetColumnCount() - 1) * ColumnGap();
    for (const MSplitterLine& column : fColumns)
        width += column.minimal;
    height = (GetRowCount() - 1) * RowGap();
    for (const MSplitterLine& row : fRows)
        height += row.minimal;
    width = std::max(width, 0);
    height = std::max(height, 0);
}

int32_t MSplitter::GetResizeMode()
{
    int32_t mode = 0;
    // Only visible cell controls count. A horizontal ratio of at least 1 sets bit 1, and a
    // positive vertical ratio sets bit 2.
    for (int32_t row = 0; row < GetRowCount(); ++row)
        for (int32_t column = 0; column < GetColumnCount(); ++column)
            if (MControl* control = fCells.At(column, row).control; control && control->IsVisible()) {
                if (control->GetLayoutRatio().x >= 1)
                    mode |= 1;
                if (control->GetLayoutRatio().y > 0)
                    mode |= 2;
            }
    return mode;
}

void MSplitter::Distribute(MArray<MSplitterLine>& lines, double length)
{
    double fixed = 0, weights = 0;
    // Every size is first raised to its minimum. Fixed lines collapse to their minimum and use it
    // up, at least 1 pixel each. Each stretchable line weighs its size, at least 1.
    for (MSplitterLine& line : lines) {
        line.size = std::max(line.size, double(line.minimal));
        if (!line.stretchable) {
            line.size = line.minimal;
            fixed += line.minimal > 0 ? line.minimal : 1;
        } else {
            weights += std::max(1.0, line.size);
        }
    }
    const double available = std::max(length - fixed, 0.0);
    // When no line is stretchable, the length is split evenly in whole pixels, with the remainder
    // going to the last lines: 10 over 3 lines gives 3, 3, 4. This also overwrites the fixed
    // sizes.
    if (weights < 1) {
        int32_t remaining = static_cast<int32_t>(length);
        for (int32_t i = 0; i < lines.GetCount(); ++i) {
            const int32_t share = remaining / (lines.GetCount() - i);
            lines[i].size = share;
            remaining -= share;
        }
    } else if (weights != available) {
        for (MSplitterLine& line : lines)
            if (line.stretchable)
                line.size = std::max(0.0, std::max(1.0, std::min(available, line.size * available / weights)));
    }
    // Lines left below their minimum take it from the surplus of the
    // stretchable ones, when that covers it.
    double deficit = 0, surplus = 0;
    for (const MSplitterLine& line : lines) {
        const double d = std::trunc(line.size - line.minimal);
        (d < 0 ? deficit : surplus) += std::fabs(d);
    }
    // Nothing is moved when no line lacks a whole pixel or when the surplus cannot cover the whole
    // deficit.
    if (deficit < 1 || surplus < deficit)
        return;
    // Lines below their minimum are raised to it. Stretchable lines give up their surplus in order
    // until the deficit is gone. For minimums of 100 and 10 with sizes 80 and 120, the result is
    // 100 and 100.
    for (MSplitterLine& line : lines) {
        const double d = std::trunc(line.size - line.minimal);
        if (d < 0) {
            line.size = line.minimal;
        } else if (line.stretchable) {
            const double given = std::min(deficit, d);
            line.size -= given;
            deficit -= given;
        }
    }
}

void MSplitter::UpdatePlacement()
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    // Line minimums are recomputed on every layout, so changed controls take effect before the
    // sizes are shared out.
    MPanel::UpdatePlacement();
    ComputeCellMinimalSizes();
    const MRectT<int>& client = GetClientRect();
    const int32_t columnGap = ColumnGap(), rowGap = RowGap();
    // Each axis shares the client extent minus one gap per divider.
    Distribute(fColumns, client.x2 + 1 - client.x1 - (GetColumnCount() - 1) * columnGap);
    Distribute(fRows, client.y2 + 1 - client.y1 - (GetRowCount() - 1) * rowGap);
    int32_t x = 0;
    for (int32_t column = 0; column < GetColumnCount(); ++column) {
        // Sizes are truncated to whole pixels, and each cell starts one gap after the previous
        // cell's last pixel. Columns of 100 and 150 with a gap of 6 span 0..99 and 106..255.
        const int32_t x1 = static_cast<int32_t>(x + fColumns[column].size - 1);
        int32_t y = 0;
        for (int32_t row = 0; row < GetRowCount(); ++row) {
            const int32_t y1 = static_cast<int32_t>(y + fRows[row].size - 1);
            if (MControl* control = fCells.At(column, row).control)
                control->PlaceInCell({x, y, x1, y1});
            y = y1 + rowGap + 1;
        }
        x = x1 + columnGap + 1;
    }
}

MVector2DT<int> MSplitter::FindDividers(MVector2DT<int> point, bool remember)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    const MRectT<int>& client = GetClientRect();
    // A point outside the client area finds no divider and leaves the grab offsets unchanged.
    if (point.x < client.x1 || point.x > client.x2 || point.y < client.y1 || point.y > client.y2)
        return {-1, -1};
    // Starting from the stored offsets means that, when remembered, an axis without a divider
    // keeps its previous offset.
    MVector2DT<int> offset = fGrabOffset;
    const MVector2DT<int> found{SplitterDividerAt(fColumns, client.x1, ColumnGap(), point.x, offset.x),
                                SplitterDividerAt(fRows, client.y1, RowGap(), point.y, offset.y)};
    if (remember)
        fGrabOffset = offset;
    return found;
}

int32_t MSplitter::HitTest(MVector2DT<int> point, MCursor*& custom)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    // During a drag, the cursor follows the dragged dividers wherever the pointer is. Otherwise it
    // follows the dividers under the point. Both dividers at once give the sizing cursor.
    MVector2DT<int> dividers{fDraggedColumn, fDraggedRow};
    if (dividers.x < 0 && dividers.y < 0)
        dividers = FindDividers(point, false);
    if (dividers.x >= 0)
        return dividers.y >= 0 ? kSplitterCursorSize : kSplitterCursorLeftRight;
    if (dividers.y >= 0)
        return kSplitterCursorUpDown;
    return MPanel::HitTest(point, custom);
}

void MSplitter::MoveDivider(MArray<MSplitterLine>& lines, int32_t divider, int32_t gap, int32_t position)
{
    // The last line has no divider after it, so that index and -1 are ignored. This lets the move
    // handler pass an axis that is not being dragged.
    if (divider < 0 || divider + 1 >= lines.GetCount())
        return;
    // Subtracting the whole-pixel sizes and gaps of the earlier lines turns the position into the
    // wanted size of the line before the divider.
    int32_t wanted = position;
    for (int32_t j = 0; j < divider; ++j)
        wanted -= static_cast<int32_t>(lines[j].size + gap);
    MSplitterLine& before = lines[divider];
    MSplitterLine& after = lines[divider + 1];
    // The pair's total is kept, so no other line moves. Sizes 100 and 50 with minimums 1 and 20
    // and a wanted size of 140 give 130 and 20. When the minimums cannot both fit, the first
    // line's minimum wins.
    const int32_t both = static_cast<int32_t>(before.size + after.size);
    before.size = std::max(before.minimal, std::min(both - after.minimal, wanted));
    after.size = both - before.size;
}

int32_t MSplitter::OnMessage(MGUIMessage& message)
{
    const MVector2DT<int> p{message.x - GetOrigin().x, message.y - GetOrigin().y};
    switch (message.kind) {
    case kMsgLeftDown: {
        MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
        // The grab offset is recorded, so the divider keeps its position under the pointer instead
        // of jumping to it.
        const MVector2DT<int> dividers = FindDividers(p, true);
        if (dividers.x >= 0 || dividers.y >= 0) {
            fDraggedColumn = dividers.x;
            fDraggedRow = dividers.y;
            Invalidate();
        }
        // Presses are consumed whether or not a divider was hit.
        return 1;
    }
    case kMsgMouseMove: {
        MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
        // Only moves with the left button held during a drag resize anything.
        if (!HasFlag(MControlFlag::LeftButtonHeld) || (fDraggedColumn < 0 && fDraggedRow < 0))
            return 1;
        MoveDivider(fColumns, fDraggedColumn, ColumnGap(), p.x - fGrabOffset.x);
        MoveDivider(fRows, fDraggedRow, RowGap(), p.y - fGrabOffset.y);
        // A refresh is requested so that the new sizes are laid out.
        Refresh();
        return 1;
    }
    case kMsgLeftUp: {
        MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
        // Releasing the button ends any drag, and the repaint clears the bar highlight.
        fDraggedColumn = -1;
        fDraggedRow = -1;
        Invalidate();
        return 1;
    }
    default:
        return MPanel::OnMessage(message);
    }
}

void MSplitter::Paint(MDrawer* drawer)
{
    MStyle* style = GetStyle();
    if (!style || !drawer)
        return;
    const MRectT<int>& client = GetClientRect();
    const int32_t vertical = SplitterMetric(this, kSplitterVerticalMetric);
    const int32_t horizontal = SplitterMetric(this, kSplitterHorizontalMetric);
    // The bars are placed with the same arithmetic as SplitterDividerAt, inset by the margin, so
    // what is painted is what can be grabbed. A bar is highlighted while it is being dragged.
    int32_t position = client.x1;
    for (int32_t k = 0; k + 1 < GetColumnCount(); ++k) {
        const int32_t start = position + static_cast<int32_t>(fColumns[k].size);
        style->PaintSplitterBar(this, drawer, {start + fMargin, client.y1, start + fMargin + vertical - 1, client.y2},
                                2, k == fDraggedColumn);
        position = start + ColumnGap();
    }
    position = client.y1;
    for (int32_t k = 0; k + 1 < GetRowCount(); ++k) {
        const int32_t start = position + static_cast<int32_t>(fRows[k].size);
        style->PaintSplitterBar(this, drawer,
                                {client.x1, start + fMargin, client.x2, start + fMargin + horizontal - 1}, 1,
                                k == fDraggedRow);
        position = start + RowGap();
    }
}

bool MSplitter::SaveState(MXMLItem& item)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    MPanel::SaveState(item);
    for (int32_t k = 0; k < GetRowCount(); ++k)
        item.SetAttribute(MStringFormatter::Format("row{0}", k), SplitterSizeText(fRows[k].size));
    for (int32_t k = 0; k < GetColumnCount(); ++k)
        item.SetAttribute(MStringFormatter::Format("columns{0}", k), SplitterSizeText(fColumns[k].size));
    return true;
}

void MSplitter::LoadState(MXMLItem& item)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    MPanel::LoadState(item);
    const auto load = [&](MArray<MSplitterLine>& lines, const char* pattern) {
        // Only lines that already exist are read, so the grid must be sized first. A missing
        // attribute leaves a line's size as it was, and loaded sizes act as weights at the next
        // placement.
        for (int32_t k = 0; k < lines.GetCount(); ++k)
            if (const MAttribute* attribute = item.FindAttribute(MStringFormatter::Format(pattern, k)))
                lines[k].size = attribute->value.ToDouble();
    };
    load(fRows, "row{0}");
    load(fColumns, "columns{0}");
}
