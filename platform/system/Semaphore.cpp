/*
 * Counting semaphores built from a mutex and a condition variable. The count lives under the
 * mutex: waits take one, signals add one up to the maximum.
 */
#include "platform/system/System.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>

struct OpaqueMPSemaphoreID {
    std::mutex mutex;
    std::condition_variable signalled;
    MPSemaphoreCount count;
    MPSemaphoreCount maximum;
};

OSStatus MPCreateSemaphore(MPSemaphoreCount maximumValue, MPSemaphoreCount initialValue, MPSemaphoreID* semaphore)
{
    if (semaphore == nullptr || maximumValue == 0 || initialValue > maximumValue)
        return paramErr;
    *semaphore = new (std::nothrow) OpaqueMPSemaphoreID{{}, {}, initialValue, maximumValue};
    return *semaphore != nullptr ? noErr : kMPInsufficientResourcesErr;
}

OSStatus MPDeleteSemaphore(MPSemaphoreID semaphore)
{
    if (semaphore == nullptr)
        return paramErr;
    delete semaphore;
    return noErr;
}

OSStatus MPWaitOnSemaphore(MPSemaphoreID semaphore, Duration timeout)
{
    if (semaphore == nullptr)
        return paramErr;
    std::unique_lock<std::mutex> lock(semaphore->mutex);
    const auto available = [semaphore] { return semaphore->count > 0; };
    // A timeout of zero or less waits in neither branch, so the availability check below is a
    // single try.
    if (timeout == kDurationForever)
        semaphore->signalled.wait(lock, available);
    else if (timeout > 0) {
        // The timeout counts milliseconds, so 250 waits until 250 ms from now.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout);
        semaphore->signalled.wait_until(lock, deadline, available);
    }
    // This check also catches a deadline passing with no count, because the predicate wait returns
    // either way.
    if (!available())
        return kMPTimeoutErr;
    --semaphore->count;
    return noErr;
}

OSStatus MPSignalSemaphore(MPSemaphoreID semaphore)
{
    if (semaphore == nullptr)
        return paramErr;
    {
        std::lock_guard<std::mutex> lock(semaphore->mutex);
        // At the maximum, the count stays as it is and no waiter is woken.
        if (semaphore->count >= semaphore->maximum)
            return kMPInsufficientResourcesErr;
        ++semaphore->count;
    }
    // The notify comes after the lock is dropped, so the woken waiter need not block on the mutex
    // again.
    semaphore->signalled.notify_one();
    return noErr;
}
