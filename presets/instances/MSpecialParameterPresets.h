#pragma once
// The special parameters' ADSR envelopes and signal generators drawn from
// their own presets: half of the random draws go to the object's manager,
// which loads a random preset or mixes random settings from its randomizer
// presets (even odds); the other half, and a draw the manager could not
// serve, are the plug-in's plain random values.

#include "plugin/MSpecialParameters.h"

class MSpecialParameterPresetManagers final : public MSpecialParameterPresets {
public:
    bool Randomize(MADSR& adsr) override;
    bool Randomize(MSignalGenerator& generator) override;
};

// Registers one for the process.
void InstallSpecialParameterPresets() noexcept;
