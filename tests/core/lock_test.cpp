/*
 * Checks the lock primitives on one thread. It covers the millisecond retry loop behind bounded
 * waits, the guards that turn a failed Lock into an MException, MLock's owner and count
 * bookkeeping, and each synchronizer's timeout rules. It also covers MERWLock's read and write
 * holds with their per-thread limits, and the process-wide locks. RecordingSynchronizer answers
 * Lock with a preset result and records every timeout and unlock, so the guard tests can see
 * exactly what a guard asks for. Tables of cases drive most tests, with SCOPED_TRACE naming the
 * failing one.
 */
#include "core/MException.h"
#include "core/MProcessLocks.h"
#include "core/MSynchronizationObject.h"
#include "core/MSynchronizer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

constexpr int32_t kForever = MSynchronizer::kWaitForever;

// Copies the message one element at a time, narrowing each to char, which is enough for the plain
// ASCII texts compared below.
std::string MessageOf(const MException& exception)
{
    std::string text;
    for (int32_t i = 0; i < exception.GetMessage().GetLength(); ++i)
        text += static_cast<char>(exception.GetMessage()[i]);
    return text;
}

// ---- The bounded wait --------------------------------------------------------------

struct RetryCase {
    const char* name;
    int32_t timeout;
    int succeedOnTry; // 0: every try fails
    // One try plus one per millisecond of a positive timeout; zero or a negative timeout gives a
    // single try.
    int expectedTries;
};

// Timeout 5 gives six failing tries; "last try succeeds" uses timeout 3, whose fourth and final
// try is the one that succeeds.
const RetryCase retryCases[] = {
    {"0: one try", 0, 0, 1},
    {"negative: one try", -1, 0, 1},
    {"most negative: one try", INT32_MIN, 0, 1},
    {"1: two tries", 1, 0, 2},
    {"5: six tries", 5, 0, 6},
    {"first try succeeds", 5, 1, 1},
    {"third try succeeds", 5, 3, 3},
    {"last try succeeds", 3, 4, 4},
};

struct TryCounter {
    int tries = 0;
    int succeedOnTry = 0;
};

TEST(RetryEveryMillisecond, MakesOneTryPlusOnePerMillisecondOfTimeout)
{
    for (const RetryCase& c : retryCases) {
        SCOPED_TRACE(c.name);
        TryCounter counter{0, c.succeedOnTry};
        const auto start = std::chrono::steady_clock::now();
        const bool succeeded = MRetryEveryMillisecond(
            c.timeout,
            [](void* context) {
                auto* tryCounter = static_cast<TryCounter*>(context);
                return ++tryCounter->tries == tryCounter->succeedOnTry;
            },
            &counter);
        EXPECT_EQ(succeeded, c.succeedOnTry != 0);
        EXPECT_EQ(counter.tries, c.expectedTries);
        // A millisecond passes between two tries.
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(c.expectedTries - 1));
    }
}

// ---- The guards ------------------------------------------------------------------------

// Records what the guards ask of it.
class RecordingSynchronizer : public MSynchronizer {
public:
    // Takes nothing: it only records the timeout and returns the preset result.
    int Lock(int32_t timeout) override
    {
        timeouts.push_back(timeout);
        return result;
    }
    // Counts unlocks so a test can tell whether, and how often, a guard released.
    void Unlock() override { ++unlocks; }

    int result = kAcquired;
    std::vector<int32_t> timeouts;
    int unlocks = 0;
};

struct GuardCase {
    int32_t timeout;
    int lockResult;
};

const GuardCase guardCases[] = {
    {MSynchronizer::kTryOnce, MSynchronizer::kAcquired},
    {MSynchronizer::kTryOnce, MSynchronizer::kNotAcquired},
    {kModuleTimerLockTimeout, MSynchronizer::kAcquired},
    {kModuleTimerLockTimeout, MSynchronizer::kNotAcquired},
    {kForever, MSynchronizer::kAcquired},
    {kForever, MSynchronizer::kNotAcquired},
    {-1, MSynchronizer::kNotAcquired},
};

