/*
 * Keeps eight XML settings slots (A-H) beside the live settings, which always stand for
 * fCurrentSlot; that slot's stored copy is refreshed only when the plug-in switches away from it.
 * A switch goes through fRequestedSlot: RequestSlot, the selector binding or OnProgramChange set
 * it, then PerformChangeAHPreset saves the live settings into the old slot and loads the new slot,
 * or the default slot when the new one is empty. Store writes the current index and every other
 * slot as "PresetN" sub-items; the base Store writes the live settings. Initialize keeps the
 * startup settings as the default slot.
 */
#include "plugin/MVantrelAudioEffectPlugin.h"

#include "core/MException.h"
#include "io/MMemoryStream.h"
#include "io/MXMLItem.h"
#include "plugin/MPluginPresetManagerLink.h"

MVantrelAudioEffectPlugin::MVantrelAudioEffectPlugin()
{
    // Each slot starts with no attributes and no sub-items, which IsSlotEmpty counts as never
    // stored, so switching to it loads the default slot.
    for (std::unique_ptr<MXMLItem>& slot : fSlots)
        slot = std::make_unique<MXMLItem>();
    fDefaultSlot = std::make_unique<MXMLItem>();
    fDefSettings = std::make_unique<MXMLItem>();
    fDefSettings->name = "DefSettings";
    fDefSettings->SetAttribute("ColorScheme", 7);
    fDefSettings->SetAttribute("SetDefaultColors", 1);
    fSecondChannelMinimum = 1;
    // The maker's editor is the caption and the parameter panel.
    fUseSidePanels = false;
    fShowMetersPanel = false;
    fCollapsedRightPanel = true;
    fStoreCollapsedRightPanel = true;
    fCollapsedRightPanelDefault = true;
    fMeterSettings.maxMeterChannels = 8;
    fMeterSettings.showStereoWidthMeter = true;
}

MVantrelAudioEffectPlugin::~MVantrelAudioEffectPlugin() = default;

void MVantrelAudioEffectPlugin::Initialize(const MString& pluginName, const MString& secondName,
                                           const MString& presetNameBase, const MString& makerName,
                                           MPluginInterfaceFunction interface, const MEditorSize* defaultEditorSize)
{
    // The base is initialised first, so the settings stored below are those the initialised base
    // holds.
    MAudioEffectPluginToAudioPluginAdapter::Initialize(pluginName, secondName, presetNameBase, makerName, interface,
                                                       defaultEditorSize);
    MEntryPoint("MVantrelAudioEffectPlugin::Initialize", [&] {
        fCurrentSlot = 0;
        fRequestedSlot = 0;
        fPreviousSlot = -1;
        fSlots[0]->Clear();
        // A context made with 1 writes the live settings into the item and one made with 0 reads
        // them from it, as StoreCurrentSlot and PerformChangeAHPreset also use.
        XMLStoreContext context{1, fSlots[0].get()};
        StoreSettings(context);
        // The default slot is a copy of slot 0's startup settings, and slot 0 is filled too, so it
        // does not count as empty.
        XMLNodeCopy(*fDefaultSlot, *fSlots[0]);
    });
}

bool MVantrelAudioEffectPlugin::IsSlotEmpty(const MXMLItem& slot)
{
    // Store's reading clears a slot whose "PresetN" element is missing, so such a slot counts as
    // empty here.
    return slot.GetAttributeCount() == 0 && slot.GetSubItemCount() == 0;
}

void MVantrelAudioEffectPlugin::Store(XMLStoreContext& context)
{
    MEntryPoint("Store", [&] {
        MXMLItem& item = *context.item;
        if (context.IsWriting()) {
            item.SetAttribute("PresetIndex", static_cast<int>(fCurrentSlot));
        } else if (const MAttribute* index = item.FindAttribute("PresetIndex")) {
            // A slot outside A-H does not exist: such an index is ignored.
            const int64_t slot = index->value.ToInteger();
            // An index of 9 or -1 leaves fCurrentSlot as it was.
            if (slot >= 0 && slot < kSlotCount)
                fCurrentSlot = static_cast<int32_t>(slot);
        }
        // After a read or a write no switch is pending: a slot requested before a load is dropped.
        fRequestedSlot = fCurrentSlot;
        for (int32_t i = 0; i < kSlotCount; ++i) {
            // The current slot's stored copy may be out of date; the live settings, which the base
            // Store writes, stand for it.
            if (i == fCurrentSlot)
                continue;
            const MString name = MString("Preset") + MString::FromInteger(i);
            if (context.IsWriting()) {
                MXMLItem* element = item.GetOrCreateSubItem(name);
                XMLNodeCopy(*element, *fSlots[i]);
                // The name is set after the copy, so the element keeps its "PresetN" name whatever
                // the copy brought.
                element->name = name;
            } else if (const MXMLItem* element = item.FindFirstSubItem(name)) {
                XMLNodeCopy(*fSlots[i], *element);
            } else {
                // A state without this element leaves the slot empty rather than keeping what it
                // held before the load.
                fSlots[i]->Clear();
            }
        }
    });
    // The base stores the live settings after the slots, outside the entry point above.
    MAudioEffectPluginToAudioPluginAdapter::Store(context);
}

