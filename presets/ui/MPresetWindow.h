#pragma once
// The preset window of a preset manager: the folder tree of its presets
// document on the left, the presets of the current folder on the right, the
// folder and preset commands under them, search and information at the
// bottom. It copies nothing: folder nodes and list rows point into the
// manager's document, and whenever the manager replaces its document the
// window lets go of every such pointer and builds its rows again.
//
// Every command that changes the document takes the presets file's lock,
// brings the document up to date and stops when another writer changed it
// meanwhile (the window then shows the new presets), so no one's presets are
// lost. Looking at presets never writes: duplicate names are told apart in
// the list only.

#include "core/MArray.h"
#include "core/MList.h"
#include "core/MString.h"
#include "gui/MWindow.h"
#include "presets/ui/MPresetListBox.h"
#include "presets/MPresetPorts.h"
#include "presets/ui/MPresetTreeControl.h"
#include "values/MContent.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>

class MButton;
class MCaptionButton;
class MEdit;
class MMenu;
class MMultiLineEdit;
class MPresetManagerBase;
class MPresetWindow;
class MSplitter;
class MXMLItem;
struct MOnClickParams;

// The questions and dialogs of the window's commands, so that the window can
// be driven without a person (the default shows the real dialogs).
class MPresetWindowDialogs {
public:
    virtual ~MPresetWindowDialogs() = default;
    virtual bool EditText(MControl* owner, const MString& prompt, MString& text);
    virtual bool EditNameAndInfo(MControl* owner, const MString& prompt, MString& name, MString& info);
    virtual bool EditMultiLineText(MControl* owner, const MString& prompt, MString& text);
    virtual bool AskQuestion(MControl* owner, const MString& question);
    // 3 yes, 4 no, anything else cancel.
    virtual int32_t AskQuestionWithCancel(MControl* owner, const MString& question);
    virtual void ShowError(MControl* owner, const MString& message);
    // An error found while no window of ours shows (a host's call read the
    // file): told after that call, over the first window of ours the user
    // sees, as written.
    virtual void ShowErrorWhenShown(const MString& message);
    virtual void ShowInformation(MControl* owner, const MString& message);
    // The "mpresets" file to write (save) or read; for reading also the
    // text to put in front of every imported preset's information.
    virtual bool ChoosePresetFile(MControl* owner, bool save, const MString& title, MString& path, MString* info);
    virtual bool ChooseDirectory(MControl* owner, const MString& title, MString& path);
    virtual void SetClipboardText(const MString& text);
    // Shows the menu modally at the anchor: the chosen item's id, -1 for none.
    virtual int64_t ChooseMenuItem(MControl* anchor, MMenu& menu);

    static MPresetWindowDialogs& Standard();
};

class MPresetWindow : public MWindow {
public:
    MPresetWindow(MPresetManagerBase& manager, MControl* parent, MPresetWindowDialogs& dialogs);
    ~MPresetWindow() override;

    void UpdatePlacement() override;
    void Actualise() override;
    void LoadState(MXMLItem& item) override;

    // The manager's document was replaced: every node and row goes, the
    // tree is built again from the new document.
    void DocumentReplaced();
    void RebuildTree();
    void SelectPresetElement(MXMLItem* preset);
    void ShowPresetInfo();
    void ApplyCurrentItem();
    void SetCurrentPreset(MXMLItem& preset);

    // Commands.
    void OnNewFolder(MOnClickParams* params = nullptr);
    void OnRenameFolder(MOnClickParams* params = nullptr);
    void OnDeleteFolder(MOnClickParams* params = nullptr);
    void OnToggleFavourite(MOnItemParams<MCaptionButton*>* params = nullptr);
    void OnRandomPreset(MOnItemParams<MCaptionButton*>* params = nullptr);
    void OnPreviousPreset(MOnItemParams<MCaptionButton*>* params = nullptr);
    void OnNextPreset(MOnItemParams<MCaptionButton*>* params = nullptr);
    void OnAddPreset(MOnClickParams* params = nullptr);
    void OnAddRandomNamedPreset(MOnClickParams* params = nullptr);
    void OnRandomRename(MOnClickParams* params = nullptr);
    void OnRenamePreset(MOnClickParams* params = nullptr);
    void OnReplacePreset(MOnClickParams* params = nullptr);
    void OnDeletePreset(MOnClickParams* params = nullptr);
    void OnSortPresets(MOnClickParams* params = nullptr);
    void OnEditInfo(MOnItemParams<MCaptionButton*>* params = nullptr);
    void OnPresetMoved(MOnItemParams<MVector2DT<int>>* params);
    void OnExportPresets(MOnClickParams* params = nullptr);
    void OnImportPresets(MOnClickParams* params = nullptr);
    void OnImportAllFiles(MOnClickParams* params = nullptr);
    void OnAuthorsReport(MOnClickParams* params = nullptr);
    // Moves the list's current preset into the folder and saves.
    void DropPresetOnFolder(MPresetTree* folder);
    void RestoreCurrentFolder();

