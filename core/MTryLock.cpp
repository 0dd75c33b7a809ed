// Runs on the audio thread: takes the lock only within the caller's timeout and lets nothing escape.
#include "core/MTryLock.h"

#include "core/MSynchronizer.h"

MTryLock::MTryLock(const MLockable* owner, int32_t timeout) noexcept : fLock(nullptr)
{
    MSynchronizer* lock = owner ? owner->GetLockPointer() : nullptr;
    if (!lock)
        return;
    // A lock that cannot be had is simply not held; whatever the lock reports
    // stays here.
    try {
        if (lock->Lock(timeout) == 0)
            fLock = lock;
    } catch (...) {
    }
}

MTryLock::~MTryLock()
{
    if (fLock)
        fLock->Unlock();
}
