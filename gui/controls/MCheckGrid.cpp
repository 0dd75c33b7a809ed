/*
 * Draws and edits a grid of on/off cells. Each cell is backed by a bool pointer or by a byte of a
 * bound row-major matrix, and the byte takes precedence. Mouse input is mapped to a cell through
 * the grid's inner rectangle, then SetCell applies the grid flags (toggle, allow off, one per
 * column or row) before firing OnChange and repainting. Measure derives the label sizes, row
 * height and column width from the small font. Grids linked in a ring through fNextLinked share
 * the widest row-label column and the tallest row, and flag each other so the window runs another
 * layout pass when measures were read before they changed.
 */
#include "gui/controls/MCheckGrid.h"

#include <algorithm>

#include "graphics/MColor.h"
#include "graphics/MDrawer.h"
#include "graphics/MFont.h"
#include "gui/MContentDrawing.h"
#include "gui/controls/MControlContent.h"
#include "gui/controls/MControlDoc.h"
#include "io/MXMLItem.h"

namespace {

constexpr int32_t kCheckGridSmallFont = 3;
constexpr int32_t kCheckGridLinkCursor = 4;
constexpr int32_t kCheckGridGap = 4;
constexpr uint8_t kCheckGridCentred = 25; // centred both ways, one line

int32_t CheckGridTextWidth(const MString& text, MFont& font)
{
    int32_t width = 0;
    MTextMeasure::HeightForWidth(text, font, 0x3fffffff, 16, &width);
    return width;
}

MColor CheckGridAlpha(MColor color, int32_t strength)
{
    // Alpha is scaled by strength/256, counting alpha plus one: a full alpha of 255 with strength
    // 40 gives (256*40)>>8 = 40.
    color.alpha = static_cast<uint8_t>(((color.alpha + 1) * strength) >> 8);
    return color;
}

} // namespace

MCheckGrid::MCheckGrid(MControl* parent, const MString& id, MVector2DT<int> size, bool noBackground)
    : MControlContainer(parent, id)
{
    // Both tables share one size, and new cells hold null, so a cell with no storage reads as off.
    fCells.Resize(size, false);
    fByteCells.Resize(size, false);
    // The whole grid starts active.
    fActive = {0, 0, GetColumnCount() - 1, GetRowCount() - 1};
    // There is one empty label per row and per column, so Measure finds no labels until some are
    // set.
    fRowLabels.AddRepeated(MString(), GetRowCount());
    fColumnLabels.AddRepeated(MString(), GetColumnCount());
    SetFlag(MControlFlag::TabStop, false);
    if (noBackground)
        SetControlType(1); // "nobackground"
}

bool MCheckGrid::InActiveRange(int32_t column, int32_t row) const
{
    return column >= fActive.firstColumn && column <= fActive.lastColumn && row >= fActive.firstRow &&
           row <= fActive.lastRow;
}

void MCheckGrid::BindBytes(uint8_t* matrix)
{
    for (int32_t row = 0; row < GetRowCount(); ++row)
        for (int32_t column = 0; column < GetColumnCount(); ++column)
            fByteCells.At(column, row) = matrix ? matrix + row * GetColumnCount() + column : nullptr;
}

bool MCheckGrid::HasCellStorage(int32_t column, int32_t row) const
{
    // This does no bounds check; SetCell validates the cell before calling it.
    return fByteCells.At(column, row) || fCells.At(column, row);
}

bool MCheckGrid::IsCellOn(int32_t column, int32_t row) const
{
    if (!fCells.IsValidCell(column, row))
        return false;
    // A bound byte overrides the cell's bool pointer, and any nonzero byte reads as on.
    if (const uint8_t* byte = fByteCells.At(column, row))
        return *byte != 0;
    const bool* value = fCells.At(column, row);
    return value && *value;
}

void MCheckGrid::WriteCell(int32_t column, int32_t row, bool on)
{
    // A cell with neither storage is left alone.
    if (uint8_t* byte = fByteCells.At(column, row))
        *byte = on ? 1 : 0;
    else if (bool* value = fCells.At(column, row))
        *value = on;
}

