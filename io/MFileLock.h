#pragma once
// An exclusive lock on "<file>.lock" beside a file, held for one
// read-change-write of it, between threads and processes alike (presets
// libraries, configuration files). The lock file itself is left in place.

#include "core/MString.h"

#include <cstdint>
#include <string>

class MFileLock {
public:
    static constexpr int32_t kDefaultTimeout = 10000;
    // Waits up to timeout milliseconds (0: one try), then throws "Could not
    // acquire lock.".
    explicit MFileLock(const MString& path, int32_t timeout = kDefaultTimeout);
    ~MFileLock();
    MFileLock(const MFileLock&) = delete;
    MFileLock& operator=(const MFileLock&) = delete;

    // Whether another process holds the lock of the file now. A lock this
    // process holds is not another's; never throws.
    static bool IsHeldElsewhere(const MString& path) noexcept;

private:
    std::string fLockPath;
    int fDescriptor = -1;
};
