#pragma once
// Rows and columns at the top of the rectangle, like a top band: controls
// fill the cells left to right and row by row and may span several columns
// ("hspan") and rows ("vspan"). Columns take their widest control's width or
// share the free width by ratio; with "verticalfill" rows share the free
// height by ratio.

#include "core/MArray.h"
#include "gui/MLayout.h"

class MLayoutGrid : public MLayout {
public:
    static constexpr int32_t kMaximalColumns = 32;

    struct Row {
        MControl* cells[kMaximalColumns] = {};
        int32_t height = 0;
        int32_t ratio = 0;
        bool plastic = true;
    };

    MLayoutGrid(MControl* owner, int32_t columns, int32_t rows);
    ~MLayoutGrid() override;

    void LoadFromXml(const MXMLItem& element) override;
    void LoadControlPlacement(MControl* control, const MXMLItem& element) override;
    void AddControl(MControl* control) override;
    void RemoveControl(MControl* control) override;
    void SetControlSpan(MControl* control, int32_t columns, int32_t rows) override;
    MRectT<int> Arrange(MControl* owner, const MRectT<int>& rect) override;
    void ComputeSize(MControl* owner, MLayoutSizes& sizes, const SizeComputer& computer) override;
    int32_t GetResizeMode() override;
    // Dialogs: MControl::Actualise on each control of the list, in order.
    static void ForEachControlActualise(const MPointerList<MControl>& controls);

    // Kept within 1..32, the cells of a row; the cells of dropped columns
    // are emptied.
    void SetColumns(int32_t columns);
    void SetRows(int32_t rows);
    // Throws "Index out of range." for a cell outside the grid.
    void SetCell(int32_t column, int32_t row, MControl* control);
    void NextCell();
    // Appends an empty row and moves the insertion point to its first cell.
    void NewRow();
    void SetColumnGroup(int32_t group) { fColumnGroup = group; }
    void SetVerticalFill(bool on) { fVerticalFill = on; }

    int32_t GetColumns() const { return fColumns; }
    int32_t GetRows() const { return fRows.GetCount(); }
    MControl* GetCell(int32_t column, int32_t row) const { return fRows[row].cells[column]; }
    const Row& GetRow(int32_t row) const { return fRows[row]; }
    int32_t GetColumnWidth(int32_t column) const { return fWidths[column]; }

private:
    struct Columns;
    int32_t ColumnSpan(MControl* control, int32_t column) const;
    int32_t RowSpan(MControl* control, int32_t row) const;
    void MeasureRows(const SizeComputer* computer);
    void ApplyVerticalFill(int32_t height, int32_t rowSpace);
    void SpreadOverRatioColumns(Columns& columns, int32_t first, int32_t count, int32_t need);
    void ApplyColumnGroups(Columns& columns);
    void FitPlasticRows(const Columns& columns);

    int32_t fColumns;
    int32_t fInsertRow = 0;
    int32_t fInsertColumn = 0;
    int32_t fColumnGroup = 0;
    bool fVerticalFill = false;
    MArray<Row> fRows;
    int32_t fWidths[kMaximalColumns] = {};
};
