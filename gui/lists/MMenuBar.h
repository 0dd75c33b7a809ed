#pragma once
// The menu bar: a row of entries at the top of a window. An entry shows a
// content and either opens its pop-up menu below itself or acts at once.
// While one menu is open (menu mode), moving the mouse over other entries or
// pressing Left and Right switches to their menus. Every choice is reported
// through OnMenu.

#include <cstdint>

#include "core/MEvent.h"
#include "core/MList.h"
#include "gui/MControl.h"
#include "values/MContent.h"

class MMenu;
class MMenuItem;

// A choice of a menu bar: the menu that closed (null for an entry without
// one) and the chosen item (the menu's chosen MMenuItem, or the bar entry).
struct MOnMenuParams : MEventParams {
    MOnMenuParams() = default;
    MOnMenuParams(MEventProcessor* deliveredBy, void* from, MMenu* closedMenu, void* chosen)
        : sender(from), menu(closedMenu), item(chosen)
    {
        processor = deliveredBy;
    }
    void* sender = nullptr;
    MMenu* menu = nullptr;
    void* item = nullptr;
};

using MOnMenuEvent = MEvent<MOnMenuParams, MHandlerNoAdditionals>;

template <class TMenu>
class MMenuBarT : public MControl {
public:
    // The menu-bar control type.
    static constexpr int32_t kMenuBarControlType = 21;
    // The tag under which an entry's corrector lives in its menu ("MbIC").
    static constexpr uint32_t kCorrectorTag = 0x4349624D;

    class Item : public MObject {
    public:
        enum : uint8_t { kOwnsMenu = 1, kEnabled = 2 };

        // A corrector is planted in the menu, so the entry forgets a menu
        // that is destroyed first.
        Item(const MContent& itemContent, TMenu* itemMenu, bool ownsMenu, bool enabled);
        ~Item() override;
        Item(const Item&) = delete;
        Item& operator=(const Item&) = delete;

        bool IsEnabled() const { return (flags & kEnabled) != 0; }
        bool OwnsMenu() const { return (flags & kOwnsMenu) != 0; }

        MContent content;
        TMenu* menu = nullptr;
        uint8_t flags = 0;
        int32_t width = 0;
        int32_t height = 0;
        int32_t dataKind = 0;
        MObject* data = nullptr;
        // Posted with sender = this entry when an entry without a menu is clicked.
        MOnNotifyEvent OnChosen;
    };

    // Clears its entry's menu pointer when the menu dies first.
    class ItemCorrector : public MObject {
    public:
        explicit ItemCorrector(Item* guarded) : item(guarded) {}
        ~ItemCorrector() override
        {
            if (item)
                item->menu = nullptr;
        }
        Item* item;
    };

    MMenuBarT(MControl* parent, const MString& id);
    ~MMenuBarT() override;

    // Appends an entry (owned) under the write lock; measured at the next
    // placement.
    void AddItem(Item* item);
    int32_t GetItemCount() const { return fItems.GetCount(); }
    Item* GetItem(int32_t index) const { return fItems[index]; }
    int32_t GetHighlighted() const { return fHighlighted; }
    bool IsActive() const { return fActive; }
    // Highlights an entry (-1: none), closing the old entry's menu and, in
    // menu mode, opening the new one's below it.
    void SetHighlighted(int32_t index);
    // The entry's rectangle in the control; its content rectangle is
    // narrowed by the side margins.
    MRectT<int> GetItemRect(int32_t index);
    // The first entry whose rectangle holds the point (the left one in an
    // overlap), or -1.
    int32_t GetItemAt(MVector2DT<int> point);

    void GetMinimalContentSize(int32_t& width, int32_t& height) override;
    void UpdatePlacement() override;
    void Paint(MDrawer* drawer) override;
    int32_t OnMessage(MGUIMessage& message) override;
    int32_t HitTest(MVector2DT<int> point, MCursor*& custom) override;
    // Draws an entry's content with the paint state.
    virtual void PaintItemContent(MDrawer* drawer, int32_t index, const MRectT<int>& rect, uint8_t paintState);

    MOnMenuEvent OnMenu;

protected:
    MList<Item> fItems;
    int32_t fHighlighted = -1;
    bool fActive = false;

private:
    void MeasureItems(int32_t availableHeight);
    int32_t LeftSize();
    int32_t RightSize();
    int32_t OverlapSize();
    void CloseItemMenu(int32_t index);
    void PaintEntry(MDrawer* drawer, int32_t index, int32_t state, uint8_t paintState);
    void OnMenuClosed(MGUIMessage& message);
};

class MMenuBar : public MMenuBarT<MMenu> {
public:
    MMenuBar(MControl* parent, const MString& id) : MMenuBarT<MMenu>(parent, id) {}
    // The control attributes, then one enabled entry per "item": its content
    // from the element; an item with "item" children opens a menu (owned)
    // read from that element.
    void LoadFromXml(const MXMLItem& element) override;
};
