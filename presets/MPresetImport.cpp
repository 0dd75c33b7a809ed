/*
 * Reads, checks, writes and imports trees of presets, and gathers preset files from the file
 * system. A file is loaded into a scratch item and checked against the import limits, and only
 * then copied into the caller's root. ImportPresetTree builds a staged tree first: a copy of root
 * when replacing, or the folder merged with root when adding. It moves the staged sub-items into
 * the folder only as its last step. ListPresetFilesIn walks folders depth first, taking each
 * folder's files before its sub-folders and remembering every folder by device and inode;
 * ImportAllPresetFiles chains listing, loading and adding.
 */
#include "presets/MPresetImport.h"

#include "core/MBuffer.h"
#include "core/MException.h"
#include "core/MStringList.h"
#include "io/MXMLItem.h"
#include "presets/MPresetMerge.h"
#include "presets/MPresetTree.h"
#include "presets/MPresetsFile.h"

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>

namespace {

std::string ToNativePath(const MString& path)
{
    const MCHARBuffer bytes = path.ToUTF8(false);
    return std::string(bytes.GetBytes(), size_t(bytes.GetSize()));
}

MString FromNativePath(const std::string& path)
{
    MCHARBuffer bytes;
    bytes.SetBorrowed(path.data(), int32_t(path.size()), true);
    MString text;
    text.AssignFromUTF8(bytes);
    return text;
}

bool HasPresetFileExtension(const std::string& name)
{
    const std::string extension = std::string(".") + kPresetFileExtension;
    // A name no longer than the extension, such as ".mpresets" itself, has no stem and is
    // rejected.
    if (name.size() <= extension.size())
        return false;
    // Only the name's A to Z are lowered before comparing, as the extension is lowercase:
    // "Pads.MPRESETS" matches.
    return std::equal(extension.begin(), extension.end(), name.end() - std::ptrdiff_t(extension.size()),
                      [](char a, char b) { return a == (b >= 'A' && b <= 'Z' ? char(b + ('a' - 'A')) : b); });
}

using MVisitedFolders = std::set<std::pair<dev_t, ino_t>>;

void ListPresetFilesIn(const std::string& folder, MVisitedFolders& visited, MStringList& files)
{
    struct stat folderStatus{};
    if (stat(folder.c_str(), &folderStatus) != 0 || !S_ISDIR(folderStatus.st_mode))
        return;
    // A link back up the tree would otherwise lead round for ever.
    if (!visited.insert({folderStatus.st_dev, folderStatus.st_ino}).second)
        return;
    std::unique_ptr<DIR, int (*)(DIR*)> directory(opendir(folder.c_str()), closedir);
    if (!directory)
        MThrow(MString("Could not list the folder ") + FromNativePath(folder) + ".");
    std::vector<std::string> names;
    while (const dirent* entry = readdir(directory.get())) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    // The folder is closed before any recursion, so no directory handles stay open while the
    // sub-folders are walked.
    directory.reset();
    // Sorting makes the order independent of readdir, so names ascend byte by byte within each
    // folder.
    std::sort(names.begin(), names.end());
    std::vector<std::string> folders;
    for (const std::string& name : names) {
        // A separator is added only when the folder lacks a trailing one: "/a/" with "b" gives
        // "/a/b".
        const std::string path = folder + (folder.empty() || folder.back() != '/' ? "/" : "") + name;
        struct stat status{};
        // stat follows links, so a link to a folder is walked like the folder itself; an entry
        // gone since it was read is skipped.
        if (stat(path.c_str(), &status) != 0)
            continue;
        // Pipes and devices would block the reader or never end.
        if (S_ISREG(status.st_mode) && HasPresetFileExtension(name))
            files.Add(FromNativePath(path));
        else if (S_ISDIR(status.st_mode))
            folders.push_back(path);
    }
    // Sub-folders are entered only after all of this folder's files were added, so those files
    // come first in the list.
    for (const std::string& path : folders)
        ListPresetFilesIn(path, visited, files);
}

int32_t CountPresetsBelow(MXMLItem& root)
{
    int32_t count = 0;
    // A preset's children are not searched, so a preset nested in another counts once.
    WalkPresetTree(root, [&](MXMLItem& item) {
        if (!IsPresetElement(item))
            return PresetWalk::kContinue;
        ++count;
        return PresetWalk::kSkipChildren;
    });
    return count;
}

// The folder's sub-items become those of staged; staged is left empty.
void TakeSubItems(MXMLItem& folder, MXMLItem& staged)
{
    // The depth check runs before the folder is emptied, so a tree too deep leaves the folder
    // untouched.
    if (folder.GetLevel() + staged.GetDepthBelow() > MXMLItem::kMaxLevel)
        MThrow("XML elements are nested too deeply.");
    folder.RemoveAllSubItems();
    // Taken from the end, where removing one moves nothing, and adopted in
    // their order: a large import costs its size, not its square.
    std::vector<std::unique_ptr<MXMLItem>> taken;
    taken.reserve(size_t(staged.GetSubItemCount()));
    while (staged.GetSubItemCount() > 0)
        taken.emplace_back(RemoveXMLNodeAt(staged, staged.GetSubItemCount() - 1, true, false));
    // Walking the taken items backwards restores the order they had in staged.
    for (auto item = taken.rbegin(); item != taken.rend(); ++item)
        folder.AdoptSubItem(std::move(*item));
}

// Imports only ever append, so presets need no name (colour and envelope
// presets have none); folders do, as adding merges them by name.
MPresetTreeLimits ImportLimits()
{
    MPresetTreeLimits limits;
    limits.presetNamesRequired = false;
    return limits;
}

}  // namespace