void MCheckGrid::SetCell(MVector2DT<int> cell, bool on)
{
    if (!fCells.IsValidCell(cell.x, cell.y))
        return;
    // Without kAllowOff, any request for off is dropped, including right clicks and command
    // clicks, and this happens before the toggle branch.
    if (!on && !(fGridFlags & kAllowOff))
        return;
    if (fGridFlags & kToggle) {
        // In toggle mode the requested value is ignored and the stored value flips.
        if (HasCellStorage(cell.x, cell.y))
            WriteCell(cell.x, cell.y, !IsCellOn(cell.x, cell.y));
    } else {
        if (on && (fGridFlags & (kOnePerColumn | kOnePerRow))) {
            // With both flags the whole grid is cleared. With one-per-column, only the clicked
            // column is cleared; with one-per-row alone, only the clicked row. For example,
            // one-per-row and a click at (3,1) clear row 1 and then set (3,1).
            const bool perColumn = fGridFlags & kOnePerColumn, perRow = fGridFlags & kOnePerRow;
            for (int32_t row = 0; row < GetRowCount(); ++row)
                for (int32_t column = 0; column < GetColumnCount(); ++column) {
                    const bool inLine = (perColumn && perRow) || (perColumn && column == cell.x) ||
                                        (perRow && !perColumn && row == cell.y);
                    if (inLine)
                        WriteCell(column, row, false);
                }
        }
        WriteCell(cell.x, cell.y, on);
    }
    // OnChange and the repaint run even when the cell already held the value or has no storage.
    ExecuteOnChange();
    Invalidate();
}

// --- Measuring and geometry -----------------------------------------------------------------

void MCheckGrid::Measure()
{
    MMeasuringDrawer measuring(this);
    MDrawer& drawer = *measuring;
    MFont* font = drawer.GetFont(kCheckGridSmallFont);
    // Without the small font, the line height is 0 and no label counts, so both sizes fall back to
    // 10 scaled units.
    const int32_t lineHeight = font ? font->GetLineHeight() : 0;
    int32_t widest = 0;
    fHasRowLabels = false;
    for (const MString& label : fRowLabels)
        if (!label.IsEmpty() && font) {
            fHasRowLabels = true;
            widest = std::max(widest, CheckGridTextWidth(label, *font));
        }
    // The row-label column is 4 units wider than its widest label.
    fRowLabelWidth = fHasRowLabels ? widest + 4 : 0;
    fRowHeight = fHasRowLabels ? std::max(drawer.ScaleY(10), lineHeight) : drawer.ScaleY(10);
    fColumnWidth = drawer.ScaleX(10);
    widest = 0;
    fHasColumnLabels = false;
    for (const MString& label : fColumnLabels)
        if (!label.IsEmpty() && font) {
            fHasColumnLabels = true;
            widest = std::max(widest, CheckGridTextWidth(label, *font));
        }
    if (fHasColumnLabels)
        fColumnWidth = std::max(fColumnWidth, widest) + 4;
    fHeaderHeight = fHasColumnLabels ? lineHeight : 0;
    if (!(fGridFlags & kSquareMarks)) {
        // Without square marks both sizes are made odd: 10 becomes 11, and 11 stays 11.
        fRowHeight |= 1;
        fColumnWidth |= 1;
    }
}

MVector2DT<int> MCheckGrid::GetLinkedSizes()
{
    MVector2DT<int> sizes{fRowLabelWidth, fRowHeight};
    // What other grids measure is no content of ours: measured on every pass.
    SetFlag(MControlFlag::SizesAlwaysMeasured, fNextLinked && fNextLinked != this);
    // The walk stops at the end of the chain or on coming back to this grid. It keeps the widest
    // row-label column and the tallest row among the linked grids, so their cells line up.
    for (MCheckGrid* grid = fNextLinked; grid && grid != this; grid = grid->fNextLinked) {
        // Read before the window's pass measured it: see GetMinimalContentSize.
        if (grid->HasFlag(MControlFlag::SizesPending))
            grid->SetFlag(MControlFlag::SizesReadEarly);
        sizes.x = std::max(sizes.x, grid->fRowLabelWidth);
        sizes.y = std::max(sizes.y, grid->fRowHeight);
    }
    return sizes;
}

