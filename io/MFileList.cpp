// Folder listings.
#include "io/MFile.h"

#include "core/MStringList.h"
#include "io/MFilePlatform.h"
#include "platform/folders/Folders.h"

namespace {

// The text after the last "." of a name; empty when it has none.
MString ExtensionOf(const MString& name)
{
    const int32_t dot = name.ReverseFindChar(u'.');
    return dot < 0 ? MString() : name.Mid(dot + 1, name.GetLength() - dot - 1);
}

}  // namespace

namespace MFile {

DirectoryIterator::~DirectoryIterator()
{
    Close();
}

void DirectoryIterator::Open(const MString& folder, bool includeFolders, bool includeFiles,
                             const MFileTypeList* filter)
{
    Close();
    fFolder = ExpandHomePath(folder);
    fIncludeFolders = includeFolders;
    fIncludeFiles = includeFiles;
    fFilter = filter;
    fVolumes = MString::CompareNoCase(fFolder, "/Volumes") == 0;
    FSRef ref;
    if (!MFilePlatform::Resolve(fFolder, ref) || FSOpenIterator(&ref, kFSIterateFlat, &fIterator) != noErr) {
        fIterator = nullptr;
        MThrowFormatted(MException::kGeneral, "Could not access path \"{0}\" to get file list.", folder);
    }
}

bool DirectoryIterator::Next(DirectoryEntry& entry)
{
    while (fIterator) {
        ItemCount count = 0;
        FSCatalogInfo info{};
        HFSUniStr255 name;
        const OSErr result =
            FSGetCatalogInfoBulk(fIterator, 1, &count, nullptr, kFSCatInfoNodeFlags, &info, nullptr, nullptr, &name);
        if (count == 0) {
            if (result == errFSNoMoreItems)
                return false;
            MThrowFormatted(MException::kGeneral, "Could not access path \"{0}\" to get file list.", fFolder);
        }
        const MString text(name.unicode, name.length);
        // A name holding "\" cannot be reached by path: normalising would
        // turn it into separators, so that "..\..\x" named a file outside
        // the folder.
        if (text.FindChar(u'\\') >= 0)
            continue;
        const bool isFolder = fVolumes || (info.nodeFlags & kFSNodeIsDirectoryMask) != 0;
        // Without a filter no extension is taken: a listing makes one text per name.
        const bool accepted = isFolder ? fIncludeFolders
                                       : fIncludeFiles && (!fFilter || MFileTypesAccept(fFilter, ExtensionOf(text)));
        if (accepted) {
            entry.name = text;
            entry.isFolder = isFolder;
            return true;
        }
    }
    return false;
}

void DirectoryIterator::Close()
{
    if (fIterator)
        FSCloseIterator(fIterator);
    fIterator = nullptr;
}

void GetFileList(bool includeFolders, bool includeFiles, MString& base, MString& path, bool recursive,
                 MStringList& list, const MFileTypeList* filter)
{
    path = ExpandHomePath(path);
    MString prefix = path;
    if (!base.IsEmpty()) {
        base = MakeRelativePath(path, ExpandHomePath(base));
        prefix = base;
    }
    if (!IsDirectory(path)) {
        if (includeFiles && Exists(path) && MFileTypesAccept(filter, GetFileExtension(path)))
            list.Add(prefix);
        return;
    }
    GetFileListRecursed(includeFolders, includeFiles, path, prefix, recursive, list, filter);
    if (!recursive)
        list.Sort();
}

void GetFileListRecursed(bool includeFolders, bool includeFiles, const MString& folder, const MString& prefix,
                         bool recursive, MStringList& list, const MFileTypeList* filter)
{
    // A folder that cannot be listed ends its own listing only: what was
    // added stays, and the caller goes on with its next entry.
    MEntryPoint("MFile::GetFileListRecursed", [&] {
        DirectoryIterator iterator;
        iterator.Open(folder, includeFolders || recursive, includeFiles, filter);
        DirectoryEntry entry;
        while (iterator.Next(entry)) {
            const MString text = JoinPath(prefix, entry.name);
            if (!entry.isFolder) {
                list.Add(text);
                continue;
            }
            if (includeFolders)
                list.Add(text);
            if (recursive)
                GetFileListRecursed(includeFolders, includeFiles, JoinPath(folder, entry.name), text, recursive, list,
                                    filter);
        }
    });
}

void GetVolumeList(MStringList& list)
{
    // The platform's mount folders stand for "/Volumes": each volume is a
    // folder inside one of them, named by its full path.
    for (const std::string& folder : FoldersGetVolumeFolders()) {
        const MString path = MStringFromPlatformText(folder.c_str());
        if (IsDirectory(path))
            GetFileListRecursed(true, false, path, path, false, list, nullptr);
    }
    list.Sort();
}

}  // namespace MFile
