#include "core/MSynchronizationObject.h"

#include "core/MException.h"

#include <cstdint>

// ---- MSynchronizationObject ----------------------------------------------------

int MSynchronizationObject::Acquire(int mode, int32_t timeout)
{
    {
        MLockGuard inner(fInner);
        BeginWait(mode);
    }
    // The clock is read only once the first try failed: an uncontended
    // acquisition (every control operation takes its window's lock) stays
    // free of system calls.
    double start = -1;
    for (;;) {
        {
            MLockGuard inner(fInner);
            if (CanAcquire(mode)) {
                Acquired(mode);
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
    EndWait(false, mode);
    return MSynchronizer::kNotAcquired;
}

void MSynchronizationObject::Release(int mode)
{
    bool free;
    {
        MLockGuard inner(fInner);
        free = Released(mode);
    }
    if (free)
        YieldToAnyThread(); // polling waiters get their chance at once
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

// This thread's holds, kept in the thread-local key as (write << 16) | read.
struct MERWLock::Holds {
    int32_t read;
    int32_t write;
};

MERWLock::MERWLock()
{
    if (pthread_key_create(&fKey, nullptr) != 0)
        MThrow("Could not create thread local storage.");
}

MERWLock::~MERWLock()
{
    pthread_setspecific(fKey, nullptr); // a later lock may get the same key
    pthread_key_delete(fKey);
}

MERWLock::Holds MERWLock::GetHolds() const
{
    const auto value = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pthread_getspecific(fKey)));
    return {static_cast<int32_t>(value & 0xffff), static_cast<int32_t>(value >> 16)};
}

void MERWLock::SetHolds(const Holds& holds)
{
    const uint32_t value = (static_cast<uint32_t>(holds.write) << 16) | static_cast<uint32_t>(holds.read);
    pthread_setspecific(fKey, reinterpret_cast<void*>(static_cast<uintptr_t>(value)));
}

void MERWLock::BeginWait(int mode)
{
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
        return fWriteHolds == 0 && fWaitingWriters == 0;
    }
    if (my.write > 0)
        return my.write < kMaximumWriteHolds;
    // Every read hold must be this thread's own: a writer never runs beside
    // another thread's reader.
    return fWriteHolds == 0 && fReadHolds == my.read;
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
        ++fReadHolds;
        ++my.read;
    } else {
        ++fWriteHolds;
        ++my.write;
    }
    SetHolds(my);
}

void MERWLock::EndWait(bool, int mode)
{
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
    --(mode == kRead ? fReadHolds : fWriteHolds);
    SetHolds(my);
    return fReadHolds == 0 && fWriteHolds == 0;
}

int32_t MERWLock::GetReadHolds()
{
    MLockGuard inner(GetInnerLock());
    return fReadHolds;
}

int32_t MERWLock::GetWriteHolds()
{
    MLockGuard inner(GetInnerLock());
    return fWriteHolds;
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
