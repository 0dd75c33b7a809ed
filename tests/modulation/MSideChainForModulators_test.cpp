// An effect that takes one input bus gets a side-chain bus when the plug-in
// has modulators, so that the modulators can follow it; without modulators
// it keeps its one bus.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plugin/MPluginInstance.h"
#include "plugin/MVantrelAudioEffectPlugin.h"
#include "tests/io/ModuleTestSupport.h"
#include "tests/modulation/ModulationTestSupport.h"
#include "tests/support/Utf8Text.h"

namespace {

class SideChainForModulators : public DataFoldersTest {
protected:
    void TearDown() override
    {
        MAudioEffectPluginToAudioPluginAdapter::SetSurroundMode(false);
        DataFoldersTest::TearDown();
    }
};

std::vector<std::string> InputNames(MVantrelAudioEffectPlugin& plugin)
{
    std::vector<std::string> names;
    for (int32_t i = 0; i < plugin.fInputChannelNames.GetCount(); ++i)
        names.push_back(ToUTF8(plugin.fInputChannelNames[i]));
    return names;
}

TEST_F(SideChainForModulators, OneInputBusGainsASideChainWhenModulatorsExist)
{
    struct Case {
        bool modulated;
        bool surround;
        int32_t buses;
        uint8_t flag;
        std::vector<std::string> firstAndLast;
    };
    const Case cases[] = {
        {true, false, 2, 1, {"In L", "In R", "Sidechain L", "Sidechain R"}},
        {false, false, 1, 0, {"In L", "In R"}},
        {true, true, 2, 1, {"In 0", "Sidechain 7"}},
        {false, true, 1, 0, {"In 0", "In 7"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.modulated) + " surround " + std::to_string(c.surround));
        MAudioEffectPluginToAudioPluginAdapter::SetSurroundMode(c.surround);
        std::unique_ptr<MVantrelAudioEffectPlugin> plugin = CreatePluginInstance(
            &TestEffectInterface, c.modulated ? &ModulatedTestDescription() : &TestProductDescription());
        EXPECT_EQ(plugin->GetInputBusCount(), c.buses);
        EXPECT_EQ(plugin->fSideChainForModulators, c.flag);
        std::vector<std::string> names = InputNames(*plugin);
        if (c.surround && !names.empty())
            names = {names.front(), names.back()};
        EXPECT_EQ(names, c.firstAndLast);
    }
}

}  // namespace
