/*
 * Builds and drives a modal window for choosing a file to load or naming a file to save to,
 * centred on a file selector with a directory tree and a file list. The selector's events keep the
 * path edit and, in save mode, the file name edit in step with the selection. "ok" validates the
 * name and the file's existence, then ConfirmAndClose asks before overwriting. The file type menu
 * runs without blocking and reports the chosen type through its close event; the chosen type is
 * copied into a one-entry list that becomes the selector's filter. SaveState and LoadState persist
 * the root, path, file name and filter index, and explicit SetPath or SetFileName calls stop the
 * stored values from overriding them.
 */
#include "gui/dialogs/MFileDialog.h"

#include "core/MPath.h"
#include "core/MStringFormatter.h"
#include "core/MSynchronizationObject.h"
#include "gui/MControlBuilders.h"
#include "gui/MLayouts.h"
#include "gui/lists/MMenu.h"
#include "gui/MMessageBoxes.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MEdit.h"
#include "gui/controls/MStatic.h"
#include "gui/dialogs/MDialogSupport.h"
#include "gui/lists/MBrowserPrompts.h"
#include "gui/lists/MDirectoryTreeControl.h"
#include "gui/lists/MFileListBox.h"
#include "gui/lists/MFileSelector.h"
#include "io/MFile.h"
#include "io/MXMLItem.h"
#include "values/MGUIEnumerations.h"

namespace {

constexpr int32_t kFileDialogButtonHeight = 24;
constexpr int32_t kFileDialogVisibleRows = 16;
constexpr int32_t kFileDialogWholeText = 2147483647;

}  // namespace

// The file type list is kept by pointer, not copied, so it must outlive the window; a failing
// Build is cleaned up and rethrown.
MFileDialog::MFileDialog(const MString& name, bool saveMode, const MString& caption, MFileTypeList* fileTypes,
                         const MString& rootPath, uint16_t options)
    : MControl(nullptr, MString("File_") + name), fFileTypes(fileTypes), fSaveMode(saveMode)
{
    try {
        Build(caption, rootPath, options);
    } catch (...) {
        // The base's destructor then deletes every control made so far and
        // the window itself.
        fSelectorFileTypes.ClearPointerArray(false, true);
        fFilterMenu.reset();
        throw;
    }
}

MFileDialog::~MFileDialog() { fSelectorFileTypes.ClearPointerArray(false, true); }

