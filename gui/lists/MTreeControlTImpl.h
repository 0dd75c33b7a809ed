/*
 * Implements a generic tree list control over linked items (parent, previous, next, children,
 * level, flags), handing per-type behaviour such as opening, lazy listing, ids and visit tracking
 * to MTreeItemTraits<Item>. The rows are the preorder walk of open items that starts at
 * GetFirstItem, and the navigation, hit-test and painting methods step along it with
 * GetNextVisibleItem and GetPreviousVisibleItem. fFirstVisibleItem marks the top row and
 * fSelectedItem the selection; both are moved or reset whenever the items they name are removed or
 * hidden. UpdateScrollState derives fPageRows from the client height, counts rows, pulls the top
 * row up to fill the page and feeds the scroll bar, and Actualise runs it and repaints after
 * structural changes. Check and open events go to queues that are purged of items before those
 * items disappear, and saved state stores id paths plus nested per-item check and open attributes.
 */
#pragma once
// The bodies of the tree control template; included only by the files that
// instantiate it (MTreeControl.cpp, MDirectoryTreeControl.cpp).

#include <set>
#include <vector>
#include <utility>

#include "core/MException.h"
#include "core/MSynchronizationObject.h"
#include "core/MTranslate.h"
#include "graphics/MDrawer.h"
#include "gui/MContentDrawing.h"
#include "gui/MDocumentation.h"
#include "gui/MGUIMessage.h"
#include "gui/MStyle.h"
#include "gui/MXmlAttributes.h"
#include "gui/controls/MScrollBar.h"
#include "gui/lists/MDrawerClip.h"
#include "gui/lists/MTreeControlT.h"
#include "io/MXMLItem.h"
#include "values/MGUIEnumerations.h"

// Copies the attributes and the sub-tree of one element into another.
inline void MCopyXmlContents(const MXMLItem& from, MXMLItem& to)
{
    // Recursive and depth-first: attributes that already exist on the target are overwritten, and
    // every sub-element is appended as a new child of the target, so copying into a non-empty
    // element mixes old and new children.
    for (const MAttribute* attribute : from.GetAttributes())
        to.SetAttribute(attribute->name, attribute->value);
    for (const MXMLItem* sub : from.GetSubItems())
        MCopyXmlContents(*sub, *to.AddSubItem(sub->name));
}

// --- Construction ---------------------------------------------------------------------------

template <class Item>
MTreeControlT<Item>::MTreeControlT(MControl* parent, const MString& id) : MListBoxBase(parent, id, true)
{
    // Defaults: the root row is drawn, the tree is not deleted by the control, and clicks do not
    // collapse the rest of the tree; LoadFromXml and the setters can change them afterwards.
    SetListFlag(MListFlag::ShowRoot, true);
    SetListFlag(MListFlag::OwnsItems, false);
    SetListFlag(MListFlag::SingleOpenPath, false);
    SetControlType(MControlType::EnumFromName("treecontrol"));
    // Scroll bar moves are turned into a new top row by OnScrollBarChanged; without this handler
    // dragging the bar would not scroll the rows.
    if (MScrollBar* bar = GetScrollBar())
        bar->OnChange.AddHandler(this, &MTreeControlT::OnScrollBarChanged);
}

template <class Item>
MTreeControlT<Item>::~MTreeControlT()
{
    // The tree is freed only when the control owns it; otherwise the caller keeps the items and
    // the pointer is just dropped.
    if (OwnsItems() && fRoot)
        delete fRoot;
    fRoot = nullptr;
}

template <class Item>
void MTreeControlT<Item>::LoadFromXml(const MXMLItem& element)
{
    // The base reads its own attributes first; "showroot" is then applied on top, and a missing
    // attribute leaves the current setting untouched. Any non-zero integer shows the root, so "2"
    // behaves like "1".
    MListBoxBase::LoadFromXml(element);
    int32_t showRoot = 0;
    if (ReadIntAttribute(element, "showroot", showRoot))
        SetShowRoot(showRoot != 0);
}

// --- The tree ---------------------------------------------------------------------------------

template <class Item>
void MTreeControlT<Item>::DeleteTree(Item* root)
{
    // Every item goes: no queued item event may name one afterwards.
    OnItemCheck.ClearQueue();
    OnItemOpen.ClearQueue();
    delete root;
}

template <class Item>
void MTreeControlT<Item>::SetRootItem(Item* item)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    // Setting the current root again must return here, otherwise an owned tree would be deleted
    // and then kept as the new root.
    if (item == fRoot)
        return;
    if (OwnsItems() && fRoot)
        DeleteTree(fRoot);
    fRoot = item;
    // The old pointers named items of the old tree.
    fSelectedItem = nullptr;
    // The top row is recomputed lazily: GetFirstVisibleItem falls back to GetFirstItem when this
    // is null.
    fFirstVisibleItem = nullptr;
    // A hidden control skips the scroll update; UpdatePlacement recomputes it when the control is
    // laid out.
    if (IsWindowShown()) {
        Actualise();
        Invalidate();
    }
}

template <class Item>
void MTreeControlT<Item>::Clear()
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    // The whole tree is deleted here without checking OwnsItems, unlike SetRootItem and
    // RemoveItem.
    if (fRoot)
        DeleteTree(fRoot);
    fRoot = nullptr;
    fSelectedItem = nullptr;
    fFirstVisibleItem = nullptr;
    Invalidate();
}

template <class Item>
bool MTreeControlT<Item>::IsBelow(const Item* item, const Item* ancestor) const
{
    // A null item or ancestor is never below anything. The item itself does not count: IsBelow(x,
    // x) is false, which is why callers that need "x or below" test equality separately.
    if (!item || !ancestor)
        return false;
    for (const Item* up = item->parent; up; up = up->parent)
        if (up == ancestor)
            return true;
    return false;
}

