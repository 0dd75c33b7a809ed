// What the maker's toolbar asks of the plug-in object: the random button
// with its one-step undo, and the online preset exchange setting.
#include "core/MException.h"
#include "io/MXMLItem.h"
#include "plugin/MPluginLocksGuard.h"
#include "plugin/MVantrelAudioEffectPlugin.h"

void MVantrelAudioEffectPlugin::StoreSettingsLocked(XMLStoreContext& context)
{
    // The audio thread reads and writes these settings (automation and
    // modulators set parameters): both directions run under the plug-in's
    // locks, and a read ends with processing prepared for what it loaded.
    MPluginLocksGuard locks(*this);
    StoreSettings(context);
    if (!context.IsWriting())
        InitProcessing();
}

bool MVantrelAudioEffectPlugin::OnRandomButton(uint8_t modifiers)
{
    const MSettingsBackup::Store store = [this](XMLStoreContext& context) { StoreSettingsLocked(context); };
    if (modifiers & kRandomShift) {
        if (!fRandomBackup.Restore(store))
            return false;
        SendAllAutomation();
        return true;
    }
    fRandomBackup.Keep(store);
    RandomizeByModifiers(modifiers);
    return true;
}

void MVantrelAudioEffectPlugin::ReadOnlinePresetExchange()
{
    MEntryPoint("MVantrelAudioEffectPlugin::ReadOnlinePresetExchange", [&] {
        fPresetExchangeAddress.Clear();
        MXMLItem configuration;
        LoadConfiguration(configuration);
        const MAttribute* exchange = configuration.FindAttribute("OnlinePresetExchange");
        if (!exchange) {
            // Read again for the change: a file that does not open is never
            // replaced by one that holds this switch alone.
            WriteConfigurationSwitch("OnlinePresetExchange", 0);
            return;
        }
        // The maker's server is configured, never built in.
        if (exchange->value.ToInteger(10) != 0)
            fPresetExchangeAddress = configuration.GetAttribute("PresetExchangeAddress", MString());
    });
}
