/*
 * The plug-in object's parameter entry points forward to the adapter list held in
 * fAutomationAdapters. InitializeAutomationAdapters also copies that list's parameter counts and
 * rebuilds the smoothing table, which has one record per global index giving the adapter's
 * position and the local index. fInterpolatedIndices lists the indices whose records are smoothed.
 * DestroyTemporaryAutomationAdapters empties both before the list drops its temporary adapters, so
 * no record names an adapter that is gone.
 */
#include "core/MException.h"
#include "plugin/MAudioPlugin.h"

void MAudioPlugin::AddAutomationAdapter(AutomationAdapter* adapter)
{
    fAutomationAdapters.AddAutomationAdapter(adapter);
}

void MAudioPlugin::InitializeAutomationAdapters()
{
    MAudioPluginParameters& adapters = fAutomationAdapters;
    adapters.InitializeAutomationAdapters();
    fTotalParameterCount = adapters.GetTotalParameterCount();
    fVisibleParameterCount = adapters.GetVisibleParameterCount();
    // Cleared before the early return below, so a plug-in without smoothed parameters keeps no
    // records from an earlier numbering.
    fInterpolationRecords.Clear(false, true);
    fInterpolatedIndices.Clear(false, true);
    // The records start from the values read here.
    fInterpolationRestart = 1;
    if (!adapters.HasSmoothedParameters())
        return;
    // Records are added in index order, so record k describes global index k; records that are not
    // smoothed keep current at 0.
    for (int32_t index = 0; index < fTotalParameterCount; ++index) {
        MInterpolationRecord record;
        AutomationAdapter* adapter = adapters.GetAutomationAdapter(index, &record.localIndex, &record.adapterIndex);
        record.smoothed = adapter->IsParameterInterpolated(record.localIndex);
        if (record.smoothed) {
            fInterpolatedIndices.Add(index);
            record.current = adapter->GetParameter(record.localIndex);
        }
        fInterpolationRecords.Add(record);
    }
}

void MAudioPlugin::DestroyTemporaryAutomationAdapters()
{
    fInterpolationRecords.Clear(false, true);
    fInterpolatedIndices.Clear(false, true);
    fAutomationAdapters.DestroyTemporaryAutomationAdapters();
    // Read back after the removal: the total shrinks to the visible count, since temporary
    // adapters never count as visible.
    fTotalParameterCount = fAutomationAdapters.GetTotalParameterCount();
    fVisibleParameterCount = fAutomationAdapters.GetVisibleParameterCount();
}

MAudioPlugin::AutomationAdapter* MAudioPlugin::GetAutomationAdapter(int32_t index)
{
    return fAutomationAdapters.GetAutomationAdapter(index);
}

int32_t MAudioPlugin::GetParameterIndexFromID(const MString& id)
{
    return fAutomationAdapters.GetParameterIndexFromID(id);
}

int32_t MAudioPlugin::FindParameterIndex(MString& name, MString* id)
{
    return fAutomationAdapters.FindParameterIndex(name, id);
}

bool MAudioPlugin::IsParameterRandomizable(int32_t index)
{
    return fAutomationAdapters.IsParameterRandomizable(index);
}

int32_t MAudioPlugin::GetRandomParameterIndex(const MStringList& excluded)
{
    // Every parameter is selectable in this system; the hook stays for
    // plug-ins that narrow the choice.
    return IsParameterSelectable() ? fAutomationAdapters.GetRandomParameterIndex(excluded) : -1;
}

void MAudioPlugin::NeedUpdateEditor(AutomationAdapter* adapter)
{
    fAutomationAdapters.NeedUpdateEditor(adapter);
}