void MFileDialog::Build(const MString& caption, const MString& rootPath, uint16_t options)
{
    // The window has no parent and is sized to fixed parts of the screen width and height.
    InitAsWindow(nullptr, caption, 1, {0, 0}, {MDialogScreenWidthPart(nullptr, 3), MDialogScreenHeightPart(nullptr, 3)},
                 false);
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    SetHelp(MDialogText(
        "<name>File selection window</name> serves to select a file to save data to or load from. You can see a file "
        "selector in the middle of the window. File selector contains a directory tree you use to move across the "
        "file system. In many cases the range is limited to a subtree to maintain better organisation. Next to the "
        "tree you can see list of files present in selected directory. There is a splitter between both of them you "
        "can use to change size of both of the lists."));

    fPathEdit = new MEdit(this, "path", MString(), false);
    CreateLabeledControl(this, MDialogText("Path"), fPathEdit);
    fPathEdit->SetLayoutBorder({fPathEdit->GetLayoutBorder().x, 4});
    // Enter in the path edit opens the typed directory, relative to the tree's root.
    fPathEdit->OnEnter.AddHandler(this, &MFileDialog::OnPathEntered);
    fPathEdit->SetHelp(MDialogText(
        "<name>Path</name> contains current path. Write a different one and press enter to get into it."));
    // A hidden path edit is still created and updated, so fPathEdit is never null after Build.
    if (options & kHidePathOption)
        fPathEdit->SetVisible(false);

    fSelector = new MFileSelector(this, "fileselector", rootPath, fFileTypes, options);
    fSelector->SetMinVisibleRows(kFileDialogVisibleRows);
    SetClientControl(fSelector);
    fSelector->onDirectoryChanged.AddHandler(this, &MFileDialog::OnDirectoryChanged);
    fSelector->OnChange.AddHandler(this, &MFileDialog::OnSelectionChanged);
    fSelector->onFileChosen.AddHandler(this, &MFileDialog::OnFileChosen);
    // Enter in the file list takes the same route as the selector's own file choice.
    fSelector->GetFileList()->OnEnter.AddHandler(this, &MFileDialog::OnFileChosen);

    MStatic* fileNameLabel = nullptr;
    if (fSaveMode) {
        fileNameLabel = new MStatic(this, "filenamelabel", MContent(MDialogText("Filename")));
        fFileNameEdit = new MEdit(this, "filename", MString(), false);
        fFileNameEdit->SetLayoutBorder({4, 4});
        fFileNameEdit->SetHelp(MDialogText(
            "<name>Filename</name> contains current filename to save data to. It is modified automatically when you "
            "select an existing file or you can modify it manually."));
    }
    // A single type leaves the filter button disabled, since there is nothing to switch to;
    // ApplyFileType then applies type 0 as the filter. Without types the list is filled
    // unfiltered.
    if (GetFileTypeCount() > 0) {
        fFilterButton = new MButton(this, "filter", MContent(MDialogText("Filter")));
        fFilterButton->SetEnabled(GetFileTypeCount() >= 2);
        fFilterButton->OnButtonClick.AddHandler(this, &MFileDialog::ShowFileTypeMenu);
        fFilterButton->SetHelp(MDialogText(
            "<name>Filter button</name> changes current filter, which modifies files shown in the file list. It may "
            "also define resulting file extension."));
        ApplyFileType();
    } else {
        fSelector->UpdateFileList(MString());
    }
    fCustomContainer = new MContainer(this, "custom");

    MButton* ok = new MButton(this, "ok", MDialogIconContent("ok"));
    ok->SetFont(1); // bold
    MDialogSetMinimalClientHeight(ok, kFileDialogButtonHeight);
    // "ok" has no modal value and closes only through OnOk's checks, while "cancel" closes
    // directly with Cancel.
    ok->OnButtonClick.AddHandler(this, &MFileDialog::OnOk);
    MButton* cancel = new MButton(this, "cancel", MDialogIconContent("cancel"));
    MDialogSetMinimalClientHeight(cancel, kFileDialogButtonHeight);
    cancel->SetModalValue(MModalValue::Cancel);

    // Side layouts arrange in the order they were made: the buttons lowest.
    MLayoutBottom* buttonRow = new MLayoutBottom(this);
    buttonRow->AddControl(ok);
    buttonRow->AddControl(cancel);
    (new MLayoutBottom(this))->AddControl(fCustomContainer);
    // Rows made later sit higher: the custom container above the buttons, then the filter button,
    // then the file name row on top.
    if (fFilterButton)
        (new MLayoutBottom(this))->AddControl(fFilterButton);
    if (fSaveMode) {
        MLayoutBottom* nameRow = new MLayoutBottom(this);
        nameRow->AddControl(fileNameLabel);
        nameRow->AddControl(fFileNameEdit);
    }
    // Save mode starts in the name edit so typing begins a name; load mode starts in the selector.
    if (fSaveMode)
        fFileNameEdit->SetFocus();
    else
        fSelector->SetFocus();
}

MString MFileDialog::SingleTypeExtension() const
{
    if (fSelectedFileType < 0 || fSelectedFileType >= GetFileTypeCount())
        return MString();
    const MStringList& extensions = (*fFileTypes)[fSelectedFileType]->extensions;
    // For example, a type with the extension list {"wav"} yields "wav", but {"wav","mp3"} yields
    // empty, so no extension is forced.
    return extensions.GetCount() == 1 ? extensions[0] : MString();
}

MString MFileDialog::WithoutTypeExtension(const MString& name) const
{
    const MString extension = SingleTypeExtension();
    // The comparison ignores case, so with extension "wav" the name "song.WAV" (length 8) is cut
    // to Mid(0, 8-3-1) = "song". A name not ending in that extension comes back unchanged.
    if (extension.IsEmpty() || MString::CompareNoCase(MFile::GetFileExtension(name), extension) != 0)
        return name;
    return name.Mid(0, name.GetLength() - extension.GetLength() - 1);
}

MString MFileDialog::GetFileName()
{
    if (!fFileNameEdit)
        return fSelector->GetFileList()->GetSelectedFileName();
    MString name = fFileNameEdit->GetText();
    const MString extension = SingleTypeExtension();
    // The extension is appended to whatever the edit holds, so the edit normally carries names
    // already stripped by WithoutTypeExtension: "song" becomes "song.wav".
    if (!extension.IsEmpty()) {
        name += ".";
        name += extension;
    }
    return name;
}

MString MFileDialog::GetFullPath()
{
    MDirectoryTreeControl* tree = fSelector->GetDirectoryTree();
    // The name is joined to the directory selected in the tree, not to the path edit's text.
    return JoinPath(tree->GetPath(tree->GetSelectedItem()), GetFileName());
}

