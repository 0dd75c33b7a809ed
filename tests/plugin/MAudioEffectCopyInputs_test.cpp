// An effect's pass-through helper as the processing requests reach it: the
// channels the last InitProcessing request named are copied from input to
// output, the others and in-place channels left alone.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "plugin/MPlugin.h"
#include "plugin/MPluginArguments.h"
#include "plugin/MPluginCodes.h"

namespace {

class CopyingEffect : public MAudioEffectPlugin {
public:
    void Process(MPluginProcessInfo*, float** inputs, float** outputs, uint32_t samples) override
    {
        CopyInputsToOutputs(inputs, outputs, static_cast<int32_t>(samples));
    }
};

constexpr int kSamples = 32;
constexpr int kChannels = 3;

// Prepared channel count, which channels process in place, and the
// channels that must then hold their input.
struct CopyCase {
    const char* what;
    uint32_t prepared;
    std::vector<bool> inPlace;
    std::vector<bool> copied;
};

TEST(AudioEffectCopyInputs, CopiesThePreparedChannelsAndLeavesInPlaceOnesAlone)
{
    const CopyCase cases[] = {
        {"two of three prepared", 2, {false, false, false}, {true, true, false}},
        {"all prepared", 3, {false, false, false}, {true, true, true}},
        {"the first in place", 3, {true, false, false}, {true, true, true}},
        {"none prepared", 0, {false, false, false}, {false, false, false}},
    };
    for (const CopyCase& c : cases) {
        CopyingEffect effect;
        double rate = 48000.0;
        MPluginArguments init(c.prepared, 0);
        init.SetPointer(1, &rate);
        effect.Dispatch(MPluginCode::kInitProcessing, &init);
        EXPECT_EQ(effect.GetProcessingChannelCount(), c.prepared) << c.what;

        std::vector<std::vector<float>> in(kChannels), out(kChannels);
        std::vector<float*> inputs(kChannels), outputs(kChannels);
        for (int ch = 0; ch < kChannels; ++ch) {
            in[ch].resize(kSamples);
            for (int i = 0; i < kSamples; ++i)
                in[ch][i] = float(ch * 100 + i + 1);
            out[ch].assign(kSamples, -7.0f);
            inputs[ch] = in[ch].data();
            outputs[ch] = c.inPlace[ch] ? in[ch].data() : out[ch].data();
        }
        MPluginArguments process;
        process.SetPointer(0, nullptr);
        process.SetPointer(1, inputs.data());
        process.SetPointer(2, outputs.data());
        process.SetValue(3, kSamples);
        effect.Dispatch(MPluginCode::kProcess, &process);
        for (int ch = 0; ch < kChannels; ++ch) {
            for (int i = 0; i < kSamples; ++i) {
                const float expected = c.copied[ch] ? float(ch * 100 + i + 1) : -7.0f;
                ASSERT_EQ(outputs[ch][i], expected) << c.what << ", channel " << ch << ", sample " << i;
            }
            // An input is never written.
            EXPECT_EQ(in[ch][kSamples - 1], float(ch * 100 + kSamples)) << c.what << ", channel " << ch;
        }
    }
}

}  // namespace
