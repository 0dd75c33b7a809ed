#pragma once
// Shared by the preset instance fuzzers: the fuzzer's bytes as one preset
// element, decoded as a manager decodes a stored preset (a compressed
// payload inflated, a plain one copied), ready for an owner to read.

#include "XMLFuzzSupport.h"

#include "core/MException.h"
#include "presets/MPresetManagerBase.h"

// False when the bytes are no document or the preset does not decode.
inline bool DecodeFuzzedPreset(const uint8_t* data, size_t size, const MPresetManagerBase& manager,
                               MXMLItem& settings)
{
    MXMLItem preset;
    if (!LoadFuzzedXML(data, size, preset))
        return false;
    try {
        manager.DecodePresetSettings(preset, settings);
    } catch (const MException&) {
        return false;
    }
    MPresetManagerBase::CopySharedAttributes(preset, settings);
    return true;
}