void MFileDialog::OnOk(MOnClickParams*)
{
    // A typed name that would leave the directory is refused before any
    // file call (the check shows its own error box).
    if (fFileNameEdit && !MAcceptEntryName(MTrimEntryName(fFileNameEdit->GetText()), MEntryNameUse::Rename, this))
        return;
    const MString full = GetFullPath();
    // In save mode any path that is not a directory passes, while load mode also needs the file to
    // exist; otherwise a message appears and the window stays open.
    if ((fSaveMode || MFile::Exists(full)) && !MFile::IsDirectory(full)) {
        ConfirmAndClose(MModalValue::Ok);
        return;
    }
    ShowInformationMessage(MContent::FromText(MDialogText("You have to select a file.")), this);
}

void MFileDialog::ConfirmAndClose(int32_t result)
{
    // Only an Ok close in save mode with confirmation on can ask; declining the question keeps the
    // window open. Cancel and load-mode closes go straight to Close.
    if (result == MModalValue::Ok && fSaveMode && fConfirmOverwrite) {
        const MString full = GetFullPath();
        if (MFile::Exists(full) &&
            !AskQuestion(MContent::FromText(MStringFormatter::Format(
                             MDialogText("Are you sure you want to rewrite file \"{0}\"?"), full)),
                         this, false))
            return;
    }
    Close(result);
}

void MFileDialog::SetPath(const MString& relativePath, bool explicitPath)
{
    // The path is taken relative to the tree's root; an inaccessible directory shows an error and
    // leaves the selection and the path edit unchanged.
    const MString full = JoinPath(fSelector->GetDirectoryTree()->GetRootPath(), relativePath);
    if (!MFile::IsDirectory(full)) {
        ShowErrorMessage(MContent::FromText(MStringFormatter::Format(
                             MDialogText("Sorry, directory {0} is not accessible."), relativePath)),
                         this);
        return;
    }
    fSelector->SelectPath(relativePath, MString());
    UpdatePathEdit();
    // An explicit path clears the edit's EnableSaveState flag, which LoadState checks before
    // restoring the stored root and path.
    fPathEdit->SetFlag(MControlFlag::EnableSaveState, !explicitPath);
}

void MFileDialog::SetFileName(const MString& name, bool explicitName)
{
    fSelector->SelectFile(name);
    // An explicit name likewise clears the selector's flag, so LoadState skips the stored file
    // name.
    fSelector->SetFlag(MControlFlag::EnableSaveState, !explicitName);
    if (!fFileNameEdit)
        return;
    fFileNameEdit->SetText(WithoutTypeExtension(name));
    fFileNameEdit->SetSelection(0, kFileDialogWholeText);
}

void MFileDialog::UpdatePathEdit()
{
    MDirectoryTreeControl* tree = fSelector->GetDirectoryTree();
    fPathEdit->SetText(tree->GetRelativePath(tree->GetSelectedItem()));
}

void MFileDialog::UpdateFileNameFromList()
{
    if (!fFileNameEdit)
        return;
    // The list's selected name, stripped of the type's extension, replaces the typed name and is
    // selected whole.
    fFileNameEdit->SetText(WithoutTypeExtension(fSelector->GetFileList()->GetSelectedFileName()));
    fFileNameEdit->SetSelection(0, kFileDialogWholeText);
}

MString MFileDialog::GetFileTypeName(int32_t index) const
{
    if (index < 0 || index >= GetFileTypeCount())
        return MString();
    const MFileType& type = *(*fFileTypes)[index];
    MString joined;
    // Extensions are joined with ";" and no trailing separator; a type without extensions shows
    // only its description.
    for (int32_t i = 0; i < type.extensions.GetCount(); ++i) {
        if (i)
            joined += ";";
        joined += type.extensions[i];
    }
    if (joined.IsEmpty())
        return type.description;
    return MStringFormatter::Format("{0} ({1})", type.description, joined);
}

void MFileDialog::ShowFileTypeMenu(MOnClickParams*)
{
    if (GetFileTypeCount() < 2)
        return;
    // The previous menu is destroyed before a new one is built, so at most one filter menu exists.
    // Each item's id is the index of its file type.
    fFilterMenu.reset();
    fFilterMenu = std::make_unique<MMenu>(nullptr, "FilterMenu");
    for (int32_t i = 0; i < GetFileTypeCount(); ++i)
        fFilterMenu->AddItem(new MMenuItem(GetFileTypeName(i), -1, i));
    fFilterMenu->OnClose.AddHandler(this, &MFileDialog::OnFileTypeChosen);
    // The menu does not block; the choice arrives in OnFileTypeChosen when the menu closes.
    fFilterMenu->ShowModalNonBlocking(this);
}

void MFileDialog::OnFileTypeChosen(MOnNotifyParams*)
{
    if (!fFilterMenu)
        return;
    // Each item's id is its file type's index; none chosen is -1.
    const int64_t chosen = fFilterMenu->GetChosenId();
    // Closing the menu without a choice gives -1, and this check keeps the current type.
    if (chosen < 0 || chosen >= GetFileTypeCount())
        return;
    fSelectedFileType = static_cast<int32_t>(chosen);
    ApplyFileType();
}

