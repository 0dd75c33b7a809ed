// The menu chain (placement, sub-menus, keys, closing, size) and MMenu's
// definition reader.

#include "gui/lists/MMenu.h"

#include <algorithm>
#include <memory>

#include "core/MSynchronizationObject.h"
#include "graphics/MAlphaMask.h"
#include "graphics/MDrawer.h"
#include "gui/MContentDrawing.h"
#include "gui/MDrawPictureFitted.h"
#include "gui/MGUIMessage.h"
#include "gui/MSTMLContent.h"
#include "gui/MWindowSystem.h"
#include "gui/MXmlAttributes.h"
#include "gui/controls/MControlContent.h"
#include "gui/controls/MScrollBar.h"
#include "io/MXMLItem.h"
#include "values/MGUIEnumerations.h"

namespace {

constexpr int32_t kMenuControlType = 20;
constexpr int32_t kMenuHelpFlags = 1;
constexpr int32_t kMenuShapeColor = 1; // MStdColor "shape"
constexpr int32_t kMenuLinkCursor = 4; // MStdCursor "link"
constexpr int32_t kMenuNoCursor = 5;   // MStdCursor "no"
// The 4 pixels a column adds to its widest row.
constexpr int32_t kMenuColumnPadding = 4;

// The element name is compared without regard to case, so "Item" and "ITEM" also count.
bool IsMenuItemElement(const MXMLItem& element) { return MString::CompareNoCase(element.name, "item") == 0; }

// Only direct children are checked. One "item" child is enough to give the element's menu item a
// sub-menu.
bool HasMenuItemElements(const MXMLItem& element)
{
    for (const MXMLItem* child : element.GetSubItems())
        if (IsMenuItemElement(*child))
            return true;
    return false;
}

// The width of the standard arrow icon as the drawer gives it.
int32_t MenuArrowIconWidth(MDrawer& drawer)
{
    // A drawer without the arrow icon gives 0, so the arrow column is then only the gap.
    const MAlphaMask* icon = drawer.GetIcon(MMenuChain::kArrowIcon);
    return icon ? icon->GetWidth() : 0;
}

}  // namespace

// --- The chain ----------------------------------------------------------------------

MMenuChain::~MMenuChain() = default;

MControl* MMenuChain::Window() const { return fControl->GetWindow(); }

// Follows the parent links to the end. A menu with no parent is its own root.
MMenuChain* MMenuChain::GetRoot()
{
    MMenuChain* root = this;
    while (root->fParentMenu)
        root = root->fParentMenu;
    return root;
}

// Starts at this menu's open sub-menu, so this menu is never counted as below itself.
bool MMenuChain::IsBelow(const MControl* window) const
{
    for (const MMenuChain* menu = fOpenSubMenu; menu; menu = menu->fOpenSubMenu)
        if (menu->fControl == window)
            return true;
    return false;
}

// Starts at the parent, so this menu is never counted as above itself.
bool MMenuChain::IsAbove(const MControl* window) const
{
    for (const MMenuChain* menu = fParentMenu; menu; menu = menu->fParentMenu)
        if (menu->fControl == window)
            return true;
    return false;
}

void MMenuChain::InitMenuWindow()
{
    MListBoxBase* control = fControl;
    control->SetListFlag(MListFlag::SelectOnMove, true);
    control->SetListFlag(MListFlag::EnabledItemsOnly, true);
    // ComputeMenuSize sets the column count itself, so the list box's own column computation is
    // switched off.
    control->SetListFlag(MListFlag::ComputeColumnCount, false);
    // Rows are fitted into screen-sized columns instead of scrolled, so the scroll bar is hidden.
    if (MScrollBar* bar = control->GetScrollBar())
        bar->SetVisible(false);
    control->SetFlag(MControlFlag::AutoDetectMinimalSize, false);
    control->SetFlag(MControlFlag::MoveToScreenCenter, false);
    control->SetFlag(MControlFlag::AutoSaveState, false);
    control->SetFlag(MControlFlag::Movable, false);
    control->SetFlag(MControlFlag::ResizableHorizontally, false);
    control->SetFlag(MControlFlag::ResizableVertically, false);
    // The menu answers Escape itself: the whole chain closes.
    control->SetFlag(MControlFlag::CloseOnEscape, false);
    // The pop-up switch: a click outside or a loss of activation closes it with 2.
    control->SetFlag(MControlFlag::CloseWhenDeactivated);
    control->SetFlag(MControlFlag::AcceptsInput);
    control->SetHelpFlags(kMenuHelpFlags);
    control->SetControlType(kMenuControlType);
    control->SetCaptionType(0);
    control->ApplyStyleDefaults();
}

