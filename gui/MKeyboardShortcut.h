#pragma once
// A control's keyboard shortcuts: handlers registered for a key with
// modifiers, offered each key message before the focused control sees it
// (pre-dispatch) or after nobody below handled it (post-dispatch). A match
// consumes the key; its handlers run later from the event processor.

#include <cstdint>

#include "core/MEvent.h"

class MControl;

struct MOnKeyboardShortcutParams : MEventParams {
    MControl* sender = nullptr;
    uint32_t key = 0;
    uint8_t modifiers = 0;
    int32_t x = 0, y = 0;
    uint8_t preDispatch = 0;
    uint32_t data = 0;
    uint64_t dataPointer = 0;
};

// The shortcut part of a handler record.
struct MKeyboardShortcut {
    uint32_t key = 0;
    uint8_t modifiers = 0;          // 16 command, 32 option, 64 shift
    uint8_t allowMoreModifiers = 0; // others may be held too
    uint8_t preDispatch = 0;
    uint32_t data = 0;
    uint64_t dataPointer = 0;

    // A key message's match: the moment and the key, then the modifiers
    // without the button bits.
    bool Accepts(const MOnKeyboardShortcutParams& params) const
    {
        if (params.preDispatch != preDispatch || params.key != key)
            return false;
        const uint8_t held = params.modifiers & 0xF8;
        return allowMoreModifiers ? (modifiers & held) == modifiers : held == modifiers;
    }
    // The release test: the modifier byte as it is, buttons included.
    bool MatchesRelease(uint32_t releasedKey, uint8_t held, bool preDispatchMoment) const
    {
        if (uint8_t(preDispatchMoment) != preDispatch || releasedKey != key)
            return false;
        return allowMoreModifiers ? (modifiers & held) == modifiers : held == modifiers;
    }
    void Prepare(MOnKeyboardShortcutParams& params) const
    {
        params.data = data;
        params.dataPointer = dataPointer;
    }
};

class MOnKeyboardShortcut : public MEvent<MOnKeyboardShortcutParams, MKeyboardShortcut> {
public:
    MOnKeyboardShortcut() noexcept = default;

    template <class T, class C>
    void AddShortcut(T* target, void (C::*method)(MOnKeyboardShortcutParams*), const MKeyboardShortcut& shortcut)
    {
        AddHandler(target, method, shortcut);
    }
    // Whether a handler swallows the release of the key. The handlers
    // themselves answer, so a target that died or left takes its releases
    // along with its handlers.
    bool HasReleaseEntry(uint32_t key, uint8_t modifiers, bool preDispatch) const;
};