void MCheckGrid::GetMinimalContentSize(int32_t& width, int32_t& height)
{
    const MVector2DT<int> was{fRowLabelWidth, fRowHeight};
    Measure();
    // A linked grid that read our measures before they changed lines up
    // only after another pass.
    if (HasFlag(MControlFlag::SizesReadEarly) && !(was == MVector2DT<int>{fRowLabelWidth, fRowHeight}) && GetWindow())
        GetWindow()->SetFlag(MControlFlag::SizesNeedAnotherPass);
    // Only the row-label width and row height are shared; the column width and header height stay
    // this grid's own. For example, 3 columns of width 11 with a gap of 4 and a linked label width
    // of 30 give a width of 3*15+30 = 75.
    const MVector2DT<int> linked = GetLinkedSizes();
    const int32_t gap = (fGridFlags & kNoGaps) ? 0 : kCheckGridGap;
    width = GetColumnCount() * (fColumnWidth + gap) + linked.x;
    height = GetRowCount() * (linked.y + gap) + fHeaderHeight;
}

void MCheckGrid::UpdatePlacement()
{
    MControlContainer::UpdatePlacement();
    // Measuring again after the base placement keeps painting and hit-testing on current sizes.
    Measure();
}

MVector2DT<int> MCheckGrid::GridOrigin()
{
    const MRectT<int>& inner = GetInnerRect();
    // Cells start to the right of the widest linked row-label column and below the header.
    return {inner.x1 + GetLinkedSizes().x, inner.y1 + fHeaderHeight};
}

int32_t MCheckGrid::ColumnX(int32_t column, int32_t left, int32_t width) const
{
    // Each edge is found by integer division of the whole span, so rounding does not build up: 3
    // columns across 100 give edges at 0, 33, 66 and 100. The max with 1 avoids dividing by zero.
    return left + column * width / std::max(GetColumnCount(), 1);
}

int32_t MCheckGrid::RowY(int32_t row, int32_t top, int32_t height) const
{
    return top + row * height / std::max(GetRowCount(), 1);
}

MVector2DT<int> MCheckGrid::CellAt(MVector2DT<int> point)
{
    const MRectT<int>& inner = GetInnerRect();
    const MVector2DT<int> origin = GridOrigin();
    // Points outside the cell area, or an area of zero width or height, yield (-1,-1); the
    // equality checks keep the divisions below from dividing by zero.
    if (point.x < origin.x || point.x > inner.x2 || point.y < origin.y || point.y > inner.y2 ||
        inner.x2 == origin.x || inner.y2 == origin.y)
        return {-1, -1};
    // This inverts the proportional mapping: with 3 columns over a width of 100, an offset of 50
    // gives 50*3/100 = 1. A point exactly on the right edge gives column 3, which IsValidCell
    // rejects.
    const int32_t column = (point.x - origin.x) * GetColumnCount() / (inner.x2 - origin.x);
    const int32_t row = (point.y - origin.y) * GetRowCount() / (inner.y2 - origin.y);
    // Cells outside the active range are never hit, so they can be neither edited nor shown with
    // the link cursor.
    if (!fCells.IsValidCell(column, row) || !InActiveRange(column, row))
        return {-1, -1};
    return {column, row};
}

MRectT<int> MCheckGrid::ColumnRect(int32_t column)
{
    const MRectT<int>& inner = GetInnerRect();
    const MVector2DT<int> origin = GridOrigin();
    const int32_t width = inner.x2 - origin.x;
    return {ColumnX(column, origin.x, width), origin.y, ColumnX(column + 1, origin.x, width), inner.y2};
}

MRectT<int> MCheckGrid::CellRect(int32_t column, int32_t row)
{
    const MRectT<int>& inner = GetInnerRect();
    const MVector2DT<int> origin = GridOrigin();
    const int32_t width = inner.x2 - origin.x, height = inner.y2 - origin.y;
    return {ColumnX(column, origin.x, width), RowY(row, origin.y, height), ColumnX(column + 1, origin.x, width),
            RowY(row + 1, origin.y, height)};
}

void MCheckGrid::InvalidateColumn(int32_t column)
{
    if (column >= 0 && column < GetColumnCount())
        InvalidateRect(ColumnRect(column));
}

