#pragma once
// The one list-box implementation: a template over an owning item list
// (MList<TItem, MItemType::Owned>), instantiated once per item class. It
// keeps the items, the current and anchor indices, single or multiple
// selection, check boxes, movable items, fixed-height grids or newspaper
// columns of variable heights, scrolling, painting, keys, wheel, drags and
// the saved state.
//
// An item class gives the template (see gui/lists/MListItems.h):
//   uint8_t& ItemFlags();           the flags byte
//   GetItemContent() const;         what is measured and drawn (MContent)
//   MString GetItemId() const;      what the saved state records
// and may add
//   int32_t MeasureItemHeight(MListBoxBase&, MDrawer&, int32_t width) const;
// when it reports its own height (menu items), and
//   int32_t GetOutsideCheck() const; void SetOutsideCheck(int32_t state);
// when its check state lives elsewhere (controller assignments): then the
// list saves and loads no item state.
//
// The member bodies live in gui/lists/MListBoxTImpl.h; the instances are
// made explicitly in the .cpp of their item class.

#include <cstdint>

#include "core/MGeometry.h"
#include "core/MList.h"
#include "gui/lists/MListBoxBase.h"

class MDrawer;

template <class TList>
struct MListItemTypeOf;
template <class T, MItemType::Enum Kind>
struct MListItemTypeOf<MList<T, Kind>> {
    using Type = T;
};

inline constexpr int32_t kMaximumListColumns = 4096;

template <class TList>
class MListBoxT : public MListBoxBase {
public:
    using Item = typename MListItemTypeOf<TList>::Type;
    using ItemEvent = MEvent<MOnItemParams<Item*>, MHandlerNoAdditionals>;
    using MoveEvent = MEvent<MOnItemParams<MVector2DT<int>>, MHandlerNoAdditionals>;

    MListBoxT(MControl* parent, const MString& id);
    ~MListBoxT() override;

    // --- Overrides of the control ---------------------------------------------------

    // The base's attributes, then "multiselect", "selectonmove",
    // "itemmovable", "columncount", "columnwidth", "computecolumncount"
    // (through MListBoxAttributes, with the description limits) and
    // "selected".
    void LoadFromXml(const MXMLItem& element) override;
    void GetMinimalContentSize(int32_t& width, int32_t& height) override;
    int32_t GetResizeMode() override { return 3; }
    void UpdatePlacement() override;
    void Paint(MDrawer* drawer) override;
    // Columns, the page and the scroll bar, a sound selection, a repaint.
    void Actualise() override;
    void GenerateDoc(MXMLItem* item) override;
    int32_t OnMessage(MGUIMessage& message) override;
    void OnDragFinished(MControl* target, MVector2DT<int> point, bool accepted) override;
    int32_t HitTest(MVector2DT<int> point, MCursor*& custom) override;
    bool SaveState(MXMLItem& item) override;
    void LoadState(MXMLItem& item) override;

    // --- The list box's own virtual operations ----------------------------------------

    // The item under a point of the control (-1 without items).
    virtual int32_t GetItemIndexAt(int32_t x, int32_t y);
    // The item's rectangle on the page; (0, 0, -1, -1) off the page.
    virtual MRectT<int> GetItemRect(int32_t index);
    virtual void DrawItemContent(MDrawer* drawer, const MContent& content, const MRectT<int>& rect,
                                 uint8_t drawState, int32_t index);
    virtual void DrawItem(MDrawer* drawer, const MRectT<int>& rect, int32_t index);
    // The selection a user action asks for: every click, wheel step and
    // navigation key selects through it.
    virtual void SelectByMessage(const MGUIMessage& message, int32_t index);

    // --- Items ----------------------------------------------------------------------

    bool IsValidIndex(int32_t index);
    // No range check: callers test IsValidIndex first.
    Item* GetItem(int32_t index);
    int32_t GetItemCount();
    // The item list, null before the first AddItem.
    TList* GetItemList() const { return fItems; }
    // Appends an owned item (deleted when the list cannot grow), then Actualise.
    void AddItem(Item* item);
    // Deletes the item when it is in the list, then Actualise.
    void RemoveItem(Item* item);
    // Deletes the item at a valid index (nothing otherwise), then
    // Actualise. Queued check calls naming the item are dropped.
    void RemoveItemAt(int32_t index);
    // Deletes every item (the list stays), then Actualise.
    void ClearItems();
    // The first item whose id equals id regardless of case; -1 for an empty id.
    int32_t FindItemById(const MString& id);
    // Moves the item at from to to (both clamped), as a user drag would not:
    // no event; then a repaint.
    void MoveItem(int32_t from, int32_t to);

    // --- Selection and checks ---------------------------------------------------------

