#pragma once
// The file selector ("fileselector"): a directory tree and the file list of
// its selected directory side by side in a splitter. It keeps the list in
// step with the tree, chooses a file on a double click, accepts dropped
// files and tells its owner through three events.

#include <cstdint>

#include "core/MEvent.h"
#include "gui/controls/MStatic.h"
#include "io/MFileType.h"

class MDirectoryTreeControl;
class MFileListBox;
class MSplitter;
struct MOnClickParams;

class MFileSelector : public MPanel {
public:
    // Construction options.
    enum : uint32_t {
        kCaptions = 1,            // "Directory tree" and "Available files"
        kTreeButtons = 2,         // Create, Rename, Delete (and the folders under "/")
        kListButtons = 4,         // Rename, Delete
        kDirectorySettings = 16,  // ".dirsettings" and ".directoryicon" in the tree
        kListIcons = 32,          // icons in the list
        kNoIconsForOneType = 64,  // ... except when the filter holds one extension
        kNoSplitter = 128,        // the list alone fills the selector
        kLoaderOptions = kTreeButtons | kListButtons | kDirectorySettings | kListIcons | kNoIconsForOneType,
    };

    MFileSelector(MControl* parent, const MString& id, const MString& rootPath, const MFileTypeList* filter,
                  uint32_t options);
    ~MFileSelector() override;

    int32_t GetResizeMode() override { return 3; }
    void GenerateDoc(MXMLItem* item) override;
    bool AcceptFiles(const MArray<MString>& paths) override;
    // Two passes: the tree first, then the list (refilled) its selection.
    void LoadState(MXMLItem& item) override;

    void SetRootPath(const MString& path, bool pathAsCaption);
    // Keeps the selected file when it still passes.
    void SetFilter(const MFileTypeList* filter);
    void SelectPath(const MString& relativeDirectory, const MString& fileName);
    // A directory, or a file and its directory; outside the root, the root.
    void SetPath(const MString& absolutePath);
    void SelectFile(const MString& fileName);
    void SetMinVisibleRows(int32_t rows);
    // Refills the list from the tree's selected directory (the root when
    // none), or disables and empties it when that is no directory.
    void UpdateFileList(const MString& fileName);

    void OnTreeSelectionChanged(MOnNotifyParams* params);
    void OnFileDoubleClicked(MOnClickParams* params);
    void OnFileClickedForward(MOnClickParams* params);

    MDirectoryTreeControl* GetDirectoryTree() const { return fDirectoryTree; }
    MFileListBox* GetFileList() const { return fFileList; }
    const MFileTypeList* GetFilter() const { return fFilter; }

    MOnNotifyEvent onDirectoryChanged, onFileClicked, onFileChosen;

private:
    const MFileTypeList* fFilter = nullptr;
    MDirectoryTreeControl* fDirectoryTree = nullptr;
    MFileListBox* fFileList = nullptr;
};

// The loader's element "fileselector": root "/", no filter, the loader's options.
MControl* MMakeFileSelector(MControl* parent);