template <class Item>
void MTreeControlT<Item>::ForgetQueuedItems(Item* subtreeRoot, bool includeRoot)
{
    // Nothing is queued, so the walk of the subtree is skipped; this keeps the cost of closing a
    // large tree low in the common case.
    if (OnItemCheck.GetQueuedCount() == 0 && OnItemOpen.GetQueuedCount() == 0)
        return;
    std::set<const Item*> doomed;
    // An explicit stack instead of recursion, so a deep tree cannot overflow the call stack; the
    // visiting order does not matter because only set membership is used.
    std::vector<Item*> pending{subtreeRoot};
    while (!pending.empty()) {
        Item* item = pending.back();
        pending.pop_back();
        // When includeRoot is false the subtree root stays in the queues, which is what closing
        // wants: the item survives, only its descendants may go.
        if (item != subtreeRoot || includeRoot)
            doomed.insert(item);
        for (Item* child : item->children)
            pending.push_back(child);
    }
    auto named = [&doomed](const MOnItemParams<Item*>& params) { return doomed.count(params.item) != 0; };
    OnItemCheck.DropQueuedIf(named);
    OnItemOpen.DropQueuedIf(named);
}

template <class Item>
void MTreeControlT<Item>::CloseItem(Item* item)
{
    // A row hidden by the closing (or deleted with the children) is never
    // kept as the selection or the top row: both move to the closed item.
    if (IsBelow(fSelectedItem, item))
        fSelectedItem = item;
    if (IsBelow(fFirstVisibleItem, item))
        fFirstVisibleItem = item;
    // Only item types whose traits declare that closing deletes the children pay for the queue
    // purge, and it runs before SetOpen so no queued event is left naming a row that the closing
    // removes.
    if constexpr (MTreeItemTraits<Item>::kClosingDeletesChildren)
        ForgetQueuedItems(item, false);
    MTreeItemTraits<Item>::SetOpen(item, false);
}

template <class Item>
Item* MTreeControlT<Item>::NearestShownItem(Item* item) const
{
    Item* shown = item;
    // Walking upward, each closed ancestor overwrites the result, so the topmost closed ancestor
    // wins. Example: for a/b/c with a and b both closed, c yields a. A hidden root is never chosen
    // even if its flag is closed.
    for (Item* up = item ? item->parent : nullptr; up; up = up->parent)
        if (!(up->flags & kTreeItemOpen) && !(up == fRoot && !IsShowingRoot()))
            shown = up;
    return shown;
}

template <class Item>
Item* MTreeControlT<Item>::GetItemAfterRemoval(Item* item)
{
    // Children are listed first so the count is real; an unlisted folder would otherwise look
    // childless.
    MTreeItemTraits<Item>::EnsureLoaded(item);
    // The previous sibling is chosen only when the removed item has no children; otherwise, or for
    // a first child, the selection goes to the parent.
    return item->previous && item->children.GetCount() == 0 ? item->previous : item->parent;
}

template <class Item>
void MTreeControlT<Item>::RemoveItem(Item* item, bool notify)
{
    // Removal has three phases that must stay in order: move the selection and top row away, purge
    // queued events, then unlink the item. Unlinking first would break GetPreviousVisibleItem,
    // which needs the old sibling links.
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    if (!item)
        return;
    // Removing the root clears the selection and top row before the tree is deleted, so no pointer
    // into it survives.
    if (item == fRoot) {
        fFirstVisibleItem = nullptr;
        SetSelectedItem(nullptr, notify);
        if (OwnsItems())
            DeleteTree(fRoot);
        fRoot = nullptr;
        Actualise();
        return;
    }
    if (fSelectedItem == item || IsBelow(fSelectedItem, item))
        SetSelectedItem(GetItemAfterRemoval(item), notify);
    if (fFirstVisibleItem == item || IsBelow(fFirstVisibleItem, item)) {
        // The row above the removed one stays; at the top, the next one.
        Item* above = GetPreviousVisibleItem(item);
        // A hidden root cannot be the top row; the next sibling is used instead, or null, which
        // makes GetFirstVisibleItem start from the first item again.
        if (above == fRoot && !IsShowingRoot())
            above = nullptr;
        fFirstVisibleItem = above ? above : (item->next ? item->next : nullptr);
    }
    // The removed item itself is included, since after this call it is no longer part of the tree.
    ForgetQueuedItems(item, true);
    if (item->previous)
        item->previous->next = item->next;
    if (item->next)
        item->next->previous = item->previous;
    Item* parent = item->parent;
    // The item must have a parent here, since only the root may lack one and the root was handled
    // above; the first matching entry is removed and the search stops.
    for (int32_t i = 0; i < parent->children.GetCount(); ++i) {
        if (parent->children[i] == item) {
            parent->children.RemoveAt(i, false, true);
            break;
        }
    }
    Actualise();
}

template <class Item>
void MTreeControlT<Item>::SetItemHeight(int32_t height)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    if (height == GetItemHeightSetting())
        return;
    // Rows move under the pointer: what was selected or on top means nothing now.
    if (IsWindowShown()) {
        // Only while shown: a hidden control keeps its selection and top row through the height
        // change.
        fSelectedItem = nullptr;
        fFirstVisibleItem = nullptr;
    }
    MListBoxBase::SetItemHeight(height);
    if (IsWindowShown())
        Invalidate();
}

template <class Item>
int32_t MTreeControlT<Item>::TreeCheckBoxSize() const
{
    MStyle* style = GetStyle();
    // With no style the check box has zero size, which leaves the content directly at the indented
    // position.
    return style ? style->GetMetric(kTreeCheckBoxMetric) : 0;
}

template <class Item>
int32_t MTreeControlT<Item>::RowHeight() const
{
    const int32_t height = GetItemHeight();
    // The row height is at least 1, so every division by it (row from y, page rows, paint range)
    // is safe from division by zero.
    return height > 0 ? height : 1;
}

// --- Navigation --------------------------------------------------------------------------------

template <class Item>
Item* MTreeControlT<Item>::GetFirstItem()
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    if (!fRoot)
        return nullptr;
    // With the root hidden, the first row is the root's first child; the root is listed first so
    // lazily loaded children exist.
    if (IsShowingRoot())
        return fRoot;
    MTreeItemTraits<Item>::EnsureLoaded(fRoot);
    return fRoot->children.IsEmpty() ? nullptr : fRoot->children[0];
}

