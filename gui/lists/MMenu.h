#pragma once
// Pop-up menus: a list box that is a top-level window of its own. It is
// placed at the mouse, fits its rows into columns that fill the screen's work
// area, selects the row under the pointer, opens sub-menus beside their rows
// and closes as a whole chain when a row is chosen, with Escape, a click
// outside it or a loss of activation. The chosen item and id are kept in the
// root menu of the chain.
//
// The chain logic is the same for every item class and lives in MMenuChain;
// MMenuT joins it to the list box of one item list. Its two instances are
// MMenu (items MMenuItem) and the combo edit's drop-down.

#include <cstdint>

#include "core/MList.h"
#include "gui/lists/MListBoxT.h"
#include "gui/lists/MMenuItem.h"

class MMenu;

// A menu window's place in its chain, its result and its sub-menu machinery.
class MMenuChain {
public:
    static constexpr int32_t kDefaultArrowGap = 12;
    // The standard icon of the sub-menu arrow ("right").
    static constexpr int32_t kArrowIcon = 1;

    explicit MMenuChain(MListBoxBase* control) : fControl(control) {}
    virtual ~MMenuChain();
    MMenuChain(const MMenuChain&) = delete;
    MMenuChain& operator=(const MMenuChain&) = delete;

    MListBoxBase* GetMenuControl() const { return fControl; }
    // Valid after the chain has closed; kept in the root menu.
    MMenuItem* GetChosenItem() const { return fChosenItem; }
    int64_t GetChosenId() const { return fChosenId; }
    bool HasSubMenus() const { return fHasSubMenus; }
    MMenuChain* GetOpenSubMenu() const { return fOpenSubMenu; }
    MMenuChain* GetParentMenu() const { return fParentMenu; }
    MControl* GetNotifyTarget() const { return fNotifyTarget; }
    int32_t GetSubMenuArrowGap() const { return fArrowGap; }
    void SetSubMenuArrowGap(int32_t gap) { fArrowGap = gap; }
    // Owners may switch it on before showing: every row as tall as its
    // content, in one column.
    bool HasVariableItemHeights() const { return fVariableHeights; }
    void SetVariableItemHeights(bool on) { fVariableHeights = on; }

    // The root of the chain (follows the parent menus to the end).
    MMenuChain* GetRoot();
    // The menus of this chain below and above this one.
    bool IsBelow(const MControl* window) const;
    bool IsAbove(const MControl* window) const;

    // The common step before showing: the owner's style, the size pass, the
    // window at the mouse inside the screen, no choice and no links.
    void PrepareToShow(MControl* owner);
    // Shows the menu without a modal loop at a screen point, for a menu bar:
    // the style source's style, the size pass, placed inside the screen,
    // no choice, no parent, shown, brought to the front and painted.
    void ShowAtPoint(MVector2DT<int> point, MControl* styleSource, MControl* notifyTarget);

    // Executes the current row: opens its sub-menu, or chooses it when it is
    // enabled (the root's chosen item and id, its OnChosen posted, the root
    // closed with 1).
    void ExecuteSelectedItem();
    // Opens the sub-menu of a row (none for an invalid or disabled row,
    // which closes the open one).
    void OpenItemSubMenu(int32_t index);
    void OpenSubMenu(MMenuChain* subMenu, int32_t index);
    // Closes every open sub-menu below this menu, unlinking them.
    void CloseSubMenus();
    // Closes the sub-menus, then tells the notify target (message 21) or
    // closes the window with the result.
    void CloseMenu(int32_t result);

protected:
    // What the list box of the item class gives the chain.
    virtual int32_t GetMenuItemCount() = 0;
    virtual MMenuItem* GetMenuItem(int32_t index) = 0;
    virtual int32_t GetMenuCurrentIndex() = 0;
    virtual MRectT<int> GetMenuItemRect(int32_t index) = 0;
    virtual int32_t GetMenuColumnCount() = 0;
    virtual void SetMenuColumnCount(int32_t count) = 0;

