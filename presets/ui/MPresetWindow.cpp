/*
 * Builds and runs a preset management window: a splitter with a folder tree beside a preset list,
 * button rows under each, caption switches, and optional search and information fields, all
 * reflecting the XML document that the preset manager holds. Every command body runs through
 * RunCommand, which turns exceptions into an error box. Every edit goes through ChangeDocument,
 * which locks the presets file, reloads it, checks a generation counter, applies the change and
 * saves. Actualise refills the list from the selected folder, the filter and the favourite switch,
 * then enables the buttons; RebuildTree recreates the tree nodes after the document is replaced.
 * Dialogs go through a replaceable MPresetWindowDialogs object, and MPresetWindowView owns the
 * window and acts as the manager's view port.
 */
#include "presets/ui/MPresetWindow.h"

#include "core/MBuffer.h"
#include "core/MException.h"
#include "core/MStringFormatter.h"
#include "core/MRandom.h"
#include "core/MSynchronizationObject.h"
#include "core/MTranslate.h"
#include "gui/MCaptionButton.h"
#include "gui/MContentDrawing.h"
#include "gui/MLayouts.h"
#include "gui/MMessageBoxes.h"
#include "gui/MSTMLContent.h"
#include "gui/MTellWhenShown.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MControlContent.h"
#include "gui/controls/MEdit.h"
#include "gui/controls/MSplitter.h"
#include "gui/controls/MStatic.h"
#include "gui/dialogs/MDirectoryDialog.h"
#include "gui/dialogs/MEditTextDialog.h"
#include "gui/dialogs/MFileDialog.h"
#include "gui/lists/MMenu.h"
#include "gui/lists/MMenuItem.h"
#include "gui/lists/MTreeControlTImpl.h"
#include "io/MClipboard.h"
#include "io/MFileType.h"
#include "io/MXMLItem.h"
#include "presets/MPresetFolders.h"
#include "presets/MPresetImport.h"
#include "presets/MPresetManagerBase.h"
#include "presets/MPresetStandardView.h"
#include "presets/MPresetTree.h"
#include "io/MFileLock.h"
#include "presets/MPresetsFile.h"
#include "values/MGUIEnumerations.h"

#include <algorithm>
#include <vector>

#include <sys/stat.h>

namespace {

// Passed as a flag to the Show favourite caption switch in Build; what it does is up to
// MCaptionButton::SetFlag.
constexpr int32_t kPresetCaptionSpacer = 16;

// Most user-visible texts pass through here to be translated; a few literals further down are used
// as they are.
MString PresetWindowText(const char* text)
{
    return MTranslateMessage(MString(text));
}

// True when stat succeeds on the UTF-8 form of the path, so a directory counts too, and any stat
// error, such as a missing entry or a denied search, gives false. Build uses it only to decide
// whether the word-list buttons exist.
bool FileExists(const MString& path)
{
    struct stat status{};
    const MCHARBuffer bytes = path.ToUTF8(true);
    return stat(bytes.GetBytes(), &status) == 0;
}

// Texts of message boxes may run over several lines.
MContent MessageContent(const MString& text)
{
    // Every dialog wrapper below passes its prompt through here, so all message boxes lay their
    // text out the same way.
    MContent content(text);
    content.SetTextLayoutFlags(MContentData::LayoutVerticallyCentred);
    return content;
}

// The single file type offered by the export and import file dialogs, matched by
// kPresetFileExtension.
void FillPresetFileTypes(MFileTypeList& types)
{
    types.Add(new MFileType(PresetWindowText("Preset files"), MString(kPresetFileExtension)));
}

// The document changed under a command: what it pointed at may be gone.
class MPresetDocumentMoved : public MException {
public:
    // Empty title and code 0; the translated message is what RunCommand's error box shows.
    // ChangeDocument and AddPresetCommand throw it when the generation counter moved, because
    // pointers they captured before may no longer be in the document.
    MPresetDocumentMoved()
        : MException(MString(), PresetWindowText("The presets were changed meanwhile; the window now shows them. Please try again."), 0)
    {
    }
};

// The owner's settings as a free preset, named unless silent; false when the
// owner declined. Stored before the presets file is locked: the name dialog
// may stay up for as long as the user likes, and other instances must not
// wait on the lock meanwhile.
bool StoreOwnerPreset(MPresetManagerBase& manager, MXMLItem& preset, int32_t index, MControl* parent, bool silent)
{
    // The element gets its tag before the owner fills it, so the copy that AppendStoredPreset
    // makes later carries the same tag.
    preset.name = "preset";
    return manager.SaveOwnerPreset(preset, index, parent, silent);
}

// Appends a copy of a stored preset to the folder.
MXMLItem* AppendStoredPreset(MXMLItem& folder, const MXMLItem& stored)
{
    // The stored preset stays owned by the caller; the folder receives a new sub-item holding a
    // copy of it.
    MXMLItem* preset = folder.AddSubItem("preset");
    XMLNodeCopy(*preset, stored);
    return preset;
}

}  // namespace

// --- Dialogs --------------------------------------------------------------------------

bool MPresetWindowDialogs::EditText(MControl* owner, const MString& prompt, MString& text)
{
    // The text is in-out: it holds the starting value and, when the dialog returns true, the
    // edited one.
    return MEditTextDialog::EditText(MessageContent(prompt), text, true, owner, MString());
}

// Name and info are both in-out. The info field is labelled "Information" in the same dialog, so
// renaming and describing a preset takes one step.
bool MPresetWindowDialogs::EditNameAndInfo(MControl* owner, const MString& prompt, MString& name, MString& info)
{
    return MEditTextDialog::EditTextInWindow(MessageContent(prompt), name, PresetWindowText("Information"), info, true,
                                             owner, MString());
}

// Used for the preset information text, which may span several lines.
bool MPresetWindowDialogs::EditMultiLineText(MControl* owner, const MString& prompt, MString& text)
{
    return MEditTextDialog::EditMultiLineText(MessageContent(prompt), text, true, owner, MString());
}

// Yes/no question; the window's commands go on only when this returns true.
bool MPresetWindowDialogs::AskQuestion(MControl* owner, const MString& question)
{
    return ::AskQuestion(MessageContent(question), owner, true);
}

// Returns the dialog's modal value; OnImportPresets treats any answer other than Yes or No as a
// cancel.
int32_t MPresetWindowDialogs::AskQuestionWithCancel(MControl* owner, const MString& question)
{
    return ::AskQuestionWithCancel(MessageContent(question), owner, 1);
}

// Modal error box owned by the given control; RunCommand routes every command failure here.
void MPresetWindowDialogs::ShowError(MControl* owner, const MString& message)
{
    ::ShowErrorMessage(MessageContent(message), owner);
}

// Defers the message through MTellWhenShown instead of opening a box now. ReportDamagedFiles uses
// it when no preset window is on screen.
void MPresetWindowDialogs::ShowErrorWhenShown(const MString& message) { MTellWhenShown(message); }

void MPresetWindowDialogs::ShowInformation(MControl* owner, const MString& message)
{
    ::ShowInformationMessage(MessageContent(message), owner);
}

// When info is non-null, a collapsible multi-line edit is added to the dialog's custom area, and
// its text is copied to *info only when the user confirms. Path and info are written only on Ok,
// so callers can pass in their own defaults.
bool MPresetWindowDialogs::ChoosePresetFile(MControl* owner, bool save, const MString& title, MString& path,
                                            MString* info)
{
    MFileTypeList types;
    FillPresetFileTypes(types);
    // Both export and import use the "ExportPresets" dialog id and start at "/".
    MFileDialog dialog("ExportPresets", save, title, &types, "/", 0x76);
    MMultiLineEdit* edit = nullptr;
    if (info) {
        edit = new MMultiLineEdit(dialog.GetCustomContainer(), "Info");
        // Only the height is raised, to 100; the edit keeps its own minimal width.
        edit->SetMinimalClientSize({edit->GetMinimalClientSize().x, 100});
        edit->SetFlag(MControlFlag::Collapsable);
        edit->SetCaption(MString("Add text to information"), MCaptionType::Normal);
        dialog.GetCustomContainer()->SetClientControl(edit);
    }
    // Any result but Ok counts as cancel and leaves path and info unchanged.
    if (dialog.ShowModal(owner) != MModalValue::Ok)
        return false;
    path = dialog.GetFullPath();
    if (info)
        *info = edit->GetText();
    return true;
}