template <class Item>
Item* MTreeControlT<Item>::GetNextVisibleItem(Item* item)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    if (!item)
        return nullptr;
    // An open item with children continues into its first child; an open but empty item falls
    // through to its siblings.
    if (item->flags & kTreeItemOpen) {
        MTreeItemTraits<Item>::EnsureLoaded(item);
        if (!item->children.IsEmpty())
            return item->children[0];
    }
    // Otherwise the walk climbs to the nearest ancestor with a next sibling. Example: the last
    // child of the last child of the root climbs to the root and returns null. Stopping at fRoot
    // keeps siblings of the root out of the rows.
    for (Item* up = item; up; up = up->parent) {
        if (up == fRoot)
            return nullptr;
        if (up->next)
            return up->next;
    }
    return nullptr;
}

template <class Item>
Item* MTreeControlT<Item>::GetPreviousVisibleItem(Item* item)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    if (!item)
        return nullptr;
    // A first child's predecessor is its parent; that may be a hidden root, which callers reject
    // themselves.
    if (!item->previous)
        return item->parent;
    Item* current = item->previous;
    // From the previous sibling, descend through open items to the last child each time, which is
    // the row directly above in preorder.
    while (current->flags & kTreeItemOpen) {
        MTreeItemTraits<Item>::EnsureLoaded(current);
        if (current->children.IsEmpty())
            break;
        current = current->children[current->children.GetCount() - 1];
    }
    return current;
}

template <class Item>
Item* MTreeControlT<Item>::GetFirstVisibleItem()
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    if (!fFirstVisibleItem)
        fFirstVisibleItem = GetFirstItem();
    return fFirstVisibleItem;
}

template <class Item>
Item* MTreeControlT<Item>::GetLastVisibleItem()
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    // The walk starts at the top row rather than the first item; the last row is the same either
    // way.
    Item* item = GetFirstVisibleItem();
    if (!item)
        return nullptr;
    while (Item* next = GetNextVisibleItem(item))
        item = next;
    return item;
}

template <class Item>
int32_t MTreeControlT<Item>::GetRowOfItem(Item* item)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    int32_t row = 0;
    // Counts from the very first row, so the result is an index into the whole list, not into the
    // page; -1 means the item is not on any row, for example under a closed folder.
    for (Item* walk = GetFirstItem(); walk; walk = GetNextVisibleItem(walk), ++row)
        if (walk == item)
            return row;
    return -1;
}

template <class Item>
Item* MTreeControlT<Item>::GetItemAtRow(int32_t row)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    if (row < 0)
        return nullptr;
    Item* item = GetFirstItem();
    // Row 0 is the first item; rows past the end yield null.
    for (int32_t i = 0; i < row && item; ++i)
        item = GetNextVisibleItem(item);
    return item;
}

template <class Item>
int32_t MTreeControlT<Item>::GetRowInPage(Item* item)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    if (fPageRows < 0 || !item)
        return -1;
    Item* walk = GetFirstVisibleItem();
    // Rows 0 through fPageRows are checked, one more than the whole rows fPageRows counts, so a
    // partly shown bottom row still gets a rectangle. fPageRows below 0 means the page size is not
    // known.
    for (int32_t row = 0; walk && row <= fPageRows; ++row, walk = GetNextVisibleItem(walk))
        if (walk == item)
            return row;
    return -1;
}

template <class Item>
Item* MTreeControlT<Item>::GetItemAtY(int32_t y)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    const int32_t offset = y - GetClientRect().y1;
    if (offset < 0)
        return nullptr;
    // The row is relative to the top row, not the whole list. Example: client top 10, row height
    // 16, y 45 gives offset 35 and row 2, the third row on the page.
    const int32_t row = offset / RowHeight();
    Item* item = GetFirstVisibleItem();
    for (int32_t i = 0; i < row && item; ++i)
        item = GetNextVisibleItem(item);
    return item;
}

template <class Item>
int32_t MTreeControlT<Item>::GetItemRect(Item* item, MRectT<int>& rect)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    const int32_t row = GetRowInPage(item);
    if (row < 0)
        return -1;
    const MRectT<int>& client = GetClientRect();
    const int32_t height = RowHeight();
    // The bottom edge is inclusive. Example: client top 0, height 16, row 2 gives y from 32 to 47.
    rect = {client.x1, client.y1 + row * height, client.x2, client.y1 + row * height + height - 1};
    return row;
}

template <class Item>
MRectT<int> MTreeControlT<Item>::GetCheckBoxRect(Item* item, int32_t rowTopOffset)
{
    const MRectT<int>& client = GetClientRect();
    // A shown root adds one level of indentation to every row.
    const int32_t depth = item->level + (IsShowingRoot() ? 1 : 0);
    const int32_t size = TreeCheckBoxSize();
    const int32_t left = client.x1 + kLeftMargin + depth * kIndent;
    // The box is centred vertically in the row; rowTopOffset is the row's top relative to the
    // client top.
    const int32_t top = client.y1 + rowTopOffset + RowHeight() / 2 - size / 2;
    return {left, top, left + size - 1, top + size - 1};
}

template <class Item>
Item* MTreeControlT<Item>::CheckBoxAt(MVector2DT<int> point)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    if (!HasItemChecks())
        return nullptr;
    Item* item = GetItemAtY(point.y);
    if (!item || !(item->flags & kListItemHasCheckBox))
        return nullptr;
    const int32_t height = RowHeight();
    // Integer division snaps the offset down to the top of its row. Example: offset 37 and height
    // 16 give a row top of 32.
    const int32_t rowTop = (point.y - GetClientRect().y1) / height * height;
    const MRectT<int> box = GetCheckBoxRect(item, rowTop);
    return point.x >= box.x1 && point.x <= box.x1 + TreeCheckBoxSize() ? item : nullptr;
}

template <class Item>
Item* MTreeControlT<Item>::MarkAt(MVector2DT<int> point)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    Item* item = GetItemAtY(point.y);
    if (!item || !MTreeItemTraits<Item>::HasChildren(item))
        return nullptr;
    const int32_t depth = item->level + (IsShowingRoot() ? 1 : 0);
    // The mark column lies one indent to the left of the item's content, covering from (depth - 1)
    // indents to depth indents past the margin.
    const int32_t start = GetClientRect().x1 + kLeftMargin + (depth - 1) * kIndent;
    return point.x >= start && point.x <= start + kIndent ? item : nullptr;
}

