#pragma once
// The test plug-in's effect: what an effect of the family has that Kestrune
// lacks, so the editors Kestrune hides can be driven through a real library.
// Groups shown as the panel's tabs, a side-chain input, an output-gain
// parameter, a gain and level-detector report for the meters, and (through
// its product) modulators, multiparameters and the arpeggiator.

#include <cstdint>

#include "plugin/MPlugin.h"
#include "values/MPluginParameterInfo.h"

class MTestruneEffect : public MAudioEffectPlugin {
public:
    enum Index : int32_t {
        kInput = 0,
        kToneGroup,
        kLow,
        kHigh,
        kShape,
        kToneEnd,
        kDynamicsGroup,
        kThreshold,
        kRatio,
        kGate,
        kDynamicsEnd,
        kOutputGain,
        kCount
    };
    // The declaration flag that marks the parameter the output-gain
    // computation moves.
    static constexpr uint32_t kOutputGainFlag = 1u << 17;

    // sideChain: a second input bus.
    explicit MTestruneEffect(bool sideChain);

    void ApplyParameterChanges() override;
    int32_t InitProcessing(uint32_t channels, double sampleRate) override;
    void Process(MPluginProcessInfo* info, float** inputs, float** outputs, uint32_t samples) override;

    MPluginParameterInfo fParameters[kCount];
    uint8_t fToneOn = 1;
    uint8_t fDynamicsOn = 1;
    uint32_t fChannels = 2;
    double fSampleRate = 44100.0;
    double fGainFactor = 1.0;
    // How often processing was prepared.
    int32_t fInitCount = 0;
};
