#pragma once
// The file list ("filelistbox"): the entries of one directory in a list box,
// its files that pass a file-type filter and optionally its sub-directories.
// When the filter names exactly one extension, names are shown without it
// and a new name gets it back. Optional "Rename" and "Delete" buttons act on
// the selected file.

#include <memory>

#include "graphics/MBitmap.h"
#include "gui/lists/MListBoxT.h"
#include "gui/lists/MListItems.h"
#include "io/MFileType.h"

class MLayout;
struct MOnClickParams;

class MFileListBoxItem : public MListItemData {
public:
    // A directory entry, and with iconsForFiles any entry, gets the icon of
    // the nearest ".directoryicon" (a file path never yields one).
    MFileListBoxItem(const MString& directory, bool iconsForFiles, const MString& name, const MString& displayName,
                     bool isDirectory);

    // The display name on one line, with the icon (alignment "left,center"),
    // else a directory's standard icon.
    MContent GetItemContent() const;
    MString GetItemId() const { return name; }

    MString name;
    MString displayName;
    bool isDirectory = false;
    // Null when the entry has no icon.
    std::unique_ptr<MBitmap> icon;
};

extern template class MListBoxT<MList<MFileListBoxItem, MItemType::Owned>>;

class MFileListBox : public MListBoxT<MList<MFileListBoxItem, MItemType::Owned>> {
public:
    using Item = MFileListBoxItem;

    // With showIcons the rows are at least 18 pixels high.
    MFileListBox(MControl* parent, const MString& id, bool showDirectories, bool showIcons);
    ~MFileListBox() override;

    // Replaces the items by the directory's entries: files (through the
    // filter, which the caller keeps alive), then, with showDirectories,
    // the sub-directories not beginning with "."; sorted files first, by
    // display name ignoring case and accents. A listing error passes on.
    void SetDirectory(const MString& path, const MFileTypeList* filter);
    const MString& GetDirectory() const { return fDirectory; }
    const MFileTypeList* GetFilter() const { return fFilter; }

    Item* GetSelectedItem();
    // The selected file's name; empty for a directory entry or none.
    MString GetSelectedFileName();
    MString GetSelectedFilePath();
    MString GetSelectedDisplayName();
    int32_t FindItemIndex(const MString& name);
    void SelectByName(const MString& name, bool notify);
    // The row alone: current and, in a multi-selection list, the only one
    // marked; posts selection changed when asked.
    void SelectSingleItem(int32_t index, bool notify);
    MString GetDisplayName(const Item* item);
    MContent GetItemContent(const Item* item) { return item->GetItemContent(); }

    void CreateButtons(MLayout* layout, bool flat);
    void OnRenameFile(MOnClickParams* params);
    void OnDeleteFile(MOnClickParams* params);

private:
    void SortItems();
    // The selected row when it is a file, with its path; null otherwise.
    Item* GetSelectedFileRow(MString& path);
    // The row of the selected file still listed under the path, or -1 when
    // the list changed while a question was up.
    int32_t FindSelectedFileRow(const Item* item, const MString& path);

    MString fDirectory;
    bool fShowDirectories;
    bool fShowIcons;
    const MFileTypeList* fFilter = nullptr;
};

// The one extension of the filter when its entries together hold exactly
// one (the single-extension rule), else empty.
MString MSingleFilterExtension(const MFileTypeList* filter);

// The loader's element "filelistbox".
MControl* MMakeFileListBox(MControl* parent);
