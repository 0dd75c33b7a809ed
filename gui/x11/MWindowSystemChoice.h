#pragma once
// The window system of a process: the X11 one when a display opens, else
// the headless one. KESTRUNE_WINDOW_SYSTEM set to "x11" or "headless"
// forces either (x11 without a display still gives the headless one).

#include <memory>

class MWindowSystem;

std::unique_ptr<MWindowSystem> MCreateWindowSystem();
