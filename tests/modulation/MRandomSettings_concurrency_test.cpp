// The random operations on the main thread while the host's audio thread
// keeps calling the VST2 process entry: the blocks go on (processed, or
// passed through while the operation holds the plug-in's locks), their
// output stays finite, and the sending-automation count ends at 0.
#include "formats/vst2/MAudioPluginVSTAdapter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "core/MEvent.h"
#include "core/MRandom.h"
#include "plugin/MPluginInstance.h"
#include "plugin/MVantrelAudioEffectPlugin.h"
#include "tests/formats/FormatTestSupport.h"
#include "tests/modulation/ModulationTestSupport.h"

using namespace Vst2;

namespace {

std::atomic<int32_t> gRandomConcurrencyReports{0};

VstIntPtr RandomConcurrencyHostCallback(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    if (opcode == audioMasterAutomate)
        gRandomConcurrencyReports.fetch_add(1, std::memory_order_relaxed);
    return opcode == audioMasterVersion ? 2400 : 0;
}

using RandomSettingsConcurrency =
    format_test::InstalledInterfaceTest<&format_test::FormatTestEffectInterface, &ModulatedTestDescription>;

TEST_F(RandomSettingsConcurrency, AudioThreadRunsThroughEveryOperation)
{
    MRandom::SetSeeds(3, 3);
    auto* adapter = new MAudioPluginVSTAdapter(RandomConcurrencyHostCallback, MPluginInstance::Create());
    AEffect* effect = adapter->getAeffect();
    effect->dispatcher(effect, effSetSampleRate, 0, 0, nullptr, 48000.0f);
    effect->dispatcher(effect, effSetBlockSize, 0, 256, nullptr, 0);
    effect->dispatcher(effect, effMainsChanged, 0, 1, nullptr, 0);
    auto& plugin = static_cast<MVantrelAudioEffectPlugin&>(*adapter->GetPlugin());

    std::atomic<bool> stop{false};
    std::atomic<int64_t> blocks{0};
    std::atomic<bool> finite{true};
    std::thread audio([&] {
        std::vector<float> in(2 * 256), out(2 * 256);
        for (size_t i = 0; i < in.size(); ++i)
            in[i] = float(std::sin(0.01 * double(i)));
        // Every pin the plug-in declares gets a channel: the main pair, then
        // a quiet side chain for the modulators.
        std::vector<float> sideChain(256, 0.0f);
        std::vector<float*> inputs{in.data(), in.data() + 256};
        while (int32_t(inputs.size()) < effect->numInputs)
            inputs.push_back(sideChain.data());
        float* outputs[2] = {out.data(), out.data() + 256};
        while (!stop.load()) {
            effect->processReplacing(effect, inputs.data(), outputs, 256);
            for (float v : out)
                if (!std::isfinite(v))
                    finite = false;
            blocks.fetch_add(1);
        }
    });

    while (blocks.load() < 8)
        std::this_thread::yield();
    const int64_t before = blocks.load();
    for (int round = 0; round < 6; ++round) {
        plugin.GenerateRandomSettings(0.5);
        plugin.GenerateRandomSettings(1.0);
        plugin.GenerateRandomSettingsSmart(true);
        plugin.GenerateRandomSettingsSmart(false);
        plugin.GenerateRandomSettingsForMultiParameters(0.4);
        plugin.RandomizeByModifiers(round & 0x30 ? 0x10 : 0x20);
        plugin.OnRandomButton(round % 2 ? MVantrelAudioEffectPlugin::kRandomShift : 0);
        EXPECT_EQ(plugin.fSendingAutomation.load(), 0) << round;
    }
    // Let the audio thread take at least one more block after the last
    // operation released the locks.
    const int64_t after = blocks.load();
    while (blocks.load() < after + 2)
        std::this_thread::yield();
    stop = true;
    audio.join();

    EXPECT_GT(after, before) << "the audio thread went on during the operations";
    EXPECT_TRUE(finite.load());
    EXPECT_GT(gRandomConcurrencyReports.load(), 0);
    effect->dispatcher(effect, effClose, 0, 0, nullptr, 0);
    MGetGlobalEventProcessor()->ProcessEvents();
}

}  // namespace
