/*
 * Lays out controls in a grid of up to 32 columns and any number of rows, kept as an array of Row
 * records, each holding a fixed cell array. An insertion point (fInsertRow, fInsertColumn) moves
 * left to right and row by row as AddControl and NextCell fill cells, and appends rows on demand.
 * ComputeSize and Arrange share the same steps: they measure rows, derive column widths and ratios
 * in a Columns record, widen columns for spanning controls, then refit plastic rows to the final
 * widths. Arrange also stores the widths it used for GetColumnWidth and places each control in a
 * cell rectangle that covers its spans.
 */
#include "gui/MLayoutGrid.h"

#include <algorithm>

#include "core/MException.h"
#include "gui/MControl.h"
#include "gui/MXmlAttributes.h"
#include "values/MGUIEnumerations.h"

// Per-column scratch data for one sizing pass: fixed width, stretch ratio (0 for none) and whether
// a spanning control starts in the column. Each ComputeSize or Arrange call builds a fresh one.
struct MLayoutGrid::Columns {
    int32_t width[kMaximalColumns] = {};
    int32_t ratio[kMaximalColumns] = {};
    bool spanned[kMaximalColumns] = {};
};

namespace {

// Full footprint of a control, with its layout border counted on both sides; a 80x20 control with
// border 4x2 gives 88x24.
MVector2DT<int> Outer(MControl* control)
{
    const MVector2DT<int> size = control->GetCurrentSize();
    const MVector2DT<int> border = control->GetLayoutBorder();
    return {size.x + 2 * border.x, size.y + 2 * border.y};
}

}  // namespace

// fColumns starts at 1 so that SetColumns has a valid old count to compare against; both setters
// clamp their arguments.
MLayoutGrid::MLayoutGrid(MControl* owner, int32_t columns, int32_t rows) : MLayout(owner), fColumns(1)
{
    SetColumns(columns);
    SetRows(rows);
}

MLayoutGrid::~MLayoutGrid() = default;

void MLayoutGrid::LoadFromXml(const MXMLItem& element)
{
    MLayout::LoadFromXml(element);
    int32_t value = 0;
    // Columns are read before rows because the record charge below multiplies by the current
    // column count.
    if (ReadIntAttribute(element, "columns", value))
        SetColumns(value);
    if (ReadCountAttribute(element, "rows", kXmlMaximalLines, value)) {
        // The rows and their cells, against the budget of the whole description.
        ChargeXmlRecords(int64_t(std::max(value, 0)) * (fColumns + 1));
        SetRows(value);
    }
    // Only the low byte decides, so a value of 256 leaves vertical fill off.
    if (ReadIntAttribute(element, "verticalfill", value))
        fVerticalFill = (value & 0xFF) != 0;
    // Stored without clamping; ApplyColumnGroups ignores any group outside 1 to columns - 1.
    ReadIntAttribute(element, "columnspancount", fColumnGroup);
}

void MLayoutGrid::LoadControlPlacement(MControl* control, const MXMLItem& element)
{
    // Read for every control a grid places.
    static const MXmlAttributeNames names{"hspan", "vspan"};
    const MXmlFoundAttributes<2> found(names, element);
    int32_t span = 0;
    // The span is limited to the column count, and a span of 1 changes nothing; a span of 2 or
    // more is set and the insertion point moves span - 1 further cells.
    if (ReadCountAttribute(found[0], names.GetName(0), fColumns, span) && span >= 2)
        SetControlSpan(control, span, 1);
    // The row span replaces the current one while the column span is kept.
    if (ReadCountAttribute(found[1], names.GetName(1), kXmlMaximalLines, span))
        control->SetSpans(control->GetColumnSpan(), span);
}

void MLayoutGrid::SetColumns(int32_t columns)
{
    // Out-of-range counts are clamped, so 0 gives 1 column and 40 gives 32.
    columns = std::clamp(columns, 1, kMaximalColumns);
    if (columns < fColumns)
        for (int32_t row = 0; row < fRows.GetCount(); ++row)
            for (int32_t column = columns; column < fColumns; ++column)
                if (MControl* control = fRows[row].cells[column]) {
                    // Controls in dropped columns leave the base layout before their cell pointers
                    // are cleared, so no cell outside the column count stays filled.
                    MLayout::RemoveControl(control);
                    fRows[row].cells[column] = nullptr;
                }
    fColumns = columns;
    // An insertion point beyond the new last column wraps to the start of the next row: with 4
    // columns at column 3, SetColumns(2) moves it to column 0 of the next row.
    if (fInsertColumn >= fColumns) {
        fInsertColumn = 0;
        ++fInsertRow;
    }
}

