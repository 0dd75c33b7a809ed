// The modulation presets and the audio thread: every read and write of the
// objects' settings waits for the processing lock, change events fire
// after it is released, and presets are stored and applied while blocks
// run the modulators.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <thread>

#include "core/MException.h"
#include "plugin/MEditorReferences.h"
#include "presets/instances/modulation/MLFOsPresets.h"
#include "tests/io/ModuleTestSupport.h"
#include "tests/support/gui/TestWindows.h"
#include "tests/presets/instances/modulation/ModulationPresetsTestSupport.h"

namespace {

using modulation_presets_test::ModulatedPlugin;
using modulation_presets_test::SetModulatorTargets;

// TearDown destroys the plug-in before the base class's TearDown runs. The plug-in and its preset
// managers are therefore gone before the data folders are torn down.
class ModulationPresetsLocks : public DataFoldersTest {
protected:
    void TearDown() override
    {
        owner.reset();
        DataFoldersTest::TearDown();
    }
    gui_test::TestWindows windows;
    std::unique_ptr<ModulatedPlugin> owner;
};

TEST_F(ModulationPresetsLocks, EveryStoreAndLoadWaitsForTheProcessingLock)
{
    owner = std::make_unique<ModulatedPlugin>(2, 1, true);
    ModulatedPlugin& p = *owner;
    SetModulatorTargets(p, p.Modulator(0), {p.gain, p.mix});
    MXMLItem element;
    MLFOTargetListOwner list{&p.Modulator(0)};
    MLFOsPresetBase set{&p.Engine()};
    MXMLItem setPreset;
    // The set and target-list presets are saved up front so that their applying cases have an
    // element to read. The storing cases run first and fill element; the applying cases that reuse
    // it are checked only for waiting, not for what they change.
    ASSERT_TRUE(MPresetOwnerTraits<MLFOsPresetBase>::SavePreset(set, setPreset, 0, nullptr, true));
    MXMLItem listPreset;
    ASSERT_TRUE(MPresetOwnerTraits<MLFOTargetListOwner>::SavePreset(list, listPreset, 0, nullptr, true));

    struct Case {
        const char* what;
        std::function<void()> operation;
    };
    const Case cases[] = {
        {"storing a modulator",
         [&] { MPresetOwnerTraits<MLFO>::SavePreset(p.Modulator(0), element, 0, nullptr, true); }},
        {"storing the modulator set",
         [&] { MPresetOwnerTraits<MLFOsPresetBase>::SavePreset(set, element, 0, nullptr, true); }},
        {"applying to a modulator", [&] { MPresetOwnerTraits<MLFO>::LoadPreset(p.Modulator(0), element, nullptr); }},
        {"applying to the modulator set", [&] { MPresetOwnerTraits<MLFOsPresetBase>::LoadPreset(set, setPreset, nullptr); }},
        {"applying a target list",
         [&] { MPresetOwnerTraits<MLFOTargetListOwner>::LoadPreset(list, listPreset, nullptr); }},
        {"applying to a multiparameter",
         [&] { MPresetOwnerTraits<MMultiParameter>::LoadPreset(p.MultiParameter(0), element, nullptr); }},
        {"applying to the arpeggiator", [&] { MPresetOwnerTraits<MArp>::LoadPreset(p.Arp(), element, nullptr); }},
        {"the arpeggiator's random matrices", [&] { MPresetOwnerTraits<MArp>::PostProcessRandomSettings(p.Arp()); }},
    };
    for (const Case& c : cases) {
        // For each case, a thread takes the processing lock, signals holding, keeps the lock for
        // 30 ms and sets released just before giving it up. The operation starts only once holding
        // is true. If the operation waits for the lock, it cannot return before released is set;
        // one that skipped the lock would almost surely finish within the 30 ms and fail.
        std::atomic<bool> holding{false};
        std::atomic<bool> released{false};
        std::thread block([&] {
            MLockGuard guard(p.plugin->GetProcessingLock());
            holding = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            released = true;
        });
        while (!holding)
            std::this_thread::yield();
        c.operation();
        EXPECT_TRUE(released) << c.what << " ended while a block held the processing lock";
        // Joining before the next case frees the lock again and keeps the lambda's references to
        // holding and released valid.
        block.join();
    }
}

// Whether another thread, as the audio thread would, gets the processing
// lock at once.
bool ProcessingLockFreeForOthers(MAudioPlugin& plugin)
{
    bool free = false;
    // The attempt runs on its own thread, so the answer is what another thread sees rather than
    // the caller. The zero timeout makes the guard give up at once by throwing MException, which
    // leaves free false.
    std::thread other([&] {
        try {
            MLockGuard guard(plugin.GetProcessingLock(), 0);
            free = true;
        } catch (const MException&) {
        }
    });
    other.join();
    return free;
}

// Counts its calls, and those in which the processing lock was free.
struct LockProbe {
    MAudioPlugin* plugin = nullptr;
    int32_t calls = 0;
    int32_t lockFree = 0;
    void Note()
    {
        // Each call is counted, and it counts as lock-free only when another thread could take the
        // processing lock at that moment.
        ++calls;
        lockFree += ProcessingLockFreeForOthers(*plugin) ? 1 : 0;
    }
};

TEST_F(ModulationPresetsLocks, ChangeEventsFireAfterTheLockIsReleased)
{
    owner = std::make_unique<ModulatedPlugin>(1, 1, true);
    ModulatedPlugin& p = *owner;
    struct Probe : MEventTarget, LockProbe {
        void On(MOnNotifyParams*) { Note(); }
    };
    Probe arpProbe, modulatorProbe, randomProbe;
    for (Probe* probe : {&arpProbe, &modulatorProbe, &randomProbe})
        probe->plugin = p.plugin.get();
    MPresetManagerT<MArp>& arp = ArpPresetManager(p.Arp());
    MPresetManagerT<MLFO>& modulator = ModulatorPresetManager(p.Modulator(0));
    arp.GetChangeEvent().AddHandler(&arpProbe, &Probe::On);
    arp.GetRandomSettingsEvent().AddHandler(&randomProbe, &Probe::On);
    modulator.GetChangeEvent().AddHandler(&modulatorProbe, &Probe::On);

    // The lock-free counts expected below equal the call counts, so every notice, whichever step
    // raised it, came after the processing lock was released.
    ASSERT_TRUE(arp.AddPreset("One"));
    ASSERT_TRUE(arp.AddPreset("Two"));
    ASSERT_TRUE(modulator.AddPreset("One"));
    arp.GenerateRandomSettings();
    ASSERT_TRUE(arp.LoadNeighbourPreset(nullptr, 1));
    ASSERT_TRUE(modulator.LoadNeighbourPreset(nullptr, 1));
    EXPECT_EQ(arpProbe.calls, 2);
    EXPECT_EQ(arpProbe.lockFree, 2);
    EXPECT_EQ(randomProbe.calls, 1);
    EXPECT_EQ(randomProbe.lockFree, 1);
    EXPECT_EQ(modulatorProbe.calls, 1);
    EXPECT_EQ(modulatorProbe.lockFree, 1);
}

// A modulator preset rebuilds the editor's modulator captions once, after
// the processing lock is released; the view is the one the editor gives
// the plug-in object.
TEST_F(ModulationPresetsLocks, AModulatorPresetRebuildsTheCaptionsAfterTheLock)
{
    owner = std::make_unique<ModulatedPlugin>(2, 1, true);
    ModulatedPlugin& p = *owner;
    struct CaptionsView : MModulationButtonsView, LockProbe {
        void UpdateMultiParameterButtons() override {}
        void ShowMultiParameterValue(int32_t) override {}
        void UpdateModulatorCaptions() override { Note(); }
    } view;
    view.plugin = p.plugin.get();
    MPresetManagerT<MLFO>& source = ModulatorPresetManager(p.Modulator(0));
    ASSERT_TRUE(source.AddPreset("One"));
    // The view is installed only after the preset was saved from modulator 0, so only the load
    // into modulator 1 can reach UpdateModulatorCaptions.
    p.plugin->GetEditorReferences().modulationButtons = &view;
    ASSERT_TRUE(ModulatorPresetManager(p.Modulator(1)).LoadNeighbourPreset(nullptr, 1));
    EXPECT_EQ(view.calls, 1);
    EXPECT_EQ(view.lockFree, 1);
    // Cleared before the local view goes out of scope, since the plug-in lives on until TearDown.
    p.plugin->GetEditorReferences().modulationButtons = nullptr;
}

// Presets stored and applied on the main thread while the audio thread runs
// the modulators block after block.
TEST_F(ModulationPresetsLocks, PresetsWhileTheAudioThreadRunsModulators)
{
    owner = std::make_unique<ModulatedPlugin>(2, 1, true);
    ModulatedPlugin& p = *owner;
    plugin_test::Prepare(*p.plugin, p.adapter, 2, 2);
    for (int32_t i = 0; i < 2; ++i) {
        MLFO& modulator = p.Modulator(i);
        // Modulator 0 targets gain and mix, and modulator 1 targets drive and mix. Both are
        // enabled at frequency 0.9, so the audio thread has active modulation to run.
        SetModulatorTargets(p, modulator, {i == 0 ? p.gain : p.drive, p.mix});
        modulator.SetEnabledValue(true);
        modulator.records[LFOFrequency].StoreValue(0.9);
    }
    p.Engine().ApplyEnabledChanges();

    std::atomic<bool> stop{false};
    std::atomic<int64_t> blocks{0};
    std::atomic<bool> finite{true};
    std::thread audio([&] {
        // Both input channels hold the same sine over 256 frames. Each block processes all 256
        // frames, checks output channel 0 for NaN or infinity and counts itself.
        plugin_test::HostBuffers buffers(1, 2, 256);
        for (int32_t i = 0; i < 256; ++i)
            buffers.In(0, 0, i) = buffers.In(0, 1, i) = float(std::sin(0.05 * i));
        while (!stop.load()) {
            p.plugin->Process(buffers.inputs, buffers.outputs, 256, true);
            for (int32_t i = 0; i < 256; ++i)
                if (!std::isfinite(buffers.Out(0, 0, i)))
                    finite = false;
            blocks.fetch_add(1);
        }
    });
    // Waiting for four blocks makes sure processing is already running before the first preset
    // operation.
    while (blocks.load() < 4)
        std::this_thread::yield();

    MPresetManagerT<MLFO>& single = ModulatorPresetManager(p.Modulator(0));
    MPresetManagerT<MLFOsPresetBase>& set = ModulatorSetPresetManager(p.Engine());
    MPresetManagerT<MLFOTargetListOwner>& lists = ParameterListPresetManager(p.Modulator(1));
    // Six rounds save and load in all three managers. The mode is toggled under the processing
    // lock each round, so each saved modulator preset differs from the one before.
    for (int32_t round = 0; round < 6; ++round) {
        {
            // As the editor does: the processing reads the mode.
            MLockGuard processing(p.plugin->GetProcessingLock());
            p.Modulator(0).mode = round % 2 ? LFOModeRandom : LFOModeNormal;
        }
        EXPECT_TRUE(single.AddPreset(MString("Single ") + MString::FromInteger(round)));
        EXPECT_TRUE(set.AddPreset(MString("Set ") + MString::FromInteger(round)));
        EXPECT_TRUE(lists.AddPreset(MString("List ") + MString::FromInteger(round)));
        EXPECT_TRUE(single.LoadNeighbourPreset(nullptr, 1));
        EXPECT_TRUE(set.LoadNeighbourPreset(nullptr, 1));
        EXPECT_TRUE(lists.LoadNeighbourPreset(nullptr, 1));
        single.GenerateRandomSettings();
    }
    const int64_t after = blocks.load();
    // Two more blocks after the last operation make the audio thread process the final state
    // before it is stopped.
    while (blocks.load() < after + 2)
        std::this_thread::yield();
    stop = true;
    audio.join();
    EXPECT_TRUE(finite.load());
}

}  // namespace
