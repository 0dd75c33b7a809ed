#pragma once
// A multiparameter's value (0 to 1) as the value controls of the editor
// hold it, shown and typed with the multiparameter's own text conversion.

#include <cstdint>

#include "values/MValueNumber.h"

class MAudioEffectPluginToAudioPluginAdapter;

class MMultiParameterValue final : public MValueDouble {
public:
    MMultiParameterValue(MAudioEffectPluginToAudioPluginAdapter& plugin, int32_t multiParameter, double value);
    MString FormatValue() override;
    int32_t GetMultiParameter() const noexcept { return fMultiParameter; }

private:
    MAudioEffectPluginToAudioPluginAdapter& fPlugin;
    int32_t fMultiParameter;
};
