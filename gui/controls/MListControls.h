#pragma once
// The attributes every list box, menu and tree reads from its XML
// definition before its entries. The list box is in gui/lists/MListBox.h,
// the tree in gui/lists/MTreeControl.h, the menu bar in gui/lists/MMenuBar.h.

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