// --- Changes ---------------------------------------------------------------------------------

template <class Item>
void MTreeControlT<Item>::PostSelectionChange()
{
    PostNotification(OnSelectionChange);
}

template <class Item>
void MTreeControlT<Item>::SetSelectedItem(Item* item, bool notify)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    if (item == fSelectedItem)
        return;
    // Both rows are invalidated while fSelectedItem still names the old item, so the old highlight
    // is erased and the new one drawn.
    InvalidateItem(fSelectedItem);
    InvalidateItem(item);
    fSelectedItem = item;
    if (notify)
        PostSelectionChange();
}

template <class Item>
void MTreeControlT<Item>::InvalidateItem(Item* item)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    MRectT<int> rect;
    if (item && GetItemRect(item, rect) >= 0)
        InvalidateRect(rect);
}

template <class Item>
void MTreeControlT<Item>::EnsureVisible(Item* item)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    if (!item)
        return;
    const int32_t row = GetRowOfItem(item);
    const int32_t k = row - fFirstRowIndex;
    // fFirstRowIndex comes from the last CountRows, so the page test uses the top row's index in
    // the whole list.
    if (row >= 0 && k >= 0 && k < fPageRows)
        return;
    // Below the page: the top row moves down by k - fPageRows + 1 rows so the item lands on the
    // last whole row. Example: page of 10, top index 5, item row 17 gives k = 12, a move of 3, and
    // the item at position 9.
    if (row >= 0 && k >= fPageRows) {
        Item* top = GetFirstVisibleItem();
        for (int32_t i = 0; i < k - fPageRows + 1 && top; ++i)
            top = GetNextVisibleItem(top);
        SetFirstVisibleItem(top);
        return;
    }
    // Above the page, or not on any row at all, the item itself becomes the top row;
    // SetFirstVisibleItem opens its ancestors so it becomes a row.
    SetFirstVisibleItem(item);
}

template <class Item>
void MTreeControlT<Item>::SetFirstVisibleItem(Item* item)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    const MRectT<int>& client = GetClientRect();
    // A control with no client height yet has no page; the request is dropped rather than stored.
    if (client.y2 - client.y1 + 1 < 1)
        return;
    if (!item || item == GetFirstVisibleItem() || (item == fRoot && !IsShowingRoot()))
        return;
    fFirstVisibleItem = item;
    // Opening the ancestors makes the new top row reachable by the row walk; without it, an item
    // under a closed folder would be a top row that no walk reaches.
    SetAncestorsOpen(item, true, true);
    Actualise();
    // The row counts and scroll bar are updated before listeners hear of the scroll.
    PostNotification(OnScroll);
}

template <class Item>
void MTreeControlT<Item>::ToggleOpen(Item* item)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    if (!item || !MTreeItemTraits<Item>::HasChildren(item))
        return;
    if (item->flags & kTreeItemOpen) {
        // CloseItem moves the selection in the same way; doing it here first is redundant but
        // harmless.
        if (IsBelow(fSelectedItem, item))
            fSelectedItem = item;
        CloseItem(item);
    } else {
        MTreeItemTraits<Item>::SetOpen(item, true);
        MTreeItemTraits<Item>::EnsureLoaded(item);
        // As many new rows as fit, with the item kept on the page.
        UpdateScrollState();
        if (!item->children.IsEmpty())
            EnsureVisible(item->children[item->children.GetCount() - 1]);
        EnsureVisible(item);
    }
    Actualise();
    // The event is posted for both opening and closing; listeners read the item's open flag to
    // tell which.
    OnItemOpen.Post(MGetGlobalEventProcessor(), MOnItemParams<Item*>(nullptr, this, item));
}

template <class Item>
void MTreeControlT<Item>::ToggleCheck(Item* item)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    if (!item || !(item->flags & kListItemEnabled))
        return;
    // Any non-zero check state becomes 0 and 0 becomes 1; a value other than 0 or 1 read back by
    // LoadItemState is thus cleared by the first toggle.
    const uint32_t state = (item->flags & kListItemCheckMask) == 0 ? 1 : 0;
    item->flags = decltype(item->flags)((item->flags & ~uint32_t(kListItemCheckMask)) | state);
    InvalidateItem(item);
    // Posted through the global event processor, so listeners run later; ForgetQueuedItems drops
    // such events if the item is removed first.
    OnItemCheck.Post(MGetGlobalEventProcessor(), MOnItemParams<Item*>(nullptr, this, item));
}

template <class Item>
void MTreeControlT<Item>::SetOpenPath(Item* item, bool open, bool actualise)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    if (!item)
        return;
    if (open)
        MTreeItemTraits<Item>::SetOpen(item, true);
    else
        CloseItem(item);
    // Ancestors follow the item's state, so closing a path closes every folder above it too.
    SetAncestorsOpen(item, open, actualise);
}

template <class Item>
void MTreeControlT<Item>::SetAncestorsOpen(Item* item, bool open, bool actualise)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    if (!item)
        return;
    // The walk includes fRoot, so a hidden root is opened or closed like any other ancestor.
    for (Item* up = item->parent; up; up = up->parent) {
        if (open)
            MTreeItemTraits<Item>::SetOpen(up, true);
        else
            CloseItem(up);
    }
    if (actualise)
        Actualise();
}

template <class Item>
void MTreeControlT<Item>::SetDescendantsOpen(Item* item, bool open, void* visited)
{
    if (open) {
        // Opening lists each folder's children first so there is something to open and descend
        // into.
        MTreeItemTraits<Item>::EnsureLoaded(item);
        for (Item* child : item->children) {
            MTreeItemTraits<Item>::SetOpen(child, true);
            // A folder reached again (a loop of mounts) is opened, not entered.
            if (MTreeItemTraits<Item>::EnterOnce(child, visited))
                SetDescendantsOpen(child, true, visited);
        }
        return;
    }
    // Closing lists nothing: only the loaded children are closed.
    for (int32_t i = 0; i < item->children.GetCount(); ++i) {
        Item* child = item->children[i];
        SetDescendantsOpen(child, false, visited);
        CloseItem(child);
    }
}

