/*
 * Fills a list box with one directory's entries and lets the user rename or delete the selected
 * file on disk. SetDirectory rebuilds the owned items from a directory listing, each item finding
 * its own icon and content, and SortItems then orders them. The filter's single extension, from
 * MSingleFilterExtension, decides whether file names are shown without it. The getters read under
 * the list's lock; Rename and Delete first capture the selected row and its path, ask the user,
 * then retake the write lock and check that the row is still listed under that path before
 * touching the file.
 */
#include "gui/lists/MFileListBox.h"

#include "core/MException.h"
#include "core/MPath.h"
#include "core/MStringFormatter.h"
#include "core/MStringList.h"
#include "core/MSynchronizationObject.h"
#include "core/MTranslate.h"
#include "gui/MLayouts.h"
#include "gui/controls/MButton.h"
#include "gui/lists/MBrowserPaths.h"
#include "gui/lists/MBrowserPrompts.h"
#include "gui/lists/MDirectoryIcons.h"
#include "gui/lists/MListBoxTImpl.h"
#include "io/MFile.h"
#include "values/MGUIEnumerations.h"

MFileListBoxItem::MFileListBoxItem(const MString& directory, bool iconsForFiles, const MString& name,
                                   const MString& displayName, bool isDirectory)
    : name(name), displayName(displayName), isDirectory(isDirectory)
{
    // Every row is enabled and carries a check box, whatever its kind.
    flags = kListItemEnabled | kListItemHasCheckBox;
    if (isDirectory || iconsForFiles) {
        auto found = std::make_unique<MBitmap>();
        MGetDirectoryIcon(JoinPath(directory, name), *found);
        // The bitmap is kept only when the lookup filled it; an empty one leaves icon null, so
        // GetItemContent falls back to the directory icon or to text alone.
        if (!found->IsEmpty())
            icon = std::move(found);
    }
}

MContent MFileListBoxItem::GetItemContent() const
{
    MContent content(displayName);
    content.SetTextLayoutFlags(MContentData::LayoutVerticallyCentred | MContentData::LayoutSingleLine);
    if (icon) {
        // Drawn from the item's own bitmap, which lives as long as the row.
        MContentData& data = content.Edit();
        data.SetBitmap(icon.get());
        data.alignment = 1; // "left,center"
    } else if (isDirectory) {
        // A directory without its own icon gets the standard one; a file without one shows only
        // its text.
        content.Edit().SetIcon(MStdIcon::EnumFromName("directory"));
    }
    return content;
}

// The list box template is compiled here for this item list; the header's extern declaration keeps
// other files from instantiating it again.
template class MListBoxT<MList<MFileListBoxItem, MItemType::Owned>>;

MString MSingleFilterExtension(const MFileTypeList* filter)
{
    if (!filter)
        return MString();
    MString single;
    for (const MFileType* type : *filter) {
        if (!type)
            continue;
        // single keeps the first extension met, and any later one that differs ignoring case ends
        // with empty: {"txt","TXT"} gives "txt", {"txt","md"} gives empty, and a filter without
        // extensions gives empty.
        for (const MString& extension : type->extensions) {
            if (single.IsEmpty())
                single = extension;
            else if (MString::CompareNoCase(single, extension) != 0)
                return MString();
        }
    }
    return single;
}

MFileListBox::MFileListBox(MControl* parent, const MString& id, bool showDirectories, bool showIcons)
    : MListBoxT<MList<MFileListBoxItem, MItemType::Owned>>(parent, id), fShowDirectories(showDirectories),
      fShowIcons(showIcons)
{
    // The base may already have made the item list; only a missing one is created here.
    if (!fItems)
        fItems = new MList<MFileListBoxItem, MItemType::Owned>();
    // Rows are raised to 18 only when the setting is lower; a taller setting stays.
    if (showIcons && GetItemHeightSetting() < 18)
        SetItemHeight(18);
}

MFileListBox::~MFileListBox() = default;

namespace {

// The name shown for a file: without the filter's one extension when the
// file has that extension. A file that another entry of the filter let in
// keeps its own, so that a rename never swaps one extension for another.
MString FileListDisplayName(const MString& name, const MString& singleExtension)
{
    // Example: with "txt", "notes.TXT" shows as "notes", while "notes.md" stays whole, as does
    // every name when singleExtension is empty.
    if (singleExtension.IsEmpty() || MString::CompareNoCase(MFile::GetFileExtension(name), singleExtension) != 0)
        return name;
    return MFile::GetFileNameWithoutExtension(name);
}

} // namespace

