#pragma once
// What a preset manager remembers of its presets file, so that a later load
// can tell whether the file changed: its size and modification time.

#include "core/MDateTime.h"
#include "core/MString.h"

#include <cstdint>

struct MPresetsFileStamp {
    int64_t size = -1;
    MDateTime modified;
};

// Stores the file's size, then its modification time. A time that cannot
// be read leaves the stored time as it was; nothing is reported then.
void UpdatePresetsFileTime(MPresetsFileStamp& stamp, const MString& path) noexcept;