void MMenuChain::PrepareToShow(MControl* owner)
{
    MControl* window = fControl;
    // A null owner and the KeepOwner marker both leave the window's current style as it is.
    if (owner && owner != MControl::KeepOwner())
        window->InheritStyle(owner);
    window->PrepareWindowForDisplay();
    MVector2DT<int> mouse;
    if (MWindowSystem* system = window->GetWindowSystem())
        system->GetMousePosition(mouse);
    // The window is asked to sit at the mouse position and is moved as needed to stay within the
    // screen.
    window->MoveInsideScreen(mouse);
    // Clearing every link makes the menu a root without a notify target. Its CloseMenu then closes
    // the window with the result instead of sending a message.
    fChosenItem = nullptr;
    fChosenId = -1;
    fOpenSubMenu = nullptr;
    fParentMenu = nullptr;
    fNotifyTarget = nullptr;
}

void MMenuChain::ShowAtPoint(MVector2DT<int> point, MControl* styleSource, MControl* notifyTarget)
{
    MControl* window = fControl;
    if (styleSource)
        window->InheritStyle(styleSource);
    window->PrepareWindowForDisplay();
    window->MoveInsideScreen(point);
    fChosenItem = nullptr;
    fChosenId = -1;
    fParentMenu = nullptr;
    // With a notify target set, CloseMenu later sends kMsgMenuClosed to that target instead of
    // closing the window.
    fNotifyTarget = notifyTarget;
    // No modal loop shows this window, so it is shown, raised and painted here directly.
    window->Show();
    window->BringToFront();
    window->PaintNow();
}

MMenuChain* MMenuChain::SubMenuOf(int32_t index)
{
    // An index of -1 (no current row), an index out of range, a missing item and a disabled item
    // all give null. OpenSubMenu treats null as a request to close what is open.
    if (index < 0 || index >= GetMenuItemCount())
        return nullptr;
    MMenuItem* item = GetMenuItem(index);
    if (!item || !item->IsEnabled())
        return nullptr;
    return item->GetSubMenu();
}

void MMenuChain::ExecuteSelectedItem()
{
    MSynchronizationGuard guard(fControl->GetLock(), MERWLock::kRead);
    const int32_t index = GetMenuCurrentIndex();
    if (index < 0 || index >= GetMenuItemCount())
        return;
    MMenuItem* item = GetMenuItem(index);
    if (!item)
        return;
    // A row with a sub-menu never becomes the choice; Return or a click opens its sub-menu. If
    // that row is disabled, SubMenuOf gives null and only the open sub-menu is closed.
    if (item->GetSubMenu()) {
        OpenItemSubMenu(index);
        return;
    }
    if (!item->IsEnabled())
        return;
    // The choice is stored in the root, where the owner reads it after the chain has closed.
    // OnChosen is posted to the global event processor rather than called here.
    MMenuChain* root = GetRoot();
    root->fChosenItem = item;
    item->OnChosen.Post(MGetGlobalEventProcessor(), MOnNotifyParams(nullptr, item));
    root->fChosenId = item->id;
    // Closing from the root takes every open sub-menu with it, whichever menu of the chain the row
    // was in.
    root->CloseMenu(MModalValue::Ok);
}