template <class Item>
void MTreeControlT<Item>::SetOpenRecursive(Item* item, bool open, bool actualise)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    // A null item means the whole tree from the root.
    if (!item)
        item = fRoot;
    if (!item)
        return;
    std::set<std::pair<uint64_t, uint64_t>> visited;
    // The start item is entered first so a loop leading back to it is opened but not descended
    // into again.
    MTreeItemTraits<Item>::EnterOnce(item, &visited);
    SetDescendantsOpen(item, open, &visited);
    SetAncestorsOpen(item, open, actualise);
}

template <class Item>
void MTreeControlT<Item>::ClearItemStates(Item* item)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    if (!item)
        return;
    // Only the check bits are cleared; other flag bits such as enabled are kept.
    item->flags = decltype(item->flags)(item->flags & ~uint32_t(kListItemCheckMask));
    CloseItem(item);
    for (Item* child : item->children)
        ClearItemStates(child);
}

template <class Item>
void MTreeControlT<Item>::PageUp()
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    InvalidateItem(fSelectedItem);
    // The selection moves up to one page of rows, stopping at the first row or before a hidden
    // root.
    for (int32_t i = 0; i < fPageRows && fSelectedItem; ++i) {
        Item* previous = GetPreviousVisibleItem(fSelectedItem);
        if (!previous || (previous == fRoot && !IsShowingRoot()))
            break;
        fSelectedItem = previous;
    }
    InvalidateItem(fSelectedItem);
    EnsureVisible(fSelectedItem);
    // The change is posted even when the selection did not move, for example on the first row.
    PostSelectionChange();
}

template <class Item>
void MTreeControlT<Item>::PageDown()
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    InvalidateItem(fSelectedItem);
    // Moves down at most one page of rows, stopping at the last row; PageUp is the mirror image.
    for (int32_t i = 0; i < fPageRows && fSelectedItem; ++i) {
        Item* next = GetNextVisibleItem(fSelectedItem);
        if (!next)
            break;
        fSelectedItem = next;
    }
    InvalidateItem(fSelectedItem);
    EnsureVisible(fSelectedItem);
    PostSelectionChange();
}

template <class Item>
bool MTreeControlT<Item>::ClickCheckBox(MVector2DT<int> point)
{
    // The check box is tested before the mark in OnMessage, and each helper returns true only when
    // it consumed the click.
    Item* item = CheckBoxAt(point);
    if (!item)
        return false;
    ToggleCheck(item);
    return true;
}

template <class Item>
bool MTreeControlT<Item>::ClickMark(MVector2DT<int> point)
{
    Item* item = MarkAt(point);
    if (!item)
        return false;
    ToggleOpen(item);
    return true;
}

// --- Scrolling ------------------------------------------------------------------------------------

template <class Item>
void MTreeControlT<Item>::CountRows()
{
    // fRowsToEnd stays -1 if the top row is not found in the walk, which tells FillPage there is
    // nothing to fill.
    fRowCount = 0;
    fFirstRowIndex = 0;
    fRowsToEnd = -1;
    Item* first = GetFirstVisibleItem();
    for (Item* walk = GetFirstItem(); walk; walk = GetNextVisibleItem(walk)) {
        if (walk == first) {
            fFirstRowIndex = fRowCount;
            fRowsToEnd = 0;
        }
        // fRowsToEnd counts the top row and those after it, capped at fPageRows. Example: 20 rows,
        // top at index 15, page of 10 gives fFirstRowIndex 15 and fRowsToEnd 5.
        if (fRowsToEnd >= 0 && fRowsToEnd < fPageRows)
            ++fRowsToEnd;
        ++fRowCount;
    }
}

template <class Item>
bool MTreeControlT<Item>::FillPage()
{
    // A full page, or a top row not on any row, leaves the top where it is.
    if (fRowsToEnd < 0 || fRowsToEnd >= fPageRows)
        return false;
    bool moved = false;
    // The top row moves up by the number of empty rows at the bottom. Continuing the example
    // above, it moves up 5 rows to index 10, and the next CountRows finds a full page.
    for (int32_t i = 0; i < fPageRows - fRowsToEnd; ++i) {
        Item* previous = fFirstVisibleItem ? GetPreviousVisibleItem(fFirstVisibleItem) : nullptr;
        if (!previous || (previous == fRoot && !IsShowingRoot()))
            break;
        fFirstVisibleItem = previous;
        moved = true;
    }
    return moved;
}

template <class Item>
void MTreeControlT<Item>::UpdateScrollState()
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    const MRectT<int>& client = GetClientRect();
    const int32_t clientHeight = client.y2 - client.y1 + 1;
    if (clientHeight < 1)
        return;
    bool defaulted = false;
    // With no selection the first row is selected quietly, and the page is then scrolled to it
    // below.
    if (!fSelectedItem) {
        fSelectedItem = GetFirstItem();
        defaulted = true;
    }
    // Counting and filling repeat until FillPage stops moving the top row, since each move changes
    // the counts it relied on. A page too small for one whole row stops here, leaving the scroll
    // bar untouched.
    do {
        fPageRows = clientHeight / RowHeight();
        if (fPageRows == 0)
            return;
        CountRows();
    } while (FillPage());
    // Before the window's first layout the selection is kept in view.
    MControl* window = GetWindow();
    if (defaulted || !window || !window->HasFlag(MControlFlag::LaidOut))
        EnsureVisible(fSelectedItem);
    if (MScrollBar* bar = GetScrollBar())
        bar->SetRange(0, fRowCount - 1, fFirstRowIndex, fPageRows, false);
}

template <class Item>
void MTreeControlT<Item>::OnScrollBarChanged(MOnNotifyParams*)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    MScrollBar* bar = GetScrollBar();
    if (!bar)
        return;
    // The bar position is a row index in the whole list, matching the indexing of GetRowOfItem.
    if (Item* item = GetItemAtRow(bar->GetPosition()))
        SetFirstVisibleItem(item);
}

