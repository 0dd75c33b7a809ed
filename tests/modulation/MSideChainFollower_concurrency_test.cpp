// A follower on the side chain while an editor holds its modulator's target
// lock on another thread: the host's blocks do not wait for it. The level
// still follows the side chain; the targets move once the lock is free.
#include "formats/vst2/MAudioPluginVSTAdapter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "core/MEvent.h"
#include "modulation/MModulationEngineImpl.h"
#include "plugin/MAudioEffectPluginToAudioPluginAdapter.h"
#include "plugin/MPluginInstance.h"
#include "tests/formats/FormatTestSupport.h"
#include "tests/modulation/ModulationTestSupport.h"
#include "tests/support/LockHolder.h"

using namespace Vst2;

namespace {

VstIntPtr SideChainFollowerHostCallback(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    return opcode == audioMasterVersion ? 2400 : 0;
}

using SideChainFollowerConcurrency =
    format_test::InstalledInterfaceTest<&format_test::FormatTestEffectInterface, &ModulatedTestDescription>;

TEST_F(SideChainFollowerConcurrency, BlocksDoNotWaitForAHeldTargetLock)
{
    constexpr int32_t kSamples = 256;
    auto* adapter = new MAudioPluginVSTAdapter(SideChainFollowerHostCallback, MPluginInstance::Create());
    AEffect* effect = adapter->getAeffect();
    effect->dispatcher(effect, effSetSampleRate, 0, 0, nullptr, 48000.0f);
    effect->dispatcher(effect, effSetBlockSize, 0, kSamples, nullptr, 0);
    effect->dispatcher(effect, effMainsChanged, 0, 1, nullptr, 0);
    ASSERT_EQ(effect->numInputs, 4);
    auto& plugin = static_cast<MAudioEffectPluginToAudioPluginAdapter&>(*adapter->GetPlugin());
    MLFO& modulator = SideChainFollowerOnGain(plugin);
    const int32_t gain = modulator.FirstTarget().parameterIndex;
    ASSERT_GE(gain, 0);

    // A quiet main input and a loud side chain.
    std::vector<float> quiet(2 * kSamples, 0.0f), loud(2 * kSamples, 0.5f), out(2 * kSamples);
    float* inputs[4] = {quiet.data(), quiet.data() + kSamples, loud.data(), loud.data() + kSamples};
    float* outputs[2] = {out.data(), out.data() + kSamples};
    effect->setParameter(effect, gain, 0.0f);
    {
        LockHolder editor(modulator.targets.GetLock());
        std::atomic<bool> done{false};
        std::thread audio([&] {
            for (int32_t b = 0; b < 60; ++b)
                effect->processReplacing(effect, inputs, outputs, kSamples);
            done = true;
        });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const bool finished = done;
        if (finished) {
            EXPECT_GT(modulator.runState.followerLevel, 0.5);
            EXPECT_EQ(effect->getParameter(effect, gain), 0.0f);
        }
        // Frees a block that waits, so that the test ends either way.
        editor.Release();
        audio.join();
        EXPECT_TRUE(finished) << "a block waited for the target lock";
    }
    effect->processReplacing(effect, inputs, outputs, kSamples);
    EXPECT_GT(effect->getParameter(effect, gain), 0.5f);

    effect->dispatcher(effect, effClose, 0, 0, nullptr, 0);
    MGetGlobalEventProcessor()->ProcessEvents();
}

}  // namespace
