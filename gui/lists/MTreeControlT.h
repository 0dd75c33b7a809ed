#pragma once
// The tree control template: a hierarchy of items shown as rows, one row per
// item reachable through open items, indented by depth, with tree lines,
// open/close marks, an optional root row, optional check boxes, one selected
// item and the base's vertical scroll bar. Its selection, scroll position,
// open and checked items are saved with the window state. The template
// bodies are in MTreeControlTImpl.h, instantiated once per item type.

#include <cstdint>

#include "core/MEvent.h"
#include "core/MGeometry.h"
#include "gui/lists/MListBoxBase.h"
#include "values/MContent.h"

class MCursor;
class MDrawer;
class MXMLItem;

// The item hooks of an instance: the item's identity in saved state, whether
// it shows an open/close mark, loading its children before a walk looks at
// them, opening or closing it (see gui/lists/MTreeControlItem.h).
template <class Item>
struct MTreeItemTraits;

template <class Item>
class MTreeControlT : public MListBoxBase {
public:
    using ItemEvent = MEvent<MOnItemParams<Item*>, MHandlerNoAdditionals>;

    // Geometry of a row, in pixels.
    static constexpr int32_t kLeftMargin = 2;
    static constexpr int32_t kIndent = 14;
    static constexpr int32_t kLineOffset = 5;
    static constexpr int32_t kLineGap = 2;
    static constexpr int32_t kMarkSize = 9;
    static constexpr int32_t kTreeCheckBoxMetric = 11;

    MTreeControlT(MControl* parent, const MString& id);
    ~MTreeControlT() override;

    // --- Overrides of MControl ------------------------------------------------

    // The base's attributes, then "showroot".
    void LoadFromXml(const MXMLItem& element) override;
    void GetMinimalContentSize(int32_t& width, int32_t& height) override;
    void UpdatePlacement() override;
    void Paint(MDrawer* drawer) override;
    void Actualise() override;
    void GenerateDoc(MXMLItem* item) override;
    int32_t OnMessage(MGUIMessage& message) override;
    int32_t HitTest(MVector2DT<int> point, MCursor*& custom) override;
    bool SaveState(MXMLItem& item) override;
    void LoadState(MXMLItem& item) override;

    // --- Virtual operations of the template ------------------------------------

    // Paints one row: topLeft and bottomRight span the row box.
    virtual void DrawItem(MDrawer* drawer, MVector2DT<int> topLeft, MVector2DT<int> bottomRight,
                          const MRectT<int>& client, Item* item);
    virtual bool SaveItemState(Item* item, MXMLItem& element);
    virtual void LoadItemState(Item* item, MXMLItem& element);

    // --- The tree ---------------------------------------------------------------

    // The old tree goes (when owned); once the window is shown the selection
    // and the scroll position are cleared.
    void SetRootItem(Item* item);
    Item* GetRootItem() const { return fRoot; }
    Item* GetSelectedItem() const { return fSelectedItem; }
    bool IsShowingRoot() const { return HasListFlag(MListFlag::ShowRoot); }
    void SetShowRoot(bool on) { SetListFlag(MListFlag::ShowRoot, on); }
    bool OwnsItems() const { return HasListFlag(MListFlag::OwnsItems); }
    void SetOwnsItems(bool on) { SetListFlag(MListFlag::OwnsItems, on); }
    bool IsSingleOpenPath() const { return HasListFlag(MListFlag::SingleOpenPath); }
    void SetSingleOpenPath(bool on) { SetListFlag(MListFlag::SingleOpenPath, on); }
    bool HasLines() const { return fLines != 0; }
    void SetLines(bool on) { fLines = on ? 1 : 0; }
    // Deletes the whole tree; no root, selection or first visible item.
    void Clear();
    // Takes the item and its sub-tree out of the tree and deletes it; a
    // selection inside it moves to GetItemAfterRemoval's answer.
    void RemoveItem(Item* item, bool notify);
    // The item that becomes current when the item's sub-tree goes: the
    // previous sibling of a leaf, else the parent. Trees with their own rule
    // answer it themselves.
    virtual Item* GetItemAfterRemoval(Item* item);
    // Stores a new fixed item height; once shown, the selection and scroll
    // position are cleared and the tree is laid out again.
    void SetItemHeight(int32_t height);

