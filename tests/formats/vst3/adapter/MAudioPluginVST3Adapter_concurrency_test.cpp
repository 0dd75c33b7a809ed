// The VST3 adapter between the host's audio thread and its main thread:
// parameter changes that meet a set-up in progress, and MIDI output made
// on one thread while blocks hand it over on the other.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "core/MSynchronizer.h"
#include "formats/vst3/MAudioPluginVST3Adapter.h"
#include "formats/vst3/MVST3Factory.h"
#include "plugin/MAudioPlugin.h"
#include "plugin/MMIDIState.h"
#include "plugin/MPluginInstance.h"
#include "tests/formats/vst3/Vst3TestHost.h"
#include "tests/plugin/TestEffect.h"

using namespace Vst3;
using namespace Vst3Test;

namespace {

TemporaryHome gHome;

constexpr int32_t kBlocks = 1500;

// One instance of the test effect, made as a host makes it and active.
class ActiveInstance {
public:
    ActiveInstance()
        : fPrevious(SetPluginInterface(&TestEffectInterface)),
          fPreviousDescription(SetProductDescription(&TestProductDescription()))
    {
        object = MCreateVST3Instance();
        if (object == nullptr)
            return;
        adapter = static_cast<MAudioPluginVST3Adapter*>(static_cast<IAudioProcessor*>(object));
        adapter->initialize(&fHost);
        ProcessSetup setup{kRealtime, kSample32, 512, 48000.0};
        adapter->setupProcessing(setup);
        adapter->setActive(1);
    }
    ~ActiveInstance()
    {
        if (adapter != nullptr) {
            adapter->setActive(0);
            adapter->terminate();
            object->release();
        }
        SetPluginInterface(fPrevious);
        SetProductDescription(fPreviousDescription);
    }

    FUnknown* object = nullptr;
    MAudioPluginVST3Adapter* adapter = nullptr;

private:
    HostApplication fHost;
    MPluginInterfaceFunction fPrevious;
    const MProductDescription* fPreviousDescription;
};

// The main thread keeps taking the plug-in's set-up lock, as every
// reconfiguration does, while every block brings a new value: the last
// value is the one that holds in the end, whichever blocks met a busy
// set-up and whichever met it halfway.
TEST(VST3AdapterConcurrency, ChangesMetByASetUpInProgressAreNotLost)
{
    ActiveInstance instance;
    ASSERT_NE(instance.adapter, nullptr);
    MAudioPluginVST3Adapter& adapter = *instance.adapter;
    std::atomic<bool> done{false};
    std::atomic<bool> reconfiguring{false};
    std::thread audio([&] {
        // The blocks start once the main thread is at work, so they meet it.
        while (!reconfiguring.load())
            std::this_thread::yield();
        for (int32_t k = 1; k <= kBlocks; ++k) {
            ParameterChanges changes;
            changes.Add(0, k % 32, double(k) / kBlocks);
            StereoBlock block(32);
            block.data.inputParameterChanges = &changes;
            adapter.process(block.data);
        }
        done = true;
    });
    int32_t setups = 0;
    MLock& setupLock = adapter.GetPlugin()->GetSetupLock();
    while (!done.load()) {
        MLockGuard held(setupLock);
        ++setups;
        reconfiguring = true;
        std::this_thread::yield();
    }
    audio.join();
    // The next block brings what the set-up turned away, or what a block
    // that met it left for later.
    StereoBlock last(32);
    adapter.process(last.data);
    EXPECT_EQ(adapter.GetKeptChangeCount(), 0);
    EXPECT_DOUBLE_EQ(adapter.getParamNormalized(0), 1.0);
    EXPECT_GT(setups, 0);
}

// Every note made on the main thread reaches the host exactly once, in the
// order it was made (blocks with audio hand the notes over).
TEST(VST3AdapterConcurrency, MIDIOutputMadeWhileBlocksRunArrivesOnceAndInOrder)
{
    ActiveInstance instance;
    ASSERT_NE(instance.adapter, nullptr);
    MAudioPluginVST3Adapter& adapter = *instance.adapter;
    EventList output;
    std::atomic<bool> done{false};
    std::thread audio([&] {
        StereoBlock block(32);
        block.data.outputEvents = &output;
        while (!done.load())
            adapter.process(block.data);
    });
    for (int32_t k = 0; k < kBlocks; ++k) {
        MMIDIEvent note;
        note.status = 0x90;
        note.data1 = uint8_t(k % 128);
        note.data2 = 100;
        note.sampleOffset = k;
        adapter.GenerateMIDIEvent(note);
    }
    done = true;
    audio.join();
    StereoBlock last(32);
    last.data.outputEvents = &output;
    adapter.process(last.data);
    ASSERT_EQ(output.events.size(), size_t(kBlocks));
    for (int32_t k = 0; k < kBlocks; ++k) {
        ASSERT_EQ(output.events[size_t(k)].sampleOffset, k);
        ASSERT_EQ(output.events[size_t(k)].noteOn.pitch, k % 128);
    }
}

}  // namespace
