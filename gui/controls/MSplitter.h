#pragma once
// A grid of cells, columns by rows, whose dividers the user drags. Each
// column's and row's size is also its weight: when the area changes the
// free space is shared in proportion, never below what the cells' controls
// need; a drag moves space between the two neighbours only. The sizes are
// kept in the window's state file.

#include <cstdint>

#include "core/MArray.h"
#include "gui/MControl.h"
#include "gui/controls/MCellTable.h"
#include "gui/controls/MStatic.h"

struct MSplitterCell {
    int32_t minimalWidth = 0;
    int32_t minimalHeight = 0;
    bool expanded = true;
    MControl* control = nullptr; // not owned
};

// One column or row: its size in pixels after an arrangement, and its
// weight for the next.
struct MSplitterLine {
    double size = 100.0;
    int32_t minimal = 1;
    bool stretchable = true;
};

class MSplitter : public MPanel {
public:
    MSplitter(MControl* parent, const MString& id, bool background);

    void SetGridSize(int32_t columns, int32_t rows);
    void SetCellControl(int32_t column, int32_t row, MControl* control);
    // Stores the flag and makes each row and column stretchable exactly when
    // one of its cells is expanded; true when the flag changed.
    bool SetCellExpanded(MVector2DT<int> cell, bool expanded);
    // The column and row of the control's cell take its minimal size.
    void FitCellToControl(MControl* control);

    int32_t GetColumnCount() const { return fColumns.GetCount(); }
    int32_t GetRowCount() const { return fRows.GetCount(); }
    MSplitterLine& GetColumn(int32_t index) { return fColumns[index]; }
    MSplitterLine& GetRow(int32_t index) { return fRows[index]; }
    MControl* GetCellControl(int32_t column, int32_t row) { return fCells.At(column, row).control; }
    int32_t GetDraggedColumnDivider() const { return fDraggedColumn; }
    int32_t GetDraggedRowDivider() const { return fDraggedRow; }
    int32_t GetDividerMargin() const { return fMargin; }
    // The dividers at a point (control coordinates), -1 where none; with
    // remember the grab offsets are kept for a drag.
    MVector2DT<int> FindDividers(MVector2DT<int> point, bool remember);

    void LoadFromXml(const MXMLItem& element) override;
    void GetMinimalContentSize(int32_t& width, int32_t& height) override;
    int32_t GetResizeMode() override;
    void UpdatePlacement() override;
    void Paint(MDrawer* drawer) override;
    bool HasOwnHelp() override { return true; }
    int32_t OnMessage(MGUIMessage& message) override;
    int32_t HitTest(MVector2DT<int> point, MCursor*& custom) override;
    bool SaveState(MXMLItem& item) override;
    void LoadState(MXMLItem& item) override;

    // Shares a length among the lines by their weights (exposed for tests of
    // the arithmetic).
    static void Distribute(MArray<MSplitterLine>& lines, double length);

private:
    int32_t ColumnGap();
    int32_t RowGap();
    void ComputeCellMinimalSizes();
    static void MoveDivider(MArray<MSplitterLine>& lines, int32_t divider, int32_t gap, int32_t position);

    MCellTable<MSplitterCell> fCells;
    MArray<MSplitterLine> fRows;
    MArray<MSplitterLine> fColumns;
    int32_t fDraggedColumn = -1;
    int32_t fDraggedRow = -1;
    MVector2DT<int> fGrabOffset;
    int32_t fMargin = 2;
};
