// A knob's paint through the textured style's element machinery (state and
// opacity choice, layer choice, film-strip frame, nine-part layout) against
// the bare blit of the same frame from the same strip into the same target.
// The strip holds 64 frames of 64 x 64 with varied alpha, as a rendered
// knob does; the value walks through the frames in both.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <random>

#include "graphics/MBitmap.h"
#include "graphics/MDrawerToMBitmap.h"
#include "gui/styles/MBaseStyle.h"
#include "gui/styles/MTexturedStyleElements.h"
#include "gui/styles/MTexturedStyleKnobs.h"
#include "gui/styles/MTexturedStylePainting.h"

namespace {

constexpr int32_t kKnobSide = 64, kKnobFrames = 64;

class KnobBenchStyle : public MBaseStyle {
public:
    int32_t GetCaptionHeight(int32_t, int32_t, bool) override { return 0; }
    MVector2DT<int> GetBorders(int32_t, int32_t) override { return {0, 0}; }
    bool PaintControlBackground(MControl*, MDrawer*) override { return false; }
};

void FillKnobStrip(MBitmap& strip)
{
    strip.SetSize({kKnobSide, kKnobSide * kKnobFrames});
    std::mt19937 random(7);
    for (int32_t y = 0; y < strip.GetHeight(); ++y)
        for (int32_t x = 0; x < kKnobSide; ++x)
            strip.GetRow(y)[x] = random();
}

double KnobBenchValue(int64_t step) { return double(step % kKnobFrames) / (kKnobFrames - 1); }

void BM_KnobThroughElements(benchmark::State& state)
{
    MTexturedStyleDefinition::KnobElement knob;
    knob.enableMultiImage = 1;
    MTexturedStyleDefinition::StateImage& normal = knob.image.states[MTexturedStyleDefinition::kNormal];
    normal.defined = true;
    normal.value = &knob.filmStripValue;
    normal.layers.push_back(std::make_unique<MTexturedStyleDefinition::ImageLayer>());
    FillKnobStrip(normal.layers.back()->bitmap);
    KnobBenchStyle style;
    MBitmap target({kKnobSide, kKnobSide});
    MDrawerToMBitmap drawer(&target);
    int64_t step = 0;
    for (auto _ : state) {
        MTexturedStyleKnobs::PaintKnob(knob, style, drawer, {kKnobSide, kKnobSide}, KnobBenchValue(step++),
                                       MTexturedStylePainting::kPaintEnabled);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_KnobThroughElements);

void BM_KnobBareBlit(benchmark::State& state)
{
    MBitmap strip, target({kKnobSide, kKnobSide});
    FillKnobStrip(strip);
    MDrawerToMBitmap drawer(&target);
    int64_t step = 0;
    for (auto _ : state) {
        const MRectT<int> frame = MTexturedStylePainting::FilmStripFrame(kKnobSide, strip.GetHeight(),
                                                                         KnobBenchValue(step++));
        drawer.BitBlt({0, 0, kKnobSide - 1, kKnobSide - 1}, strip, {frame.x1, frame.y1}, 255, MColorOp::Alphablend);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_KnobBareBlit);

}  // namespace