void MCheckGrid::MoveHighlightedColumn(int32_t column)
{
    // When the only highlighted column is already the target, nothing is invalidated.
    if (fHighlightedColumns.GetCount() == 1 && fHighlightedColumns[0] == column)
        return;
    // The old columns are invalidated before the list changes so their highlight gets erased.
    for (int32_t previous : fHighlightedColumns)
        InvalidateColumn(previous);
    // A negative column removes every highlight.
    if (column < 0) {
        fHighlightedColumns.Clear(false, false);
        return;
    }
    if (fHighlightedColumns.GetCount() == 1)
        fHighlightedColumns[0] = column;
    else {
        fHighlightedColumns.Clear(false, false);
        fHighlightedColumns.Add(column);
    }
    InvalidateColumn(column);
}

// --- Input ----------------------------------------------------------------------------------------

int32_t MCheckGrid::OnMessage(MGUIMessage& message)
{
    // CellAt works in the control's own coordinates, hence the subtraction of the origin.
    const MVector2DT<int> cell = CellAt({message.x - GetOrigin().x, message.y - GetOrigin().y});
    // Messages that miss an active cell, and every kind from kMsgWheel upward, go to the
    // container.
    if (cell.x < 0 || message.kind >= kMsgWheel)
        return MControlContainer::OnMessage(message);
    const bool command = (message.modifiers & kModCommand) != 0;
    switch (message.kind) {
    case kMsgLeftDown:
    case kMsgLeftDoubleClick:
        // A left click with the command modifier asks for off, just like a right click.
        SetCell(cell, !command);
        return 1;
    case kMsgRightDown:
    case kMsgRightDoubleClick:
        SetCell(cell, false);
        return 1;
    case kMsgMouseMove:
        // Dragging paints the cells the pointer passes.
        if (!(fGridFlags & kToggle)) {
            if (HasFlag(MControlFlag::LeftButtonHeld))
                SetCell(cell, !command);
            else if (HasFlag(MControlFlag::RightButtonHeld))
                SetCell(cell, false);
        }
        // Moves over a cell are consumed whether or not anything changed.
        return 1;
    default:
        return MControlContainer::OnMessage(message);
    }
}

int32_t MCheckGrid::HitTest(MVector2DT<int> point, MCursor*& custom)
{
    if (CellAt(point).x >= 0)
        return kCheckGridLinkCursor;
    return MControlContainer::HitTest(point, custom);
}

// --- Painting -------------------------------------------------------------------------------------

