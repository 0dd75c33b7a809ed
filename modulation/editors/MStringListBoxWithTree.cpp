/*
 * Implements the grouped selector control and its modal window. Entries are added as paths: the
 * leading parts become tree nodes, which are found again through a case-insensitive key table
 * spread over buckets, and each entry records its node. Selecting a node refills both the
 * split-view list and the single list with that node's entries, and fShown maps each list row back
 * to its entry. Selection events set fChosen, which GetSelectedTag requires before it reports a
 * tag. The window adds OK and Cancel and closes with 1 on a double-click that yields a tag.
 */
#include "modulation/editors/MStringListBoxWithTree.h"

#include "core/MException.h"
#include "core/MStringList.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MSplitter.h"
#include "gui/lists/MTreeControl.h"

#include <memory>

namespace {

// Both lists are built the same way, differing only in parent, id and minimum size.
MStringListBox* MakeStringListBoxWithTreeList(MControl* parent, const char* id, MVector2DT<int> minimal)
{
    auto* list = new MStringListBox(parent, id);
    list->SetMinimalClientSize(minimal);
    return list;
}

} // namespace

MStringListBoxWithTree::MStringListBoxWithTree(MControl* parent, const MString& id, const MString& rootCaption)
    : MContainer(parent, id)
{
    // The splitter holds the tree in cell (0,0) and the grouped list in (1,0). The single list
    // sits directly on the container, and UpdatePlacement decides which of the two is shown.
    fSplitter = new MSplitter(this, "splitter", false);
    fSplitter->SetGridSize(2, 1);
    fTree = new MTreeControl(fSplitter, "tree");
    // The tree owns its items, so the group nodes handed to it in AddItemPath go with it. fGroups
    // and the entries only keep raw pointers to those nodes.
    fTree->SetOwnsItems(true);
    fTree->SetShowRoot(true);
    fTree->SetMinimalClientSize({200, 200});
    // The root is the group of entries that have no group path.
    MTreeControlItem* root = fTree->AddRootItem();
    root->content = MContent(rootCaption);
    root->flags = kListItemEnabled | kTreeItemOpen;
    fList = MakeStringListBoxWithTreeList(fSplitter, "list", {200, 200});
    fSplitter->SetCellControl(0, 0, fTree);
    fSplitter->SetCellControl(1, 0, fList);
    fSingleList = MakeStringListBoxWithTreeList(this, "listsingle", {300, 200});
    // Both lists report selection and clicks to the same handlers, so a choice in either one sets
    // fChosen.
    fTree->OnSelectionChange.AddHandler(this, &MStringListBoxWithTree::OnGroupSelected);
    for (MStringListBox* list : {fList, fSingleList}) {
        list->OnSelectionChange.AddHandler(this, &MStringListBoxWithTree::OnEntrySelected);
        list->OnClick.AddHandler(this, &MStringListBoxWithTree::OnEntryClicked);
    }
}

MStringListBoxWithTree::~MStringListBoxWithTree() = default;

int32_t MStringListBoxWithTree::BucketOf(const MString& key)
{
    // MString::Hash keeps the units of a path's later parts out of its low
    // bits: mixed, the keys spread over the buckets. Keys equal but for
    // letter case still share a bucket.
    const uint32_t mixed = static_cast<uint32_t>(key.Hash()) * 2654435761u;
    // The upper bits of the product are reduced modulo kGroupBuckets. Because the value is
    // unsigned, the bucket is always 0..31.
    return static_cast<int32_t>((mixed >> 16) % kGroupBuckets);
}

MTreeControlItem* MStringListBoxWithTree::FindGroup(const MString& key) const
{
    // Each bucket is kept sorted case-insensitively by InsertSortedStringPair, which is what the
    // binary search relies on. An empty bucket passes last = -1 and yields null.
    const MStringPointerPairs& bucket = fGroups[BucketOf(key)];
    const int32_t found = BinarySearchStringPointerPairs(0, bucket.GetCount() - 1, bucket, key);
    return found < 0 ? nullptr : static_cast<MTreeControlItem*>(bucket[found].value);
}

