/*
 * Single-threaded checks of the system layer cover the spin lock states and atomic operations
 * returning the new value. They also cover the wall and monotonic clocks, sleeping, thread ids,
 * semaphore waits and argument checks, and dispatch_once_f retrying after a throw. Semaphore tests
 * read a semaphore's count by draining it with immediate waits through ExpectCount.
 */
#include "platform/system/System.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <stdexcept>
#include <thread>

namespace {

// Elapsed time on the steady clock, in seconds as a double.
double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST(SpinLock, TryFailsWhileHeldAndSucceedsAfterUnlock)
{
    OSSpinLock lock = OS_SPINLOCK_INIT;
    // Try takes a free lock and fails on a held one; unlocking leaves the word at zero, its free
    // value.
    EXPECT_TRUE(OSSpinLockTry(&lock));
    EXPECT_FALSE(OSSpinLockTry(&lock));
    OSSpinLockUnlock(&lock);
    EXPECT_EQ(lock, 0);
    OSSpinLockLock(&lock);
    EXPECT_FALSE(OSSpinLockTry(&lock));
    OSSpinLockUnlock(&lock);
    EXPECT_TRUE(OSSpinLockTry(&lock));
}

// A word taken while the process had one thread (where that takes no bus
// lock) is held for a thread created after, and its release is seen too.
TEST(SpinLock, WordTakenBeforeASecondThreadIsHeldForIt)
{
    OSSpinLock lock = OS_SPINLOCK_INIT;
    ASSERT_TRUE(OSSpinLockTry(&lock));
    bool taken = true;
    // Each attempt runs on a fresh thread that is joined before taken is read, so the thread's
    // write is visible here.
    std::thread([&] { taken = OSSpinLockTry(&lock); }).join();
    EXPECT_FALSE(taken);
    OSSpinLockUnlock(&lock);
    std::thread([&] { taken = OSSpinLockTry(&lock); }).join();
    EXPECT_TRUE(taken);
    // The lock taken by the second thread stays held after that thread has ended.
    EXPECT_FALSE(OSSpinLockTry(&lock));
}

TEST(Atomic, OperationsReturnTheNewValue)
{
    int32_t value = 5;
    EXPECT_EQ(OSAtomicAdd32Barrier(10, &value), 15);
    EXPECT_EQ(OSAtomicIncrement32Barrier(&value), 16);
    EXPECT_EQ(OSAtomicDecrement32Barrier(&value), 15);
    // A compare-and-swap with the wrong expected value fails and leaves the value unchanged.
    EXPECT_FALSE(OSAtomicCompareAndSwap32Barrier(14, 0, &value));
    EXPECT_EQ(value, 15);
    EXPECT_TRUE(OSAtomicCompareAndSwap32Barrier(15, -3, &value));
    EXPECT_EQ(value, -3);
}

TEST(Clock, WallClockCountsFrom2001)
{
    // time() is the C library's own count since 1970.
    const double expected = static_cast<double>(std::time(nullptr)) - 978307200.0;
    // The two clocks are read at different moments, so two seconds of difference are allowed.
    EXPECT_NEAR(CFAbsoluteTimeGetCurrent(), expected, 2.0);
}

TEST(Clock, MonotonicClockCoversASleep)
{
    const CFTimeInterval before = MonotonicTimeGetCurrent();
    SleepMilliseconds(2);
    const CFTimeInterval after = MonotonicTimeGetCurrent();
    // The monotonic clock counts in seconds, so a 2 ms sleep must add at least 0.002.
    EXPECT_GE(after - before, 0.002);
}

TEST(Sleep, ZeroAndNegativeReturnAtOnce)
{
    const auto start = std::chrono::steady_clock::now();
    SleepMilliseconds(0);
    SleepMilliseconds(-5);
    // Half a second is a loose bound for two calls that must not block.
    EXPECT_LT(SecondsSince(start), 0.5);
}

TEST(ThreadId, IsNonZeroAndStable)
{
    const uint32_t id = CurrentThreadId();
    EXPECT_NE(id, 0u);
    EXPECT_EQ(CurrentThreadId(), id);
}

// Takes the semaphore's whole count, which must be the given one.
void ExpectCount(MPSemaphoreID semaphore, MPSemaphoreCount count)
{
    // Each immediate wait takes one count. The final wait must then time out, so a count higher
    // than the given one also fails.
    for (MPSemaphoreCount i = 0; i < count; ++i)
        EXPECT_EQ(MPWaitOnSemaphore(semaphore, kDurationImmediate), noErr);
    EXPECT_EQ(MPWaitOnSemaphore(semaphore, kDurationImmediate), kMPTimeoutErr);
}

struct SemaphoreWaitCase {
    const char* name;
    MPSemaphoreCount initialCount;
    Duration timeout;
    OSStatus expected;
    double minimumSeconds; // a timed-out wait lasts at least its timeout
};

// The 1 and 4 timeouts pair with minimums of 0.001 and 0.004 seconds, so timeouts are in
// milliseconds. On an empty semaphore, kDurationImmediate and a negative timeout both try once and
// time out at once.
const SemaphoreWaitCase semaphoreWaitCases[] = {
    {"count, immediate", 1, kDurationImmediate, noErr, 0},
    {"count, bounded", 1, 5, noErr, 0},
    {"count, forever", 2, kDurationForever, noErr, 0},
    {"empty, immediate", 0, kDurationImmediate, kMPTimeoutErr, 0},
    {"empty, negative tries once", 0, -1, kMPTimeoutErr, 0},
    {"empty, 1 ms", 0, 1, kMPTimeoutErr, 0.001},
    {"empty, 4 ms", 0, 4, kMPTimeoutErr, 0.004},
};

TEST(Semaphore, WaitHonoursTheTimeout)
{
    for (const SemaphoreWaitCase& c : semaphoreWaitCases) {
        SCOPED_TRACE(c.name);
        MPSemaphoreID semaphore = nullptr;
        ASSERT_EQ(MPCreateSemaphore(10, c.initialCount, &semaphore), noErr);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(MPWaitOnSemaphore(semaphore, c.timeout), c.expected);
        const double elapsed = SecondsSince(start);
        EXPECT_GE(elapsed, c.minimumSeconds);
        EXPECT_LT(elapsed, 1.0);
        // A successful wait consumed exactly one count.
        ExpectCount(semaphore, c.expected == noErr ? c.initialCount - 1 : c.initialCount);
        EXPECT_EQ(MPDeleteSemaphore(semaphore), noErr);
    }
}

TEST(Semaphore, SignalStopsAtTheMaximum)
{
    MPSemaphoreID semaphore = nullptr;
    ASSERT_EQ(MPCreateSemaphore(2, 1, &semaphore), noErr);
    EXPECT_EQ(MPSignalSemaphore(semaphore), noErr);
    // With a maximum of 2 and a count of 1, the first signal reaches 2 and the second is refused,
    // leaving the count at 2.
    EXPECT_EQ(MPSignalSemaphore(semaphore), kMPInsufficientResourcesErr);
    ExpectCount(semaphore, 2);
    EXPECT_EQ(MPDeleteSemaphore(semaphore), noErr);
}

TEST(Semaphore, BadArgumentsAreRefused)
{
    MPSemaphoreID semaphore = nullptr;
    // An initial count above the maximum, a zero maximum and a null out pointer are each refused,
    // and the out pointer is not written.
    EXPECT_EQ(MPCreateSemaphore(1, 2, &semaphore), paramErr);
    EXPECT_EQ(MPCreateSemaphore(0, 0, &semaphore), paramErr);
    EXPECT_EQ(MPCreateSemaphore(1, 0, nullptr), paramErr);
    EXPECT_EQ(semaphore, nullptr);
    EXPECT_EQ(MPWaitOnSemaphore(nullptr, kDurationForever), paramErr);
    EXPECT_EQ(MPSignalSemaphore(nullptr), paramErr);
    EXPECT_EQ(MPDeleteSemaphore(nullptr), paramErr);
}

TEST(Once, RunsOnceAndRetriesAfterAThrow)
{
    // Static so the predicate starts zero-initialised.
    static dispatch_once_t predicate;
    int calls = 0;
    const auto throwing = [](void* context) {
        ++*static_cast<int*>(context);
        throw std::runtime_error("first attempt fails");
    };
    const auto counting = [](void* context) { ++*static_cast<int*>(context); };
    // The throwing initialiser counts one call and leaves the predicate unset, so the next call
    // runs counting; the third call runs nothing, which gives two calls.
    EXPECT_THROW(dispatch_once_f(&predicate, &calls, throwing), std::runtime_error);
    dispatch_once_f(&predicate, &calls, counting);
    dispatch_once_f(&predicate, &calls, counting);
    EXPECT_EQ(calls, 2);
}

} // namespace
