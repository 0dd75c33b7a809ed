// The repaint of one knob's change in a 1,000 x 700 window of 300 knobs,
// beside a full repaint of the same window and, as the anchor, a memcpy of
// the window's back buffer. The knob's change should cost at most a
// fiftieth of the full repaint.

#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>

#include "tests/support/gui/KnobGridWindow.h"

namespace {

void BM_KnobChangeRepaint(benchmark::State& state)
{
    gui_test::KnobGridWindow grid;
    MKnob* knob = grid.knobs[137];
    int32_t direction = 1;
    for (auto _ : state) {
        knob->StepValue(direction * 4);
        direction = -direction;
        grid.Tick();
        grid.Paint();
    }
}
BENCHMARK(BM_KnobChangeRepaint);

void BM_FullWindowRepaint(benchmark::State& state)
{
    gui_test::KnobGridWindow grid;
    for (auto _ : state) {
        grid.window.Invalidate();
        grid.Tick();
        grid.Paint();
    }
}
BENCHMARK(BM_FullWindowRepaint);

void BM_BackBufferMemcpy(benchmark::State& state)
{
    std::vector<uint32_t> source(1000 * 700, 0x80808080u), target(1000 * 700);
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), source.size() * sizeof(uint32_t));
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BackBufferMemcpy);

} // namespace
