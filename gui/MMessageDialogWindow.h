#pragma once
// The window of every message and question box: a picture on the left, the
// wrapped text as the client control, and a bottom row of buttons
// "Button0", "Button1", ... with empty captions that close the window with
// ok; the callers give the buttons their captions and modal values. It is a
// quarter of its screen's work area wide until the layout sizes it.

#include <cstdint>

#include "gui/MControl.h"
#include "values/MContent.h"

class MButton;
class MLayoutBottom;

class MMessageDialogWindow : public MControl {
public:
    // The button at the default index (when there is one) is bold and has
    // the focus; any other index marks no button.
    MMessageDialogWindow(MControl* owner, const MString& title, const MContent& text, const MContent& picture,
                         int32_t buttonCount, int32_t defaultButton);

    int32_t GetButtonCount() const { return fButtons.GetCount(); }
    // The button at an index, or null.
    MButton* GetButton(int32_t index) const;
    // The picture's static "Image" and the text's static "Info".
    MControl* GetImage() const { return fImage; }
    MControl* GetInfo() const { return fInfo; }

    int32_t GetResizeMode() override { return 0; }

private:
    MControl* fImage = nullptr;
    MControl* fInfo = nullptr;
    MPointerList<MButton> fButtons;
    MLayoutBottom* fSpareLayout = nullptr;
};
