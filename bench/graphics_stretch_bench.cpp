// The bilinear stretch of a skin image (a window background of 320 x 240
// drawn over 819 x 600) against pixman's bilinear scaling of the same image
// to the same size, and against sampling every pixel through the single
// sampler, which is how the stretch worked before its row loop.

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdint>
#include <random>

#include "graphics/MBitmap.h"
#include "graphics/MRaster.h"

namespace {

constexpr int32_t kStretchSourceWidth = 320, kStretchSourceHeight = 240;
constexpr int32_t kStretchTargetWidth = 819, kStretchTargetHeight = 600;

// Fills the source with random colours from a fixed seed, alpha forced to 255, so every run and
// every benchmark stretches the same opaque image.
MBitmap StretchSource()
{
    MBitmap bitmap({kStretchSourceWidth, kStretchSourceHeight});
    std::mt19937 random(7);
    for (int32_t y = 0; y < kStretchSourceHeight; ++y)
        for (int32_t x = 0; x < kStretchSourceWidth; ++x)
            bitmap.GetRow(y)[x] = random() | 0xFF000000u;
    return bitmap;
}

void SetStretchPixels(benchmark::State& state)
{
    // Items count target pixels, 819 * 600 = 491,400 per iteration, so the three rates compare
    // directly.
    state.SetItemsProcessed(int64_t(state.iterations()) * kStretchTargetWidth * kStretchTargetHeight);
}

void BM_StretchBlt(benchmark::State& state)
{
    const MBitmap source = StretchSource();
    MBitmap target({kStretchTargetWidth, kStretchTargetHeight});
    for (auto _ : state) {
        // The source range 0..319 by 0..239 ends at the last pixel index, the same range the
        // per-pixel sampler below covers.
        StretchBltOp<MColorOp::Copy>(target, target.GetWholeRect(), source, MColor(255, 255, 255, 255), 0.0f, 0.0f,
                                     float(kStretchSourceWidth - 1), float(kStretchSourceHeight - 1));
        benchmark::ClobberMemory();
    }
    SetStretchPixels(state);
}
BENCHMARK(BM_StretchBlt);

void BM_StretchBltPerPixelSampler(benchmark::State& state)
{
    const MBitmap source = StretchSource();
    MBitmap target({kStretchTargetWidth, kStretchTargetHeight});
    // Maps target column 0 to source 0 and column 818 to 319; column 409, for example, lands at
    // 159.5, halfway between source pixels 159 and 160.
    const float sx = float(kStretchSourceWidth - 1) / float(kStretchTargetWidth - 1);
    const float sy = float(kStretchSourceHeight - 1) / float(kStretchTargetHeight - 1);
    for (auto _ : state) {
        for (int32_t y = 0; y < kStretchTargetHeight; ++y) {
            uint32_t* row = target.GetRow(y);
            for (int32_t x = 0; x < kStretchTargetWidth; ++x)
                row[x] = source.GetPixelBilinear(float(x) * sx, float(y) * sy).ToWord();
        }
        benchmark::ClobberMemory();
    }
    SetStretchPixels(state);
}
BENCHMARK(BM_StretchBltPerPixelSampler);

void BM_StretchPixmanBilinear(benchmark::State& state)
{
    MBitmap source = StretchSource();
    MBitmap target({kStretchTargetWidth, kStretchTargetHeight});
    pixman_image_t* from = pixman_image_create_bits(PIXMAN_a8b8g8r8, kStretchSourceWidth, kStretchSourceHeight,
                                                    source.GetPixels(), kStretchSourceWidth * 4);
    pixman_image_t* to = pixman_image_create_bits(PIXMAN_a8b8g8r8, kStretchTargetWidth, kStretchTargetHeight,
                                                  target.GetPixels(), kStretchTargetWidth * 4);
    pixman_transform_t transform;
    // pixman's transform maps destination coordinates into the source, so the scale is source over
    // target. It uses full widths (320 / 819) rather than the last indices, so its sample
    // positions differ slightly from the other two; only the cost is compared.
    pixman_transform_init_scale(&transform,
                                pixman_double_to_fixed(double(kStretchSourceWidth) / kStretchTargetWidth),
                                pixman_double_to_fixed(double(kStretchSourceHeight) / kStretchTargetHeight));
    pixman_image_set_transform(from, &transform);
    pixman_image_set_filter(from, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    for (auto _ : state) {
        // SRC with no mask replaces each target pixel, as the Copy operation does.
        pixman_image_composite32(PIXMAN_OP_SRC, from, nullptr, to, 0, 0, 0, 0, 0, 0, kStretchTargetWidth,
                                 kStretchTargetHeight);
        benchmark::ClobberMemory();
    }
    // Both images wrap the bitmaps' buffers, which stay owned by source and target, so the images
    // are released while those buffers still exist.
    pixman_image_unref(from);
    pixman_image_unref(to);
    SetStretchPixels(state);
}
BENCHMARK(BM_StretchPixmanBilinear);

}  // namespace
