#pragma once
// Values that one lock guards, grouped so that the guard shows in the type:
// the only way in asks for the guard that holds the lock.

#include <cassert>
#include <utility>

#include "core/MSynchronizer.h"

// A value read and written only under `lock`. Get takes the scope's guard as
// proof; a guard over another lock is a programming error (checked in debug
// builds). The lock outlives the value.
template <class Value>
class MGuardedT {
public:
    template <class... Arguments>
    explicit MGuardedT(MSynchronizer& lock, Arguments&&... arguments)
        : fLock(lock), fValue(std::forward<Arguments>(arguments)...)
    {
    }
    MGuardedT(const MGuardedT&) = delete;
    MGuardedT& operator=(const MGuardedT&) = delete;

    Value& Get(const MSynchronizerGuard& held) noexcept
    {
        assert(held.Holds(fLock));
        (void)held;
        return fValue;
    }
    const Value& Get(const MSynchronizerGuard& held) const noexcept
    {
        assert(held.Holds(fLock));
        (void)held;
        return fValue;
    }
    // For a holder that took the value out under the lock: a protocol of the
    // owner's own keeps every other thread away until it gives it back.
    Value& GetTakenOut() noexcept { return fValue; }
    MSynchronizer& GetLock() const noexcept { return fLock; }

private:
    MSynchronizer& fLock;
    Value fValue;
};
