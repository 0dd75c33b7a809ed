#pragma once
// The owner the presets benchmarks store and load through: a constant
// setting, its presets file in a folder of the benchmark's own.

#include <string>

#include "core/MString.h"
#include "io/MXMLItem.h"
#include "presets/MPresetManagerT.h"

struct PresetsBenchOwner {
    std::string folder;
};

template <>
struct MPresetOwnerTraits<PresetsBenchOwner> {
    static bool SavePreset(PresetsBenchOwner&, MXMLItem& preset, int32_t, MControl*, bool)
    {
        preset.SetAttribute("value", "1");
        return true;
    }
    static bool LoadPreset(PresetsBenchOwner&, MXMLItem&, MControl*) { return true; }
    static MString GetDataFilePath(PresetsBenchOwner& owner, const MString& fileName)
    {
        MString path = MString::From8Bit(owner.folder.data(), int32_t(owner.folder.size()));
        path += "/";
        path += fileName;
        return path;
    }
};
