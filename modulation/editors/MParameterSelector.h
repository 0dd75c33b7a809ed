#pragma once
// The parameter selector: a modal tree of the plug-in's parameter groups
// (identifier parts separated by " - ") beside the parameters of the chosen
// group.

#include <cstdint>

class MAudioPlugin;
class MControl;
class MStringListBoxWithTreeWindow;

// Fills the selector with every parameter except the reserved ones and
// selects the current index when it is listed.
void FillParameterSelector(MStringListBoxWithTreeWindow& window, MAudioPlugin& plugin, int32_t currentIndex);
// The chosen parameter index, or -1 when the user chose nothing or
// cancelled.
int32_t LetUserSelectParameter(MAudioPlugin& plugin, MControl* parent, int32_t currentIndex);
