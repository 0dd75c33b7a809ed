/*
 * Builds the test effect's parameter table and its simple gain processing. The table holds an
 * input gain, two top-level groups (Tone and Dynamics) whose switches write fToneOn and
 * fDynamicsOn and which close with end records, and an output gain marked with kOutputGainFlag,
 * and fDescription points at it. ApplyParameterChanges folds the input and output gains into one
 * linear factor. Process multiplies each sample of at most two channels by that factor.
 * InitProcessing stores the channel count and sample rate and counts how often it was called.
 */
#include "tests/testplugin/TestruneEffect.h"

#include <algorithm>
#include <cmath>

namespace {

// A group record whose switch writes through onOff and defaults to on.
void DeclareGroup(MPluginParameterInfo& record, const char* name, uint8_t* onOff)
{
    record.kind = MPluginParameterInfo::KindGroup;
    record.name = name;
    record.id = name;
    record.groupSwitch.onOff = onOff;
    record.groupSwitch.defaultValue = 1;
    record.SetFlag(MPluginParameterInfo::FlagTopLevelGroup, true);
}

void DeclareGroupEnd(MPluginParameterInfo& record, const char* id)
{
    record.kind = MPluginParameterInfo::KindGroup;
    record.name = id;
    record.id = id;
    record.SetFlag(MPluginParameterInfo::FlagGroupEnd, true);
}

}  // namespace

MTestruneEffect::MTestruneEffect(bool sideChain)
{
    static const char* const kShapes[] = {"Soft", "Hard", "Fold"};
    fParameters[kInput].SetFloat("Input", "Input", "Input gain", "", nullptr, -24.0, 24.0, 0.0);
    DeclareGroup(fParameters[kToneGroup], "Tone", &fToneOn);
    fParameters[kLow].SetFloat("Low", "Low", "Low shelf", "", nullptr, -12.0, 12.0, 0.0);
    fParameters[kHigh].SetFloat("High", "High", "High shelf", "", nullptr, -12.0, 12.0, 0.0);
    fParameters[kShape].SetEnum("Shape", "Shape", "", kShapes, 3, 0, nullptr, 0);
    DeclareGroupEnd(fParameters[kToneEnd], "ToneEnd");
    DeclareGroup(fParameters[kDynamicsGroup], "Dynamics", &fDynamicsOn);
    fParameters[kThreshold].SetFloat("Threshold", "Threshold", "", "", nullptr, -60.0, 0.0, -20.0);
    fParameters[kRatio].SetFloat("Ratio", "Ratio", "", "", nullptr, 1.0, 20.0, 2.0);
    fParameters[kGate].SetBool("Gate", "Gate", "", false, 0);
    DeclareGroupEnd(fParameters[kDynamicsEnd], "DynamicsEnd");
    fParameters[kOutputGain].SetFloat("Output gain", "OutputGain", "Output gain", "", nullptr, -24.0, 24.0, 0.0);
    // The flag is a custom bit above the named flags, so it is cast into the Flag type.
    fParameters[kOutputGain].SetFlag(static_cast<MPluginParameterInfo::Flag>(kOutputGainFlag), true);
    fDescription.parameters = fParameters;
    fDescription.parameterCount = kCount;
    // The side chain adds a second input bus.
    fDescription.inputBusCount = sideChain ? 2 : 1;
}

void MTestruneEffect::ApplyParameterChanges()
{
    // Both gains are in dB, and their sum gives the factor. For example, 0 and 20·log10(2) ≈ 6.02
    // give 2, and 6 and −6 give 1.
    fGainFactor = std::pow(10.0, (fParameters[kInput].value + fParameters[kOutputGain].value) / 20.0);
}

int32_t MTestruneEffect::InitProcessing(uint32_t channels, double sampleRate)
{
    fChannels = channels;
    fSampleRate = sampleRate;
    ++fInitCount;
    return 0;
}

void MTestruneEffect::Process(MPluginProcessInfo*, float** inputs, float** outputs, uint32_t samples)
{
    // At most two channels are written. A missing output buffer is skipped, and a missing input
    // buffer gives silence.
    const uint32_t channels = std::min<uint32_t>(fChannels, 2);
    for (uint32_t c = 0; c < channels; ++c) {
        if (!outputs || !outputs[c])
            continue;
        if (!inputs || !inputs[c]) {
            std::fill(outputs[c], outputs[c] + samples, 0.0f);
            continue;
        }
        for (uint32_t i = 0; i < samples; ++i)
            outputs[c][i] = static_cast<float>(inputs[c][i] * fGainFactor);
    }
}