// Path is written only on Ok, the same way as in ChoosePresetFile.
bool MPresetWindowDialogs::ChooseDirectory(MControl* owner, const MString& title, MString& path)
{
    MDirectoryDialog dialog("ImportAllFiles", title, "/", true);
    if (dialog.ShowModal(owner) != MModalValue::Ok)
        return false;
    path = dialog.GetSelectedPath();
    return true;
}

void MPresetWindowDialogs::SetClipboardText(const MString& text)
{
    MClipboard::SetText(text);
}

// Returns the id of the chosen item, or -1 when the menu closes without a choice.
// MPresetWindowView::ShowCaptionMenu hands this result to the manager.
int64_t MPresetWindowDialogs::ChooseMenuItem(MControl* anchor, MMenu& menu)
{
    menu.ShowModal(anchor);
    MMenuItem* chosen = menu.GetChosenMenuItem();
    return chosen ? chosen->id : -1;
}

// A function-local static built on first use and shared by every standard view, which keeps a
// reference to it.
MPresetWindowDialogs& MPresetWindowDialogs::Standard()
{
    static MPresetWindowDialogs standard;
    return standard;
}

// --- The window -------------------------------------------------------------------------

MPresetWindow::MPresetWindow(MPresetManagerBase& manager, MControl* parent, MPresetWindowDialogs& dialogs)
    : MWindow(parent, "Presets_" + manager.GetName(), PresetWindowText("Presets"), 1), fManager(manager), fDialogs(dialogs)
{
    // The whole window is built during construction, so it exists with its full layout and a
    // filled list before anyone shows it.
    Build(parent);
}

MPresetWindow::~MPresetWindow() = default;

