#pragma once
// Value controls of the kind the user's editor mode chooses.

#include <cstdint>

class MControl;
class MString;
class MValue;

// CreateValueControl (gui/MControlBuilders.h) with the kind of the
// process-wide editor mode (MWindows::GetEditorMode: 0 sliders make a
// tracker, 1 knobs a knob with its label, 2 buttons a value button).
MControl* CreateValueControlInEditorMode(MControl* parent, const MString& text, const MString& id, MValue* value,
                                         uint8_t flags);
