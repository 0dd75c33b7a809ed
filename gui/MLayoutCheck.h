#pragma once

// Checks of what a window shows a user, for tests and diagnostics: every
// shown control inside its parent and at least its minimal size, and a
// whole-window paint under the text-fit recorder (graphics/MTextFit.h),
// whose findings name the painting control as DescribeControlForChecks does.

#include <cstdint>
#include <vector>

#include "core/MGeometry.h"
#include "core/MString.h"

class MControl;

struct MLayoutFinding {
    enum Kind : uint8_t {
        OutsideParent,      // the control's rectangle reaches past its parent's
        BelowMinimalSize,   // narrower or lower than its minimal size
    };
    Kind kind = OutsideParent;
    const MControl* control = nullptr;
    MString name;              // DescribeControlForChecks of the control
    MRectT<int> bounds;        // the control in its parent's coordinates
    MVector2DT<int> limit;     // the parent's size, or the control's minimal size
};

// The window's id, then each control's id (or its class where it has none)
// from the window down, joined with "/".
MString DescribeControlForChecks(const MControl& control);

// Walks the shown controls under the window (hidden ones and their children
// are left out) and gives every control outside its parent and every one
// below its minimal size, the window itself included.
std::vector<MLayoutFinding> CheckWindowLayout(MControl& window);

// One line per finding: kind, name, rectangle, the limit it breaks.
MString DescribeLayoutFindings(const std::vector<MLayoutFinding>& findings);

// Marks the whole window dirty and paints it now through its renderer, as
// the window system's paint entry does; with a text-fit recorder installed
// on this thread every text the window shows is checked, and the texts
// painted straight into the window's pixels are read again afterwards for
// painting that hides them.
void PaintWholeWindow(MControl& window);
