#pragma once

#include "core/MObject.h"
#include "core/MSynchronizer.h"

// A lock built in software over an inner MLock: Acquire polls the hooks, which
// run with the inner lock held, and gives up the processor between tests.
// Timeouts follow MSynchronizer's convention; bounded waits are measured
// against the monotonic clock.
class MSynchronizationObject : public MObject {
public:
    // Returns MSynchronizer::kAcquired or kNotAcquired.
    int Acquire(int mode, int32_t timeout);
    void Release(int mode);

protected:
    MSynchronizationObject() = default;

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
};

// A read/write lock with per-thread counts: a thread may read and write again
// while it holds, a writer may read, and a reader may go on to write when it
// is the only reader. Writers have precedence over threads that start to
// read. At most 65535 read holds and 32767 write holds per thread. Throws
// "Could not create thread local storage." when the system has no key left.
class MERWLock : public MSynchronizationObject {
public:
    static constexpr int kRead = 0;
    static constexpr int kWrite = 1;

    MERWLock();
    ~MERWLock() override;

    // Totals of all threads, for diagnostics and tests.
    int32_t GetReadHolds();
    int32_t GetWriteHolds();
    int32_t GetWaitingWriters();

protected:
    void BeginWait(int mode) override;
    bool CanAcquire(int mode) override;
    void Acquired(int mode) override;
    void EndWait(bool acquired, int mode) override;
    bool Released(int mode) override;
    bool MustGiveUp(int mode) override;

private:
    struct Holds;
    Holds GetHolds() const;
    void SetHolds(const Holds& holds);

    int32_t fReadHolds = 0;
    int32_t fWriteHolds = 0;
    int32_t fWaitingWriters = 0;
    uint32_t fUpgradingThread = 0; // the one reader that waits to write, 0 when none
    pthread_key_t fKey;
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
