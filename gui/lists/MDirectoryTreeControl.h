#pragma once
// The directory tree ("directorytree"): the tree template over lazily listed
// directory nodes, with a root caption, paths for the dialogs and the file
// selector, optional Create/Rename/Delete buttons and, when the root is "/",
// buttons for the well-known folders and a menu of the mounted volumes. The
// root path is saved with the window state.

#include <memory>

#include "core/MStringList.h"
#include "gui/lists/MDirectoryTreeDynamic.h"
#include "gui/lists/MTreeControlT.h"

class MButton;
class MLayout;
class MMenu;
struct MOnClickParams;

template <>
struct MTreeItemTraits<MDirectoryTreeDynamic> {
    // Closing a node deletes its children; the next opening lists again.
    static constexpr bool kClosingDeletesChildren = true;
    static void EnsureLoaded(MDirectoryTreeDynamic* node) { node->EnsureLoaded(); }
    static bool HasChildren(MDirectoryTreeDynamic* node) { return node->HasChildren(); }
    static MString GetId(const MDirectoryTreeDynamic* node) { return node->name; }
    static void SetOpen(MDirectoryTreeDynamic* node, bool open) { node->SetOpen(open); }
    // Enters each folder (device, inode) once per recursive open; visited
    // is the set of the walk.
    static bool EnterOnce(MDirectoryTreeDynamic* node, void* visited);
};

extern template class MTreeControlT<MDirectoryTreeDynamic>;

class MDirectoryTreeControl : public MTreeControlT<MDirectoryTreeDynamic> {
public:
    using Node = MDirectoryTreeDynamic;

    // Nobody passes showFiles; the loader's "directorytree" is root "/"
    // with the directory settings on.
    MDirectoryTreeControl(MControl* parent, const MString& id, const MString& rootPath, bool showFiles,
                          bool useDirectorySettings);
    ~MDirectoryTreeControl() override;

    bool SaveState(MXMLItem& item) override;
    void LoadState(MXMLItem& item) override;

    // Replaces the whole tree by a new open root for the path (with the
    // options of the current root); the caption is the path with
    // pathAsCaption (unless it is "/"), else "Root".
    void SetRootPath(const MString& path, bool notify, bool pathAsCaption);
    void SetRootCaption(const MContent& content);
    const MContent& GetRootCaption() const { return fRootCaption; }
    MString GetRootPath();

    // The node's full path; the root path for null.
    MString GetPath(Node* node);
    // The path below the root; empty for null and the root.
    MString GetRelativePath(Node* node);
    // Walks the components ignoring case, listing on the way; with nearest
    // the deepest node reached, else null when a component is missing.
    Node* FindItemByPath(const MString& relativePath, bool nearest);
    // Opens the way to the path's nearest node, scrolls to it and selects it.
    void SelectPath(const MString& relativePath, bool notify);
    void SelectFullPath(const MString& absolutePath, bool notify);
    // Forgets and lists again a node's children: closed, unchecked.
    void ReloadItem(Node* node);
    // The node that becomes current when the node's sub-tree goes: the next
    // sibling of a leaf, else the parent.
    Node* GetItemAfterRemoval(Node* node) override;

    // The Create/Rename/Delete row (into the layout, or a new bottom one)
    // and, with the root "/", the folder column and "Drives".
    void CreateButtons(MLayout* layout, bool flat);
    void OnCreateDirectory(MOnClickParams* params);
    void OnRenameDirectory(MOnClickParams* params);
    void OnDeleteDirectory(MOnClickParams* params);
    void OnFolderButton(MOnClickParams* params);
    void OnDrivesButton(MOnClickParams* params);
    void OnDriveChosen(MOnNotifyParams* params);

    // What the row of a node shows: the root caption for the root, else the
    // name with the node's icon and font.
    MContent GetItemContent(Node* node);

    const MStringList& GetFolderPaths() const { return fFolderPaths; }
    const MStringList& GetVolumePaths() const { return fVolumePaths; }
    MMenu* GetDrivesMenu() const { return fDrivesMenu.get(); }

protected:
    MContent GetRowContent(Node* node) override { return GetItemContent(node); }

private:
    MButton* AddCommandButton(MLayout* layout, const MString& id, const MContent& content, bool flat);

    MContent fRootCaption;
    std::unique_ptr<MMenu> fDrivesMenu;
    MStringList fFolderPaths;
    MStringList fVolumePaths;
    MList<MBitmap> fVolumeIcons;
};

// The loader's element "directorytree".
MControl* MMakeDirectoryTree(MControl* parent);
