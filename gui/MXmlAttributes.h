#pragma once
// Reading the optional attributes of the XML GUI dialect: each is read only
// when present and left as it was otherwise.

#include <cstdint>

#include "io/MXMLItem.h"

// Decimal integer; false (value unchanged) when absent.
inline bool ReadIntAttribute(const MXMLItem& element, const char* name, int32_t& value)
{
    const MAttribute* attribute = element.FindAttribute(name);
    if (!attribute)
        return false;
    value = static_cast<int32_t>(attribute->value.ToInteger(10));
    return true;
}
