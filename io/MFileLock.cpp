#include "io/MFileLock.h"

#include "core/MException.h"
#include "io/MFilePlatform.h"

#include <cerrno>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// Empty for a path the platform cannot take.
std::string LockPathOf(const MString& path)
{
    std::string native;
    return MFilePlatform::ToUTF8(path, native) ? native + ".lock" : std::string();
}

// The lock files this process holds, and how often: two descriptions of one
// file exclude each other within a process too, so a probe cannot tell this
// process's hold from another's.
std::mutex gHeldLock;
std::map<std::string, int> gHeld; // guarded by gHeldLock

}  // namespace

MFileLock::MFileLock(const MString& path, int32_t timeout) : fLockPath(LockPathOf(path))
{
    fDescriptor = fLockPath.empty() ? -1 : ::open(fLockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fDescriptor < 0)
        MThrow("Could not acquire lock.");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout);
    while (::flock(fDescriptor, LOCK_EX | LOCK_NB) != 0) {
        if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() >= deadline) {
            ::close(fDescriptor);
            MThrow("Could not acquire lock.");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::lock_guard<std::mutex> guard(gHeldLock);
    ++gHeld[fLockPath];
}

MFileLock::~MFileLock()
{
    {
        std::lock_guard<std::mutex> guard(gHeldLock);
        const auto held = gHeld.find(fLockPath);
        if (held != gHeld.end() && --held->second == 0)
            gHeld.erase(held);
    }
    ::flock(fDescriptor, LOCK_UN);
    ::close(fDescriptor);
}

bool MFileLock::IsHeldElsewhere(const MString& path) noexcept
{
    try {
        const std::string lockPath = LockPathOf(path);
        {
            std::lock_guard<std::mutex> guard(gHeldLock);
            if (gHeld.count(lockPath) != 0)
                return false;
        }
        // No lock file: nobody ever locked it. A shared try takes nothing
        // from anyone for longer than the look.
        const int descriptor = lockPath.empty() ? -1 : ::open(lockPath.c_str(), O_RDONLY | O_CLOEXEC);
        if (descriptor < 0)
            return false;
        const bool held = ::flock(descriptor, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        ::flock(descriptor, LOCK_UN);
        ::close(descriptor);
        return held;
    } catch (...) {
        return false;
    }
}
