// The formatter against snprintf filling the same texts.

#include "core/MStringFormatter.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

void FormatterDate(benchmark::State& state)
{
    long long day = 1;
    for (auto _ : state) {
        // The formatter is built inside the loop, so its pattern is parsed on every iteration,
        // just as snprintf parses its format on every call.
        MStringFormatter formatter("{0:04}-{1:02}-{2:02}");
        formatter << 2024 << 3 << day;
        benchmark::DoNotOptimize(formatter.GetText());
        // Day cycles through 1 to 28: 28 % 28 + 1 gives 1.
        day = day % 28 + 1;
    }
}
BENCHMARK(FormatterDate);

void SnprintfDate(benchmark::State& state)
{
    long long day = 1;
    char text[32];
    for (auto _ : state) {
        std::snprintf(text, sizeof text, "%04d-%02d-%02lld", 2024, 3, day);
        benchmark::DoNotOptimize(text);
        day = day % 28 + 1;
    }
}
BENCHMARK(SnprintfDate);

void FormatterDecibels(benchmark::State& state)
{
    double level = -12.345;
    for (auto _ : state) {
        MStringFormatter formatter("Gain {+0.2} dB, {1}");
        formatter << level << "left";
        benchmark::DoNotOptimize(formatter.GetText());
        level += 0.01;
    }
}
BENCHMARK(FormatterDecibels);

void SnprintfDecibels(benchmark::State& state)
{
    double level = -12.345;
    char text[64];
    for (auto _ : state) {
        // The format is chosen to match the formatter's "+" sign. The level starts at -12.345 and
        // rises by 0.01, so it turns positive after about 1,235 iterations, and longer runs use
        // both formats.
        std::snprintf(text, sizeof text, level > 1e-20 ? "Gain +%.2f dB, %s" : "Gain %.2f dB, %s", level, "left");
        benchmark::DoNotOptimize(text);
        level += 0.01;
    }
}
BENCHMARK(SnprintfDecibels);

} // namespace
