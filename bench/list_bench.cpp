// The list storage and sort against the standard library in the same run.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "core/MArray.h"

namespace {

// The fixed seed gives both sorts the same values; each 32-bit output is converted to int.
std::vector<int> RandomValues(int n)
{
    std::mt19937 random(1107);
    std::vector<int> values(n);
    for (int& v : values)
        v = static_cast<int>(random());
    return values;
}

void QuickSortInts(benchmark::State& state)
{
    const std::vector<int> values = RandomValues(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // Building the unsorted copy is left out of the time, and each iteration sorts fresh
        // unsorted data rather than the output of the last sort.
        state.PauseTiming();
        MArray<int> list;
        for (int v : values)
            list.Add(v);
        state.ResumeTiming();
        // The three-way comparison yields -1, 0 or 1 (a = 3, b = 5 gives 0 - 1 = -1) and, unlike a
        // - b, cannot overflow for large values of opposite sign.
        list.QuickSort([](int a, int b) { return (a > b) - (a < b); });
        benchmark::DoNotOptimize(list.GetData());
    }
}

void StdSortInts(benchmark::State& state)
{
    const std::vector<int> values = RandomValues(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<int> list(values);
        state.ResumeTiming();
        std::sort(list.begin(), list.end());
        benchmark::DoNotOptimize(list.data());
    }
}

// The list starts empty in every iteration, so each growth step and the final release are inside
// the time, as with the vector beside it.
void AddInts(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        MArray<int> list;
        for (int i = 0; i < n; ++i)
            list.Add(i);
        benchmark::DoNotOptimize(list.GetData());
    }
}

void VectorPushBackInts(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        std::vector<int> list;
        for (int i = 0; i < n; ++i)
            list.push_back(i);
        benchmark::DoNotOptimize(list.data());
    }
}

// The list holds the even numbers 0 to 2n - 2, so even keys are found and odd keys miss.
void FindSortedInts(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    MArray<int> list;
    for (int i = 0; i < n; ++i)
        list.Add(i * 2);
    int key = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(list.FindSorted(key, [](int a, int b) { return (a > b) - (a < b); }));
        // Stepping by the odd number 7 alternates hits and misses (0 hit, 7 miss, 14 hit) and
        // wraps at 2n: with n = 1000, 1993 goes to 0.
        key = (key + 7) % (2 * n);
    }
}

void StdBinarySearchInts(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    std::vector<int> list;
    for (int i = 0; i < n; ++i)
        list.push_back(i * 2);
    int key = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(std::binary_search(list.begin(), list.end(), key));
        key = (key + 7) % (2 * n);
    }
}

}  // namespace

// Sorts and appends run at 1,000 and 100,000 elements; the searches run only at 1,000.
BENCHMARK(QuickSortInts)->Arg(1000)->Arg(100000);
BENCHMARK(StdSortInts)->Arg(1000)->Arg(100000);
BENCHMARK(AddInts)->Arg(1000)->Arg(100000);
BENCHMARK(VectorPushBackInts)->Arg(1000)->Arg(100000);
BENCHMARK(FindSortedInts)->Arg(1000);
BENCHMARK(StdBinarySearchInts)->Arg(1000);