void MMenuChain::OpenItemSubMenu(int32_t index)
{
    MSynchronizationGuard guard(fControl->GetLock(), MERWLock::kRead);
    OpenSubMenu(SubMenuOf(index), index);
}

void MMenuChain::OpenSubMenu(MMenuChain* subMenu, int32_t index)
{
    MSynchronizationGuard guard(fControl->GetLock(), MERWLock::kRead);
    // Asking again for the sub-menu that is already open does nothing, so it stays as it is. A
    // null request with nothing open also stops here.
    if (subMenu == fOpenSubMenu)
        return;
    // Any other open sub-menu is closed first, together with everything below it, before the new
    // one is linked.
    CloseSubMenus();
    fOpenSubMenu = subMenu;
    if (!subMenu)
        return;
    MControl* window = fControl;
    MControl* subWindow = subMenu->fControl;
    subWindow->InheritStyle(window);
    subWindow->PrepareWindowForDisplay();
    const MVector2DT<int> position = window->GetPosition();
    const MRectT<int> row = GetMenuItemRect(index);
    // The sub-menu is placed right of this window, with its top at the row's top. Example: window
    // at (100, 200), 150 wide, row top 40 gives a request of (250, 240), which MoveInsideScreen
    // may still shift.
    subWindow->MoveInsideScreen({position.x + window->GetCurrentSize().x, position.y + row.y1});
    subMenu->fChosenItem = nullptr;
    subMenu->fOpenSubMenu = nullptr;
    // This parent link is what GetRoot and IsAbove follow from the sub-menu.
    subMenu->fParentMenu = this;
    subWindow->Show();
    // The keys stay with this menu until Right moves them to the sub-menu.
    window->BringToFront();
}

void MMenuChain::CloseSubMenus()
{
    // This menu's own link is cleared first. Then each open menu below it is closed, its child is
    // read, and both of its links are cut, so none of them still reaches this chain.
    MMenuChain* menu = fOpenSubMenu;
    fOpenSubMenu = nullptr;
    while (menu) {
        menu->fControl->CloseWindow();
        MMenuChain* next = menu->fOpenSubMenu;
        menu->fOpenSubMenu = nullptr;
        menu->fParentMenu = nullptr;
        menu = next;
    }
}

void MMenuChain::CloseMenu(int32_t result)
{
    CloseSubMenus();
    // A bar's menu leaves its window to the target, which gets this window and the result.
    // Otherwise the window closes with the result as its modal value.
    if (fNotifyTarget) {
        MGUIMessage closed;
        closed.kind = kMsgMenuClosed;
        closed.pointer = fControl;
        closed.parameter = result;
        fNotifyTarget->SendMessage(closed);
        return;
    }
    fControl->Close(result);
}

// If activation moves to another menu of the same chain, as when a sub-menu appears or is clicked,
// the chain stays open. Any other window, or none, cancels the whole chain from its root.
void MMenuChain::OnDeactivated(MGUIMessage& message)
{
    MSynchronizationGuard guard(fControl->GetLock(), MERWLock::kRead);
    MMenuChain* root = GetRoot();
    // The bar closes its own menus.
    if (root->fNotifyTarget)
        return;
    // The message carries the window that became active. Null counts as outside the chain.
    const auto* active = static_cast<const MControl*>(message.pointer);
    if (active && (IsBelow(active) || IsAbove(active)))
        return;
    fChosenId = -1;
    root->CloseMenu(MModalValue::Cancel);
}

