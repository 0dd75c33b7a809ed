#pragma once

// The window manager of a GUI test: the offscreen window system and the
// test style, made for one test and gone with it.

#include "gui/MWindowSystemOffscreen.h"
#include "gui/MWindows.h"
#include "tests/support/gui/TestStyle.h"

namespace gui_test {

struct TestWindows {
    TestStyle style;
    MWindowSystemOffscreen system;
    MWindows windows{&system, &style};
};

}  // namespace gui_test