void ExportPresetFolder(const MXMLItem& folder, const MString& path)
{
    MXMLItem copy;
    XMLNodeCopy(copy, folder);
    WritePresetsFile(copy, path);
}

void LoadPresetFile(const MString& path, MXMLItem& root)
{
    MXMLItem loaded;
    loaded.LoadFromFile(path);
    AcceptPresetFileTree(loaded, root);
}

void AcceptPresetFileTree(MXMLItem& loaded, MXMLItem& root)
{
    // An empty name means the loaded item holds no element at all.
    if (loaded.name.IsEmpty())
        MThrow("The XML does not contain any elements.");
    ValidatePresetTree(loaded, ImportLimits());
    // Root is written only once the tree has passed validation.
    XMLNodeCopy(root, loaded);
}

void RequirePresetsInFile(MXMLItem& root)
{
    if (CountPresetsBelow(root) == 0)
        MThrow("The file holds no presets; nothing has been imported.");
}

void PrefixPresetInfo(MXMLItem& root, const MString& text)
{
    if (text.IsEmpty())
        return;
    MXMLTreeIterator walk(&root);
    while (MXMLItem* item = walk.Next()) {
        if (!IsPresetElement(*item))
            continue;
        // The text goes first and the result is trimmed: text "Bass " with no info gives "Bass".
        MString info = text;
        info += item->GetAttribute("info", MString());
        info.Trim();
        item->SetAttribute("info", info);
    }
}

int32_t ImportPresetTree(MXMLItem& folder, MXMLItem& root, MPresetImportMode mode, bool categories)
{
    ValidatePresetTree(root, ImportLimits());
    // Everything is done on a staged copy first; the folder changes only
    // once nothing can fail any more but memory.
    MXMLItem staged;
    if (mode == MPresetImportMode::kReplace) {
        XMLNodeCopy(staged, root);
        TakeSubItems(folder, staged);
        // Counted after the move, so this is the number of presets the folder now holds.
        return CountPresetsBelow(folder);
    }
    XMLNodeCopy(staged, folder);
    MXMLItem incoming;
    XMLNodeCopy(incoming, root);
    // Duplicates are added rather than merged, so presets with the same names appear twice.
    const int32_t added = MergePresets(staged, incoming, -1, MPresetMergeMode::kAddDuplicates, categories);
    TakeSubItems(folder, staged);
    return added;
}

void ListPresetFiles(const MString& folder, MStringList& files)
{
    // Each listing starts with no visited folders, so separate calls do not affect each other.
    MVisitedFolders visited;
    ListPresetFilesIn(ToNativePath(folder), visited, files);
}

int32_t ImportAllPresetFiles(MXMLItem& folder, const MString& directory,
                             const std::function<void(const MString& file, const MString& message)>& failed)
{
    MStringList files;
    ListPresetFiles(directory, files);
    int32_t total = 0;
    for (int32_t i = 0; i < files.GetCount(); ++i) {
        try {
            MXMLItem root;
            LoadPresetFile(files[i], root);
            total += ImportPresetTree(folder, root, MPresetImportMode::kAdd, true);
        } catch (const MException& exception) {
            // A failing file leaves the folder as it was; files imported before it keep their
            // presets, and the loop goes on with the next file.
            failed(files[i], exception.GetMessage());
        }
    }
    return total;
}