int32_t MMenuChain::HandleMenuMessage(MGUIMessage& message)
{
    MListBoxBase* control = fControl;
    if (message.kind == kMsgHidden) {
        // A menu that goes takes its open sub-menus with it.
        if (control->IsWindow())
            CloseSubMenus();
        return 0;
    }
    // Only a loss of activation counts, and only while no modal result is set yet and the pop-up
    // switch is still on. Otherwise 0 leaves the message to the caller.
    if (message.kind == kMsgActivation && !message.active) {
        if (control->GetModalResult() != MModalValue::None ||
            !control->HasFlag(MControlFlag::CloseWhenDeactivated))
            return 0;
        OnDeactivated(message);
        return 1;
    }
    // The releases of the keys that are handled on key-down are reported as consumed too.
    if (message.kind == kMsgKeyUp) {
        switch (message.key) {
        case kKeyReturn:
        case kKeyEscape:
        case kKeyLeft:
        case kKeyRight:
        case kKeySpace:
            return 1;
        default:
            return 0;
        }
    }
    if (message.kind != kMsgKeyDown)
        return 0;
    switch (message.key) {
    case kKeyReturn:
    case kKeySpace:
        ExecuteSelectedItem();
        return 1;
    // Escape cancels the whole chain from the root, not just this menu.
    case kKeyEscape:
        fChosenId = -1;
        GetRoot()->CloseMenu(MModalValue::Cancel);
        return 1;
    // In a sub-menu, Left closes this menu and those below it and raises the parent. In a root
    // menu with a notify target, the key goes to that target (the bar moves to the neighbouring
    // entry).
    case kKeyLeft:
        if (MMenuChain* parent = fParentMenu) {
            parent->fControl->BringToFront();
            // Both links are cut before the window closes, so the parent no longer holds this menu
            // as open and its next OpenSubMenu starts clean.
            parent->fOpenSubMenu = nullptr;
            fParentMenu = nullptr;
            CloseSubMenus();
            control->CloseWindow();
        } else if (fNotifyTarget) {
            MControl::ForwardMessage(control, fNotifyTarget, message);
        }
        return 1;
    case kKeyRight: {
        // Right opens the current row's sub-menu and raises it so it takes the keys. On a row
        // without one, a menu with a notify target passes the key on.
        const int32_t index = GetMenuCurrentIndex();
        MMenuItem* item = index >= 0 && index < GetMenuItemCount() ? GetMenuItem(index) : nullptr;
        if (item && item->GetSubMenu()) {
            OpenItemSubMenu(index);
            if (fOpenSubMenu)
                fOpenSubMenu->fControl->BringToFront();
        } else if (fNotifyTarget) {
            MControl::ForwardMessage(control, fNotifyTarget, message);
        }
        return 1;
    }
    default:
        return 0;
    }
}

void MMenuChain::AfterSelectByMessage(const MGUIMessage& message)
{
    // Only a left-button release chooses. Moving the pointer just moves the selection and opens
    // sub-menus on the way.
    if (message.kind == kMsgLeftUp)
        ExecuteSelectedItem();
}

void MMenuChain::OnMenuSelectionChanged()
{
    MSynchronizationGuard guard(fControl->GetLock(), MERWLock::kRead);
    // Hovering a row opens its sub-menu at once. Moving to a row without one gives OpenSubMenu a
    // null, which closes the open one.
    OpenItemSubMenu(GetMenuCurrentIndex());
}

void MMenuChain::ClearItemMarks()
{
    for (int32_t i = 0; i < GetMenuItemCount(); ++i)
        if (MMenuItem* item = GetMenuItem(i))
            item->flags = static_cast<uint8_t>(item->flags & ~(MMenuItem::kCheckMask | MMenuItem::kSelectedFlag));
}

int32_t MMenuChain::MenuHitTest(MVector2DT<int> point)
{
    MSynchronizationGuard guard(fControl->GetLock(), MERWLock::kRead);
    for (int32_t i = 0; i < GetMenuItemCount(); ++i) {
        const MRectT<int> row = GetMenuItemRect(i);
        // Row rectangles include both of their edges. The first row that contains the point gives
        // the link cursor; gaps and padding give the no cursor.
        if (point.x >= row.x1 && point.x <= row.x2 && point.y >= row.y1 && point.y <= row.y2)
            return kMenuLinkCursor;
    }
    return kMenuNoCursor;
}

