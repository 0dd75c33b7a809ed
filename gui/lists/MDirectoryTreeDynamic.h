#pragma once
// The node of the directory tree: one directory of the file system, listed
// lazily. A node lists its sub-directories only when the tree first needs
// them, and tells whether it has any with a probe that reads at most one
// directory entry. With the directory settings on, a node carries the icon of
// the nearest ".directoryicon" and the font named by its ".dirsettings".

#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/MList.h"
#include "core/MObject.h"
#include "core/MString.h"
#include "gui/lists/MListItems.h"

class MBitmap;
class MStringList;

class MDirectoryTreeDynamic {
public:
    // loadState bits.
    enum : uint8_t {
        kChildrenLoaded = 1,
        kProbed = 2,
        kProbeFoundNone = 4,
    };
    // options bits; children take both from their parent.
    enum : uint8_t {
        kShowFiles = 1,
        kUseDirectorySettings = 2,
    };

    // A child below the parent's full path; with the settings on it looks up
    // its icon and reads its ".dirsettings". Linking is the caller's.
    MDirectoryTreeDynamic(const MString& parentPath, bool useDirectorySettings, const MString& name, bool isFile,
                          bool showFiles);
    // The root: name and rootPath are the root path; no icon, no settings.
    MDirectoryTreeDynamic(const MString& rootPath, bool showFiles, bool useDirectorySettings);
    ~MDirectoryTreeDynamic();
    // Freed nodes are kept (up to a bound, for the library's life) for the
    // next listing to take.
    static void* operator new(size_t bytes);
    static void operator delete(void* node, size_t bytes) noexcept;
    MDirectoryTreeDynamic(const MDirectoryTreeDynamic&) = delete;
    MDirectoryTreeDynamic& operator=(const MDirectoryTreeDynamic&) = delete;

    // Appends one child per sub-directory (then per file with showFiles),
    // sorted ignoring case and accents. Does not set kChildrenLoaded. A
    // directory that cannot be listed ends the listing quietly.
    void LoadChildren();
    // LoadChildren once: when kChildrenLoaded is clear, lists and sets it.
    void EnsureLoaded();
    // Whether the row gets an open/close mark; probes an unloaded node once.
    bool HasChildren();
    // Opening sets the flag; closing also deletes the children and clears
    // kChildrenLoaded, so the next opening lists again.
    void SetOpen(bool open);
    // Deletes the children and clears the loaded and probed bits: the next
    // paint probes and the next opening lists again.
    void Refresh();
    // Deletes every node of the list (unless kept) and empties it.
    static void DeleteChildren(MList<MDirectoryTreeDynamic>& list, bool keep, bool freeStorage);
    // Links the child after the last child and takes it.
    void AppendChild(std::unique_ptr<MDirectoryTreeDynamic> child);

    MString GetFullPath() const;
    // The path below the root; empty for the root.
    MString GetRelativePath() const;
    bool IsOpen() const { return (flags & kTreeItemOpen) != 0; }
    bool ShowsFiles() const { return (options & kShowFiles) != 0; }
    bool UsesDirectorySettings() const { return (options & kUseDirectorySettings) != 0; }
    bool HasIcon() const { return icon != nullptr; }

    MString name;
    bool isFile = false;
    int32_t dataKind = 0;
    MObject* data = nullptr;
    uint32_t flags = kListItemEnabled | kListItemHasCheckBox;
    MDirectoryTreeDynamic* parent = nullptr;
    MDirectoryTreeDynamic* next = nullptr;
    MDirectoryTreeDynamic* previous = nullptr;
    int32_t level = 0;
    uint8_t loadState = 0;
    MList<MDirectoryTreeDynamic> children;
    MString rootPath;
    uint8_t options = 0;
    // The directory icon (never an empty one); null when there is none (most folders: a listing
    // of thousands of nodes carries no empty pictures).
    std::unique_ptr<MBitmap> icon;
    int32_t font = -1;

private:
    void LoadDirectorySettings(const MString& path);
    void AppendListed(const MString& path, const MStringList& names, bool isFile);
};
