#pragma once
// The presets document as a tree of "Directory" and "preset" elements: the
// walk, the flat list, preset paths and the current preset record.

#include "core/MArray.h"
#include "core/MCurrentPresetRecord.h"
#include "core/MString.h"

#include <cstdint>
#include <functional>

class MXMLItem;
struct XMLStoreContext;

using MPresetList = MArray<MXMLItem*>;


bool IsPresetElement(const MXMLItem& item);
bool IsDirectoryElement(const MXMLItem& item);

// What a walk does after visiting an element.
enum class PresetWalk { kContinue, kSkipChildren, kRemove, kStop };
// Depth first, parents before children, the root excluded; an element may
// be removed by answering kRemove (its sub-tree goes with it).
void WalkPresetTree(MXMLItem& root, const std::function<PresetWalk(MXMLItem&)>& visit);

// A folder's presets in document order, then its sub-folders ascending by
// "Name", each the same way. Skipping leaves out the root's first
// "Randomizer" and "Randomizer Multi" folders.
void CollectPresetList(MXMLItem& root, MPresetList& list, bool skipRandomizerFolders);
// Ascending by "Name" (absent: empty), CompareNoCase; stable.
void SortDirectoriesByName(MArray<MXMLItem*>& folders, int32_t first, int32_t last);

// The path of a preset: the folders' names from the outermost down and its
// own name, joined by '~'; a '~' inside a name is doubled. A preset whose
// path would not read back (nameless, an empty name, a name that starts or
// ends with '~', the same in a folder) is "~" and its index in the list (-1
// when absent).
MString GetPresetPath(const MXMLItem& preset, const MPresetList& list);
// The index in the list of the preset the path names, or -1. "~" followed
// by digits alone is an index; any other path is folder and preset names.
int32_t FindPresetByPath(MXMLItem& root, const MPresetList& list, const MString& path);
// How many presets the path names in its folder (two presets of one name
// in one folder are both named by it).
int32_t CountPresetsByPath(MXMLItem& root, const MString& path);

// The current preset, recorded and found the same way by every caller: the
// id is the preset's path among all presets of the document, the randomizer
// folders included (so a nameless preset there has an index too), and the
// name its "name" (empty when absent).
void RecordCurrentPreset(CurrentPresetRecord& record, MXMLItem& root, const MXMLItem& preset);
// The preset the record names, or null. An index ("~3") names only a preset
// that is itself named by its index: once the list has moved on, a preset
// with a path of names is never taken for it.
MXMLItem* FindCurrentPreset(MXMLItem& root, const CurrentPresetRecord& record);
// Whether the record names its preset by its place in the list (a nameless
// preset): such a record says nothing of the preset once another list is read.
bool RecordsPresetPlace(const CurrentPresetRecord& record);
// After the document was read again: the preset of root that holds what
// former held, element for element. The one at the recorded place when it
// does, else the only one that does; null when none or several do.
MXMLItem* FindSamePreset(MXMLItem& root, const CurrentPresetRecord& record, const MXMLItem& former);

// Two-way store of a text attribute: a value equal to the default is
// removed when writing.
void StoreStringAttribute(XMLStoreContext& context, const MString& attribute, MString& value, const MString& fallback);
// "CurrentPresetID" (and, when reading, "CurrentPresetName" or the last
// part of the id).
void StoreCurrentPresetID(CurrentPresetRecord& record, XMLStoreContext& context);

// The limits an incoming tree (an import, a merge source, an exchange reply)
// is held to before any of it is merged. Its size is bounded by the bytes of
// the document it was read from, as the library it goes into is by the bytes
// its writer may write.
struct MPresetTreeLimits {
    int32_t maximumDepth = 64;
    // Off where presets are only ever appended (imports): colour and
    // envelope presets carry no name.
    bool presetNamesRequired = true;
};
// Throws before anything changes when a "preset" lacks "name" (while the
// limits require it), a "Directory" lacks "Name", or the tree breaks the
// limits.
void ValidatePresetTree(MXMLItem& root, const MPresetTreeLimits& limits = MPresetTreeLimits());
