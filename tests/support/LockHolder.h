#pragma once
// Holds a lock on a thread of its own from construction until Release (or
// its end), as a reconfiguration, an editor or a state load on another
// thread does. The lock is released on the thread that took it.

#include <atomic>
#include <thread>

#include "core/MSynchronizer.h"

class LockHolder {
public:
    explicit LockHolder(MSynchronizer& lock)
        : fThread([this, &lock] {
              lock.Lock(MSynchronizer::kWaitForever);
              fHeld = true;
              while (!fRelease)
                  std::this_thread::yield();
              lock.Unlock();
          })
    {
        while (!fHeld)
            std::this_thread::yield();
    }
    ~LockHolder() { Release(); }
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

    void Release()
    {
        fRelease = true;
        if (fThread.joinable())
            fThread.join();
    }

private:
    std::atomic<bool> fHeld{false};
    std::atomic<bool> fRelease{false};
    std::thread fThread;
};
