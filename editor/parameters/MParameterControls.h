#pragma once
// One parameter declaration turned into GUI pieces: the value object that
// edits the declaration's value field in place, the control for its kind
// and the editor mode (with its help and range line), and the control with
// its label in a grid. Main thread, under the caller's window lock.

#include <cstdint>

class MControl;
class MLabel;
class MLayoutGrid;
class MString;
class MValue;
struct MPluginParameterInfo;

// Kinds 1, 2 and 3; null for the others. The caller owns the value.
MValue* CreateParameterValue(MPluginParameterInfo* declaration);
// A new control in parent, or null for kinds without one (0, 5, 7, 8).
// showLabel tells the caller whether to put a label before the control.
// mode: 0 sliders, 1 knobs, 2 value buttons.
MControl* CreateParameterControl(MPluginParameterInfo* declaration, MControl* parent, bool& showLabel, int32_t mode);
// The label put before a declaration's control: named identifier + "Label",
// placed left and centred, bold with the bold-label flag.
MLabel* CreateParameterLabel(MPluginParameterInfo* declaration, MControl* parent);
// The control (and its label when wanted) added to the grid.
MControl* CreateParameterControlWithLabel(MPluginParameterInfo* declaration, MControl* parent, MLayoutGrid* grid,
                                          int32_t mode);
// "<p><range>Range: {min} to {max}, default {default}</range>", made on a
// copy of the declaration so that the live value is never touched.
MString FormatParameterRangeLine(const MPluginParameterInfo& declaration);