MRectT<int> MMenuChain::DrawSubMenuArrow(MDrawer* drawer, const MRectT<int>& rect, int32_t index)
{
    // ComputeMenuSize sets fHasSubMenus. A menu without any sub-menu reserves no arrow column.
    if (!fHasSubMenus)
        return rect;
    const MAlphaMask* arrow = drawer->GetIcon(kArrowIcon);
    // The column is the gap plus the icon width, for example 12 + 16 = 28 pixels from the row's
    // right end. The arrow is fitted into that column over the row's full height.
    const int32_t column = fArrowGap + (arrow ? arrow->GetWidth() : 0);
    MMenuItem* item = index >= 0 && index < GetMenuItemCount() ? GetMenuItem(index) : nullptr;
    if (arrow && item && item->GetSubMenu() && arrow->GetWidth() > 0 && arrow->GetHeight() > 0)
        DrawPictureFitted(*drawer, *arrow, {rect.x2 + 1 - column, rect.y1, rect.x2, rect.y2},
                          {0, 0, arrow->GetWidth() - 1, arrow->GetHeight() - 1}, 0,
                          drawer->GetColor(kMenuShapeColor), false);
    // Every row of such a menu leaves the column, so all texts end together.
    return {rect.x1, rect.y1, rect.x2 - column, rect.y2};
}

// Width and height come in as minimums and are only raised, never lowered.
void MMenuChain::ComputeMenuSize(int32_t& width, int32_t& height)
{
    MListBoxBase* control = fControl;
    const MRectT<int> screen = control->GetScreenArea();
    // Rectangles are inclusive, so a screen from 0 to 1023 is 1024 wide.
    const int32_t screenWidth = screen.x2 + 1 - screen.x1;
    const int32_t screenHeight = screen.y2 + 1 - screen.y1;
    MMeasuringDrawer measuring(control);
    MDrawer& drawer = *measuring;
    const int32_t count = GetMenuItemCount();

    // One item with a sub-menu reserves the arrow column on every row, so the scan stops at the
    // first one.
    fHasSubMenus = false;
    int32_t extra = 0;
    for (int32_t i = 0; i < count; ++i) {
        MMenuItem* item = GetMenuItem(i);
        if (item && item->GetSubMenu()) {
            fHasSubMenus = true;
            extra = fArrowGap + MenuArrowIconWidth(drawer);
            break;
        }
    }
    // The check column is the box size plus its margin on both sides.
    if (control->HasItemChecks())
        extra += control->GetCheckBoxSize() + 2 * control->GetCheckMargin();

    // Starting at extra + 1 keeps the width positive for a menu with no items.
    int32_t widest = extra + 1;
    // With variable heights each row takes its content's height. The heights are summed, the item
    // height is set to 0 and there is one column, with no wrapping or fitting to the screen.
    if (fVariableHeights) {
        int32_t sum = 0;
        for (int32_t i = 0; i < count; ++i) {
            int32_t w = 0, h = 0;
            if (MMenuItem* item = GetMenuItem(i))
                GetContentExtent(item->content, drawer, w, h);
            sum += h;
            widest = std::max(widest, w + extra);
        }
        control->SetItemHeight(0);
        SetMenuColumnCount(1);
        width = std::max(width, widest);
        height = std::max(height, sum);
        return;
    }

    const int32_t itemHeight = control->GetItemHeight();
    int32_t tallest = itemHeight - 2;
    bool wrapped = false;
    for (int32_t i = 0; i < count; ++i) {
        MMenuItem* item = GetMenuItem(i);
        // Each row is measured at the item height minus 2; those 2 pixels are added back in
        // rowHeight.
        const int32_t w = (item ? GetContentWidth(item->content, drawer, itemHeight - 2) : 0) + extra;
        // The first row wider than the screen stops the scan and switches every row to wrapping.
        if (w > screenWidth) {
            wrapped = true;
            break;
        }
        widest = std::max(widest, w);
    }
    if (wrapped) {
        // A row wider than the screen: every row wraps at the screen width,
        // all as tall as the tallest.
        widest = 1;
        tallest = 1;
        for (int32_t i = 0; i < count; ++i) {
            MMenuItem* item = GetMenuItem(i);
            int32_t used = 0;
            const int32_t h = item ? GetContentHeight(item->content, drawer, screenWidth - extra, &used) : 0;
            tallest = std::max(tallest, h);
            widest = std::max(widest, used + extra);
        }
    }
    // Example: item height 20 and a tallest wrapped row of 45 give 47-pixel rows. Without
    // wrapping, tallest is 18 and rows stay at 20.
    const int32_t rowHeight = std::max(itemHeight, tallest + 2);
    control->SetItemHeight(rowHeight);
    control->SetListFlag(MListFlag::AbsoluteItemHeight, true);

    const int32_t columnWidth = widest + kMenuColumnPadding;
    // A row taller than the work area still makes one row per column.
    const int32_t rowsPerScreen = std::max(1, screenHeight / rowHeight);
    // Columns needed = ceil(count / rowsPerScreen). With an 800-pixel work area and 20-pixel rows
    // there are 40 rows per screen, so 100 items need 3 columns. A count already set is kept as a
    // minimum, the screen width caps it, and at least 1 remains.
    int32_t columns = (rowsPerScreen + count - 1) / rowsPerScreen;
    columns = std::max(columns, GetMenuColumnCount());
    columns = std::min(columns, screenWidth / columnWidth);
    columns = std::max(columns, 1);
    // Example: 100 items in 3 columns give 34 rows, so the height is raised to 34 × 20 = 680.
    const int32_t rows = (count + columns - 1) / columns;
    SetMenuColumnCount(columns);
    width = std::max(width, columns * columnWidth);
    height = std::max(height, rows * rowHeight);
}

