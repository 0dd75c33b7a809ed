#pragma once
// A two-dimensional table of cells, stored as an array of rows, each row an
// array of cells. Resizing keeps the contents of the cells that remain and
// gives new cells the cell type's default; cells only point at things, so
// nothing a cell points to is ever deleted.

#include <cstdint>

#include "core/MArray.h"
#include "core/MGeometry.h"

template <class Cell>
class MCellTable {
public:
    int32_t GetColumnCount() const { return fColumns; }
    int32_t GetRowCount() const { return fRows.GetCount(); }
    MVector2DT<int> GetSize() const { return {fColumns, GetRowCount()}; }
    bool IsValidCell(int32_t column, int32_t row) const
    {
        return column >= 0 && column < fColumns && row >= 0 && row < GetRowCount();
    }
    Cell& At(int32_t column, int32_t row) { return fRows[row][column]; }
    const Cell& At(int32_t column, int32_t row) const { return fRows[row][column]; }

    // Negative counts are taken as 0. With keep clear, a disappearing cell
    // is first reset (a splitter cell forgets its control); with keep set
    // it goes as it is.
    void Resize(MVector2DT<int> size, bool keep)
    {
        const int32_t columns = size.x > 0 ? size.x : 0;
        const int32_t rows = size.y > 0 ? size.y : 0;
        if (!keep)
            for (int32_t row = 0; row < GetRowCount(); ++row)
                for (int32_t column = 0; column < fColumns; ++column)
                    if (row >= rows || column >= columns)
                        At(column, row) = Cell();
        if (rows < GetRowCount())
            fRows.RemoveRange(rows, GetRowCount() - rows, false, true);
        for (MArray<Cell>& cells : fRows)
            ResizeRow(cells, columns);
        while (GetRowCount() < rows) {
            MArray<Cell> cells;
            ResizeRow(cells, columns);
            fRows.Add(cells);
        }
        fColumns = columns;
    }

private:
    static void ResizeRow(MArray<Cell>& cells, int32_t columns)
    {
        if (columns < cells.GetCount())
            cells.RemoveRange(columns, cells.GetCount() - columns, false, true);
        while (cells.GetCount() < columns)
            cells.Add(Cell());
    }

    MArray<MArray<Cell>> fRows;
    int32_t fColumns = 0;
};
