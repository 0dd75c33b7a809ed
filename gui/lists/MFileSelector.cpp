/*
 * Puts a directory tree and a file list together in one panel and keeps the list showing the
 * tree's selected directory. The constructor builds both, places them in a two-cell splitter or
 * shows the list alone, and hooks their events. A tree selection change refills the list and is
 * forwarded to onDirectoryChanged and OnChange, while list clicks, double clicks and selection
 * changes feed onFileClicked, onFileChosen and OnChange. The path setters move the tree first,
 * then refill the list through UpdateFileList, which also reselects a file by name.
 */
#include "gui/lists/MFileSelector.h"

#include "core/MException.h"
#include "core/MPath.h"
#include "core/MSynchronizationObject.h"
#include "core/MTranslate.h"
#include "gui/MDocumentation.h"
#include "gui/controls/MSplitter.h"
#include "gui/lists/MBrowserPaths.h"
#include "gui/lists/MDirectoryTreeControl.h"
#include "gui/lists/MFileListBox.h"
#include "io/MDataPaths.h"
#include "io/MFile.h"
#include "io/MXMLItem.h"

MFileSelector::MFileSelector(MControl* parent, const MString& id, const MString& rootPath,
                             const MFileTypeList* filter, uint32_t options)
    : MPanel(parent, id), fFilter(filter)
{
    // Both the panel and its window are marked to accept dropped files.
    SetFlag(MControlFlag::AcceptsFiles, true);
    if (MControl* window = GetWindow())
        window->SetFlag(MControlFlag::AcceptsFiles, true);
    MControl* holder = this;
    MSplitter* splitter = nullptr;
    // With a splitter, the tree takes cell (0,0) and the list (1,0) of a 2 by 1 grid; the cells
    // are set below, once both controls exist.
    if (!(options & kNoSplitter)) {
        splitter = new MSplitter(this, "splitter", false);
        splitter->SetGridSize(2, 1);
        splitter->SetFlag(MControlFlag::UseParentHelp, true);
        SetClientControl(splitter);
        holder = splitter;
    }

    fDirectoryTree =
        new MDirectoryTreeControl(holder, "DirectoryTree", rootPath, false, (options & kDirectorySettings) != 0);
    if (options & kCaptions)
        fDirectoryTree->SetCaption(MTranslateMessage("Directory tree"), fDirectoryTree->GetCaptionType());
    fDirectoryTree->OnSelectionChange.AddHandler(this, &MFileSelector::OnTreeSelectionChanged);
    fDirectoryTree->SetFlag(MControlFlag::UseParentHelp, true);
    fDirectoryTree->SetMinimalVisibleRows(4);
    if (options & kTreeButtons)
        fDirectoryTree->CreateButtons(nullptr, false);
    fDirectoryTree->OnSelectionChange.AddHandler(&onDirectoryChanged, &MOnNotifyEvent::Forward);
    fDirectoryTree->OnSelectionChange.AddHandler(&OnChange, &MOnNotifyEvent::Forward);

    bool icons = (options & kListIcons) != 0;
    // Example: with kListIcons and kNoIconsForOneType, a filter holding only one extension turns
    // icons off, while a null filter or one with two extensions keeps them.
    if ((options & kNoIconsForOneType) && !MSingleFilterExtension(filter).IsEmpty())
        icons = false;
    // The list is built without directory rows.
    fFileList = new MFileListBox(holder, "FileList", false, icons);
    if (options & kCaptions)
        fFileList->SetCaption(MTranslateMessage("Available files"), fFileList->GetCaptionType());
    fFileList->SetFlag(MControlFlag::UseParentHelp, true);
    fFileList->SetMinimalVisibleRows(4);
    fFileList->OnDoubleClick.AddHandler(this, &MFileSelector::OnFileDoubleClicked);
    if (options & kListButtons)
        fFileList->CreateButtons(nullptr, false);
    fFileList->OnSelectionChange.AddHandler(&OnChange, &MOnNotifyEvent::Forward);
    fFileList->OnClick.AddHandler(this, &MFileSelector::OnFileClickedForward);

    if (splitter) {
        splitter->SetCellControl(0, 0, fDirectoryTree);
        splitter->SetCellControl(1, 0, fFileList);
    } else {
        // Without a splitter the tree still exists and its selection still drives the list, but it
        // is hidden.
        fDirectoryTree->SetVisible(false);
        SetClientControl(fFileList);
    }
    // A root that cannot be made shows a root without children.
    MEntryPoint("MFileSelector::MFileSelector create root path", [&] { MFile::CreatePath(rootPath); });
}

MFileSelector::~MFileSelector() = default;

void MFileSelector::SetRootPath(const MString& path, bool pathAsCaption)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    fDirectoryTree->SetRootPath(path, false, pathAsCaption);
    // No file is reselected after the root changes.
    UpdateFileList(MString());
}

void MFileSelector::SetFilter(const MFileTypeList* filter)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    fFilter = filter;
    // The selected file's name is read before the refill and looked up again among the new rows; a
    // file the new filter hides ends up unselected.
    UpdateFileList(fFileList->GetSelectedFileName());
}

