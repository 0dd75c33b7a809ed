/*
 * Drives a tree of lazily listed directory nodes: it keeps the root node and its caption, maps
 * paths to nodes and back, and selects nodes by relative or absolute path. Command buttons create,
 * rename and delete folders on disk and then update the affected nodes. With the root at "/" extra
 * buttons jump to well-known folders or to a mounted volume, which replaces the root. Every method
 * that reads or changes nodes holds the control's lock, for writing when nodes change, and the
 * root path goes out with the saved window state and comes back with it.
 */
#include "gui/lists/MDirectoryTreeControl.h"

#include <set>
#include <utility>

#include "core/MPath.h"
#include "graphics/MBitmap.h"
#include "core/MStringFormatter.h"
#include "gui/MLayouts.h"
#include "gui/lists/MMenu.h"
#include "gui/lists/MMenuItem.h"
#include "gui/controls/MButton.h"
#include "gui/lists/MBrowserPaths.h"
#include "gui/lists/MBrowserPrompts.h"
#include "gui/lists/MDirectoryIcons.h"
#include "gui/lists/MTreeControlTImpl.h"
#include "io/MDataPaths.h"
#include "io/MFile.h"
#include "io/MModule.h"

// Returns true when there is no visited set or the folder's identity cannot be read, so such
// folders are always entered.
bool MTreeItemTraits<MDirectoryTreeDynamic>::EnterOnce(MDirectoryTreeDynamic* node, void* visited)
{
    uint64_t device = 0, inode = 0;
    if (!visited || !MFile::GetObjectIdentity(node->GetFullPath(), device, inode))
        return true;
    // insert fails for a (device, inode) pair already in the set, so a folder reached a second
    // time in one walk, for example through a link, is refused.
    return static_cast<std::set<std::pair<uint64_t, uint64_t>>*>(visited)->insert({device, inode}).second;
}

template class MTreeControlT<MDirectoryTreeDynamic>;

namespace {

// The folder buttons of a tree rooted at "/": text, special folder (-1:
// "/" itself) and standard icon.
struct DirectoryTreeFolder {
    const char* text;
    int32_t folder;
    const char* icon;
};
// The button for an entry gets its index here as attachment 0, and CreateButtons fills
// fFolderPaths in the same order, so fFolderPaths[index] is that button's path.
constexpr DirectoryTreeFolder kDirectoryTreeFolders[] = {
    {"Root", -1, "www"},
    {"Home", MModule::kFolderHome, "user"},
    {"Documents", MModule::kFolderDocuments, "pencil"},
    {"Desktop", MModule::kFolderDesktop2, "layout"},
    {"Downloads", MModule::kFolderDownloads, "download"},
    {"My Music", MModule::kFolderMusic, "audio"},
    {"My Video", MModule::kFolderMovies, "video"},
    {"My Pictures", MModule::kFolderPictures, "eye"},
};

// The root row's look: single line, vertically centred, in the italic standard font.
MContent DirectoryTreeCaption(const MString& text)
{
    MContent caption(text);
    caption.SetTextLayoutFlags(MContentData::LayoutVerticallyCentred | MContentData::LayoutSingleLine);
    caption.Edit().fontId = MStdFont::EnumFromName("italic");
    return caption;
}

} // namespace

// With the directory settings on, rows are at least 18 units high; a larger stored height is kept.
MDirectoryTreeControl::MDirectoryTreeControl(MControl* parent, const MString& id, const MString& rootPath,
                                             bool showFiles, bool useDirectorySettings)
    : MTreeControlT<MDirectoryTreeDynamic>(parent, id)
{
    SetOwnsItems(true);
    SetShowRoot(true);
    if (useDirectorySettings && GetItemHeightSetting() < 18)
        MListBoxBase::SetItemHeight(18);
    // The root is made in a unique_ptr and released only once it is complete; SetRootItem receives
    // it with owning items switched on.
    auto root = std::make_unique<Node>(rootPath, showFiles, useDirectorySettings);
    Node* node = root.release();
    SetRootItem(node);
    node->SetOpen(true);
    fRootCaption = DirectoryTreeCaption(MTranslateMessage("Root"));
}

MDirectoryTreeControl::~MDirectoryTreeControl() = default;

// --- Root and paths -----------------------------------------------------------------------------