void MLayoutGrid::SetRows(int32_t rows)
{
    // A negative count means no rows.
    rows = std::max(0, rows);
    while (fRows.GetCount() < rows)
        fRows.Add(Row());
    while (fRows.GetCount() > rows) {
        // Rows are dropped from the end, and each control in a dropped row is removed from the
        // base layout first.
        const int32_t last = fRows.GetCount() - 1;
        for (MControl* control : fRows[last].cells)
            if (control)
                MLayout::RemoveControl(control);
        fRows.RemoveAt(last, false, true);
    }
    // The insertion row may equal the row count; the next add then appends a new row.
    fInsertRow = std::min(fInsertRow, fRows.GetCount());
}

void MLayoutGrid::NextCell()
{
    // Skips one cell without filling it, appending a row first when the insertion point is past
    // the last row.
    if (fInsertRow >= fRows.GetCount()) {
        fRows.Add(Row());
        fInsertRow = fRows.GetCount() - 1;
        fInsertColumn = 0;
    }
    if (++fInsertColumn >= fColumns) {
        fInsertColumn = 0;
        ++fInsertRow;
    }
}

void MLayoutGrid::AddControl(MControl* control)
{
    // With 3 columns and no rows, the first add appends row 0; after four adds the insertion point
    // is row 1, column 1.
    if (fInsertRow >= fRows.GetCount()) {
        fRows.Add(Row());
        fInsertRow = fRows.GetCount() - 1;
        fInsertColumn = 0;
    }
    SetCell(fInsertColumn, fInsertRow, control);
    if (++fInsertColumn >= fColumns) {
        fInsertColumn = 0;
        ++fInsertRow;
    }
}

void MLayoutGrid::NewRow()
{
    // A partly filled current row keeps its empty cells; insertion continues at column 0 of the
    // new last row.
    fRows.Add(Row());
    fInsertRow = fRows.GetCount() - 1;
    fInsertColumn = 0;
}

void MLayoutGrid::SetCell(int32_t column, int32_t row, MControl* control)
{
    // Both indices are checked before the row is touched, so a cell outside the grid throws and
    // changes nothing.
    MCheckIndex(column, fColumns);
    MCheckIndex(row, fRows.GetCount());
    Row& record = fRows[row];
    // A control already in the cell is replaced and removed from the base layout.
    if (record.cells[column])
        MLayout::RemoveControl(record.cells[column]);
    record.cells[column] = control;
    if (control) {
        RegisterControl(control);
        // Spans are reset to 1x1, so any span must be set after the control is placed; a null
        // control just empties the cell.
        control->SetSpans(1, 1);
    }
}

void MLayoutGrid::SetControlSpan(MControl* control, int32_t columns, int32_t advance)
{
    // The row span is kept; a nonzero advance moves the insertion point past columns - 1 cells
    // through NextCell, which may append rows.
    control->SetSpans(columns, control->GetRowSpan());
    if (advance)
        for (int32_t i = 1; i < columns; ++i)
            NextCell();
}

void MLayoutGrid::RemoveControl(MControl* control)
{
    MLayout::RemoveControl(control);
    // Only the first row holding the control is searched; every cell in that row that points at it
    // is cleared.
    for (int32_t row = 0; row < fRows.GetCount(); ++row) {
        Row& record = fRows[row];
        bool found = false;
        for (MControl*& cell : record.cells)
            if (cell == control) {
                cell = nullptr;
                found = true;
            }
        if (!found)
            continue;
        // A row left with no controls at all is deleted and the insertion row moves up by one,
        // never below 0.
        if (std::none_of(std::begin(record.cells), std::end(record.cells), [](MControl* c) { return c != nullptr; })) {
            fRows.RemoveAt(row, false, true);
            fInsertRow = std::max(0, fInsertRow - 1);
        }
        return;
    }
}

