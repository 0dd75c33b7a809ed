#pragma once
// A shipped style (one of the library's embedded styles) loaded into a
// textured style, with the offscreen window system and a window manager
// over it, in a temporary home: the windows a test makes show as a user of
// that style sees them.

#include <memory>

#include "gui/MWindowSystemOffscreen.h"
#include "gui/MWindows.h"
#include "gui/styles/MTexturedStyle.h"
#include "tests/gui/styles/StyleTestSupport.h"
#include "tests/support/gui/TestWindows.h"

namespace styles_test {

struct ShippedStyleWindows {
    gui_test::TemporaryHome home;
    MTexturedStyle style;
    MWindowSystemOffscreen system;
    std::unique_ptr<MWindows> windows;

    explicit ShippedStyleWindows(MStyleArt::Look look)
    {
        LoadShipped(style, ShippedStyleBytes(look));
        windows = std::make_unique<MWindows>(&system, &style);
    }
};

}  // namespace styles_test
