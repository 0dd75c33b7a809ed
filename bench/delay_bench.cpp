// The delay line against a plain ring buffer that copies each block in and
// out with memcpy, for blocks of 64 and 512 samples; delays below 16 take the
// line's sample-by-sample path, from 16 its chunked copies.
#include "dsp/MDelay.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// The reference: read the oldest n samples, then write the block, with at
// most two memcpy calls each way; handles blocks up to the ring's length.
class PlainRing {
public:
    explicit PlainRing(int length) : fRing(length, 0.0f) {}

    void Process(const float* in, float* out, int n)
    {
        const int length = static_cast<int>(fRing.size());
        for (int done = 0; done < n;) {
            const int chunk = std::min(n - done, length);
            const int first = std::min(length - fPosition, chunk);
            std::memcpy(out + done, fRing.data() + fPosition, first * sizeof(float));
            std::memcpy(out + done + first, fRing.data(), (chunk - first) * sizeof(float));
            std::memcpy(fRing.data() + fPosition, in + done, first * sizeof(float));
            std::memcpy(fRing.data(), in + done + first, (chunk - first) * sizeof(float));
            fPosition = (fPosition + chunk) % length;
            done += chunk;
        }
    }

private:
    std::vector<float> fRing;
    int fPosition = 0;
};

std::vector<float> Signal(int n)
{
    std::vector<float> values(n);
    for (int i = 0; i < n; ++i)
        values[i] = static_cast<float>(i % 97) * 0.01f;
    return values;
}

void BM_DelayLine(benchmark::State& state)
{
    const int block = static_cast<int>(state.range(0));
    const int delay = static_cast<int>(state.range(1));
    MAudioFilters::Delay<float> line;
    line.SetDelay(delay);
    const std::vector<float> input = Signal(block);
    std::vector<float> output(block);
    for (auto _ : state) {
        line.SetDelay(delay); // owners call it before every block
        line.Process(input.data(), output.data(), block);
        benchmark::DoNotOptimize(output.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * block);
}

void BM_PlainRingCopy(benchmark::State& state)
{
    const int block = static_cast<int>(state.range(0));
    PlainRing ring(static_cast<int>(state.range(1)));
    const std::vector<float> input = Signal(block);
    std::vector<float> output(block);
    for (auto _ : state) {
        ring.Process(input.data(), output.data(), block);
        benchmark::DoNotOptimize(output.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * block);
}

void BlockAndDelay(benchmark::internal::Benchmark* benchmark)
{
    for (int block : {64, 512})
        for (int delay : {8, 100, 1000, 48000})
            benchmark->Args({block, delay});
}

BENCHMARK(BM_DelayLine)->Apply(BlockAndDelay);
BENCHMARK(BM_PlainRingCopy)->Apply(BlockAndDelay);

} // namespace
