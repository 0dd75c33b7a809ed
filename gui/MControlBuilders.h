#pragma once
// The common shapes of windows built in code: a control with its label in
// a two-column grid, the OK and Cancel row of a dialog, and the Close row of
// a tool window.

#include "core/MList.h"
#include "core/MString.h"

class MButton;
class MControl;
class MLabel;
class MLayoutBottom;

// What CreateOkCancelButtons made: the row and its buttons (cancel null
// when there is none).
struct MOkCancelButtons {
    MLayoutBottom* layout = nullptr;
    MButton* okButton = nullptr;
    MButton* cancelButton = nullptr;
};

// What AddCloseButtonLayout made.
struct MCloseButtonLayout {
    MLayoutBottom* layout = nullptr;
    MButton* button = nullptr;
};

// A bottom row with "Ok" ("okbutton", the default, at least 24 pixels high
// inside) and, when asked, "Cancel" ("cancelbutton").
void CreateOkCancelButtons(MOkCancelButtons& record, MControl* window, bool withCancel);

// A bottom row arranged before the parent's other layouts: "buttonok" (the
// ok icon, modal value ok, at least 24 pixels high inside) and
// "buttoncancel" (the cancel icon, modal value cancel); both default unless
// told otherwise.
void AddDialogButtons(MControl* parent, bool withoutDefault);

// A bottom row with the default "closebutton" ("Close", modal value cancel).
void AddCloseButtonLayout(MCloseButtonLayout& record, MControl* window);

// A label with the control's id followed by "Label" in the first column of
// the parent's grid (its last layout, or a new two-column grid), the
// control in the second; the label follows the control's enabling and
// visibility. The new label.
MLabel* CreateLabeledControl(MControl* parent, const MString& text, MControl* control);

void ForEachControlSetEnabled(const MPointerList<MControl>& controls, bool enabled);
