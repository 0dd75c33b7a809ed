#pragma once

#include <cstdint>

class MSynchronizer;

// The part of an object that MTryLock reads: the lock that serialises access
// to the object, or null when it has none. The plug-in object points it at
// its own lock when it is constructed.
class MLockable {
public:
    MSynchronizer* GetLockPointer() const noexcept { return fLockPointer; }
    void SetLockPointer(MSynchronizer* lock) noexcept { fLockPointer = lock; }

protected:
    MLockable() noexcept = default;
    explicit MLockable(MSynchronizer* lock) noexcept : fLockPointer(lock) {}
    ~MLockable() = default;

private:
    MSynchronizer* fLockPointer = nullptr;
};

// Scoped guard over an object's optional lock that never throws: it tries the
// lock within the timeout (0 one try, 0x7fffffff no limit) and holds it only
// when that succeeded. Callers go on either way; an object without a lock, or
// no object, gives an empty guard.
class MTryLock {
public:
    MTryLock(const MLockable* owner, int32_t timeout) noexcept;
    ~MTryLock();
    MTryLock(const MTryLock&) = delete;
    MTryLock& operator=(const MTryLock&) = delete;

    // True while the guard holds the owner's lock.
    bool IsLocked() const noexcept { return fLock != nullptr; }

private:
    MSynchronizer* fLock;
};
