#include "gui/MKeyboardShortcut.h"

bool MOnKeyboardShortcut::HasReleaseEntry(uint32_t key, uint8_t modifiers, bool preDispatch) const
{
    MLockGuard guard(fShortcutLock);
    for (int32_t i = 0; i < fShortcuts.GetCount(); ++i)
        if (fShortcuts[i].shortcut.MatchesRelease(key, modifiers, preDispatch))
            return true;
    return false;
}

void MOnKeyboardShortcut::RemoveTarget(MEventTarget* target)
{
    MEvent::RemoveTarget(target);
    MLockGuard guard(fShortcutLock);
    for (int32_t i = fShortcuts.GetCount() - 1; i >= 0; --i)
        if (fShortcuts[i].target == target)
            fShortcuts.RemoveAt(i, false, true);
}
