/*
 * Holds the preset window's folder tree. Each MPresetTree node is owned by its parent's child list
 * and linked to its siblings; AddChild and SortChildren keep those links right. MPresetTreeControl
 * shows the nodes through the tree control template instantiated here. Dragging over the control
 * selects the folder under the pointer, and a drop passes that folder to the owning window.
 */
#include "presets/MPresetTreeControl.h"

#include "core/MSynchronizationObject.h"
#include "gui/lists/MListItems.h"
#include "gui/lists/MTreeControlTImpl.h"
#include "presets/MPresetWindow.h"

// Pairs with the extern declaration in the header, so the template's code is built only here.
template class MTreeControlT<MPresetTree>;

namespace {

constexpr int32_t kPresetTreeRowHeight = 18;

}  // namespace

// --- Folder nodes -------------------------------------------------------------------

void MPresetTree::AddChild(MPresetTree* child)
{
    // Read before Add, so the new child links back to the old last child; it is null for a first
    // child.
    MPresetTree* last = children.IsEmpty() ? nullptr : children[children.GetCount() - 1];
    child->parent = this;
    child->level = level + 1;
    child->previous = last;
    child->next = nullptr;
    if (last)
        last->next = child;
    children.Add(std::unique_ptr<MPresetTree>(child));
}

void MPresetTree::SortChildren()
{
    // Sorting only reorders the list, so the loop below relinks next and previous to follow the
    // new order, leaving null at both ends.
    children.QuickSort([](const MPresetTree* a, const MPresetTree* b) { return MString::CompareNoCase(a->name, b->name); });
    MPresetTree* previousChild = nullptr;
    for (MPresetTree* child : children) {
        child->previous = previousChild;
        child->next = nullptr;
        if (previousChild)
            previousChild->next = child;
        previousChild = child;
    }
}

// Searches depth first, a node before its children and earlier children before later ones.
MPresetTree* MPresetTree::FindByElement(const MXMLItem* wanted)
{
    if (element == wanted)
        return this;
    for (MPresetTree* child : children)
        if (MPresetTree* found = child->FindByElement(wanted))
            return found;
    return nullptr;
}

// --- The tree and the list ------------------------------------------------------------

MPresetTreeControl::MPresetTreeControl(MControl* parent, const MString& id, MPresetWindow* window)
    : MTreeControlT<MPresetTree>(parent, id), fWindow(window)
{
    // Rows as high as the directory trees' rows.
    if (GetItemHeightSetting() < kPresetTreeRowHeight)
        MListBoxBase::SetItemHeight(kPresetTreeRowHeight);
    SetOwnsItems(true);
    SetShowRoot(true);
}

MContent MPresetTreeControl::GetRowContent(MPresetTree* item)
{
    // A disabled node keeps its plain look even while it is selected.
    return item == GetSelectedItem() && (item->flags & kListItemEnabled) ? item->selectedContent : item->content;
}

MPresetTree* MPresetTreeControl::NodeAtPoint(MVector2DT<int> point)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    MPresetTree* first = GetFirstVisibleItem();
    if (!first)
        return nullptr;
    MRectT<int> rect{0, 0, -1, -1};
    GetItemRect(first, rect);
    // A point above the first visible row's top counts as that row, so a drag at the top edge
    // still finds a folder.
    if (point.y < rect.y1)
        return first;
    return GetItemAtY(point.y);
}

bool MPresetTreeControl::OnDragOver(MControl*, MVector2DT<int> point)
{
    if (MPresetTree* node = NodeAtPoint(point))
        SetSelectedItem(node, false);
    return true;
}

bool MPresetTreeControl::OnDrop(MControl*, MVector2DT<int> point)
{
    MPresetTree* node = NodeAtPoint(point);
    if (node && fWindow)
        fWindow->DropPresetOnFolder(node);
    // True whenever a folder was under the point, even when there is no window to take the drop.
    return node != nullptr;
}
