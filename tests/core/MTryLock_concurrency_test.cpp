/*
 * Checks the MTryLock guard. It locks its owner's lock with the given timeout, reports through
 * IsLocked whether it got the lock, and unlocks at scope end only if it did. An owner that is null
 * or has no lock gives a guard that holds nothing. LockedObject puts a real re-entrant MLock
 * behind the guard, so tests can probe it from other threads. ScriptedLock records each Lock and
 * Unlock call, returns a chosen result or throws, and so shows what the guard passes and how it
 * treats failures.
 */
#include "core/MTryLock.h"

#include <gtest/gtest.h>

#include <latch>
#include <stdexcept>
#include <thread>

#include "core/MSynchronizer.h"

namespace {

// An object with its own lock, as the plug-in object has.
struct LockedObject : MLockable {
    // Registers the member lock so a guard reaches it through MLockable.
    LockedObject() { SetLockPointer(&lock); }
    MLock lock;
};

struct UnlockedObject : MLockable {};

// Records what the guard asks of a lock and answers as told.
struct ScriptedLock final : MSynchronizer {
    // Counts the call and keeps its timeout before throwing or answering, so the test sees the
    // call even when it fails.
    int Lock(int32_t timeout) override
    {
        ++locks;
        lastTimeout = timeout;
        if (throws)
            throw std::runtime_error("lock failed");
        return result;
    }
    void Unlock() override { ++unlocks; }

    int result = kAcquired;
    bool throws = false;
    int locks = 0;
    int unlocks = 0;
    // Starts at -2, which differs from every tested timeout, so a match proves the guard passed
    // its timeout through.
    int32_t lastTimeout = -2;
};

struct ScriptedObject : MLockable {
    ScriptedObject() { SetLockPointer(&lock); }
    ScriptedLock lock;
};

// Tries the lock from another thread, once.
bool OtherThreadCanLock(MLock& lock)
{
    bool acquired = false;
    std::thread other([&] {
        // Tries once so a busy lock answers at once instead of blocking the test; on success it
        // unlocks again and leaves the hold count unchanged.
        acquired = lock.Lock(MSynchronizer::kTryOnce) == MSynchronizer::kAcquired;
        if (acquired)
            lock.Unlock();
    });
    // Joining before reading acquired makes the other thread's write visible.
    other.join();
    return acquired;
}

TEST(MTryLock, WithoutALockHoldsNothing)
{
    UnlockedObject object;
    {
        MTryLock guard(&object, MSynchronizer::kWaitForever);
        EXPECT_FALSE(guard.IsLocked());
    }
    MTryLock noOwner(nullptr, MSynchronizer::kWaitForever);
    EXPECT_FALSE(noOwner.IsLocked());
}

TEST(MTryLock, TakesAFreeLockAndReleasesItAtTheEndOfTheScope)
{
    LockedObject object;
    {
        MTryLock guard(&object, MSynchronizer::kWaitForever);
        EXPECT_TRUE(guard.IsLocked());
        EXPECT_EQ(object.lock.GetLockCount(), 1);
        EXPECT_FALSE(OtherThreadCanLock(object.lock));
        // The holder may enter again (the object's lock is re-entrant).
        MTryLock nested(&object, MSynchronizer::kTryOnce);
        EXPECT_TRUE(nested.IsLocked());
        EXPECT_EQ(object.lock.GetLockCount(), 2);
    }
    // Both guards unlocked at scope end, nested first, bringing the count from 2 to 0.
    EXPECT_EQ(object.lock.GetLockCount(), 0);
    EXPECT_TRUE(OtherThreadCanLock(object.lock));
}

TEST(MTryLock, BusyLockIsNotHeldAndNotReleased)
{
    LockedObject object;
    std::latch held(1);
    std::latch done(1);
    // The holder keeps the lock until done is counted down; waiting on held makes every guard
    // attempt below start while the lock is taken.
    std::thread holder([&] {
        object.lock.Lock(MSynchronizer::kWaitForever);
        held.count_down();
        done.wait();
        object.lock.Unlock();
    });
    held.wait();
    // Each of these timeouts must end without the lock while the holder thread keeps it.
    for (int32_t timeout : {MSynchronizer::kTryOnce, 3, -1}) {
        SCOPED_TRACE(timeout);
        {
            MTryLock guard(&object, timeout);
            EXPECT_FALSE(guard.IsLocked());
        }
        // The guard that got nothing must not have unlocked the other
        // thread's hold.
        EXPECT_EQ(object.lock.GetLockCount(), 1);
        EXPECT_FALSE(OtherThreadCanLock(object.lock));
    }
    done.count_down();
    holder.join();
    // Once the holder has unlocked and been joined, a single try succeeds.
    MTryLock guard(&object, MSynchronizer::kTryOnce);
    EXPECT_TRUE(guard.IsLocked());
}

TEST(MTryLock, WaitsForALockThatIsReleased)
{
    LockedObject object;
    std::latch held(1);
    // The main thread locks first, so the waiter's guard blocks until the Unlock below.
    object.lock.Lock(MSynchronizer::kWaitForever);
    std::thread waiter([&] {
        held.count_down();
        MTryLock guard(&object, MSynchronizer::kWaitForever);
        EXPECT_TRUE(guard.IsLocked());
    });
    held.wait();
    object.lock.Unlock();
    waiter.join();
    // The waiter's guard unlocked when its scope ended on that thread.
    EXPECT_EQ(object.lock.GetLockCount(), 0);
}

TEST(MTryLock, PassesTheTimeoutAndNeverThrows)
{
    struct Case {
        int result;
        bool throws;
        int32_t timeout;
        bool locked;
    };
    const Case cases[] = {
        {MSynchronizer::kAcquired, false, 0x7fffffff, true},
        {MSynchronizer::kAcquired, false, 0, true},
        {MSynchronizer::kNotAcquired, false, 10, false},
        {7, false, 10, false},  // any result but 0 means not acquired
        {MSynchronizer::kAcquired, true, 5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.timeout);
        ScriptedObject object;
        object.lock.result = c.result;
        object.lock.throws = c.throws;
        {
            MTryLock guard(&object, c.timeout);
            EXPECT_EQ(guard.IsLocked(), c.locked);
        }
        // Each guard calls Lock exactly once; it calls Unlock only when it got the lock, so a
        // thrown or non-zero result leaves no unlock.
        EXPECT_EQ(object.lock.locks, 1);
        EXPECT_EQ(object.lock.lastTimeout, c.timeout);
        EXPECT_EQ(object.lock.unlocks, c.locked ? 1 : 0);
    }
}

}  // namespace
