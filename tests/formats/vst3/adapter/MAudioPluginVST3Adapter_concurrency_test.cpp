// The VST3 adapter between the host's audio thread and its main thread:
// parameter changes that meet a set-up in progress, and MIDI output made
// on one thread while blocks hand it over on the other. The host's run
// loop and our message thread never run the pump at once.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>

#include "core/MGUIDriver.h"
#include "core/MSynchronizer.h"
#include "dsp/MMIDIState.h"
#include "formats/vst3/MAudioPluginVST3Adapter.h"
#include "formats/vst3/MVST3Factory.h"
#include "plugin/MAudioPlugin.h"
#include "plugin/MPluginInstance.h"
#include "plugin/MVantrelAudioEffectPlugin.h"
#include "tests/formats/GUIDriverTestPump.h"
#include "tests/formats/vst3/Vst3TestHost.h"
#include "tests/plugin/TestEffect.h"
#include "tests/support/WaitFor.h"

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

struct SizedEditor : MAudioPluginEditor {
    void SetSize(const MEditorSize&) override {}
    void Refresh() override {}
    MEditorSize GetDisplayedSize() override { return {320, 240}; }
};

struct EditorPlugin : MAudioPlugin {
    EditorPlugin()
    {
        fInputChannelNames.Add("L");
        fInputChannelNames.Add("R");
        fOutputChannelNames.Add("L");
        fOutputChannelNames.Add("R");
    }
    bool InitializeMWindows() override { return true; }
    MAudioPluginEditor* CreateEditorWindow() override { return new SizedEditor(); }
};

