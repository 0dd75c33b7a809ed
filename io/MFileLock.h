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
    // Waits the default timeout (GetDefaultTimeout).
    explicit MFileLock(const MString& path);
    // Waits up to timeout milliseconds (0: one try). A lock that cannot be
    // had throws MException naming the lock file and why: a lock file that
    // cannot be made says "File \"{0}\" could not be created. Make sure
    // there is no write-protected file already existing." and, on the next
    // line, the system's reason ("Read-only file system"); a lock that
    // another holder keeps past the wait says "Could not acquire lock." and
    // how long it waited for whom.
    MFileLock(const MString& path, int32_t timeout);
    ~MFileLock();
    MFileLock(const MFileLock&) = delete;
    MFileLock& operator=(const MFileLock&) = delete;

    // Whether another process holds the lock of the file now. A lock this
    // process holds is not another's; never throws.
    static bool IsHeldElsewhere(const MString& path) noexcept;

    // The wait of a lock made without a timeout of its own: kDefaultTimeout,
    // unless a test shortens it, so that a lock held elsewhere is refused
    // without its ten seconds. Any thread.
    static void SetDefaultTimeout(int32_t milliseconds) noexcept;
    static int32_t GetDefaultTimeout() noexcept;

private:
    std::string fLockPath;
    int fDescriptor = -1;
};
