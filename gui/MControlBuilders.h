#pragma once
// The common shapes of windows built in code: a control with its label in
// a two-column grid, the OK and Cancel row of a dialog, and the Close row of
// a tool window.

#include "core/MList.h"
#include "core/MString.h"

class MButton;
class MControl;
class MLabel;
class MValue;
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

// The value controls of a settings grid, by kind: 0 a tracker, 1 a knob
// (its label on the dial, spanning both columns), 2 a value button; the id,
// value and flags go to the control's constructor. Null for another kind.
MControl* CreateValueControl(MControl* parent, int32_t kind, const MString& text, const MString& id, MValue* value,
                             uint8_t flags);
// As above, with a label in the first column for every kind (1 makes a
// value button: no knob).
MControl* CreateLabeledValueControl(MControl* parent, int32_t kind, const MString& text, const MString& id,
                                    MValue* value, uint8_t flags);
// The control alone: no label, no layout.
MControl* CreateValueControlOnly(MControl* parent, int32_t kind, const MString& id, MValue* value, uint8_t flags);

void ForEachControlSetEnabled(const MPointerList<MControl>& controls, bool enabled);

// --- The dynamics processor's advanced settings window --------------------
// The window itself comes with the dynamics editor; its two handlers keep
// its controls consistent and need only this much of it.

// The side-chain equaliser's editor: a graph editor that can look disabled
// while it stays usable.
class MDisabledLookTarget {
public:
    virtual ~MDisabledLookTarget() = default;
    virtual void SetDisabledLook(bool disabledLook) = 0;
};

// The controls the handlers keep consistent; any of them may be missing.
struct MDynamicsSettingsControls {
    MControl* window = nullptr;
    MControl* attackShapeEditor = nullptr;
    MControl* releaseShapeEditor = nullptr;
    MDisabledLookTarget* equalizerEditor = nullptr;
};

// After the attack or release mode changed: each custom shape editor is
// enabled exactly while its mode is one of the two custom shapes (6, 7).
void OnDynamicsShapeModeChanged(const MDynamicsSettingsControls& controls, int32_t attackMode,
                                int32_t releaseMode);
// After the side-chain equaliser's "Enable" changed: its editor looks
// disabled while the equaliser is off, the window is refreshed and its
// change event posted.
void OnDynamicsEqualizerEnableChanged(const MDynamicsSettingsControls& controls, bool equalizerEnabled);
