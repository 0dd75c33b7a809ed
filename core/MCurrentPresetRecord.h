#pragma once
// The preset last applied to a settings object: its "name" and its preset
// path (folder names and the name joined by '~'). Kept by the object itself
// when its state carries it, else by the preset manager.

#include "core/MString.h"

struct CurrentPresetRecord {
    MString name;
    MString id;
};
