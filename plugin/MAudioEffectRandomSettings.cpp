// The bridge's random settings: host parameters moved by an amount, settings
// mixed from the randomizer presets, and the modulators, multiparameters and
// arpeggiator randomised or reset. Main thread; each operation holds the
// three plug-in locks, so the host's blocks pass through while it runs.
#include <cmath>

#include "core/MException.h"
#include "core/MRandom.h"
#include "io/MXMLItem.h"
#include "plugin/MAudioEffectPluginToAudioPluginAdapter.h"
#include "plugin/MPluginLocksGuard.h"
#include "plugin/MPluginPresetManagerLink.h"
#include "plugin/MSendingAutomationScope.h"
#include "plugin/MSmartRandomizer.h"

namespace {

constexpr double kSlightRandomAmount = 0.1;

bool IsFullRandomAmount(double amount)
{
    return std::fabs(amount - 1.0) <= 1e-20;
}

// Random operations running on this thread: one that runs inside another
// (the smart one's full randomisation) leaves the report to the outer one.
thread_local int32_t tRandomSettingsDepth = 0;

// The frame every random operation shares: counter raised, locks taken, the
// body run; whatever happens the locks are released, the counter lowered and
// the host asked to read every parameter once.
template <typename Body>
void RunRandomOperation(MAudioEffectPluginToAudioPluginAdapter& plugin, const char* fullName, Body&& body)
{
    {
        MSendingAutomationScope sending(plugin.fSendingAutomation);
        ++tRandomSettingsDepth;
        MEntryPoint(fullName, [&] {
            MPluginLocksGuard locks(plugin);
            body();
        });
        --tRandomSettingsDepth;
    }
    if (tRandomSettingsDepth == 0)
        plugin.SendAllAutomation();
}

}  // namespace

void MAudioEffectPluginToAudioPluginAdapter::GenerateRandomLFOSettings()
{
    MEntryPoint("GenerateRandomLFOSettings", [&] {
        if (fModulationEngine)
            fModulationEngine->RandomizeModulators();
    });
}

void MAudioEffectPluginToAudioPluginAdapter::UpdateAfterRandomize()
{
    if (fInputChannelNames.GetCount() > 0) {
        ReinitializeProcessing();
        fReinitialized = 1;
    } else {
        ComputeOptimalOutputGain();
    }
}

void MAudioEffectPluginToAudioPluginAdapter::GenerateSubSystemRandomSettings()
{
    MEntryPoint("GenerateSubSystemRandomSettings", [&] {
        if (fInputChannelNames.GetCount() > 0)
            GenerateRandomLFOSettings();
        if (fModulationEngine) {
            fModulationEngine->ResetMultiParameters();
            fModulationEngine->RandomizeArpeggiator();
        }
    });
}

void MAudioEffectPluginToAudioPluginAdapter::GenerateRandomSettings(double amount)
{
    RunRandomOperation(*this, "MAudioEffectPluginToAudioPluginAdapter::GenerateRandomSettings", [&] {
        MAudioPluginParameters& adapters = GetAutomationAdapters();
        for (int32_t i = 0; i < adapters.GetAdapterCount(); ++i) {
            if (MAutomationAdapter* adapter = adapters.GetAdapterAt(i))
                adapter->Randomize(amount);
        }
        if (IsFullRandomAmount(amount))
            GenerateSubSystemRandomSettings();
        UpdateAfterRandomize();
    });
}

void MAudioEffectPluginToAudioPluginAdapter::GenerateRandomSettingsSmart(bool sometimesFull)
{
    // The presets are read and mixed before the plug-in is locked.
    MXMLItem mixed;
    mixed.name = "settings";
    int32_t odds = 0;
    MEntryPoint("MAudioEffectPluginToAudioPluginAdapter::GenerateRandomSettingsSmart", [&] {
        if (MSmartRandomizer* randomizer = GetSmartRandomizer())
            odds = randomizer->MixRandomSettings(mixed);
    });
    RunRandomOperation(*this, "MAudioEffectPluginToAudioPluginAdapter::GenerateRandomSettingsSmart", [&] {
        if (odds > 0 && (mixed.GetAttributeCount() > 0 || mixed.GetSubItemCount() > 0)) {
            ++fLoadingPreset;
            XMLStoreContext reading{0, &mixed};
            StoreSettings(reading);
            --fLoadingPreset;
            GetSmartRandomizer()->SettingsLoaded();
        }
        if (sometimesFull && (odds <= 0 || (MRandom::Next() >> 16) % static_cast<uint32_t>(odds) == 0))
            GenerateRandomSettings(1.0);
        if (fEffect) {
            fEffect->ApplyParameterChanges();
            fEffect->BackupParameterValues();
        }
        GenerateSubSystemRandomSettings();
        UpdateAfterRandomize();
    });
}

MSmartRandomizer* MAudioEffectPluginToAudioPluginAdapter::GetSmartRandomizer() const noexcept
{
    if (fSmartRandomizer)
        return fSmartRandomizer;
    return fPresetsEnabled ? fPresetManager.get() : nullptr;
}

void MAudioEffectPluginToAudioPluginAdapter::GenerateRandomSettingsForMultiParameters(double amount)
{
    if (!fModulationEngine || fModulationEngine->GetMultiParameterCount() == 0) {
        { MSendingAutomationScope sending(fSendingAutomation); }
        SendAllAutomation();
        return;
    }
    RunRandomOperation(*this, "MAudioEffectPluginToAudioPluginAdapter::GenerateRandomSettingsForMultiParameters",
                       [&] {
                           fModulationEngine->RandomizeNamedMultiParameters(amount);
                           InitProcessing();
                           fReinitialized = 1;
                       });
}

void MAudioEffectPluginToAudioPluginAdapter::RandomizeByModifiers(uint8_t modifiers)
{
    const bool command = (modifiers & kRandomCommand) != 0;
    const bool option = (modifiers & kRandomOption) != 0;
    const double amount = command ? kSlightRandomAmount : 1.0;
    if (IsActivePresetRandomization())
        GenerateRandomSettingsForMultiParameters(amount);
    else if (command == option)
        GenerateRandomSettingsSmart(!command);
    else
        GenerateRandomSettings(amount);
}
