#pragma once
// The test effect's product with a modulation engine of its own: two
// modulators, two multiparameters, the arpeggiator, two MIDI controller
// assignments and a note controller, over the plug-in tests' gain effect;
// and modulators set up to drive one parameter.

#include <cstdint>
#include <memory>

#include "core/MSynchronizer.h"
#include "modulation/MModulationEngineImpl.h"
#include "plugin/MAudioEffectPluginToAudioPluginAdapter.h"
#include "plugin/MProductDescription.h"
#include "tests/plugin/TestEffect.h"

inline std::unique_ptr<MModulationEngine> MakeTestModulationEngine()
{
    MModulationEngineConfiguration configuration;
    configuration.modulators = 2;
    configuration.multiParameters = 2;
    configuration.arpeggiator = true;
    configuration.controllerAssignments = 2;
    configuration.noteControllers = 1;
    return std::make_unique<MModulationEngineImpl>(configuration);
}

inline const MProductDescription& ModulatedTestDescription()
{
    static const MProductDescription description = [] {
        MProductDescription d = TestProductDescription();
        d.modulationEngine = &MakeTestModulationEngine;
        return d;
    }();
    return description;
}

// A modulator switched on and driving the whole range of one parameter.
inline MLFO& DriveWholeRange(MLFO& modulator, int32_t parameter)
{
    {
        MLockGuard lock(modulator.targets.GetLock());
        MLFOParameter& target = modulator.FirstTarget();
        target.parameterIndex = parameter;
        target.parameterEnabled = true;
        target.rangeMode = RangeInterval;
        target.valueRecord.value = 0.0;
        target.maxValueRecord.value = 1.0;
    }
    modulator.SetEnabledValue(true);
    modulator.enabledState = true;
    return modulator;
}

// The first modulator of a plug-in object over the modulated test product,
// as a follower of the side chain driving the whole range of "Gain".
inline MLFO& SideChainFollowerOnGain(MAudioEffectPluginToAudioPluginAdapter& plugin)
{
    MString name("Gain");
    const int32_t gain = plugin.FindParameterIndex(name);
    MLFO& modulator =
        DriveWholeRange(*static_cast<MModulationEngineImpl&>(*plugin.GetModulationEngine()).modulators[0], gain);
    modulator.mode = LFOModeEnvelope;
    modulator.followerProjection = false;
    modulator.records[LFOSideChain].onOff.value = 1;
    return modulator;
}
