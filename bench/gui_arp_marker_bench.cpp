// The arpeggiator editor's step marker: five linked 32-step grids stacked in
// one window, as the editor holds them. Moving the marker repaints the old
// and the new column of each grid; the reference invalidates those ten
// column strips directly. Both sides tick and paint the same way, so the
// move should cost at most 1.2 times the reference.

#include <benchmark/benchmark.h>

#include <vector>

#include "gui/controls/MCheckGrid.h"
#include "tests/support/gui/PaintedControls.h"
#include "tests/support/gui/TestWindows.h"

namespace {

struct ArpMarkerBenchWindow {
    gui_test::TestWindows test;
    MControl window{nullptr, "arp"};
    std::vector<MCheckGrid*> grids;
    std::vector<uint8_t> bytes = std::vector<uint8_t>(42 * 32, 0);

    ArpMarkerBenchWindow()
    {
        window.InitAsWindow(nullptr, "", 0, {0, 30}, {700, 760}, false);
        window.SetFlag(MControlFlag::MoveToScreenCenter, false);
        const int32_t rows[] = {25, 5, 4, 4, 4};
        int32_t top = 0, first = 0;
        for (int32_t rowCount : rows) {
            auto* grid = new MCheckGrid(&window, "grid", {32, rowCount}, true);
            grid->SetGridFlags(MCheckGrid::kAllowOff | MCheckGrid::kSquareMarks | MCheckGrid::kNoGaps);
            for (int32_t step = 0; step < 32; ++step) {
                grid->GetColumnLabels()[step] = MString::FromInteger(step + 1);
                bytes[static_cast<size_t>(first * 32 + step)] = 1;
            }
            grid->BindBytes(&bytes[static_cast<size_t>(first * 32)]);
            grid->GetHighlightedColumns().Add(0);
            const int32_t height = rowCount * 14 + 14;
            gui_test::PlaceFixed(grid, {0, top}, {690, height});
            top += height + 10;
            first += rowCount;
            grids.push_back(grid);
        }
        for (size_t i = 0; i < grids.size(); ++i)
            grids[i]->SetNextLinked(grids[(i + 1) % grids.size()]);
        window.PrepareWindowForDisplay();
        test.system.Show(&window);
        Frame();
    }
    void Frame()
    {
        test.windows.OnTimer();
        test.system.Paint(&window);
    }
};

void BM_ArpMarkerMove(benchmark::State& state)
{
    ArpMarkerBenchWindow bench;
    int32_t column = 0;
    for (auto _ : state) {
        column = (column + 1) % 32;
        for (MCheckGrid* grid : bench.grids)
            grid->MoveHighlightedColumn(column);
        bench.Frame();
    }
}
BENCHMARK(BM_ArpMarkerMove);

// The reference: the same ten strips invalidated by hand, the highlight
// list written in place.
void BM_ArpMarkerTenStripsByHand(benchmark::State& state)
{
    ArpMarkerBenchWindow bench;
    int32_t column = 0;
    for (auto _ : state) {
        const int32_t previous = column;
        column = (column + 1) % 32;
        for (MCheckGrid* grid : bench.grids) {
            grid->GetHighlightedColumns()[0] = column;
            grid->InvalidateRect(grid->ColumnRect(previous));
            grid->InvalidateRect(grid->ColumnRect(column));
        }
        bench.Frame();
    }
}
BENCHMARK(BM_ArpMarkerTenStripsByHand);

} // namespace
