#include "core/MException.h"
#include "core/MSynchronizationObject.h"
#include "tests/core/TestActor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <vector>

namespace {

constexpr int32_t kForever = MSynchronizer::kWaitForever;
constexpr int32_t kTryOnce = MSynchronizer::kTryOnce;
constexpr int kAcquired = MSynchronizer::kAcquired;
constexpr int kNotAcquired = MSynchronizer::kNotAcquired;
constexpr int kRead = MERWLock::kRead;
constexpr int kWrite = MERWLock::kWrite;

class ERWLockConcurrency : public testing::Test {
protected:
    int Acquire(TestActor& actor, int mode, int32_t timeout = kTryOnce)
    {
        return actor.Do([=, this] { return lock.Acquire(mode, timeout); });
    }

    void Release(TestActor& actor, int mode)
    {
        actor.Do([=, this] { lock.Release(mode); });
    }

    bool WaitingWriters(int32_t count)
    {
        return EventuallyTrue([&] { return lock.GetWaitingWriters() == count; });
    }

    MERWLock lock;
    TestActor a, b, c;
};

TEST_F(ERWLockConcurrency, WriterWaitsForReadersAndNewReadersWaitBehindIt)
{
    ASSERT_EQ(Acquire(a, kRead), kAcquired);
    auto bWrites = b.Start([&] { return lock.Acquire(kWrite, kForever); });
    ASSERT_TRUE(WaitingWriters(1));
    EXPECT_TRUE(StillWaiting(bWrites));

    // C holds nothing: it may not start reading while B waits to write.
    EXPECT_EQ(Acquire(c, kRead), kNotAcquired);
    auto cReads = c.Start([&] { return lock.Acquire(kRead, kForever); });
    // A holds a read: it may read again.
    EXPECT_EQ(Acquire(a, kRead), kAcquired);
    Release(a, kRead);
    EXPECT_TRUE(StillWaiting(bWrites));
    Release(a, kRead);

    EXPECT_EQ(bWrites.get(), kAcquired);
    EXPECT_EQ(lock.GetWriteHolds(), 1);
    EXPECT_TRUE(StillWaiting(cReads));
    EXPECT_EQ(Acquire(a, kRead), kNotAcquired);
    Release(b, kWrite);
    EXPECT_EQ(cReads.get(), kAcquired);
    Release(c, kRead);
    EXPECT_EQ(lock.GetReadHolds() + lock.GetWriteHolds() + lock.GetWaitingWriters(), 0);
}

TEST_F(ERWLockConcurrency, WriterExcludesEveryoneElse)
{
    ASSERT_EQ(Acquire(a, kWrite), kAcquired);
    EXPECT_EQ(Acquire(b, kRead), kNotAcquired);
    EXPECT_EQ(Acquire(b, kWrite), kNotAcquired);
    // The writer itself may read and write again.
    EXPECT_EQ(Acquire(a, kRead), kAcquired);
    EXPECT_EQ(Acquire(a, kWrite), kAcquired);
    Release(a, kWrite);
    Release(a, kRead);
    EXPECT_EQ(Acquire(b, kRead), kNotAcquired);
    Release(a, kWrite);
    EXPECT_EQ(Acquire(b, kRead), kAcquired);
    EXPECT_EQ(Acquire(c, kRead), kAcquired);
    Release(b, kRead);
    Release(c, kRead);
}

TEST_F(ERWLockConcurrency, TimedOutWriterUndoesItsWaiting)
{
    ASSERT_EQ(Acquire(a, kRead), kAcquired);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Acquire(b, kWrite, 5), kNotAcquired);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(5));
    EXPECT_EQ(lock.GetWaitingWriters(), 0);
    // No writer waits any more, so a new reader comes in.
    EXPECT_EQ(Acquire(c, kRead), kAcquired);
    Release(a, kRead);
    Release(c, kRead);
}

TEST_F(ERWLockConcurrency, GuardThrowsWhenTheWaitTimesOut)
{
    ASSERT_EQ(Acquire(a, kWrite), kAcquired);
    b.Do([&] {
        EXPECT_THROW({ MSynchronizationGuard guard(&lock, kRead, 2); }, MException);
        EXPECT_THROW({ MSynchronizationGuard guard(&lock, kWrite, kTryOnce); }, MException);
    });
    Release(a, kWrite);
    b.Do([&] { MSynchronizationGuard guard(&lock, kWrite, kTryOnce); });
    EXPECT_EQ(lock.GetWriteHolds(), 0);
}

