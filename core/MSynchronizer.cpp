/*
 * Implements the synchronizers whose work does not fit inline in the header. Bounded waits for
 * MLock and MMutex share one polling loop that calls a try function and sleeps a millisecond
 * between failures, while MSemaphore hands its timeout to the system wait. The guard turns a
 * failed Lock into an exception, and MLockBriefly spins on MLock's try path for a few microseconds
 * so that the audio thread never sleeps.
 */
#include "core/MSynchronizer.h"

#include "core/MException.h"

#include <chrono>

// Tries are counted, not timed: a timeout of 3 gives tries at retries 0, 1, 2 and 3 with three
// sleeps between them, so the wall time exceeds 3 ms by the cost of each try.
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

bool MLock::TryWithin(int32_t timeout)
{
    if (timeout == kTryOnce) // the audio thread's try-locks: one attempt, no retry loop
        return OSSpinLockTry(&fWord);
    // Unlike MMutex, a negative timeout here makes no attempt at all.
    if (timeout < 0)
        return false;
    return MRetryEveryMillisecond(
        timeout, [](void* word) { return OSSpinLockTry(static_cast<OSSpinLock*>(word)); }, &fWord);
}

// ---- MMutex -------------------------------------------------------------------

MMutex::MMutex()
{
    pthread_mutexattr_t attributes;
    if (pthread_mutexattr_init(&attributes) != 0)
        MThrow("Could not create mutex attributes.");
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    const int result = pthread_mutex_init(&fMutex, &attributes);
    // The attributes are freed before the result is checked, so a throw does not leak them.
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
    // Any other value, negative ones included, polls trylock; 0 gives exactly one try.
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
    // A throw here ends construction, so the destructor never runs and nothing unheld is unlocked.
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
    // A re-entering holder succeeds on this first try, since MLock::Lock checks the owner before
    // touching the word.
    if (lock.Lock(MSynchronizer::kTryOnce) == MSynchronizer::kAcquired)
        return true;
    if (microseconds <= 0)
        return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::microseconds(microseconds);
    do {
        for (int32_t spin = 0; spin < 16; ++spin)
            OSSpinPause();
        // The clock is read only after a try, so one retry follows the first try even when the
        // deadline has already passed.
        if (lock.Lock(MSynchronizer::kTryOnce) == MSynchronizer::kAcquired)
            return true;
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}
