/*
 * Keeps one XML snapshot of settings through a two-way store callback: Keep runs it with the
 * writing context (first field 1) and Restore with the reading context (first field 0), once per
 * Keep.
 */
#include "plugin/MSettingsBackup.h"

#include "io/MXMLItem.h"

MSettingsBackup::MSettingsBackup() : fKept(std::make_unique<MXMLItem>()) {}

MSettingsBackup::~MSettingsBackup() = default;

void MSettingsBackup::Keep(const Store& store)
{
    fKept->Clear();
    // Cleared before the store runs, so a store that throws leaves nothing marked and a
    // half-written snapshot is never restored.
    fMarked = false;
    XMLStoreContext writing{1, fKept.get()};
    store(writing);
    fMarked = true;
}

bool MSettingsBackup::Restore(const Store& store)
{
    if (!fMarked)
        return false;
    fMarked = false;
    XMLStoreContext reading{0, fKept.get()};
    store(reading);
    return true;
}
