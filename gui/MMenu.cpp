/*
 * Implements menu items and the menu control that lays them out as a grid filled column by column.
 * It highlights items from the mouse and the arrow keys, and it chooses an item on left-button
 * release, Return or Space, then closes with Ok. The cell sizes are cached in fCells.
 * ItemsChanged, SetColumnCount and Forget mark the cache stale, and GetItemRect or
 * GetMinimalContentSize measure it again. A menu without a parent becomes its own popup window.
 * MMenu owns its items and fires the chosen item's OnNotify.
 */
#include "gui/MMenu.h"

#include <algorithm>

#include "core/MSynchronizationObject.h"
#include "graphics/MDrawer.h"
#include "gui/MContentDrawing.h"
#include "gui/MGUIMessage.h"
#include "gui/MStyle.h"
#include "gui/MWindowSystem.h"
#include "gui/controls/MControlContent.h"
#include "values/MGUIEnumerations.h"

namespace {

constexpr int32_t kMenuItemPaddingX = 6;
constexpr int32_t kMenuItemPaddingY = 2;
constexpr int32_t kMenuHighlightColor = 4; // MStdColor "blue"
constexpr uint8_t kMenuDisabledOpacity = 110;

}  // namespace

// --- MMenuItem ----------------------------------------------------------------------

MMenuItem::MMenuItem(const MString& text, int32_t icon, int32_t itemId) : id(itemId), content(text, icon) {}

MMenuItem::~MMenuItem()
{
    // Only a submenu handed over as owned is deleted with its item.
    if (fSubmenuOwned)
        delete fSubmenu;
}

void MMenuItem::SetSubmenu(MMenuBase* menu, bool owned)
{
    // An owned submenu is deleted when another one replaces it. Setting the same menu again keeps
    // it alive.
    if (fSubmenuOwned && fSubmenu != menu)
        delete fSubmenu;
    fSubmenu = menu;
    // The ownership flag is recomputed on every call, so a null submenu never counts as owned.
    fSubmenuOwned = owned && menu;
}

// --- MMenuBase ----------------------------------------------------------------------

MMenuBase::MMenuBase(MControl* parent, const MString& id) : MControl(parent, id)
{
    SetControlType(kMenuControlType);
    SetFlag(MControlFlag::AcceptsInput);
    // A menu with a parent stays a child control; only a parentless menu is set up as a window.
    if (parent)
        return;
    InitAsWindow(nullptr, "", 1, {0, 0}, {1, 1}, false);
    // A popup: neither moved nor resized by the mouse, gone when another
    // window takes the activation.
    SetFlag(MControlFlag::Movable, false);
    SetFlag(MControlFlag::ResizableHorizontally, false);
    SetFlag(MControlFlag::ResizableVertically, false);
    SetFlag(MControlFlag::AutoSaveState, false);
    SetFlag(MControlFlag::CloseWhenDeactivated);
    SetFlag(MControlFlag::CloseOnEscape);
}

void MMenuBase::SetColumnCount(int32_t columns)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    // Counts below 1 become 1, so the divisions by fColumnCount in MeasureCells never divide by
    // zero.
    fColumnCount = std::max(columns, 1);
    fCellsValid = false;
    Invalidate();
}

void MMenuBase::ItemsChanged()
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    fCellsValid = false;
    fFlags.Clear(MControlFlag::MinimalSizesValid);
    Invalidate();
}

void MMenuBase::SetHighlighted(int32_t index)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    // Any index outside the items clears the highlight instead of failing. An unchanged index
    // returns before any repaint.
    if (index < -1 || index >= GetItemCount())
        index = -1;
    if (index == fHighlighted)
        return;
    fHighlighted = index;
    Invalidate();
}

bool MMenuBase::Choose(int32_t index)
{
    {
        // The choice is recorded under the lock, which is released before the notification and the
        // close run.
        MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
        // A miss (-1), an out-of-range index or a disabled item returns false, and the menu stays
        // open.
        if (index < 0 || index >= GetItemCount() || !IsItemEnabled(index))
            return false;
        fChosenIndex = index;
        fChosenId = GetItemId(index);
    }
    OnItemChosen(index);
    Close(MModalValue::Ok);
    return true;
}

