#pragma once
// A matrix of on/off values, columns by rows, each cell bound to a bool of
// the owner. A click or a drag with the left button switches cells on, with
// the right button (or command and left) off. Labels may head the columns
// and rows, a range of cells may be the active one, rows and columns may be
// highlighted, and grids stacked above each other may be linked so that
// their labels and rows line up.

#include <cstdint>

#include "core/MArray.h"
#include "core/MString.h"
#include "gui/controls/MCellTable.h"
#include "gui/controls/MStatic.h"

class MCheckGrid : public MControlContainer {
public:
    // The owner's options.
    enum : uint8_t {
        kOnePerColumn = 1,
        kOnePerRow = 2,
        kAllowOff = 4,
        kSquareMarks = 8,
        kNoGaps = 16,
        kToggle = 32,
    };
    struct Range {
        int32_t firstColumn, firstRow, lastColumn, lastRow;
    };

    MCheckGrid(MControl* parent, const MString& id, MVector2DT<int> size, bool noBackground);

    int32_t GetColumnCount() const { return fCells.GetColumnCount(); }
    int32_t GetRowCount() const { return fCells.GetRowCount(); }
    // The owner binds each cell to one of its bools (null: unbound).
    bool*& Cell(int32_t column, int32_t row) { return fCells.At(column, row); }
    // Or to one of its bytes (1 on, 0 off), which the grid reads and writes
    // in place; a byte binding wins over a bool binding of the same cell.
    uint8_t*& ByteCell(int32_t column, int32_t row) { return fByteCells.At(column, row); }
    // Binds the whole grid to a matrix of bytes stored row after row.
    void BindBytes(uint8_t* matrix);
    // Whether the cell is on; false for an unbound cell.
    bool IsCellOn(int32_t column, int32_t row) const;
    MArray<MString>& GetRowLabels() { return fRowLabels; }
    MArray<MString>& GetColumnLabels() { return fColumnLabels; }
    Range& GetActiveRange() { return fActive; }
    MArray<int32_t>& GetHighlightedRows() { return fHighlightedRows; }
    MArray<int32_t>& GetHighlightedColumns() { return fHighlightedColumns; }
    uint8_t GetGridFlags() const { return fGridFlags; }
    void SetGridFlags(uint8_t flags) { fGridFlags = flags; }
    void SetNextLinked(MCheckGrid* next) { fNextLinked = next; }

    // The switch of one cell, exclusivity first; fires OnChange at once.
    virtual void SetCell(MVector2DT<int> cell, bool on);
    // The cell at a point of the grid, or (-1, -1).
    MVector2DT<int> CellAt(MVector2DT<int> point);
    // The column's strip of cells (control coordinates), headers excluded.
    MRectT<int> ColumnRect(int32_t column);
    // One cell (control coordinates).
    MRectT<int> CellRect(int32_t column, int32_t row);
    // Repaints one column's strip only.
    void InvalidateColumn(int32_t column);
    // The single highlighted column: the old one and the new one repaint,
    // nothing else; -1 highlights none.
    void MoveHighlightedColumn(int32_t column);
    void Measure();
    // The largest row label width and row height over the linked ring.
    MVector2DT<int> GetLinkedSizes();
    int32_t GetRowLabelWidth() const { return fRowLabelWidth; }
    int32_t GetRowHeight() const { return fRowHeight; }
    int32_t GetColumnWidth() const { return fColumnWidth; }
    int32_t GetHeaderHeight() const { return fHeaderHeight; }

    void GetMinimalContentSize(int32_t& width, int32_t& height) override;
    int32_t GetResizeMode() override { return 3; }
    void UpdatePlacement() override;
    void Paint(MDrawer* drawer) override;
    void Actualise() override { Invalidate(); }
    void GenerateDoc(MXMLItem* item) override;
    bool HasOwnHelp() override { return true; }
    int32_t OnMessage(MGUIMessage& message) override;
    int32_t HitTest(MVector2DT<int> point, MCursor*& custom) override;

private:
    // The grid proper inside the inner rectangle: its left and top edges.
    MVector2DT<int> GridOrigin();
    int32_t ColumnX(int32_t column, int32_t left, int32_t width) const;
    int32_t RowY(int32_t row, int32_t top, int32_t height) const;
    bool InActiveRange(int32_t column, int32_t row) const;

    // The bound storage of a cell: null when unbound.
    bool HasCellStorage(int32_t column, int32_t row) const;
    void WriteCell(int32_t column, int32_t row, bool on);

    MCellTable<bool*> fCells;
    MCellTable<uint8_t*> fByteCells;
    Range fActive;
    MArray<MString> fRowLabels;
    MArray<MString> fColumnLabels;
    bool fHasRowLabels = false;
    bool fHasColumnLabels = false;
    int32_t fRowLabelWidth = 0;
    int32_t fRowHeight = 10;
    int32_t fColumnWidth = 10;
    int32_t fHeaderHeight = 0;
    MArray<int32_t> fHighlightedRows;
    MArray<int32_t> fHighlightedColumns;
    MCheckGrid* fNextLinked = nullptr;
    uint8_t fGridFlags = kAllowOff | kSquareMarks;
};
