#pragma once
// The attribute forms the DSP objects' two-way stores share: numbers always
// written, numbers and flags left out at their defaults, and the clamp that
// brings a stored number into its range before anything indexes with it.

#include "io/MXMLItem.h"

#include <cmath>

// Written always; read only when present.
inline void StoreNumber(MXMLItem& item, bool writing, const MString& name, double& value)
{
    if (writing)
        item.SetAttribute(name, value);
    else if (item.HasAttribute(name))
        value = item.GetCachedAttribute().ToDouble();
}

// Written unless within 1e-20 of the default; read with the default.
inline void StoreOptionalNumber(MXMLItem& item, bool writing, const MString& name, double& value, double defaultValue)
{
    if (writing) {
        if (std::fabs(value - defaultValue) >= 1e-20)
            item.SetAttribute(name, value);
        else
            item.RemoveAttribute(name);
    } else {
        value = item.HasAttribute(name) ? item.GetCachedAttribute().ToDouble() : defaultValue;
    }
}

// Written as a decimal integer unless equal to the default; read with it.
template <typename T>
void StoreOptionalInteger(MXMLItem& item, bool writing, const MString& name, T& value, T defaultValue)
{
    if (writing) {
        if (value == defaultValue)
            item.RemoveAttribute(name);
        else
            item.SetAttribute(name, static_cast<long long>(value));
    } else {
        value = item.HasAttribute(name) ? static_cast<T>(item.GetCachedAttribute().ToInteger(10)) : defaultValue;
    }
}

// Written as 1 or 0 unless equal to the default; read with it.
inline void StoreOptionalFlag(MXMLItem& item, bool writing, const MString& name, bool& value, bool defaultValue)
{
    if (writing) {
        if (value == defaultValue)
            item.RemoveAttribute(name);
        else
            item.SetAttribute(name, value ? 1 : 0);
    } else {
        value = item.HasAttribute(name) ? item.GetCachedAttribute().ToInteger(10) != 0 : defaultValue;
    }
}

// A number outside [low, high] (NaN included) comes to the nearer end.
inline double ClampToRange(double value, double low, double high)
{
    if (!(value >= low))
        return low;
    return value > high ? high : value;
}