void MPresetWindow::Build(MControl*)
{
    // The write lock is held for the whole build, so the controls and the document pointers are
    // set up together.
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    SetFlag(MControlFlag::SaveSubControlState);
    // Whether the word-list file exists decides whether the Import all, Authors, random-name and
    // Sort buttons are created at all.
    fHasWordList = FileExists(fManager.GetWordListPath());
    // The document is reloaded before any tree node takes a pointer into it.
    fManager.LoadPresets(false, nullptr);
    SetHelp(PresetWindowText("<name>Preset management window</name> provides management for your presets."));
    MXMLItem& document = fManager.GetPresets();
    fRoot = new MPresetTree;
    fRoot->element = &document;
    // The guard frees the root node if anything throws before SetRootItem takes ownership further
    // down; fRoot keeps a raw pointer to it in the meantime.
    std::unique_ptr<MPresetTree> rootGuard(fRoot);
    FillTree(fRoot, document);

    // A single walk over the whole document counts the folders and finds the first preset in
    // document order.
    int32_t folders = 0;
    MXMLItem* firstPreset = nullptr;
    MXMLTreeIterator walk(&document);
    while (MXMLItem* item = walk.Next()) {
        if (IsDirectoryElement(*item))
            ++folders;
        else if (!firstPreset && IsPresetElement(*item))
            firstPreset = item;
    }
    // Whether presets have names is judged from the first preset alone. It gates the favourite
    // switches, renaming, sorting, search and the info field. With no presets at all it is false.
    fNamed = firstPreset && firstPreset->FindAttribute("name");
    // Auto-open starts on only for large trees: with 20 or more folders it is on, with 19 it is
    // off. The caption switch then flips the member directly.
    fAutoOpen = folders > 19;

    fSplitter = new MSplitter(this, "splitter", false);
    fSplitter->SetGridSize(2, 1);
    // The splitter has two cells in one row: the tree goes on the left and the list on the right,
    // once both exist.
    SetClientControl(fSplitter);
    // The window's saved state passes through the splitter to the tree and
    // the list, with the caption switches each of them carries.
    fSplitter->SetFlag(MControlFlag::EnableSaveState);
    fSplitter->SetFlag(MControlFlag::SaveSubControlState);

    fTree = new MPresetTreeControl(fSplitter, "tree", this);
    fTree->SetCaption(PresetWindowText("Folders"), MCaptionType::Small);
    fTree->SetFlag(MControlFlag::EnableSaveState);
    fTree->SetFlag(MControlFlag::SaveSubControlState);
    // Horizontal ratio 1; the vertical ratio keeps its default.
    fTree->SetLayoutRatio({1, fTree->GetLayoutRatio().y});
    // With auto-open on, the tree keeps a single path open, following the selection.
    fTree->SetSingleOpenPath(fAutoOpen);
    fTree->SetHelp(PresetWindowText("<name>Folders tree</name> lets you organize your presets into any number of folders. "
                                    "Use the buttons in the bottom to create, rename or delete subfolders. Note that "
                                    "these are not actual files & folders, but records in the preset database."));
    fTree->OnSelectionChange.AddHandler(this, &MPresetWindow::OnTreeChange);
    fTree->SetRootItem(rootGuard.release());
    if (fAutoOpen)
        fTree->SetOpenRecursive(nullptr, false, false);

    // The switch refers to fAutoOpen itself, so a click flips the member before OnAutoOpen passes
    // the new value to the tree.
    auto* autoOpen = new MCaptionButton("AutoOpen", MContent::FromText("Auto-open"), true,
                                        MBoundBool::Referring(&fAutoOpen));
    autoOpen->SetHelp(PresetWindowText(
        "<name>Auto-open switch</name> makes the tree automatically open selected items, so that all subfolders are "
        "visible, whenever you select one. This makes it easier to browse through structures containing many "
        "folders. The switch also makes the browser show all presets available in selected folder including all "
        "subfolders (except when you select the root folder)."));
    autoOpen->AddClickHandler(this, &MPresetWindow::OnAutoOpen);
    fTree->AddCaptionButton(autoOpen);
    // A plain button, not a switch, so it binds no value.
    auto* openAll = new MCaptionButton("OpenAll", MContent::FromText("Open all"), false, MBoundBool());
    openAll->SetHelp(PresetWindowText("<name>Open all button</name> expands the whole tree, so you can see all of the "
                                "folders. This may be handy when editing large preset structures."));
    openAll->AddClickHandler(this, &MPresetWindow::OnOpenAll);
    fTree->AddCaptionButton(openAll);

    // The row attached first lies at the very bottom. The buttons the word
    // list adds get a row of their own above the row they belong to: in one
    // row they made the window about 1150 pixels wide, and on a smaller
    // screen every label was cut.
    MLayout* fileRow = new MLayoutBottom(fTree);
    // Without a word list no extra row is made; the alias then only names the file row, and the
    // word-list buttons are not added. The tree's rows stack with the folder row on top, then the
    // word-list row, then the file row at the bottom.
    MLayout* wordListFileRow = fHasWordList ? new MLayoutBottom(fTree) : fileRow;
    AddButton(fTree, fileRow, "export", "Export", "export",
              "<name><img icon=export> Export button</name> lets you export the selected folder including all "
              "presets and subfolder into a file, which you can then transfer to any computer.",
              &MPresetWindow::OnExportPresets);
    AddButton(fTree, fileRow, "import", "Import", "import",
              "<name><img icon=import> Import button</name> lets you import a file containing presets and folders "
              "and add it to selected folder. The importer will ask you to either destroy the original contents, so "
              "that the new presets replace previous ones, or keep both.",
              &MPresetWindow::OnImportPresets);
    if (fHasWordList) {
        AddButton(fTree, wordListFileRow, "importall", "Import all", "import",
                  "<name><img icon=import> Import all button</name> lets you import all files from specified "
                  "directory and add them to selected folder.",
                  &MPresetWindow::OnImportAllFiles);
        AddButton(fTree, wordListFileRow, "authors", "Authors", "analyse",
                  "<name><img icon=analyse> Authors</name> displays report of authors creating the presets.",
                  &MPresetWindow::OnAuthorsReport);
    }
    MLayout* folderRow = new MLayoutBottom(fTree);
    AddButton(fTree, folderRow, "add", "Add", "add",
              "<name><img icon=add> Add button</name> creates a new folder in the tree", &MPresetWindow::OnNewFolder);
    // Kept so that Actualise can enable it only while a folder other than the root is selected.
    fRenameFolderButton = AddButton(fTree, folderRow, "rename", "Rename", "pencil",
                                    "<name><img icon=pencil> Rename button</name> lets you rename selected folder.",
                                    &MPresetWindow::OnRenameFolder);
    // Kept for the same reason as the rename button: the root folder cannot be deleted.
    fDeleteFolderButton =
        AddButton(fTree, folderRow, "delete", "Delete", "delete",
                  "<name><img icon=delete> Delete button</name> deletes the folder including all presets and "
                  "subfolders in it.",
                  &MPresetWindow::OnDeleteFolder);

    fList = new MPresetListBox(fSplitter, "listbox", this);
    fList->SetCaption(PresetWindowText("Presets"), MCaptionType::Small);
    fList->SetMinimalClientSize({150, 300});
    fList->SetFlag(MControlFlag::EnableSaveState);
    fList->SetFlag(MControlFlag::SaveSubControlState);
    fList->SetHelp(PresetWindowText(
        "<name>Presets list</name> contains all presets available in selected folder. <control>Double-click</control> "
        "or a preset or use <control>Load</control> button to load a preset. Use buttons in the bottom of the list to "
        "perform additional changes. Note that these are not actual files & folders, but records in the preset "
        "database."));
    // A selection change only updates the info field; Enter and double-click both load the current
    // preset, and a drag inside the list reorders the document.
    fList->OnSelectionChange.AddHandler(this, &MPresetWindow::OnListChange);
    fList->OnDoubleClick.AddHandler(this, &MPresetWindow::OnListDoubleClick);
    fList->OnEnter.AddHandler(this, &MPresetWindow::OnListApply);
    fList->OnItemMoved.AddHandler(this, &MPresetWindow::OnPresetMoved);
    // Focused with its path, so that keys reach it through the splitter.
    fList->SetFocus();

    // Each caption button is one table row; rows marked named are skipped when the presets have no
    // names.
    struct CaptionCommand {
        const char* id;
        const char* icon;
        const char* text;
        const char* help;
        void (MPresetWindow::*handler)(MOnItemParams<MCaptionButton*>*);
        bool named;
    };
    const CaptionCommand captionCommands[] = {
        {"Favourite", "heartfull", nullptr,
         "<name><img icon=heartfull> Favourite button</name> toggles the 'favourite' indicator for selected preset.",
         &MPresetWindow::OnToggleFavourite, true},
        {"ShowFavourite", "heartfull", "Show favourite",
         "<name><img icon=heartfull> Show favourite button</name> shows only the favourite presets and hides those "
         "not marked.",
         &MPresetWindow::OnShowFavourite, true},
        {"RandomPreset", "randomize", "Random",
         "<name><img icon=randomize> Random button</name> selects a random preset from current folder and loads. This "
         "way you can quickly browse the presets in the folder in completely random order.",
         &MPresetWindow::OnRandomPreset, false},
        {"Prev", "lefttriangle", nullptr,
         "<name><img icon=lefttriangle> Previous button</name> selects and loads previous preset from current "
         "folder.",
         &MPresetWindow::OnPreviousPreset, false},
        {"Next", "righttriangle", nullptr,
         "<name><img icon=righttriangle> Next button</name> selects and loads next preset from current folder.",
         &MPresetWindow::OnNextPreset, false},
    };
    for (const CaptionCommand& command : captionCommands) {
        if (command.named && !fNamed)
            continue;
        const int32_t icon = MStdIcon::EnumFromName(command.icon);
        const MContent content = command.text ? MContent(MString(command.text), icon) : MContent(MString(), icon);
        // The id picks out the one switch among the rows; it binds fShowFavourite, which
        // FillPresetList reads when it chooses rows.
        const bool isSwitch = MString(command.id) == MString("ShowFavourite");
        auto* button = new MCaptionButton(command.id, content, isSwitch,
                                          isSwitch ? MBoundBool::Referring(&fShowFavourite) : MBoundBool());
        if (isSwitch)
            button->SetFlag(kPresetCaptionSpacer, true);
        button->SetHelp(PresetWindowText(command.help));
        button->AddClickHandler(this, command.handler);
        fList->AddCaptionButton(button);
    }

    MLayout* presetRow = new MLayoutBottom(fList);
    // Same stacking as under the tree: the word-list row sits above the main preset row, and it is
    // only made when a word list exists.
    MLayout* wordListPresetRow = fHasWordList ? new MLayoutBottom(fList) : presetRow;
    // Load reuses the double-click handler, so the button, double-click and Enter all end in
    // ApplyCurrentItem.
    fLoadButton = AddButton(fList, presetRow, "load", "Load", "load",
                            "<name><img icon=load> Load button</name> loads specified preset. Note that you can do "
                            "the same thing by double-clicking the preset item or pressing enter key.",
                            &MPresetWindow::OnListDoubleClick);
    AddButton(fList, presetRow, "add", "Add", "add",
              "<name><img icon=add> Add button</name> creates a new preset using current settings.",
              &MPresetWindow::OnAddPreset);
    // An icon-only Add button. Unlike buttons from AddButton, which start without a tab stop, it
    // and the random-rename button are made tab stops.
    if (fHasWordList)
        AddButton(fList, wordListPresetRow, "add", nullptr, "add",
                  "<name><img icon=add> Add button</name> saves a new preset with random name.",
                  &MPresetWindow::OnAddRandomNamedPreset)
            ->SetFlag(MControlFlag::TabStop, true);
    if (fHasWordList && fNamed)
        AddButton(fList, wordListPresetRow, "randomrename", "Random", "pencil",
                  "<name><img icon=pencil> Random rename button</name> changes the name of the preset to a random "
                  "name.",
                  &MPresetWindow::OnRandomRename)
            ->SetFlag(MControlFlag::TabStop, true);
    // Created only for named presets. Actualise tests every preset button pointer for null,
    // because several buttons are created only in some cases.
    if (fNamed)
        fRenamePresetButton = AddButton(fList, presetRow, "rename", "Rename", "pencil",
                                        "<name><img icon=pencil> Rename button</name> lets you rename the selected "
                                        "preset.",
                                        &MPresetWindow::OnRenamePreset);
    fReplaceButton = AddButton(fList, presetRow, "replace", "Replace", "replace",
                               "<name><img icon=replace> Replace button</name> replaces the selected preset by "
                               "current settings.",
                               &MPresetWindow::OnReplacePreset);
    fDeletePresetButton = AddButton(fList, presetRow, "delete", "Delete", "delete",
                                    "<name><img icon=delete> Delete button</name> deletes the specified preset.",
                                    &MPresetWindow::OnDeletePreset);
    // Sorting needs both names and the word list; Actualise also disables it while the list mixes
    // presets from several folders.
    if (fHasWordList && fNamed)
        fSortButton = AddButton(fList, wordListPresetRow, "sort", "Sort", "rotate",
                                "<name><img icon=rotate> Sort button</name> sorts the presets by name. Note that this "
                                "change is permanent.",
                                &MPresetWindow::OnSortPresets);

    fSplitter->SetCellControl(0, 0, fTree);
    fSplitter->SetCellControl(1, 0, fList);

    // The manager's current preset is selected at once and also remembered, so that LoadState can
    // select it again after the saved state has moved the tree's selection.
    if (MXMLItem* current = FindCurrentPreset(document, fManager.GetCurrentPreset())) {
        fPendingPreset = current;
        SelectPresetElement(fPendingPreset);
    }

    // Bottom rows stack from the bottom up: the Close button lowest, then the search row, then the
    // info field above it.
    MLayout* closeRow = new MLayoutBottom(this);
    fCloseButton = new MButton(this, "closebutton", MButton::kClose);
    closeRow->AddControl(fCloseButton);
    // Search and the info field only make sense for named presets; GetFilter returns an empty
    // filter when the search field does not exist.
    if (fNamed) {
        MLayout* searchRow = new MLayoutBottom(this);
        auto* label = new MStatic(this, "SearchLabel", MContent::FromText(PresetWindowText("Search")));
        searchRow->AddControl(label);
        fSearchField = new MEdit(this, "Search", MString(), false);
        fSearchField->SetLayoutBorder({fSearchField->GetLayoutBorder().x, 8});
        fSearchField->SetLayoutRatio({100, fSearchField->GetLayoutRatio().y});
        fSearchField->OnChange.AddHandler(this, &MPresetWindow::OnSearchChange);
        searchRow->AddControl(fSearchField);
        MLayout* infoRow = new MLayoutBottom(this);
        fInfoField = new MMultiLineEdit(this, "info");
        fInfoField->SetReadOnly(true);
        fInfoField->SetCaption(PresetWindowText("Preset information"), MCaptionType::Small);
        fInfoField->SetFlag(MControlFlag::Collapsable);
        fInfoField->SetCollapsed(true);
        fInfoField->SetMinimalClientSize({fInfoField->GetMinimalClientSize().x, 80});
        fInfoField->SetHelp(PresetWindowText("<name>Preset information</name> field contains optional information about "
                                       "the preset, which you can edit when creating or renaming the preset."));
        auto* edit = new MCaptionButton("Edit", MContent(MString("Edit"), MStdIcon::EnumFromName("pencil")), false,
                                        MBoundBool());
        edit->AddClickHandler(this, &MPresetWindow::OnEditInfo);
        fInfoField->AddCaptionButton(edit);
        infoRow->AddControl(fInfoField);
    }
    // The first refresh fills the list for whichever folder is selected by now.
    Actualise();
}