void MDirectoryTreeControl::SetRootPath(const MString& path, bool notify, bool pathAsCaption)
{
    {
        MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
        // The new root takes its options from the current root before SetRootItem replaces it;
        // with no root both are off.
        const bool showFiles = fRoot && fRoot->ShowsFiles();
        const bool useSettings = fRoot && fRoot->UsesDirectorySettings();
        Node* node = new Node(path, showFiles, useSettings);
        SetRootItem(node);
        node->SetOpen(true);
        const bool showPath = pathAsCaption && path != MString("/");
        fRootCaption = DirectoryTreeCaption(showPath ? path : MTranslateMessage("Root"));
        Actualise();
    }
    // Posted after the guard's block ends, so the write lock is already released.
    if (notify) {
        PostOnChange();
        PostSelectionChange();
    }
}

void MDirectoryTreeControl::SetRootCaption(const MContent& content)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    fRootCaption = content;
    InvalidateItem(fRoot);
}

MString MDirectoryTreeControl::GetRootPath()
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    return fRoot ? fRoot->rootPath : MString();
}

MString MDirectoryTreeControl::GetPath(Node* node)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    // A null node means the root, so callers get the root path rather than an empty string.
    return node ? node->GetFullPath() : GetRootPath();
}

MString MDirectoryTreeControl::GetRelativePath(Node* node)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    return node ? node->GetRelativePath() : MString();
}

MDirectoryTreeControl::Node* MDirectoryTreeControl::FindItemByPath(const MString& relativePath, bool nearest)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    if (!fRoot)
        return nullptr;
    // Empty components are skipped, so "a//b", "/a/b" and "a/b/" all walk a then b. Example:
    // "Music/Missing" with only Music present returns the Music node with nearest, else null.
    MStringList components;
    relativePath.Split(u'/', components);
    Node* node = fRoot;
    // Each node on the way is listed before its children are searched, so an unopened folder can
    // still be found.
    node->EnsureLoaded();
    for (const MString& component : components) {
        if (component.IsEmpty())
            continue;
        const int32_t found = MFindEntryByName(
            node->children.GetCount(), [&](int32_t i) -> const MString& { return node->children[i]->name; },
            component);
        if (found < 0)
            return nearest ? node : nullptr;
        node = node->children[found];
        node->EnsureLoaded();
    }
    return node;
}

void MDirectoryTreeControl::SelectPath(const MString& relativePath, bool notify)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    Node* node = FindItemByPath(relativePath, true);
    if (!node)
        return;
    // Opens every ancestor so the row exists before it is scrolled into view and selected.
    SetAncestorsOpen(node, true, true);
    EnsureVisible(node);
    SetSelectedItem(node, notify);
}

void MDirectoryTreeControl::SelectFullPath(const MString& absolutePath, bool notify)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    MString relative;
    // A path outside the root selects the root, as a relative path that
    // leaves it ("../x") would.
    if (!MPathBelowRoot(absolutePath, GetRootPath(), relative))
        relative = MString();
    SelectPath(relative, notify);
}

void MDirectoryTreeControl::ReloadItem(Node* node)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    if (!node)
        return;
    // Clears every check bit of the node before it is listed again.
    node->flags &= ~uint32_t(kListItemCheckMask);
    // Closing deletes the children (kClosingDeletesChildren), and EnsureLoaded then reads the
    // folder again at once.
    CloseItem(node);
    node->EnsureLoaded();
}

MDirectoryTreeControl::Node* MDirectoryTreeControl::GetItemAfterRemoval(Node* node)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    if (!node)
        return nullptr;
    // Lists the node first so that children.IsEmpty reflects the folder on disk, not a node not
    // yet listed.
    node->EnsureLoaded();
    if (!node->next)
        return node->parent;
    if (node->children.IsEmpty())
        return node->next;
    // A node with children and a next sibling: its parent stays in any case.
    return node->parent;
}

MContent MDirectoryTreeControl::GetItemContent(Node* node)
{
    // The root row shows the caption set by SetRootPath or SetRootCaption, never the root's name.
    if (!node->parent)
        return fRootCaption;
    MContent content(node->name);
    content.SetTextLayoutFlags(MContentData::LayoutVerticallyCentred | MContentData::LayoutSingleLine);
    if (node->HasIcon())
        content.Edit().SetBitmap(node->icon.get());
    // -1 means no font named in ".dirsettings": the control's own font is used.
    if (node->font != -1)
        content.Edit().fontId = node->font;
    return content;
}

// --- Saved state -------------------------------------------------------------------------------

bool MDirectoryTreeControl::SaveState(MXMLItem& item)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    MTreeControlT<MDirectoryTreeDynamic>::SaveState(item);
    item.SetAttribute("RootPath", GetRootPath());
    return true;
}

void MDirectoryTreeControl::LoadState(MXMLItem& item)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    // The root is replaced first, so the base state restored next applies to the tree of the saved
    // root.
    if (const MAttribute* root = item.FindAttribute("RootPath"))
        SetRootPath(root->value, true, true);
    MTreeControlT<MDirectoryTreeDynamic>::LoadState(item);
}