// A release yields only to counted waiters: every way out of a wait must
// take its count back, and a waiter must still get the lock once it is free.
TEST_F(ERWLockConcurrency, WaitersAreCountedUntilTheyLeaveAndGetTheFreedLock)
{
    ASSERT_EQ(Acquire(a, kWrite), kAcquired);
    EXPECT_EQ(Acquire(b, kRead), kNotAcquired); // tried once
    EXPECT_EQ(Acquire(b, kRead, 2), kNotAcquired); // timed out
    EXPECT_EQ(lock.GetWaitingThreads(), 0);

    auto bReads = b.Start([&] { return lock.Acquire(kRead, kForever); });
    auto cWrites = c.Start([&] { return lock.Acquire(kWrite, kForever); });
    ASSERT_TRUE(EventuallyTrue([&] { return lock.GetWaitingThreads() == 2; }));
    Release(a, kWrite);
    // The waiting writer goes first; the reader waits behind it.
    EXPECT_EQ(cWrites.get(), kAcquired);
    EXPECT_TRUE(StillWaiting(bReads));
    EXPECT_EQ(lock.GetWaitingThreads(), 1);
    Release(c, kWrite);
    EXPECT_EQ(bReads.get(), kAcquired);
    Release(b, kRead);
    EXPECT_EQ(lock.GetWaitingThreads(), 0);

    // A second reader asking to write gives up at once and is no waiter after.
    ASSERT_EQ(Acquire(a, kRead), kAcquired);
    ASSERT_EQ(Acquire(b, kRead), kAcquired);
    auto aWrites = a.Start([&] { return lock.Acquire(kWrite, kForever); });
    ASSERT_TRUE(WaitingWriters(1));
    EXPECT_EQ(Acquire(b, kWrite, kForever), kNotAcquired);
    EXPECT_EQ(lock.GetWaitingThreads(), 1);
    Release(b, kRead);
    EXPECT_EQ(aWrites.get(), kAcquired);
    EXPECT_EQ(lock.GetWaitingThreads(), 0);
    Release(a, kWrite);
    Release(a, kRead);
}

TEST_F(ERWLockConcurrency, OnlyReaderGoesOnToWriteAtOnce)
{
    ASSERT_EQ(Acquire(a, kRead), kAcquired);
    EXPECT_EQ(Acquire(a, kWrite), kAcquired);
    EXPECT_EQ(Acquire(b, kRead), kNotAcquired);
    Release(a, kWrite);
    Release(a, kRead);
}

// Two readers that both wait to write would each admit the other's write
// while its own read is held; the later one must give up instead, and no
// writer may run beside another thread's read.
TEST_F(ERWLockConcurrency, SecondReaderAskingToWriteGivesUpAtOnce)
{
    ASSERT_EQ(Acquire(a, kRead), kAcquired);
    ASSERT_EQ(Acquire(b, kRead), kAcquired);
    auto aWrites = a.Start([&] { return lock.Acquire(kWrite, kForever); });
    ASSERT_TRUE(WaitingWriters(1));
    EXPECT_EQ(Acquire(b, kWrite, kForever), kNotAcquired);
    EXPECT_EQ(lock.GetWaitingWriters(), 1);
    EXPECT_TRUE(StillWaiting(aWrites)); // B still reads
    EXPECT_EQ(Acquire(c, kWrite), kNotAcquired);
    Release(b, kRead);
    EXPECT_EQ(aWrites.get(), kAcquired);
    EXPECT_EQ(lock.GetReadHolds(), 1); // A's own
    EXPECT_EQ(Acquire(b, kRead), kNotAcquired);
    Release(a, kWrite);
    Release(a, kRead);
    EXPECT_EQ(lock.GetWaitingWriters(), 0);
}

TEST_F(ERWLockConcurrency, PlainWriterWaitsWhileAReaderWaitsToWrite)
{
    ASSERT_EQ(Acquire(a, kRead), kAcquired);
    ASSERT_EQ(Acquire(b, kRead), kAcquired);
    auto aWrites = a.Start([&] { return lock.Acquire(kWrite, kForever); });
    ASSERT_TRUE(WaitingWriters(1));
    auto cWrites = c.Start([&] { return lock.Acquire(kWrite, kForever); });
    ASSERT_TRUE(WaitingWriters(2));
    Release(b, kRead);
    EXPECT_EQ(aWrites.get(), kAcquired); // A's read still stands: C must not write yet
    EXPECT_TRUE(StillWaiting(cWrites));
    Release(a, kWrite);
    EXPECT_TRUE(StillWaiting(cWrites));
    Release(a, kRead);
    EXPECT_EQ(cWrites.get(), kAcquired);
    Release(c, kWrite);
}

