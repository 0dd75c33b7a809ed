// The arpeggiator editor's Enable while blocks run on another thread: the
// switch and its processing copy change together, between blocks, and the
// host receives every new value.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "core/MSynchronizer.h"
#include "editor/parameters/MParameterControls.h"
#include "gui/MCaptionButton.h"
#include "modulation/MArp.h"
#include "modulation/editors/MArpEditor.h"
#include "tests/modulation/editors/ModulationEditorTestSupport.h"

namespace {

class ArpEditorPlayingTest : public modulation_editor_test::PluginWindowTest<MArpEditor> {
protected:
    MModulationEngineConfiguration Configuration() override
    {
        MModulationEngineConfiguration configuration;
        configuration.arpeggiator = true;
        return configuration;
    }
};

TEST_F(ArpEditorPlayingTest, EnableChangesBetweenBlocksWhilePlaying)
{
    MArp& arp = *EngineOf(*plugin).arp;
    window = std::make_unique<MArpEditor>(arp, *plugin, &CreateParameterControlWithLabel);
    std::atomic<bool> stop{false};
    std::atomic<int32_t> blocks{0}, torn{0};
    // The audio side: each block reads the switch and its copy under the
    // processing lock, as the block processing does.
    std::thread audio([&] {
        while (!stop.load()) {
            MLockGuard processing(plugin->GetProcessingLock());
            if (arp.records[ArpEnabled].onOff.value != arp.running)
                torn.fetch_add(1);
            blocks.fetch_add(1);
        }
    });
    MCaptionButton* enable = window->GetEnableButton();
    constexpr int32_t kClicks = 200;
    for (int32_t i = 0; i < kClicks; ++i)
        enable->Click(window.get(), i % 2 == 0);
    while (blocks.load() < 10)
        std::this_thread::yield();
    stop = true;
    audio.join();
    EXPECT_EQ(torn.load(), 0) << "no block saw the switch without its copy";
    EXPECT_EQ(arp.running, 0) << "the last click switched it off";
    ASSERT_EQ(static_cast<int32_t>(adapter.automation.size()), kClicks) << "every click reached the host";
    EXPECT_EQ(adapter.automation.back().value, 0.0);
}

}  // namespace
