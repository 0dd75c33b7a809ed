#include "gui/MKeyboardShortcut.h"

#include <new>

#include "core/MArray.h"
#include "core/MException.h"
#include "core/MSynchronizer.h"

struct MOnKeyboardShortcut::Shortcuts {
    struct Entry {
        MEventTarget* target;
        MKeyboardShortcut shortcut;
    };
    mutable MLock lock;
    MArray<Entry> entries; // guarded by lock
};

MOnKeyboardShortcut::~MOnKeyboardShortcut()
{
    delete fShortcuts.load(std::memory_order_acquire);
}

MOnKeyboardShortcut::Shortcuts& MOnKeyboardShortcut::ShortcutsForWriting()
{
    Shortcuts* shortcuts = fShortcuts.load(std::memory_order_acquire);
    if (shortcuts)
        return *shortcuts;
    Shortcuts* made = new (std::nothrow) Shortcuts;
    if (!made)
        MThrowOutOfMemory();
    // Two threads may add the first shortcut at once: one block wins, the
    // other is dropped before anybody saw it.
    if (fShortcuts.compare_exchange_strong(shortcuts, made, std::memory_order_acq_rel,
                                           std::memory_order_acquire))
        return *made;
    delete made;
    return *shortcuts;
}

void MOnKeyboardShortcut::AddEntry(Shortcuts& shortcuts, MEventTarget* target, const MKeyboardShortcut& shortcut)
{
    MLockGuard guard(shortcuts.lock);
    shortcuts.entries.Add({target, shortcut});
}

bool MOnKeyboardShortcut::HasReleaseEntry(uint32_t key, uint8_t modifiers, bool preDispatch) const
{
    const Shortcuts* shortcuts = fShortcuts.load(std::memory_order_acquire);
    if (!shortcuts)
        return false;
    MLockGuard guard(shortcuts->lock);
    for (const Shortcuts::Entry& entry : shortcuts->entries)
        if (entry.shortcut.MatchesRelease(key, modifiers, preDispatch))
            return true;
    return false;
}

void MOnKeyboardShortcut::RemoveTarget(MEventTarget* target)
{
    MEvent::RemoveTarget(target);
    Shortcuts* shortcuts = fShortcuts.load(std::memory_order_acquire);
    if (!shortcuts)
        return;
    MLockGuard guard(shortcuts->lock);
    for (int32_t i = shortcuts->entries.GetCount() - 1; i >= 0; --i)
        if (shortcuts->entries[i].target == target)
            shortcuts->entries.RemoveAt(i, false, true);
}