    // --- Navigation (read lock) ----------------------------------------------------

    Item* GetFirstItem();
    Item* GetNextVisibleItem(Item* item);
    Item* GetPreviousVisibleItem(Item* item);
    Item* GetFirstVisibleItem();
    Item* GetLastVisibleItem();
    // Counted from the first item; -1 when the walk does not meet it.
    int32_t GetRowOfItem(Item* item);
    // Null past the end, for a negative row or without a root.
    Item* GetItemAtRow(int32_t row);
    int32_t GetRowInPage(Item* item);
    Item* GetItemAtY(int32_t y);
    // The row in the page, or -1; rect spans the client width.
    int32_t GetItemRect(Item* item, MRectT<int>& rect);
    MRectT<int> GetCheckBoxRect(Item* item, int32_t rowTopOffset);
    Item* CheckBoxAt(MVector2DT<int> point);
    Item* MarkAt(MVector2DT<int> point);
    int32_t GetPageRows() const { return fPageRows; }
    int32_t GetRowCount() const { return fRowCount; }
    int32_t GetFirstRowIndex() const { return fFirstRowIndex; }

    // --- Changes (write lock) ------------------------------------------------------

    void SetSelectedItem(Item* item, bool notify);
    void InvalidateItem(Item* item);
    void EnsureVisible(Item* item);
    void SetFirstVisibleItem(Item* item);
    void ToggleOpen(Item* item);
    void ToggleCheck(Item* item);
    void SetOpenPath(Item* item, bool open, bool actualise);
    void SetAncestorsOpen(Item* item, bool open, bool actualise);
    // Every descendant of the item (the root for null), then every ancestor;
    // the item itself keeps its flag.
    void SetOpenRecursive(Item* item, bool open, bool actualise);
    void ClearItemStates(Item* item);
    void PageUp();
    void PageDown();
    bool ClickCheckBox(MVector2DT<int> point);
    bool ClickMark(MVector2DT<int> point);
    void UpdateScrollState();
    void OnScrollBarChanged(MOnNotifyParams* params);

    // --- Saved state -----------------------------------------------------------

    // The first child whose id equals the text ignoring case; -1 for an
    // empty text or none.
    int32_t FindChildByText(Item* item, const MString& text);
    bool SaveItemPath(Item* item, MXMLItem& parent, const MString& name);
    Item* FindItemByPath(MXMLItem& element, const MString& name);
    void WriteCheckAttribute(Item* item, MXMLItem& element);

    ItemEvent OnItemCheck, OnItemOpen;

protected:
    // What the row of an item shows; the directory tree shows its own.
    virtual MContent GetRowContent(Item* item);
    // The row height in use, never below 1.
    int32_t RowHeight() const;
    // The side of a tree's check box: the style's metric 11.
    int32_t TreeCheckBoxSize() const;
    // Closes the item through its hooks. When that deletes its children, a
    // selection or first visible row below it moves to the item first, and
    // queued item events that name a deleted item are dropped.
    void CloseItem(Item* item);
    // Deletes an owned tree under the root (or a sub-tree) and forgets the
    // queued item events that name its items.
    void DeleteTree(Item* root);
    bool IsBelow(const Item* item, const Item* ancestor) const;
    // The item, or the outermost closed folder that hides it.
    Item* NearestShownItem(Item* item) const;
    void ForgetQueuedItems(Item* subtreeRoot, bool includeRoot);
    void SetDescendantsOpen(Item* item, bool open, void* visited);
    void CountRows();
    bool FillPage();
    void PostSelectionChange();

    Item* fRoot = nullptr;
    Item* fSelectedItem = nullptr;
    Item* fFirstVisibleItem = nullptr;
    int32_t fPageRows = 1;
    int32_t fRowCount = 1;
    int32_t fFirstRowIndex = 0;
    int32_t fRowsToEnd = 0;
    int32_t fLines = 1;
};
