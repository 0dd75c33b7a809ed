#pragma once
// Choosing a directory: the modal window with a directory tree (and its
// create, rename and delete buttons), an empty "custom" container for the
// caller's controls and an optional "Ok"/"Cancel" row; and the directory
// edit of settings panels, a path relative to a root with a "select"
// button beside it that opens the dialog.

#include "gui/MControlBuilders.h"
#include "gui/MWindow.h"
#include "gui/controls/MStatic.h"

class MContainer;
class MDirectoryTreeControl;
class MEdit;
struct MOnClickParams;
struct MOnNotifyParams;

class MDirectoryDialog : public MWindow {
public:
    // The window's id is "Directory_" followed by the name.
    MDirectoryDialog(const MString& name, const MString& caption, const MString& rootPath, bool withButtons);
    ~MDirectoryDialog() override;

    MDirectoryTreeControl* GetTree() const { return fTree; }
    MContainer* GetCustomContainer() const { return fCustomContainer; }
    // All null without the buttons.
    const MOkCancelButtons& GetButtons() const { return fButtons; }
    // The full path of the selected directory (the root when none is).
    MString GetSelectedPath() const;

private:
    MDirectoryTreeControl* fTree = nullptr;
    MContainer* fCustomContainer = nullptr;
    MOkCancelButtons fButtons;
};

class MDirectoryEdit : public MContainer {
public:
    MDirectoryEdit(MControl* parent, const MString& id, const MString& rootPath);
    ~MDirectoryEdit() override;

    // The base state, then the change notification at once, so the owner
    // reads the restored path.
    void LoadState(MXMLItem& item) override;

    // Opens the directory dialog with the edit's directory selected; on
    // "Ok" the edit takes the chosen path relative to the root.
    void OnSelect(MOnClickParams* params = nullptr);

    // The shown path resolved against the root (a path starting with "/"
    // stands as it is); setting shows the path as given.
    MString GetPath() const;
    void SetPath(const MString& path);

    MEdit* GetPathEdit() const { return fPathEdit; }
    MButton* GetSelectButton() const { return fSelectButton; }
    const MString& GetRootPath() const { return fRootPath; }

private:
    void OnPathEditChange(MOnNotifyParams* params);

    MEdit* fPathEdit = nullptr;
    MButton* fSelectButton = nullptr;
    MString fRootPath;
};