    // The switches every menu sets in its constructor.
    void InitMenuWindow();
    // Raises width and height to what the rows need (columns fitted to the
    // screen's work area).
    void ComputeMenuSize(int32_t& width, int32_t& height);
    // The menu keys and the deactivation rule; 1 when consumed.
    int32_t HandleMenuMessage(MGUIMessage& message);
    // Left-button release: executes the current row.
    void AfterSelectByMessage(const MGUIMessage& message);
    // The arrow column of a row; the rectangle left for its content.
    MRectT<int> DrawSubMenuArrow(MDrawer* drawer, const MRectT<int>& rect, int32_t index);
    int32_t MenuHitTest(MVector2DT<int> point);
    // The handler of OnSelectionChange: opens the hovered row's sub-menu.
    void OnMenuSelectionChanged();
    // After LoadState: no row keeps a check or a selected mark.
    void ClearItemMarks();

private:
    MMenuChain* SubMenuOf(int32_t index);
    void OnDeactivated(MGUIMessage& message);
    MControl* Window() const;

    MListBoxBase* fControl;
    MMenuItem* fChosenItem = nullptr;
    int64_t fChosenId = -1;
    bool fHasSubMenus = false;
    bool fVariableHeights = false;
    MMenuChain* fOpenSubMenu = nullptr;
    MMenuChain* fParentMenu = nullptr;
    MControl* fNotifyTarget = nullptr;
    int32_t fArrowGap = kDefaultArrowGap;
};

// The pop-up menu over an owning item list.
template <class TList>
class MMenuT : public MListBoxT<TList>, public MMenuChain {
public:
    using Item = typename MListBoxT<TList>::Item;

    // A top-level window of its own (not shown yet) under an owner control
    // or none.
    MMenuT(MControl* owner, const MString& id);
    ~MMenuT() override;

    Item* GetChosenMenuItem() const { return static_cast<Item*>(GetChosenItem()); }

    // Prepared, then run modally: 1 when an item was chosen (chosen id not
    // -1), else 2.
    int32_t ShowModal(MControl* owner) override;
    void ShowModalNonBlocking(MControl* owner) override;

    void GetMinimalContentSize(int32_t& width, int32_t& height) override;
    int32_t OnMessage(MGUIMessage& message) override;
    int32_t HitTest(MVector2DT<int> point, MCursor*& custom) override;
    void DrawItemContent(MDrawer* drawer, const MContent& content, const MRectT<int>& rect, uint8_t drawState,
                         int32_t index) override;
    void SelectByMessage(const MGUIMessage& message, int32_t index) override;
    // Only the control's own state: a menu keeps no selection or checks.
    bool SaveState(MXMLItem& item) override;
    void LoadState(MXMLItem& item) override;

protected:
    int32_t GetMenuItemCount() override { return this->GetItemCount(); }
    MMenuItem* GetMenuItem(int32_t index) override;
    int32_t GetMenuCurrentIndex() override { return this->GetCurrentIndex(); }
    MRectT<int> GetMenuItemRect(int32_t index) override { return this->GetItemRect(index); }
    int32_t GetMenuColumnCount() override { return this->GetColumnCount(); }
    void SetMenuColumnCount(int32_t count) override { this->SetColumnCount(count); }

private:
    void OnSelectionChanged(MOnNotifyParams* params);
};

class MMenu : public MMenuT<MList<MMenuItem, MItemType::Owned>> {
public:
    MMenu(MControl* owner, const MString& id) : MMenuT(owner, id) {}

    // The list-box attributes, then one item per "item" child: caption
    // "text", standard icon "icon" (none when absent), id "id" (0 when
    // absent); an item with "item" children gets an owned sub-menu of them.
    void LoadFromXml(const MXMLItem& element) override;
    // Appends a disabled rule ("<hline>"); nothing in a menu without items.
    void AddSeparator();
};