void MFileDialog::ApplyFileType()
{
    if (GetFileTypeCount() == 0)
        return;
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    // The selector's list is emptied first, so it always holds exactly one copy, the selected
    // type. The filter button is dereferenced without a check because Build creates it whenever
    // types exist.
    fSelectorFileTypes.ClearPointerArray(false, true);
    const MFileType& selected = *(*fFileTypes)[fSelectedFileType];
    auto* copy = new MFileType;
    copy->description = selected.description;
    for (int32_t i = 0; i < selected.extensions.GetCount(); ++i)
        copy->extensions.Add(selected.extensions[i]);
    fSelectorFileTypes.Add(copy);
    fSelector->SetFilter(&fSelectorFileTypes);
    fFilterButton->SetVisible(true);
    fFilterButton->SetContent(MContent(GetFileTypeName(fSelectedFileType)));
}

void MFileDialog::OnDirectoryChanged(MOnNotifyParams*) { UpdatePathEdit(); }

void MFileDialog::OnSelectionChanged(MOnNotifyParams*)
{
    const MString path = fSelector->GetFileList()->GetSelectedFilePath();
    // Only an existing regular file replaces the typed name; selecting a directory keeps what the
    // user typed.
    if (!path.IsEmpty() && MFile::Exists(path) && !MFile::IsDirectory(path))
        UpdateFileNameFromList();
}

void MFileDialog::OnFileChosen(MOnNotifyParams*)
{
    // Directories are entered by the selector itself; only a file chooses.
    if (fSelector->GetFileList()->GetSelectedFilePath().IsEmpty())
        return;
    // The name is copied into the edit before closing, so the overwrite check in ConfirmAndClose
    // sees the chosen file.
    UpdateFileNameFromList();
    ConfirmAndClose(MModalValue::Ok);
}

// Passing false keeps the path edit's state saving on, so a typed path is remembered like a
// browsed one.
void MFileDialog::OnPathEntered(MOnNotifyParams*) { SetPath(fPathEdit->GetText(), false); }

bool MFileDialog::SaveState(MXMLItem& item)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    // Only a read lock is taken, since saving changes no control.
    MControl::SaveState(item);
    fSelector->SaveState(*item.GetOrCreateSubItem("Selector"));
    fCustomContainer->SaveState(*item.GetOrCreateSubItem("Custom"));
    // The filter index is stored only with two or more types, matching the condition under which
    // LoadState reads it.
    if (GetFileTypeCount() >= 2)
        item.SetAttribute("filterindex", fSelectedFileType);
    MDirectoryTreeControl* tree = fSelector->GetDirectoryTree();
    item.SetAttribute("RootPath", tree->GetRootPath());
    item.SetAttribute("Path", tree->GetRelativePath(tree->GetSelectedItem()));
    // The stored name carries the type's extension; SetFileName strips it again on load.
    item.SetAttribute("FileName", GetFileName());
    return true;
}

void MFileDialog::LoadState(MXMLItem& item)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    MControl::LoadState(item);
    fSelector->LoadState(*item.GetOrCreateSubItem("Selector"));
    fCustomContainer->LoadState(*item.GetOrCreateSubItem("Custom"));
    // A stored index outside today's file types is no index: ignored.
    if (GetFileTypeCount() >= 2)
        if (const MAttribute* filter = item.FindAttribute("filterindex")) {
            // The attribute is parsed in base 10 and must fall inside today's type list; for
            // example, 3 with only two types is ignored.
            const int64_t index = filter->value.ToInteger(10);
            if (index >= 0 && index < GetFileTypeCount()) {
                fSelectedFileType = static_cast<int32_t>(index);
                ApplyFileType();
            }
        }
    // This runs after the filter is restored because GetFileName appends the restored type's
    // extension.
    if (fFileNameEdit)
        fSelector->SelectFile(GetFileName());
    if (fPathEdit->HasFlag(MControlFlag::EnableSaveState)) {
        // The root is restored before the path, so the path is checked against the restored root.
        if (const MAttribute* root = item.FindAttribute("RootPath"))
            fSelector->SetRootPath(root->value, true);
        // A stored directory that is gone keeps the selection without a box.
        if (const MAttribute* path = item.FindAttribute("Path"))
            if (MFile::IsDirectory(JoinPath(fSelector->GetDirectoryTree()->GetRootPath(), path->value)))
                SetPath(path->value, false);
    }
    // SetFileName is passed true here, so this call also clears the selector's EnableSaveState
    // flag.
    if (fSelector->HasFlag(MControlFlag::EnableSaveState))
        if (const MAttribute* name = item.FindAttribute("FileName"))
            SetFileName(name->value, true);
}
