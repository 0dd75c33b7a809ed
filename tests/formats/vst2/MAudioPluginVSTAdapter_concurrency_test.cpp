// The host's GUI thread queues MIDI and the plug-in sends MIDI out while the
// audio thread runs blocks: nothing is lost, nothing is handed over twice.
// An open editor that the host idles and our message thread never run the
// pump at once.

#include "formats/vst2/MAudioPluginVSTAdapter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "core/MGUIDriver.h"
#include "plugin/MAudioPlugin.h"
#include "tests/formats/GUIDriverTestPump.h"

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

struct SizedEditor : MAudioPluginEditor {
    void SetSize(const MEditorSize&) override {}
    void Refresh() override {}
    MEditorSize GetDisplayedSize() override { return {320, 240}; }
};

struct EditorPlugin : StereoPlugin {
    bool InitializeMWindows() override { return true; }
    MAudioPluginEditor* CreateEditorWindow() override { return new SizedEditor(); }
};

// As in a plug-in library inside a host, the instance holds our message
// thread. The host idles the open editor in bursts with pauses longer than
// the thread's 100 ms patience, and asks for its rectangle meanwhile: both
// drivers pump, never at once, and the last instance ends the thread.
TEST(VSTAdapterConcurrency, AnIdledEditorAndOurMessageThreadNeverPumpAtOnce)
{
    MGUIDriver::SetInstancesHoldThread(true);
    format_test::OverlapCheckingGUIPump pump(std::this_thread::get_id());
    {
        MAudioPluginVSTAdapter adapter(HostCallback, MPluginInstance::Adopt(new EditorPlugin()));
        EXPECT_TRUE(MGUIDriver::IsThreadRunning());
        AEffEditor* editor = adapter.getEditor();
        ASSERT_TRUE(editor->open(reinterpret_cast<void*>(uintptr_t(0x4200021))));
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (std::chrono::steady_clock::now() < end && (pump.byOthers.load() < 3 || pump.byHost.load() < 30)) {
            for (int i = 0; i < 15; ++i) {
                editor->idle();
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            const auto pause = std::chrono::steady_clock::now() + std::chrono::milliseconds(160);
            while (std::chrono::steady_clock::now() < pause) {
                ERect* rect = nullptr;
                EXPECT_TRUE(editor->getRect(&rect));
                std::this_thread::sleep_for(std::chrono::milliseconds(3));
            }
        }
        editor->close();
    }
    EXPECT_FALSE(MGUIDriver::IsThreadRunning());
    MGUIDriver::SetInstancesHoldThread(false);
    EXPECT_GE(pump.byHost.load(), 30);
    EXPECT_GE(pump.byOthers.load(), 3);
    EXPECT_EQ(pump.overlaps.load(), 0);
    EXPECT_EQ(pump.value, long(pump.byHost.load() + pump.byOthers.load()));
}

// A host that idles an editor it has not opened drives nothing: our
// message thread keeps the pump.
TEST(VSTAdapterConcurrency, IdlesOfAClosedEditorLeaveThePumpToOurThread)
{
    MGUIDriver::SetInstancesHoldThread(true);
    format_test::OverlapCheckingGUIPump pump(std::this_thread::get_id());
    {
        MAudioPluginVSTAdapter adapter(HostCallback, MPluginInstance::Adopt(new EditorPlugin()));
        AEffEditor* editor = adapter.getEditor();
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
        while (std::chrono::steady_clock::now() < end) {
            editor->idle();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    MGUIDriver::SetInstancesHoldThread(false);
    EXPECT_EQ(pump.byHost.load(), 0);
    EXPECT_GE(pump.byOthers.load(), 5);
}

}  // namespace