// The caption is translated, and a null caption gives an icon-only button. The button starts
// without a tab stop and is returned so callers can keep it or change its flags.
MButton* MPresetWindow::AddButton(MControl* parent, MLayout* layout, const char* id, const char* caption,
                                  const char* icon, const char* help, void (MPresetWindow::*handler)(MOnClickParams*))
{
    const int32_t iconIndex = MStdIcon::EnumFromName(icon);
    auto* button =
        new MButton(parent, id, caption ? MContent(PresetWindowText(caption), iconIndex) : MContent(MString(), iconIndex));
    button->SetFlag(MControlFlag::TabStop, false);
    button->SetHelp(PresetWindowText(help));
    button->OnButtonClick.AddHandler(this, handler);
    layout->AddControl(button);
    return button;
}

// The tree node takes its child folders from the element; preset rows are never part of the tree.
void MPresetWindow::FillTree(MPresetTree* node, MXMLItem& element)
{
    node->AddFolders(element);
}

// Used when the tree may no longer match the document. The list rows, cached previews, current
// folder and pending preset all point into the old document, so they are dropped before the new
// root is built. With no selection left, the Actualise at the end selects the root.
void MPresetWindow::RebuildTree()
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    fTree->Clear();
    fList->ClearItems();
    // The pictures are drawn again for the document as it is now.
    fRowPreviews.clear();
    fCurrentFolder = nullptr;
    fPendingPreset = nullptr;
    auto root = std::make_unique<MPresetTree>();
    root->element = &fManager.GetPresets();
    FillTree(root.get(), fManager.GetPresets());
    // fRoot is updated before ownership passes to the tree control, so it never points at a node
    // the tree no longer holds.
    fRoot = root.get();
    fTree->SetRootItem(root.release());
    if (fAutoOpen)
        fTree->SetOpenRecursive(nullptr, false, true);
    fTree->Actualise();
    Actualise();
}

void MPresetWindow::DocumentReplaced()
{
    // Bumping the counter tells ChangeDocument and AddPresetCommand that pointers captured before
    // a reload belong to a replaced document, and they then throw MPresetDocumentMoved instead of
    // editing it.
    ++fDocumentGeneration;
    RebuildTree();
}

MString MPresetWindow::GetFilter() const
{
    return fSearchField ? fSearchField->GetText() : MString();
}

void MPresetWindow::UpdatePlacement()
{
    MWindow::UpdatePlacement();
    // The list is refilled after every placement by the base class.
    Actualise();
}

// The central refresh, called after almost every change. It picks the current folder, refills the
// list under the filter and favourite switch, restores the previous row where it still exists, and
// enables the buttons from the result.
void MPresetWindow::Actualise()
{
    // Returns at once until both the tree and the list exist.
    if (!fList || !fTree)
        return;
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    Invalidate();
    // Restored by index, not by preset: if row 7 was selected and the refill yields only 5 rows,
    // no row is reselected.
    const int32_t remembered = fList->GetCurrentIndex();
    fList->ClearItems();
    fCurrentFolder = fTree->GetSelectedItem();
    // With no selection the root becomes the current folder and is selected in the tree without
    // notification, so this refresh does not run again.
    if (!fCurrentFolder && fRoot) {
        fCurrentFolder = fRoot;
        fTree->SetSelectedItem(fRoot, false);
    }
    const MString filter = GetFilter();
    if (fRoot)
        MPresetTreeControl::MakeFolderContent(fRoot, filter);
    fShowsSubfolders = false;
    if (fCurrentFolder && fCurrentFolder->element) {
        MXMLItem& folder = *fCurrentFolder->element;
        // The list covers the whole subtree when a filter is set, or when auto-open is on and the
        // folder is not the root. With auto-open off and no filter the value is false, so only
        // direct children are listed. With auto-open on, a sub-folder selected and no filter, it
        // is true.
        const bool wholeSubtree = !((!fAutoOpen || fCurrentFolder == fRoot) && filter.IsEmpty());
        // Set only when the subtree is listed and the folder really has sub-folders, because then
        // rows no longer map onto one folder's order.
        if (wholeSubtree)
            for (const MXMLItem* sub : folder.GetSubItems())
                if (IsDirectoryElement(*sub))
                    fShowsSubfolders = true;
        FillPresetList(folder, wholeSubtree, filter);
    }
    // Newspaper columns as wide as the widest row.
    fList->SetComputeColumnCount(true);
    // While rows come from several folders, dragging within the list is off, since OnPresetMoved
    // reorders a single folder.
    fList->SetItemMovable(!fShowsSubfolders);
    if (fList->IsValidIndex(remembered))
        fList->SetSelected(remembered, false);
    fList->MListBox::Actualise();
    // The folder buttons need a real folder; the root can be neither renamed nor deleted.
    const bool folderChosen = fCurrentFolder && fCurrentFolder != fRoot;
    fRenameFolderButton->SetEnabled(folderChosen);
    fDeleteFolderButton->SetEnabled(folderChosen);
    // Preset buttons depend on there being rows at all, not on a selected row; the commands
    // themselves return when no row is current.
    const bool hasRows = fList->GetItemCount() > 0;
    for (MButton* button : {fLoadButton, fRenamePresetButton, fReplaceButton, fDeletePresetButton})
        if (button)
            button->SetEnabled(hasRows);
    if (fSortButton)
        fSortButton->SetEnabled(hasRows && !fShowsSubfolders);
    ShowPresetInfo();
}

// Returns whether the owner drew a picture for the preset, and puts the drawn content, possibly
// empty, into content.
bool MPresetWindow::PresetRowPreview(const MXMLItem& preset, MContent& content)
{
    // Only an owner that draws pictures needs the settings decoded.
    if (!fManager.HasPresetPreview())
        return false;
    // A stored preset is decoded once, when it is first shown; a refresh
    // takes its picture again as long as the stored text is the same.
    const bool stored = preset.FindAttribute("compressed") != nullptr;
    // Only presets carrying a "compressed" attribute are cached. The key is the element's address,
    // and an entry counts only while the stored text is unchanged, so an edited preset is decoded
    // again. Other presets are decoded on every refresh.
    if (stored) {
        const auto found = fRowPreviews.find(&preset);
        if (found != fRowPreviews.end() && found->second.storedText == preset.text) {
            content = found->second.content;
            return found->second.pictured;
        }
    }
    bool pictured = false;
    MContent drawn;
    // A preset that does not decode is listed by its name, if it has one.
    try {
        // Decoding goes into a scratch element, so the preset in the document is never changed
        // here.
        MXMLItem settings;
        fManager.DecodePresetSettings(preset, settings);
        pictured = fManager.GetPresetPreview(settings, this, drawn);
    } catch (const MException&) {
        pictured = false;
    }
    // A failed decode is cached as well, so the same stored text is not decoded again on each
    // refresh. RebuildTree empties the cache, because element addresses from the old document
    // could be reused.
    if (stored)
        fRowPreviews[&preset] = RowPreview{preset.text, pictured, drawn};
    content = drawn;
    return pictured;
}

