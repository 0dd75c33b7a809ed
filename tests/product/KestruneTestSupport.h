#pragma once
// Plug-in objects of the product's effect for the tests of this folder.

#include <cstdint>
#include <memory>

#include "plugin/MPluginInstance.h"
#include "plugin/MVantrelAudioEffectPlugin.h"
#include "product/KestruneAudioEffectPlugin.h"
#include "product/KestruneProduct.h"

namespace kestrune_test {

struct PreparedPlugin {
    std::unique_ptr<MVantrelAudioEffectPlugin> plugin;
    KestruneAudioEffectPlugin* effect = nullptr;
};

// A plug-in object on `adapter`, its effect in `group`, prepared for blocks
// of `channels` channels at `sampleRate`.
inline PreparedPlugin MakePreparedPlugin(MAudioPluginAdapter* adapter, int32_t channels, double sampleRate,
                                         int32_t group, int32_t maximumBlockSize = 0)
{
    PreparedPlugin prepared;
    prepared.plugin = CreatePluginInstance(&KestruneAudioEffectPluginInterface, &kKestruneDescription);
    prepared.plugin->SetAdapter(adapter);
    prepared.plugin->SetChannels(channels, channels);
    prepared.plugin->SetSampleRate(sampleRate);
    prepared.effect = static_cast<KestruneAudioEffectPlugin*>(static_cast<MPlugin*>(prepared.plugin->GetEffect()));
    prepared.effect->fParameters[KestruneAudioEffectPlugin::kGroup].enumeration.index = group;
    prepared.plugin->SetHostMaximumBlockSize(maximumBlockSize);
    prepared.plugin->InitProcessing();
    return prepared;
}

}  // namespace kestrune_test