template <class Item>
void MTreeControlT<Item>::UpdatePlacement()
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    MListBoxBase::UpdatePlacement();
    // The client size may have changed, so the page size and top row are recomputed after the base
    // places the control.
    UpdateScrollState();
}

template <class Item>
void MTreeControlT<Item>::Actualise()
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    UpdateScrollState();
    // The base repaint is called directly, not through any override in this class.
    MControl::Invalidate();
}

template <class Item>
void MTreeControlT<Item>::GetMinimalContentSize(int32_t& width, int32_t& height)
{
    MListBoxBase::GetMinimalContentSize(width, height);
    // Only the height has a minimum here: room for the minimal number of visible rows.
    width = 0;
    height = RowHeight() * GetMinimalVisibleRows();
}

// --- Painting -------------------------------------------------------------------------------------

template <class Item>
MContent MTreeControlT<Item>::GetRowContent(Item* item)
{
    // Items without a content of their own are drawn by the instance.
    if constexpr (requires { item->content; })
        return item->content;
    else
        return MContent();
}

template <class Item>
void MTreeControlT<Item>::Paint(MDrawer* drawer)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    if (!drawer || !fRoot)
        return;
    const MRectT<int>& client = GetClientRect();
    MDrawerClip clip(*drawer);
    // Nothing to paint when the drawer's clip area does not meet the client area.
    if (!clip.Intersect(client, true))
        return;
    const MRectT<int> area = drawer->GetClipRect();
    const int32_t height = RowHeight();
    // Only rows that meet the clip area are drawn; both bounds are row indexes relative to the top
    // row. Example: client top 0, height 16, clip from y 40 to 70 gives rows 2 through 4.
    const int32_t firstRow = (area.y1 - client.y1) / height;
    const int32_t lastRow = (area.y2 - client.y1) / height;
    Item* item = GetFirstVisibleItem();
    if (!item || lastRow < 0)
        return;
    // The walk still steps through the rows above firstRow, since the items are linked and cannot
    // be indexed directly.
    for (int32_t row = 0; item && row <= lastRow; ++row, item = GetNextVisibleItem(item)) {
        if (row < firstRow)
            continue;
        MRectT<int> rect;
        if (GetItemRect(item, rect) < 0)
            continue;
        MDrawerClip rowClip(*drawer);
        // Each row is clipped to its own rectangle, so wide content cannot spill into neighbouring
        // rows; the content is inset 2 pixels on each side.
        if (rowClip.Intersect(rect, true))
            DrawItem(drawer, {rect.x1 + 2, rect.y1}, {rect.x2 - 2, rect.y2}, client, item);
    }
}

template <class Item>
void MTreeControlT<Item>::DrawItem(MDrawer* drawer, MVector2DT<int> topLeft, MVector2DT<int> bottomRight,
                                   const MRectT<int>& client, Item* item)
{
    MStyle* style = GetStyle();
    uint8_t state = GetPaintState();
    // A disabled item clears the lowest bit of the paint state for its row only.
    if (!(item->flags & kListItemEnabled))
        state = uint8_t(state & ~1u);
    MDrawerStateScope outer(*drawer, state);
    const bool selected = item == fSelectedItem;
    uint8_t rowFlags = uint8_t(item->flags);
    // The selected flag is given to the style only for enabled rows; a selected disabled row is
    // drawn without it.
    if (selected && (item->flags & kListItemEnabled))
        rowFlags = uint8_t(rowFlags | kListItemSelected);
    const MRectT<int> row{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
    if (style)
        style->PaintItemBackground(this, drawer, row, rowFlags, selected);
    const int32_t height = RowHeight();
    const int32_t left = client.x1 + kLeftMargin;
    const int32_t depth = item->level + (IsShowingRoot() ? 1 : 0);
    int32_t contentLeft = left + depth * kIndent;
    const bool checkBox = HasItemChecks() && (item->flags & kListItemHasCheckBox);
    MRectT<int> box;
    if (checkBox) {
        box = GetCheckBoxRect(item, topLeft.y - client.y1);
        // With a check box the content starts after the box plus the check margin instead of at
        // the indented position.
        contentLeft = box.x2 + GetCheckMargin();
    }
    if (fLines && style) {
        int32_t vx = left + (depth - 1) * kIndent + kLineOffset;
        const int32_t yc = (topLeft.y + bottomRight.y) / 2;
        // The item's own vertical line runs the full row when a sibling follows and stops at the
        // middle for the last sibling, forming the corner.
        style->PaintTreeLine(this, drawer, {vx, topLeft.y}, {vx, item->next ? bottomRight.y : yc});
        style->PaintTreeLine(this, drawer, {vx, yc}, {left + depth * kIndent - kLineGap, yc});
        if (MTreeItemTraits<Item>::HasChildren(item)) {
            const int32_t markLeft = vx - kMarkSize / 2;
            style->PaintTreeMark(this, drawer, {markLeft, yc - 4, markLeft + kMarkSize, yc - 4 + kMarkSize}, vx, yc,
                                 (item->flags & kTreeItemOpen) != 0);
        }
        // Ancestors' continuing lines are drawn one indent further left per level, only for
        // ancestors that have a next sibling; a hidden root gets no column.
        const Item* stop = IsShowingRoot() ? nullptr : fRoot;
        for (Item* up = item->parent; up && up != stop; up = up->parent) {
            vx -= kIndent;
            if (up->next)
                style->PaintTreeLine(this, drawer, {vx, topLeft.y}, {vx, bottomRight.y});
        }
    }
    {
        MDrawerStateScope inner(*drawer, state);
        // The content is drawn before the check box, so the box is painted over anything that
        // reaches it.
        DrawContent(GetRowContent(item), *drawer, {contentLeft, topLeft.y, bottomRight.x, bottomRight.y});
    }
    if (checkBox && style)
        style->PaintItemCheckBox(this, drawer, rowFlags, box);
    (void)height;
}

template <class Item>
void MTreeControlT<Item>::GenerateDoc(MXMLItem* item)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    MListBoxBase::GenerateDoc(item);
    item->SetAttribute(MDocumentationNames::kControlName, MTranslateMessage("Tree-control"));
    // Each line is translated and added as its own item of the control's documentation.
    const char* const lines[] = {
        "<control>Left mouse button</control> selects an item. If you click on a check-box, the item will be "
        "checked/unchecked.",
        "<control>Mouse-wheel</control>, <control>up</control> and <control>down</control> arrow keys, "
        "<control>page-up</control> and <control>page-down</control> move the selection.",
        "<control>Enter</control> opens/closes selected item.",
        "<control>Space</control> checks or unchecks selected item.",
        "<control>Home</control> key selects the topmost item, <control>End</control> selects the last one.",
    };
    for (const char* line : lines)
        item->AddSubItem(MDocumentationNames::kControlItem)->text = MTranslateMessage(line);
}