MString MFileListBox::GetDisplayName(const Item* item)
{
    // A file's display name is worked out again from the current filter, the same way SetDirectory
    // does it.
    return item->isDirectory ? item->name : FileListDisplayName(item->name, MSingleFilterExtension(fFilter));
}

void MFileListBox::SortItems()
{
    if (!fItems)
        return;
    // Returning 1 puts a after b: a directory sorts after any file, and two of the same kind go by
    // the sign of the case-ignoring compare, clamped to -1, 0 or 1.
    fItems->QuickSort([](const Item* a, const Item* b) {
        if (a->isDirectory != b->isDirectory)
            return a->isDirectory ? 1 : -1;
        const int64_t order = MString::CompareNoCase(a->displayName, b->displayName);
        return (order > 0) - (order < 0);
    });
}

void MFileListBox::SetDirectory(const MString& path, const MFileTypeList* filter)
{
    // The write lock covers the whole rebuild, so readers never see a half-filled list.
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    fDirectory = path;
    fFilter = filter;
    ClearItems();
    const MString single = MSingleFilterExtension(filter);
    MFile::DirectoryIterator iterator;
    MFile::DirectoryEntry entry;
    if (fShowDirectories) {
        MStringList names;
        iterator.Open(path, true, false, nullptr);
        while (iterator.Next(entry))
            if (entry.name.IsEmpty() || entry.name[0] != u'.')
                names.Add(entry.name);
        iterator.Close();
        names.Sort();
        for (const MString& name : names)
            AddItem(new Item(path, fShowIcons, name, name, true));
    }
    // Files come from a second pass through the filter, and their display names may drop the
    // single extension.
    iterator.Open(path, false, true, filter);
    while (iterator.Next(entry)) {
        AddItem(new Item(path, fShowIcons, entry.name, FileListDisplayName(entry.name, single), false));
    }
    SortItems();
    Actualise();
}

MFileListBox::Item* MFileListBox::GetSelectedItem()
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    // A current index outside the list, including none, gives null.
    return IsValidIndex(GetCurrentIndex()) ? GetItem(GetCurrentIndex()) : nullptr;
}

MString MFileListBox::GetSelectedFileName()
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    const Item* item = GetSelectedItem();
    return item && !item->isDirectory ? item->name : MString();
}

MString MFileListBox::GetSelectedFilePath()
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    const MString name = GetSelectedFileName();
    return name.IsEmpty() ? MString() : JoinPath(fDirectory, name);
}

MString MFileListBox::GetSelectedDisplayName()
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    const Item* item = GetSelectedItem();
    return item ? item->displayName : MString();
}

int32_t MFileListBox::FindItemIndex(const MString& name)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    // The search runs over item names, not display names, so callers pass the name on disk.
    return MFindEntryByName(
        fItems ? fItems->GetCount() : 0, [&](int32_t i) -> const MString& { return (*fItems)[i]->name; }, name);
}

void MFileListBox::SelectByName(const MString& name, bool notify)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    const int32_t index = FindItemIndex(name);
    if (index >= 0)
        SelectSingleItem(index, notify);
}

void MFileListBox::SelectSingleItem(int32_t index, bool notify)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    // A single-selection list only moves the current row, passing notify through; the index is not
    // checked on this path.
    if (!IsMultiSelect()) {
        SetSelected(index, notify);
        return;
    }
    if (!IsValidIndex(index))
        return;
    // Make the row current silently, clear every mark silently, then mark the row, so at most one
    // notification goes out.
    SetSelected(index, false);
    SelectAll(false, false);
    SetItemSelected(index, true, notify);
}

void MFileListBox::CreateButtons(MLayout* layout, bool flat)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    // Without a layout, the buttons go into a new bottom layout parented to this list.
    if (!layout)
        layout = new MLayoutBottom(this);
    struct Command {
        const char* id;
        const char* text;
        void (MFileListBox::*handler)(MOnClickParams*);
    };
    const Command commands[] = {
        {"rename", "Rename", &MFileListBox::OnRenameFile},
        {"delete", "Delete", &MFileListBox::OnDeleteFile},
    };
    for (const Command& command : commands) {
        MContent content(MTranslateMessage(command.text));
        content.SetTextLayoutFlags(MContentData::LayoutVerticallyCentred | MContentData::LayoutSingleLine);
        MButton* button = new MButton(this, command.id, content);
        button->SetShowBackground(!flat);
        button->ApplyStyleDefaults();
        // flat drops the background, and the buttons are kept out of the tab order.
        button->SetFlag(MControlFlag::TabStop, false);
        layout->AddControl(button);
        button->OnClick.AddHandler(this, command.handler);
    }
}

