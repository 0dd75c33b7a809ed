// The list attributes of the XML GUI dialect.

#include "gui/controls/MListControls.h"

#include <algorithm>

#include "gui/MXmlAttributes.h"
#include "io/MXMLItem.h"

namespace {

// Stores whether the integer attribute is non-zero. When ReadIntAttribute fails, value keeps its
// default and the result is false.
bool ReadListBool(const MXMLItem& element, const char* name, bool& value)
{
    int32_t number = 0;
    if (!ReadIntAttribute(element, name, number))
        return false;
    value = number != 0;
    return true;
}

} // namespace

void MListBoxAttributes::LoadFromXml(const MXMLItem& element)
{
    ReadListBool(element, "multiselect", multiSelect);
    ReadListBool(element, "selectonmove", selectOnMove);
    ReadListBool(element, "itemmovable", itemMovable);
    ReadCountAttribute(element, "columncount", kXmlMaximalLines, columnCount);
    if (ReadDistanceAttribute(element, "columnwidth", columnWidth))
        columnWidth = std::max(columnWidth, 0);
    ReadListBool(element, "computecolumncount", computeColumnCount);
}
