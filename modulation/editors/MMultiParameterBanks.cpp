/*
 * Carries out the edits the multiparameter editor makes to a multiparameter: keeping the bank
 * count within the editor's range, capturing, selecting, moving, sorting and reversing bank
 * values, inserting and deleting targets, and resending a target's published value to the host.
 * Edits that rewrite target bank arrays hold the targets lock. SelectBank takes the plugin's
 * processing lock instead and stores the value and the smoothed value together. It notifies the
 * host only after that lock is released. MoveBank releases the targets lock before it calls
 * SelectBank.
 */
#include "modulation/editors/MMultiParameterBanks.h"

#include <algorithm>
#include <cmath>

#include "core/MException.h"
#include "core/MSynchronizer.h"
#include "modulation/MMultiParameter.h"
#include "modulation/editors/MTargetEdits.h"
#include "plugin/MAudioPlugin.h"
#include "plugin/MAudioPluginParameters.h"
#include "plugin/MParameterClasses.h"

namespace {

constexpr int32_t kBanksMinimum = 2;
constexpr int32_t kBanksMaximum = 32;
// Highest index in a target's bank array, which clamps the slots MoveBankValue touches.
constexpr int32_t kLastBankSlot = MMultiParameterParameter::kBankCount - 1;

// Accepts only 0 .. EditorBankCount - 1; with a count of 4, banks 0 to 3 pass and 4 fails.
bool BanksInUse(const MMultiParameter& multiParameter, int32_t bank)
{
    return bank >= 0 && bank < EditorBankCount(multiParameter);
}

// Target 0's records sit on the first target object itself (which 0 is value, 1 is max value,
// anything else is range). Later targets use slotRecords at target - 1. The caller keeps target
// within 0 .. 3 and which within 0 .. 2.
MPluginParameterInfo* PublishedRecord(MMultiParameter& multiParameter, int32_t target, int32_t which)
{
    if (target == 0) {
        MMultiParameterParameter& first = multiParameter.FirstTarget();
        return which == 0 ? &first.valueRecord : which == 1 ? &first.maxValueRecord : &first.rangeRecord;
    }
    return &multiParameter.targets.slotRecords[target - 1][which];
}

}  // namespace

// A stored count of 1 gives 2, and 40 gives 32.
int32_t EditorBankCount(const MMultiParameter& multiParameter)
{
    return std::clamp(multiParameter.GetBankCount(), kBanksMinimum, kBanksMaximum);
}

void NormalizeBankCount(MMultiParameter& multiParameter)
{
    // Writes only when clamping changed the count, so an in-range count is left untouched.
    if (multiParameter.GetBankCount() != EditorBankCount(multiParameter))
        multiParameter.SetBankCount(EditorBankCount(multiParameter));
}

void CaptureBank(MMultiParameter& multiParameter, int32_t bank)
{
    if (!BanksInUse(multiParameter, bank))
        MThrow("Index out of range.");
    MAudioPlugin& plugin = multiParameter.GetPlugin();
    // Targets with a negative parameterIndex are skipped and keep their bank value.
    for (MMultiParameterParameter* target : multiParameter.targets.list) {
        if (target->parameterIndex >= 0)
            target->banks[bank] = static_cast<float>(plugin.GetParameter(target->parameterIndex));
    }
}

void MoveBankValue(float* values, int32_t from, int32_t to)
{
    from = std::clamp(from, 0, kLastBankSlot);
    to = std::clamp(to, 0, kLastBankSlot);
    // With {a,b,c,d}, moving 0 to 2 shifts b and c left to give {b,c,c,d}, then slot 2 takes a:
    // {b,c,a,d}. Moving 2 to 0 shifts a and b right to give {a,a,b,d}, then slot 0 takes c:
    // {c,a,b,d}.
    const float moved = values[from];
    if (from >= to)
        std::copy_backward(values + to, values + from, values + from + 1);
    else
        std::copy(values + from + 1, values + to + 1, values + from);
    values[to] = moved;
}

