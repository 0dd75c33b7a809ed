#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "tests/modulation/EngineTestSupport.h"

namespace {

// Preparation, randomisation and the enabled switch change what the block
// reads: each waits while another thread holds the processing lock, as the
// audio thread does for a whole block.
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
    modulator.FirstTarget().SetTargetParameter(gain, *plugin);
    modulator.FirstTarget().parameterEnabled = true;
    std::unique_ptr<MXMLItem> arpPreset = engine_test::ParseXML("<Arp Steps=\"3\"/>");

    struct Case {
        const char* what;
        std::function<void()> operation;
    };
    const Case cases[] = {
        {"preparing the modulators", [&] { engine.PrepareModulators(); }},
        {"preparing one modulator", [&] { modulator.Prepare(48000); }},
        {"the advanced detector settings", [&] { engine.ApplyAdvancedFollowerSettings(modulator); }},
        {"randomising the modulators", [&] { engine.RandomizeModulatorSet(); }},
        {"randomising one modulator", [&] { engine.RandomizeModulator(modulator); }},
        {"switching all off", [&] { engine.DisableAllModulators(); }},
        {"the enabled switch's backup", [&] { engine.UpdateLFOValueBackup(0); }},
        {"a typed multiparameter value", [&] { engine.multiParameters[0]->SetValueFromText("25"); }},
        {"an arpeggiator preset", [&] { engine.arp->StoreLocked(*arpPreset); }},
    };
    for (const Case& c : cases) {
        std::atomic<bool> holding{false};
        std::atomic<bool> released{false};
        std::thread block([&] {
            MLockGuard guard(plugin->GetProcessingLock());
            holding = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            released = true;
        });
        while (!holding)
            std::this_thread::yield();
        c.operation();
        EXPECT_TRUE(released) << c.what << " ran while a block held the processing lock";
        block.join();
    }
}

}  // namespace
