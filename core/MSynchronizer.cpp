#include "core/MSynchronizer.h"

#include "core/MException.h"

#include <chrono>

bool MRetryEveryMillisecond(int32_t timeout, bool (*tryOnce)(void* context), void* context)
{
    for (int32_t retries = 0;; ++retries) {
        if (tryOnce(context))
            return true;
        if (retries >= timeout)
            return false;
        SleepMilliseconds(1);
    }
}

// ---- MLock --------------------------------------------------------------------

int MLock::Lock(int32_t timeout)
{
    const uint32_t caller = CurrentThreadId();
    if (fOwner.load(std::memory_order_relaxed) == caller) {
        fCount.store(fCount.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        return kAcquired;
    }
    if (timeout == kWaitForever)
        OSSpinLockLock(&fWord);
    else if (timeout == kTryOnce) { // the audio thread's try-locks: one attempt, no retry loop
        if (!OSSpinLockTry(&fWord))
            return kNotAcquired;
    } else if (timeout < 0)
        return kNotAcquired;
    else if (!MRetryEveryMillisecond(
                 timeout, [](void* word) { return OSSpinLockTry(static_cast<OSSpinLock*>(word)); }, &fWord))
        return kNotAcquired;
    fOwner.store(caller, std::memory_order_relaxed);
    fCount.store(1, std::memory_order_relaxed);
    return kAcquired;
}

void MLock::Unlock()
{
    if (fOwner.load(std::memory_order_relaxed) != CurrentThreadId())
        return;
    const int32_t count = fCount.load(std::memory_order_relaxed) - 1;
    fCount.store(count, std::memory_order_relaxed);
    if (count == 0) {
        fOwner.store(0, std::memory_order_relaxed);
        OSSpinLockUnlock(&fWord);
    }
}

// ---- MMutex -------------------------------------------------------------------

MMutex::MMutex()
{
    pthread_mutexattr_t attributes;
    if (pthread_mutexattr_init(&attributes) != 0)
        MThrow("Could not create mutex attributes.");
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    const int result = pthread_mutex_init(&fMutex, &attributes);
    pthread_mutexattr_destroy(&attributes);
    if (result != 0)
        MThrow("Could not create mutex.");
    fCreated = true;
}

MMutex::~MMutex()
{
    if (fCreated)
        pthread_mutex_destroy(&fMutex);
    fCreated = false;
}

int MMutex::Lock(int32_t timeout)
{
    if (!fCreated)
        return kNotAcquired;
    if (timeout == kWaitForever)
        return pthread_mutex_lock(&fMutex) == 0 ? kAcquired : kNotAcquired;
    const bool locked = MRetryEveryMillisecond(
        timeout, [](void* mutex) { return pthread_mutex_trylock(static_cast<pthread_mutex_t*>(mutex)) == 0; },
        &fMutex);
    return locked ? kAcquired : kNotAcquired;
}

void MMutex::Unlock()
{
    if (fCreated)
        pthread_mutex_unlock(&fMutex);
}

// ---- MSemaphore ---------------------------------------------------------------

MSemaphore::MSemaphore(uint32_t maximumCount, uint32_t initialCount)
{
    if (MPCreateSemaphore(maximumCount, initialCount, &fSemaphore) != noErr)
        MThrow("Could not create semaphore.");
}

MSemaphore::~MSemaphore()
{
    MPDeleteSemaphore(fSemaphore);
}

int MSemaphore::Lock(int32_t timeout)
{
    return MPWaitOnSemaphore(fSemaphore, timeout) == noErr ? kAcquired : kNotAcquired;
}

void MSemaphore::Unlock()
{
    MPSignalSemaphore(fSemaphore);
}

// ---- Guards -------------------------------------------------------------------

MSynchronizerGuard::MSynchronizerGuard(MSynchronizer* synchronizer, int32_t timeout)
    : fSynchronizer(synchronizer)
{
    if (fSynchronizer != nullptr && fSynchronizer->Lock(timeout) != MSynchronizer::kAcquired)
        MThrowUntranslated("Could not acquire lock.");
}

MSynchronizerGuard::~MSynchronizerGuard()
{
    if (fSynchronizer != nullptr)
        fSynchronizer->Unlock();
}

// ---- MLockBriefly -----------------------------------------------------------

bool MLockBriefly(MLock& lock, int32_t microseconds) noexcept
{
    if (lock.Lock(MSynchronizer::kTryOnce) == MSynchronizer::kAcquired)
        return true;
    if (microseconds <= 0)
        return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::microseconds(microseconds);
    do {
#if defined(__x86_64__) || defined(__i386__)
        for (int32_t spin = 0; spin < 16; ++spin)
            __builtin_ia32_pause();
#endif
        if (lock.Lock(MSynchronizer::kTryOnce) == MSynchronizer::kAcquired)
            return true;
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}
