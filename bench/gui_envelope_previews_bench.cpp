// The twelve curvature previews of the envelope menu, drawn as coverage
// masks, against the same paths drawn with the software rasteriser's
// anti-aliased lines into a 48 x 48 bitmap (the anchor, in the same run).
// The previews are made for every menu, so they should cost at most twice
// what the anchor costs.

#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "graphics/MAlphaMask.h"
#include "graphics/MBitmap.h"
#include "graphics/MRasterLines.h"
#include "gui/graphs/MEnvelopePreviews.h"

namespace {

void BM_EnvelopePreviewsMasks(benchmark::State& state)
{
    MAlphaMask masks[kEnvelopePreviewTypes];
    for (auto _ : state) {
        for (int32_t type = 0; type < kEnvelopePreviewTypes; ++type) {
            DrawEnvelopePreview(masks[type], type);
            benchmark::DoNotOptimize(masks[type].GetMask());
        }
    }
}
BENCHMARK(BM_EnvelopePreviewsMasks)->Unit(benchmark::kMicrosecond);

void BM_EnvelopePreviewsAntialiasedLines(benchmark::State& state)
{
    MBitmap bitmaps[kEnvelopePreviewTypes];
    const MColor color(255, 255, 255, 255);
    for (auto _ : state) {
        for (int32_t type = 0; type < kEnvelopePreviewTypes; ++type) {
            // The same work as a preview: the paths are computed each time.
            const MEnvelopePreviewPath path = EnvelopePreviewPath(type);
            MArray<MVector2DT<double>> points;
            points.Add({3, 45});
            for (const MVector2DT<double>& p : path.points)
                points.Add(p);
            bitmaps[type].SetSize({kEnvelopePreviewSize, kEnvelopePreviewSize});
            bitmaps[type].Fill({0, 0, 0, 0});
            PolyLineFOp<MColorOp::Alphablend>(bitmaps[type], points, {0, 0}, color);
            benchmark::DoNotOptimize(bitmaps[type].GetPixels());
        }
    }
}
BENCHMARK(BM_EnvelopePreviewsAntialiasedLines)->Unit(benchmark::kMicrosecond);

} // namespace
