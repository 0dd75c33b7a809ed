#pragma once
// The attributes list boxes, menus and trees read from their XML
// definitions. The list box is in gui/lists/MListBox.h, the tree in
// gui/lists/MTreeControl.h.

#include <cstdint>

#include "core/MList.h"
#include "gui/MControl.h"
#include "gui/lists/MListBox.h"
#include "gui/lists/MListItems.h"
#include "gui/lists/MTreeControl.h"
#include "values/MContent.h"

class MXMLItem;

// The attributes every list box, menu and tree reads before its entries.
struct MListBoxAttributes {
    bool multiSelect = false;
    bool selectOnMove = false;
    bool itemMovable = false;
    int32_t columnCount = 1;
    int32_t columnWidth = 0;
    bool computeColumnCount = false;
    // Reads "multiselect", "selectonmove", "itemmovable", "columncount",
    // "columnwidth" and "computecolumncount", each only when present.
    void LoadFromXml(const MXMLItem& element);
};