int32_t MLayoutGrid::ColumnSpan(MControl* control, int32_t column) const
{
    // The span is at least 1 and clipped to the columns left from this one: with 4 columns, a span
    // of 3 starting at column 2 gives 2.
    return std::min(std::max(1, control->GetColumnSpan()), fColumns - column);
}

int32_t MLayoutGrid::RowSpan(MControl* control, int32_t row) const
{
    return std::min(std::max(1, control->GetRowSpan()), fRows.GetCount() - row);
}

// Row heights, ratios and plastic marks; from the controls' collapsed-sized
// heights, or from the size computer (visible single-row controls).
void MLayoutGrid::MeasureRows(const SizeComputer* computer)
{
    // Every row is reset first; a row with no visible single-row control keeps height 0 and stays
    // marked plastic, so the width passes skip it.
    for (int32_t row = 0; row < fRows.GetCount(); ++row) {
        Row& record = fRows[row];
        record.height = 0;
        record.ratio = 0;
        record.plastic = true;
        for (int32_t column = 0; column < fColumns; ++column) {
            MControl* control = record.cells[column];
            // Controls spanning several rows do not set a single row's height.
            if (!control || !control->IsVisible() || RowSpan(control, row) >= 2)
                continue;
            // One non-plastic control makes the whole row non-plastic.
            if (!control->HasFlag(MControlFlag::Plastic))
                record.plastic = false;
            record.height = std::max(record.height, computer ? computer->Height(control) : Outer(control).y);
            // Row ratios are only taken from current layout data; with a computer they stay 0, so
            // ComputeSize sees no row ratios.
            if (!computer)
                record.ratio = std::max(record.ratio, control->GetLayoutRatio().y);
        }
    }
}

void MLayoutGrid::ApplyVerticalFill(int32_t height, int32_t rowSpace)
{
    if (!fVerticalFill || fRows.GetCount() == 0)
        return;
    // Free height is the given height minus fixed rows and the spacing between rows that have a
    // ratio or a height.
    int64_t free = height;
    int32_t counted = 0;
    int64_t ratioSum = 0;
    for (const Row& row : fRows) {
        if (row.ratio == 0 && row.height > 0)
            free -= row.height;
        if (row.ratio != 0 || row.height > 0)
            ++counted;
        ratioSum += row.ratio;
    }
    free -= std::max(0, counted - 1) * rowSpace;
    for (Row& row : fRows) {
        if (row.ratio == 0 || ratioSum <= 0)
            continue;
        // Running share: each ratio row takes its part of what is left, so rounding remainders go
        // to later rows. Height 300, a fixed row of 50, ratio rows 1 and 2, spacing 10: free is
        // 230, rows get 76 and 154. If free goes negative, rows get negative heights and Arrange
        // skips them.
        row.height = static_cast<int32_t>(row.ratio * free / ratioSum);
        free -= row.height;
        ratioSum -= row.ratio;
    }
}

// A spanning control that needs more than its ratio-free columns give
// shares the rest among the covered ratio columns by ratio.
void MLayoutGrid::SpreadOverRatioColumns(Columns& columns, int32_t first, int32_t count, int32_t need)
{
    // Rest is the need minus the widths of the covered non-ratio columns.
    int64_t rest = need;
    int64_t ratioSum = 0;
    for (int32_t c = first; c < first + count; ++c) {
        if (columns.ratio[c] > 0)
            ratioSum += columns.ratio[c];
        else
            rest -= columns.width[c];
    }
    if (ratioSum <= 0)
        return;
    // Each ratio column gets at least its ratio share of the rest: need 300 over columns fixed
    // 100, ratio 1 and ratio 3 gives rest 200 and widths of at least 50 and 150. A negative rest
    // leaves widths unchanged.
    for (int32_t c = first; c < first + count; ++c)
        if (columns.ratio[c] > 0)
            columns.width[c] =
                std::max(columns.width[c], static_cast<int32_t>(rest * columns.ratio[c] / ratioSum));
}

