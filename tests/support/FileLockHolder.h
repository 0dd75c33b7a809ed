#pragma once
// Another process that holds a file's lock ("<file>.lock", as
// io/MFileLock.h takes it) from construction until the object ends, as a
// hung program would: a child that takes the lock, says so and waits to be
// ended.

#include <string>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

class FileLockHolder {
public:
    explicit FileLockHolder(const std::string& path)
    {
        const std::string lockPath = path + ".lock";
        int told[2];
        if (::pipe(told) != 0)
            return;
        fChild = ::fork();
        if (fChild == 0) {
            // Only system calls here: the child of a process with threads.
            ::close(told[0]);
            const int lock = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
            const char held = lock >= 0 && ::flock(lock, LOCK_EX) == 0 ? 'y' : 'n';
            if (::write(told[1], &held, 1) != 1)
                _exit(2);
            for (;;)
                ::pause();
        }
        ::close(told[1]);
        char held = 'n';
        fHeld = fChild > 0 && ::read(told[0], &held, 1) == 1 && held == 'y';
        ::close(told[0]);
    }
    ~FileLockHolder()
    {
        if (fChild <= 0)
            return;
        ::kill(fChild, SIGKILL);
        int status = 0;
        ::waitpid(fChild, &status, 0);
    }
    FileLockHolder(const FileLockHolder&) = delete;
    FileLockHolder& operator=(const FileLockHolder&) = delete;

    // Whether the child holds the lock.
    bool IsHeld() const { return fHeld; }

private:
    pid_t fChild = -1;
    bool fHeld = false;
};
