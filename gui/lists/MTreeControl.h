#pragma once
// The plain tree control of the XML GUI dialect ("treecontrol"): the tree
// template over MTreeControlItem, filled from nested "item" elements.

#include "gui/lists/MTreeControlItem.h"
#include "gui/lists/MTreeControlT.h"

class MTreeControl : public MTreeControlT<MTreeControlItem> {
public:
    MTreeControl(MControl* parent, const MString& id);
    // The template's attributes, the root item with its items (owned), the
    // item marked "selected", then "checkboxes", "showroot" and "open"
    // (every item below the root opened or closed).
    void LoadFromXml(const MXMLItem& element) override;
    // A new empty root item replaces the tree.
    MTreeControlItem* AddRootItem();
    MTreeControlItem* GetRoot() const { return GetRootItem(); }
};
