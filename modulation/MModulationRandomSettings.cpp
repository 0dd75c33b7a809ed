// The engine's part of the bridge's random settings: multiparameters back to
// their defaults or moved at random, the arpeggiator's random pattern. The
// bridge holds the set-up, editor and processing locks.
#include "modulation/MModulationEngineImpl.h"

#include "plugin/MAudioEffectPluginToAudioPluginAdapter.h"
#include "plugin/MPlugin.h"

void MModulationEngineImpl::ResetMultiParameters()
{
    for (MMultiParameter* multiParameter : multiParameters)
        multiParameter->SetDefaults();
}

void MModulationEngineImpl::RandomizeArpeggiator()
{
    if (!arp || !arp->IsRunning())
        return;
    MLockGuard processing(fPlugin->GetProcessingLock());
    arp->Randomize();
}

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