TEST(LockGuard, PassesTheTimeoutAndThrowsWhenNotAcquired)
{
    for (const GuardCase& c : guardCases) {
        SCOPED_TRACE(testing::Message() << "timeout " << c.timeout << ", result " << c.lockResult);
        // Each case runs through both guards: MSynchronizerGuard by pointer and MLockGuard by
        // reference.
        for (bool nullable : {false, true}) {
            RecordingSynchronizer synchronizer;
            synchronizer.result = c.lockResult;
            try {
                if (nullable) {
                    MSynchronizerGuard guard(&synchronizer, c.timeout);
                    // The guard holds until its scope ends, so nothing is unlocked yet.
                    EXPECT_EQ(synchronizer.unlocks, 0);
                } else {
                    MLockGuard guard(synchronizer, c.timeout);
                    EXPECT_EQ(synchronizer.unlocks, 0);
                }
                // Reaching here means the guard did not throw, which is only allowed for
                // kAcquired, and its scope's end unlocked exactly once.
                EXPECT_EQ(c.lockResult, MSynchronizer::kAcquired);
                EXPECT_EQ(synchronizer.unlocks, 1);
            } catch (const MException& exception) {
                EXPECT_NE(c.lockResult, MSynchronizer::kAcquired);
                EXPECT_EQ(MessageOf(exception), "Could not acquire lock.");
                EXPECT_EQ(exception.GetCode(), 0);
                EXPECT_EQ(exception.GetContext().GetLength(), 0);
                EXPECT_EQ(synchronizer.unlocks, 0); // nothing is held after a failure
            }
            // Either way the guard called Lock exactly once, passing its timeout unchanged.
            EXPECT_EQ(synchronizer.timeouts, std::vector<int32_t>{c.timeout});
        }
    }
}

TEST(LockGuard, NullSynchronizerAndNullObjectHoldNothing)
{
    // A null synchronizer or object makes the guard do nothing instead of throwing.
    EXPECT_NO_THROW({ MSynchronizerGuard guard(nullptr, MSynchronizer::kTryOnce); });
    EXPECT_NO_THROW({ MSynchronizationGuard guard(nullptr, MERWLock::kWrite, MSynchronizer::kTryOnce); });
}

// ---- MLock, one thread ---------------------------------------------------------------

TEST(Lock, OwnerReentersWithAnyTimeoutAndCounts)
{
    MLock lock;
    EXPECT_EQ(lock.GetLockCount(), 0);
    EXPECT_EQ(lock.GetOwner(), 0u);
    // -1 and INT32_MIN fail on a free lock but must succeed for the owner; after the first take
    // the loop raises the count to 7.
    const int32_t timeouts[] = {MSynchronizer::kTryOnce, 1, 5, kForever, -1, INT32_MIN};
    ASSERT_EQ(lock.Lock(MSynchronizer::kTryOnce), MSynchronizer::kAcquired);
    int32_t expected = 1;
    for (int32_t timeout : timeouts) {
        EXPECT_EQ(lock.Lock(timeout), MSynchronizer::kAcquired) << timeout;
        EXPECT_EQ(lock.GetLockCount(), ++expected);
        EXPECT_EQ(lock.GetOwner(), CurrentThreadId());
    }
    // Seven unlocks bring the count back to 0 and clear the owner.
    while (expected > 0) {
        lock.Unlock();
        EXPECT_EQ(lock.GetLockCount(), --expected);
    }
    EXPECT_EQ(lock.GetOwner(), 0u);
}

TEST(Lock, NegativeTimeoutFailsOnAFreeLock)
{
    MLock lock;
    EXPECT_EQ(lock.Lock(-1), MSynchronizer::kNotAcquired);
    EXPECT_EQ(lock.GetLockCount(), 0);
    EXPECT_EQ(lock.Lock(MSynchronizer::kTryOnce), MSynchronizer::kAcquired);
    lock.Unlock();
}

TEST(Lock, UnlockingAFreeLockChangesNothing)
{
    MLock lock;
    // Unlocking with no holds leaves the count at 0 rather than going below it, and the later
    // extra unlock does the same.
    lock.Unlock();
    EXPECT_EQ(lock.GetLockCount(), 0);
    ASSERT_EQ(lock.Lock(MSynchronizer::kTryOnce), MSynchronizer::kAcquired);
    EXPECT_EQ(lock.GetLockCount(), 1);
    lock.Unlock();
    lock.Unlock();
    EXPECT_EQ(lock.GetLockCount(), 0);
    EXPECT_EQ(lock.Lock(MSynchronizer::kTryOnce), MSynchronizer::kAcquired);
    lock.Unlock();
}

TEST(Lock, GuardReleasesAtScopeEndAndNestedGuardsCount)
{
    MLock lock;
    {
        MLockGuard outer(lock);
        {
            // The outer guard uses the default timeout; this one re-enters with try-once.
            MLockGuard inner(lock, MSynchronizer::kTryOnce);
            EXPECT_EQ(lock.GetLockCount(), 2);
        }
        EXPECT_EQ(lock.GetLockCount(), 1);
    }
    EXPECT_EQ(lock.GetLockCount(), 0);
    EXPECT_EQ(lock.GetOwner(), 0u);
}

// ---- The other synchronizers, one thread -------------------------------------------------