// Adds one row per shown preset, either the direct children of the folder or every preset below it
// in document order. It measures each row's content so the column width fits the widest row plus
// 10.
void MPresetWindow::FillPresetList(MXMLItem& folder, bool wholeSubtree, const MString& filter)
{
    // Collects the shown names in this pass, so that repeated names can be told apart on screen.
    MPresetNameSet names;
    MMeasuringDrawer drawer(fList);
    int32_t widest = 0;
    const auto addRow = [&](MXMLItem& preset) {
        // With Show favourite on, a preset without a "Favourite" attribute is skipped before
        // anything is decoded.
        if (fShowFavourite && !preset.FindAttribute("Favourite"))
            return;
        // The search looks at the stored attributes only: presets it leaves
        // out are never decoded.
        if (fNamed && !filter.IsEmpty() && !PresetMatchesFilter(preset, filter))
            return;
        MString text;
        MContent preview;
        const bool pictured = PresetRowPreview(preset, preview);
        // A preset whose owner draws no row for it is not listed at all, so
        // it cannot take another preset's name either.
        if (!pictured && !fManager.GetPresetContentText(preset, text))
            return;
        if (fNamed) {
            if (filter.IsEmpty()) {
                // Two rows of one name are told apart here only; the
                // document keeps the names it has.
                bool changed = false;
                // Only when no filter is set: two presets both named "Pad" give two rows, and the
                // second gets whatever name TakeUniqueName returns. The document is not touched.
                const MString unique = names.TakeUniqueName(preset.GetAttribute("name", MString()), changed);
                if (changed)
                    text = unique;
            }
        }
        // For named presets a favourite shows as text with the heart icon.
        MContent content = fNamed && preset.FindAttribute("Favourite")
                               ? MContent(text, MStdIcon::EnumFromName("heartfull"))
                               : MContent(text);
        // The heart stands in for the picture; the picture stays held.
        if (pictured && !(fNamed && preset.FindAttribute("Favourite")))
            content = preview;
        // Rows are kept to one line, so every row measures to a single line height.
        content.SetTextLayoutFlags(uint8_t(content.GetTextLayoutFlags() | MContentData::LayoutSingleLine));
        int32_t width = 0, height = 0;
        GetContentExtent(content, *drawer, width, height);
        widest = std::max(widest, width);
        auto* item = new MPresetListItem(content, &preset);
        // Each row is enabled and has a check box; the item keeps a pointer to its preset element,
        // which GetPresetAt later returns.
        item->flags = kListItemEnabled | kListItemHasCheckBox;
        fList->AddItem(item);
    };
    if (wholeSubtree) {
        MXMLTreeIterator walk(&folder);
        while (MXMLItem* item = walk.Next())
            if (IsPresetElement(*item))
                addRow(*item);
    } else {
        for (MXMLItem* item : folder.GetSubItems())
            if (IsPresetElement(*item))
                addRow(*item);
    }
    // The 10 extra pixels are added to the widest measured row.
    fList->SetColumnWidth(widest + 10);
}

// The saved state is read twice. The first pass skips the list, so the tree gets its saved
// selection and Actualise fills the list for that folder. The second pass skips the tree, so the
// list's state is applied to the rows now present. A pending current preset is then selected last
// and wins over the restored row.
void MPresetWindow::LoadState(MXMLItem& item)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    fList->SetFlag(MControlFlag::EnableSaveState, false);
    MWindow::LoadState(item);
    fList->SetFlag(MControlFlag::EnableSaveState, true);
    Actualise();
    fTree->SetFlag(MControlFlag::EnableSaveState, false);
    MWindow::LoadState(item);
    fTree->SetFlag(MControlFlag::EnableSaveState, true);
    if (fPendingPreset) {
        MXMLItem* pending = fPendingPreset;
        fPendingPreset = nullptr;
        SelectPresetElement(pending);
    }
}

void MPresetWindow::SelectPresetElement(MXMLItem* preset)
{
    // Nothing happens before the tree exists, or when there is no preset to select.
    if (!preset || !fRoot)
        return;
    MXMLItem* folder = FolderOfPreset(*preset);
    // A folder the tree does not hold leaves no current folder: the refresh
    // below then shows the root, as it does after a rebuild.
    MPresetTree* node = folder ? fRoot->FindByElement(folder) : nullptr;
    // Selected without notification; the Actualise below refills the list once.
    fTree->SetSelectedItem(node, false);
    // Before its first placement the tree has no rows to scroll: the
    // folder's path opens now, as scrolling to it would, so that the row is
    // there once the window is shown (a reopened window reads its saved
    // state before it is placed).
    const MRectT<int>& rows = fTree->GetClientRect();
    // An empty client rectangle, with y2 above y1, means the tree has not been placed yet.
    if (rows.y2 < rows.y1)
        fTree->SetAncestorsOpen(node, true, false);
    // The folder is shown, then the list is refilled for it before the preset's row is searched.
    fTree->EnsureVisible(node);
    Actualise();
    // The preset's own row, wherever the listing puts it.
    for (int32_t row = 0; row < fList->GetItemCount(); ++row)
        if (fList->GetPresetAt(row) == preset) {
            fList->SetSelected(row, false);
            break;
        }
    ShowPresetInfo();
}

// Shows the "info" attribute of the current row, or an empty text when the attribute is missing.
// With no current preset the field keeps its previous text. Nothing happens when the field was not
// built.
void MPresetWindow::ShowPresetInfo()
{
    if (!fInfoField)
        return;
    try {
        if (MXMLItem* preset = fList->GetPresetAt(fList->GetCurrentIndex()))
            fInfoField->SetText(preset->GetAttribute("info", MString()));
    } catch (const MException& exception) {
        fDialogs.ShowError(this, exception.GetMessage());
    }
}

MXMLItem* MPresetWindow::CurrentPreset()
{
    // Whatever preset the list holds at its current index; every command treats null as "no preset
    // chosen".
    return fList->GetPresetAt(fList->GetCurrentIndex());
}

void MPresetWindow::SetCurrentPreset(MXMLItem& preset)
{
    // Only the manager is told; the list's selection is left as it is.
    fManager.SetCurrentPreset(preset);
}

void MPresetWindow::RestoreCurrentFolder()
{
    // A drag over the tree moved its highlight; the list still shows this one.
    if (fCurrentFolder)
        fTree->SetSelectedItem(fCurrentFolder, false);
    // The list is refilled for that folder as well.
    Actualise();
}

// Wraps every command body. Any error it reports reaches the user as an error box owned by this
// window, under the label passed here.
template <class Body>
void MPresetWindow::RunCommand(Body&& body)
{
    // A failed allocation ends in the error box too, never in the host.
    MEntryPointShowingMessage("MPresetManagerT::PresetWindow", body,
                              [this](const MString& message) { fDialogs.ShowError(this, message); });
}

// The file lock is held from here to the return, so reload, change and save form one step against
// other instances. The reload makes the change apply to the file's latest content. The change
// returns false to skip saving. Pointers captured before the call are only valid when the
// generation did not move during the reload.
template <class Change>
void MPresetWindow::ChangeDocument(Change&& change)
{
    MFileLock lock(fManager.GetPresetsFilePath());
    const uint32_t generation = fDocumentGeneration;
    fManager.LoadPresets(false, nullptr);
    if (generation != fDocumentGeneration)
        throw MPresetDocumentMoved();
    // A file the manager could not read is not overwritten; the manager decides and throws if so.
    fManager.RefuseChangeOfUnreadableFile();
    if (!fManager.KeepCurrentPreset(change))
        return;
    try {
        fManager.SavePresets();
    } catch (const MException&) {
        // Not saved: the window shows what the file holds, not the change.
        try {
            fManager.LoadPresets(false, nullptr);
        } catch (const MException&) {
        }
        throw;
    }
}

// --- Commands ---------------------------------------------------------------------------

void MPresetWindow::ApplyCurrentItem()
{
    // The manager is asked to apply the preset first, so a refusal leaves the current preset
    // unchanged.
    RunCommand([&] {
        MXMLItem* preset = CurrentPreset();
        if (!preset)
            return;
        // The preset becomes current only once the owner took it.
        if (fManager.ApplyPreset(*preset, this))
            SetCurrentPreset(*preset);
    });
}

void MPresetWindow::OnListApply(MOnNotifyParams*) { ApplyCurrentItem(); }

void MPresetWindow::OnListDoubleClick(MOnClickParams*) { ApplyCurrentItem(); }

