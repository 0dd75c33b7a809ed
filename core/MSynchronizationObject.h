#pragma once

#include "core/MObject.h"
#include "core/MSynchronizer.h"

#include <atomic>
#include <cstdint>
#include <vector>

// A lock built in software over an inner MLock: Acquire polls the hooks, which
// run with the inner lock held, and gives up the processor between tests.
// Timeouts follow MSynchronizer's convention; bounded waits are measured
// against the monotonic clock.
class MSynchronizationObject : public MObject {
public:
    // Returns MSynchronizer::kAcquired or kNotAcquired.
    int Acquire(int mode, int32_t timeout);
    void Release(int mode);

    // Threads in Acquire's polling way now, for diagnostics and tests.
    int32_t GetWaitingThreads();

protected:
    MSynchronizationObject() = default;

    // Asked first, without the inner lock: true when the calling thread's own
    // holds settle the request at once (already counted, or for a release,
    // done or nothing to do); false sends it the polling way.
    virtual bool AcquireAsHolder(int mode);
    virtual bool ReleaseAsHolder(int mode);

    virtual void BeginWait(int mode);
    virtual bool CanAcquire(int mode) = 0;
    virtual void Acquired(int mode);
    virtual void EndWait(bool acquired, int mode);
    // True when the object is now free of all holds.
    virtual bool Released(int mode);
    // Asked after CanAcquire said no: true ends the wait as a failure at once,
    // for requests that waiting could never grant.
    virtual bool MustGiveUp(int mode);

    // Serialises all bookkeeping; the hooks run with it held.
    MLock& GetInnerLock() { return fInner; }

private:
    MLock fInner;
    // Threads polling in Acquire; changed and read under fInner only. A
    // release gives up the processor only when someone polls.
    int32_t fWaitingThreads = 0;
};

// A read/write lock with per-thread counts: a thread may read and write again
// while it holds, a writer may read, and a reader may go on to write when it
// is the only reader. Writers have precedence over threads that start to
// read. At most 65535 read holds and 32767 write holds per thread. Each
// thread's holds are kept in the lock itself, so a lock takes none of the
// process's thread-local keys (a window has one: a description of many
// menus makes many windows). The thread that writes takes and gives back
// further holds without the inner lock: nobody else holds anything while
// it writes.
class MERWLock : public MSynchronizationObject {
public:
    static constexpr int kRead = 0;
    static constexpr int kWrite = 1;

    MERWLock() = default;

    // Totals of all threads, for diagnostics and tests.
    int32_t GetReadHolds();
    int32_t GetWriteHolds();
    int32_t GetWaitingWriters();

protected:
    bool AcquireAsHolder(int mode) override;
    bool ReleaseAsHolder(int mode) override;
    void BeginWait(int mode) override;
    bool CanAcquire(int mode) override;
    void Acquired(int mode) override;
    void EndWait(bool acquired, int mode) override;
    bool Released(int mode) override;
    bool MustGiveUp(int mode) override;

private:
    struct Holds {
        int32_t read = 0;
        int32_t write = 0;
    };
    struct ThreadHolds {
        uint32_t thread;
        Holds holds;
    };
    // With the inner lock held: the calling thread's holds, and storing
    // them (no entry is kept for a thread that holds nothing).
    Holds GetHolds();
    void SetHolds(const Holds& holds);
    ThreadHolds* FindThreadHolds();
    static void Count(std::atomic<int32_t>& total, int32_t change);

    // Totals of all threads. Changed under the inner lock, or by the writer
    // alone while it writes (nobody else can change them then); atomic so
    // that others may read them meanwhile.
    std::atomic<int32_t> fReadHolds{0};
    std::atomic<int32_t> fWriteHolds{0};
    int32_t fWaitingWriters = 0;
    uint32_t fUpgradingThread = 0; // the one reader that waits to write, 0 when none
    // The thread that holds the write lock, 0 when none. Stored under the
    // inner lock by that thread only, so a thread that reads its own id here
    // writes, and every other thread reads some other value.
    std::atomic<uint32_t> fWriter{0};
    // The writer's own holds while it writes (kept in fThreadHolds
    // otherwise); only the writer touches them.
    Holds fWriterHolds;
    // The holds of every thread that holds the lock, under the inner lock.
    // A thread that waits has room set aside for its entry, so taking the
    // lock never allocates once the wait began; the writer's entry stays
    // while it writes, so its last write hold gives its reads back to it
    // without allocating either.
    std::vector<ThreadHolds> fThreadHolds;
    int32_t fRoomSetAside = 0;
};

// Holds an MSynchronizationObject in a mode for its scope; a null object holds
// nothing. Throws "Could not acquire emulated synchronization object." when
// the object cannot be acquired.
class MSynchronizationGuard {
public:
    MSynchronizationGuard(MSynchronizationObject* object, int mode,
                          int32_t timeout = MSynchronizer::kWaitForever);
    ~MSynchronizationGuard();

    MSynchronizationGuard(const MSynchronizationGuard&) = delete;
    MSynchronizationGuard& operator=(const MSynchronizationGuard&) = delete;

private:
    MSynchronizationObject* fObject;
    int fMode;
};
