#pragma once
// Merging one preset tree into a folder of a presets document, and the
// exchange marks of presets.

#include "core/MString.h"

#include <cstdint>

class MXMLItem;

enum class MPresetMergeMode : int32_t {
    kSkipExisting = 0,  // an incoming preset whose name the folder holds stays out
    kAddDuplicates = 2, // it is added beside the existing one
};

// Merges source's presets and folders into target, recursively; returns
// the number of presets added. An exchange index of 0 or more marks
// everything brought in. With categories, incoming folder names are mapped
// through the keyword table (and written back into the source). Both trees
// are validated whole first: a nameless folder, a nameless preset where
// existing names are skipped, or a source that breaks the size or depth
// limits, throws before anything is merged. Adding duplicates takes
// nameless presets as they are.
int32_t MergePresets(MXMLItem& target, MXMLItem& source, int32_t exchangeIndex, MPresetMergeMode mode,
    bool categories);

// Sets "ExchangeIndex" on the presets of the element and of its folders,
// recursively (without overwrite only where it is missing); the number set.
int32_t MarkExchangeIndex(MXMLItem& element, bool overwrite, const MString& value);

// The category a folder name falls into by its keywords, or the name.
MString CategoryForFolderName(const MString& name);
