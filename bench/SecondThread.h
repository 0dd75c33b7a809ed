#pragma once
// A host's process has many threads; a benchmark's has one, and the C
// library's mutex and our spin lock both skip their atomic operations while
// that lasts. The "beside a thread" benchmarks start a second thread that only
// sleeps and stays for the rest of the run, so they are registered last.

#include <chrono>
#include <thread>

inline void KeepASecondThread()
{
    static const bool started = [] {
        std::thread([] {
            for (;;)
                std::this_thread::sleep_for(std::chrono::hours(1));
        }).detach();
        return true;
    }();
    (void)started;
}
