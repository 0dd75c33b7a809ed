// The paint of a non-interactive envelope graph 1,000 pixels wide: one curve
// evaluation per pixel column, so 10,000 points should cost at most twice
// what 100 points cost (the anchor, in the same run). Painting renders the
// columns in one call, compares the envelope with a flat snapshot of its
// last copy and skips the runs of points that lie inside one column.

#include <cstdint>
#include <memory>

#include <benchmark/benchmark.h>

#include "gui/graphs/MEnvelopeGraph.h"
#include "tests/gui/graphs/GraphTestSupport.h"

namespace {

void BM_EnvelopePaint1000Columns(benchmark::State& state)
{
    const int32_t points = static_cast<int32_t>(state.range(0));
    graphs_test::EditorWindow window({1000, 200});
    MEnvelopeGraph graph;
    graph.SetFlag(MGraph::kInteractive, false);
    MEnvelope& envelope = *graph.GetEnvelope();
    uint32_t seed = 12345;
    for (int32_t i = 0; i < points; ++i) {
        seed = seed * 1664525u + 1013904223u;
        MEnvelopePoint point(double(i) / (points - 1), (seed >> 8) / double(1 << 24), 12);
        point.c = ((seed >> 4) & 255) / 255.0 - 0.5;
        envelope.AddPoint(point);
    }
    window.editor->AddGraph(&graph, true);
    MBitmap bitmap(window.editor->GetSize());
    MDrawerUsingStyle<MDrawerToMBitmap> drawer(window.editor, &window.test.style);
    drawer.SetTarget(&bitmap);
    for (auto _ : state) {
        graph.Paint(window.editor, &drawer);
        benchmark::DoNotOptimize(bitmap.GetPixels());
    }
    window.editor->RemoveGraph(&graph);
    state.counters["points"] = points;
}
BENCHMARK(BM_EnvelopePaint1000Columns)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace
