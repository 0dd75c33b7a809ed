#pragma once
// A window of arbitrary controls that is styled and shown like a menu: at
// the pointer, run modally, answered with the modal value that closed it; a
// click outside or a loss of activation closes it with cancel.

#include "gui/MWindow.h"

class MWindowMenu : public MWindow {
public:
    explicit MWindowMenu(const MString& id);

    // Laid out, placed at the pointer inside its screen and run modally with
    // the owner; the modal result (cancel when it was closed by other means).
    int32_t ShowAtCursor(MControl* owner = KeepOwner());
};
