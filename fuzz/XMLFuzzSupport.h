#pragma once
// Shared by the XML fuzzers.

#include "io/MXMLItem.h"

// The loader keeps both of two attributes of one name, each read storing
// them in the other order; such trees are not a fixed point.
inline bool RepeatsAttributeNames(const MXMLItem& item)
{
    for (int32_t i = 1; i < item.GetAttributeCount(); ++i) {
        if (MString::CompareNoCase(item.GetAttributes()[i - 1]->name, item.GetAttributes()[i]->name) == 0)
            return true;
    }
    return false;
}

inline bool TreeRepeatsAttributeNames(MXMLItem& root)
{
    if (RepeatsAttributeNames(root))
        return true;
    MXMLTreeIterator iterator(&root);
    while (const MXMLItem* item = iterator.Next()) {
        if (RepeatsAttributeNames(*item))
            return true;
    }
    return false;
}
