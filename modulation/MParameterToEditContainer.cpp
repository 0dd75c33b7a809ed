/*
 * Keeps the target list that modulators and multiparameters share, together with the host-facing
 * records for target slots 2 to 4. The constructor declares those slot records. Learn, StartLearn
 * and FinishLearn grow and prune the list while the owner records, and RemoveInvalidTargets prunes
 * it by parameter name. Each of these runs under the owner's lock and ends with UpdateSlotRecords,
 * so the slot records mirror targets 2 to 4. ApplySlotRecords copies them back after the host
 * changes one. The first target object is never deleted, because host parameters point at its
 * records.
 */
#include "modulation/MParameterToEditContainer.h"

#include "core/MException.h"
#include "core/MStringFormatter.h"
#include "plugin/MAudioPlugin.h"
#include "values/MValueTexts.h"

#include <array>
#include <memory>

namespace {

// Indexed by field: 0 Value, 1 MaxValue, 2 Range. TargetRecord and the slot records use the same
// order.
const char* const kSlotFields[3] = {"Value", "MaxValue", "Range"};
const double kSlotDefaults[3] = {0.5, 0.5, 1.0};

// "Parameter 2 Value" .. "Parameter 4 Range", made once: every target list
// declares them, scratch lists of a preset read included.
const MString& SlotRecordName(int32_t slot, int32_t field)
{
    // A function-local static, so the nine names are built on the first call only; C++ makes that
    // first initialization thread-safe. For example, slot 0 and field 0 give "Parameter 2 Value",
    // and slot 2 and field 2 give "Parameter 4 Range".
    static const std::array<std::array<MString, 3>, 3> names = [] {
        std::array<std::array<MString, 3>, 3> made;
        for (int32_t n = 0; n < 3; ++n) {
            for (int32_t f = 0; f < 3; ++f)
                made[n][f] = MStringFormatter::Format("Parameter {0} ", n + 2) + kSlotFields[f];
        }
        return made;
    }();
    return names[slot][field];
}

MPluginParameterInfo& TargetRecord(MModulationTarget& target, int32_t field)
{
    // Any field other than 0 or 1 maps to the range record, so callers must keep field within 0 to
    // 2.
    return field == 0 ? target.valueRecord : field == 1 ? target.maxValueRecord : target.rangeRecord;
}

// Whether the target's stored name still leads to a parameter of the plug-in;
// the index follows the name.
bool ValidateTarget(MModulationTarget& target, MAudioPlugin& plugin)
{
    MString name = target.parameterName;
    MString id;
    // An empty name never reaches the lookup and counts as invalid (-1). A found index is accepted
    // only below the plug-in's total parameter count.
    const int32_t index = name.IsEmpty() ? -1 : plugin.FindParameterIndex(name, &id);
    if (index >= 0 && index < plugin.GetAutomationAdapters().GetTotalParameterCount()) {
        target.parameterIndex = index;
        if (!id.IsEmpty())
            target.parameterName = id;
        return true;
    }
    // A failed target is pointed at parameter 0, using its ID, or an empty name when the plug-in
    // has no parameters, so that no index outside the plug-in remains.
    target.parameterIndex = 0;
    target.parameterName = plugin.GetAutomationAdapters().GetTotalParameterCount() > 0 ? plugin.GetParameterID(0)
                                                                                       : MString();
    return false;
}

// A learned target starts at the range 0.5 .. 0.5.
void SetRecordPair(MModulationTarget& target)
{
    for (MPluginParameterInfo* record : {&target.valueRecord, &target.maxValueRecord}) {
        record->StoreValue(0.5);
        record->defaultValue = 0.5;
    }
}

}  // namespace

template <class T>
MParameterToEditContainer<T>::MParameterToEditContainer(MLock& lock) : fLock(&lock)
{
    for (int32_t slot = 0; slot < kSlots; ++slot) {
        for (int32_t field = 0; field < 3; ++field) {
            const MString& name = SlotRecordName(slot, field);
            // Each slot record is a 0 to 1 percent record with default 0.5, 0.5 or 1.0 by field,
            // the same as kSlotDefaults.
            slotRecords[slot][field].SetFloat(name, name, "", "", ConvertPercentText, 0, 1, kSlotDefaults[field]);
        }
    }
}

template <class T>
void MParameterToEditContainer<T>::BindTextCallbacks(T& target) const
{
    for (MPluginParameterInfo* record : {&target.valueRecord, &target.maxValueRecord}) {
        record->converter = targetTextConverter;
        // The owner is stored as an integer in the first reserved pointer, which is where the text
        // callback reads its context from.
        record->reservedPointers[0] = reinterpret_cast<uintptr_t>(textContext);
    }
}

