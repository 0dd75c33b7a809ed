#pragma once
// The folder tree of the preset window: one node per "Directory" element of
// the presets document (and one for the root). Nodes point into the
// document; the window builds them again whenever the document is replaced.

#include "core/MList.h"
#include "core/MString.h"
#include "gui/lists/MTreeControlT.h"
#include "values/MContent.h"

#include <cstdint>

class MPresetWindow;
class MXMLItem;

// One folder of the tree: a "Directory" element, or the document's root.
class MPresetTree {
public:
    MPresetTree() = default;
    MPresetTree(const MPresetTree&) = delete;
    MPresetTree& operator=(const MPresetTree&) = delete;

    // Links the child after the last child, sets its level and takes it.
    void AddChild(MPresetTree* child);
    // Ascending by name (CompareNoCase, see SortPresetFolders); the sibling
    // links follow.
    void SortChildren();
    // The node itself or the first node below whose element it is.
    MPresetTree* FindByElement(const MXMLItem* wanted);
    // One child per "Directory" element below the element, each filled the
    // same way and every level sorted; the smart randomizer's folders are
    // left out.
    void AddFolders(MXMLItem& folder);

    MPresetTree* parent = nullptr;
    MPresetTree* next = nullptr;
    MPresetTree* previous = nullptr;
    int32_t level = 0;
    MList<MPresetTree> children;
    uint8_t flags = 0x34;
    MString name;
    MXMLItem* element = nullptr;
    MContent content;
    MContent selectedContent;
};

// Sorts nodes first..last in place, ascending by name ignoring case.
void SortPresetFolders(MPresetTree** nodes, int32_t first, int32_t last);

template <>
struct MTreeItemTraits<MPresetTree> {
    static constexpr bool kClosingDeletesChildren = false;
    static void EnsureLoaded(MPresetTree*) {}
    static bool HasChildren(MPresetTree* item) { return item->children.GetCount() > 0; }
    static MString GetId(const MPresetTree* item) { return item->name; }
    static void SetOpen(MPresetTree* item, bool open)
    {
        item->flags = uint8_t(open ? item->flags | 0x10 : item->flags & ~0x10);
    }
    static bool EnterOnce(MPresetTree*, void*) { return true; }
};

extern template class MTreeControlT<MPresetTree>;

// The folder tree; presets dragged from the window's list drop onto it.
class MPresetTreeControl : public MTreeControlT<MPresetTree> {
public:
    MPresetTreeControl(MControl* parent, const MString& id, MPresetWindow* window);

    bool OnDragOver(MControl* source, MVector2DT<int> point) override;
    bool OnDrop(MControl* source, MVector2DT<int> point) override;
    // The selected look for the current folder.
    MContent GetRowContent(MPresetTree* item) override;
    // The node in the row under the point (the first visible row above the
    // first row), or null below the last.
    MPresetTree* NodeAtPoint(MVector2DT<int> point);
    // The two row contents of the node and of every node below it: the
    // name ("Root" for the root) and the number of presets below the folder
    // that match the filter (all for an empty one), bold while current.
    static void MakeFolderContent(MPresetTree* node, const MString& filter);

private:
    MPresetWindow* fWindow;
};
