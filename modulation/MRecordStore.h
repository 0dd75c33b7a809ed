#pragma once
// The attribute forms in which the engine's stores keep declaration
// records, shared by modulators, targets, multiparameters, the arpeggiator
// and the controller assignments. Every value read is brought into the
// record's declared range before anything uses it.

#include "dsp/MSettingStore.h"
#include "values/MPluginParameterInfo.h"
#include "values/MValueTexts.h"

#include <algorithm>
#include <cstdint>

// A continuous record from 0 to 1 shown in percent; the default is also
// the current value.
inline void DeclarePercentRecord(MPluginParameterInfo& record, const char* name, double defaultValue)
{
    record.SetFloat(name, name, "", "", ConvertPercentText, 0, 1, defaultValue);
}

// A continuous record's value: removed within 1e-20 of the read default,
// which a missing attribute reads as; clamped into the record's range.
inline void StoreRecordValue(MXMLItem& item, bool writing, const char* name, MPluginParameterInfo& record,
                             double readDefault)
{
    double value = record.value;
    StoreOptionalNumber(item, writing, name, value, readDefault);
    if (!writing)
        record.StoreValue(ClampToRange(value, record.minimum, record.maximum));
}

// An integer record: written when it differs from the default, which a
// missing attribute reads as; clamped into the record's range.
inline void StoreRecordInteger(MXMLItem& item, bool writing, const char* name, MPluginParameterInfo& record,
                               int32_t defaultValue)
{
    int64_t value = record.integer.value;
    StoreOptionalInteger<int64_t>(item, writing, name, value, defaultValue);
    if (!writing)
        record.integer.value =
            static_cast<int32_t>(std::clamp<int64_t>(value, record.integer.minimum, record.integer.maximum));
}

// An on/off record as a flag written only when on.
inline void StoreRecordOnOff(MXMLItem& item, bool writing, const char* name, MPluginParameterInfo& record)
{
    bool on = record.onOff.value != 0;
    StoreOptionalFlag(item, writing, name, on, false);
    record.onOff.value = on ? 1 : 0;
}

// An integer field written when it differs from the default and clamped
// into [low, high] on reading.
template <typename T>
void StoreClampedInteger(MXMLItem& item, bool writing, const char* name, T& value, T defaultValue, T low, T high)
{
    int64_t number = value;
    StoreOptionalInteger<int64_t>(item, writing, name, number, defaultValue);
    value = static_cast<T>(std::clamp<int64_t>(number, low, high));
}