// --- MMenu ----------------------------------------------------------------------------

void MMenu::LoadFromXml(const MXMLItem& element)
{
    // Each item is a record of the description, each sub-menu a window too.
    const MXmlRecordBudget budget;
    // The base reads the list-box attributes. After that only "item" children become rows, and any
    // other child is skipped.
    MMenuT::LoadFromXml(element);
    for (const MXMLItem* child : element.GetSubItems()) {
        if (!IsMenuItemElement(*child))
            continue;
        const bool hasSubMenu = HasMenuItemElements(*child);
        // A plain row costs one record. A row with a sub-menu also costs kXmlMenuRecords for the
        // sub-menu's window.
        ChargeXmlRecords(hasSubMenu ? 1 + kXmlMenuRecords : 1);
        int32_t icon = -1;
        if (const MAttribute* name = child->FindAttribute("icon"))
            icon = MStdIcon::EnumFromName(name->value);
        // The id is read as a base-10 integer and stays 0 when the attribute is absent.
        int64_t id = 0;
        if (const MAttribute* value = child->FindAttribute("id"))
            id = value->value.ToInteger(10);
        auto item = std::make_unique<MMenuItem>(child->GetAttribute("text", MString()), icon, id);
        if (hasSubMenu) {
            // The sub-menu is read recursively from the same child, whose own "item" children
            // become its rows. It is handed to the item with ownership.
            auto subMenu = std::make_unique<MMenu>(nullptr, MString());
            subMenu->LoadFromXml(*child);
            item->SetSubMenu(subMenu.release(), true);
        }
        // AddItem takes ownership of the item.
        AddItem(item.release());
    }
}

void MMenu::AddSeparator()
{
    // A separator is never added to an empty menu, so this method cannot make a menu start with a
    // rule.
    if (GetItemCount() == 0)
        return;
    auto item = std::make_unique<MMenuItem>();
    SetContentSTML(item->content, "<hline>");
    // The item gets only the checkable flag, which leaves the rule disabled, so
    // ExecuteSelectedItem never chooses it.
    item->flags = MMenuItem::kCheckableFlag;
    AddItem(item.release());
}
