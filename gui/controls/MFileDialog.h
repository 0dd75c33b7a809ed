#pragma once
// The modal window in which the user picks a file to load or names a file
// to save to. The window's id is "File_" followed by the dialog's name, so
// each name keeps its own window state. A build that fails leaves no window
// and no control behind and passes its exception on.

#include <cstdint>
#include <memory>

#include "gui/MControl.h"
#include "io/MFileType.h"

class MContainer;
class MEdit;
class MMenu;

class MFileDialog : public MControl {
public:
    // The root path and the option bits go to the file selector.
    MFileDialog(const MString& name, bool saveMode, const MString& caption, MFileTypeList* fileTypes,
                const MString& rootPath, uint16_t options);
    ~MFileDialog() override;

    bool IsSaveMode() const { return HasFlag(kSaveModeFlag); }
    MEdit* GetPathEdit() const { return fPathEdit; }
    // Null until the file selector is built into the dialog.
    MControl* GetFileSelector() const { return fFileSelector; }
    MEdit* GetFileNameEdit() const { return fFileNameEdit; }
    MControl* GetFilterControl() const { return fFilterControl; }
    MContainer* GetCustomContainer() const { return fCustomContainer; }
    MMenu* GetFilterMenu() const { return fFilterMenu.get(); }
    const MFileTypeList* GetFileTypes() const { return fFileTypes; }
    int32_t GetSelectedFileType() const { return fSelectedFileType; }
    MFileTypeList& GetOwnFileTypes() { return fOwnFileTypes; }

    static constexpr MControlFlag kSaveModeFlag = MControlFlag::FirstFree;

private:
    void Build(bool saveMode, const MString& caption, const MString& rootPath, MFileTypeList* fileTypes,
               uint16_t options);

    MEdit* fPathEdit = nullptr;
    MControl* fFileSelector = nullptr;
    MEdit* fFileNameEdit = nullptr;
    MControl* fFilterControl = nullptr;
    MContainer* fCustomContainer = nullptr;
    std::unique_ptr<MMenu> fFilterMenu;
    MFileTypeList* fFileTypes = nullptr;
    int32_t fSelectedFileType = 0;
    MFileTypeList fOwnFileTypes;
};

// Deletes the records unless kept, and empties the list.
void ClearFileTypeList(MFileTypeList& list, bool keepRecords, bool freeStorage);