template <class T>
T* MParameterToEditContainer<T>::Learn(int32_t parameterIndex, double value, MAudioPlugin& plugin)
{
    // Outside recording nothing is learned, and the caller gets nullptr.
    if (!recording)
        return nullptr;
    MLockGuard guard(*fLock);
    T* found = nullptr;
    // A parameter that is already a target is reused, so moving the same control again widens that
    // target's range instead of adding a duplicate.
    for (T* target : list) {
        if (target && target->parameterIndex == parameterIndex) {
            found = target;
            break;
        }
    }
    if (!found) {
        auto target = std::make_unique<T>();
        target->BindParameter(parameterIndex, plugin);
        SetRecordPair(*target);
        // -1 marks "no range learned yet", the same mark that StartLearn sets, so LearnRange
        // starts fresh from this value.
        target->learnedMinimum = -1;
        target->learnedMaximum = -1;
        BindTextCallbacks(*target);
        found = target.get();
        list.Add(std::move(target));
    }
    found->LearnRange(value);
    // A new target may land in slots 2 to 4, so the host-facing records are refreshed before the
    // lock is released.
    UpdateSlotRecords();
    return found;
}

template <class T>
void MParameterToEditContainer<T>::StartLearn(bool clear)
{
    MLockGuard guard(*fLock);
    recording = true;
    clearing = clear;
    // With clear, the list is cut to its first target, because host parameters refer to that
    // object. It becomes the placeholder that the first learned parameter fills.
    if (clear && list.GetCount() > 0) {
        TruncateTargets(list, 1, false);
        list[0]->learnedMinimum = -1.0;
        list[0]->learnedMaximum = -1.0;
        list[0]->learnPlaceholder = true;
    } else {
        for (T* target : list) {
            target->learnedMinimum = -1.0;
            target->learnedMaximum = -1.0;
            target->learnPlaceholder = false;
        }
    }
    UpdateSlotRecords();
}

template <class T>
void MParameterToEditContainer<T>::FinishLearn()
{
    MLockGuard guard(*fLock);
    recording = false;
    int32_t i = 0;
    // The count is read again after each removal: the next target moves up
    // into the same index and is tested there.
    while (i < list.GetCount()) {
        if (KeepAfterLearn(*list[i])) {
            ++i;
        } else if (i > 0) {
            list.RemoveAt(i, false, false);
        } else if (list.GetCount() >= 2) {
            list[0]->CopySettingsFrom(*list[1]);
            BindTextCallbacks(*list[0]);
            list.RemoveAt(1, false, false);
        } else {
            list[0]->parameterEnabled = false;
            ++i;
        }
    }
    UpdateSlotRecords();
}

template <class T>
void MParameterToEditContainer<T>::RemoveTarget(int32_t index)
{
    list.RemoveAt(index, false, false);
}

template <class T>
void MParameterToEditContainer<T>::RemoveInvalidTargets(MAudioPlugin& plugin)
{
    MLockGuard guard(*fLock);
    int32_t i = 0;
    while (i < list.GetCount()) {
        if (ValidateTarget(*list[i], plugin)) {
            ++i;
            continue;
        }
        // This works like FinishLearn: a later invalid target is deleted, and the next target
        // moves up into index i.
        if (i > 0) {
            list.RemoveAt(i, false, false);
            continue;
        }
        // The first object stays: host parameters point at its records.
        if (list.GetCount() == 1) {
            list[0]->parameterEnabled = false;
            ++i;
            continue;
        }
        // The first object takes the second target's settings, its records are rebound to the
        // owner's callback, and the second object is deleted. The loop then validates index 0
        // again with those settings.
        list[0]->CopySettingsFrom(*list[1]);
        BindTextCallbacks(*list[0]);
        list.RemoveAt(1, false, false);
    }
    UpdateSlotRecords();
}

template <class T>
void MParameterToEditContainer<T>::ApplySlotRecords()
{
    // Slot s belongs to list index s + 1. With two targets, only slot 0 (target 2) is copied, and
    // slots 1 and 2 are left alone.
    for (int32_t slot = 0; slot < kSlots && slot + 1 < list.GetCount(); ++slot) {
        for (int32_t field = 0; field < 3; ++field)
            TargetRecord(*list[slot + 1], field).StoreValue(slotRecords[slot][field].value);
    }
}

template <class T>
void MParameterToEditContainer<T>::UpdateSlotRecords()
{
    // This is the reverse of ApplySlotRecords and uses the same bound. Slot records without a
    // matching target keep their last values.
    for (int32_t slot = 0; slot < kSlots && slot + 1 < list.GetCount(); ++slot) {
        for (int32_t field = 0; field < 3; ++field)
            slotRecords[slot][field].StoreValue(TargetRecord(*list[slot + 1], field).value);
    }
}

template class MParameterToEditContainer<MLFOParameter>;
template class MParameterToEditContainer<MMultiParameterParameter>;
