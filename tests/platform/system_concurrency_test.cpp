/*
 * Checks the threading calls of the system layer under several threads at once: thread ids,
 * one-time initialisation, the spin lock, atomic increment and compare-and-swap, and semaphores.
 * RunThreads starts count threads on the same body, passing each its index, and joins them all
 * before returning. Each test therefore checks shared results only after every thread has ended.
 */
#include "platform/system/System.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <barrier>
#include <latch>
#include <thread>
#include <vector>

namespace {

constexpr int threadCount = 8;

void RunThreads(int count, const std::function<void(int)>& body)
{
    std::vector<std::thread> threads;
    for (int i = 0; i < count; ++i)
        threads.emplace_back(body, i);
    for (std::thread& thread : threads)
        thread.join();
}

TEST(ThreadIdConcurrency, LiveThreadsHaveDistinctNonZeroIds)
{
    // There is one slot per worker plus a last one for the main thread, so the main thread's id is
    // compared too.
    std::vector<uint32_t> ids(threadCount + 1);
    ids[threadCount] = CurrentThreadId();
    std::barrier allAlive(threadCount);
    RunThreads(threadCount, [&](int index) {
        ids[index] = CurrentThreadId();
        allAlive.arrive_and_wait(); // every id is taken while all threads live
        EXPECT_EQ(CurrentThreadId(), ids[index]);
    });
    std::sort(ids.begin(), ids.end());
    // After sorting, a zero id would come first; adjacent_find finding no equal neighbours proves
    // all nine ids differ.
    EXPECT_NE(ids.front(), 0u);
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
}

struct OnceState {
    int calls = 0;
    int value = 0; // written by the initialiser without atomics
};

TEST(OnceConcurrency, SeveralThreadsInitialiseOnceAndSeeTheResult)
{
    // Static so the predicate starts zero-initialised.
    static dispatch_once_t predicate;
    OnceState state;
    // The latch lines up all threads so they reach dispatch_once_f together rather than one after
    // another.
    std::latch start(threadCount);
    std::vector<int> seen(threadCount);
    RunThreads(threadCount, [&](int index) {
        start.arrive_and_wait();
        dispatch_once_f(&predicate, &state, [](void* context) {
            auto* onceState = static_cast<OnceState*>(context);
            ++onceState->calls;
            SleepMilliseconds(1); // keeps the others waiting inside the call
            onceState->value = 42;
        });
        // This read takes no lock. Every thread sees 42 only if dispatch_once_f makes late callers
        // wait until the initialiser has returned and its write is visible.
        seen[index] = state.value;
    });
    EXPECT_EQ(state.calls, 1);
    EXPECT_EQ(seen, std::vector<int>(threadCount, 42));
}

TEST(SpinLockConcurrency, GuardsAPlainCounter)
{
    constexpr int rounds = 20000;
    OSSpinLock lock = OS_SPINLOCK_INIT;
    int counter = 0;
    // Eight threads each run 20000 rounds; any increment lost to a race leaves the total below
    // 160000.
    RunThreads(threadCount, [&](int) {
        for (int i = 0; i < rounds; ++i) {
            OSSpinLockLock(&lock);
            ++counter;
            OSSpinLockUnlock(&lock);
        }
    });
    EXPECT_EQ(counter, threadCount * rounds);
}

TEST(AtomicConcurrency, IncrementsAreNotLost)
{
    constexpr int rounds = 20000;
    int32_t counter = 0;
    RunThreads(threadCount, [&](int index) {
        for (int i = 0; i < rounds; ++i) {
            // Even threads use the atomic increment and odd threads a load-then-compare-and-swap
            // loop, so both kinds must work on the same word. A failed swap means another thread
            // changed the word, and the loop retries with a fresh load.
            if (index % 2 == 0)
                OSAtomicIncrement32Barrier(&counter);
            else
                while (true) {
                    const int32_t seen = __atomic_load_n(&counter, __ATOMIC_RELAXED);
                    if (OSAtomicCompareAndSwap32Barrier(seen, seen + 1, &counter))
                        break;
                }
        }
    });
    EXPECT_EQ(counter, threadCount * rounds);
}

TEST(SemaphoreConcurrency, EverySignalWakesOneWaiter)
{
    constexpr int perThread = 500;
    MPSemaphoreID semaphore = nullptr;
    ASSERT_EQ(MPCreateSemaphore(0x7fffffff, 0, &semaphore), noErr);
    int32_t received = 0;
    RunThreads(threadCount, [&](int index) {
        for (int i = 0; i < perThread; ++i) {
            // Even threads signal and odd threads wait, 500 times each, so 2000 signals meet 2000
            // waits. The received count must equal the signals, and afterwards the semaphore must
            // be empty.
            if (index % 2 == 0)
                EXPECT_EQ(MPSignalSemaphore(semaphore), noErr);
            else if (MPWaitOnSemaphore(semaphore, kDurationForever) == noErr)
                OSAtomicIncrement32Barrier(&received);
        }
    });
    EXPECT_EQ(received, threadCount / 2 * perThread);
    EXPECT_EQ(MPWaitOnSemaphore(semaphore, kDurationImmediate), kMPTimeoutErr);
    EXPECT_EQ(MPDeleteSemaphore(semaphore), noErr);
}

TEST(SemaphoreConcurrency, BoundedWaitReturnsWhenSignalled)
{
    MPSemaphoreID semaphore = nullptr;
    ASSERT_EQ(MPCreateSemaphore(1, 0, &semaphore), noErr);
    // The signaller sleeps first, so the main thread is likely already blocked in the bounded wait
    // when the signal arrives.
    std::thread signaller([&] {
        SleepMilliseconds(1);
        MPSignalSemaphore(semaphore);
    });
    EXPECT_EQ(MPWaitOnSemaphore(semaphore, 60000), noErr);
    signaller.join();
    EXPECT_EQ(MPDeleteSemaphore(semaphore), noErr);
}

} // namespace
