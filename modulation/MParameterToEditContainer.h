#pragma once
// The target list that modulators and multiparameters share, with the host
// records of target slots 2, 3 and 4 ("Parameter 2 Value" .. "Parameter 4
// Range") and learning: while the owner records, every parameter the user
// moves becomes a target with the range it was moved through.

#include "core/MList.h"
#include "core/MSynchronizer.h"
#include "modulation/MModulationTargets.h"
#include "values/MPluginParameterInfo.h"

#include <cstdint>

class MAudioPlugin;

template <class T>
class MParameterToEditContainer {
public:
    static constexpr int32_t kSlots = 3; // target slots 2, 3 and 4

    using List = MList<T, MItemType::Owned>;

    // An empty list and the slot records, declared; the lock guards the list.
    explicit MParameterToEditContainer(MLock& lock);
    MParameterToEditContainer(const MParameterToEditContainer&) = delete;
    MParameterToEditContainer& operator=(const MParameterToEditContainer&) = delete;

    int32_t GetCount() const { return list.GetCount(); }
    T& operator[](int32_t index) { return *list[index]; }
    const T& operator[](int32_t index) const { return *list[index]; }
    T& First() { return *list[0]; }
    MLock& GetLock() const { return *fLock; }

    // Learning: the target of the parameter (made, bound and given the
    // range 0.5 .. 0.5 when new) learns the value. Under the list's lock.
    T* Learn(int32_t parameterIndex, double value, MAudioPlugin& plugin);
    // Looks every target's parameter up again by name; a target whose
    // parameter is gone is removed, except the first object, which takes
    // the second target's settings (or is disabled when alone). Under the
    // list's lock.
    void RemoveInvalidTargets(MAudioPlugin& plugin);
    // Starts learning under the list's lock. With clear the list is cut to
    // its first target, which becomes the placeholder with no learned
    // range; without, every target forgets its learned range.
    void StartLearn(bool clear);
    // Ends learning under the list's lock and drops the targets that
    // KeepAfterLearn refuses. The first object is never deleted: the second
    // target moves into it, or, alone, it stays disabled.
    void FinishLearn();
    // Removes the target at index (deleted); throws "Index out of range.".
    void RemoveTarget(int32_t index);
    // Gives a target's Value and MaxValue records the owner's text callback.
    void BindTextCallbacks(T& target) const;
    // Copies the slot records' values into targets 2 .. 4 where they exist
    // (after the host set one).
    void ApplySlotRecords();
    // The slot records take the values of targets 2 .. 4 where they exist;
    // every change of the list (reading, learning, upkeep) ends with it, so
    // the host sees the targets and ApplySlotRecords gives them back
    // unchanged.
    void UpdateSlotRecords();

    List list;
    // [slot][0 Value, 1 MaxValue, 2 Range].
    MPluginParameterInfo slotRecords[kSlots][3];
    bool recording = false;
    // Learning began with "Clear & Learn".
    bool clearing = false;
    // Re-entry counters of the value texts.
    int32_t formatting = 0;
    int32_t parsing = 0;
    // The value-text callback of the targets' Value and MaxValue records
    // and its context (the owner), or none.
    MParameterTextConverter targetTextConverter = nullptr;
    void* textContext = nullptr;

private:
    MLock* fLock;
};

extern template class MParameterToEditContainer<MLFOParameter>;
extern template class MParameterToEditContainer<MMultiParameterParameter>;