// --- Input ----------------------------------------------------------------------------------------

template <class Item>
int32_t MTreeControlT<Item>::OnMessage(MGUIMessage& message)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    if (!fRoot)
        return MListBoxBase::OnMessage(message);
    // Message coordinates are made local to the control, the same space as GetClientRect.
    const MVector2DT<int> point{message.x - GetOrigin().x, message.y - GetOrigin().y};
    const MRectT<int>& client = GetClientRect();
    switch (message.kind) {
    case kMsgLeftDown:
    case kMsgLeftDoubleClick: {
        // Clicks outside the client area, such as on the scroll bar, are left to the base.
        if (point.x < client.x1 || point.x > client.x2 || point.y < client.y1 || point.y > client.y2)
            return MListBoxBase::OnMessage(message);
        if (ClickCheckBox(point) || ClickMark(point))
            return 1;
        Item* item = GetItemAtY(point.y);
        if (!item)
            return 1;
        // In single-open-path mode every folder is closed, then the clicked item and its ancestors
        // are opened, so only one path stays open.
        if (IsSingleOpenPath()) {
            // Closing may move the selection onto the clicked item quietly;
            // the click still tells the listeners.
            Item* before = fSelectedItem;
            SetOpenRecursive(fRoot, false, false);
            SetOpenPath(item, true, false);
            if (fSelectedItem == item && before != item)
                PostSelectionChange();
            else
                SetSelectedItem(item, true);
            Actualise();
            EnsureVisible(item);
        } else {
            SetSelectedItem(item, true);
            // Outside that mode only a double click opens or closes; the first click of it has
            // already selected the item.
            if (message.kind == kMsgLeftDoubleClick)
                ToggleOpen(item);
        }
        return 1;
    }
    case kMsgWheel: {
        MScrollBar* bar = GetScrollBar();
        // A shown scroll bar takes the wheel and scrolls; without one the wheel moves the
        // selection, a negative value moving down.
        if (bar && bar->IsShown())
            return bar->OnMessage(message);
        if (message.wheel == 0 || !fSelectedItem)
            return 1;
        Item* target = message.wheel < 0 ? GetNextVisibleItem(fSelectedItem) : GetPreviousVisibleItem(fSelectedItem);
        if (target) {
            SetSelectedItem(target, true);
            EnsureVisible(target);
        }
        return 1;
    }
    case kMsgKeyDown:
        switch (message.key) {
        case kKeyHome:
        case kKeyEnd: {
            Item* target = message.key == kKeyHome ? GetFirstItem() : GetLastVisibleItem();
            SetSelectedItem(target, true);
            // The target becomes the top row too; a hidden root, or the row already at the top,
            // leaves the page as it is.
            SetFirstVisibleItem(target);
            return 1;
        }
        case kKeyPageUp:
            PageUp();
            return 1;
        case kKeyPageDown:
            PageDown();
            return 1;
        case kKeyReturn:
            if (fSelectedItem)
                ToggleOpen(fSelectedItem);
            return 1;
        case kKeyUp:
        case kKeyDown: {
            if (!fSelectedItem)
                return 1;
            Item* target = message.key == kKeyUp ? GetPreviousVisibleItem(fSelectedItem)
                                                 : GetNextVisibleItem(fSelectedItem);
            if (target) {
                SetSelectedItem(target, true);
                EnsureVisible(target);
            }
            return 1;
        }
        case kKeySpace:
            if (!fSelectedItem)
                return 1;
            // Space checks the item when it has a box and checks are enabled; otherwise it opens
            // or closes the item like Enter.
            if (HasItemChecks() && (fSelectedItem->flags & kListItemHasCheckBox))
                ToggleCheck(fSelectedItem);
            else
                ToggleOpen(fSelectedItem);
            return 1;
        default:
            return MListBoxBase::OnMessage(message);
        }
    case kMsgKeyUp:
        // Releases of the keys handled on key-down are consumed too, so the base never acts on
        // half of a key press.
        switch (message.key) {
        case kKeyHome:
        case kKeyEnd:
        case kKeyPageUp:
        case kKeyPageDown:
        case kKeyReturn:
        case kKeyUp:
        case kKeyDown:
        case kKeySpace:
            return 1;
        default:
            return MListBoxBase::OnMessage(message);
        }
    default:
        return MListBoxBase::OnMessage(message);
    }
}

template <class Item>
int32_t MTreeControlT<Item>::HitTest(MVector2DT<int> point, MCursor*& custom)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    // The link cursor marks the spots where a click toggles a check or an open state.
    if (fRoot && (CheckBoxAt(point) || MarkAt(point)))
        return MStdCursor::EnumFromName("link");
    return MListBoxBase::HitTest(point, custom);
}

// --- Saved state ----------------------------------------------------------------------------------

template <class Item>
int32_t MTreeControlT<Item>::FindChildByText(Item* item, const MString& text)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    // Empty text never matches, so a path step without an id stops the search.
    if (!item || text.IsEmpty())
        return -1;
    MTreeItemTraits<Item>::EnsureLoaded(item);
    // Ids are compared without regard to case; the first matching child wins when several match.
    for (int32_t i = 0; i < item->children.GetCount(); ++i)
        if (MString::CompareNoCase(MTreeItemTraits<Item>::GetId(item->children[i]), text) == 0)
            return i;
    return -1;
}

