#pragma once
// The attributes list boxes and menus read from their XML definitions, read
// once here with the description limits (gui/MXmlAttributes.h). The list
// box is in gui/lists/MListBox.h, the menu in gui/lists/MMenu.h.

#include <cstdint>

class MXMLItem;

// The attributes every list box and menu reads before its entries.
struct MListBoxAttributes {
    bool multiSelect = false;
    bool selectOnMove = false;
    bool itemMovable = false;
    int32_t columnCount = 1;
    int32_t columnWidth = 0;
    bool computeColumnCount = false;
    // Reads "multiselect", "selectonmove", "itemmovable", "columncount",
    // "columnwidth" and "computecolumncount", each only when present: a
    // column count above kXmlMaximalLines is refused, a column width held
    // within 0..kXmlMaximalDistance.
    void LoadFromXml(const MXMLItem& element);
};
