#pragma once
// Menu bars as far as their XML definitions need them: the bar holds its
// entries and reads them from "item" elements. The list box is in
// gui/lists/MListBox.h, the tree in gui/lists/MTreeControl.h.

#include <cstdint>

#include "core/MList.h"
#include "gui/MControl.h"
#include "gui/lists/MListBox.h"
#include "gui/lists/MListItems.h"
#include "gui/lists/MTreeControl.h"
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