bool SelectBank(MMultiParameter& multiParameter, int32_t bank)
{
    if (!BanksInUse(multiParameter, bank))
        return false;
    // With 5 banks, bank 2 gives 2/4 = 0.5, and the last bank gives 1. The count is at least 2, so
    // the divisor is at least 1.
    const double value = static_cast<double>(bank) / (EditorBankCount(multiParameter) - 1);
    MAudioPlugin& plugin = multiParameter.GetPlugin();
    {
        // The block reads the value and moves the smoothed one.
        MLockGuard processing(plugin.GetProcessingLock());
        multiParameter.valueRecord.StoreValue(value);
        multiParameter.smoothedValue = value;
        multiParameter.SyncToControls(value);
    }
    if (MAutomationAdapter* parameter = multiParameter.valueParameter) {
        parameter->SendAutomation(0);
        plugin.NeedUpdateEditor(parameter);
    }
    return true;
}

bool MoveBank(MMultiParameter& multiParameter, int32_t from, int32_t to)
{
    if (!BanksInUse(multiParameter, from) || !BanksInUse(multiParameter, to))
        return false;
    {
        MLockGuard guard(multiParameter.targets.GetLock());
        for (MMultiParameterParameter* target : multiParameter.targets.list)
            MoveBankValue(target->banks, from, to);
    }
    // Every target has its bank moved before the new position is selected; the result is
    // SelectBank's.
    return SelectBank(multiParameter, to);
}

void SortBankRecords(std::vector<MBankRecord>& records)
{
    // stable_sort keeps banks with equal keys in their original order.
    std::stable_sort(records.begin(), records.end(),
                     [](const MBankRecord& a, const MBankRecord& b) { return a.key < b.key - 1e-20f; });
}

void SortBanks(MMultiParameter& multiParameter, int32_t target, bool descending)
{
    MLockGuard guard(multiParameter.targets.GetLock());
    auto& targets = multiParameter.targets;
    if (target < 0 || target >= targets.GetCount())
        return;
    const int32_t banks = EditorBankCount(multiParameter);
    std::vector<MBankRecord> records(static_cast<size_t>(banks));
    for (int32_t b = 0; b < banks; ++b) {
        MBankRecord& record = records[static_cast<size_t>(b)];
        for (MMultiParameterParameter* each : targets.list)
            record.values.push_back(each->banks[b]);
        // Negating the key makes the ascending sort produce falling order.
        record.key = descending ? -targets[target].banks[b] : targets[target].banks[b];
    }
    SortBankRecords(records);
    // Bank p takes record p's values, which were collected one per target in list order.
    for (int32_t p = 0; p < banks; ++p) {
        for (int32_t t = 0; t < targets.GetCount(); ++t)
            targets[t].banks[p] = records[static_cast<size_t>(p)].values[static_cast<size_t>(t)];
    }
}

void ReverseBanks(MMultiParameter& multiParameter)
{
    MLockGuard guard(multiParameter.targets.GetLock());
    const int32_t banks = EditorBankCount(multiParameter);
    for (MMultiParameterParameter* target : multiParameter.targets.list)
        std::reverse(target->banks, target->banks + banks);
}

int32_t InsertTarget(MMultiParameter& multiParameter, int32_t row, std::unique_ptr<MMultiParameterParameter> target)
{
    return InsertContainerTarget(multiParameter.targets, row, std::move(target));
}

void DeleteTarget(MMultiParameter& multiParameter, int32_t row)
{
    DeleteContainerTarget(multiParameter.targets, row);
}

void SendTargetValueAutomation(MMultiParameter& multiParameter, int32_t target, int32_t which)
{
    // Anything outside targets 0 .. 3, which 0 .. 2 or the existing targets sends nothing.
    if (target < 0 || target > 3 || which < 0 || which > 2 || target >= multiParameter.targets.GetCount())
        return;
    // Refreshes the slot records before taking a record's address, so the pointer comparison below
    // uses the current records.
    multiParameter.targets.UpdateSlotRecords();
    const MPluginParameterInfo* record = PublishedRecord(multiParameter, target, which);
    MAudioPluginParameters& adapters = multiParameter.GetPlugin().GetAutomationAdapters();
    // Sends from the first adapter bound to that record and stops there; if none matches, nothing
    // is sent.
    for (int32_t i = 0; i < adapters.GetAdapterCount(); ++i) {
        auto* parameter = dynamic_cast<ParameterBaseCustom*>(adapters.GetAdapterAt(i));
        if (parameter && parameter->GetRecord() == record) {
            parameter->SendAllAutomation();
            return;
        }
    }
}