    MPresetManagerBase& GetManager() const { return fManager; }
    MPresetTreeControl* GetTree() const { return fTree; }
    MPresetListBox* GetList() const { return fList; }
    MPresetTree* GetRoot() const { return fRoot; }
    MPresetTree* GetCurrentFolder() const { return fCurrentFolder; }
    MEdit* GetSearchField() const { return fSearchField; }
    MMultiLineEdit* GetInfoField() const { return fInfoField; }
    bool IsNamed() const { return fNamed; }
    bool IsAutoOpen() const { return fAutoOpen; }
    bool IsShowingFavourites() const { return fShowFavourite; }
    void SetShowFavourite(bool on) { fShowFavourite = on; }
    bool ShowsSubfolders() const { return fShowsSubfolders; }

private:
    void Build(MControl* parent);
    void FillTree(MPresetTree* node, MXMLItem& element);
    void FillPresetList(MXMLItem& folder, bool wholeSubtree, const MString& filter);
    // The owner's picture of a preset, drawn from its decoded settings (the
    // stored preset stays as it is); false when there is none.
    bool PresetRowPreview(const MXMLItem& preset, MContent& content);
    MString GetFilter() const;
    MXMLItem* CurrentPreset();
    // Runs a change of the document under the file's lock and saves; stops
    // with a message when the file changed meanwhile.
    template <class Change>
    void ChangeDocument(Change&& change);
    // A command body: MException goes to the error box.
    template <class Body>
    void RunCommand(Body&& body);
    void SelectRow(int32_t index, bool notify);
    void StepPreset(int32_t step);
    bool AddPresetCommand(bool randomName);
    // Runs an import into the folder as one change; the tree is rebuilt
    // whether or not it and the save succeed. The presets it counted.
    int32_t ImportIntoFolder(MXMLItem& folder, const std::function<int32_t(MXMLItem&)>& import);
    MButton* AddButton(MControl* parent, class MLayout* layout, const char* id, const char* caption,
                       const char* icon, const char* help, void (MPresetWindow::*handler)(MOnClickParams*));
    void OnTreeChange(MOnNotifyParams* params);
    void OnListChange(MOnNotifyParams* params);
    void OnListApply(MOnNotifyParams* params);
    void OnListDoubleClick(MOnClickParams* params);
    void OnSearchChange(MOnNotifyParams* params);
    void OnAutoOpen(MOnItemParams<MCaptionButton*>* params);
    void OnOpenAll(MOnItemParams<MCaptionButton*>* params);
    void OnShowFavourite(MOnItemParams<MCaptionButton*>* params);

    MPresetManagerBase& fManager;
    MPresetWindowDialogs& fDialogs;
    bool fNamed = false;
    bool fAutoOpen = false;
    bool fShowFavourite = false;
    bool fHasWordList = false;
    bool fShowsSubfolders = false;
    // Raised each time the document is replaced under the window.
    uint32_t fDocumentGeneration = 0;
    MPresetTree* fRoot = nullptr;
    MPresetTreeControl* fTree = nullptr;
    MPresetTree* fCurrentFolder = nullptr;
    MSplitter* fSplitter = nullptr;
    MButton* fRenameFolderButton = nullptr;
    MButton* fDeleteFolderButton = nullptr;
    MButton* fLoadButton = nullptr;
    MButton* fRenamePresetButton = nullptr;
    MButton* fReplaceButton = nullptr;
    MButton* fDeletePresetButton = nullptr;
    MButton* fSortButton = nullptr;
    MXMLItem* fPendingPreset = nullptr;
    MPresetListBox* fList = nullptr;
    MButton* fCloseButton = nullptr;
    MMultiLineEdit* fInfoField = nullptr;
    MEdit* fSearchField = nullptr;
    // The pictures of stored presets already shown, by element, with the
    // stored text they were drawn from: a refresh decodes nothing again.
    struct RowPreview {
        MString storedText;
        bool pictured = false;
        MContent content;
    };
    std::unordered_map<const MXMLItem*, RowPreview> fRowPreviews;
};

// The view port of a manager with windows: the preset window, dialogs and
// error boxes. The window is the view's; the manager is told to use the view.
class MPresetWindowView : public MPresetViewPort {
public:
    explicit MPresetWindowView(MPresetManagerBase& manager,
                               MPresetWindowDialogs& dialogs = MPresetWindowDialogs::Standard());
    ~MPresetWindowView() override;
    // The view the manager's standard view stands for (it is not installed
    // in the manager itself: the standard view forwards to it).
    static std::unique_ptr<MPresetViewPort> MakeStandard(MPresetManagerBase& manager);

    bool AskPresetName(MString& name, MString& info, MControl* parent) override;
    void ShowErrorMessage(const MString& message, MControl* parent) override;
    // An error box naming the damaged file and where it was kept, and each
    // file left unread with the reason.
    void ReportDamagedFiles(const MArray<MDamagedPresetsFile>& files) override;
    void DocumentReplaced() override;
    // The owner's control (else the control whose caption bar holds the
    // presets button) shows the settings just applied.
    void RefreshOwnerControl(MControl* control) override;
    void ShowPresetWindow(MControl* parent, bool modal = false) override;
    // The presets button's menu: the top-level presets (at most 100), then
    // "Add", "Presets", "Edit" (when asked) and "Close". 1 when the preset
    // window is wanted, -1 when the editor is.
    int32_t ShowCaptionMenu(MControl* anchor, bool showEdit = false) override;

    MPresetWindow* GetWindow() const { return fWindow.get(); }
    // Builds the window without showing it (a failure leaves none).
    MPresetWindow* CreateWindow(MControl* parent);

private:
    struct Standard {};
    MPresetWindowView(MPresetManagerBase& manager, Standard);

    MPresetManagerBase& fManager;
    MPresetWindowDialogs& fDialogs;
    // Set in the manager by its own constructor (not a standard view).
    bool fInstalledItself = false;
    std::unique_ptr<MPresetWindow> fWindow;
};

// Makes the preset window view the standard view of every preset manager of
// the process: each presets button, menu entry and caption menu opens its
// manager's window on the window system in use. Installed once by the
// product's editor.
void InstallPresetWindows() noexcept;
