// The biquad section per sample against a plain double-precision recursion
// written here, on the same coefficients and data.
#include "dsp/MAudioFilters.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

using namespace MAudioFilters;

namespace {

// The 32-bit state is stepped once per sample and read as signed. Dividing by 2^31 gives samples
// in [-1, 1).
std::vector<float> Noise(int n)
{
    std::vector<float> x(n);
    uint32_t state = 1;
    for (float& v : x) {
        state = state * 1664525u + 1013904223u;
        v = static_cast<float>(static_cast<int32_t>(state) / 2147483648.0);
    }
    return x;
}

// Both benchmarks build the same filter here, so they run on identical coefficients.
Filter<double> Design()
{
    Filter<double> filter;
    ComputeEqualizerBandResponse(filter, kFilterPeak, 6, 1000, 48000, 0.7);
    return filter;
}

void BM_RunFilterSection(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const Filter<double> filter = Design();
    // The section's state, like x1, x2, y1 and y2 below, carries over from one block to the next,
    // as in continuous processing.
    FilterState section;
    std::vector<float> x = Noise(n), y(n);
    for (auto _ : state) {
        RunFilterSection(section, filter, x.data(), y.data(), n);
        benchmark::DoNotOptimize(y.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// The reference: y = b0 x + b1 x1 + b2 x2 - a1 y1 - a2 y2 in doubles.
void BM_PlainDoubleRecursion(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const Filter<double> f = Design();
    // Filter stores its feedback coefficients negated, so they are negated back to fit the
    // recursion's minus signs.
    const double b0 = f.b0, b1 = f.b1, b2 = f.b2, a1 = -f.negA1, a2 = -f.negA2;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    std::vector<float> x = Noise(n), y(n);
    for (auto _ : state) {
        for (int i = 0; i < n; ++i) {
            const double in = x[i];
            const double out = b0 * in + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1;
            x1 = in;
            y2 = y1;
            y1 = out;
            // Each output is narrowed to float, matching the float buffers the section writes.
            y[i] = static_cast<float>(out);
        }
        benchmark::DoNotOptimize(y.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

} // namespace

BENCHMARK(BM_RunFilterSection)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(BM_PlainDoubleRecursion)->Arg(64)->Arg(512)->Arg(4096);
