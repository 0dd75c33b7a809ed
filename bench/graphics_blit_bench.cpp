// The software rasteriser's block operations against their anchors, on the
// same buffers in the same run:
// - CopyRect (Copy blit) against memcpy and FillRect against memset, over a
//   whole image (one block) and over a rectangle one column narrower on
//   each side (row by row);
// - the Alphablend blit and the Alphablend pattern fill against pixman's
//   OVER compositing (its SIMD fast paths) of the same source onto the same
//   target; the pattern repeats a 64 x 64 tile (pixman: repeat NORMAL).
// Sources carry varied alpha, as anti-aliased skin images do; for pixman
// the words are a8b8g8r8, the memory order of MColor.
//
// Sizes: 256 x 256 (fits the caches) and 1024 x 1024 (4 MB, memory-bound).

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdint>
#include <cstring>
#include <random>

#include "graphics/MBitmap.h"
#include "graphics/MRaster.h"

namespace {

MBitmap RandomImage(int32_t width, int32_t height, uint32_t seed)
{
    MBitmap bitmap({width, height});
    std::mt19937 random(seed);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t word = random();
            // Premultiplied-compatible colours keep pixman on its plain path.
            const uint32_t alpha = word >> 24;
            const uint32_t r = (word & 255) * alpha / 255, g = (word >> 8 & 255) * alpha / 255,
                           b = (word >> 16 & 255) * alpha / 255;
            bitmap.GetRow(y)[x] = r | g << 8 | b << 16 | alpha << 24;
        }
    return bitmap;
}

pixman_image_t* Wrap(MBitmap& bitmap)
{
    return pixman_image_create_bits(PIXMAN_a8b8g8r8, bitmap.GetWidth(), bitmap.GetHeight(), bitmap.GetPixels(),
                                    bitmap.GetWidth() * 4);
}

int32_t Side(const benchmark::State& state) { return int32_t(state.range(0)); }

void SetBytes(benchmark::State& state)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * Side(state) * Side(state) * 4);
}

void BM_CopyRect(benchmark::State& state)
{
    MBitmap source = RandomImage(Side(state), Side(state), 1), target({Side(state), Side(state)});
    for (auto _ : state) {
        target.CopyRect(target.GetWholeRect(), source, {0, 0});
        benchmark::ClobberMemory();
    }
    SetBytes(state);
}

// A rectangle that leaves one column free on each side: row by row.
void BM_CopyRectInner(benchmark::State& state)
{
    const int32_t side = Side(state);
    MBitmap source = RandomImage(side + 2, side, 1), target({side + 2, side});
    for (auto _ : state) {
        target.CopyRect({1, 0, side, side - 1}, source, {1, 0});
        benchmark::ClobberMemory();
    }
    SetBytes(state);
}

void BM_Memcpy(benchmark::State& state)
{
    MBitmap source = RandomImage(Side(state), Side(state), 1), target({Side(state), Side(state)});
    for (auto _ : state) {
        std::memcpy(target.GetPixels(), source.GetPixels(), size_t(Side(state)) * Side(state) * 4);
        benchmark::ClobberMemory();
    }
    SetBytes(state);
}

void BM_FillRect(benchmark::State& state)
{
    MBitmap target({Side(state), Side(state)});
    uint8_t value = 0;
    for (auto _ : state) {
        target.FillRect(target.GetWholeRect(), MColor(value, value, value, value));
        ++value;
        benchmark::ClobberMemory();
    }
    SetBytes(state);
}

void BM_FillRectInner(benchmark::State& state)
{
    const int32_t side = Side(state);
    MBitmap target({side + 2, side});
    uint8_t value = 0;
    for (auto _ : state) {
        target.FillRect({1, 0, side, side - 1}, MColor(value, value, value, value));
        ++value;
        benchmark::ClobberMemory();
    }
    SetBytes(state);
}

void BM_Memset(benchmark::State& state)
{
    MBitmap target({Side(state), Side(state)});
    uint8_t value = 0;
    for (auto _ : state) {
        std::memset(target.GetPixels(), value++, size_t(Side(state)) * Side(state) * 4);
        benchmark::ClobberMemory();
    }
    SetBytes(state);
}

void BM_AlphablendBlit(benchmark::State& state)
{
    MBitmap source = RandomImage(Side(state), Side(state), 2), target = RandomImage(Side(state), Side(state), 3);
    const MRowKernels& kernels = *GetRowKernels(MColorOp::Alphablend);
    for (auto _ : state) {
        BitBlt(kernels, target, target.GetWholeRect(), source, {0, 0}, MColor(255, 255, 255, 255));
        benchmark::ClobberMemory();
    }
    SetBytes(state);
}

void BM_PixmanOverBlit(benchmark::State& state)
{
    MBitmap source = RandomImage(Side(state), Side(state), 2), target = RandomImage(Side(state), Side(state), 3);
    pixman_image_t* src = Wrap(source);
    pixman_image_t* dst = Wrap(target);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, dst, 0, 0, 0, 0, 0, 0, Side(state), Side(state));
        benchmark::ClobberMemory();
    }
    pixman_image_unref(src);
    pixman_image_unref(dst);
    SetBytes(state);
}

constexpr int32_t kTile = 64;

void BM_AlphablendPattern(benchmark::State& state)
{
    MBitmap tile = RandomImage(kTile, kTile, 4), target = RandomImage(Side(state), Side(state), 3);
    const MRowKernels& kernels = *GetRowKernels(MColorOp::Alphablend);
    for (auto _ : state) {
        PatBlt(kernels, target, target.GetWholeRect(), tile, tile.GetWholeRect(), MColor(255, 255, 255, 255), 0, 0);
        benchmark::ClobberMemory();
    }
    SetBytes(state);
}

void BM_PixmanOverPattern(benchmark::State& state)
{
    MBitmap tile = RandomImage(kTile, kTile, 4), target = RandomImage(Side(state), Side(state), 3);
    pixman_image_t* src = Wrap(tile);
    pixman_image_set_repeat(src, PIXMAN_REPEAT_NORMAL);
    pixman_image_t* dst = Wrap(target);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, dst, 0, 0, 0, 0, 0, 0, Side(state), Side(state));
        benchmark::ClobberMemory();
    }
    pixman_image_unref(src);
    pixman_image_unref(dst);
    SetBytes(state);
}

}  // namespace

BENCHMARK(BM_CopyRect)->Arg(256)->Arg(1024);
BENCHMARK(BM_CopyRectInner)->Arg(256)->Arg(1024);
BENCHMARK(BM_Memcpy)->Arg(256)->Arg(1024);
BENCHMARK(BM_FillRect)->Arg(256)->Arg(1024);
BENCHMARK(BM_FillRectInner)->Arg(256)->Arg(1024);
BENCHMARK(BM_Memset)->Arg(256)->Arg(1024);
BENCHMARK(BM_AlphablendBlit)->Arg(256)->Arg(1024);
BENCHMARK(BM_PixmanOverBlit)->Arg(256)->Arg(1024);
BENCHMARK(BM_AlphablendPattern)->Arg(256)->Arg(1024);
BENCHMARK(BM_PixmanOverPattern)->Arg(256)->Arg(1024);
