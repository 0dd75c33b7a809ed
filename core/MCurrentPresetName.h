#pragma once
// Preset paths as text: the folder names and the preset's name joined by
// '~', a '~' inside a name doubled. Every reader of a stored current-preset
// id splits it, and derives the name it implies, the same way.

#include "core/MArray.h"
#include "core/MString.h"

// The parts between single '~'; "~~" is a '~' inside a part.
MArray<MString> SplitPresetPath(const MString& path);
// The name a stored id implies when no name was stored with it: its last
// part ("Basses~Deep~Lead~~One" gives "Lead~One", "~3" gives "3").
MString CurrentPresetNameFromID(const MString& id);
