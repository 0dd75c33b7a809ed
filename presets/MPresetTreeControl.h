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
    // Ascending by name (CompareNoCase); the sibling links follow.
    void SortChildren();
    // The node itself or the first node below whose element it is.
    MPresetTree* FindByElement(const MXMLItem* wanted);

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

private:
    MPresetWindow* fWindow;
};
