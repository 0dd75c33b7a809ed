#pragma once
// A plug-in object over the plug-in tests' effect with a modulation engine
// (modulators, multiparameters, the arpeggiator), and the helpers the
// modulation presets' tests share.

#include <memory>
#include <string>
#include <vector>

#include "io/MXMLItem.h"
#include "modulation/MModulationEngineImpl.h"
#include "presets/instances/modulation/MModulationPresets.h"
#include "tests/modulation/EngineTestSupport.h"

namespace modulation_presets_test {

struct ModulatedPlugin {
    explicit ModulatedPlugin(int32_t modulators = 2, int32_t multiParameters = 1, bool arpeggiator = true)
    {
        MModulationEngineConfiguration configuration;
        configuration.modulators = modulators;
        configuration.multiParameters = multiParameters;
        configuration.arpeggiator = arpeggiator;
        plugin = std::make_unique<MVantrelAudioEffectPlugin>();
        plugin->SetModulationEngine(std::make_unique<MModulationEngineImpl>(configuration));
        const MEditorSize size{100, 100};
        plugin->Initialize("Testrune", "Testrune", "Testrune", "Testmaker", &TestEffectInterface, &size);
        plugin->SetAdapter(&adapter);
        gain = plugin->GetParameterIndexFromID(MString("Gain"));
        drive = plugin->GetParameterIndexFromID(MString("Drive"));
        mix = plugin->GetParameterIndexFromID(MString("Mix"));
    }
    MModulationEngineImpl& Engine() const { return *static_cast<MModulationEngineImpl*>(plugin->GetModulationEngine()); }
    MLFO& Modulator(int32_t i) const { return *Engine().modulators[i]; }
    MMultiParameter& MultiParameter(int32_t i) const { return *Engine().multiParameters[i]; }
    MArp& Arp() const { return *Engine().arp; }

    plugin_test::FakeAdapter adapter;
    std::unique_ptr<MVantrelAudioEffectPlugin> plugin;
    int32_t gain = -1;
    int32_t drive = -1;
    int32_t mix = -1;
};

// Counts the notices of an event it is registered on.
struct EventCounter : MEventTarget {
    int32_t count = 0;
    void On(MOnNotifyParams*) { ++count; }
};

// Sets a modulator's targets: one per parameter index, each enabled with a
// range of its own.
inline void SetModulatorTargets(ModulatedPlugin& owner, MLFO& modulator, std::initializer_list<int32_t> parameters)
{
    MLockGuard guard(modulator.targets.GetLock());
    while (modulator.targets.GetCount() > 1)
        modulator.targets.list.RemoveAt(modulator.targets.GetCount() - 1, false, true);
    int32_t n = 0;
    for (int32_t parameter : parameters) {
        MLFOParameter* target = &modulator.FirstTarget();
        if (n > 0) {
            auto made = std::make_unique<MLFOParameter>();
            target = made.get();
            modulator.targets.list.Add(std::move(made));
        }
        target->SetTargetParameter(parameter, *owner.plugin);
        target->parameterEnabled = true;
        target->valueRecord.StoreValue(0.1 * (n + 1));
        target->maxValueRecord.StoreValue(0.9 - 0.1 * n);
        ++n;
    }
}

// The parameter indices of a modulator's targets, in order.
inline std::vector<int32_t> TargetIndices(MLFO& modulator)
{
    std::vector<int32_t> indices;
    for (int32_t i = 0; i < modulator.targets.GetCount(); ++i)
        indices.push_back(modulator.targets[i].parameterIndex);
    return indices;
}

// An element's text without the current-preset records anywhere in it:
// what settings are, apart from which preset they came from.
inline void StripCurrentPreset(MXMLItem& item)
{
    item.RemoveAttribute("CurrentPresetID");
    item.RemoveAttribute("CurrentPresetName");
    for (MXMLItem* child : item.GetSubItems())
        StripCurrentPreset(*child);
}

template <class Store>
std::string SettingsText(Store&& store)
{
    std::unique_ptr<MXMLItem> item = engine_test::ParseXML(engine_test::Written(store));
    StripCurrentPreset(*item);
    return engine_test::XMLText(*item);
}

}  // namespace modulation_presets_test
