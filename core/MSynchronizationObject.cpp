#include "core/MSynchronizationObject.h"

#include "core/MException.h"

#include <cstdint>

// ---- MSynchronizationObject ----------------------------------------------------

int MSynchronizationObject::Acquire(int mode, int32_t timeout)
{
    if (AcquireAsHolder(mode))
        return MSynchronizer::kAcquired;
    // The clock is read only once the first try failed: an uncontended
    // acquisition (every control operation takes its window's lock) stays
    // free of system calls.
    double start = -1;
    bool waiting = false;
    for (;;) {
        {
            MLockGuard inner(fInner);
            if (!waiting) {
                BeginWait(mode);
                ++fWaitingThreads;
                waiting = true;
            }
            if (CanAcquire(mode)) {
                Acquired(mode);
                --fWaitingThreads;
                EndWait(true, mode);
                return MSynchronizer::kAcquired;
            }
            if (MustGiveUp(mode))
                break;
        }
        // Milliseconds as whole numbers, so a timeout of 0 tests exactly once.
        if (timeout != MSynchronizer::kWaitForever) {
            const double now = MonotonicTimeGetCurrent();
            if (start < 0)
                start = now;
            if (static_cast<int64_t>((now - start) * 1000) >= timeout)
                break;
        }
        YieldToAnyThread();
    }
    MLockGuard inner(fInner);
    --fWaitingThreads;
    EndWait(false, mode);
    return MSynchronizer::kNotAcquired;
}

void MSynchronizationObject::Release(int mode)
{
    if (ReleaseAsHolder(mode))
        return;
    bool yield;
    {
        MLockGuard inner(fInner);
        yield = Released(mode) && fWaitingThreads > 0;
    }
    // Polling waiters get their chance at once; with none, the system call
    // would only slow every uncontended hold (each control's paint takes one).
    if (yield)
        YieldToAnyThread();
}

int32_t MSynchronizationObject::GetWaitingThreads()
{
    MLockGuard inner(fInner);
    return fWaitingThreads;
}

bool MSynchronizationObject::AcquireAsHolder(int)
{
    return false;
}

bool MSynchronizationObject::ReleaseAsHolder(int)
{
    return false;
}

void MSynchronizationObject::BeginWait(int) {}

void MSynchronizationObject::Acquired(int) {}

void MSynchronizationObject::EndWait(bool, int) {}

bool MSynchronizationObject::Released(int)
{
    return false;
}

bool MSynchronizationObject::MustGiveUp(int)
{
    return false;
}

// ---- MERWLock ---------------------------------------------------------------------

namespace {

constexpr int32_t kMaximumReadHolds = 0xffff;
constexpr int32_t kMaximumWriteHolds = 0x7fff;

} // namespace

void MERWLock::Count(std::atomic<int32_t>& total, int32_t change)
{
    // Never two changes at once (see the totals), so no read-modify-write.
    total.store(total.load(std::memory_order_relaxed) + change, std::memory_order_relaxed);
}

MERWLock::ThreadHolds* MERWLock::FindThreadHolds()
{
    const uint32_t thread = CurrentThreadId();
    for (ThreadHolds& entry : fThreadHolds)
        if (entry.thread == thread)
            return &entry;
    return nullptr;
}

MERWLock::Holds MERWLock::GetHolds()
{
    if (fWriter.load(std::memory_order_relaxed) == CurrentThreadId())
        return fWriterHolds;
    const ThreadHolds* entry = FindThreadHolds();
    return entry ? entry->holds : Holds{};
}

void MERWLock::SetHolds(const Holds& holds)
{
    ThreadHolds* entry = FindThreadHolds();
    const bool writer = fWriter.load(std::memory_order_relaxed) == CurrentThreadId();
    if (writer)
        fWriterHolds = holds;
    if (writer || holds.read > 0 || holds.write > 0) {
        // Within the room the wait set aside (a writer gets here from a wait).
        if (!entry)
            entry = &fThreadHolds.emplace_back(ThreadHolds{CurrentThreadId(), {}});
        if (!writer)
            entry->holds = holds;
        return;
    }
    if (entry) {
        *entry = fThreadHolds.back();
        fThreadHolds.pop_back();
    }
}

bool MERWLock::AcquireAsHolder(int mode)
{
    if (fWriter.load(std::memory_order_relaxed) != CurrentThreadId())
        return false;
    // At a limit, the polling way turns the request down.
    if (mode == kRead) {
        if (fWriterHolds.read >= kMaximumReadHolds)
            return false;
        ++fWriterHolds.read;
        Count(fReadHolds, 1);
    } else {
        if (fWriterHolds.write >= kMaximumWriteHolds)
            return false;
        ++fWriterHolds.write;
        Count(fWriteHolds, 1);
    }
    return true;
}

