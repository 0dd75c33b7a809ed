// Host MIDI into a plug-in object with modulators, controller assignments
// and a running arpeggiator: random notes, controllers, pitch bends and
// pedals at random offsets, in blocks of random length, with a random note
// matrix, rate, note length and shuffle. Nothing may crash; every MIDI event
// the plug-in hands the host lies inside its block, and once the notes are
// released and the output has had time to drain, every note-on it sent has
// had its note-off.
//
// Input: four bytes of set-up (rate, note length, shuffle, matrix seed),
// then records of five bytes (status, two data bytes, offset, block length).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/MRandom.h"
#include "modulation/MModulationEngineImpl.h"
#include "plugin/MAudioEffectPluginToAudioPluginAdapter.h"
#include "plugin/MPluginInstance.h"
#include "plugin/MVantrelAudioEffectPlugin.h"
#include "tests/modulation/ModulationTestSupport.h"

namespace {

constexpr int32_t kMaxBlock = 1024;

// The host: checks offsets and keeps the balance of every note.
struct Host final : MAudioPluginAdapter {
    void SendAutomation(int32_t, double) override {}
    void SendAllAutomation() override {}
    void SendBypassAutomation(bool) override {}
    void ReportLatency() override {}
    bool ChangeEditorSize(const MEditorSize&) override { return false; }
    void GenerateMIDIEvent(const MMIDIEvent& event) override
    {
        if (event.sampleOffset < 0 || event.sampleOffset >= block)
            std::abort();
        const int32_t kind = event.status & 0xf0;
        if (kind == 0x90)
            ++open[event.data1 & 127];
        else if (kind == 0x80)
            --open[event.data1 & 127];
    }
    int32_t block = 0;
    int32_t open[128] = {};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    static std::unique_ptr<MVantrelAudioEffectPlugin> plugin;
    static float buffers[4][kMaxBlock];
    if (!plugin) {
        plugin = CreatePluginInstance(&TestEffectInterface, &ModulatedTestDescription());
        plugin->SetChannels(2, 2);
        plugin->SetSampleRate(48000);
        plugin->InitProcessing();
    }
    MRandom::SetSeeds(data[3], data[3]);
    Host host;
    plugin->SetAdapter(&host);
    plugin->InitProcessing();
    auto& engine = static_cast<MModulationEngineImpl&>(*plugin->GetModulationEngine());
    MArp& arp = *engine.arp;
    arp.records[ArpEnabled].onOff.value = 1;
    arp.running = 1;
    arp.records[ArpRate].integer.value = data[0] % MArp::kRates;
    arp.records[ArpNoteLength].value = data[1] / 255.0;
    arp.records[ArpShuffle].value = data[2] / 127.5;
    for (int32_t i = 0; i < MArp::kNoteRows * MArp::kSteps; ++i)
        arp.matrix[i] = (MRandom::Next() >> 16) % 7 == 0 ? 1 : 0;
    engine.controllers->assignments[0]->SetEnabled(true);
    engine.controllers->assignments[0]->controller = data[3] % 132;

    float* inputs[16] = {buffers[0], buffers[1]};
    float* outputs[16] = {buffers[2], buffers[3]};
    auto block = [&](int32_t samples) {
        host.block = samples;
        plugin->Process(inputs, outputs, samples, true);
    };
    for (size_t at = 4; at + 5 <= size; at += 5) {
        MMIDIEvent event;
        event.status = data[at] | 0x80;
        event.data1 = data[at + 1] & 127;
        event.data2 = data[at + 2] & 127;
        const int32_t samples = 1 + data[at + 4] * 4;
        plugin->ScheduleMIDIEvent(data[at + 3] % samples, event);
        block(samples);
    }
    // Every note released, the pedal up, then long enough for the longest
    // note (one step at the slowest rate: half a second) to end.
    plugin->ScheduleMIDIEvent(0, MMIDIEvent{0xb0, 64, 0, 0, 0});
    plugin->ScheduleMIDIEvent(0, MMIDIEvent{0xb0, 123, 0, 0, 0});
    arp.running = 0;
    for (int32_t i = 0; i < 60; ++i)
        block(kMaxBlock);
    for (int32_t note = 0; note < 128; ++note) {
        if (host.open[note] != 0)
            std::abort();
    }
    plugin->SetAdapter(nullptr);
    return 0;
}
