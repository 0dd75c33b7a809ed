/*
 * Runs the synchronizers with real threads. A TestActor holds or waits on a lock on its own thread
 * while the test thread checks what guards and locks return, throw, and how long they wait. The
 * first tests run each entry of kinds through each entry of heldCases. Single cases then pin down
 * MLock's ownership, MSpinLock's ignoring of try-once and MHeldLock's brief try. Stress runs six
 * threads through 3000 lock rounds each per synchronizer.
 */
#include "core/MException.h"
#include "core/MSynchronizer.h"
#include "tests/core/TestActor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr int32_t kLockForever = MSynchronizer::kWaitForever;
constexpr int kThreads = 6;

// The synchronizers that honour the timeout rule, each made fresh for a case.
struct Kind {
    const char* name;
    std::unique_ptr<MSynchronizer, void (*)(MSynchronizer*)> (*make)();
};

template <typename Synchronizer, typename... Arguments>
std::unique_ptr<MSynchronizer, void (*)(MSynchronizer*)> Make(Arguments... arguments)
{
    // The deleter casts back to the concrete type before deleting, so destruction goes through the
    // type that was created rather than the base pointer the table hands out.
    return {new Synchronizer(arguments...), [](MSynchronizer* s) { delete static_cast<Synchronizer*>(s); }};
}

const Kind kinds[] = {
    {"MLock", [] { return Make<MLock>(); }},
    {"MMutex", [] { return Make<MMutex>(); }},
    {"MSemaphore", [] { return Make<MSemaphore>(1u, 1u); }},
};

struct HeldCase {
    int32_t timeout;
    std::chrono::milliseconds minimumWait; // a bounded wait retries for about its timeout
};

// For timeout 5 a failing guard must spend at least 5 ms; kTryOnce and -1 may give up at once.
const HeldCase heldCases[] = {
    {MSynchronizer::kTryOnce, std::chrono::milliseconds(0)},
    {-1, std::chrono::milliseconds(0)},
    {1, std::chrono::milliseconds(1)},
    {5, std::chrono::milliseconds(5)},
};

TEST(LockGuardConcurrency, EveryTimeoutOnALockHeldElsewhereThrowsAfterItsWait)
{
    for (const Kind& kind : kinds) {
        for (const HeldCase& c : heldCases) {
            SCOPED_TRACE(testing::Message() << kind.name << ", timeout " << c.timeout);
            auto synchronizer = kind.make();
            TestActor holder;
            // The holder takes the lock first, so every guard below meets a lock held by another
            // thread.
            ASSERT_EQ(holder.Do([&] { return synchronizer->Lock(kLockForever); }), MSynchronizer::kAcquired);
            const auto start = std::chrono::steady_clock::now();
            // The throw comes from the guard's constructor, so a failed guard leaves nothing to
            // unlock.
            EXPECT_THROW({ MLockGuard guard(*synchronizer, c.timeout); }, MException);
            EXPECT_GE(std::chrono::steady_clock::now() - start, c.minimumWait);
            holder.Do([&] { synchronizer->Unlock(); });
            // Released, the same guard succeeds, and leaves the lock free again.
            { MLockGuard guard(*synchronizer, c.timeout < 0 ? 0 : c.timeout); }
            // The holder's try-once proves the guard's destructor released the lock.
            EXPECT_EQ(holder.Do([&] { return synchronizer->Lock(MSynchronizer::kTryOnce); }),
                      MSynchronizer::kAcquired);
            holder.Do([&] { synchronizer->Unlock(); });
        }
    }
}

TEST(LockGuardConcurrency, WaitsForeverUntilTheHolderReleases)
{
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        auto synchronizer = kind.make();
        TestActor holder;
        TestActor waiter;
        ASSERT_EQ(holder.Do([&] { return synchronizer->Lock(kLockForever); }), MSynchronizer::kAcquired);
        auto waiting = waiter.Start([&] { MLockGuard guard(*synchronizer, kLockForever); });
        EXPECT_TRUE(StillWaiting(waiting));
        holder.Do([&] { synchronizer->Unlock(); });
        // get rethrows anything the waiting guard threw, so it passes only if the guard took the
        // lock once the holder let go.
        EXPECT_NO_THROW(waiting.get());
    }
}

TEST(LockConcurrency, OwnerReentersWhileOthersAreTurnedAway)
{
    MLock lock;
    TestActor owner;
    ASSERT_EQ(owner.Do([&] { return lock.Lock(MSynchronizer::kTryOnce); }), MSynchronizer::kAcquired);
    ASSERT_EQ(owner.Do([&] { return lock.Lock(MSynchronizer::kTryOnce); }), MSynchronizer::kAcquired);
    EXPECT_EQ(lock.GetLockCount(), 2);
    EXPECT_EQ(lock.GetOwner(), owner.Do([] { return CurrentThreadId(); }));

    // Try-once, -1 and a 5 ms wait all fail from a thread that is not the owner.
    EXPECT_EQ(lock.Lock(MSynchronizer::kTryOnce), MSynchronizer::kNotAcquired);
    EXPECT_EQ(lock.Lock(-1), MSynchronizer::kNotAcquired);
    EXPECT_EQ(lock.Lock(5), MSynchronizer::kNotAcquired);
    // Another thread's unlock does not release the owner's holds.
    lock.Unlock();
    EXPECT_EQ(lock.GetLockCount(), 2);

    // After the first owner unlock one hold remains, so the lock is still taken; only the second
    // frees it.
    owner.Do([&] { lock.Unlock(); });
    EXPECT_EQ(lock.Lock(MSynchronizer::kTryOnce), MSynchronizer::kNotAcquired);
    owner.Do([&] { lock.Unlock(); });
    EXPECT_EQ(lock.Lock(MSynchronizer::kTryOnce), MSynchronizer::kAcquired);
    EXPECT_EQ(lock.GetOwner(), CurrentThreadId());
    lock.Unlock();
}

