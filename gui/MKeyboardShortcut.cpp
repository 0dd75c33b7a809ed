/*
 * Answers whether any registered shortcut handler swallows a key release: the query is packed into
 * a local record and handed as the context of a predicate that HasHandlerWhere applies to
 * handlers.
 */
#include "gui/MKeyboardShortcut.h"

namespace {

struct KeyboardShortcutRelease {
    uint32_t key;
    uint8_t modifiers;
    bool preDispatch;
};

}  // namespace

bool MOnKeyboardShortcut::HasReleaseEntry(uint32_t key, uint8_t modifiers, bool preDispatch) const
{
    // The record lives only for this call; the predicate reaches it through the untyped context
    // pointer.
    const KeyboardShortcutRelease release{key, modifiers, preDispatch};
    return HasHandlerWhere(
        [](const void* handler, const void* context) {
            const auto& wanted = *static_cast<const KeyboardShortcutRelease*>(context);
            return static_cast<const Handler*>(handler)->additionals.MatchesRelease(wanted.key, wanted.modifiers,
                                                                                    wanted.preDispatch);
        },
        &release);
}
