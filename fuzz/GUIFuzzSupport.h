#pragma once
// Shared by the GUI fuzzers: the offscreen window system and the test style
// they run on, made once per process, and the check that reports a finding.

#include "gui/MWindowSystemOffscreen.h"
#include "gui/MWindows.h"
#include "tests/support/gui/TestStyle.h"

inline void MakeFuzzWindowSystem()
{
    static gui_test::TestStyle style;
    static MWindowSystemOffscreen system;
    static MWindows windows(&system, &style);
}

inline MWindowSystemOffscreen& FuzzWindowSystem()
{
    MakeFuzzWindowSystem();
    return *static_cast<MWindowSystemOffscreen*>(MWindows::Get()->GetWindowSystem());
}

inline void FuzzCheck(bool condition)
{
    if (!condition)
        __builtin_trap();
}