TEST(Mutex, IsRecursive)
{
    MMutex mutex;
    EXPECT_EQ(mutex.Lock(MSynchronizer::kTryOnce), MSynchronizer::kAcquired);
    // While the same thread holds the mutex, every timeout succeeds, -1 included, and each lock
    // needs its own unlock.
    EXPECT_EQ(mutex.Lock(-1), MSynchronizer::kAcquired);
    EXPECT_EQ(mutex.Lock(kForever), MSynchronizer::kAcquired);
    mutex.Unlock();
    mutex.Unlock();
    mutex.Unlock();
}

TEST(SpinLock, LockIgnoresTheTimeout)
{
    MSpinLock lock;
    for (int32_t timeout : {MSynchronizer::kTryOnce, -1, kForever}) {
        // Even -1, which MLock refuses on a free lock, takes a free spin lock.
        EXPECT_EQ(lock.Lock(timeout), MSynchronizer::kAcquired);
        lock.Unlock();
    }
}

TEST(Semaphore, LockTakesACountAndUnlockGivesItBack)
{
    // Maximum 2, starting count 1. The first take leaves 0, so try-once and a 2 ms wait both fail.
    // Two unlocks raise the count to 2, which allows exactly two takes before the next fails.
    MSemaphore semaphore(2, 1);
    EXPECT_EQ(semaphore.Lock(MSynchronizer::kTryOnce), MSynchronizer::kAcquired);
    EXPECT_EQ(semaphore.Lock(MSynchronizer::kTryOnce), MSynchronizer::kNotAcquired);
    EXPECT_EQ(semaphore.Lock(2), MSynchronizer::kNotAcquired);
    semaphore.Unlock();
    semaphore.Unlock();
    EXPECT_EQ(semaphore.Lock(MSynchronizer::kTryOnce), MSynchronizer::kAcquired);
    EXPECT_EQ(semaphore.Lock(kForever), MSynchronizer::kAcquired);
    EXPECT_EQ(semaphore.Lock(MSynchronizer::kTryOnce), MSynchronizer::kNotAcquired);
}

TEST(Semaphore, UnusableCountsThrow)
{
    // Construction throws when the initial count exceeds the maximum, or when the maximum is 0.
    for (auto [maximum, initial] : {std::pair{1u, 2u}, std::pair{0u, 0u}}) {
        try {
            MSemaphore semaphore(maximum, initial);
            ADD_FAILURE() << "no exception for " << maximum << ", " << initial;
        } catch (const MException& exception) {
            EXPECT_EQ(MessageOf(exception), "Could not create semaphore.");
        }
    }
}

// ---- MERWLock, one thread ------------------------------------------------------------

TEST(ERWLock, HolderReadsAndWritesAgain)
{
    MERWLock lock;
    ASSERT_EQ(lock.Acquire(MERWLock::kRead, MSynchronizer::kTryOnce), MSynchronizer::kAcquired);
    ASSERT_EQ(lock.Acquire(MERWLock::kRead, MSynchronizer::kTryOnce), MSynchronizer::kAcquired);
    // The only reader may go on to write at once.
    ASSERT_EQ(lock.Acquire(MERWLock::kWrite, MSynchronizer::kTryOnce), MSynchronizer::kAcquired);
    ASSERT_EQ(lock.Acquire(MERWLock::kWrite, MSynchronizer::kTryOnce), MSynchronizer::kAcquired);
    ASSERT_EQ(lock.Acquire(MERWLock::kRead, MSynchronizer::kTryOnce), MSynchronizer::kAcquired);
    // Read and write holds are counted apart; no writer waits because only this thread takes part.
    EXPECT_EQ(lock.GetReadHolds(), 3);
    EXPECT_EQ(lock.GetWriteHolds(), 2);
    EXPECT_EQ(lock.GetWaitingWriters(), 0);
    for (int i = 0; i < 3; ++i)
        lock.Release(MERWLock::kRead);
    lock.Release(MERWLock::kWrite);
    lock.Release(MERWLock::kWrite);
    EXPECT_EQ(lock.GetReadHolds(), 0);
    EXPECT_EQ(lock.GetWriteHolds(), 0);
}

TEST(ERWLock, ReleasingWhatIsNotHeldChangesNothing)
{
    MERWLock lock;
    // Releases with no matching hold are ignored, and a write release does not remove a read hold.
    lock.Release(MERWLock::kRead);
    lock.Release(MERWLock::kWrite);
    ASSERT_EQ(lock.Acquire(MERWLock::kRead, MSynchronizer::kTryOnce), MSynchronizer::kAcquired);
    lock.Release(MERWLock::kWrite);
    EXPECT_EQ(lock.GetReadHolds(), 1);
    EXPECT_EQ(lock.GetWriteHolds(), 0);
    lock.Release(MERWLock::kRead);
    EXPECT_EQ(lock.GetReadHolds(), 0);
}

