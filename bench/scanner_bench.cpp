// The scanner against sscanf in the C locale reading the same texts.

#include "core/MStringScanner.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

void ScannerDate(benchmark::State& state)
{
    for (auto _ : state) {
        int year = 0, month = 0, day = 0;
        // Fields are read in order into year, month and day, with widths of four and two digits.
        MStringScanner("{0:04}-{1:02}-{2:02}", "2024-03-09") >> year >> month >> day;
        benchmark::DoNotOptimize(year + month + day);
    }
}
BENCHMARK(ScannerDate);

void SscanfDate(benchmark::State& state)
{
    for (auto _ : state) {
        int year = 0, month = 0, day = 0;
        // The reference uses %d without widths, so it limits no field's length.
        std::sscanf("2024-03-09", "%d-%d-%d", &year, &month, &day);
        benchmark::DoNotOptimize(year + month + day);
    }
}
BENCHMARK(SscanfDate);

void ScannerDecibels(benchmark::State& state)
{
    for (auto _ : state) {
        double level = 0;
        // A one-field format, read from text carrying the same " dB" suffix.
        MStringScanner("{0;.2} dB", "-12.35 dB") >> level;
        benchmark::DoNotOptimize(level);
    }
}
BENCHMARK(ScannerDecibels);

void SscanfDecibels(benchmark::State& state)
{
    for (auto _ : state) {
        double level = 0;
        std::sscanf("-12.35 dB", "%lf dB", &level);
        benchmark::DoNotOptimize(level);
    }
}
BENCHMARK(SscanfDecibels);

void ScannerIntPair(benchmark::State& state)
{
    // The whole result is kept alive, so the scan cannot be dropped.
    for (auto _ : state)
        benchmark::DoNotOptimize(ScanIntPair("640;480"));
}
BENCHMARK(ScannerIntPair);

void SscanfIntPair(benchmark::State& state)
{
    for (auto _ : state) {
        int width = 0, height = 0;
        // The comma pattern reads only 640 from this text and returns 1, so the semicolon pass
        // runs on every iteration.
        if (std::sscanf("640;480", "%d,%d", &width, &height) != 2)
            std::sscanf("640;480", "%d;%d", &width, &height);
        benchmark::DoNotOptimize(width + height);
    }
}
BENCHMARK(SscanfIntPair);

} // namespace
