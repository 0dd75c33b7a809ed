#pragma once
// Preset files ("mpresets"): a folder written out with its sub-folders and
// stored presets, read back into a folder whole or not at all, and the
// import of every such file below a folder of the file system.

#include "core/MString.h"

#include <cstdint>
#include <functional>

class MStringList;
class MXMLItem;

// The extension of preset files, without the dot.
inline const char* kPresetFileExtension = "mpresets";

// Writes a copy of the folder (its element and everything below) to the
// path, "utf-8", by temporary file and rename.
void ExportPresetFolder(const MXMLItem& folder, const MString& path);
// Reads a preset file into root and holds it to the limits of incoming
// trees (folder names, depth, size); throws before root is touched otherwise.
void LoadPresetFile(const MString& path, MXMLItem& root);
// The same for a tree already read.
void AcceptPresetFileTree(MXMLItem& loaded, MXMLItem& root);
// Throws "The file holds no presets; nothing has been imported." when no
// preset lies below root: such a file would only empty a folder replaced by it.
void RequirePresetsInFile(MXMLItem& root);
// Puts the text in front of the "info" of every preset below root, then
// trims what is below 33 at both ends.
void PrefixPresetInfo(MXMLItem& root, const MString& text);

enum class MPresetImportMode { kReplace, kAdd };
// Brings the presets of root into the folder: replace puts copies of root's
// sub-items in place of the folder's, add merges them beside the folder's
// (same names kept twice). All or nothing: a failure leaves the folder as it
// was. Returns the presets now held (replace) or added (add).
int32_t ImportPresetTree(MXMLItem& folder, MXMLItem& root, MPresetImportMode mode, bool categories = false);

// The preset files below the folder and its sub-folders, in walk order
// (names ascending within a folder): regular files only, the extension
// compared without case, each folder entered once however links lead to it.
void ListPresetFiles(const MString& folder, MStringList& files);
// Imports (adds, categories on) every listed file into the folder; a file
// that fails is reported through the callback and adds nothing. Returns
// the presets added.
int32_t ImportAllPresetFiles(MXMLItem& folder, const MString& directory,
                             const std::function<void(const MString& file, const MString& message)>& failed);
