#pragma once

#include <cstdint>

#include "plugin/MPluginSystem.h"
#include "values/MPluginParameterInfo.h"

// The effect the library carries until the product's own is built in: a
// stereo pass-through with output gain, polarity and a delay reported as
// latency, behind the same interface function road as the product's.
class MPassThroughEffect final : public MAudioEffectMultiPlugin {
public:
    enum Index : int32_t { kGain, kPolarity, kDelay, kCount };
    static constexpr int32_t kMaxDelay = 4096;

    MPassThroughEffect();

    void ApplyParameterChanges() override;
    int32_t InitProcessing(uint32_t channels, double sampleRate) override;
    void Process(MPluginProcessInfo* info, float** inputs, float** outputs, uint32_t samples) override;
    int32_t GetLatency() override;

private:
    MPluginParameterInfo fParameters[kCount];
    float fGain = 1.0f;
    int32_t fDelay = 0;
    float fDelayLines[2][kMaxDelay] = {};
    int32_t fDelayPosition = 0;
};

// The interface function of the pass-through effect.
int64_t PassThroughEffectInterface(void* object, int64_t code, MPluginArguments* arguments);
