// The shared quick sort over doubles (with its 1e-20 tolerance) beside
// std::sort on the same random arrays.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "core/MSortOperations.h"

namespace {

// A fixed seed of 42 gives both benchmarks the same values on every run, drawn uniformly from
// [-1000, 1000).
std::vector<double> RandomDoubles(int n)
{
    std::mt19937 random(42);
    std::uniform_real_distribution<double> value(-1000.0, 1000.0);
    std::vector<double> values(static_cast<size_t>(n));
    for (double& v : values)
        v = value(random);
    return values;
}

void SortQuickSortDoubles(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const std::vector<double> source = RandomDoubles(n);
    MArray<double> values;
    for (double v : source)
        values.Add(v);
    for (auto _ : state) {
        // Copying the unsorted source back happens with the clock paused, so each iteration sorts
        // fresh random data rather than the output of the last one, and only the sort itself is
        // timed.
        state.PauseTiming();
        for (int i = 0; i < n; ++i)
            values[i] = source[static_cast<size_t>(i)];
        state.ResumeTiming();
        // QuickSort takes inclusive bounds, so the last index is n - 1; with n = 1000000 that is
        // 999999.
        QuickSort(values, 0, n - 1);
        benchmark::DoNotOptimize(values.GetData());
    }
}

void SortStdSortDoubles(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const std::vector<double> source = RandomDoubles(n);
    std::vector<double> values;
    for (auto _ : state) {
        state.PauseTiming();
        // Assigning the source again restores the unsorted order outside timing, as the copy loop
        // above does for MArray.
        values = source;
        state.ResumeTiming();
        std::sort(values.begin(), values.end());
        benchmark::DoNotOptimize(values.data());
    }
}

}  // namespace

BENCHMARK(SortQuickSortDoubles)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(SortStdSortDoubles)->Arg(1000000)->Unit(benchmark::kMillisecond);
