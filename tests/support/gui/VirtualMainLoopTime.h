#pragma once
// The main loop's clock is virtual while it lives: it moves only as a test
// advances it and as modal runs step it, so timers fire on the steps the
// test takes, however fast or loaded the machine.

#include "platform/carbon/EventLoop.h"

namespace gui_test {

struct VirtualMainLoopTime {
    VirtualMainLoopTime() { MainEventLoopSetVirtualTime(true); }
    ~VirtualMainLoopTime() { MainEventLoopSetVirtualTime(false); }
    VirtualMainLoopTime(const VirtualMainLoopTime&) = delete;
    VirtualMainLoopTime& operator=(const VirtualMainLoopTime&) = delete;
};

}  // namespace gui_test
