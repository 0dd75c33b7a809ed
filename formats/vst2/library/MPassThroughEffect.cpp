/*
 * A stereo effect that stores each input sample in a per-channel ring buffer and plays it back
 * delayed, scaled by a gain that can be inverted. ApplyParameterChanges turns the parameter values
 * into the linear gain and the delay that Process reads. InitProcessing applies them and clears
 * the buffers, so it has to run before the first block.
 */
#include "formats/vst2/library/MPassThroughEffect.h"

#include <algorithm>
#include <cmath>

MPassThroughEffect::MPassThroughEffect()
{
    fParameters[kGain].SetFloat("Output gain", "Gain", "", "", nullptr, -24.0, 24.0, 0.0);
    fParameters[kPolarity].SetBool("Invert", "Invert", "", false, 0);
    fParameters[kDelay].SetInteger("Delay", "Delay", "", 0, 1000, 0, "", nullptr);
    fDescription.parameters = fParameters;
    fDescription.parameterCount = kCount;
}

void MPassThroughEffect::ApplyParameterChanges()
{
    // Decibels to linear amplitude: +6 dB gives 10^0.3, about 1.995, and -24 dB about 0.063.
    fGain = float(std::pow(10.0, fParameters[kGain].value / 20.0));
    fDelay = std::clamp(int32_t(std::lround(fParameters[kDelay].integer.value)), int32_t(0), kMaxDelay - 1);
}

int32_t MPassThroughEffect::InitProcessing(uint32_t, double)
{
    ApplyParameterChanges();
    for (auto& line : fDelayLines)
        std::fill(std::begin(line), std::end(line), 0.0f);
    fDelayPosition = 0;
    return 0;
}

int32_t MPassThroughEffect::GetLatency()
{
    return std::clamp(int32_t(std::lround(fParameters[kDelay].integer.value)), int32_t(0), kMaxDelay - 1);
}

void MPassThroughEffect::Process(MPluginProcessInfo*, float** inputs, float** outputs, uint32_t samples)
{
    const float gain = fParameters[kPolarity].onOff.value ? -fGain : fGain;
    int32_t position = fDelayPosition;
    for (int32_t c = 0; c < 2; ++c) {
        // Each channel starts from the same write position, so both channels use the same ring
        // offsets.
        position = fDelayPosition;
        if (inputs[c] == nullptr || outputs[c] == nullptr)
            continue;
        float* line = fDelayLines[c];
        for (uint32_t i = 0; i < samples; ++i) {
            line[position] = inputs[c][i];
            // A delay of 0 reads the sample just written; position 2 with delay 5 wraps to 2 - 5 +
            // 4096 = 4093.
            int32_t read = position - fDelay;
            if (read < 0)
                read += kMaxDelay;
            outputs[c][i] = gain * line[read];
            position = position + 1 == kMaxDelay ? 0 : position + 1;
        }
    }
    fDelayPosition = position;
}

int64_t PassThroughEffectInterface(void* object, int64_t code, MPluginArguments* arguments)
{
    // With no object yet, a new effect is created, even when the code is only asking for the
    // object.
    if (object == nullptr)
        object = static_cast<MPlugin*>(new MPassThroughEffect());
    // Code 8 returns the object pointer itself instead of dispatching.
    if (code == 8)
        return reinterpret_cast<intptr_t>(object);
    return static_cast<MPlugin*>(object)->Dispatch(code, arguments);
}
