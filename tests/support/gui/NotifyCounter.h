#pragma once
// Counts the notifications an event delivers.

#include <cstdint>

#include "core/MEvent.h"

namespace gui_test {

struct NotifyCounter : MEventTarget {
    int32_t count = 0;
    void Count(MOnNotifyParams*) { ++count; }
};

}  // namespace gui_test