void MMenuBase::Forget()
{
    // The caller holds the write lock. This resets the choice and the highlight so that a menu
    // shown again starts blank.
    fChosenIndex = -1;
    fChosenId = -1;
    fHighlighted = -1;
    fCellsValid = false;
}

void MMenuBase::ShowModalNonBlocking(MControl* owner)
{
    {
        MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
        Forget();
    }
    MControl::ShowModalNonBlocking(owner);
    // Below the owner control, as a drop-down sits under its field.
    MControl* anchor = owner == KeepOwner() ? nullptr : owner;
    MWindowSystem* system = GetWindowSystem();
    if (anchor && anchor->GetWindow() && anchor->GetWindow()->IsWindow() && system) {
        const MRectT<int> frame = system->GetFrame(anchor->GetWindow());
        const MVector2DT<int> origin = anchor->GetOrigin();
        // For example, a window frame at (100, 50), a control origin of (20, 30) and a control
        // height of 22 put the menu's top-left corner at (120, 102).
        MoveInsideScreen({frame.x1 + origin.x, frame.y1 + origin.y + anchor->GetCurrentSize().y});
    }
}

MMenuBase::Cells MMenuBase::MeasureCells()
{
    Cells cells;
    const int32_t count = GetItemCount();
    int32_t widest = 0, highest = 0;
    if (GetStyle()) {
        MMeasuringDrawer measure(this);
        for (int32_t i = 0; i < count; ++i) {
            int32_t w = 0, h = 0;
            GetContentExtent(GetItemContent(i), *measure, w, h);
            widest = std::max(widest, w);
            highest = std::max(highest, h);
        }
    }
    // Rows are the count divided by the columns, rounded up, so 7 items in 2 columns make 4 rows.
    // Without a style, each cell is only its padding, 12 by 4.
    cells.rows = (count + fColumnCount - 1) / fColumnCount;
    cells.columnWidth = widest + 2 * kMenuItemPaddingX;
    cells.rowHeight = highest + 2 * kMenuItemPaddingY;
    return cells;
}

void MMenuBase::GetMinimalContentSize(int32_t& width, int32_t& height)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    fCells = MeasureCells();
    fCellsValid = true;
    // Columns are recomputed from the rows, so only used columns take width. For example, 3 items
    // with 5 columns give 1 row and 3 columns. With no items, the size is 0 by 0.
    const int32_t columns = fCells.rows > 0 ? (GetItemCount() + fCells.rows - 1) / fCells.rows : 0;
    width = columns * fCells.columnWidth;
    height = fCells.rows * fCells.rowHeight;
}

MRectT<int> MMenuBase::GetItemRect(int32_t index)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    if (!fCellsValid) {
        fCells = MeasureCells();
        fCellsValid = true;
    }
    if (index < 0 || index >= GetItemCount() || fCells.rows <= 0)
        return {0, 0, -1, -1};
    const MRectT<int>& client = GetClientRect();
    // Items go down a column first. With 4 rows, index 5 sits in column 1, row 1.
    const int32_t x = client.x1 + (index / fCells.rows) * fCells.columnWidth;
    const int32_t y = client.y1 + (index % fCells.rows) * fCells.rowHeight;
    return {x, y, x + fCells.columnWidth - 1, y + fCells.rowHeight - 1};
}

int32_t MMenuBase::GetItemAt(MVector2DT<int> point)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    for (int32_t i = 0; i < GetItemCount(); ++i) {
        const MRectT<int> rect = GetItemRect(i);
        if (point.x >= rect.x1 && point.x <= rect.x2 && point.y >= rect.y1 && point.y <= rect.y2)
            return i;
    }
    return -1;
}