void MPresetWindow::OnNewFolder(MOnClickParams*)
{
    // The name is asked for before ChangeDocument, so the file is not locked while the dialog is
    // open.
    RunCommand([&] {
        MPresetTree* parent = fCurrentFolder;
        if (!parent || !parent->element)
            return;
        // The default text is the edit's starting value, which the user replaces or extends.
        MString name = PresetWindowText("New folder ");
        if (!fDialogs.EditText(this, PresetWindowText("Enter name of the new folder"), name))
            return;
        MPresetTree* node = nullptr;
        ChangeDocument([&] {
            MXMLItem* element = parent->element->AddSubItem("Directory");
            // Invalid XML characters are stripped, and the tree node takes the name back from the
            // attribute, so the tree shows exactly what is stored.
            element->SetAttribute("Name", WithoutNonXMLCharacters(name));
            node = new MPresetTree;
            node->name = element->GetAttribute("Name", MString());
            node->element = element;
            parent->AddChild(node);
            return true;
        });
        // The new folder is selected and the list refreshed; if the change did not run, node stays
        // null and the refresh falls back to the root.
        fTree->SetSelectedItem(node, false);
        fTree->Actualise();
        Actualise();
    });
}

void MPresetWindow::OnRenameFolder(MOnClickParams*)
{
    RunCommand([&] {
        MPresetTree* node = fCurrentFolder;
        // The root is excluded, which matches the disabled Rename button.
        if (!node || node == fRoot)
            return;
        MString name = node->name;
        if (!fDialogs.EditText(this, PresetWindowText("Enter new name of the folder"), name))
            return;
        ChangeDocument([&] {
            // Stored without invalid XML characters, and read back so the tree node shows the
            // stored form.
            node->element->SetAttribute("Name", WithoutNonXMLCharacters(name));
            node->name = node->element->GetAttribute("Name", MString());
            return true;
        });
        fTree->Actualise();
        Actualise();
    });
}

void MPresetWindow::OnDeleteFolder(MOnClickParams*)
{
    RunCommand([&] {
        MPresetTree* node = fCurrentFolder;
        if (!node || node == fRoot)
            return;
        const MString question = MStringFormatter::Format(
            PresetWindowText("Are you sure you want to delete selected folder '{0}' including all presets and subfolders?"),
            node->name);
        // Nothing is deleted unless the user confirms.
        if (!fDialogs.AskQuestion(this, question))
            return;
        MPresetTree* parent = node->parent;
        bool rebuilt = false;
        ChangeDocument([&] {
            // The tree no longer matches the document: show the document.
            if (!parent || !parent->element || node->element->GetParent() != parent->element) {
                RebuildTree();
                rebuilt = true;
                return false;
            }
            // Nothing may point at the folder once it is gone, whether or
            // not the save below succeeds.
            MXMLItem* element = node->element;
            // The order matters: list rows point at presets inside the folder, and the tree node
            // points at its element, so both are cleared and the parent selected before the
            // element is freed.
            fList->ClearItems();
            fTree->SetSelectedItem(parent, false);
            fCurrentFolder = parent;
            fTree->RemoveItem(node, false);
            MXMLItem::Delete(element);
            return true;
        });
        // After a rebuild, node and parent belong to the old tree and must not be used.
        if (rebuilt)
            return;
        fTree->SetSelectedItem(parent, false);
        fTree->Actualise();
        Actualise();
    });
}

void MPresetWindow::OnToggleFavourite(MOnItemParams<MCaptionButton*>*)
{
    RunCommand([&] {
        MXMLItem* preset = CurrentPreset();
        if (!preset)
            return;
        ChangeDocument([&] {
            // The favourite flag is changed inside the locked reload, so it applies to the file's
            // latest content.
            ToggleFavourite(*preset);
            return true;
        });
        Actualise();
    });
}

void MPresetWindow::SelectRow(int32_t index, bool notify)
{
    // Selecting a row also loads it, which is how Random, Previous and Next browse.
    fList->SetSelected(index, notify);
    ApplyCurrentItem();
}

void MPresetWindow::OnRandomPreset(MOnItemParams<MCaptionButton*>*)
{
    const int32_t count = fList->GetItemCount();
    if (count <= 0)
        return;
    // Uses the random value without its lowest 16 bits, reduced modulo the row count: with 3 rows
    // and 7 in those upper bits, row 1 is chosen.
    SelectRow(int32_t((MRandom::Next() >> 16) % uint32_t(count)), true);
}

void MPresetWindow::StepPreset(int32_t step)
{
    const int32_t count = fList->GetItemCount();
    if (count <= 0)
        return;
    const int32_t current = fList->GetCurrentIndex();
    // Wraps at both ends: with 4 rows, going back from row 0 gives (4+0-1)%4 = 3, and going
    // forward from row 3 gives 0.
    const int32_t index = step < 0 ? (count + current - 1) % count : (current + 1) % count;
    // The C++ remainder keeps the sign of the left operand, so a negative result is moved back
    // into the range 0 to count-1.
    SelectRow(index < 0 ? index + count : index, true);
}

void MPresetWindow::OnPreviousPreset(MOnItemParams<MCaptionButton*>*) { StepPreset(-1); }

void MPresetWindow::OnNextPreset(MOnItemParams<MCaptionButton*>*) { StepPreset(1); }

// Stores the owner's settings as a new preset in the current folder, makes it current and closes
// the window. Returns false when there is no folder, when the user cancels the name dialog, or
// when the change did not run.
bool MPresetWindow::AddPresetCommand(bool randomName)
{
    MPresetTree* folder = fCurrentFolder;
    if (!folder || !folder->element)
        return false;
    // Captured before the owner is asked, because the name dialog runs outside the file lock and
    // the document may be replaced meanwhile.
    const uint32_t generation = fDocumentGeneration;
    const MString name = randomName ? fManager.GenerateRandomPresetName() : MString();
    MXMLItem stored;
    // The list's row count is passed as the index of the new preset.
    if (!StoreOwnerPreset(fManager, stored, fList->GetItemCount(), this, randomName)) {
        // A silent store asks the user nothing: false is no cancel but a failure.
        if (randomName)
            MThrowUntranslated(MPresetManagerBase::SettingsNotStoredMessage());
        return false;
    }
    if (randomName)
        stored.SetAttribute("name", name);
    MXMLItem* added = nullptr;
    ChangeDocument([&] {
        // A reload while the owner was asked rebuilt the tree under the folder.
        if (generation != fDocumentGeneration)
            throw MPresetDocumentMoved();
        added = AppendStoredPreset(*folder->element, stored);
        return true;
    });
    if (!added)
        return false;
    SetCurrentPreset(*added);
    // A successful add ends the window session with the Cancel value.
    Close(MModalValue::Cancel);
    return true;
}

void MPresetWindow::OnAddPreset(MOnClickParams*)
{
    RunCommand([&] { AddPresetCommand(false); });
}

void MPresetWindow::OnAddRandomNamedPreset(MOnClickParams*)
{
    RunCommand([&] { AddPresetCommand(true); });
}

void MPresetWindow::OnRandomRename(MOnClickParams*)
{
    RunCommand([&] {
        MXMLItem* preset = CurrentPreset();
        if (!preset)
            return;
        // A new name is generated outside the lock and set without checking for duplicates; the
        // list shows duplicates under unique names anyway.
        const MString name = fManager.GenerateRandomPresetName();
        ChangeDocument([&] {
            preset->SetAttribute("name", name);
            return true;
        });
        Actualise();
    });
}

void MPresetWindow::OnRenamePreset(MOnClickParams*)
{
    RunCommand([&] {
        MXMLItem* preset = CurrentPreset();
        if (!preset)
            return;
        MString name = preset->GetAttribute("name", MString());
        MString info = preset->GetAttribute("info", MString());
        // Name and info are edited in one dialog and both stored without invalid XML characters.
        if (!fDialogs.EditNameAndInfo(this, PresetWindowText("Rename preset"), name, info))
            return;
        ChangeDocument([&] {
            preset->SetAttribute("name", WithoutNonXMLCharacters(name));
            preset->SetAttribute("info", WithoutNonXMLCharacters(info));
            return true;
        });
        Actualise();
    });
}

void MPresetWindow::OnReplacePreset(MOnClickParams*)
{
    RunCommand([&] {
        MXMLItem* preset = CurrentPreset();
        if (!preset)
            return;
        // The question quotes the preset's name only when presets are named.
        const MString question =
            fNamed ? MStringFormatter::Format(PresetWindowText("Are you sure you want to replace selected preset '{0}' ?"),
                                              preset->GetAttribute("name", MString()))
                   : MString("Are you sure you want to replace selected preset?");
        if (!fDialogs.AskQuestion(this, question))
            return;
        bool replaced = false;
        ChangeDocument([&] {
            // An owner that stored nothing, or failed part way, leaves the
            // preset and the file as they were, and the window open.
            if (!fManager.ReplacePresetSettings(*preset, fList->GetItemCount(), this))
                MThrowUntranslated(MPresetManagerBase::SettingsNotStoredMessage());
            replaced = true;
            return true;
        });
        if (!replaced)
            return;
        // Like adding, replacing makes the preset current and closes the window.
        SetCurrentPreset(*preset);
        Close(MModalValue::Cancel);
    });
}

