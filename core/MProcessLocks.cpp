#include "core/MProcessLocks.h"

#include <atomic>

namespace {

constinit MLock gModuleLock;
constinit MLock gGlobalEventLock;
constinit MLock gModuleTimerLock;
constinit std::atomic<MSynchronizer*> gEventLockPointer{&gGlobalEventLock};

} // namespace

MLock& MGetModuleLock() noexcept
{
    return gModuleLock;
}

MLock& MGetModuleTimerLock() noexcept
{
    return gModuleTimerLock;
}

MLock& MGetGlobalEventLock() noexcept
{
    return gGlobalEventLock;
}

MSynchronizer* MGetEventLockPointer() noexcept
{
    return gEventLockPointer.load(std::memory_order_acquire);
}

void MSetEventLockPointer(MSynchronizer* lock) noexcept
{
    gEventLockPointer.store(lock != nullptr ? lock : &gGlobalEventLock, std::memory_order_release);
}
