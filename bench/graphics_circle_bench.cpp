// The circle outline (Alphablend) against the way it was drawn before, in the
// same run on the same image: every ring pixel handed one at a time to the
// operation's mask row through the kernel table (an indirect call per
// pixel), against the table's arc walker, which combines the pixels inline.
// Both plot the same pixels with the same weights (checked before timing).
//
// Sizes: 200 circles of radius 4 to 250 in a 512 x 512 image, their centres
// spread over it, so some rings are clipped.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include "graphics/MBitmap.h"
#include "graphics/MRaster.h"
#include "graphics/MRasterRound.h"
#include "graphics/MRowKernels.h"

namespace {

struct CircleJob {
    MVector2DT<int> center;
    int32_t radius;
};

std::vector<CircleJob> CircleJobs()
{
    std::mt19937 random(11);
    std::vector<CircleJob> jobs;
    for (int32_t i = 0; i < 200; ++i)
        jobs.push_back({{int32_t(random() % 512), int32_t(random() % 512)}, int32_t(4 + random() % 247)});
    return jobs;
}

// The previous outline: the same walk, each pixel through the mask row.
void CircleOnePixelAtATime(const MRowKernels& kernels, MBitmap& target, MVector2DT<int> center, int32_t r,
                           const MColor& color)
{
    const MRectT<int> clip = target.GetClip();
    const uint32_t word = color.ToWord();
    const int64_t cx = center.x, cy = center.y;
    if (cx - r > clip.x2 || cx + r < clip.x1 || cy - r > clip.y2 || cy + r < clip.y1)
        return;
    const auto pixel = [&](int64_t x, int64_t y, uint8_t coverage) {
        if (x >= clip.x1 && x <= clip.x2 && y >= clip.y1 && y <= clip.y2)
            kernels.maskRow(target.GetRow(int32_t(y)) + x, &coverage, 1, word, 0);
    };
    const auto four = [&](int64_t u, int64_t v, uint8_t coverage) {
        pixel(cx + u, cy + v, coverage);
        pixel(cx + u, cy - v, coverage);
        pixel(cx - u, cy + v, coverage);
        pixel(cx - u, cy - v, coverage);
    };
    pixel(cx, cy + r, 255);
    pixel(cx, cy - r, 255);
    pixel(cx + r, cy, 255);
    pixel(cx - r, cy, 255);
    int32_t i = 1;
    const auto column = [r](int32_t at, int32_t& n) {
        const float e = std::sqrt(float(r * r - at * at));
        n = int32_t(e + 1.0f);
        const float scaled = 255.0f * std::fabs(float(n) - e);
        return uint8_t(int32_t(255.0f - scaled));
    };
    int32_t n = 0;
    uint8_t outer = column(i, n);
    while (n >= i + 2) {
        four(i, n, outer);
        four(n, i, outer);
        four(i, n - 1, uint8_t(255 - outer));
        four(n - 1, i, uint8_t(255 - outer));
        outer = column(++i, n);
    }
    four(i, n, outer);
    if (n > i) {
        four(n, i, outer);
        four(i, i, uint8_t(255 - outer));
    }
}

MBitmap CircleCanvas()
{
    MBitmap image;
    image.SetSize({512, 512});
    for (int32_t y = 0; y < 512; ++y)
        for (int32_t x = 0; x < 512; ++x)
            image.GetRow(y)[x] = 0xFF203040u;
    return image;
}

const MColor kCircleColor(230, 180, 40, 200);

// Both ways give the same picture; a benchmark that compared different work
// would mislead.
bool CircleWaysAgree()
{
    MBitmap walked = CircleCanvas(), plotted = CircleCanvas();
    const MRowKernels& kernels = *GetRowKernels(MColorOp::Alphablend);
    for (const CircleJob& job : CircleJobs()) {
        CircleOutline(kernels, walked, job.center, job.radius, kCircleColor);
        CircleOnePixelAtATime(kernels, plotted, job.center, job.radius, kCircleColor);
    }
    for (int32_t y = 0; y < 512; ++y)
        for (int32_t x = 0; x < 512; ++x)
            if (walked.GetRow(y)[x] != plotted.GetRow(y)[x])
                return false;
    return true;
}

void BM_CircleOutlineArcWalker(benchmark::State& state)
{
    if (!CircleWaysAgree()) {
        state.SkipWithError("the two ways draw different pixels");
        return;
    }
    MBitmap image = CircleCanvas();
    const std::vector<CircleJob> jobs = CircleJobs();
    const MRowKernels& kernels = *GetRowKernels(MColorOp::Alphablend);
    for (auto _ : state) {
        for (const CircleJob& job : jobs)
            CircleOutline(kernels, image, job.center, job.radius, kCircleColor);
        benchmark::DoNotOptimize(image.GetRow(0)[0]);
    }
}
BENCHMARK(BM_CircleOutlineArcWalker);

void BM_CircleOutlineReferencePixelCalls(benchmark::State& state)
{
    MBitmap image = CircleCanvas();
    const std::vector<CircleJob> jobs = CircleJobs();
    const MRowKernels& kernels = *GetRowKernels(MColorOp::Alphablend);
    for (auto _ : state) {
        for (const CircleJob& job : jobs)
            CircleOnePixelAtATime(kernels, image, job.center, job.radius, kCircleColor);
        benchmark::DoNotOptimize(image.GetRow(0)[0]);
    }
}
BENCHMARK(BM_CircleOutlineReferencePixelCalls);

}  // namespace
