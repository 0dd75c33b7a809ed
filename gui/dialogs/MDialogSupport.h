#pragma once
// What the modal dialogs share: their fixed texts pass through the
// translation dictionary, their buttons show standard icons, and their
// windows start as wide as a fraction of the owner's screen.

#include <cstdint>

#include "core/MString.h"
#include "values/MContent.h"

class MControl;

// The text through the translation dictionary, empty context.
MString MDialogText(const char* text);
// A content of only the named standard icon ("ok", "cancel", "search").
MContent MDialogIconContent(const char* icon);
// The translated text with the named standard icon before it.
MContent MDialogTextWithIcon(const char* text, const char* icon);
// A content of only a standard bitmap (MStdBitmap id).
MContent MDialogBitmapContent(int32_t bitmap);
// The width, then the height, of the work area of the screen that holds
// the owner (the main screen without one), divided by the divisor; at least 1.
int32_t MDialogScreenWidthPart(MControl* owner, int32_t divisor);
int32_t MDialogScreenHeightPart(MControl* owner, int32_t divisor);
// Keeps the control's minimal client width and raises its height.
void MDialogSetMinimalClientHeight(MControl* control, int32_t height);