// --- Commands ----------------------------------------------------------------------------------

MButton* MDirectoryTreeControl::AddCommandButton(MLayout* layout, const MString& id, const MContent& content,
                                                 bool flat)
{
    MButton* button = new MButton(this, id, content);
    button->SetShowBackground(!flat);
    button->ApplyStyleDefaults();
    button->SetFlag(MControlFlag::TabStop, false);
    layout->AddControl(button);
    return button;
}

void MDirectoryTreeControl::CreateButtons(MLayout* layout, bool flat)
{
    // With no layout given, the buttons go into a new bottom layout owned by this control.
    if (!layout)
        layout = new MLayoutBottom(this);
    struct Command {
        const char* id;
        const char* text;
        void (MDirectoryTreeControl::*handler)(MOnClickParams*);
    };
    const Command commands[] = {
        {"create", "Create", &MDirectoryTreeControl::OnCreateDirectory},
        {"rename", "Rename", &MDirectoryTreeControl::OnRenameDirectory},
        {"delete", "Delete", &MDirectoryTreeControl::OnDeleteDirectory},
    };
    for (const Command& command : commands) {
        MContent content(MTranslateMessage(command.text));
        content.SetTextLayoutFlags(MContentData::LayoutVerticallyCentred | MContentData::LayoutSingleLine);
        AddCommandButton(layout, command.id, content, flat)->OnClick.AddHandler(this, command.handler);
    }
    // The folder column and the Drives button exist only when the root is "/".
    if (GetRootPath() != MString("/"))
        return;
    // Both lists are emptied first, so calling this again keeps fFolderPaths aligned with the new
    // button indices from 0.
    fVolumeIcons.ClearPointerArray(false, true);
    fFolderPaths.Clear(false, true);
    MLayout* column = new MLayoutLeft(this);
    int32_t index = 0;
    for (const DirectoryTreeFolder& folder : kDirectoryTreeFolders) {
        fFolderPaths.Add(folder.folder < 0 ? MString("/") : MModule::GetDataPath_GlobalRoots(folder.folder));
        MString id(folder.text);
        // The button id is the text without blanks, for example "My Music" gives "MyMusic".
        id.RemoveBlanks();
        MButton* button =
            AddCommandButton(column, id, MContent(MString(folder.text), MStdIcon::EnumFromName(folder.icon)), flat);
        button->SetAttachmentValue(0, index++);
        button->OnClick.AddHandler(this, &MDirectoryTreeControl::OnFolderButton);
    }
    AddCommandButton(column, "Drives", MContent(MString("Drives"), MStdIcon::EnumFromName("save")), flat)
        ->OnClick.AddHandler(this, &MDirectoryTreeControl::OnDrivesButton);
}

void MDirectoryTreeControl::OnFolderButton(MOnClickParams* params)
{
    MControl* button = params ? static_cast<MControl*>(params->sender) : nullptr;
    // A sender without attachment 0 yields -1, which the range check below turns away.
    const int64_t index = button ? button->GetAttachmentValue(0, -1) : -1;
    if (index >= 0 && index < fFolderPaths.GetCount())
        SetRootPath(fFolderPaths[int32_t(index)], true, true);
}

void MDirectoryTreeControl::OnDrivesButton(MOnClickParams*)
{
    fVolumePaths.Clear(false, true);
    MFile::GetVolumeList(fVolumePaths);
    if (fVolumePaths.IsEmpty())
        return;
    // A new menu replaces any earlier one for each click.
    fDrivesMenu = std::make_unique<MMenu>(nullptr, MString("Drives"));
    fVolumeIcons.ClearPointerArray(false, true);
    for (int32_t i = 0; i < fVolumePaths.GetCount(); ++i) {
        auto icon = std::make_unique<MBitmap>();
        MGetDirectoryIcon(fVolumePaths[i], *icon);
        // An empty icon falls back to the standard "save" icon, so fVolumeIcons holds only the
        // icons actually found.
        if (icon->IsEmpty()) {
            fDrivesMenu->AddItem(new MMenuItem(fVolumePaths[i], MStdIcon::EnumFromName("save"), i));
            continue;
        }
        // The bitmap goes into fVolumeIcons after its pointer is handed to the item, so it stays
        // alive until the next menu is built or CreateButtons clears the list.
        fDrivesMenu->AddItem(new MMenuItem(fVolumePaths[i], icon.get(), i));
        fVolumeIcons.Add(std::move(icon));
    }
    fDrivesMenu->OnClose.AddHandler(this, &MDirectoryTreeControl::OnDriveChosen);
    fDrivesMenu->ShowModalNonBlocking(this);
}