void MLayoutGrid::ApplyColumnGroups(Columns& columns)
{
    const int32_t group = fColumnGroup;
    // A group of g makes g sets of columns: start, start + g, start + 2g and so on.
    if (group < 1 || group > fColumns - 1)
        return;
    for (int32_t start = 0; start < group; ++start) {
        bool stretching = false, fixed = false;
        int32_t widest = 0;
        for (int32_t c = start; c < fColumns; c += group) {
            (columns.ratio[c] > 0 ? stretching : fixed) = true;
            widest = std::max(widest, columns.width[c]);
        }
        // Only sets that mix stretching and fixed columns change; uniform sets are left as they
        // are.
        if (!stretching || !fixed)
            continue;
        // Stretching columns in a mixed set become fixed at the set's widest width; with g = 2, a
        // fixed column 0 of 80 and a ratio column 2 of 30, column 2 becomes fixed at 80.
        for (int32_t c = start; c < fColumns; c += group)
            if (columns.ratio[c] > 0) {
                columns.ratio[c] = 0;
                columns.width[c] = widest;
            }
    }
}

void MLayoutGrid::FitPlasticRows(const Columns& columns)
{
    // Plastic rows are refitted to the final column widths, so this must run after all width
    // steps; a plastic row with no visible plastic single-row control gets height 0.
    for (int32_t row = 0; row < fRows.GetCount(); ++row) {
        Row& record = fRows[row];
        if (!record.plastic)
            continue;
        int32_t height = 0;
        for (int32_t column = 0; column < fColumns; ++column) {
            MControl* control = record.cells[column];
            if (control && control->IsVisible() && RowSpan(control, row) < 2 &&
                control->HasFlag(MControlFlag::Plastic))
                height = std::max(height, control->GetPlasticSize(0, columns.width[column]));
        }
        record.height = height;
    }
}

