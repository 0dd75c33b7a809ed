/*
 * Builds the folder and file paths data is kept under, and moves, copies and creates the trees
 * behind them. Special folders come from kSpecialFolders by index, resolved against a base folder
 * and expanded from the home prefix. Only the entries marked ours are created on a query. User
 * data paths sit below the user's data root and fall back to, or are seeded by copying from, the
 * matching global path. MoveTreesInto gathers every file of its sources, sorts them newest first
 * and moves each into a free name before pruning the folders it emptied.
 */
#include "io/MDataPaths.h"

#include "core/MBuffer.h"
#include "core/MException.h"
#include "core/MPath.h"
#include "core/MStringFormatter.h"
#include "core/MStringList.h"
#include "core/MTranslate.h"
#include "io/MFile.h"
#include "core/MDateTime.h"
#include "io/MFileStream.h"
#include "io/MModule.h"
#include "platform/folders/Folders.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Where each special folder lies on Linux, and whether it is one of the
// maker's own folders, which a query may create. The user's and the
// system's folders are only named, never made.
enum class Base { MachineData, UserData, Home, System };

struct SpecialFolder {
    Base base;
    const char* path; // below the base
    bool ours;
};

// Indexed by MModule's folder numbers, so its order and its kFolderCount entries must match them.
const SpecialFolder kSpecialFolders[MModule::kFolderCount] = {
    {Base::MachineData, "", true},                       // 0 machine-wide data root
    {Base::UserData, "", true},                          // 1 user's data root
    {Base::Home, "", false},                             // 2 home
    {Base::System, "/usr/local/share/Documents", false}, // 3 shared documents
    {Base::Home, "/Documents", false},                   // 4 documents
    {Base::System, "/opt", false},                       // 5 applications
    {Base::System, "/usr/lib", false},                   // 6 system library
    {Base::MachineData, "/Menu", true},                  // 7 machine-wide menu folder
    {Base::UserData, "/Menu", true},                     // 8 user's menu folder
    {Base::MachineData, "/Menu", true},                  // 9 the same as 7
    {Base::UserData, "/Menu", true},                     // 10 the same as 8
    {Base::Home, "/Desktop", false},                     // 11 desktop
    {Base::Home, "/Desktop", false},                     // 12 desktop
    {Base::System, "/usr/share/fonts", false},           // 13 system folder (its fonts)
    {Base::System, "/usr/local/share/fonts", false},     // 14 fonts
    {Base::Home, "/Downloads", false},                   // 15 downloads
    {Base::Home, "/Music", false},                       // 16 music
    {Base::Home, "/Videos", false},                      // 17 movies
    {Base::Home, "/Pictures", false},                    // 18 pictures
    {Base::MachineData, "/tmp", true},                   // 19 machine-wide temporary folder
    {Base::UserData, "/!temp", true},                    // 20 user's temporary folder
};

// System folders have no base here: SpecialFolderPath hands their path to FoldersGetSystemFolder
// instead, and this returns empty for them.
std::string BasePath(Base base)
{
    switch (base) {
    case Base::MachineData:
        return FoldersGetMachineData();
    case Base::UserData:
        return FoldersGetUserData() + "/Vantrel";
    case Base::Home:
        return FoldersGetHome();
    case Base::System:
        break;
    }
    return std::string();
}

MString SpecialFolderPath(int32_t index)
{
    const SpecialFolder& folder = kSpecialFolders[index];
    const std::string path =
        folder.base == Base::System ? FoldersGetSystemFolder(folder.path) : BasePath(folder.base) + folder.path;
    // Expanded after joining, so a base given with the home prefix still yields a full path.
    return ExpandHomePath(MStringFromPlatformText(path.c_str()));
}

// The module's own sub-folder name, or empty.
MString ModuleFolder(const MModule* module, bool inModuleFolder)
{
    return inModuleFolder && module ? module->GetName() : MString();
}

[[noreturn]] void ThrowCannotCreate(const MString& path)
{
    MThrow(MStringFormatter::Format(MTranslateMessage("Could not create path \"{0}\"."), path));
}

}  // namespace

// ---- Folders -----------------------------------------------------------------

void MFile::CreatePath(const MString& path)
{
    if (path.IsEmpty() || MFile::IsDirectory(path))
        return;
    // The search starts at index 1 so that a leading "/" gives no empty level: "/a/b/c" creates
    // "/a", then "/a/b", then "/a/b/c", each only when missing.
    for (int32_t slash = path.FindChar(u'/', 1); slash >= 0; slash = path.FindChar(u'/', slash + 1)) {
        const MString level = path.Mid(0, slash);
        if (!MFile::IsDirectory(level))
            MFile::CreateDir(level);
    }
    MFile::CreateDir(path);
    // The final check throws naming the whole path when the last level still is no folder.
    if (!MFile::IsDirectory(path))
        ThrowCannotCreate(path);
}

