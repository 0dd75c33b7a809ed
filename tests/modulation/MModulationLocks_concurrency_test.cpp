/*
 * Runs each operation that reconfigures the engine while a helper thread holds the plug-in's
 * processing lock for 30 ms, as a block would. The helper reads a value the operation changes just
 * before it lets go of the lock. The test thread starts the operation only after the helper holds
 * the lock. Two checks follow: the helper must already have finished when the operation returns,
 * and the reading at the end of the block must equal the reading from before the operation.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "tests/modulation/EngineTestSupport.h"

namespace {

// Preparation, randomisation and the enabled switch change what the block
// reads: each waits while another thread holds the processing lock, as the
// audio thread does for a whole block, and changes nothing meanwhile.
class ModulationLocks : public engine_test::EngineTest {};

TEST_F(ModulationLocks, ReconfigurationWaitsForTheProcessingLock)
{
    MModulationEngineConfiguration configuration;
    configuration.modulators = 2;
    configuration.multiParameters = 1;
    configuration.arpeggiator = true;
    auto plugin = Make(configuration);
    MModulationEngineImpl& engine = EngineOf(*plugin);
    const int32_t gain = IndexOf(*plugin, "Gain");
    MLFO& modulator = *engine.modulators[0];
    std::unique_ptr<MXMLItem> arpPreset = engine_test::ParseXML("<Arp Steps=\"3\"/>");
    MMultiParameter& multi = *engine.multiParameters[0];

    // Each operation with a reading that it changes: the reading must be
    // the same at the end of the block as before the operation began.
    struct Case {
        const char* what;
        std::function<void()> operation;
        std::function<double()> reading;
    };
    // Each call adds 1000, so every Prepare sets a sample rate that differs from the current one
    // and the reading would visibly change.
    double rate = 40000;
    const Case cases[] = {
        {"preparing one modulator", [&] { modulator.Prepare(rate += 1000); }, [&] { return modulator.sampleRate; }},
        {"preparing the modulators", [&] { engine.PrepareModulators(); }, [&] { return modulator.sampleRate; }},
        {"the advanced detector settings", [&] { engine.ApplyAdvancedFollowerSettings(modulator); },
         [&] { return static_cast<double>(modulator.sideChain.enabled); }},
        {"randomising one modulator", [&] { engine.RandomizeModulator(modulator); },
         [&] { return modulator.FirstTarget().valueBackup; }},
        {"randomising the modulators", [&] { engine.RandomizeModulatorSet(); },
         [&] { return static_cast<double>(engine.modulators[1]->targets.GetCount()); }},
        {"switching all off", [&] { engine.DisableAllModulators(); },
         [&] { return static_cast<double>(modulator.IsEnabled()); }},
        {"the enabled switch's backup", [&] { engine.UpdateLFOValueBackup(0); },
         [&] { return modulator.FirstTarget().valueBackup; }},
        {"a typed multiparameter value", [&] { multi.SetValueFromText("25"); }, [&] { return multi.GetValue(); }},
        {"an arpeggiator preset", [&] { engine.arp->StoreLocked(*arpPreset); },
         [&] { return static_cast<double>(engine.arp->IntegerValue(ArpSteps)); }},
    };
    // The state is rebuilt before each case, because the previous case changed it.
    for (const Case& c : cases) {
        // Something for each operation to change.
        modulator.FirstTarget().SetTargetParameter(gain, *plugin);
        modulator.FirstTarget().parameterEnabled = true;
        modulator.FirstTarget().valueBackup = 0.375;
        modulator.sideChain.enabled = false;
        modulator.enabledState = true;
        modulator.SetEnabledValue(true);
        plugin->SetParameter(gain, 1, 0.625);
        multi.valueRecord.StoreValue(0.75);
        engine.arp->records[ArpSteps].integer.value = 9;

        // The reading is taken before the helper takes the lock.
        const double before = c.reading();
        std::atomic<bool> holding{false};
        std::atomic<bool> released{false};
        double atRelease = before;
        std::thread block([&] {
            MLockGuard guard(plugin->GetProcessingLock());
            holding = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            // This reading is taken while the guard still holds the lock, so it shows whether the
            // operation got in during the block.
            atRelease = c.reading();
            released = true;
        });
        // Waiting for the lock to be held keeps the operation from running before the block
        // begins.
        while (!holding)
            std::this_thread::yield();
        c.operation();
        // If the operation returned before `released` was set, it did not wait for the lock.
        EXPECT_TRUE(released) << c.what << " ended while a block held the processing lock";
        block.join();
        EXPECT_EQ(atRelease, before) << c.what << " changed the state during the block";
    }
}

}  // namespace