void MDirectoryTreeControl::OnDriveChosen(MOnNotifyParams*)
{
    if (!fDrivesMenu)
        return;
    // The chosen id is the volume's index from the loop above; any id outside fVolumePaths leaves
    // the root unchanged.
    const int64_t chosen = fDrivesMenu->GetChosenId();
    if (chosen >= 0 && chosen < fVolumePaths.GetCount())
        SetRootPath(fVolumePaths[int32_t(chosen)], true, true);
}

void MDirectoryTreeControl::OnCreateDirectory(MOnClickParams*)
{
    MEntryPoint("MDirectoryTreeControl::OnCreateDirectory", [&] {
        MString name;
        // The name is asked for and checked before the lock is taken, so no lock is held while the
        // dialogs are up.
        if (!MAskEntryName(MTranslateMessage("Enter new directory name"), name, this))
            return;
        name = MTrimEntryName(name);
        if (!MAcceptEntryName(name, MEntryNameUse::Create, this))
            return;
        MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
        // The new folder goes under the selected node, or under the root when nothing is selected.
        Node* parent = fSelectedItem ? fSelectedItem : fRoot;
        if (!parent)
            return;
        const MString path = JoinPath(GetPath(parent), name);
        try {
            MFile::CreatePath(path);
        } catch (const MException& exception) {
            MShowBrowserError(exception.GetMessage(), this);
        }
        // Listed again whether or not the folder was made.
        if (IsBelow(fSelectedItem, parent))
            fSelectedItem = parent;
        if (IsBelow(fFirstVisibleItem, parent))
            fFirstVisibleItem = parent;
        // Runs before Refresh, while the children still exist.
        ForgetQueuedItems(parent, false);
        parent->Refresh();
        // Lists parent again and selects the new folder when it was made; otherwise the nearest
        // node, parent, is selected.
        SelectFullPath(path, true);
        Actualise();
    });
}

void MDirectoryTreeControl::OnRenameDirectory(MOnClickParams*)
{
    MEntryPoint("MDirectoryTreeControl::OnRenameDirectory", [&] {
        // The node is captured before the dialog and compared with fSelectedItem again once the
        // lock is held.
        Node* node = fSelectedItem;
        // The root's name is its path: renaming it would not move the tree.
        if (!node || !node->parent)
            return;
        MString name = node->name;
        const MString prompt = MStringFormatter::Format(MTranslateMessage("Rename directory \"{0}\" to"), node->name);
        if (!MAskEntryName(prompt, name, this))
            return;
        name = MTrimEntryName(name);
        if (!MAcceptEntryName(name, MEntryNameUse::Rename, this))
            return;
        MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
        // The node may have gone while the question was up.
        if (node != fSelectedItem)
            return;
        const MString oldPath = GetPath(node);
        try {
            // The new path stays in the old folder's directory; only the last component changes.
            MFile::Rename(oldPath, JoinPath(MFile::GetDirectory(oldPath), name));
        } catch (const MException& exception) {
            MShowBrowserError(exception.GetMessage(), this);
            return;
        }
        // Only the name changes: the children's full paths are built from their parents' names, so
        // they follow without being listed again.
        node->name = name;
        InvalidateItem(node);
    });
}

void MDirectoryTreeControl::OnDeleteDirectory(MOnClickParams*)
{
    MEntryPoint("MDirectoryTreeControl::OnDeleteDirectory", [&] {
        Node* node = fSelectedItem;
        if (!node || !node->parent)
            return;
        const MString path = GetPath(node);
        // Neither "/", a special folder nor a folder that holds one goes this way.
        if (MIsProtectedFolder(path)) {
            MShowBrowserError(MStringFormatter::Format(MTranslateMessage("The folder \"{0}\" cannot be deleted."),
                                                       path),
                              this);
            return;
        }
        const MString question = MStringFormatter::Format(
            MTranslateMessage("Are you sure you want to delete directory \"{0}\" and all subdirectories?"), node->name);
        if (!MAskBrowserQuestion(question, this))
            return;
        MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
        if (node != fSelectedItem)
            return;
        try {
            MDeleteUnprotectedFolder(path);
        } catch (const MException& exception) {
            MShowBrowserError(exception.GetMessage(), this);
            return;
        }
        // The node leaves the tree only after the folder has gone from disk; a failure above keeps
        // it.
        RemoveItem(node, false);
        Actualise();
        PostSelectionChange();
    });
}

MControl* MMakeDirectoryTree(MControl* parent)
{
    // The tree built for the "directorytree" element: root "/", folders only, directory settings
    // on.
    return new MDirectoryTreeControl(parent, MString(), MString("/"), false, true);
}