void MFileSelector::SelectPath(const MString& relativeDirectory, const MString& fileName)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    fDirectoryTree->SelectPath(relativeDirectory, false);
    UpdateFileList(fileName);
}

void MFileSelector::SetPath(const MString& absolutePath)
{
    MString directory = absolutePath;
    MString fileName;
    // Anything that is not a directory, a missing path included, is split into a directory and a
    // file name: "/data/maps/a.map" gives "/data/maps" and "a.map".
    if (!MFile::IsDirectory(absolutePath)) {
        fileName = MFile::GetFileName(absolutePath);
        directory = MFile::GetDirectory(absolutePath);
    }
    MString relative;
    // Outside the root the tree selects its root, and no file.
    if (!MPathBelowRoot(directory, fDirectoryTree->GetRootPath(), relative))
        fileName = MString();
    // SetPath takes no lock itself; SelectPath does.
    SelectPath(relative, fileName);
}

void MFileSelector::SelectFile(const MString& fileName)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    fFileList->SelectByName(fileName, false);
}

void MFileSelector::SetMinVisibleRows(int32_t rows)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    fDirectoryTree->SetMinimalVisibleRows(rows);
    fFileList->SetMinimalVisibleRows(rows);
}

void MFileSelector::UpdateFileList(const MString& fileName)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    const MString path = fDirectoryTree->GetPath(fDirectoryTree->GetSelectedItem());
    // The path of the tree's selected item decides the list's state.
    if (MFile::IsDirectory(path)) {
        fFileList->SetEnabled(true);
        fFileList->SetDirectory(path, fFilter);
        // A name that is not listed selects nothing.
        if (!fileName.IsEmpty())
            SelectFile(fileName);
    } else {
        // When the tree's path is not a directory, the list is left empty and disabled.
        fFileList->SetEnabled(false);
        fFileList->ClearItems();
    }
}

void MFileSelector::OnTreeSelectionChanged(MOnNotifyParams*)
{
    MEntryPoint("MFileSelector::OnTreeSelectionChanged", [&] { UpdateFileList(MString()); });
}

void MFileSelector::OnFileDoubleClicked(MOnClickParams*)
{
    MEntryPoint("MFileSelector::OnFileDoubleClicked", [&] {
        MFileListBoxItem* item = fFileList->GetSelectedItem();
        if (!item)
            return;
        if (item->isDirectory) {
            SelectPath(JoinPath(fDirectoryTree->GetRelativePath(fDirectoryTree->GetSelectedItem()), item->name),
                       MString());
            return;
        }
        // The event carries only this selector as sender, not the chosen file.
        onFileChosen.Post(MGetGlobalEventProcessor(), MOnNotifyParams(nullptr, this));
    });
}

void MFileSelector::OnFileClickedForward(MOnClickParams*)
{
    onFileClicked.Post(MGetGlobalEventProcessor(), MOnNotifyParams(nullptr, this));
}

bool MFileSelector::AcceptFiles(const MArray<MString>& paths)
{
    if (paths.IsEmpty() || !IsEnabled())
        return false;
    // Only an absolute path of something that exists is taken; the first.
    const MString& path = paths[0];
    // Example: an existing "/home/a.txt" is taken, while "a.txt" or a missing path returns false.
    if (path.IsEmpty() || path[0] != u'/' || !MFile::Exists(path))
        return false;
    return MEntryPoint(
        "MFileSelector::AcceptFiles",
        [&] {
            SetPath(path);
            return true;
        },
        false);
}

void MFileSelector::LoadState(MXMLItem& item)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    // The first pass loads everything except the list, the tree's selection included; the list is
    // then refilled from that directory. The second pass excludes the tree, so the list's saved
    // selection lands on the new rows instead of being wiped by the refill.
    fFileList->SetFlag(MControlFlag::EnableSaveState, false);
    MPanel::LoadState(item);
    fFileList->SetFlag(MControlFlag::EnableSaveState, true);
    UpdateFileList(MString());
    fDirectoryTree->SetFlag(MControlFlag::EnableSaveState, false);
    MPanel::LoadState(item);
    fDirectoryTree->SetFlag(MControlFlag::EnableSaveState, true);
}

void MFileSelector::GenerateDoc(MXMLItem* item)
{
    MPanel::GenerateDoc(item);
    item->SetAttribute(MDocumentationNames::kControlName, MTranslateMessage("File selector"));
    item->SetAttribute(
        MDocumentationNames::kControl,
        MTranslateMessage("File selector contains a directory tree you use to move across the file system. In many "
                          "cases the range is limited to a subtree to maintain better organisation. Next to the "
                          "tree you can see list of files present in selected directory. There is a splitter "
                          "between both of them you can use to change size of both of the lists."));
}

MControl* MMakeFileSelector(MControl* parent)
{
    // A null filter has no single extension, so the list keeps its icons and shows full names.
    return new MFileSelector(parent, MString(), MString("/"), nullptr, MFileSelector::kLoaderOptions);
}