void MFile::CopyTree(const MString& source, const MString& destination)
{
    // Anything that is not a folder is copied as a single file.
    if (!MFile::IsDirectory(source)) {
        MFile::CopyFile(source, destination);
        return;
    }
    MFile::CreatePath(destination);
    MStringList entries;
    MString base = source;
    MString folder = source;
    MFile::GetFileList(true, true, base, folder, false, entries, nullptr);
    // Each listed entry is taken as a name relative to source and copied into the same name below
    // destination, recursing into subfolders.
    for (int32_t i = 0; i < entries.GetCount(); ++i)
        MFile::CopyTree(JoinPath(source, entries[i]), JoinPath(destination, entries[i]));
}

namespace {

// One file a move may take: its folder, its name below that folder, when it
// was last changed and which source holds it.
struct MoveCandidate {
    MString source;
    MString relative;
    int64_t modified;
    int32_t order;
};

int64_t ModifiedSeconds(const MString& path)
{
    try {
        MDateTime modified;
        MFile::GetFileTimes(path, nullptr, &modified, nullptr);
        return modified.ToSeconds();
    } catch (const MException&) {
        // A file whose time cannot be read counts as the oldest, so it sorts after every file with
        // a time.
        return INT64_MIN;
    }
}

// True when one of the folders is the other or lies inside it: moving
// between them would move the destination into itself.
bool Nested(const MString& a, const MString& b)
{
    const auto inside = [](const MString& inner, const MString& outer) {
        // The '/' check keeps a shared prefix from counting: "/a/bc" is not inside "/a/b", because
        // the character after "/a/b" is 'c'.
        return inner == outer || (inner.GetLength() > outer.GetLength() && inner.GetChar(outer.GetLength()) == u'/' &&
                                  inner.Mid(0, outer.GetLength()) == outer);
    };
    return inside(a, b) || inside(b, a);
}

// Removes the folders below root that are empty, deepest first, then root
// itself when it is empty; a folder that still holds anything stays.
void RemoveEmptyFolders(const MString& root)
{
    MStringList folders;
    MFile::GetFileListRecursed(true, false, root, root, true, folders, nullptr);
    // Walks the listing backward and ends at index -1, which stands for root itself; each removal
    // that fails is ignored, so a folder that still holds anything stays.
    for (int32_t i = folders.GetCount() - 1; i >= -1; --i) {
        try {
            MFile::RemoveDirectory(i >= 0 ? folders[i] : root);
        } catch (const MException&) {
        }
    }
}

}  // namespace

int32_t MFile::MoveTreesInto(const MStringList& sources, const MString& destination) noexcept
{
    return MEntryPoint<int32_t>(
        "MFile::MoveTreesInto",
        [&]() -> int32_t {
            const MString target = ExpandHomePath(destination);
            std::vector<MoveCandidate> candidates;
            MStringList roots;
            for (int32_t i = 0; i < sources.GetCount(); ++i) {
                const MString source = ExpandHomePath(sources[i]);
                // A source that nests with the destination or is no folder adds neither candidates
                // nor a root to prune.
                if (Nested(source, target) || !MFile::IsDirectory(source))
                    continue;
                roots.Add(source);
                MStringList files;
                MFile::GetFileListRecursed(false, true, source, MString(), true, files, nullptr);
                for (int32_t f = 0; f < files.GetCount(); ++f)
                    candidates.push_back({source, files[f], ModifiedSeconds(JoinPath(source, files[f])), i});
            }
            std::stable_sort(candidates.begin(), candidates.end(), [](const MoveCandidate& a, const MoveCandidate& b) {
                // Newest first, and on equal times the earlier source first. Example: a/x changed
                // at 100 and b/x at 200; b/x sorts first and moves, then a/x finds its target
                // taken and stays.
                return a.modified != b.modified ? a.modified > b.modified : a.order < b.order;
            });
            int32_t moved = 0;
            for (const MoveCandidate& candidate : candidates) {
                const MString to = JoinPath(target, candidate.relative);
                try {
                    // Also leaves a name already in the destination before the move untouched.
                    if (MFile::Exists(to))
                        continue;
                    MFile::CreatePath(GetDirectory(to));
                    // Never replaces: a name taken meanwhile keeps the file here.
                    MFile::Rename(JoinPath(candidate.source, candidate.relative), to);
                    ++moved;
                } catch (const MException&) {
                }
            }
            // Pruning comes after all moves, so that a folder is only removed once every file that
            // could leave it has been tried.
            for (int32_t i = 0; i < roots.GetCount(); ++i)
                RemoveEmptyFolders(roots[i]);
            return moved;
        },
        0);
}

