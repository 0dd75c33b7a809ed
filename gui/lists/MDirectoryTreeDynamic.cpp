/*
 * Models one file system folder, or file, as a tree node whose children are read from disk only on
 * demand. A parent links each child with parent, sibling and level data, and the full path is
 * rebuilt by walking the parents up to the root's stored path. Listing, probing, closing and
 * refreshing keep three loadState bits in step, and closing or refreshing deletes the whole
 * sub-tree. Node memory of exactly the node's size is recycled through a locked pool of freed
 * blocks that lives until static destruction.
 */
#include "gui/lists/MDirectoryTreeDynamic.h"

#include <atomic>
#include <mutex>
#include <new>
#include <vector>

#include "core/MException.h"
#include "core/MPath.h"
#include "core/MStringList.h"
#include "graphics/MBitmap.h"
#include "gui/lists/MDirectoryIcons.h"
#include "io/MFile.h"
#include "io/MXMLItem.h"
#include "values/MGUIEnumerations.h"

MDirectoryTreeDynamic::MDirectoryTreeDynamic(const MString& parentPath, bool useDirectorySettings,
                                             const MString& name, bool isFile, bool showFiles)
    : name(name), isFile(isFile),
      options(uint8_t((showFiles ? kShowFiles : 0) | (useDirectorySettings ? kUseDirectorySettings : 0)))
{
    // Without the settings a child never looks on disk for its icon or ".dirsettings".
    if (!useDirectorySettings)
        return;
    const MString path = JoinPath(parentPath, name);
    auto found = std::make_unique<MBitmap>();
    MGetDirectoryIcon(path, *found);
    // An empty bitmap is dropped, so icon stays null for folders with none.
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
    // data is deleted only when dataKind is 2; for any other kind the destructor leaves it alone.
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

namespace {

// Freed node blocks are kept for the next listing, up to a bound: a folder
// listed again takes them instead of memory fresh from the system, whose
// first touch costs more than the listing itself. Under AddressSanitizer
// every node is its own allocation, so that a use after free is reported.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kKeepDirectoryNodeBlocks = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kKeepDirectoryNodeBlocks = false;
#else
constexpr bool kKeepDirectoryNodeBlocks = true;
#endif
#else
constexpr bool kKeepDirectoryNodeBlocks = true;
#endif
// At most this many freed blocks are held; further deletes go straight back to the system.
constexpr size_t kDirectoryNodeBlocksKept = 32768;

// Set once the kept blocks are gone (the library's end): later nodes are
// freed straight away.
constinit std::atomic<bool> gDirectoryNodeBlocksGone{false};

struct MDirectoryNodeBlocks {
    std::mutex lock;
    std::vector<void*> free;
    ~MDirectoryNodeBlocks()
    {
        // Set before the blocks are freed, so a node deleted later in shutdown bypasses the pool
        // that is gone.
        gDirectoryNodeBlocksGone = true;
        for (void* block : free)
            ::operator delete(block);
    }
};

MDirectoryNodeBlocks& DirectoryNodeBlocks()
{
    static MDirectoryNodeBlocks blocks;
    return blocks;
}

bool KeepsDirectoryNodeBlock(size_t bytes)
{
    // Only blocks of exactly the node's size take part; a request of any other size uses the
    // global operators.
    return kKeepDirectoryNodeBlocks && bytes == sizeof(MDirectoryTreeDynamic) && !gDirectoryNodeBlocksGone;
}

} // namespace

void* MDirectoryTreeDynamic::operator new(size_t bytes)
{
    if (KeepsDirectoryNodeBlock(bytes)) {
        MDirectoryNodeBlocks& blocks = DirectoryNodeBlocks();
        const std::lock_guard<std::mutex> guard(blocks.lock);
        // An empty pool falls through to the global operator new.
        if (!blocks.free.empty()) {
            void* block = blocks.free.back();
            blocks.free.pop_back();
            return block;
        }
    }
    return ::operator new(bytes);
}

void MDirectoryTreeDynamic::operator delete(void* node, size_t bytes) noexcept
{
    if (!node)
        return;
    if (KeepsDirectoryNodeBlock(bytes)) {
        MDirectoryNodeBlocks& blocks = DirectoryNodeBlocks();
        const std::lock_guard<std::mutex> guard(blocks.lock);
        // A full pool, or a failed push_back, frees the block with the global operator delete.
        if (blocks.free.size() < kDirectoryNodeBlocksKept) {
            try {
                blocks.free.push_back(node);
                return;
            } catch (const std::bad_alloc&) {
                // No room to keep it: it is freed below.
            }
        }
    }
    ::operator delete(node);
}

void MDirectoryTreeDynamic::AppendListed(const MString& path, const MStringList& names, bool isFile)
{
    const bool useSettings = UsesDirectorySettings();
    // Every child inherits this node's options.
    for (const MString& childName : names)
        AppendChild(std::make_unique<MDirectoryTreeDynamic>(path, useSettings, childName, isFile, ShowsFiles()));
}

void MDirectoryTreeDynamic::LoadChildren()
{
    if (isFile)
        return;
    // Example: root "/home" with child "a" gives "/home/a" here.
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
    // One reservation covers both lists, so appending does not grow the storage in steps.
    children.ReservePow2(children.GetCount() + folders.GetCount() + files.GetCount());
    AppendListed(path, folders, false);
    AppendListed(path, files, true);
}

void MDirectoryTreeDynamic::EnsureLoaded()
{
    if (loadState & kChildrenLoaded)
        return;
    LoadChildren();
    // Set even when the listing failed part way, so the folder is not read again until it is
    // closed or refreshed.
    loadState |= kChildrenLoaded;
}

bool MDirectoryTreeDynamic::HasChildren()
{
    // Once listed, the count decides; the probe result no longer matters.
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
        // The probe reads at most one entry and passes false for files.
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
    // kProbed stays set, so a closed node keeps its earlier probe result for its mark.
    loadState &= uint8_t(~kChildrenLoaded);
}

void MDirectoryTreeDynamic::Refresh()
{
    DeleteChildren(children, false, true);
    // Clearing kProbed as well makes the next HasChildren read the disk again.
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
    // Levels count from the root at 0: a child of the root is 1, a grandchild 2.
    added->level = level + 1;
    added->previous = last;
    added->next = nullptr;
    if (last)
        last->next = added;
}

MString MDirectoryTreeDynamic::GetFullPath() const
{
    // Only the root stores a path; every other node's path is built from its ancestors' names.
    if (!parent)
        return rootPath;
    return JoinPath(parent->GetFullPath(), name);
}

MString MDirectoryTreeDynamic::GetRelativePath() const
{
    if (!parent)
        return MString();
    // Example: root, then "a", then "b" gives the relative path "a/b" for the grandchild.
    return JoinPath(parent->GetRelativePath(), name);
}
