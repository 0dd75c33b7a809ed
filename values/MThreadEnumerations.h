#pragma once
// Thread priorities by name, as settings and GUI descriptions give them.

#include "values/MEnumeration.h"

struct MThreadPriority : MEnumeration<MThreadPriority> {
    enum Value : int32_t { Idle, Lowest, Low, Normal, High, Highest, Critical };
    static const MEnumDescription& Description();
};
