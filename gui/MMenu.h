#pragma once
// Popup menus: a window of its own that lists entries in one or more
// columns, highlights the entry under the pointer or the keys, and closes
// when an entry is chosen (click or Return), with Escape, or when it loses
// the activation. It is shown without blocking: the caller learns the
// choice from OnClose, after which the menu holds the chosen index (-1 for
// none) and the chosen entry's id. This is the least form the controls
// need; the XML reader of menu definitions and the menu bar come with the
// lists and menus.

#include <cstdint>

#include "core/MEvent.h"
#include "core/MList.h"
#include "gui/MControl.h"
#include "values/MContent.h"

class MMenuBase;

// One entry of a popup menu.
class MMenuItem : public MObject {
public:
    enum : uint8_t {
        kEnabledFlag = 4,
        kDefaultFlags = 36,
    };

    MMenuItem() = default;
    // An entry showing the standard icon beside the text; choosing it gives id.
    MMenuItem(const MString& text, int32_t icon, int32_t id);
    ~MMenuItem() override;
    MMenuItem(const MMenuItem&) = delete;
    MMenuItem& operator=(const MMenuItem&) = delete;

    bool IsEnabled() const { return (flags & kEnabledFlag) != 0; }
    void SetEnabled(bool on) { flags = static_cast<uint8_t>(on ? flags | kEnabledFlag : flags & ~kEnabledFlag); }
    const MContent& GetContent() const { return content; }
    // A sub-menu, deleted with the entry when owned.
    void SetSubmenu(MMenuBase* menu, bool owned);
    MMenuBase* GetSubmenu() const { return fSubmenu; }

    uint8_t flags = kDefaultFlags;
    int32_t id = 0;
    MContent content;
    // Fired when the entry is chosen, before the menu closes.
    MOnNotifyEvent OnNotify;

private:
    MMenuBase* fSubmenu = nullptr;
    bool fSubmenuOwned = false;
};

// The window, the grid of entries, painting and input of every popup menu;
// the item list is the subclass's.
class MMenuBase : public MControl {
public:
    // The menu's control type.
    static constexpr int32_t kMenuControlType = 20;

    // A menu without parent is a window of its own (not shown yet).
    MMenuBase(MControl* parent, const MString& id);

    virtual int32_t GetItemCount() const = 0;
    virtual const MContent& GetItemContent(int32_t index) const = 0;
    virtual bool IsItemEnabled(int32_t index) const = 0;
    // The id an entry gives when chosen; its index when it has none.
    virtual int32_t GetItemId(int32_t index) const { return index; }

    // Entries fill the columns in order, each column as long as the first.
    void SetColumnCount(int32_t columns);
    int32_t GetColumnCount() const { return fColumnCount; }
    // The entry under the keys or the pointer, -1 for none.
    int32_t GetHighlighted() const { return fHighlighted; }
    void SetHighlighted(int32_t index);
    // After the menu closed: the chosen entry (-1 for none) and its id.
    int32_t GetChosenIndex() const { return fChosenIndex; }
    int32_t GetChosenId() const { return fChosenId; }
    // Chooses an enabled entry and closes the menu; false for any other index.
    bool Choose(int32_t index);

    // Below the owner control, kept on its screen, then shown without blocking.
    void ShowModalNonBlocking(MControl* owner) override;

    // The rectangle of an entry in the menu's coordinates.
    MRectT<int> GetItemRect(int32_t index);
    // The entry at a point of the menu, or -1.
    int32_t GetItemAt(MVector2DT<int> point);

    void GetMinimalContentSize(int32_t& width, int32_t& height) override;
    int32_t GetResizeMode() override { return 0; }
    void Paint(MDrawer* drawer) override;
    int32_t OnMessage(MGUIMessage& message) override;

protected:
    // Called when an entry is chosen, before the menu closes.
    virtual void OnItemChosen(int32_t) {}
    // The entries changed: measured again at the next layout.
    void ItemsChanged();

private:
    struct Cells {
        int32_t rows = 0;
        int32_t columnWidth = 0;
        int32_t rowHeight = 0;
    };
    Cells MeasureCells();
    void MoveHighlight(int32_t rowStep, int32_t columnStep);
    void Forget();

    int32_t fColumnCount = 1;
    int32_t fHighlighted = -1;
    int32_t fChosenIndex = -1;
    int32_t fChosenId = -1;
    Cells fCells;
    bool fCellsValid = false;
};

// A popup menu over a list of item records; Item has GetContent and
// IsEnabled.
template <class ItemList>
class MMenuT : public MMenuBase {
public:
    using MMenuBase::MMenuBase;

    ItemList& GetItems() { return fItems; }
    int32_t GetItemCount() const override { return fItems.GetCount(); }
    const MContent& GetItemContent(int32_t index) const override { return fItems[index]->GetContent(); }
    bool IsItemEnabled(int32_t index) const override { return fItems[index]->IsEnabled(); }
    auto* GetChosenItem() const
    {
        const int32_t index = GetChosenIndex();
        return index >= 0 && index < fItems.GetCount() ? fItems[index] : nullptr;
    }

protected:
    ItemList fItems;
};

// The menu of MMenuItem entries.
class MMenu : public MMenuT<MList<MMenuItem>> {
public:
    MMenu(MControl* parent, const MString& id) : MMenuT(parent, id) {}
    // Appends an entry; the menu owns it.
    MMenuItem* AddItem(MMenuItem* item);
    int32_t GetItemId(int32_t index) const override { return fItems[index]->id; }

    // Menu definitions (gui/controls/MListControls.cpp): the list-box
    // attributes, then one entry per "item", nested items making submenus.
    void LoadFromXml(const MXMLItem& element) override;
    // A disabled rule between groups of entries; nothing in an empty menu.
    void AddSeparator();

protected:
    void OnItemChosen(int32_t index) override;
};
