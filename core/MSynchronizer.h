#pragma once

#include "platform/system/System.h"

#include <atomic>
#include <pthread.h>

// A lock with a timeout in milliseconds. Every class here follows the same
// convention: kTryOnce (0) asks for one attempt, kWaitForever (0x7fffffff) waits
// without limit, other values bound the wait as each class says. Lock returns
// kAcquired (0) or kNotAcquired (1).
class MSynchronizer {
public:
    static constexpr int32_t kTryOnce = 0;
    static constexpr int32_t kWaitForever = 0x7fffffff;
    static constexpr int kAcquired = 0;
    static constexpr int kNotAcquired = 1;

    virtual int Lock(int32_t timeout) = 0;
    virtual void Unlock() = 0;

    MSynchronizer(const MSynchronizer&) = delete;
    MSynchronizer& operator=(const MSynchronizer&) = delete;

protected:
    constexpr MSynchronizer() = default;
    // Synchronizers are members or statics of their owners, never deleted
    // through this base.
    ~MSynchronizer() = default;
};

// The bounded wait of MLock and MMutex: one try, then one more after each
// millisecond until `timeout` retries have failed (a timeout of 0 or less
// makes one try). Returns whether a try succeeded.
bool MRetryEveryMillisecond(int32_t timeout, bool (*tryOnce)(void* context), void* context);

// A plain spin lock; the timeout is ignored, Lock spins until the lock is
// free. Not re-entrant: the holder locking again waits for ever.
class MSpinLock final : public MSynchronizer {
public:
    constexpr MSpinLock() = default;

    int Lock(int32_t /*timeout*/) override
    {
        OSSpinLockLock(&fWord);
        return kAcquired;
    }

    void Unlock() override { OSSpinLockUnlock(&fWord); }

private:
    OSSpinLock fWord = OS_SPINLOCK_INIT;
};

// A spin lock that its holder may take again: it is free after as many
// Unlocks as Locks. A negative timeout fails without trying (unless the
// caller already holds the lock); bounded waits retry every millisecond.
// Uncontended, Lock is one atomic exchange and Unlock one store; re-entry is a
// compare and an increment.
class MLock final : public MSynchronizer {
public:
    // Constant: process-wide locks need no start-up code and no destruction order.
    constexpr MLock() = default;

    // Both are inline: the event lock is taken through them twice for every
    // posted and processed call.
    int Lock(int32_t timeout) override
    {
        const uint32_t caller = CurrentThreadId();
        if (fOwner.load(std::memory_order_relaxed) == caller) {
            fCount.store(fCount.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
            return kAcquired;
        }
        if (timeout == kWaitForever)
            OSSpinLockLock(&fWord);
        else if (!TryWithin(timeout))
            return kNotAcquired;
        fOwner.store(caller, std::memory_order_relaxed);
        fCount.store(1, std::memory_order_relaxed);
        return kAcquired;
    }
    // Only the holding thread may unlock; a call by any other thread, or on a
    // free lock, changes nothing.
    void Unlock() override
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

    // How often the holder has locked (0 when free) and its thread id (0 when free).
    int32_t GetLockCount() const { return fCount.load(std::memory_order_relaxed); }
    uint32_t GetOwner() const { return fOwner.load(std::memory_order_relaxed); }

private:
    // A bounded wait (or one try) for a lock held by another thread.
    bool TryWithin(int32_t timeout);

    OSSpinLock fWord = OS_SPINLOCK_INIT; // the lock proper
    // Written only by the thread that holds fWord. Another thread reading the
    // owner can never see its own id there, so the re-entry test needs no lock.
    std::atomic<uint32_t> fOwner{0};
    std::atomic<int32_t> fCount{0};
};

// A recursive system mutex. Throws "Could not create mutex attributes." or
// "Could not create mutex." when the system refuses one.
class MMutex final : public MSynchronizer {
public:
    MMutex();
    ~MMutex();

    int Lock(int32_t timeout) override;
    void Unlock() override;

private:
    pthread_mutex_t fMutex;
    bool fCreated = false;
};

// A counting semaphore: Lock takes one count (waiting up to the timeout),
// Unlock gives one back. Throws "Could not create semaphore." when the counts
// are unusable (initial above maximum, maximum 0) or the system refuses one.
class MSemaphore final : public MSynchronizer {
public:
    MSemaphore(uint32_t maximumCount, uint32_t initialCount);
    ~MSemaphore();

    int Lock(int32_t timeout) override;
    void Unlock() override;

private:
    MPSemaphoreID fSemaphore = nullptr;
};

// Holds a synchronizer for its scope; a null synchronizer holds nothing.
// Throws "Could not acquire lock." when the timeout passes.
class MSynchronizerGuard {
public:
    explicit MSynchronizerGuard(MSynchronizer* synchronizer, int32_t timeout = MSynchronizer::kWaitForever);
    ~MSynchronizerGuard();

    MSynchronizerGuard(const MSynchronizerGuard&) = delete;
    MSynchronizerGuard& operator=(const MSynchronizerGuard&) = delete;

    // Whether this guard holds `synchronizer` (what guarded values ask for).
    bool Holds(const MSynchronizer& synchronizer) const noexcept { return fSynchronizer == &synchronizer; }

private:
    MSynchronizer* fSynchronizer;
};

// The same guard over a synchronizer that always exists.
class MLockGuard : public MSynchronizerGuard {
public:
    explicit MLockGuard(MSynchronizer& synchronizer, int32_t timeout = MSynchronizer::kWaitForever)
        : MSynchronizerGuard(&synchronizer, timeout)
    {
    }
};

// Tries `lock` for at most `microseconds`, spinning without yielding or
// sleeping: the audio thread's way into a lock that other threads keep only
// for a few operations. A thread that holds it already takes it again at once.
bool MLockBriefly(MLock& lock, int32_t microseconds) noexcept;

// Tries a synchronizer for its scope without throwing: the lock's return
// code is read instead of a guard's exception, so the audio thread's busy
// path allocates nothing. Releases only what it took.
class MHeldLock {
public:
    // How long the audio thread tries a lock before it goes on without it.
    struct MBrief {
        int32_t microseconds = 5;
    };

    MHeldLock(MSynchronizer& lock, int32_t timeout) noexcept
        : fLock(lock), fHeld(lock.Lock(timeout) == MSynchronizer::kAcquired)
    {
    }
    MHeldLock(MLock& lock, MBrief brief) noexcept : fLock(lock), fHeld(MLockBriefly(lock, brief.microseconds)) {}
    ~MHeldLock()
    {
        if (fHeld)
            fLock.Unlock();
    }
    MHeldLock(const MHeldLock&) = delete;
    MHeldLock& operator=(const MHeldLock&) = delete;
    bool IsHeld() const noexcept { return fHeld; }

private:
    MSynchronizer& fLock;
    bool fHeld;
};
