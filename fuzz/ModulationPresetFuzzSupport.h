#pragma once
// Shared by the modulation preset fuzzers: one plug-in object with
// modulators, a multiparameter and the arpeggiator over the test effect,
// and the checks after a preset was read: the settings are in range and a
// block runs with finite output.

#include "PresetFuzzSupport.h"

#include "modulation/MModulationEngineImpl.h"
#include "plugin/MPluginInstance.h"
#include "plugin/MVantrelAudioEffectPlugin.h"
#include "presets/instances/modulation/MLFOsPresets.h"
#include "presets/instances/modulation/MModulationPresets.h"
#include "tests/modulation/ModulationTestSupport.h"

#include <cmath>
#include <cstdlib>
#include <memory>

struct ModulationPresetFuzzHost final : MAudioPluginAdapter {
    void SendAutomation(int32_t, double) override {}
    void SendAllAutomation() override {}
    void SendBypassAutomation(bool) override {}
    void ReportLatency() override {}
    bool ChangeEditorSize(const MEditorSize&) override { return false; }
    void GenerateMIDIEvent(const MMIDIEvent&) override {}
};

inline MVantrelAudioEffectPlugin& ModulationPresetFuzzPlugin()
{
    static ModulationPresetFuzzHost host;
    static std::unique_ptr<MVantrelAudioEffectPlugin> plugin;
    if (!plugin) {
        plugin = CreatePluginInstance(&TestEffectInterface, &ModulatedTestDescription());
        plugin->SetAdapter(&host);
        plugin->SetChannels(2, 2);
        plugin->SetSampleRate(48000);
        plugin->InitProcessing();
    }
    return *plugin;
}

inline MModulationEngineImpl& ModulationPresetFuzzEngine()
{
    return static_cast<MModulationEngineImpl&>(*ModulationPresetFuzzPlugin().GetModulationEngine());
}

// Reads the fuzzed preset into owner through its manager's load; a refusal
// with MException is an answer. Then every check.
template <class T>
void ModulationPresetFuzzApply(const uint8_t* data, size_t size, MPresetManagerT<T>& manager, T& owner)
{
    MXMLItem settings;
    if (!DecodeFuzzedPreset(data, size, manager, settings))
        return;
    try {
        MPresetOwnerTraits<T>::LoadPreset(owner, settings, nullptr);
    } catch (const MException&) {
    }
    MModulationEngineImpl& engine = ModulationPresetFuzzEngine();
    for (MLFO* modulator : engine.modulators)
        if (modulator->targets.GetCount() < 1)
            std::abort();
    for (MMultiParameter* multiParameter : engine.multiParameters) {
        if (multiParameter->targets.GetCount() < 1)
            std::abort();
        const double value = multiParameter->GetValue();
        if (!(value >= 0 && value <= 1))
            std::abort();
    }
    for (const MPluginParameterInfo& record : engine.arp->records)
        if (record.kind == MPluginParameterInfo::KindInteger &&
            (record.integer.value < record.integer.minimum || record.integer.value > record.integer.maximum))
            std::abort();
    static float buffers[4][256];
    float* inputs[16] = {buffers[0], buffers[1]};
    float* outputs[16] = {buffers[2], buffers[3]};
    for (int32_t i = 0; i < 256; ++i)
        buffers[0][i] = buffers[1][i] = float(i % 17) / 17.0f - 0.5f;
    ModulationPresetFuzzPlugin().Process(inputs, outputs, 256, true);
    for (int32_t i = 0; i < 256; ++i)
        if (!std::isfinite(buffers[2][i]) || !std::isfinite(buffers[3][i]))
            std::abort();
}