    void SetSelected(int32_t index, bool notify);
    int32_t GetCurrentIndex() const { return fCurrent; }
    int32_t GetAnchorIndex() const { return fAnchor; }
    void SelectAll(bool select, bool notify);
    void SetItemSelected(int32_t index, bool select, bool notify);
    int32_t GetFirstSelectedIndex();
    void ClearItemStates();
    void SetItemCheck(int32_t index, int32_t state, bool notify);
    void ToggleItemCheck(int32_t index, bool notify);
    void SetCheckOfSelectedItems(int32_t state, bool notify);
    void InvalidateItem(int32_t index);

    // --- Options ----------------------------------------------------------------------

    bool IsMultiSelect() const { return HasListFlag(MListFlag::MultiSelect); }
    void SetMultiSelect(bool on) { SetListFlag(MListFlag::MultiSelect, on); }
    void SetSelectOnMove(bool on) { SetListFlag(MListFlag::SelectOnMove, on); }
    void SetItemMovable(bool on) { SetListFlag(MListFlag::ItemMovable, on); }
    void SetEnabledItemsOnly(bool on) { SetListFlag(MListFlag::EnabledItemsOnly, on); }
    void SetDragSource(bool on) { SetListFlag(MListFlag::DragSource, on); }
    // Stored under the write lock; Actualise when it changed and the window is up.
    void SetComputeColumnCount(bool on);
    // Clamped to 1..kMaximumListColumns.
    void SetColumnCount(int32_t count);
    int32_t GetColumnCount() const { return fColumnCount; }
    // At least 1; no relayout.
    void SetColumnWidth(int32_t width);
    int32_t GetColumnWidth() const { return fColumnWidth; }

    // --- Page and geometry ---------------------------------------------------------------

    void SetFirstVisible(int32_t index);
    int32_t GetFirstVisible() const { return fFirstVisible; }
    void EnsureVisible(int32_t index);
    void EnsureItemVisible(int32_t index) { EnsureVisible(index); }
    void UpdateRowLayout();
    int32_t GetPageCount() const { return fPageCount; }
    int32_t GetFullPageCount() const { return fFullPageCount; }
    int32_t GetVisibleRows() const { return fVisibleRows; }
    MRectT<int> GetItemCheckBoxRect(int32_t index);
    int32_t GetItemContentHeight(int32_t index);
    // Ends an item drag: posts OnItemMoved when something moved.
    void FinishItemMove();

    ItemEvent OnItemCheck;
    MoveEvent OnItemMoving, OnItemMoved;

protected:
    // The item's flags byte and content, as the item class gives them.
    static uint8_t& FlagsOf(Item* item) { return item->ItemFlags(); }
    static constexpr bool kChecksLiveOutside = requires(Item& item) { item.GetOutsideCheck(); };
    // The check state 0 .. 3, from the flags or from outside.
    static int32_t CheckOf(Item* item);
    static void SetCheckOf(Item* item, int32_t state);
    // The pixel height of one item's content for an available width.
    int32_t MeasureItem(Item* item, MDrawer& drawer, int32_t width);
    // Drops queued check calls that name the item before it is deleted.
    void ForgetItem(Item* item);
    void OnScrollBarChanged(MOnNotifyParams* params);

    TList* fItems = nullptr;
    int32_t fColumnCount = 1;
    int32_t fColumnWidth = 10;
    int32_t fCurrent = 0;
    int32_t fAnchor = 0;
    int32_t fFirstVisible = 0;
    // 0 until the first row layout: EnsureVisible reads it as not computed.
    int32_t fPageCount = 0;
    int32_t fFullPageCount = 0;
    int32_t fVisibleRows = 1;
    bool fButtonDown = false;
    int32_t fDragOrigin = -1;
    int32_t fDragPosition = -1;

private:
    struct ColumnWalk;
    int32_t ClientWidth() const;
    int32_t ClientHeight() const;
    // The variable-height layout from a first item: the counts and the
    // bottom of the last item placed; true when the walk reached the end of
    // the list.
    bool WalkColumns(ColumnWalk& walk, int32_t first, int32_t& pageCount, int32_t& fullPageCount,
                     int32_t& bottom);
    // True when the message was handled.
    bool HandleMouse(MGUIMessage& message, MVector2DT<int> point);
    void DragItemsTo(int32_t target);
    int32_t HandleKey(MGUIMessage& message);
    int32_t HandleReturn(MGUIMessage& message);
    // The item a Left or Right key goes to with several columns.
    int32_t SideTarget(bool right);
    // Gives the scroll bar the range 0 .. maximum and the page, and takes the
    // first visible item back as the bar clamped it.
    void SetScrollRange(int32_t maximum, int32_t page);
};

// The list-box template over an item class.
template <class TItem>
using MListBoxOf = MListBoxT<MList<TItem, MItemType::Owned>>;