struct HoldLimitCase {
    int mode;
    int limit;
    bool whileWriting; // a writer counts its further holds its own way
};

// Reads stop at 65535 holds per thread, with or without a write held first, and writes stop at
// 32767.
const HoldLimitCase holdLimitCases[] = {
    {MERWLock::kRead, 65535, false},
    {MERWLock::kRead, 65535, true},
    {MERWLock::kWrite, 32767, false},
};

TEST(ERWLock, HoldsBeyondThePerThreadLimitFailInsteadOfWaiting)
{
    for (const HoldLimitCase& c : holdLimitCases) {
        SCOPED_TRACE(testing::Message() << c.mode << (c.whileWriting ? " while writing" : ""));
        MERWLock lock;
        if (c.whileWriting) {
            ASSERT_EQ(lock.Acquire(MERWLock::kWrite, kForever), MSynchronizer::kAcquired);
        }
        for (int i = 0; i < c.limit; ++i)
            ASSERT_EQ(lock.Acquire(c.mode, kForever), MSynchronizer::kAcquired);
        // One more hold fails at once, even with kForever, instead of blocking the thread on
        // itself.
        EXPECT_EQ(lock.Acquire(c.mode, kForever), MSynchronizer::kNotAcquired);
        try {
            // The guard meets the same limit and throws instead of holding.
            MSynchronizationGuard guard(&lock, c.mode);
            ADD_FAILURE() << "the guard took a hold beyond the limit";
        } catch (const MException& exception) {
            EXPECT_EQ(MessageOf(exception), "Could not acquire emulated synchronization object.");
            EXPECT_EQ(exception.GetCode(), 0);
        }
        // The failed attempts leave no writer queued.
        EXPECT_EQ(lock.GetWaitingWriters(), 0);
        if (c.whileWriting) // the reads stay this thread's after its write
            lock.Release(MERWLock::kWrite);
        EXPECT_EQ(lock.GetReadHolds(), c.mode == MERWLock::kRead ? c.limit : 0);
        for (int i = 0; i < c.limit; ++i)
            lock.Release(c.mode);
        // Releasing every counted hold leaves the lock empty.
        EXPECT_EQ(lock.GetReadHolds() + lock.GetWriteHolds(), 0);
    }
}

TEST(ERWLock, GuardHoldsItsModeForItsScope)
{
    MERWLock lock;
    {
        // The writer may also read, and both holds are released when the scope ends.
        MSynchronizationGuard write(&lock, MERWLock::kWrite);
        MSynchronizationGuard read(&lock, MERWLock::kRead);
        EXPECT_EQ(lock.GetWriteHolds(), 1);
        EXPECT_EQ(lock.GetReadHolds(), 1);
    }
    EXPECT_EQ(lock.GetWriteHolds(), 0);
    EXPECT_EQ(lock.GetReadHolds(), 0);
}

// ---- Process-wide locks ------------------------------------------------------------------

TEST(ProcessLocks, EventLockPointerStartsAtTheGlobalEventLockAndCanBeShared)
{
    EXPECT_EQ(MGetEventLockPointer(), &MGetGlobalEventLock());
    MLock loaderLock;
    // Any MLock can take the global event lock's place, and setting nullptr restores the global
    // one, so the test leaves process state as it found it.
    MSetEventLockPointer(&loaderLock);
    EXPECT_EQ(MGetEventLockPointer(), &loaderLock);
    MSetEventLockPointer(nullptr);
    EXPECT_EQ(MGetEventLockPointer(), &MGetGlobalEventLock());
}

TEST(ProcessLocks, AreThreeDistinctFreeLocks)
{
    // The module, global event and module timer locks must be three separate objects, each free at
    // the start.
    MLock* locks[] = {&MGetModuleLock(), &MGetGlobalEventLock(), &MGetModuleTimerLock()};
    EXPECT_NE(locks[0], locks[1]);
    EXPECT_NE(locks[1], locks[2]);
    EXPECT_NE(locks[0], locks[2]);
    for (MLock* lock : locks)
        EXPECT_EQ(lock->GetLockCount(), 0);
    // The module timer's tick re-enters its lock within the 10 ms wait.
    MLockGuard tick(MGetModuleTimerLock(), kModuleTimerLockTimeout);
    // Both nested holds are released when the test ends, leaving the timer lock free for later
    // tests.
    MLockGuard nestedTick(MGetModuleTimerLock(), kModuleTimerLockTimeout);
    EXPECT_EQ(MGetModuleTimerLock().GetLockCount(), 2);
}

} // namespace
