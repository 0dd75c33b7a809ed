/*
 * Builds the preset window's folder tree from the presets document and shows it as a tree control
 * that presets can be dropped on. AddFolders makes one node per "Directory" element, depth first,
 * skipping the smart randomizer's folders, and sorts each level once its nodes exist. Every sort
 * rebuilds the sibling links. The sort is a quicksort with median-of-three partitions, a selection
 * sort for ranges of seven or fewer nodes, and an explicit stack for ranges above 1024 nodes. The
 * control maps a point to a node, both to select it while dragging and to hand a drop to the
 * window.
 */
#include "presets/ui/MPresetTreeControl.h"

#include "core/MSynchronizationObject.h"
#include "core/MTranslate.h"
#include "gui/MSTMLContent.h"
#include "gui/lists/MListItems.h"
#include "gui/lists/MTreeControlTImpl.h"
#include "io/MXMLItem.h"
#include "presets/MPresetFolders.h"
#include "presets/MPresetTree.h"
#include "presets/ui/MPresetWindow.h"

#include <utility>
#include <vector>

template class MTreeControlT<MPresetTree>;

namespace {

// Lower bound for the row height setting, applied in the constructor.
constexpr int32_t kPresetTreeRowHeight = 18;

// Compared ignoring case, so a folder named "randomizer multi" is hidden too.
bool IsPresetTreeRandomizerFolder(const MString& name)
{
    return MString::CompareNoCase(name, "Randomizer") == 0 || MString::CompareNoCase(name, "Randomizer Multi") == 0;
}

int PresetFolderOrder(const MPresetTree* a, const MPresetTree* b)
{
    return MString::CompareNoCase(a->name, b->name);
}

// Selection from the top: the first of equal maxima goes last.
void SelectPresetFolders(MPresetTree** nodes, int32_t first, int32_t last)
{
    // Example with b, a, B: "b" and "B" tie, so "b" is swapped to the end, then "B" goes before
    // it, giving a, B, b.
    for (int32_t end = last; end > first; --end) {
        int32_t largest = first;
        for (int32_t k = first + 1; k <= end; ++k)
            if (PresetFolderOrder(nodes[k], nodes[largest]) > 0)
                largest = k;
        std::swap(nodes[largest], nodes[end]);
    }
}

// Median of three, then the two ends walk towards each other; a run of
// nodes equal to the pivot between the parts stays where it is, which is
// what keeps equal names in their order in longer folders.
void PartitionPresetFolders(MPresetTree** nodes, int32_t lo, int32_t hi, int32_t& leftEnd, int32_t& rightStart)
{
    // After these three swaps, lo, mid and hi are in order by name, so nodes[mid] is the median of
    // the three.
    if (PresetFolderOrder(nodes[lo], nodes[hi]) > 0)
        std::swap(nodes[lo], nodes[hi]);
    const int32_t mid = lo + (hi - lo) / 2;
    if (PresetFolderOrder(nodes[lo], nodes[mid]) > 0)
        std::swap(nodes[lo], nodes[mid]);
    if (PresetFolderOrder(nodes[mid], nodes[hi]) > 0)
        std::swap(nodes[mid], nodes[hi]);
    MPresetTree* const pivot = nodes[mid];
    // p follows the pivot's index, because the swaps below can move it.
    int32_t p = mid;
    int32_t i = lo, j = hi, m = hi - 1;
    for (;;) {
        ++i;
        // i moves right past names not above the pivot. m moves left from j - 1 past names above
        // the pivot, but never past the pivot itself. The loop ends when m falls below i.
        while (i <= hi && PresetFolderOrder(nodes[i], pivot) <= 0)
            ++i;
        m = j - 1;
        while (m > p && PresetFolderOrder(nodes[m], pivot) > 0)
            --m;
        if (m < i)
            break;
        std::swap(nodes[i], nodes[m]);
        j = m;
        // If the pivot itself was just swapped, it now sits at i.
        if (m == p)
            p = i;
    }
    // The left range stops before the pivot and before the run of names equal to it just below m
    // or below the pivot. That run stays between the two ranges and is not sorted again; the right
    // range starts at i.
    int32_t end = m + 1;
    if (p <= m) {
        end = m;
        while (end > p && PresetFolderOrder(nodes[end], pivot) == 0)
            --end;
    }
    if (end <= p) {
        --end;
        while (end > lo && PresetFolderOrder(nodes[end], pivot) == 0)
            --end;
    }
    leftEnd = end;
    rightStart = i;
}

void SortPresetFolderRange(MPresetTree** nodes, int32_t first, int32_t last)
{
    if (last - first + 1 <= 7) {
        SelectPresetFolders(nodes, first, last);
        return;
    }
    int32_t leftEnd = 0, rightStart = 0;
    PartitionPresetFolders(nodes, first, last, leftEnd, rightStart);
    // The recursion only ever sees ranges of at most 1024 nodes, because SortPresetFolders applies
    // that limit before calling.
    SortPresetFolderRange(nodes, first, leftEnd);
    SortPresetFolderRange(nodes, rightStart, last);
}

}  // namespace

