// The engine's part of the bridge's random settings: multiparameters back to
// their defaults or moved at random, the arpeggiator's random pattern. The
// bridge holds the set-up, editor and processing locks.
#include "modulation/MModulationEngineImpl.h"

#include "plugin/MAudioEffectPluginToAudioPluginAdapter.h"
#include "plugin/MPlugin.h"

// Sets each multiparameter back to its own defaults through SetDefaults; no lock is taken here,
// the caller holds them.
void MModulationEngineImpl::ResetMultiParameters()
{
    for (MMultiParameter* multiParameter : multiParameters)
        multiParameter->SetDefaults();
}

// Leaves the arpeggiator alone when there is none or it is not running. Under the processing lock,
// an installed arpeggiator randomizer takes the place of the built-in Randomize.
void MModulationEngineImpl::RandomizeArpeggiator()
{
    if (!arp || !arp->IsRunning())
        return;
    MLockGuard processing(fPlugin->GetProcessingLock());
    if (auto randomizer = InstalledPresetRandomizers().arpeggiator)
        randomizer(*arp);
    else
        arp->Randomize();
}

// A function-local static: one set of randomizers for the whole process, built on the first call;
// an entry stays empty until something assigns it.
MModulationEngineImpl::PresetRandomizers& MModulationEngineImpl::InstalledPresetRandomizers() noexcept
{
    static PresetRandomizers installed;
    return installed;
}

// Under the processing lock, all modulator targets are restored before any modulator is changed.
// Each enabled modulator then gets random settings and is marked enabled again, both in its value
// and in its state. Finally fInterpolationRestart is set to 1.
void MModulationEngineImpl::RandomizeEnabledModulators()
{
    {
        MLockGuard processing(fPlugin->GetProcessingLock());
        RestoreAllModulatorTargets();
        for (int32_t i = 0; i < modulators.GetCount(); ++i) {
            MLFO& modulator = *modulators[i];
            if (!modulator.IsEnabled())
                continue;
            RandomizeModulator(modulator);
            modulator.SetEnabledValue(true);
            modulator.enabledState = true;
        }
        fPlugin->fInterpolationRestart = 1;
    }
}

// Only multiparameters with a name are touched. smoothedValue is set to the new value so no glide
// follows, the controls are synced, and the host and editor are told.
void MModulationEngineImpl::RandomizeNamedMultiParameters(double amount)
{
    for (MMultiParameter* multiParameter : multiParameters) {
        if (multiParameter->name.IsEmpty())
            continue;
        MPlugin::RandomizeDeclaration(multiParameter->valueRecord, true, amount);
        const double value = multiParameter->GetValue();
        multiParameter->smoothedValue = value;
        multiParameter->SyncToControls(value);
        if (multiParameter->valueParameter) {
            multiParameter->valueParameter->SendAutomation(0);
            fPlugin->NeedUpdateEditor(multiParameter->valueParameter);
        }
    }
}
