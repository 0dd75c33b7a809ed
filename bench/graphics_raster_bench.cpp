// The software rasteriser's per-pixel primitives against their anchors, on
// the same buffers in the same run:
// - the Alphablend alpha-mask fill (a colour through an 8-bit mask, every
//   mask byte visited) against pixman's OVER of a solid colour through the
//   same a8 mask; the mask mixes empty, full and partial coverage as
//   anti-aliased text and icons do; the glyph-like form with a span list is
//   shown beside it;
// - the integer anti-aliased line (Alphablend) against cairo's 1-pixel
//   anti-aliased stroke of the same segments (pixel centres, so cairo's
//   path runs through the same points), one segment per call on both sides;
//   the real anti-aliased line on the same segments beside them.
//
// Sizes: masks 256 x 256 and 1024 x 1024; lines: 1000 segments of 20 to 200
// pixels in a 512 x 512 image.

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <pixman.h>

#include <cstdint>
#include <random>
#include <vector>

#include "graphics/MAlphaMask.h"
#include "graphics/MBitmap.h"
#include "graphics/MRaster.h"
#include "graphics/MRasterLines.h"

namespace {

int32_t RasterSide(const benchmark::State& state) { return int32_t(state.range(0)); }

MBitmap OpaqueImage(int32_t width, int32_t height)
{
    MBitmap bitmap({width, height});
    std::mt19937 random(7);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            bitmap.GetRow(y)[x] = random() | 0xFF000000u;
    return bitmap;
}

// Runs of empty, full and ramped coverage, as text and icons have.
void FillCoverage(uint8_t* row, int32_t width, std::mt19937& random)
{
    for (int32_t x = 0; x < width;) {
        const int32_t run = 1 + int32_t(random() % 12);
        const uint32_t kind = random() % 3;
        for (int32_t k = 0; k < run && x < width; ++k, ++x)
            row[x] = kind == 0 ? 0 : kind == 1 ? 255 : uint8_t(random());
    }
}

void MakeMask(MAlphaMask& mask, int32_t side)
{
    mask.SetSize({side, side});
    std::mt19937 random(11);
    for (int32_t y = 0; y < side; ++y)
        FillCoverage(mask.GetRow(y), side, random);
}

void SetPixels(benchmark::State& state)
{
    state.SetItemsProcessed(int64_t(state.iterations()) * RasterSide(state) * RasterSide(state));
}

const MColor kPaint(40, 120, 230, 255);

// Argument 1: 1 with the mask's span list (only covered runs visited).
void BM_AlphaMaskFill(benchmark::State& state)
{
    MBitmap target = OpaqueImage(RasterSide(state), RasterSide(state));
    MAlphaMask mask;
    MakeMask(mask, RasterSide(state));
    if (state.range(1) != 0)
        mask.BuildSpans();
    const MRowKernels& kernels = *GetRowKernels(MColorOp::Alphablend);
    for (auto _ : state) {
        AlphaMaskFill(kernels, target, target.GetWholeRect(), mask, {0, 0}, kPaint);
        benchmark::ClobberMemory();
    }
    SetPixels(state);
}

void BM_PixmanOverA8Mask(benchmark::State& state)
{
    const int32_t side = RasterSide(state);
    MBitmap target = OpaqueImage(side, side);
    MAlphaMask mask;
    MakeMask(mask, side);
    pixman_image_t* destination =
        pixman_image_create_bits(PIXMAN_a8b8g8r8, side, side, target.GetPixels(), side * 4);
    pixman_image_t* coverage =
        pixman_image_create_bits(PIXMAN_a8, side, side, reinterpret_cast<uint32_t*>(mask.GetMask()), side);
    const pixman_color_t color{uint16_t(kPaint.red * 257), uint16_t(kPaint.green * 257), uint16_t(kPaint.blue * 257),
                               0xFFFF};
    pixman_image_t* solid = pixman_image_create_solid_fill(&color);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_OVER, solid, coverage, destination, 0, 0, 0, 0, 0, 0, side, side);
        benchmark::ClobberMemory();
    }
    pixman_image_unref(solid);
    pixman_image_unref(coverage);
    pixman_image_unref(destination);
    SetPixels(state);
}

constexpr int32_t kLineImage = 512;

struct Segment {
    int32_t x1, y1, x2, y2;
};

std::vector<Segment> Segments()
{
    std::vector<Segment> segments;
    std::mt19937 random(5);
    std::uniform_real_distribution<double> angle(0, 6.283185307179586), length(20, 200);
    std::uniform_int_distribution<int32_t> place(0, kLineImage - 1);
    while (segments.size() < 1000) {
        const int32_t x1 = place(random), y1 = place(random);
        const double a = angle(random), l = length(random);
        const int32_t x2 = x1 + int32_t(l * std::cos(a)), y2 = y1 + int32_t(l * std::sin(a));
        if (x2 >= 0 && x2 < kLineImage && y2 >= 0 && y2 < kLineImage)
            segments.push_back({x1, y1, x2, y2});
    }
    return segments;
}

void SetSegments(benchmark::State& state, size_t count)
{
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(count));
}

void BM_IntegerLine(benchmark::State& state)
{
    const std::vector<Segment> segments = Segments();
    MBitmap target = OpaqueImage(kLineImage, kLineImage);
    const MRowKernels& kernels = *GetRowKernels(MColorOp::Alphablend);
    for (auto _ : state) {
        for (const Segment& s : segments)
            DrawLine(kernels, target, {s.x1, s.y1}, {s.x2, s.y2}, kPaint);
        benchmark::ClobberMemory();
    }
    SetSegments(state, segments.size());
}

void BM_RealLine(benchmark::State& state)
{
    const std::vector<Segment> segments = Segments();
    MBitmap target = OpaqueImage(kLineImage, kLineImage);
    const MRowKernels& kernels = *GetRowKernels(MColorOp::Alphablend);
    for (auto _ : state) {
        for (const Segment& s : segments)
            DrawLineF(kernels, target, {double(s.x1), double(s.y1)}, {double(s.x2), double(s.y2)}, kPaint);
        benchmark::ClobberMemory();
    }
    SetSegments(state, segments.size());
}

void BM_CairoStroke(benchmark::State& state)
{
    const std::vector<Segment> segments = Segments();
    MBitmap target = OpaqueImage(kLineImage, kLineImage);
    cairo_surface_t* surface =
        cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(target.GetPixels()), CAIRO_FORMAT_ARGB32,
                                            kLineImage, kLineImage, kLineImage * 4);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgba(cr, kPaint.red / 255.0, kPaint.green / 255.0, kPaint.blue / 255.0, 1.0);
    cairo_set_line_width(cr, 1.0);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
    for (auto _ : state) {
        for (const Segment& s : segments) {
            cairo_move_to(cr, s.x1 + 0.5, s.y1 + 0.5);
            cairo_line_to(cr, s.x2 + 0.5, s.y2 + 0.5);
            cairo_stroke(cr);
        }
        cairo_surface_flush(surface);
        benchmark::ClobberMemory();
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    SetSegments(state, segments.size());
}

}  // namespace

BENCHMARK(BM_AlphaMaskFill)->Args({256, 0})->Args({1024, 0});
BENCHMARK(BM_PixmanOverA8Mask)->Arg(256)->Arg(1024);
BENCHMARK(BM_AlphaMaskFill)->Args({256, 1})->Args({1024, 1});
BENCHMARK(BM_IntegerLine);
BENCHMARK(BM_CairoStroke);
BENCHMARK(BM_RealLine);