void MPresetWindow::OnDeletePreset(MOnClickParams*)
{
    RunCommand([&] {
        MXMLItem* preset = CurrentPreset();
        // The preset is deleted from its own parent even when the list shows a sub-folder's
        // presets, but a current folder is still required.
        if (!fCurrentFolder || !preset)
            return;
        const MString question =
            fNamed ? MStringFormatter::Format(PresetWindowText("Are you sure you want to delete selected preset '{0}' ?"),
                                              preset->GetAttribute("name", MString()))
                   : MString("Are you sure you want to delete selected preset?");
        if (!fDialogs.AskQuestion(this, question))
            return;
        ChangeDocument([&] {
            // A preset listed from a sub-folder goes from that sub-folder.
            fList->ClearItems();
            MXMLItem::Delete(preset);
            return true;
        });
        Actualise();
    });
}

// Sorts the current folder's direct sub-items by their "name" attribute and saves that order; the
// Sort button is off while the list mixes folders.
void MPresetWindow::OnSortPresets(MOnClickParams*)
{
    RunCommand([&] {
        if (!fCurrentFolder || !fCurrentFolder->element)
            return;
        MXMLItem& folder = *fCurrentFolder->element;
        ChangeDocument([&] {
            folder.SortSubItems("name");
            return true;
        });
        Actualise();
    });
}

void MPresetWindow::OnEditInfo(MOnItemParams<MCaptionButton*>*)
{
    RunCommand([&] {
        MXMLItem* preset = CurrentPreset();
        if (!preset)
            return;
        MString info = preset->GetAttribute("info", MString());
        // Editing starts from the stored info and saves only on confirm.
        if (!fDialogs.EditMultiLineText(this, PresetWindowText("Edit preset information"), info))
            return;
        ChangeDocument([&] {
            preset->SetAttribute("info", WithoutNonXMLCharacters(info));
            return true;
        });
        Actualise();
    });
}

// Turns a drag from row x to row y into a move inside the current folder's presets, saved through
// ChangeDocument. The list is refreshed in any case, so rows go back to document order.
void MPresetWindow::OnPresetMoved(MOnItemParams<MVector2DT<int>>* params)
{
    RunCommand([&] {
        if (fCurrentFolder && fCurrentFolder->element && params && !fShowsSubfolders) {
            MXMLItem& folder = *fCurrentFolder->element;
            // Rows stand for their presets: the dragged preset takes the
            // target row's place, whatever the list leaves out.
            // The rows were listed in document order; a drag may have
            // reordered them since, so the order is the document's again.
            std::vector<int32_t> listed;
            for (int32_t i = 0; i < fList->GetItemCount(); ++i)
                if (MXMLItem* preset = fList->GetPresetAt(i))
                    listed.push_back(IndexAmongFolderPresets(folder, *preset));
            std::sort(listed.begin(), listed.end());
            const auto rowIndex = [&](int32_t row) {
                // Rows outside the list map to -1, and then no move is made.
                return row >= 0 && size_t(row) < listed.size() ? listed[size_t(row)] : -1;
            };
            const int32_t from = rowIndex(params->item.x);
            const int32_t to = rowIndex(params->item.y);
            if (from >= 0 && to >= 0)
                ChangeDocument([&] {
                    MovePresetInFolder(folder, from, to);
                    return true;
                });
        }
        Actualise();
    });
}

// Moves the current preset into the given folder's element, clearing the list first so no row
// points at the moved preset.
void MPresetWindow::DropPresetOnFolder(MPresetTree* folder)
{
    RunCommand([&] {
        MXMLItem* preset = CurrentPreset();
        if (!preset || !folder || !folder->element)
            return;
        ChangeDocument([&] {
            fList->ClearItems();
            MovePresetToFolder(*preset, *folder->element);
            return true;
        });
    });
}

// Runs an import into a folder under the file lock and returns the importer's count, or 0 when the
// change did not run. The tree is rebuilt inside the change because an import may replace folders.
int32_t MPresetWindow::ImportIntoFolder(MXMLItem& folder, const std::function<int32_t(MXMLItem&)>& import)
{
    int32_t count = 0;
    try {
        ChangeDocument([&] {
            fList->ClearItems();
            count = import(folder);
            // The folders changed: no node may point at a deleted one,
            // whether or not the save below succeeds.
            RebuildTree();
            return true;
        });
    } catch (const MPresetDocumentMoved&) {
        throw;
    } catch (const MException&) {
        // Any other failure may have left the document half changed, so the tree is rebuilt from
        // it before the error goes on.
        RebuildTree();
        throw;
    }
    return count;
}

void MPresetWindow::OnExportPresets(MOnClickParams*)
{
    RunCommand([&] {
        // Export and the imports act on the tree's selection, not on fCurrentFolder.
        MPresetTree* folder = fTree->GetSelectedItem();
        if (!folder || !folder->element)
            return;
        MString path;
        if (!fDialogs.ChoosePresetFile(this, true, PresetWindowText("Export preset directory"), path, nullptr))
            return;
        // Reads the folder and writes the file without ChangeDocument, since the document is not
        // changed.
        ExportPresetFolder(*folder->element, path);
    });
}

void MPresetWindow::OnImportPresets(MOnClickParams*)
{
    RunCommand([&] {
        MPresetTree* folder = fTree->GetSelectedItem();
        if (!folder || !folder->element)
            return;
        MString path;
        MString info;
        if (!fDialogs.ChoosePresetFile(this, false, PresetWindowText("Import preset directory"), path, &info))
            return;
        // An unreadable or unfit file is reported before anything changes.
        MXMLItem loaded;
        // The file is loaded and checked for presets before the replace question, so a bad file is
        // reported with the document untouched.
        LoadPresetFile(path, loaded);
        RequirePresetsInFile(loaded);
        const int32_t answer = fDialogs.AskQuestionWithCancel(
            this, PresetWindowText("Do you want to replace contents of the selected folder?\n\nIf you select YES, all "
                             "presets and folders will be destroyed and the imported data will be used instead. If "
                             "you choose NO, the new presets and folders will be added, but existing presets will "
                             "remain there."));
        // Closing the question box counts as cancel.
        if (answer != MModalValue::Yes && answer != MModalValue::No)
            return;
        // The information text typed in the file dialog is added to the loaded presets before they
        // are imported.
        PrefixPresetInfo(loaded, info);
        const bool replace = answer == MModalValue::Yes;
        const int32_t count = ImportIntoFolder(*folder->element, [&](MXMLItem& target) {
            return ImportPresetTree(target, loaded, replace ? MPresetImportMode::kReplace : MPresetImportMode::kAdd);
        });
        fDialogs.ShowInformation(
            this, MStringFormatter::Format(replace ? PresetWindowText("Contents have been replaced with {0} new presets.")
                                                   : PresetWindowText("{0} new presets have been added."),
                                           count));
    });
}

void MPresetWindow::OnImportAllFiles(MOnClickParams*)
{
    RunCommand([&] {
        MPresetTree* folder = fTree->GetSelectedItem();
        if (!folder || !folder->element)
            return;
        MString directory;
        if (!fDialogs.ChooseDirectory(this, PresetWindowText("Import all files from a directory"), directory))
            return;
        const int32_t total = ImportIntoFolder(*folder->element, [&](MXMLItem& target) {
            // Each per-file message the importer reports is shown in its own error box; the total
            // count is shown at the end.
            return ImportAllPresetFiles(target, directory, [&](const MString&, const MString& message) {
                fDialogs.ShowError(this, message);
            });
        });
        fDialogs.ShowInformation(this, MStringFormatter::Format(PresetWindowText("{0} new presets have been added."), total));
    });
}