MString ReadTextFromStream(MStream& stream, bool rewind)
{
    if (rewind)
        stream.Seek(0, MStream::kFromStart);
    MString text;
    char block[256];
    for (;;) {
        // Reads 256-byte blocks until a read gives less than one byte.
        const int32_t count = stream.Read(block, sizeof block);
        if (count < 1)
            break;
        for (int32_t i = 0; i < count; ++i) {
            // Zero bytes become line feeds before the append, so they survive the later
            // control-character removal as line breaks.
            if (block[i] == 0)
                block[i] = '\n';
        }
        text.Append(block, count);
    }
    text.RemoveControlCharacters();
    return text;
}

// ---- Special folders and data roots ---------------------------------------

MString MModule::GetSpecialFolderPath(int32_t index)
{
    // Checks the index against kFolderCount before the table is indexed with it.
    MCheckIndex(index, kFolderCount);
    return SpecialFolderPath(index);
}

MString MModule::GetDataPath_GlobalRoots(int32_t index)
{
    const MString path = GetSpecialFolderPath(index);
    // The user's temporary folder is always made, and a failure to make it propagates to the
    // caller.
    if (index == kFolderUserTemporary) {
        MFile::CreatePath(path);
        return path;
    }
    // Only the entries marked ours are created, and failures there are swallowed; system and home
    // folders are named as they are.
    if (kSpecialFolders[index].ours && !MFile::Exists(path)) {
        try {
            MFile::CreatePath(path);
        } catch (const MException&) {
            // A folder that cannot be made is named all the same.
        }
    }
    return path;
}

MString MModule::GetDataPath_User(const MString& subFolder, bool fallBack)
{
    const MString path = ExpandHomePath(JoinPath(GetDataPath_GlobalRoots(kFolderUserData), subFolder));
    if (!MFile::Exists(path)) {
        // With fallBack set, a missing user folder yields the global folder for the same
        // sub-folder, which that call creates.
        if (fallBack)
            return GetDataPath_Global(subFolder);
        MEntryPoint("MModule::GetDataPath_User", [&path] { MFile::CreatePath(path); });
    }
    return path;
}

MString MModule::GetDataPath_Global(const MString& subFolder)
{
    const MString path = ExpandHomePath(JoinPath(GetDataPath_GlobalRoots(kFolderGlobalData), subFolder));
    MEntryPoint("MModule::GetDataPath_Global", [&path] { MFile::CreatePath(path); });
    return path;
}

MString MModule::GetDataPath_File_User(const MModule* module, const MString& name, bool inModuleFolder)
{
    // The user folder is asked for without fallBack, so it is created when missing.
    const MString path = JoinPath(GetDataPath_User(ModuleFolder(module, inModuleFolder), false), name);
    if (MFile::Exists(path))
        return path;
    // When the user's file is missing it is seeded by copying the global file or tree of the same
    // name, and the user path is returned.
    MEntryPoint("MModule::GetDataPath_File_User", [&] {
        MFile::CopyTree(GetDataPath_File_Global(module, name, inModuleFolder), path);
    });
    return path;
}

MString MModule::GetDataPath_File_Global(const MModule* module, const MString& name, bool inModuleFolder)
{
    // With inModuleFolder unset or no module, the name sits directly in the global data root.
    return JoinPath(GetDataPath_Global(ModuleFolder(module, inModuleFolder)), name);
}

MString MModule::GetDocumentationFolder(const MModule* module)
{
    // Without a module the documentation lies in "Doc" below the global "Data" folder.
    return JoinPath(GetDataPath_Global("Data"), module ? module->GetDocumentationFolderName() : MString("Doc"));
}

MString MModule::LoadDocumentation(const MModule* module, const MString& name)
{
    return MEntryPoint<MString>(
        "MModule::LoadDocumentation",
        [&]() -> MString {
            MString fileName = name;
            fileName += ".txt";
            const MString file = JoinPath(GetDocumentationFolder(module), fileName);
            // A missing documentation file gives empty text, not an error.
            if (!MFile::Exists(file))
                return MString();
            MFileStream stream(file, MFileStream::kRead);
            return ReadTextFromStream(stream, true);
        },
        MString());
}