MRectT<int> MLayoutGrid::Arrange(MControl*, const MRectT<int>& rect)
{
    // Row spacing and column spacing come from two different metrics.
    const int32_t sr = GetSpace(MStdMetric::DefaultLayoutSpace);
    const int32_t sc = GetSpace(MStdMetric::DefaultGridLayoutSpace);
    // Heights and row ratios come from current sizes, then vertical fill shares the rectangle's
    // height.
    MeasureRows(nullptr);
    ApplyVerticalFill(rect.y2 - rect.y1 + 1, sr);

    Columns columns;
    for (int32_t column = 0; column < fColumns; ++column) {
        for (int32_t row = 0; row < fRows.GetCount(); ++row) {
            MControl* control = fRows[row].cells[column];
            // Plastic rows are skipped because their height depends on the widths being computed.
            if (fRows[row].plastic || !control)
                continue;
            // Spanning controls only mark their first column here; their widths are handled in the
            // next pass.
            if (ColumnSpan(control, column) >= 2) {
                columns.spanned[column] = true;
                continue;
            }
            if (control->HasFlag(MControlFlag::Plastic))
                columns.width[column] =
                    std::max(columns.width[column], control->GetPlasticSize(1, fRows[row].height));
            else if (control->GetLayoutRatio().x != 0)
                columns.ratio[column] = std::max(columns.ratio[column], control->GetLayoutRatio().x);
            else
                columns.width[column] = std::max(columns.width[column], Outer(control).x);
        }
        // An empty column stretches with ratio 100 when a spanning control starts in it or the
        // column before it has a width.
        if (columns.width[column] == 0 && columns.ratio[column] == 0 &&
            (columns.spanned[column] || (column > 0 && columns.width[column - 1] >= 1)))
            columns.ratio[column] = 100;
    }

    for (int32_t column = 0; column < fColumns; ++column)
        for (int32_t row = 0; row < fRows.GetCount(); ++row) {
            MControl* control = fRows[row].cells[column];
            // Spanning controls with their own horizontal ratio do not widen columns.
            if (!control || control->GetLayoutRatio().x != 0)
                continue;
            const int32_t span = ColumnSpan(control, column);
            if (span < 2)
                continue;
            const int32_t need = control->HasFlag(MControlFlag::Plastic)
                                     ? control->GetPlasticSize(1, fRows[row].height)
                                     : Outer(control).x;
            // The sum stops at the first ratio column, so it only covers the fixed columns before
            // it.
            int32_t sum = 0;
            bool ratioColumn = false;
            for (int32_t c = column; c < column + span; ++c) {
                sum += columns.width[c];
                if (columns.ratio[c] > 0) {
                    ratioColumn = true;
                    break;
                }
            }
            if (!ratioColumn) {
                if (need > sum) {
                    const int32_t excess = need - sum;
                    // Excess is split evenly and the remainder goes to the first column: an excess
                    // of 10 over 3 columns adds 4, 3 and 3.
                    for (int32_t c = column; c < column + span; ++c)
                        columns.width[c] += excess / span;
                    columns.width[column] += excess - (excess / span) * span;
                }
            } else if (sum < need) {
                SpreadOverRatioColumns(columns, column, span, need);
            }
        }
    ApplyColumnGroups(columns);

    // Free width is the rectangle's width minus the column spacing and every fixed column.
    int64_t free = int64_t(rect.x2) - rect.x1 + 1 - int64_t(fColumns - 1) * sc;
    int64_t ratioSum = 0;
    for (int32_t c = 0; c < fColumns; ++c) {
        if (columns.ratio[c] > 0)
            ratioSum += columns.ratio[c];
        else
            free -= columns.width[c];
    }
    for (int32_t c = 0; c < fColumns; ++c)
        if (columns.ratio[c] > 0 && ratioSum > 0) {
            // Running share with a floor at the current width: width 500, spacing 10, column 0
            // fixed at 100 and ratios 1 and 3 give free 380, then 95 and 285.
            columns.width[c] = std::max(columns.width[c], static_cast<int32_t>(columns.ratio[c] * free / ratioSum));
            free -= columns.width[c];
            ratioSum -= columns.ratio[c];
        }
    FitPlasticRows(columns);
    // The widths used here are kept for GetColumnWidth.
    std::copy(std::begin(columns.width), std::end(columns.width), fWidths);

    int32_t y = rect.y1;
    for (int32_t row = 0; row < fRows.GetCount(); ++row) {
        // Rows with no height are skipped entirely, spacing included.
        if (fRows[row].height <= 0)
            continue;
        int32_t x = rect.x1;
        for (int32_t column = 0; column < fColumns; ++column) {
            if (MControl* control = fRows[row].cells[column]) {
                const int32_t spanX = ColumnSpan(control, column);
                const int32_t spanY = RowSpan(control, row);
                // A cell rectangle covers its spanned columns and rows together with the spacing
                // between them.
                int32_t width = (spanX - 1) * sc, height = (spanY - 1) * sr;
                for (int32_t c = column; c < column + spanX; ++c)
                    width += columns.width[c];
                for (int32_t r = row; r < row + spanY; ++r)
                    height += fRows[r].height;
                control->PlaceInCell({x, y, x + width - 1, y + height - 1});
            }
            // x moves by every column, even empty ones, so columns stay aligned across rows.
            x += columns.width[column] + sc;
        }
        y += fRows[row].height + sr;
    }
    // The rest of the rectangle below the grid, starting after the spacing that follows the last
    // placed row.
    return {rect.x1, y, rect.x2, rect.y2};
}

