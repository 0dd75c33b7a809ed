// The host's GUI thread queues MIDI and the plug-in sends MIDI out while the
// audio thread runs blocks: nothing is lost, nothing is handed over twice.

#include "formats/vst2/MAudioPluginVSTAdapter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "plugin/MAudioPlugin.h"

using namespace Vst2;

namespace {

std::atomic<int> gEventsOut{0};

VstIntPtr HostCallback(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void* ptr, float)
{
    if (opcode == audioMasterVersion)
        return 2400;
    if (opcode == audioMasterProcessEvents)
        gEventsOut += static_cast<VstEvents*>(ptr)->numEvents;
    return 0;
}

struct StereoPlugin : MAudioPlugin {
    StereoPlugin()
    {
        fInputChannelNames.Add("L");
        fInputChannelNames.Add("R");
        fOutputChannelNames.Add("L");
        fOutputChannelNames.Add("R");
        fAcceptsMIDIInput = 1;
    }
};

TEST(VSTAdapterConcurrency, MIDIListsAcrossThreads)
{
    MAudioPluginVSTAdapter adapter(HostCallback, MPluginInstance::Adopt(new StereoPlugin()));
    constexpr int kEvents = 2000;
    std::atomic<bool> done{false};

    std::thread producer([&] {
        VstMidiEvent note{};
        note.type = kVstMidiType;
        note.byteSize = sizeof(note);
        note.midiData[0] = char(0x90);
        VstEvents events{};
        events.numEvents = 1;
        events.events[0] = reinterpret_cast<VstEvent*>(&note);
        for (int i = 0; i < kEvents; ++i) {
            note.midiData[1] = char(i & 0x7f);
            adapter.processEvents(&events);
            adapter.GenerateMIDIEvent(MMIDIEvent{0x80, uint8_t(i & 0x7f), 0, 0, 0});
        }
        done = true;
    });

    std::vector<float> buffers(4 * 64, 0.0f);
    float* inputs[2] = {buffers.data(), buffers.data() + 64};
    float* outputs[2] = {buffers.data() + 128, buffers.data() + 192};
    while (!done)
        adapter.processReplacing(inputs, outputs, 64);
    producer.join();
    adapter.processReplacing(inputs, outputs, 64);
    EXPECT_EQ(gEventsOut.load(), kEvents);
}

}  // namespace
