#include "gui/lists/MDirectoryTreeDynamic.h"

#include "core/MException.h"
#include "core/MPath.h"
#include "core/MStringList.h"
#include "graphics/MBitmap.h"
#include "gui/lists/MDirectoryIcons.h"
#include "io/MFile.h"
#include "io/MXMLItem.h"
#include "io/MXMLNodePool.h"
#include "values/MGUIEnumerations.h"

MDirectoryTreeDynamic::MDirectoryTreeDynamic(const MString& parentPath, bool useDirectorySettings,
                                             const MString& name, bool isFile, bool showFiles)
    : name(name), isFile(isFile),
      options(uint8_t((showFiles ? kShowFiles : 0) | (useDirectorySettings ? kUseDirectorySettings : 0)))
{
    if (!useDirectorySettings)
        return;
    const MString path = JoinPath(parentPath, name);
    auto found = std::make_unique<MBitmap>();
    MGetDirectoryIcon(path, *found);
    if (!found->IsEmpty())
        icon = std::move(found);
    LoadDirectorySettings(path);
}

MDirectoryTreeDynamic::MDirectoryTreeDynamic(const MString& rootPath, bool showFiles, bool useDirectorySettings)
    : name(rootPath), rootPath(rootPath),
      options(uint8_t((showFiles ? kShowFiles : 0) | (useDirectorySettings ? kUseDirectorySettings : 0)))
{
}

MDirectoryTreeDynamic::~MDirectoryTreeDynamic()
{
    DeleteChildren(children, false, true);
    if (dataKind == 2)
        delete data;
}

void MDirectoryTreeDynamic::LoadDirectorySettings(const MString& path)
{
    // A broken settings file leaves the control's font; the node is made
    // all the same.
    MEntryPoint("Load directory settings", [&] {
        const MString settings = JoinPath(path, ".dirsettings");
        if (!MFile::IsDirectory(path) || !MFile::Exists(settings))
            return;
        MXMLItem root;
        root.LoadFromFile(settings);
        if (root.HasAttribute("font"))
            font = MStdFont::EnumFromName(root.GetAttribute("font", MString()));
    });
}

void* MDirectoryTreeDynamic::operator new(size_t bytes)
{
    return MXMLNodePool::AllocateNode(bytes);
}

void MDirectoryTreeDynamic::operator delete(void* node, size_t bytes) noexcept
{
    MXMLNodePool::FreeNode(node, bytes);
}

void MDirectoryTreeDynamic::AppendListed(const MString& path, const MStringList& names, bool isFile)
{
    const bool useSettings = UsesDirectorySettings();
    for (const MString& childName : names)
        AppendChild(std::make_unique<MDirectoryTreeDynamic>(path, useSettings, childName, isFile, ShowsFiles()));
}

void MDirectoryTreeDynamic::LoadChildren()
{
    if (isFile)
        return;
    const MString path = GetFullPath();
    // One reading of the directory: sub-directories first, then files.
    MStringList folders;
    MStringList files;
    try {
        MFile::DirectoryIterator iterator;
        iterator.Open(path, true, ShowsFiles(), nullptr);
        MFile::DirectoryEntry entry;
        while (iterator.Next(entry))
            (entry.isFolder ? folders : files).Add(entry.name);
    } catch (const MException&) {
        // An unreadable directory lists what was read before the failure.
    }
    folders.Sort();
    files.Sort();
    children.ReservePow2(children.GetCount() + folders.GetCount() + files.GetCount());
    // The nodes of one listing come from one arena, freed with the last of
    // them: a folder of thousands of entries is not thousands of allocations.
    const MXMLNodePool::Scope listing;
    AppendListed(path, folders, false);
    AppendListed(path, files, true);
}

void MDirectoryTreeDynamic::EnsureLoaded()
{
    if (loadState & kChildrenLoaded)
        return;
    LoadChildren();
    loadState |= kChildrenLoaded;
}

bool MDirectoryTreeDynamic::HasChildren()
{
    if (loadState & kChildrenLoaded)
        return children.GetCount() > 0;
    if (loadState & kProbed)
        return (loadState & kProbeFoundNone) == 0;
    if (isFile)
        return false;
    loadState |= kProbed;
    try {
        MFile::DirectoryIterator iterator;
        iterator.Open(GetFullPath(), true, false, nullptr);
        MFile::DirectoryEntry entry;
        if (!iterator.Next(entry))
            loadState |= kProbeFoundNone;
    } catch (const MException&) {
        // A directory that cannot be read keeps its mark; opening it shows
        // nothing.
    }
    return (loadState & kProbeFoundNone) == 0;
}

void MDirectoryTreeDynamic::SetOpen(bool open)
{
    if (open) {
        flags |= kTreeItemOpen;
        return;
    }
    flags &= ~uint32_t(kTreeItemOpen);
    DeleteChildren(children, false, true);
    loadState &= uint8_t(~kChildrenLoaded);
}

void MDirectoryTreeDynamic::Refresh()
{
    DeleteChildren(children, false, true);
    loadState &= uint8_t(~(kChildrenLoaded | kProbed));
}

void MDirectoryTreeDynamic::DeleteChildren(MList<MDirectoryTreeDynamic>& list, bool keep, bool freeStorage)
{
    list.ClearPointerArray(keep, freeStorage);
}

void MDirectoryTreeDynamic::AppendChild(std::unique_ptr<MDirectoryTreeDynamic> child)
{
    MDirectoryTreeDynamic* last = children.IsEmpty() ? nullptr : children[children.GetCount() - 1];
    MDirectoryTreeDynamic* added = child.get();
    children.Add(std::move(child));
    added->parent = this;
    added->level = level + 1;
    added->previous = last;
    added->next = nullptr;
    if (last)
        last->next = added;
}

MString MDirectoryTreeDynamic::GetFullPath() const
{
    if (!parent)
        return rootPath;
    return JoinPath(parent->GetFullPath(), name);
}

MString MDirectoryTreeDynamic::GetRelativePath() const
{
    if (!parent)
        return MString();
    return JoinPath(parent->GetRelativePath(), name);
}
