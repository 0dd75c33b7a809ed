#pragma once
// Tree controls and menu bars as far as their XML definitions need them:
// the controls hold their items (add, select, open) and read them from
// "item" elements. Their painting, input and saved state come with the
// lists subsystem; the list box itself is in gui/lists/MListBox.h.

#include <cstdint>

#include "core/MList.h"
#include "gui/MControl.h"
#include "gui/lists/MListBox.h"
#include "gui/lists/MListItems.h"
#include "values/MContent.h"

class MMenu;
class MXMLItem;

// The attributes every list box, menu and tree reads before its entries.
struct MListBoxAttributes {
    bool multiSelect = false;
    bool selectOnMove = false;
    bool itemMovable = false;
    int32_t columnCount = 1;
    int32_t columnWidth = 0;
    bool computeColumnCount = false;
    // Reads "multiselect", "selectonmove", "itemmovable", "columncount",
    // "columnwidth" and "computecolumncount", each only when present.
    void LoadFromXml(const MXMLItem& element);
};

class MTreeControlItem : public MObject {
public:
    MTreeControlItem();
    // Reads the item and its nested items; the item marked selected last
    // in document order (an item before its children), or null.
    MTreeControlItem* LoadFromXml(const MXMLItem& element);
    // Appends an owned child as the last one.
    void AddChild(MTreeControlItem* child);
    // Sets or clears the open flag of every item below this one.
    void SetOpenBelow(bool open);
    int32_t GetChildCount() const { return children.GetCount(); }
    MTreeControlItem* GetChild(int32_t index) const { return children[index]; }
    bool IsOpen() const { return (flags & kTreeItemOpen) != 0; }
    int32_t GetCheckState() const { return flags & kListItemCheckMask; }
    bool IsEnabled() const { return (flags & kListItemEnabled) != 0; }
    bool IsSelected() const { return (flags & kListItemSelected) != 0; }

    MTreeControlItem* parent = nullptr;
    MTreeControlItem* next = nullptr;
    MTreeControlItem* previous = nullptr;
    int32_t depth = 0;
    MList<MTreeControlItem> children;
    uint8_t flags = kListItemEnabled | kTreeItemOpen | kListItemHasCheckBox;
    MContent content;
};

template <class Item>
class MTreeControlT : public MControl {
public:
    MTreeControlT(MControl* parent, const MString& id) : MControl(parent, id) {}
    ~MTreeControlT() override { delete fRoot; }

    // A new empty root item replaces the old one (deleted).
    Item* AddRootItem();
    Item* GetRoot() const { return fRoot; }
    // Marks the item selected and the old one unselected.
    void SetSelectedItem(Item* item, bool notify);
    Item* GetSelectedItem() const { return fSelectedItem; }
    bool IsShowingRoot() const { return fShowRoot; }
    bool HasCheckBoxes() const { return fCheckBoxes; }

protected:
    Item* fRoot = nullptr;
    Item* fSelectedItem = nullptr;
    MListBoxAttributes fAttributes;
    bool fShowRoot = false;
    bool fCheckBoxes = false;
};

class MTreeControl : public MTreeControlT<MTreeControlItem> {
public:
    MTreeControl(MControl* parent, const MString& id);
    // The tree attributes, the root item with its items, then "checkboxes",
    // "showroot" and "open".
    void LoadFromXml(const MXMLItem& element) override;
};

// A menu bar over a menu class: its entries show a content and open a
// submenu.
template <class Menu>
class MMenuBarT : public MControl {
public:
    class Item : public MObject {
    public:
        // The entry owns its submenu.
        Item(const MContent& content, Menu* submenu, int32_t first, int32_t second);
        ~Item() override;
        Item(const Item&) = delete;
        Item& operator=(const Item&) = delete;

        MContent content;
        Menu* submenu = nullptr;
        int32_t first = 0;
        int32_t second = 0;
    };

    MMenuBarT(MControl* parent, const MString& id);
    // Appends an owned entry under the window lock.
    void AddItem(Item* item);
    int32_t GetItemCount() const { return fItems.GetCount(); }
    Item* GetItem(int32_t index) const { return fItems[index]; }
    // The entry whose submenu is open, -1 for none.
    int32_t GetOpenMenu() const { return fOpenMenu; }

protected:
    MList<Item> fItems;
    int32_t fOpenMenu = -1;
};

class MMenuBar : public MMenuBarT<MMenu> {
public:
    MMenuBar(MControl* parent, const MString& id) : MMenuBarT<MMenu>(parent, id) {}
    // The common attributes, then one entry per "item"; an item with items
    // of its own gets a submenu.
    void LoadFromXml(const MXMLItem& element) override;
};
