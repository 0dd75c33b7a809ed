#pragma once
// The pieces of the list-box template that do not depend on the item class,
// compiled once (gui/lists/MListBoxBase.cpp) for every instance.

#include <cstdint>

#include "core/MGeometry.h"
#include "gui/lists/MDrawerClip.h"
#include "gui/lists/MListBoxBase.h"
#include "gui/lists/MListItems.h"

class MXMLItem;

// MStdCursor "link" and "no": the cursors over enabled and disabled check boxes.
inline constexpr int32_t kListLinkCursor = 4;
inline constexpr int32_t kListNoCursor = 5;

// The control type of a name ("listbox", "treecontrol", "menu").
int32_t MListControlType(const char* name);
// Sets or clears a list flag from an integer attribute, when present.
void MReadListFlag(const MXMLItem& element, const char* name, MListBoxBase& list, MListFlag flag);
// The height of the control's font (its two height metrics), 0 without one.
int32_t MListFontHeight(MControl& control);
// The documentation lines of a list box.
void MWriteListBoxDoc(MXMLItem* item, bool multiSelect, bool itemMovable);
// Wheel notches: delta / 120 from a whole notch on, else the sign.
int32_t MListWheelSteps(int32_t delta);
// The check box of an item: size square, margin right of the item's left
// edge, centred on the content height.
MRectT<int> MListCheckBoxRect(const MRectT<int>& item, int32_t height, int32_t margin, int32_t size);

inline void MSetListItemFlag(uint8_t& flags, uint8_t bit, bool on)
{
    flags = static_cast<uint8_t>(on ? flags | bit : flags & ~bit);
}
// Rounds down to a multiple of step (towards minus infinity).
inline int32_t MAlignDown(int32_t value, int32_t step)
{
    const int32_t rest = value % step;
    return value - (rest < 0 ? rest + step : rest);
}
// Inclusive edges.
inline bool MListContains(const MRectT<int>& rect, MVector2DT<int> point)
{
    return point.x >= rect.x1 && point.x <= rect.x2 && point.y >= rect.y1 && point.y <= rect.y2;
}
