#pragma once

#include <atomic>

#include "core/MSynchronizer.h"

// The process-wide locks. They are constant-initialised, so they exist before
// any static constructor runs and outlive every static destructor.

// Taken for the creation and release of the module object, without limit.
MLock& MGetModuleLock() noexcept;

// Taken by the module timer's tick only, with a 10 ms timeout.
MLock& MGetModuleTimerLock() noexcept;
constexpr int32_t kModuleTimerLockTimeout = 10;

namespace MProcessLocksDetail {
// Read inline: every event post and every processed call asks for them.
extern constinit MLock gGlobalEventLock;
extern constinit std::atomic<MSynchronizer*> gEventLockPointer;
}  // namespace MProcessLocksDetail

// This library's own event lock. Event code never takes it directly: it goes
// through the event-lock pointer, read at each use.
inline MLock& MGetGlobalEventLock() noexcept
{
    return MProcessLocksDetail::gGlobalEventLock;
}

// The lock that guards every handler list and queue of events: the global
// event lock, or the loader's lock after MLibraryDLLInitialize shared it.
inline MSynchronizer* MGetEventLockPointer() noexcept
{
    return MProcessLocksDetail::gEventLockPointer.load(std::memory_order_acquire);
}
// Points the event lock at another library's lock; null points it back at
// this library's own.
void MSetEventLockPointer(MSynchronizer* lock) noexcept;