// As in a plug-in library inside a host, the instance holds our message
// thread: it pumps while no view is attached; while an attached view's
// frame offers the host's run loop, the loop's timer on the host's thread
// pumps and our thread leaves it; once the view is removed our thread takes
// over again. Never two pumps at once; the last instance ends the thread.
TEST(VST3AdapterConcurrency, AHostRunLoopDrivesTheViewAndOurMessageThreadTheRest)
{
    MGUIDriver::SetInstancesHoldThread(true);
    format_test::OverlapCheckingGUIPump pump(std::this_thread::get_id());
    HostApplication host;
    auto* adapter = new MAudioPluginVST3Adapter(MPluginInstance::Adopt(new EditorPlugin()));
    ASSERT_EQ(adapter->initialize(&host), kResultOk);
    EXPECT_TRUE(MGUIDriver::IsThreadRunning());
    EXPECT_TRUE(test_support::WaitFor([&] { return pump.byOthers.load() >= 2; }));

    IPlugView* view = adapter->createView("editor");
    ASSERT_NE(view, nullptr);
    FrameWithRunLoop framed(*view);
    RunLoop& runLoop = framed.runLoop;
    ASSERT_EQ(view->attached(reinterpret_cast<void*>(uintptr_t(0x3a00011)), kPlatformTypeX11EmbedWindowID), kResultOk);
    ASSERT_NE(runLoop.timer, nullptr);
    // A run of ours that was waiting for the lock while the view attached
    // ends first.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const int ours = pump.byOthers.load();
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
    while (std::chrono::steady_clock::now() < end) {
        runLoop.Turn();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_GE(pump.byHost.load(), 8);
    EXPECT_EQ(pump.byOthers.load(), ours);

    EXPECT_EQ(view->removed(), kResultFalse);
    EXPECT_EQ(runLoop.timer, nullptr);
    EXPECT_TRUE(test_support::WaitFor([&] { return pump.byOthers.load() >= ours + 2; }));
    view->release();
    adapter->terminate();
    EXPECT_EQ(adapter->release(), 0u);
    EXPECT_FALSE(MGUIDriver::IsThreadRunning());
    MGUIDriver::SetInstancesHoldThread(false);
    EXPECT_EQ(pump.overlaps.load(), 0);
    EXPECT_EQ(pump.value, long(pump.byHost.load() + pump.byOthers.load()));
}

// Whether the GUI lock was held while the editor was made: another thread,
// as our message thread's pump, cannot take it then.
struct LockNotingEditorPlugin : EditorPlugin {
    MAudioPluginEditor* CreateEditorWindow() override
    {
        std::thread other([this] {
            std::recursive_mutex& gui = MGUIDriver::GetLock();
            madeUnderTheLock = !gui.try_lock();
            if (!madeUnderTheLock)
                gui.unlock();
        });
        other.join();
        return EditorPlugin::CreateEditorWindow();
    }
    bool madeUnderTheLock = false;
};

// The host's first call into the view makes the editor with the GUI lock
// held: no pump of our thread runs beside the half-made editor.
TEST(VST3AdapterConcurrency, TheHostsCallThatMakesTheEditorHoldsTheGUILock)
{
    struct Case {
        const char* what;
        void (*call)(IPlugView& view);
    };
    const Case cases[] = {
        {"the size asked first",
         [](IPlugView& view) {
             ViewRect size{};
             EXPECT_EQ(view.getSize(&size), kResultOk);
         }},
        {"attached first",
         [](IPlugView& view) {
             EXPECT_EQ(view.attached(reinterpret_cast<void*>(uintptr_t(0x3a00013)), kPlatformTypeX11EmbedWindowID),
                       kResultOk);
             view.removed();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HostApplication host;
        auto* plugin = new LockNotingEditorPlugin();
        auto* adapter = new MAudioPluginVST3Adapter(MPluginInstance::Adopt(plugin));
        ASSERT_EQ(adapter->initialize(&host), kResultOk);
        IPlugView* view = adapter->createView("editor");
        ASSERT_NE(view, nullptr);
        FrameWithRunLoop framed(*view);
        c.call(*view);
        EXPECT_NE(plugin->GetEditor(), nullptr) << "the call made no editor";
        EXPECT_TRUE(plugin->madeUnderTheLock);
        view->setFrame(nullptr);
        view->release();
        adapter->terminate();
        EXPECT_EQ(adapter->release(), 0u);
    }
}

// A program change in one block, as a host's data event.
void ProgramChangeBlock(MAudioPluginVST3Adapter& adapter, int program)
{
    uint8_t bytes[3] = {0xC0, uint8_t(program), 0};
    EventList input;
    Event event = {};
    event.type = Event::kDataEvent;
    event.data.size = 3;
    event.data.bytes = bytes;
    input.events.push_back(event);
    StereoBlock block(64);
    block.data.inputEvents = &input;
    adapter.process(block.data);
}

// Program changes that blocks posted switch the A-H slots on our message
// thread while the host's main thread reads and loads the state: the state
// calls and the deferred work take turns (the thread sanitizer sees any
// overlap), and a last program change reaches its slot with no host call.
// (The blocks come before the state calls: a state call during a block is
// the set-up lock's matter, not this test's.)
TEST(VST3AdapterConcurrency, DeferredProgramChangesAndTheHostsStateCallsTakeTurns)
{
    MGUIDriver::SetInstancesHoldThread(true);
    {
        ActiveInstance instance;
        ASSERT_NE(instance.adapter, nullptr);
        MAudioPluginVST3Adapter& adapter = *instance.adapter;
        auto* plugin = dynamic_cast<MVantrelAudioEffectPlugin*>(adapter.GetPlugin());
        ASSERT_NE(plugin, nullptr);
        for (int program = 0; program < 200; ++program)
            ProgramChangeBlock(adapter, program);
        int calls = 0;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
        while (std::chrono::steady_clock::now() < end) {
            MemoryStream state;
            EXPECT_EQ(adapter.getState(&state), kResultOk);
            state.position = 0;
            EXPECT_EQ(adapter.setState(&state), kResultOk);
            ++calls;
        }
        EXPECT_GT(calls, 0);
        ProgramChangeBlock(adapter, 13);
        // Main-thread code reads the slot under the GUI lock.
        const auto slot = [&] {
            std::lock_guard<std::recursive_mutex> gui(MGUIDriver::GetLock());
            return plugin->GetCurrentSlot();
        };
        EXPECT_TRUE(test_support::WaitFor([&] { return slot() == 13 % 8; })) << slot();
    }
    EXPECT_FALSE(MGUIDriver::IsThreadRunning());
    MGUIDriver::SetInstancesHoldThread(false);
}

}  // namespace
