#pragma once
// A menu window of buttons in rows that its caller builds (one left-to-right
// layout per row): shown at the pointer, run modally, and answered with the
// modal value of the button that closed it.

#include "gui/MWindow.h"

class MWindowMenu : public MWindow {
public:
    explicit MWindowMenu(const MString& id);

    // Laid out, placed at the pointer inside its screen and run modally
    // above the window under the pointer's owner chain; the modal result
    // (cancel when it was closed by other means).
    int32_t ShowAtCursor();
};