void MMenuBase::Paint(MDrawer* drawer)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    for (int32_t i = 0; i < GetItemCount(); ++i) {
        const MRectT<int> rect = GetItemRect(i);
        if (i == fHighlighted)
            drawer->FillRectangle(rect, drawer->GetColor(kMenuHighlightColor), MColorOp::Alphablend);
        const MRectT<int> inner{rect.x1 + kMenuItemPaddingX, rect.y1 + kMenuItemPaddingY,
                                rect.x2 - kMenuItemPaddingX, rect.y2 - kMenuItemPaddingY};
        if (IsItemEnabled(i)) {
            DrawContent(GetItemContent(i), *drawer, inner);
        } else {
            // A disabled item is drawn from a copy with both opacities lowered; the item's own
            // content is left unchanged.
            MContent greyed = GetItemContent(i);
            greyed.Edit().textOpacity = kMenuDisabledOpacity;
            greyed.Edit().pictureOpacity = kMenuDisabledOpacity;
            DrawContent(greyed, *drawer, inner);
        }
    }
}

// The next enabled entry a number of rows or columns away, wrapping round.
void MMenuBase::MoveHighlight(int32_t rowStep, int32_t columnStep)
{
    const int32_t count = GetItemCount();
    if (count == 0)
        return;
    if (!fCellsValid)
        GetItemRect(0);
    // A column step moves by a whole column of rows. With 4 rows, Right is +4 and Left is -4.
    const int32_t step = rowStep + columnStep * std::max(fCells.rows, 1);
    const int32_t direction = step < 0 ? -1 : 1;
    int32_t index = fHighlighted;
    if (index < 0)
        index = direction > 0 ? -1 : count;
    for (int32_t tries = 0; tries < count; ++tries) {
        // Only the first try takes the full step. Later tries move one item at a time in the same
        // direction. If no item is enabled, the highlight stays as it was.
        index += tries == 0 ? step : direction;
        // The double modulo keeps negative indexes in range. For example, -1 with 7 items becomes
        // 6.
        index = ((index % count) + count) % count;
        if (IsItemEnabled(index)) {
            SetHighlighted(index);
            return;
        }
    }
}

int32_t MMenuBase::OnMessage(MGUIMessage& message)
{
    const MVector2DT<int> point{message.x, message.y};
    switch (message.kind) {
    case kMsgMouseMove: {
        const int32_t index = GetItemAt(point);
        // Hovering a disabled item or empty space clears the highlight.
        SetHighlighted(index >= 0 && IsItemEnabled(index) ? index : -1);
        return 1;
    }
    case kMsgLeftDown:
        // The press is only consumed; the choice is made on release, so releasing outside every
        // item chooses nothing.
        return 1;
    case kMsgLeftUp:
        Choose(GetItemAt(point));
        return 1;
    case kMsgKeyDown:
        switch (message.key) {
        case kKeyUp:
            MoveHighlight(-1, 0);
            return 1;
        case kKeyDown:
            MoveHighlight(1, 0);
            return 1;
        case kKeyLeft:
            MoveHighlight(0, -1);
            return 1;
        case kKeyRight:
            MoveHighlight(0, 1);
            return 1;
        case kKeyReturn:
        case kKeySpace:
            Choose(fHighlighted);
            return 1;
        default:
            break;
        }
        // Other keys and messages go on to MControl::OnMessage.
        break;
    default:
        break;
    }
    return MControl::OnMessage(message);
}

// --- MMenu ----------------------------------------------------------------------------

MMenuItem* MMenu::AddItem(MMenuItem* item)
{
    // The unique_ptr owns the item before the lock is taken, so the item is freed if anything
    // before Add throws.
    std::unique_ptr<MMenuItem> owned(item);
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    fItems.Add(std::move(owned));
    ItemsChanged();
    // The returned pointer stays owned by fItems.
    return item;
}

void MMenu::OnItemChosen(int32_t index)
{
    // The index is in range because Choose checked it before calling.
    MMenuItem* item = fItems[index];
    item->OnNotify.Fire(MOnNotifyParams(nullptr, item));
}
