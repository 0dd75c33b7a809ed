// A full repaint of a 1,000 x 700 window of 300 knobs through the headless
// window system (invalidation, the window manager's tick, the paint dispatch
// into the back buffer) beside painting the same control tree straight into
// one bitmap through a bare software drawer, control by control. The
// headless repaint should cost at most 1.2 times the bare one.

#include <benchmark/benchmark.h>

#include "graphics/MBitmap.h"
#include "graphics/MDrawerToMBitmap.h"
#include "gui/MRenderer.h"
#include "tests/support/gui/KnobGridWindow.h"

namespace {

// Full repaints of the grid, its renderer set up first.
void HeadlessRepaintLoop(benchmark::State& state, void (*setUp)(MRenderer_MBitmap&))
{
    gui_test::KnobGridWindow grid;
    setUp(*static_cast<MRenderer_MBitmap*>(grid.window.GetRenderer()));
    for (auto _ : state) {
        grid.window.Invalidate();
        grid.Tick();
        grid.Paint();
    }
}

void BM_HeadlessFullRepaint(benchmark::State& state)
{
    HeadlessRepaintLoop(state, [](MRenderer_MBitmap&) {});
}
BENCHMARK(BM_HeadlessFullRepaint)->Unit(benchmark::kMillisecond);

// The same with the window's whole bitmap copied to the back buffer first,
// also where the knobs copy themselves over it.
void BM_HeadlessFullRepaintCopyingAll(benchmark::State& state)
{
    HeadlessRepaintLoop(state, [](MRenderer_MBitmap& renderer) { renderer.fSkipCoveredAreas = false; });
}
BENCHMARK(BM_HeadlessFullRepaintCopyingAll)->Unit(benchmark::kMillisecond);

// The same with every knob painting its own bitmap and copying it to the
// back buffer, instead of painting straight into the back buffer.
void BM_HeadlessFullRepaintOwnLeafBitmaps(benchmark::State& state)
{
    HeadlessRepaintLoop(state, [](MRenderer_MBitmap& renderer) { renderer.fShareLeaves = false; });
}
BENCHMARK(BM_HeadlessFullRepaintOwnLeafBitmaps)->Unit(benchmark::kMillisecond);

void BM_BareSoftwareDrawerRepaint(benchmark::State& state)
{
    gui_test::KnobGridWindow grid;
    MBitmap target;
    target.SetSize(grid.window.GetCurrentSize());
    MDrawerToMBitmap drawer(&target);
    for (auto _ : state) {
        gui_test::PaintTreeBare(&grid.window, drawer);
        benchmark::DoNotOptimize(target.GetRow(0));
    }
}
BENCHMARK(BM_BareSoftwareDrawerRepaint)->Unit(benchmark::kMillisecond);

}  // namespace
