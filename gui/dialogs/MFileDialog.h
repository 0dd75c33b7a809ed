#pragma once
// The modal window in which the user picks a file to load or names a file
// to save to: the file selector (directory tree and file list), the path
// of the selected directory, in save mode a file name edit, a filter button
// with a menu of the file types, an empty "custom" container and
// "ok"/"cancel". "ok" checks the choice first: a file must be chosen, a
// typed name must stay inside the directory, and overwriting an existing
// file is confirmed. The window's id is "File_" followed by the dialog's
// name, so each name keeps its root, path, file name and filter in its own
// window state. A build that fails leaves no window and no control behind.

#include <cstdint>
#include <memory>

#include "gui/MControl.h"
#include "io/MFileType.h"

class MButton;
class MContainer;
class MEdit;
class MFileSelector;
class MMenu;
class MStatic;
struct MOnClickParams;

class MFileDialog : public MControl {
public:
    // The selector's option 128 also hides the path edit.
    static constexpr uint16_t kHidePathOption = 128;

    // The file types stay the caller's (may be null); the root path and the
    // options go to the file selector.
    MFileDialog(const MString& name, bool saveMode, const MString& caption, MFileTypeList* fileTypes,
                const MString& rootPath, uint16_t options);
    ~MFileDialog() override;

    // The edit's name with the selected type's single extension appended;
    // without an edit, the file selected in the list (empty for none).
    MString GetFileName();
    // The selected directory joined with the file name.
    MString GetFullPath();
    // An explicit path or file name wins over the one the state file holds.
    void SetPath(const MString& relativePath, bool explicitPath);
    void SetFileName(const MString& name, bool explicitName);
    // The selected file type becomes the selector's filter and the filter
    // button's text.
    void ApplyFileType();
    // "Audio (wav;mp3)", "Presets" without extensions; empty without types.
    MString GetFileTypeName(int32_t index) const;
    // For ok in save mode an existing file must be confirmed first.
    void ConfirmAndClose(int32_t result);

    bool SaveState(MXMLItem& item) override;
    void LoadState(MXMLItem& item) override;

    // The buttons' and the selector's handlers.
    void OnOk(MOnClickParams* params = nullptr);
    void ShowFileTypeMenu(MOnClickParams* params = nullptr);
    void OnFileTypeChosen(MOnNotifyParams* params);
    void OnDirectoryChanged(MOnNotifyParams* params);
    void OnSelectionChanged(MOnNotifyParams* params);
    void OnFileChosen(MOnNotifyParams* params);
    void OnPathEntered(MOnNotifyParams* params);

    bool IsSaveMode() const { return fSaveMode; }
    bool GetConfirmOverwrite() const { return fConfirmOverwrite; }
    void SetConfirmOverwrite(bool on) { fConfirmOverwrite = on; }
    MEdit* GetPathEdit() const { return fPathEdit; }
    MFileSelector* GetFileSelector() const { return fSelector; }
    MEdit* GetFileNameEdit() const { return fFileNameEdit; }
    MButton* GetFilterButton() const { return fFilterButton; }
    MContainer* GetCustomContainer() const { return fCustomContainer; }
    MMenu* GetFilterMenu() const { return fFilterMenu.get(); }
    const MFileTypeList* GetFileTypes() const { return fFileTypes; }
    int32_t GetSelectedFileType() const { return fSelectedFileType; }

private:
    void Build(const MString& caption, const MString& rootPath, uint16_t options);
    void UpdatePathEdit();
    void UpdateFileNameFromList();
    // The name without the selected type's single extension when it ends in it.
    MString WithoutTypeExtension(const MString& name) const;
    // The selected type's one extension; empty unless it has exactly one.
    MString SingleTypeExtension() const;
    int32_t GetFileTypeCount() const { return fFileTypes ? fFileTypes->GetCount() : 0; }

    MEdit* fPathEdit = nullptr;
    MFileSelector* fSelector = nullptr;
    MEdit* fFileNameEdit = nullptr;
    MButton* fFilterButton = nullptr;
    MContainer* fCustomContainer = nullptr;
    std::unique_ptr<MMenu> fFilterMenu;
    MFileTypeList* fFileTypes = nullptr;
    int32_t fSelectedFileType = 0;
    MFileTypeList fSelectorFileTypes;
    bool fSaveMode = false;
    bool fConfirmOverwrite = true;
};
