#pragma once
// The plain tree item and the item hooks of the tree template. The template
// reads the node fields of its item type (parent, next, previous, level,
// children, flags) and asks MTreeItemTraits<Item> for the rest: the item's
// identity in saved state, whether it shows an open/close mark, loading its
// children before a walk looks at them, and opening or closing it.

#include <cstdint>
#include <memory>

#include "core/MList.h"
#include "core/MObject.h"
#include "core/MString.h"
#include "gui/lists/MListItems.h"
#include "gui/lists/MTreeControlT.h"
#include "values/MContent.h"

class MXMLItem;

class MTreeControlItem {
public:
    // Enabled, open and with a check box; an empty single-line content.
    MTreeControlItem();
    ~MTreeControlItem();
    MTreeControlItem(const MTreeControlItem&) = delete;
    MTreeControlItem& operator=(const MTreeControlItem&) = delete;

    // Reads the item's content and flags and its nested "item" elements; the
    // item marked "selected" last in document order (an item before its
    // children), or null.
    MTreeControlItem* LoadFromXml(const MXMLItem& element);
    // Links the child after the last child, sets its level and takes it.
    void AddChild(MTreeControlItem* child);
    int32_t GetChildCount() const { return children.GetCount(); }
    MTreeControlItem* GetChild(int32_t index) const { return children[index]; }
    bool IsOpen() const { return (flags & kTreeItemOpen) != 0; }
    int32_t GetCheckState() const { return flags & kListItemCheckMask; }
    bool IsEnabled() const { return (flags & kListItemEnabled) != 0; }

    MTreeControlItem* parent = nullptr;
    MTreeControlItem* next = nullptr;
    MTreeControlItem* previous = nullptr;
    int32_t level = 0;
    MList<MTreeControlItem> children;
    uint8_t flags = kListItemEnabled | kTreeItemOpen | kListItemHasCheckBox;
    MContent content;
    int32_t dataKind = 0;
    MObject* data = nullptr;
};

template <>
struct MTreeItemTraits<MTreeControlItem> {
    // Closing keeps the children (and their open states) in memory.
    static constexpr bool kClosingDeletesChildren = false;
    static void EnsureLoaded(MTreeControlItem*) {}
    static bool HasChildren(MTreeControlItem* item) { return item->children.GetCount() > 0; }
    static MString GetId(const MTreeControlItem* item) { return item->content.GetText(); }
    static void SetOpen(MTreeControlItem* item, bool open)
    {
        item->flags = uint8_t(open ? item->flags | kTreeItemOpen : item->flags & ~kTreeItemOpen);
    }
    // Every plain item is entered by the recursive open; no item is reached twice.
    static bool EnterOnce(MTreeControlItem*, void*) { return true; }
};