// The writer takes and gives back its further holds without the inner lock.
// Once its last write is gone it is a plain reader again: another reader may
// come in, and then the former writer must wait like any reader that asks to
// write; while it writes again, nobody else reads or writes.
TEST_F(ERWLockConcurrency, WriterThatKeepsAReadIsAPlainReaderAgain)
{
    ASSERT_EQ(Acquire(a, kWrite), kAcquired);
    ASSERT_EQ(Acquire(a, kRead), kAcquired);
    ASSERT_EQ(Acquire(a, kWrite), kAcquired);
    EXPECT_EQ(Acquire(b, kRead), kNotAcquired);
    EXPECT_EQ(Acquire(b, kWrite), kNotAcquired);
    Release(a, kWrite);
    EXPECT_EQ(Acquire(b, kWrite), kNotAcquired); // A still writes once
    Release(a, kWrite);
    EXPECT_EQ(lock.GetWriteHolds(), 0);
    EXPECT_EQ(lock.GetReadHolds(), 1);
    EXPECT_EQ(Acquire(b, kWrite), kNotAcquired); // A's read stands

    // A only reads now, so C may read beside it, and A may not write.
    ASSERT_EQ(Acquire(c, kRead), kAcquired);
    EXPECT_EQ(Acquire(a, kWrite), kNotAcquired);
    auto aWrites = a.Start([&] { return lock.Acquire(kWrite, kForever); });
    ASSERT_TRUE(WaitingWriters(1));
    EXPECT_TRUE(StillWaiting(aWrites));
    Release(c, kRead);
    ASSERT_EQ(aWrites.get(), kAcquired);

    // A writes again, so neither B nor C comes in.
    EXPECT_EQ(Acquire(c, kRead), kNotAcquired);
    EXPECT_EQ(Acquire(b, kWrite), kNotAcquired);
    Release(a, kWrite);
    EXPECT_EQ(Acquire(b, kWrite), kNotAcquired);
    Release(a, kRead);
    EXPECT_EQ(lock.GetReadHolds() + lock.GetWriteHolds() + lock.GetWaitingWriters(), 0);

    // A holds nothing: B writes, and A is turned away in both modes.
    ASSERT_EQ(Acquire(b, kWrite), kAcquired);
    EXPECT_EQ(Acquire(a, kRead), kNotAcquired);
    EXPECT_EQ(Acquire(a, kWrite), kNotAcquired);
    Release(a, kWrite); // not A's to release
    EXPECT_EQ(lock.GetWriteHolds(), 1);
    Release(b, kWrite);
    EXPECT_EQ(lock.GetReadHolds() + lock.GetWriteHolds() + lock.GetWaitingWriters(), 0);
}

// Readers, writers and readers that go on to write, all at once. Each thread
// checks on entry that nobody else is inside in a conflicting mode.
TEST(ERWLockStressConcurrency, WritersNeverOverlapOtherThreadsReaders)
{
    constexpr int threadCount = 6;
    constexpr int rounds = 400;
    MERWLock lock;
    std::atomic<int> readers{0};
    std::atomic<int> writers{0};
    std::atomic<int> violations{0};
    std::atomic<int> writes{0};
    long shared = 0; // written under write access only
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < rounds; ++i) {
                const int role = (t + i) % 3;
                if (role == 0) {
                    MSynchronizationGuard read(&lock, kRead);
                    ++readers;
                    if (writers != 0)
                        ++violations;
                    volatile long seen = shared;
                    (void)seen;
                    --readers;
                } else {
                    const bool upgrade = role == 2;
                    if (upgrade) {
                        if (lock.Acquire(kRead, kForever) != kAcquired) {
                            ++violations;
                            continue;
                        }
                        ++readers;
                    }
                    if (lock.Acquire(kWrite, kForever) == kAcquired) {
                        if (++writers != 1 || readers != (upgrade ? 1 : 0))
                            ++violations;
                        ++shared;
                        ++writes;
                        --writers;
                        lock.Release(kWrite);
                    } else if (!upgrade) {
                        ++violations; // only a second upgrader may be turned away
                    }
                    if (upgrade) {
                        --readers;
                        lock.Release(kRead);
                    }
                }
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(violations, 0);
    EXPECT_EQ(shared, writes.load());
    EXPECT_GT(writes, 0);
    EXPECT_EQ(lock.GetReadHolds() + lock.GetWriteHolds() + lock.GetWaitingWriters(), 0);
}

// The writer takes its further holds without the inner lock. Other threads'
// readers and writers must still never be inside beside it, also after it
// drops its write and keeps a read it took while writing.
TEST(ERWLockReentryConcurrency, WriterReenteringNeverAdmitsOthers)
{
    constexpr int rounds = 300;
    MERWLock lock;
    std::atomic<int> readers{0};
    std::atomic<int> writers{0};
    std::atomic<int> violations{0};
    const auto enterReading = [&] {
        ++readers;
        if (writers != 0)
            ++violations;
        --readers;
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < rounds; ++i) {
                if (lock.Acquire(kWrite, kForever) != kAcquired) {
                    ++violations;
                    continue;
                }
                if (++writers != 1 || readers != 0)
                    ++violations;
                const bool again = lock.Acquire(kRead, kForever) == kAcquired &&
                                   lock.Acquire(kWrite, kForever) == kAcquired;
                if (!again || writers != 1 || readers != 0)
                    ++violations;
                lock.Release(kWrite);
                --writers;
                lock.Release(kWrite); // the read taken while writing stays
                enterReading();
                lock.Release(kRead);
            }
        });
    for (int t = 0; t < 2; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < rounds; ++i) {
                MSynchronizationGuard read(&lock, kRead);
                enterReading();
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(violations, 0);
    EXPECT_EQ(lock.GetReadHolds() + lock.GetWriteHolds() + lock.GetWaitingWriters(), 0);
}

} // namespace