void MLayoutGrid::ComputeSize(MControl*, MLayoutSizes& sizes, const SizeComputer& computer)
{
    const int32_t sr = GetSpace(MStdMetric::DefaultLayoutSpace);
    const int32_t sc = GetSpace(MStdMetric::DefaultGridLayoutSpace);
    // Heights come from the computer and row ratios stay 0, so vertical fill plays no part in
    // sizing.
    MeasureRows(&computer);

    Columns columns;
    bool seen = false;
    for (int32_t column = 0; column < fColumns; ++column)
        for (int32_t row = 0; row < fRows.GetCount(); ++row) {
            MControl* control = fRows[row].cells[column];
            // Unlike Arrange, hidden controls are skipped here.
            if (fRows[row].plastic || !control || !control->IsVisible())
                continue;
            seen = true;
            if (ColumnSpan(control, column) >= 2)
                continue;
            const int32_t width = control->HasFlag(MControlFlag::Plastic)
                                      ? control->GetPlasticSize(1, fRows[row].height)
                                      : computer.Width(control);
            columns.width[column] = std::max(columns.width[column], width);
            columns.ratio[column] = std::max(columns.ratio[column], control->GetLayoutRatio().x);
        }
    // With no visible control in a non-plastic row, the sizes are left untouched.
    if (!seen)
        return;

    for (int32_t column = 0; column < fColumns; ++column)
        for (int32_t row = 0; row < fRows.GetCount(); ++row) {
            MControl* control = fRows[row].cells[column];
            if (fRows[row].plastic || !control || !control->IsVisible())
                continue;
            const int32_t span = ColumnSpan(control, column);
            if (span < 2)
                continue;
            const int32_t need = control->HasFlag(MControlFlag::Plastic)
                                     ? control->GetPlasticSize(1, fRows[row].height)
                                     : computer.Width(control);
            int32_t sum = 0;
            bool ratioColumn = false;
            for (int32_t c = column; c < column + span; ++c) {
                sum += columns.width[c];
                if (columns.ratio[c] > 0) {
                    ratioColumn = true;
                    break;
                }
            }
            if (ratioColumn) {
                if (sum < need)
                    SpreadOverRatioColumns(columns, column, span, need);
            } else if (sum == 0) {
                columns.width[column] = need;
                columns.ratio[column] = std::max(columns.ratio[column], control->GetLayoutRatio().x);
            } else if (need > sum) {
                int32_t excess = need - sum, remaining = sum;
                for (int32_t c = column; c < column + span && remaining > 0; ++c) {
                    const int32_t width = columns.width[c];
                    // Excess is spread in proportion to current widths with a running share:
                    // widths 30 and 10 with need 80 get +30 and +10, giving 60 and 20; zero-width
                    // columns get nothing.
                    const int32_t add = static_cast<int32_t>(static_cast<int64_t>(width) * excess / remaining);
                    columns.width[c] += add;
                    excess -= add;
                    remaining -= width;
                }
            }
        }

    int64_t ratioSum = 0;
    for (int32_t c = 0; c < fColumns; ++c)
        ratioSum += std::max(0, columns.ratio[c]);
    if (ratioSum > 0) {
        int64_t unit = 0;
        // Unit is the largest total that keeps every ratio column at least as wide as now: ratios
        // 1 and 3 with widths 50 and 90 give unit 200 and widths 50 and 150.
        for (int32_t c = 0; c < fColumns; ++c)
            if (columns.ratio[c] > 0)
                unit = std::max(unit, columns.width[c] * ratioSum / columns.ratio[c]);
        for (int32_t c = 0; c < fColumns; ++c)
            if (columns.ratio[c] > 0)
                columns.width[c] = static_cast<int32_t>(columns.ratio[c] * unit / ratioSum);
    }
    // Here plastic rows are fitted before groups are applied, the reverse of the order in Arrange.
    FitPlasticRows(columns);
    ApplyColumnGroups(columns);

    int32_t width = (fColumns - 1) * sc;
    for (int32_t c = 0; c < fColumns; ++c)
        width += columns.width[c];
    int32_t height = 0;
    bool anyRow = false;
    for (const Row& row : fRows)
        if (row.height > 0) {
            // Each row with a height adds its spacing, the last one included; with no such row
            // only one spacing is counted.
            height += row.height + sr;
            anyRow = true;
        }
    if (!anyRow)
        height = sr;
    sizes.height += height;
    sizes.clientHeight -= height;
    sizes.padLeft = sizes.padRight = 0;
    // The part of the spacing that the client height cannot absorb becomes top padding: client 125
    // with a grid of 130 and spacing 10 leaves -5, so padTop is 5 and the client becomes 0.
    sizes.padTop = std::max(0, std::min(-sizes.clientHeight, sr));
    sizes.clientHeight = std::max(0, sizes.clientHeight);
    sizes.clientWidth = std::max(sizes.clientWidth, width);
}

int32_t MLayoutGrid::GetResizeMode()
{
    int32_t mode = 0;
    for (MControl* control : fControls) {
        if (!control->IsVisible())
            continue;
        const MVector2DT<int> ratio = control->GetLayoutRatio();
        const int32_t own = control->GetResizeMode();
        // Horizontal resizing needs a visible control with a positive horizontal ratio that also
        // allows it.
        if (ratio.x > 0 && (own & 1))
            mode |= 1;
        // Vertical resizing also needs vertical fill, since rows only stretch then.
        if (fVerticalFill && ratio.y >= 1 && (own & 2))
            mode |= 2;
    }
    return mode;
}