void MPresetWindow::OnAuthorsReport(MOnClickParams*)
{
    RunCommand([&] {
        MPresetTree* folder = fTree->GetSelectedItem();
        if (!folder || !folder->element)
            return;
        // The report is both copied to the clipboard and shown.
        const MString report = BuildAuthorsReport(*folder->element);
        fDialogs.SetClipboardText(report);
        fDialogs.ShowInformation(this, report);
    });
}

// --- Bindings ---------------------------------------------------------------------------

void MPresetWindow::OnTreeChange(MOnNotifyParams*) { Actualise(); }

// A new row only changes the info field; the list itself stays as it is.
void MPresetWindow::OnListChange(MOnNotifyParams*) { ShowPresetInfo(); }

void MPresetWindow::OnSearchChange(MOnNotifyParams*) { Actualise(); }

// The switch already flipped fAutoOpen through its binding; only the tree's open-path mode is
// updated here.
void MPresetWindow::OnAutoOpen(MOnItemParams<MCaptionButton*>*) { fTree->SetSingleOpenPath(fAutoOpen); }

void MPresetWindow::OnOpenAll(MOnItemParams<MCaptionButton*>*)
{
    // Opens every folder in the tree; the list is not changed.
    fTree->SetOpenRecursive(nullptr, true, true);
    fTree->Actualise();
}

// The switch already flipped fShowFavourite, so the refresh applies the favourite filter at once.
void MPresetWindow::OnShowFavourite(MOnItemParams<MCaptionButton*>*) { Actualise(); }

// --- The view ---------------------------------------------------------------------------

MPresetWindowView::MPresetWindowView(MPresetManagerBase& manager, MPresetWindowDialogs& dialogs)
    : fManager(manager), fDialogs(dialogs), fInstalledItself(true)
{
    // This form installs the view as the manager's view port and notes that, so the destructor can
    // remove it again.
    fManager.SetViewPort(this);
}

// The tag constructor uses the shared standard dialogs and does not call SetViewPort.
MPresetWindowView::MPresetWindowView(MPresetManagerBase& manager, Standard)
    : fManager(manager), fDialogs(MPresetWindowDialogs::Standard())
{
}

std::unique_ptr<MPresetViewPort> MPresetWindowView::MakeStandard(MPresetManagerBase& manager)
{
    // Factory for the standard view, built with the shared dialogs.
    return std::unique_ptr<MPresetViewPort>(new MPresetWindowView(manager, Standard{}));
}

void InstallPresetWindows() noexcept
{
    // Registers the factory above with MPresetStandardView.
    MPresetStandardView::Install(&MPresetWindowView::MakeStandard);
}

MPresetWindowView::~MPresetWindowView()
{
    // The window goes first, because it points into the manager's document.
    fWindow.reset();
    // A standard view goes with its manager, which is being destroyed then.
    if (fInstalledItself && &fManager.GetViewPort() == this)
        fManager.SetViewPort(nullptr);
}

bool MPresetWindowView::AskPresetName(MString& name, MString& info, MControl* parent)
{
    // The same name-and-info dialog as renaming, with a prompt for a new preset.
    return fDialogs.EditNameAndInfo(parent, PresetWindowText("Enter name of the new preset"), name, info);
}

void MPresetWindowView::ShowErrorMessage(const MString& message, MControl* parent)
{
    fDialogs.ShowError(parent, message);
}

void MPresetWindowView::RefreshOwnerControl(MControl* control)
{
    // Without a control of its own the owner is the control whose caption
    // bar holds the presets button.
    if (!control) {
        MCaptionButton* button = fManager.GetPresetsButton();
        // Null when the manager has no presets button, or when the button has no owner control;
        // the refresh is then skipped.
        control = button ? button->GetOwnerControl() : nullptr;
    }
    if (!control)
        return;
    control->Refresh();
    // A window's refresh only lays it out again: its controls show the new
    // settings when it is painted anew.
    control->Invalidate();
}

// Builds one message for all damaged files. Files kept aside under a new name come first, then
// files that could not be kept, then the text is shown or deferred. With 8 files of the second
// kind, 5 messages are shown followed by "And 3 more."
void MPresetWindowView::ReportDamagedFiles(const MArray<MDamagedPresetsFile>& files)
{
    // Many files (found while no window could show them) in one box: the
    // first few by name, and how many more.
    constexpr int32_t kNamed = 5;
    std::vector<const MDamagedPresetsFile*> kept;
    MString left;
    int32_t leftCount = 0;
    // A file with a movedTo path was kept aside; any other file only adds its own message, up to
    // the first five.
    for (const MDamagedPresetsFile& file : files) {
        if (!file.movedTo.IsEmpty()) {
            kept.push_back(&file);
        } else if (++leftCount <= kNamed) {
            if (!left.IsEmpty())
                left += "\n\n";
            left += UnreadablePresetsFileMessage(file.path, file.message);
        }
    }
    if (leftCount > kNamed) {
        left += "\n\n";
        left += MStringFormatter::Format(PresetWindowText("And {0} more."), leftCount - kNamed);
    }
    MString text;
    // A single kept file gets a sentence of its own, followed by its message if it has one.
    if (kept.size() == 1) {
        const MDamagedPresetsFile& file = *kept[0];
        text = MStringFormatter::Format(
            PresetWindowText("The presets file \"{0}\" is damaged and has been kept as \"{1}\". New presets are "
                             "saved in a new file."),
            file.path, file.movedTo);
        if (!file.message.IsEmpty()) {
            text += "\n\n";
            text += file.message;
        }
    } else if (!kept.empty()) {
        const int32_t count = int32_t(kept.size());
        text = MStringFormatter::Format(
            PresetWindowText("{0} presets files are damaged and have been kept aside. New presets are saved in new "
                             "files."),
            count);
        text += "\n";
        for (int32_t i = 0; i < std::min(count, kNamed); ++i) {
            text += "\n";
            text += MStringFormatter::Format(PresetWindowText("\"{0}\" is kept as \"{1}\"."), kept[size_t(i)]->path,
                                             kept[size_t(i)]->movedTo);
        }
        if (count > kNamed) {
            text += "\n";
            text += MStringFormatter::Format(PresetWindowText("And {0} more."), count - kNamed);
        }
    }
    // Files that could not be kept come after the kept ones, separated by a blank line.
    if (!left.IsEmpty()) {
        if (!text.IsEmpty())
            text += "\n\n";
        text += left;
    }
    if (text.IsEmpty())
        return;
    // A visible window owns the box at once; otherwise the message waits through
    // ShowErrorWhenShown.
    if (fWindow && fWindow->IsShown()) {
        fDialogs.ShowError(fWindow.get(), text);
        return;
    }
    // Found by a host's call or before the editor shows: never a box inside
    // the host's call, nor one under a window the host has not shown yet.
    fDialogs.ShowErrorWhenShown(text);
}

void MPresetWindowView::DocumentReplaced()
{
    // The window, if one exists, rebuilds its tree and bumps its generation counter.
    if (fWindow)
        fWindow->DocumentReplaced();
}

MPresetWindow* MPresetWindowView::CreateWindow(MControl* parent)
{
    // The old window goes first: it points into the document too.
    fWindow.reset();
    // The new window reads the document during construction and becomes the view's only window.
    fWindow = std::make_unique<MPresetWindow>(fManager, parent, fDialogs);
    return fWindow.get();
}

void MPresetWindowView::ShowPresetWindow(MControl* parent, bool modal)
{
    try {
        MPresetWindow* window = CreateWindow(parent);
        // From a window that runs modally an owned window could not be
        // reached: it runs modally above it too.
        MControl* parentWindow = parent ? parent->GetWindow() : nullptr;
        // Modeless with its owner set, unless modal was asked for or the parent's window runs
        // modally; those cases use a non-blocking modal run.
        if (!modal && !(parentWindow && parentWindow->IsRunningModally())) {
            window->SetOwnerWindow(parent);
            window->Show();
        } else {
            window->ShowModalNonBlocking(parent);
        }
    } catch (const MException& exception) {
        // If building or showing fails, the window is dropped and the error is shown over the
        // parent.
        fWindow.reset();
        fDialogs.ShowError(parent, exception.GetMessage());
    }
}

int32_t MPresetWindowView::ShowCaptionMenu(MControl* anchor, bool showEdit)
{
    // The manager builds the caption menu, and the chooser shows it through the dialogs object,
    // returning the chosen id or -1.
    return fManager.ShowCaptionMenu(anchor, showEdit, [&](MMenu& menu) { return fDialogs.ChooseMenuItem(anchor, menu); });
}
