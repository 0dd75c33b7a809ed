#pragma once

// The pump a window system installs in the GUI driver, counting its runs,
// for the tests of how the format adapters drive the editor.

#include <atomic>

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

}  // namespace format_test
