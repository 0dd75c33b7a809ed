#include "io/MFileLock.h"

#include "core/MException.h"
#include "core/MStringFormatter.h"
#include "core/MTranslate.h"
#include "io/MFilePlatform.h"

#include <algorithm>
#include <atomic>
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

std::atomic<int32_t> gDefaultTimeout{MFileLock::kDefaultTimeout};

bool IsHeldHere(const std::string& lockPath)
{
    std::lock_guard<std::mutex> guard(gHeldLock);
    return gHeld.count(lockPath) != 0;
}

// Whole seconds as they are, a part of one with the digits it needs.
MString SecondsText(int32_t milliseconds)
{
    MString text = MString::FromInteger(milliseconds / 1000);
    if (int32_t fraction = milliseconds % 1000; fraction != 0) {
        int32_t digits = 3;
        for (; fraction % 10 == 0; fraction /= 10)
            --digits;
        text += ".";
        text += MString::FromInteger(fraction, 10, digits, u'0');
    }
    return text;
}

// The lock file, as the user's path names it.
[[noreturn]] void ThrowNotMade(const MString& lock, int error)
{
    MThrowUntranslated(MFilePlatform::OpenFailureMessage(lock, true) + "\n" + MFilePlatform::SystemErrorText(error),
                       MException::kStreamSetup);
}

[[noreturn]] void ThrowNotAcquired(const MString& why)
{
    MThrowUntranslated(MTranslateMessage(MString("Could not acquire lock.")) + "\n" + why);
}

}  // namespace

MFileLock::MFileLock(const MString& path) : MFileLock(path, GetDefaultTimeout()) {}

MFileLock::MFileLock(const MString& path, int32_t timeout) : fLockPath(LockPathOf(path))
{
    const MString lock = path + MString(".lock");
    if (fLockPath.empty())
        ThrowNotMade(lock, EINVAL);
    fDescriptor = ::open(fLockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fDescriptor < 0)
        ThrowNotMade(lock, errno);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout);
    while (::flock(fDescriptor, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        const bool held = error == EWOULDBLOCK || error == EINTR;
        if (held && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        ::close(fDescriptor);
        if (!held)
            ThrowNotAcquired(MStringFormatter::Format(MTranslateMessage(MString("\"{0}\" could not be locked.")), lock) +
                             "\n" + MFilePlatform::SystemErrorText(error));
        // A holder in this process is one of its own changes, not a hung
        // program elsewhere.
        const char* const pattern =
            IsHeldHere(fLockPath)
                ? "Timed out after {0} s waiting for another change in this process that holds \"{1}\"."
                : "Timed out after {0} s waiting for another process that holds \"{1}\".";
        ThrowNotAcquired(MStringFormatter::Format(MTranslateMessage(MString(pattern)),
                                                  SecondsText(std::max(timeout, int32_t(0))), lock));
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

void MFileLock::SetDefaultTimeout(int32_t milliseconds) noexcept { gDefaultTimeout.store(milliseconds); }

int32_t MFileLock::GetDefaultTimeout() noexcept { return gDefaultTimeout.load(); }
