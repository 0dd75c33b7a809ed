#pragma once
// Inserting and deleting the targets of a modulator's or a multiparameter's
// list, under the list's lock. The first target object is never deleted
// (host parameters point at its records): deleting row 0 moves the second
// target's settings into it.

#include <algorithm>
#include <memory>

#include "core/MSynchronizer.h"
#include "modulation/MParameterToEditContainer.h"

// Inserts at the row brought into 0 .. count, with the owner's value texts;
// the row it landed on.
template <class T>
int32_t InsertContainerTarget(MParameterToEditContainer<T>& targets, int32_t row, std::unique_ptr<T> target)
{
    MLockGuard guard(targets.GetLock());
    row = std::clamp(row, 0, targets.GetCount());
    targets.BindTextCallbacks(*target);
    row = targets.list.InsertAt(row, target.get());
    target.release();
    targets.UpdateSlotRecords();
    return row;
}

// Keeps at least one target; a row beyond the list throws "Index out of
// range.".
template <class T>
void DeleteContainerTarget(MParameterToEditContainer<T>& targets, int32_t row)
{
    MLockGuard guard(targets.GetLock());
    if (targets.GetCount() < 2)
        return;
    if (row > 0) {
        targets.RemoveTarget(row);
    } else {
        targets.First().CopySettingsFrom(targets[1]);
        targets.BindTextCallbacks(targets.First());
        targets.RemoveTarget(1);
    }
    targets.UpdateSlotRecords();
}