TEST(LockConcurrency, BoundedWaitSucceedsWhenReleasedInTime)
{
    MLock lock;
    TestActor holder;
    ASSERT_EQ(holder.Do([&] { return lock.Lock(kLockForever); }), MSynchronizer::kAcquired);
    // The holder releases after about 2 ms, far inside the 60 s wait, so Lock must acquire rather
    // than time out.
    auto release = holder.Start([&] {
        SleepMilliseconds(2);
        lock.Unlock();
    });
    EXPECT_EQ(lock.Lock(60000), MSynchronizer::kAcquired);
    release.get();
    lock.Unlock();
}

TEST(SpinLockConcurrency, TryOnceStillWaitsForAHeldLock)
{
    MSpinLock lock;
    std::atomic<bool> returned{false};
    TestActor holder;
    TestActor waiter;
    holder.Do([&] { lock.Lock(kLockForever); });
    auto waiting = waiter.Start([&] {
        // Even with kTryOnce this call must block until the holder unlocks, since MSpinLock
        // ignores the timeout.
        lock.Lock(MSynchronizer::kTryOnce);
        returned = true;
        lock.Unlock();
    });
    EXPECT_TRUE(StillWaiting(waiting));
    EXPECT_FALSE(returned);
    holder.Do([&] { lock.Unlock(); });
    waiting.get();
    EXPECT_TRUE(returned);
}

// Each thread increments a plain counter under the synchronizer; lost updates
// or a race (under ThreadSanitizer) show a broken lock.
template <typename Synchronizer>
void Stress(Synchronizer& synchronizer, int32_t timeout, bool reenter)
{
    constexpr int rounds = 3000;
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < rounds; ++i) {
                // Try-once and bounded waits can fail under contention, so the thread retries
                // until it holds the lock.
                while (synchronizer.Lock(timeout) != MSynchronizer::kAcquired) {
                }
                if (reenter) {
                    // The thread already owns the lock, so this try-once guard must succeed by
                    // re-entering; a failure throws inside the thread.
                    MLockGuard again(synchronizer, MSynchronizer::kTryOnce);
                    ++counter;
                } else {
                    ++counter;
                }
                synchronizer.Unlock();
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    // Six threads of 3000 rounds give 18000 when no update is lost.
    EXPECT_EQ(counter, long{kThreads} * rounds);
}

TEST(LockConcurrency, StressWaitingForever)
{
    MLock lock;
    Stress(lock, kLockForever, true);
    EXPECT_EQ(lock.GetLockCount(), 0);
}

TEST(LockConcurrency, StressTryingOnce)
{
    MLock lock;
    Stress(lock, MSynchronizer::kTryOnce, true);
}

TEST(LockConcurrency, StressWithBoundedWaits)
{
    MLock lock;
    Stress(lock, 1, false);
}

TEST(MutexConcurrency, Stress)
{
    MMutex mutex;
    Stress(mutex, kLockForever, true);
}

TEST(SpinLockConcurrency, Stress)
{
    MSpinLock lock;
    Stress(lock, MSynchronizer::kTryOnce, false);
}

TEST(SemaphoreConcurrency, StressAsABinaryLock)
{
    MSemaphore semaphore(1, 1);
    // No re-entry here, since a second take of a one-count semaphore fails.
    Stress(semaphore, kLockForever, false);
}

// The audio thread's hold on a lock: it takes a free one, re-enters its
// own, and gives up on one kept elsewhere at once instead of waiting.
TEST(LockConcurrency, ABriefTryTakesAFreeLockAndGivesUpOnAKeptOne)
{
    MLock lock;
    {
        MHeldLock free(lock, MHeldLock::MBrief{});
        EXPECT_TRUE(free.IsHeld());
        // The second brief hold re-enters the first; both release at the scope's end, bringing the
        // count back to 0.
        MHeldLock again(lock, MHeldLock::MBrief{});
        EXPECT_TRUE(again.IsHeld());
    }
    EXPECT_EQ(lock.GetLockCount(), 0);
    std::atomic<bool> kept{false}, release{false};
    std::thread keeper([&] {
        MLockGuard guard(lock);
        kept.store(true);
        while (!release.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    // Waiting for kept makes sure the keeper already holds the lock, so the brief try meets a kept
    // lock instead of racing the keeper.
    while (!kept.load())
        std::this_thread::yield();
    const auto start = std::chrono::steady_clock::now();
    {
        MHeldLock brief(lock, MHeldLock::MBrief{});
        EXPECT_FALSE(brief.IsHeld());
    }
    // Far above the few microseconds it tries, far below the keeper's hold.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
    release.store(true);
    keeper.join();
    MHeldLock after(lock, MHeldLock::MBrief{});
    EXPECT_TRUE(after.IsHeld());
}

} // namespace
