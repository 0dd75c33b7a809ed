// One refresh of the track editor's graph: both cancellation curves copied
// under their group lock, mapped and drawn as 2,048-point polylines. The
// anchor is the bare drawing of two 2,048-point polylines of the same points
// in the same software drawer; the refresh should cost at most 1.5 times it.

#include <cmath>
#include <cstdint>
#include <memory>

#include <benchmark/benchmark.h>

#include "product/editor/MReductionGraph.h"
#include "product/MTrackAlignmentGroups.h"
#include "product/MTrackAlignmentProcessor.h"
#include "tests/gui/graphs/GraphTestSupport.h"

namespace {

constexpr int32_t kBenchGroup = 23;

struct EditorUpdateScene {
    graphs_test::EditorWindow window{{410, 220}};
    MTrackAlignmentProcessor owner;
    std::unique_ptr<MReductionGraph> curves[2];
    MBitmap bitmap{window.editor->GetSize()};
    MDrawerUsingStyle<MDrawerToMBitmap> drawer{window.editor, &window.test.style};

    EditorUpdateScene()
    {
        owner.SetGroup(kBenchGroup);
        owner.InitTrack(1, 44100.0);
        MTrackAlignmentGroups::GetRecord(kBenchGroup).Write(true, [](MTrackAlignmentGroups::MCurves& values) {
            uint32_t seed = 2024;
            for (int32_t i = 0; i < MTrackAlignmentGroups::kCurveSize; ++i) {
                seed = seed * 1664525u + 1013904223u;
                values.curveA[i] = 0.05f + 0.95f * float(seed >> 8) / float(1 << 24);
                values.curveB[i] = 1.0f - 0.5f * values.curveA[i];
            }
        });
        for (int32_t i = 0; i < 2; ++i) {
            curves[i] = std::make_unique<MReductionGraph>(owner, i);
            window.editor->AddGraph(curves[i].get(), false);
        }
        drawer.SetTarget(&bitmap);
    }
    ~EditorUpdateScene()
    {
        for (auto& curve : curves)
            window.editor->RemoveGraph(curve.get());
    }
};

void BM_EditorGraphUpdate(benchmark::State& state)
{
    EditorUpdateScene scene;
    for (auto _ : state) {
        scene.window.editor->Invalidate();
        for (auto& curve : scene.curves)
            curve->Paint(scene.window.editor, &scene.drawer);
        benchmark::DoNotOptimize(scene.bitmap.GetPixels());
    }
}
BENCHMARK(BM_EditorGraphUpdate)->Unit(benchmark::kMicrosecond);

// The anchor: the same two polylines, already mapped, straight into the drawer.
void BM_TwoBarePolylines(benchmark::State& state)
{
    EditorUpdateScene scene;
    MPointListF lines[2];
    for (int32_t i = 0; i < 2; ++i) {
        scene.curves[i]->Paint(scene.window.editor, &scene.drawer);
        lines[i] = scene.curves[i]->GetPoints();
    }
    const MDrawColor color{MColor(40, 90, 220, 255), MColorOp::Alphablend, 1};
    const MRectT<int> saved = scene.drawer.GetClipRect();
    scene.drawer.SetClipRect(scene.window.editor->GetGraphRect());
    for (auto _ : state) {
        for (const MPointListF& line : lines)
            scene.drawer.PolyLineF(line, color, {0, 0});
        benchmark::DoNotOptimize(scene.bitmap.GetPixels());
    }
    scene.drawer.SetClipRect(saved);
}
BENCHMARK(BM_TwoBarePolylines)->Unit(benchmark::kMicrosecond);

}  // namespace