// Ascending by name, ignoring case; equal names end in a fixed order (not
// a stable one), the same for every folder of the same names. Ranges of
// more than 1024 folders are split from a stack, not by recursion.
void SortPresetFolders(MPresetTree** nodes, int32_t first, int32_t last)
{
    // Pending ranges form a stack. A popped range of at most 1024 nodes (to - from <= 1023) is
    // sorted by recursion; a larger one is partitioned and both parts are pushed back.
    std::vector<std::pair<int32_t, int32_t>> ranges{{first, last}};
    while (!ranges.empty()) {
        const auto [from, to] = ranges.back();
        ranges.pop_back();
        if (to - from <= 1023) {
            SortPresetFolderRange(nodes, from, to);
            continue;
        }
        int32_t leftEnd = 0, rightStart = 0;
        PartitionPresetFolders(nodes, from, to, leftEnd, rightStart);
        ranges.emplace_back(from, leftEnd);
        ranges.emplace_back(rightStart, to);
    }
}

// --- Folder nodes -------------------------------------------------------------------

void MPresetTree::AddChild(MPresetTree* child)
{
    // The current last child is read before the add, so the new child links after it.
    MPresetTree* last = children.IsEmpty() ? nullptr : children[children.GetCount() - 1];
    child->parent = this;
    child->level = level + 1;
    child->previous = last;
    child->next = nullptr;
    if (last)
        last->next = child;
    // From here the list owns the child.
    children.Add(std::unique_ptr<MPresetTree>(child));
}

void MPresetTree::SortChildren()
{
    // Zero or one child needs no sort, but the links below are still reset.
    if (children.GetCount() > 1)
        SortPresetFolders(children.GetData(), 0, children.GetCount() - 1);
    MPresetTree* previousChild = nullptr;
    for (MPresetTree* child : children) {
        child->previous = previousChild;
        child->next = nullptr;
        if (previousChild)
            previousChild->next = child;
        previousChild = child;
    }
}

// Depth first: the node, then each child's subtree in sorted order.
MPresetTree* MPresetTree::FindByElement(const MXMLItem* wanted)
{
    if (element == wanted)
        return this;
    for (MPresetTree* child : children)
        if (MPresetTree* found = child->FindByElement(wanted))
            return found;
    return nullptr;
}

void MPresetTree::AddFolders(MXMLItem& folder)
{
    for (MXMLItem* sub : folder.GetSubItems()) {
        // Elements that are not folders, such as presets, are skipped.
        if (!IsDirectoryElement(*sub))
            continue;
        // A folder without a name is shown unnamed: refusing it would keep
        // the window from ever opening on that file again.
        const MString folderName = sub->GetAttribute("Name", MString());
        // The smart randomizer's folders are never shown.
        if (IsPresetTreeRandomizerFolder(folderName))
            continue;
        auto* child = new MPresetTree;
        child->name = folderName;
        child->element = sub;
        AddChild(child);
        // The child is added before recursing, so its level is set when its own children take
        // level + 1.
        child->AddFolders(*sub);
    }
    // Sorted once all children are added; each recursive call has already sorted its own level.
    SortChildren();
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
    // The selected look is used only when the item is both selected and flagged enabled; otherwise
    // the plain content is shown.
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
    if (point.y < rect.y1)
        return first;
    return GetItemAtY(point.y);
}

bool MPresetTreeControl::OnDragOver(MControl*, MVector2DT<int> point)
{
    if (MPresetTree* node = NodeAtPoint(point))
        SetSelectedItem(node, false);
    // The drag is accepted over every point, whether or not a node is found.
    return true;
}

bool MPresetTreeControl::OnDrop(MControl*, MVector2DT<int> point)
{
    MPresetTree* node = NodeAtPoint(point);
    if (node && fWindow)
        fWindow->DropPresetOnFolder(node);
    return node != nullptr;
}

void MPresetTreeControl::MakeFolderContent(MPresetTree* node, const MString& filter)
{
    // Only the root has no parent, and it is shown as the translated "Root".
    const MString shown = node->parent ? node->name : MTranslateMessage(MString("Root"));
    // A node without an element counts no presets.
    const int32_t count = node->element ? CountFolderPresets(*node->element, filter) : 0;
    SetContentSTML(node->content, FolderRowMarkup(shown, count, false));
    SetContentSTML(node->selectedContent, FolderRowMarkup(shown, count, true));
    for (MPresetTree* child : node->children)
        MakeFolderContent(child, filter);
}