MFileListBox::Item* MFileListBox::GetSelectedFileRow(MString& path)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    Item* item = GetSelectedItem();
    if (!item || item->isDirectory)
        return nullptr;
    path = JoinPath(fDirectory, item->name);
    return item;
}

int32_t MFileListBox::FindSelectedFileRow(const Item* item, const MString& path)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    const int32_t count = fItems ? fItems->GetCount() : 0;
    // Rows are matched by pointer, so a row whose name differs only in case is never taken, and
    // item is dereferenced only after it matched a live row; the path check then rejects a row
    // renamed meanwhile.
    for (int32_t i = 0; i < count; ++i)
        if ((*fItems)[i] == item)
            return JoinPath(fDirectory, item->name) == path ? i : -1;
    return -1;
}

// Rename and Delete act on the selected row itself: a name that differs
// only in case may be another file listed beside it.
void MFileListBox::OnRenameFile(MOnClickParams*)
{
    MEntryPoint("MFileListBox::OnRenameFile", [&] {
        // A directory entry or no selection has no file to rename.
        MString path;
        Item* item = GetSelectedFileRow(path);
        if (!item)
            return;
        // The prompt shows and pre-fills the display name, which may lack the extension.
        const MString shown = GetSelectedDisplayName();
        const char* prompt = MFile::IsDirectory(path) ? "Rename directory \"{0}\" to" : "Rename file \"{0}\" to";
        MString name = shown;
        if (!MAskEntryName(MStringFormatter::Format(MTranslateMessage(prompt), shown), name, this))
            return;
        name = MTrimEntryName(name);
        if (!MAcceptEntryName(name, MEntryNameUse::Rename, this))
            return;
        // The one extension comes back when the name was shown without it.
        const MString extension = MSingleFilterExtension(fFilter);
        // The extension was hidden exactly when the display rule changes the file name; the file's
        // own extension, with its case, is then appended. Example: "Notes.TXT" under filter "txt"
        // is shown as "Notes", and typing "Plan" renames it to "Plan.TXT".
        if (FileListDisplayName(MFile::GetFileName(path), extension) != MFile::GetFileName(path))
            name = name + MString(".") + MFile::GetFileExtension(path);
        try {
            // The lock is retaken only after the dialogs, and the row is checked again because the
            // list may have been rebuilt while they were up.
            MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
            if (FindSelectedFileRow(item, path) < 0)
                return;
            // A failing rename throws before the row is touched, so item keeps its old name.
            MFile::Rename(path, JoinPath(MFile::GetDirectory(path), name));
            item->name = name;
            item->displayName = GetDisplayName(item);
            SortItems();
            // The lookup uses the new path because the row moved when it was sorted.
            SelectSingleItem(FindSelectedFileRow(item, JoinPath(fDirectory, name)), false);
            Actualise();
        } catch (const MException& exception) {
            // Failures are shown to the user instead of being passed on.
            MShowBrowserError(exception.GetMessage(), this);
        }
    });
}

void MFileListBox::OnDeleteFile(MOnClickParams*)
{
    MEntryPoint("MFileListBox::OnDeleteFile", [&] {
        MString path;
        const Item* item = GetSelectedFileRow(path);
        if (!item)
            return;
        const char* question = MFile::IsDirectory(path)
                                   ? "Are you sure you want to delete directory \"{0}\" and all subdirectories?"
                                   : "Are you sure you want to delete file \"{0}\"?";
        if (!MAskBrowserQuestion(MStringFormatter::Format(MTranslateMessage(question), GetSelectedDisplayName()),
                                 this))
            return;
        try {
            MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
            const int32_t index = FindSelectedFileRow(item, path);
            if (index < 0)
                return;
            // The row is removed only after the delete returned; a failure leaves it listed.
            MFile::DeleteFile(path);
            RemoveItemAt(index);
        } catch (const MException& exception) {
            MShowBrowserError(exception.GetMessage(), this);
        }
    });
}

MControl* MMakeFileListBox(MControl* parent)
{
    // No id, no directory rows, icons on.
    return new MFileListBox(parent, MString(), false, true);
}
