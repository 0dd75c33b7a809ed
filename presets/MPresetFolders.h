#pragma once
// What the preset window reads and changes in a presets document: folder
// rows and their counts, the search filter, unique names for the list, the
// favourite mark, the order of a folder's presets, and the authors report.
// Plain operations on the document, so that the window stays thin.

#include "core/MString.h"

#include <cstdint>
#include <string>
#include <unordered_set>

class MXMLItem;

// The preset's "name" or, failing that, its "info" holds the filter text
// (case ignored). An empty filter matches every preset.
bool PresetMatchesFilter(const MXMLItem& preset, const MString& filter);
// The presets anywhere below the folder that match the filter.
int32_t CountFolderPresets(const MXMLItem& folder, const MString& filter);
// A folder row: the name (escaped, so a name can never be read as markup)
// and the faded count; bold while the folder is current.
MString FolderRowMarkup(const MString& name, int32_t count, bool selected);

// The names a list has shown so far; two names that differ only in the
// case of ASCII letters are the same name.
class MPresetNameSet {
public:
    // The name, changed (at most 100 times) until it is not taken, then
    // taken: an empty name becomes "X", a last capital A to Y steps to the
    // next letter, anything else gets " A" appended.
    MString TakeUniqueName(const MString& name, bool& changed);
    static MString NextName(const MString& name);

private:
    std::unordered_set<std::u16string> fNames;
};

// The folder a preset lies in: its nearest "Directory" ancestor, else the
// top of its tree.
MXMLItem* FolderOfPreset(MXMLItem& preset);
// The preset's index among the folder's direct presets, or -1.
int32_t IndexAmongFolderPresets(const MXMLItem& folder, const MXMLItem& preset);
// Sets "Favourite" = "1" when absent, else removes it (whatever its value).
void ToggleFavourite(MXMLItem& preset);
// Moves the folder's preset at from to to, counted among its presets; the
// folder's sub-folders are put before its presets first.
void MovePresetInFolder(MXMLItem& folder, int32_t from, int32_t to);
// Unlinks the preset and appends it as the folder's last sub-item.
void MovePresetToFolder(MXMLItem& preset, MXMLItem& folder);
// "Total: {0}\nUndefined: {1}\n", a line feed, then one line per author
// ("name: count", sorted case-insensitively) of the presets below the
// folder, the author being what follows "Author: " in "info" up to the
// line's end. The first spelling met names the author.
MString BuildAuthorsReport(const MXMLItem& folder);
