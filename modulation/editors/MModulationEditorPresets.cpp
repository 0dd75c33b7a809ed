/*
 * Connects the modulator and arpeggiator editors to the preset managers of the modulation presets
 * library. ModulationEditorPresets answers with each modulator's own and target-list managers and
 * keeps the base random generation. ArpeggiatorPresets reaches the arpeggiator's manager through
 * the plug-in's modulation engine.
 */
#include "modulation/editors/MModulationEditorPresets.h"

#include "modulation/MModulationEngineImpl.h"
#include "modulation/editors/MArpEditor.h"
#include "modulation/editors/MLFOEditor.h"
#include "plugin/MAudioEffectPluginToAudioPluginAdapter.h"
#include "presets/instances/modulation/MModulationPresets.h"

namespace {

class ModulationEditorPresets final : public MLFOEditorPresets {
public:
    MPresetManagerBase* GetSettingsManager(MLFO& modulator) override { return &ModulatorPresetManager(modulator); }
    MPresetManagerBase* GetTargetListManager(MLFO& modulator) override
    {
        return &ParameterListPresetManager(modulator);
    }
};

MPresetManagerBase* ArpeggiatorPresets(MAudioEffectPluginToAudioPluginAdapter& plugin)
{
    // Gives null when the engine is not an MModulationEngineImpl or holds no arpeggiator.
    auto* engine = dynamic_cast<MModulationEngineImpl*>(plugin.GetModulationEngine());
    return engine != nullptr && engine->arp ? &ArpPresetManager(*engine->arp) : nullptr;
}

}  // namespace

void MInstallModulationEditorPresets() noexcept
{
    // A function-local static, so repeated installs hand the editor the same object.
    static ModulationEditorPresets presets;
    MSetLFOEditorPresets(&presets);
    MSetArpPresetManagerSource(&ArpeggiatorPresets);
}