bool MVantrelAudioEffectPlugin::StoreSettings(XMLStoreContext& context)
{
    MEntryPoint("MAudioEffectPluginToAudioPluginAdapter::StoreSettings", [&] {
        uint8_t& sampleAccurate = fSampleAccurateEvents;
        if (context.IsWriting()) {
            // Only the off value is written; reading treats a missing attribute as on, so a state
            // with the default holds nothing for it.
            if (!sampleAccurate)
                context.item->SetAttribute("SampleAccurateEvents", 0);
            else
                context.item->RemoveAttribute("SampleAccurateEvents");
        } else {
            const MAttribute* attribute = context.item->FindAttribute("SampleAccurateEvents");
            // The audio thread reads it in every block: changed under the
            // plug-in's locks, as the rest of a load.
            MLockGuard setup(GetSetupLock());
            MLockGuard editor(GetEditorLock());
            MLockGuard processing(GetProcessingLock());
            // For example, "0" gives 0 and a missing attribute gives 1.
            sampleAccurate = attribute ? static_cast<uint8_t>(attribute->value.ToInteger()) : 1;
        }
    });
    return MAudioEffectPluginToAudioPluginAdapter::StoreSettings(context);
}

void MVantrelAudioEffectPlugin::PerformChangeAHPreset()
{
    MEntryPoint("PerformChangeAHPreset", [&] {
        // An out-of-range request or one for the current slot stores and loads nothing.
        if (fRequestedSlot < 0 || fRequestedSlot >= kSlotCount || fRequestedSlot == fCurrentSlot)
            return;
        // The live settings are saved before fCurrentSlot changes, because StoreCurrentSlot writes
        // into fSlots[fCurrentSlot].
        StoreCurrentSlot();
        fPreviousSlot = fCurrentSlot;
        fCurrentSlot = fRequestedSlot;
        MXMLItem* source = IsSlotEmpty(*fSlots[fCurrentSlot]) ? fDefaultSlot.get() : fSlots[fCurrentSlot].get();
        XMLStoreContext load{0, source};
        StoreSettings(load);
        // Once the new slot is loaded, SendAllAutomation is called for the changed parameter
        // values.
        SendAllAutomation();
    });
}

void MVantrelAudioEffectPlugin::StoreCurrentSlot()
{
    MXMLItem& current = *fSlots[fCurrentSlot];
    // Clearing first means attributes the write leaves out do not survive from an earlier store.
    current.Clear();
    XMLStoreContext save{1, &current};
    StoreSettings(save);
}

void MVantrelAudioEffectPlugin::AdoptSlot(int32_t slot)
{
    if (slot < 0 || slot >= kSlotCount)
        return;
    fCurrentSlot = slot;
    fRequestedSlot = slot;
}

void MVantrelAudioEffectPlugin::OnProgramChange(int32_t program)
{
    MEntryPoint("MVantrelAudioEffectPlugin::OnProgramChange", [&] {
        if (fProgramChangeEnabled) {
            // With presets disabled or no preset manager, the program change loads nothing and the
            // slot stays as it is.
            if (MPluginPresetManagerLink* presets = fPresetsEnabled ? GetPresetManager() : nullptr)
                presets->LoadProgram(fProgramFolder, program);
            return;
        }
        // The double modulo keeps negative programs in range: 10 gives 2, and -1 gives ((-1 % 8) +
        // 8) % 8 = 7.
        fRequestedSlot = ((program % kSlotCount) + kSlotCount) % kSlotCount;
        PerformChangeAHPreset();
    });
}

namespace {

// The values a state must hold in range before it may replace the live one.
bool StateIsUsable(const MXMLItem& settings)
{
    // The name is compared without regard to case, so "Settings" passes too.
    if (MString::CompareNoCase(settings.name, MString("settings")) != 0)
        return false;
    if (const MAttribute* index = settings.FindAttribute("PresetIndex")) {
        int32_t consumed = 0;
        // The whole value must be digits: "3x" stops early, so consumed differs from the length
        // and the state is refused.
        const int64_t slot = index->value.ToInteger(10, &consumed);
        if (consumed != index->value.GetLength() || slot < 0 || slot >= MVantrelAudioEffectPlugin::kSlotCount)
            return false;
    }
    if (const MAttribute* size = settings.FindAttribute("MaxLFOBlockSize")) {
        const int64_t value = size->value.ToInteger();
        // Accepted sizes run from 1 to 1048576 (1 << 20).
        if (value < 1 || value > (int64_t(1) << 20))
            return false;
    }
    return true;
}

}  // namespace

bool MVantrelAudioEffectPlugin::IsStateUsable(const MXMLItem& settings)
{
    return StateIsUsable(settings);
}

void MVantrelAudioEffectPlugin::GenerateEditorsDocumentation(MSubEditorDocumentation& documentation)
{
    // The settings window is written only when documentation is on; the base still runs and checks
    // for itself.
    if (documentation.IsEnabled())
        documentation.WriteSettingsWindow();
    MAudioEffectPluginToAudioPluginAdapter::GenerateEditorsDocumentation(documentation);
}