template <class Item>
bool MTreeControlT<Item>::SaveItemPath(Item* item, MXMLItem& parent, const MString& name)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    if (!item)
        return false;
    std::vector<MString> ids;
    // The root itself is never part of the path; items with an empty id are skipped, so such a
    // path can resolve to a shallower item on loading.
    for (Item* up = item; up && up != fRoot && up->parent; up = up->parent) {
        MString id = MTreeItemTraits<Item>::GetId(up);
        if (!id.IsEmpty())
            ids.push_back(id);
    }
    // The element is added even when no id was collected; the return value tells whether the path
    // holds anything.
    MXMLItem* path = parent.AddSubItem(name);
    for (auto id = ids.rbegin(); id != ids.rend(); ++id)
        path->AddSubItem("item")->SetAttribute("id", *id);
    return !ids.empty();
}

template <class Item>
Item* MTreeControlT<Item>::FindItemByPath(MXMLItem& element, const MString& name)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    if (!fRoot)
        return nullptr;
    // A missing path element is created empty, which resolves to the root.
    MXMLItem* path = element.GetOrCreateSubItem(name);
    Item* current = fRoot;
    // Steps are followed from the root; the first step with no match stops the walk and the
    // deepest matched item is returned, so a stale path still lands near where it pointed.
    for (const MXMLItem* step : path->GetSubItems()) {
        if (step->name != MString("item"))
            continue;
        const int32_t index = FindChildByText(current, step->GetAttribute("id", MString()));
        if (index < 0)
            break;
        current = current->children[index];
        // Each entered item is listed so the next step can find its children.
        MTreeItemTraits<Item>::EnsureLoaded(current);
    }
    return current;
}

template <class Item>
void MTreeControlT<Item>::WriteCheckAttribute(Item* item, MXMLItem& element)
{
    if (HasItemChecks() && (item->flags & kListItemCheckMask) != 0)
        element.SetAttribute("check", "1");
}

template <class Item>
bool MTreeControlT<Item>::SaveItemState(Item* item, MXMLItem& element)
{
    WriteCheckAttribute(item, element);
    // The check is counted as written only under the same test WriteCheckAttribute applies.
    bool written = HasItemChecks() && (item->flags & kListItemCheckMask) != 0;
    if (item->flags & kTreeItemOpen) {
        element.SetAttribute("open", "1");
        written = true;
    } else if (!HasItemChecks()) {
        return written;
    }
    // Children not listed yet hold no state: listing them here would walk
    // every folder below a tree of the disk.
    for (Item* child : item->children) {
        const MString id = MTreeItemTraits<Item>::GetId(child);
        if (id.IsEmpty())
            continue;
        // Each child is saved into a scratch element and copied only if it wrote something, so
        // items with no state leave no element behind.
        MXMLItem detached;
        if (SaveItemState(child, detached)) {
            MXMLItem* sub = element.AddSubItem("item");
            MCopyXmlContents(detached, *sub);
            // The id is set after the copy, so it wins over any attribute of the same name the
            // copy brought in.
            sub->SetAttribute("id", id);
            written = true;
        }
    }
    return written;
}

template <class Item>
void MTreeControlT<Item>::LoadItemState(Item* item, MXMLItem& element)
{
    if (HasItemChecks()) {
        const int32_t check = int32_t(element.GetAttribute("check", MString()).ToInteger(10));
        // A missing or non-numeric attribute gives 0, which clears the check; only the low two
        // bits of the value are kept.
        item->flags = decltype(item->flags)((item->flags & ~uint32_t(kListItemCheckMask)) | (check & 3));
    }
    const int32_t open = int32_t(element.GetAttribute("open", MString()).ToInteger(10));
    if (open != 0) {
        MTreeItemTraits<Item>::SetOpen(item, true);
    } else {
        // Closing goes through CloseItem, so the selection and top row move off any row the
        // closing hides.
        CloseItem(item);
        // What lies below a closed folder of a listed tree goes with the
        // closing: listing it only to forget it would cost a walk of the disk.
        if constexpr (MTreeItemTraits<Item>::kClosingDeletesChildren)
            return;
    }
    for (MXMLItem* sub : element.GetSubItems()) {
        if (sub->name != MString("item"))
            continue;
        // Children whose id is no longer found are skipped, so saved state for vanished items is
        // ignored.
        const int32_t index = FindChildByText(item, sub->GetAttribute("id", MString()));
        if (index >= 0)
            LoadItemState(item->children[index], *sub);
    }
}

template <class Item>
bool MTreeControlT<Item>::SaveState(MXMLItem& item)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    // The element is emptied first, so the saved state replaces the previous one instead of adding
    // to it.
    item.Clear();
    bool written = MListBoxBase::SaveState(item);
    written = SaveItemPath(fSelectedItem, item, "selected") || written;
    written = SaveItemPath(GetFirstVisibleItem(), item, "firstvisible") || written;
    if (fRoot) {
        // A hidden root is marked open so SaveItemState descends into its children, which are the
        // visible top level.
        if (!IsShowingRoot())
            MTreeItemTraits<Item>::SetOpen(fRoot, true);
        SaveItemState(fRoot, item);
    }
    return written;
}

template <class Item>
void MTreeControlT<Item>::LoadState(MXMLItem& item)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    MListBoxBase::LoadState(item);
    if (!fRoot)
        return;
    fSelectedItem = nullptr;
    fFirstVisibleItem = nullptr;
    // Every item is reset before loading, so items absent from the saved state end up unchecked
    // and closed.
    ClearItemStates(fRoot);
    LoadItemState(fRoot, item);
    if (IsSingleOpenPath())
        SetOpenRecursive(fRoot, false, true);
    // The selection comes back where it was, without opening anything: in
    // single-open-path mode every item below the root stays closed.
    SetSelectedItem(FindItemByPath(item, "selected"), true);
    // The top row opens nothing either; one that closed folders now hide
    // gives way to the row that stands for it, so that every row above it
    // can still be scrolled to.
    Item* first = NearestShownItem(FindItemByPath(item, "firstvisible"));
    // A hidden root is rejected as the top row; the pointer is then left null, which falls back to
    // the first row.
    if (first && !(first == fRoot && !IsShowingRoot()))
        fFirstVisibleItem = first;
}