void MStringListBoxWithTree::AddItem(const MString& text, const MString& separator, int64_t tag)
{
    MStringList parts;
    text.SplitByText(separator, parts);
    AddItemPath(parts, tag);
}

void MStringListBoxWithTree::AddItemPath(MStringList& parts, int64_t tag)
{
    if (parts.IsEmpty())
        return;
    Entry entry;
    entry.tag = tag;
    // For example, parts {"Osc", "Filter", "Cutoff"} give the text "Cutoff" and the key
    // "Osc#Filter". A single part {"Gain"} leaves an empty key and the root as its group.
    entry.text = parts[parts.GetCount() - 1];
    parts.RemoveAt(parts.GetCount() - 1, false, false);
    const MString key = JoinStringList(parts, "#");
    MTreeControlItem* group = fTree->GetRoot();
    // A plug-in lists the parameters of a group together: the group of the
    // entry before is found without folding case and accents.
    if (fLastGroup && key == fLastKey) {
        group = fLastGroup;
    } else if (!parts.IsEmpty()) {
        // The full key is looked up first, and the path is walked part by part only when it is
        // missing.
        group = FindGroup(key);
        if (!group) {
            MTreeControlItem* node = fTree->GetRoot();
            MString path;
            // Each prefix ("Osc", then "Osc#Filter") is looked up in turn. Existing ancestors are
            // reused, and only the missing tail of the path is created, under the deepest node
            // found.
            for (int32_t i = 0; i < parts.GetCount(); ++i) {
                if (i > 0)
                    path += "#";
                path += parts[i];
                if (MTreeControlItem* existing = FindGroup(path)) {
                    node = existing;
                    continue;
                }
                auto child = std::make_unique<MTreeControlItem>();
                child->content = MContent(parts[i]);
                child->flags = kListItemEnabled | kTreeItemOpen;
                MTreeControlItem* raw = child.get();
                // Ownership passes to the tree; the raw pointer is what the key table, the cache
                // and the entry keep.
                node->AddChild(child.release());
                InsertSortedStringPair(fGroups[BucketOf(path)], path, raw);
                // fGroupCount counts nodes created, one per new path prefix.
                ++fGroupCount;
                node = raw;
            }
            group = node;
        }
        // The cache takes the group reached for this key, whether it was found or just created.
        fLastKey = key;
        fLastGroup = group;
    }
    entry.group = group;
    fEntries.Add(entry);
}

MStringListBox* MStringListBoxWithTree::GetVisibleList() const
{
    // The root having any child means at least one grouped entry exists, and only then is the
    // split view the visible one.
    return fTree->GetRoot()->GetChildCount() > 0 ? fList : fSingleList;
}

void MStringListBoxWithTree::UpdatePlacement()
{
    // Uses the same test as GetVisibleList, then refills the lists before the container lays
    // itself out.
    const bool grouped = fTree->GetRoot()->GetChildCount() > 0;
    fSplitter->SetVisible(grouped);
    fSingleList->SetVisible(!grouped);
    SetClientControl(grouped ? static_cast<MControl*>(fSplitter) : fSingleList);
    Actualise();
    MContainer::UpdatePlacement();
}

void MStringListBoxWithTree::Actualise()
{
    // fShownGroup records the group now shown so that OnGroupSelected can skip repeats. With
    // nothing selected in the tree, both lists end up empty.
    MTreeControlItem* selected = fTree->GetSelectedItem();
    fShownGroup = selected;
    // The lists keep their selected row across the refill.
    const int32_t listCurrent = fList->GetCurrentIndex();
    const int32_t singleCurrent = fSingleList->GetCurrentIndex();
    // fShown is rebuilt in step with the rows, so row r of either list is entry fShown[r].
    fShown.Clear(false, false);
    fList->ClearItems();
    fSingleList->ClearItems();
    if (selected) {
        // Entries are scanned in insertion order, so within a group the rows follow the order of
        // the AddItem calls.
        for (int32_t i = 0; i < fEntries.GetCount(); ++i) {
            if (fEntries[i].group != selected)
                continue;
            fShown.Add(i);
            fList->AddItem(new MStringListBoxItem(fEntries[i].text));
            fSingleList->AddItem(new MStringListBoxItem(fEntries[i].text));
        }
    }
    // An old index beyond the new row count is dropped rather than selected.
    if (fList->IsValidIndex(listCurrent))
        fList->SetSelected(listCurrent, false);
    if (fSingleList->IsValidIndex(singleCurrent))
        fSingleList->SetSelected(singleCurrent, false);
    fList->Actualise();
    fSingleList->Actualise();
}

