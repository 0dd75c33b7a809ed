// The plug-in object's per-block framework cost for an effect that does
// nothing (stereo), beside a memcpy of the same block, and with timed events
// cutting the block.
#include "bench/NullPluginAdapter.h"
#include "bench/SecondThread.h"
#include "plugin/MAudioPlugin.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

class NullEffect : public MAudioPlugin {
public:
    using MAudioPlugin::Process;
    NullEffect()
    {
        fInputChannelNames.Add(MString("In L"));
        fInputChannelNames.Add(MString("In R"));
        fOutputChannelNames.Add(MString("Out L"));
        fOutputChannelNames.Add(MString("Out R"));
    }
    void Process(float**, float**, int32_t) override {}
};


struct Block {
    explicit Block(int32_t frames) : data(4, std::vector<float>(frames, 0.1f)) {}
    float** Inputs()
    {
        inputs[0] = data[0].data();
        inputs[1] = data[1].data();
        return inputs;
    }
    float** Outputs()
    {
        outputs[0] = data[2].data();
        outputs[1] = data[3].data();
        return outputs;
    }
    std::vector<std::vector<float>> data;
    float* inputs[128] = {};
    float* outputs[128] = {};
};

void Prepare(MAudioPlugin& plugin, NullPluginAdapter& adapter)
{
    plugin.SetAdapter(&adapter);
    plugin.SetSampleRate(48000.0);
    plugin.SetChannels(2, 2);
    plugin.InitProcessing();
}

void BM_PluginBlock(benchmark::State& state)
{
    const int32_t frames = static_cast<int32_t>(state.range(0));
    NullPluginAdapter adapter;
    NullEffect plugin;
    Prepare(plugin, adapter);
    Block block(frames);
    for (auto _ : state) {
        plugin.Process(block.Inputs(), block.Outputs(), frames, true);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * frames);
}
BENCHMARK(BM_PluginBlock)->Arg(64)->Arg(512);

// The reference: copying the stereo block, the least a pass-through costs.
void BM_MemcpyBlock(benchmark::State& state)
{
    const int32_t frames = static_cast<int32_t>(state.range(0));
    Block block(frames);
    for (auto _ : state) {
        float** inputs = block.Inputs();
        float** outputs = block.Outputs();
        std::memcpy(outputs[0], inputs[0], sizeof(float) * frames);
        std::memcpy(outputs[1], inputs[1], sizeof(float) * frames);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * frames);
}
BENCHMARK(BM_MemcpyBlock)->Arg(64)->Arg(512);

// A 512-frame block with N MIDI events spread over it (each cuts the block).
void BM_PluginBlockTimedEvents(benchmark::State& state)
{
    constexpr int32_t kFrames = 512;
    const int32_t events = static_cast<int32_t>(state.range(0));
    NullPluginAdapter adapter;
    NullEffect plugin;
    Prepare(plugin, adapter);
    Block block(kFrames);
    const MMIDIEvent controller{0xb0, 7, 64, 0, 0};
    for (auto _ : state) {
        for (int32_t e = 0; e < events; ++e)
            plugin.ScheduleMIDIEvent(1 + (e * (kFrames - 1)) / events, controller);
        plugin.Process(block.Inputs(), block.Outputs(), kFrames, true);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * events);
}
BENCHMARK(BM_PluginBlockTimedEvents)->Arg(1)->Arg(16)->Arg(256);

// The block again with a second thread in the process, as in a host, where
// the try-locks use their atomic operations.
void BM_PluginBlockBesideAThread(benchmark::State& state)
{
    KeepASecondThread();
    BM_PluginBlock(state);
}
BENCHMARK(BM_PluginBlockBesideAThread)->Arg(512);

void BM_MemcpyBlockBesideAThread(benchmark::State& state)
{
    KeepASecondThread();
    BM_MemcpyBlock(state);
}
BENCHMARK(BM_MemcpyBlockBesideAThread)->Arg(512);

}  // namespace
