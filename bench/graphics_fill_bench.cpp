// The filled shapes of the software rasteriser against cairo, on the same
// 512 x 512 target in the same run, both blending a half-transparent colour
// over the target:
// - polygon fill (aliased, winding rule) of a five-pointed star and of a
//   random outline of 64 vertices against cairo's aliased fill
//   (CAIRO_ANTIALIAS_NONE, CAIRO_FILL_RULE_WINDING); each iteration builds
//   the outline anew on both sides;
// - the filled circle with its anti-aliased rim against cairo's arc filled
//   with its default anti-aliasing, radii 16 and 200.

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "graphics/MBitmap.h"
#include "graphics/MPolygonFill.h"
#include "graphics/MRasterRound.h"

namespace {

constexpr int32_t kSide = 512;
const MColor kColor(40, 120, 200, 128);

std::vector<MVector2DT<int>> Outline(int64_t kind)
{
    std::vector<MVector2DT<int>> points;
    if (kind == 0) {
        for (int32_t k = 0; k < 5; ++k) {
            const double angle = 2 * M_PI * double((k * 2) % 5) / 5 - M_PI / 2;
            points.push_back({int(256 + 240 * std::cos(angle)), int(256 + 240 * std::sin(angle))});
        }
    } else {
        std::mt19937 random(7);
        std::uniform_int_distribution<int> coordinate(0, kSide - 1);
        for (int32_t k = 0; k < 64; ++k)
            points.push_back({coordinate(random), coordinate(random)});
    }
    return points;
}

void BM_FillPolygon(benchmark::State& state)
{
    const std::vector<MVector2DT<int>> outline = Outline(state.range(0));
    MBitmap target({kSide, kSide});
    target.Fill(MColor(10, 10, 10, 255));
    for (auto _ : state) {
        MArray<MVector2DT<int>> points;
        for (const MVector2DT<int>& p : outline)
            points.Add(p);
        FillPolygonOp<MColorOp::Alphablend>(target, points, {0, 0}, kColor);
        benchmark::ClobberMemory();
    }
}

// cairo works on premultiplied ARGB; the colour is given unpremultiplied.
struct CairoTarget {
    CairoTarget()
    {
        surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSide, kSide);
        cr = cairo_create(surface);
        cairo_set_source_rgb(cr, 10 / 255.0, 10 / 255.0, 10 / 255.0);
        cairo_paint(cr);
        cairo_set_source_rgba(cr, kColor.red / 255.0, kColor.green / 255.0, kColor.blue / 255.0, kColor.alpha / 255.0);
    }
    ~CairoTarget()
    {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    cairo_surface_t* surface;
    cairo_t* cr;
};

void BM_CairoFillPolygon(benchmark::State& state)
{
    const std::vector<MVector2DT<int>> outline = Outline(state.range(0));
    CairoTarget target;
    cairo_set_antialias(target.cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_fill_rule(target.cr, CAIRO_FILL_RULE_WINDING);
    for (auto _ : state) {
        for (const MVector2DT<int>& p : outline)
            cairo_line_to(target.cr, p.x + 0.5, p.y + 0.5);
        cairo_close_path(target.cr);
        cairo_fill(target.cr);
        cairo_surface_flush(target.surface);
        benchmark::ClobberMemory();
    }
}

void BM_FillCircle(benchmark::State& state)
{
    MBitmap target({kSide, kSide});
    target.Fill(MColor(10, 10, 10, 255));
    for (auto _ : state) {
        FillCircleOp<MColorOp::Alphablend>(target, {256, 256}, int32_t(state.range(0)), kColor);
        benchmark::ClobberMemory();
    }
}

void BM_CairoFillCircle(benchmark::State& state)
{
    CairoTarget target;
    for (auto _ : state) {
        cairo_arc(target.cr, 256.5, 256.5, double(state.range(0)) + 0.5, 0, 2 * M_PI);
        cairo_fill(target.cr);
        cairo_surface_flush(target.surface);
        benchmark::ClobberMemory();
    }
}

}  // namespace

// 0: five-pointed star, 1: random outline of 64 vertices.
BENCHMARK(BM_FillPolygon)->Arg(0)->Arg(1);
BENCHMARK(BM_CairoFillPolygon)->Arg(0)->Arg(1);
BENCHMARK(BM_FillCircle)->Arg(16)->Arg(200);
BENCHMARK(BM_CairoFillCircle)->Arg(16)->Arg(200);