void MCheckGrid::Paint(MDrawer* drawer)
{
    if (!drawer)
        return;
    const MRectT<int>& inner = GetInnerRect();
    const int32_t l = inner.x1, t = inner.y1, r = inner.x2, b = inner.y2;
    const MVector2DT<int> origin = GridOrigin();
    const int32_t gl = origin.x, gt = origin.y, w = r - gl, h = b - gt;
    const int32_t columns = GetColumnCount(), rows = GetRowCount();
    // Every shade derives from palette colour 1. The faint shade, at 40/256 of its alpha, marks
    // cells outside the range; the contrasting line draws the grid; strong, at 120, outlines the
    // active range; and shade, at 20/256 of strong, stripes alternate rows and columns.
    const MColor full = drawer->GetColor(1);
    const MColor faint = CheckGridAlpha(full, 40);
    MColor line = faint;
    MColor::MakeContrasting(line);
    MColor strong = CheckGridAlpha(full, 120);
    MColor::MakeContrasting(strong);
    const MColor shade = CheckGridAlpha(strong, 20);
    const auto x = [&](int32_t column) { return ColumnX(column, gl, w); };
    const auto y = [&](int32_t row) { return RowY(row, gt, h); };
    MFont* font = drawer->GetFont(kCheckGridSmallFont);
    // The labels outside the active range are painted as disabled text, at
    // 45 % of the colour's opacity: the grid's faint colour would leave them
    // unreadable.
    const uint8_t state = drawer->GetState();
    const MColor inactive = CheckGridAlpha(full, 115);
    const auto label = [&](const MRectT<int>& rect, const MString& text, bool active) {
        // Clearing bit 0 of the drawer state draws the disabled text; the saved state is put back
        // once the labels are done.
        drawer->SetState(active ? state : uint8_t(state & ~1));
        drawer->AlignedTextOut(*font, rect, text, kCheckGridCentred, active ? full : inactive, MColorOp::Alphablend);
    };
    if (fHasColumnLabels && font)
        for (int32_t column = 0; column < columns; ++column)
            if (!fColumnLabels[column].IsEmpty())
                label({x(column), t, x(column + 1), t + fHeaderHeight}, fColumnLabels[column],
                      column >= fActive.firstColumn && column <= fActive.lastColumn);
    if (fHasRowLabels && font)
        for (int32_t row = 0; row < rows; ++row)
            if (!fRowLabels[row].IsEmpty())
                label({l, y(row), gl, y(row + 1)}, fRowLabels[row], row >= fActive.firstRow && row <= fActive.lastRow);
    drawer->SetState(state);
    // Each line is a rectangle whose left and right are the same edge, and the loop runs up to
    // columns inclusive so both outer edges are drawn.
    for (int32_t column = 0; column <= columns; ++column)
        drawer->FillRectangle({x(column), gt, x(column), b}, line, MColorOp::Alphablend);
    for (int32_t row = 0; row <= rows; ++row)
        drawer->FillRectangle({gl, y(row), r, y(row)}, line, MColorOp::Alphablend);
    // Odd columns and odd rows are each shaded, so where they cross the shade is blended twice.
    if (columns >= 2)
        for (int32_t column = 1; column < columns; column += 2)
            drawer->FillRectangle({x(column), gt, x(column + 1), b}, shade, MColorOp::Alphablend);
    if (rows >= 2)
        for (int32_t row = 1; row < rows; row += 2)
            drawer->FillRectangle({gl, y(row), r, y(row + 1)}, shade, MColorOp::Alphablend);

    // The active range gets its own stronger lines, one edge past its last column and row.
    const int32_t activeTop = y(fActive.firstRow), activeBottom = y(fActive.lastRow + 1);
    const int32_t activeLeft = x(fActive.firstColumn), activeRight = x(fActive.lastColumn + 1);
    for (int32_t column = fActive.firstColumn; column <= fActive.lastColumn + 1; ++column)
        drawer->FillRectangle({x(column), activeTop, x(column), activeBottom}, strong, MColorOp::Alphablend);
    for (int32_t row = fActive.firstRow; row <= fActive.lastRow + 1; ++row)
        drawer->FillRectangle({activeLeft, y(row), activeRight, y(row)}, strong, MColorOp::Alphablend);
    // Highlighted rows and columns are filled only across the active range's extent.
    for (int32_t row : fHighlightedRows)
        drawer->FillRectangle({activeLeft, y(row), activeRight, y(row + 1)}, line, MColorOp::Alphablend);
    for (int32_t column : fHighlightedColumns)
        drawer->FillRectangle({x(column), activeTop, x(column + 1), activeBottom}, line, MColorOp::Alphablend);

    const int32_t inset = (fGridFlags & kNoGaps) ? 1 : 2;
    // The radius is half the smaller cell side minus 4: cells of 30 by 20 give min(15, 10) - 4 =
    // 6.
    const int32_t radius = std::min(w / (2 * std::max(columns, 1)), h / (2 * std::max(rows, 1))) - 4;
    for (int32_t row = 0; row < rows; ++row)
        for (int32_t column = 0; column < columns; ++column) {
            if (!IsCellOn(column, row))
                continue;
            // Cells that are on but outside the active range are drawn in the faint colour.
            const MColor color = InActiveRange(column, row) ? full : faint;
            if (fGridFlags & kSquareMarks)
                drawer->FillRectangle({x(column) + inset, y(row) + inset, x(column + 1) - inset, y(row + 1) - inset},
                                      color, MColorOp::Alphablend);
            else
                drawer->FillCircle({(x(column) + x(column + 1)) / 2, (y(row) + y(row + 1)) / 2}, radius, color,
                                   MColorOp::Alphablend);
        }
}

void MCheckGrid::GenerateDoc(MXMLItem* item)
{
    MControlContainer::GenerateDoc(item);
    MWriteControlDoc(item, "Check grid", "Check grid controls a grid of on/off values.",
                     {"<control>Left mouse button</control> toggles value of an item.",
                      "<control>Left mouse button</control> click and drag turns the items on.",
                      "<control>Right mouse button</control> click and drag turns the items off. You can also use "
                      "the <control>left mouse button while holding ctrl key</control>."});
}
