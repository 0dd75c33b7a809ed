/*
 * Builds the directory dialog, a window holding a directory tree, a custom container and optional
 * Ok/Cancel buttons. Also builds the directory edit, which opens that dialog from its select
 * button. The edit holds the path as typed, and GetPath resolves it against the root. Both typing
 * and a confirmed selection post the edit's OnChange.
 */
#include "gui/dialogs/MDirectoryDialog.h"

#include "core/MPath.h"
#include "core/MSynchronizationObject.h"
#include "gui/MLayouts.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MEdit.h"
#include "gui/dialogs/MDialogSupport.h"
#include "gui/lists/MDirectoryTreeControl.h"
#include "values/MGUIEnumerations.h"

namespace {

constexpr int32_t kDirectoryTreeMinimalSize = 300;

}  // namespace

MDirectoryDialog::MDirectoryDialog(const MString& name, const MString& caption, const MString& rootPath,
                                   bool withButtons)
    : MWindow(nullptr, "Directory_" + name, caption, 1)
{
    // The window's lock is held for writing while the child controls are created and laid out.
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    fTree = new MDirectoryTreeControl(this, "tree", rootPath, false, true);
    fTree->SetMinimalClientSize({kDirectoryTreeMinimalSize, kDirectoryTreeMinimalSize});
    fTree->CreateButtons(nullptr, false);
    SetClientControl(fTree);
    fCustomContainer = new MContainer(this, "custom");
    if (withButtons)
        CreateOkCancelButtons(fButtons, this, true);
    // Above the button row: the side layouts arrange in the order they were made.
    (new MLayoutBottom(this))->AddControl(fCustomContainer);
}

MDirectoryDialog::~MDirectoryDialog() = default;

MString MDirectoryDialog::GetSelectedPath() const { return fTree->GetPath(fTree->GetSelectedItem()); }

MDirectoryEdit::MDirectoryEdit(MControl* parent, const MString& id, const MString& rootPath)
    : MContainer(parent, id), fRootPath(rootPath)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    fPathEdit = new MEdit(this, "path", MString(), false);
    SetClientControl(fPathEdit);
    fPathEdit->OnChange.AddHandler(this, &MDirectoryEdit::OnPathEditChange);
    fSelectButton = new MButton(this, "select", MDialogIconContent("search"));
    fSelectButton->SetLayoutRatio({0, fSelectButton->GetLayoutRatio().y});
    fSelectButton->OnButtonClick.AddHandler(this, &MDirectoryEdit::OnSelect);
    (new MLayoutRight(this))->AddControl(fSelectButton);
    // Both parts show the container's help rather than their own.
    fPathEdit->SetFlag(MControlFlag::UseParentHelp);
    fSelectButton->SetFlag(MControlFlag::UseParentHelp);
}

MDirectoryEdit::~MDirectoryEdit() = default;

void MDirectoryEdit::OnPathEditChange(MOnNotifyParams*) { PostOnChange(); }

void MDirectoryEdit::LoadState(MXMLItem& item)
{
    MContainer::LoadState(item);
    OnChange.Fire(MOnNotifyParams(nullptr, this));
}

MString MDirectoryEdit::GetPath() const
{
    const MString text = fPathEdit->GetText();
    // Only a leading '/' counts as absolute: /tmp/maps is returned unchanged, while maps is joined
    // to the root.
    return text.GetLength() > 0 && text[0] == u'/' ? text : JoinPath(fRootPath, text);
}

void MDirectoryEdit::SetPath(const MString& path) { fPathEdit->SetText(path); }

void MDirectoryEdit::OnSelect(MOnClickParams*)
{
    // The dialog is named after the edit's id, so its window id is Directory_ followed by that id.
    MDirectoryDialog dialog(GetId(), MDialogText("Select path"), fRootPath, true);
    MDirectoryTreeControl* tree = dialog.GetTree();
    // The edit's directory is selected, not the tree's saved selection.
    tree->SetFlag(MControlFlag::AutoSaveState, false);
    tree->SelectFullPath(GetPath(), false);
    if (dialog.ShowModal(this) != MModalValue::Ok)
        return;
    // The chosen path is stored relative to the root, and the change is posted rather than fired
    // at once.
    fPathEdit->SetText(MFile::MakeRelativePath(dialog.GetSelectedPath(), fRootPath));
    PostOnChange();
}
