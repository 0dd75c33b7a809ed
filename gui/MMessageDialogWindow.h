#pragma once
// The message window of the error and question boxes: a picture on the
// left, the text as the client control, and a bottom row of buttons
// "Button0", "Button1", ... with empty captions that close the window with
// ok; the callers give the buttons their captions and modal values.

#include <cstdint>

#include "gui/MWindow.h"
#include "values/MContent.h"

class MButton;

class MMessageDialogWindow : public MWindow {
public:
    // The button at the default index (when there is one) is the default
    // button and has the focus.
    MMessageDialogWindow(MControl* owner, const MString& title, const MContent& text, const MContent& picture,
                         int32_t buttonCount, int32_t defaultButton);

    int32_t GetButtonCount() const { return fButtonCount; }
    // The button at an index, or null.
    MButton* GetButton(int32_t index);

    int32_t GetResizeMode() override { return 0; }

private:
    int32_t fButtonCount;
};