MString MStringListBoxWithTree::GetShownText(int32_t index) const
{
    // There is no bounds check: index must be below GetShownCount().
    return fEntries[fShown[index]].text;
}

void MStringListBoxWithTree::OnGroupSelected(MOnNotifyParams*)
{
    // Another group's rows are no choice yet; a notification of the group
    // already shown changes nothing.
    if (fTree->GetSelectedItem() == fShownGroup)
        return;
    fChosen = false;
    MEntryPoint("MStringListBoxWithTree::OnGroupSelected", [&] { Actualise(); });
}

void MStringListBoxWithTree::OnEntrySelected(MOnNotifyParams*)
{
    fChosen = true;
}

void MStringListBoxWithTree::OnEntryClicked(MOnClickParams*)
{
    fChosen = true;
}

// For example, tag 7 on entry "Cutoff" in group "Osc#Filter" selects that node, refills the lists
// and then selects the first row reading "Cutoff" in each list. Rows are matched by text, so when
// two entries in one group share a text, the first such row wins.
void MStringListBoxWithTree::SelectItemByTag(int64_t tag)
{
    for (const Entry& entry : fEntries) {
        if (entry.tag != tag)
            continue;
        fTree->SetSelectedItem(entry.group, false);
        Actualise();
        for (MStringListBox* list : {fList, fSingleList}) {
            for (int32_t i = 0; i < list->GetItemCount(); ++i) {
                if (list->GetItem(i)->text == entry.text) {
                    list->SetSelected(i, false);
                    // fChosen is set only when a row with the entry's text was found.
                    fChosen = true;
                    break;
                }
            }
        }
        return;
    }
    // Reached only when no entry carries the tag.
    MThrow("Unknown item to set.");
}

int64_t MStringListBoxWithTree::GetSelectedTag()
{
    MStringListBox* list = GetVisibleList();
    const int32_t index = list->GetCurrentIndex();
    // Without a choice event or SelectItemByTag this returns -1, even though a row is marked. The
    // fShown bound keeps the row index inside the map built by the last Actualise.
    if (!fChosen || !list->IsValidIndex(index) || index >= fShown.GetCount())
        return -1;
    return fEntries[fShown[index]].tag;
}

MStringListBoxWithTreeWindow::MStringListBoxWithTreeWindow(const MString& id, const MString& title,
                                                           const MString& rootCaption)
    : MStringListBoxWithTree(nullptr, id, rootCaption)
{
    InitAsWindow(nullptr, title, 1, {0, 0}, {1, 1}, false);
    // Both lists get the double-click handler, because either one may be the visible list.
    fList->OnDoubleClick.AddHandler(this, &MStringListBoxWithTreeWindow::OnItemDoubleClick);
    fSingleList->OnDoubleClick.AddHandler(this, &MStringListBoxWithTreeWindow::OnItemDoubleClick);
    CreateOkCancelButtons(fButtons, this, true);
}

MStringListBoxWithTreeWindow::~MStringListBoxWithTreeWindow() = default;

void MStringListBoxWithTreeWindow::OnItemDoubleClick(MOnClickParams*)
{
    // A double-click that yields no tag, for example before any choice, leaves the window open.
    // Close(1) is the result ShowModal hands back as acceptance.
    MEntryPoint("MStringListBoxWithTreeWindow::OnItemDoubleClick", [&] {
        if (GetSelectedTag() >= 0)
            Close(1);
    });
}