bool MERWLock::ReleaseAsHolder(int mode)
{
    if (fWriter.load(std::memory_order_relaxed) != CurrentThreadId())
        return false;
    if (mode == kRead) {
        if (fWriterHolds.read > 0) { // otherwise there is nothing to release
            --fWriterHolds.read;
            Count(fReadHolds, -1);
        }
        return true;
    }
    // The last write hold lets the others in: that takes the inner lock.
    if (fWriterHolds.write <= 1)
        return false;
    --fWriterHolds.write;
    Count(fWriteHolds, -1);
    return true;
}

void MERWLock::BeginWait(int mode)
{
    // Room for this thread's entry, made before anything is counted, so
    // that a failure leaves the lock as it was.
    fThreadHolds.reserve(fThreadHolds.size() + size_t(fRoomSetAside) + 1);
    ++fRoomSetAside;
    if (mode == kRead)
        return;
    ++fWaitingWriters;
    const Holds my = GetHolds();
    if (my.read > 0 && my.write == 0 && fUpgradingThread == 0)
        fUpgradingThread = CurrentThreadId();
}

bool MERWLock::CanAcquire(int mode)
{
    const Holds my = GetHolds();
    if (mode == kRead) {
        if (my.read >= kMaximumReadHolds)
            return false;
        if (my.write > 0 || my.read > 0) // a holder may always read again, even while writers wait
            return true;
        return fWriteHolds.load(std::memory_order_relaxed) == 0 && fWaitingWriters == 0;
    }
    if (my.write > 0)
        return my.write < kMaximumWriteHolds;
    // Every read hold must be this thread's own: a writer never runs beside
    // another thread's reader.
    return fWriteHolds.load(std::memory_order_relaxed) == 0 && fReadHolds.load(std::memory_order_relaxed) == my.read;
}

bool MERWLock::MustGiveUp(int mode)
{
    const Holds my = GetHolds();
    if (mode == kRead)
        return my.read >= kMaximumReadHolds;
    if (my.write > 0)
        return my.write >= kMaximumWriteHolds;
    // A second reader that waits to write while the first one does: each would
    // wait for the other's read holds for ever, so the later one gives up.
    return my.read > 0 && fUpgradingThread != CurrentThreadId();
}

void MERWLock::Acquired(int mode)
{
    Holds my = GetHolds();
    if (mode == kRead) {
        Count(fReadHolds, 1);
        ++my.read;
    } else {
        Count(fWriteHolds, 1);
        if (++my.write == 1) // this thread's holds move beside the lock
            fWriter.store(CurrentThreadId(), std::memory_order_relaxed);
    }
    SetHolds(my);
}

void MERWLock::EndWait(bool, int mode)
{
    --fRoomSetAside;
    if (mode == kRead)
        return;
    --fWaitingWriters;
    if (fUpgradingThread == CurrentThreadId())
        fUpgradingThread = 0;
}

bool MERWLock::Released(int mode)
{
    Holds my = GetHolds();
    int32_t& mine = mode == kRead ? my.read : my.write;
    if (mine == 0)
        return false; // not held by this thread: nothing to release
    --mine;
    Count(mode == kRead ? fReadHolds : fWriteHolds, -1);
    if (mode != kRead && my.write == 0) // the remaining reads go back to the thread's entry
        fWriter.store(0, std::memory_order_relaxed);
    SetHolds(my);
    return fReadHolds.load(std::memory_order_relaxed) == 0 && fWriteHolds.load(std::memory_order_relaxed) == 0;
}

int32_t MERWLock::GetReadHolds()
{
    MLockGuard inner(GetInnerLock());
    return fReadHolds.load(std::memory_order_relaxed);
}

int32_t MERWLock::GetWriteHolds()
{
    MLockGuard inner(GetInnerLock());
    return fWriteHolds.load(std::memory_order_relaxed);
}

int32_t MERWLock::GetWaitingWriters()
{
    MLockGuard inner(GetInnerLock());
    return fWaitingWriters;
}

// ---- MSynchronizationGuard ------------------------------------------------------

MSynchronizationGuard::MSynchronizationGuard(MSynchronizationObject* object, int mode, int32_t timeout)
    : fObject(object)
    , fMode(mode)
{
    if (fObject != nullptr && fObject->Acquire(fMode, timeout) != MSynchronizer::kAcquired)
        MThrowUntranslated("Could not acquire emulated synchronization object.");
}

MSynchronizationGuard::~MSynchronizationGuard()
{
    if (fObject != nullptr)
        fObject->Release(fMode);
}
