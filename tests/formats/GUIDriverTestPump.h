#pragma once

// The pump a window system installs in the GUI driver, counting its runs,
// for the tests of how the format adapters drive the editor.

#include <atomic>
#include <chrono>
#include <thread>

#include "core/MGUIDriver.h"

namespace format_test {

struct CountingGUIPump {
    explicit CountingGUIPump(int fileDescriptor)
    {
        MGUIDriver::Install([](void* pump) { ++static_cast<CountingGUIPump*>(pump)->runs; }, this, fileDescriptor);
    }
    ~CountingGUIPump() { MGUIDriver::Uninstall(this); }
    CountingGUIPump(const CountingGUIPump&) = delete;
    CountingGUIPump& operator=(const CountingGUIPump&) = delete;
    std::atomic<int> runs{0};
};

// A pump over GUI state with no lock of its own (the thread sanitizer sees
// any run that the GUI lock does not order): it counts the runs on the
// host's thread and on any other, and the runs that overlapped another.
struct OverlapCheckingGUIPump {
    explicit OverlapCheckingGUIPump(std::thread::id hostThread) : host(hostThread)
    {
        MGUIDriver::Install(&Run, this, -1);
    }
    ~OverlapCheckingGUIPump() { MGUIDriver::Uninstall(this); }
    OverlapCheckingGUIPump(const OverlapCheckingGUIPump&) = delete;
    OverlapCheckingGUIPump& operator=(const OverlapCheckingGUIPump&) = delete;

    static void Run(void* context)
    {
        auto* pump = static_cast<OverlapCheckingGUIPump*>(context);
        if (pump->inside.fetch_add(1) != 0)
            ++pump->overlaps;
        ++pump->value;
        ++(std::this_thread::get_id() == pump->host ? pump->byHost : pump->byOthers);
        // A run takes a while, as a real one does: room for another to meet it.
        std::this_thread::sleep_for(std::chrono::microseconds(300));
        pump->inside.fetch_sub(1);
    }

    const std::thread::id host;
    long value = 0;
    std::atomic<int> inside{0};
    std::atomic<int> overlaps{0};
    std::atomic<int> byHost{0};
    std::atomic<int> byOthers{0};
};

}  // namespace format_test
