/*
 * Defines the process-wide locks behind accessors. The event-lock pointer starts at this library's
 * own lock, and MSetEventLockPointer maps null back to it, so readers never see null.
 */
#include "core/MProcessLocks.h"

namespace {

constinit MLock gModuleLock;
constinit MLock gModuleTimerLock;

} // namespace

namespace MProcessLocksDetail {

constinit MLock gGlobalEventLock;
constinit std::atomic<MSynchronizer*> gEventLockPointer{&gGlobalEventLock};

} // namespace MProcessLocksDetail

MLock& MGetModuleLock() noexcept
{
    return gModuleLock;
}

MLock& MGetModuleTimerLock() noexcept
{
    return gModuleTimerLock;
}

void MSetEventLockPointer(MSynchronizer* lock) noexcept
{
    MProcessLocksDetail::gEventLockPointer.store(lock != nullptr ? lock : &MProcessLocksDetail::gGlobalEventLock,
                                                 std::memory_order_release);
}
