#pragma once
// The base of every list box, tree and menu: the item height and check-box
// spacing, the minimum visible rows, the vertical scroll bar at the right
// edge and the three notifications of selection, scrolling and Return.

#include <cstdint>

#include "core/MEvent.h"
#include "gui/MControl.h"

class MScrollBar;

// The options of lists and trees, in the control's flag set after the
// base's own flags.
enum class MListFlag : int32_t {
    ItemChecks = static_cast<int32_t>(MControlFlag::FirstFree), // items may show check boxes
    AbsoluteItemHeight, // the item height is used as it is, not scaled by the style
    ShowRoot,           // trees
    OwnsItems,          // trees
    SingleOpenPath,     // trees
    OwnsList,           // the list box deletes its item list
    MultiSelect,
    SelectOnMove,       // hovering selects like a click, the wheel does nothing
    ItemMovable,        // dragging with the left button reorders the items
    ComputeColumnCount, // the column count follows from the width
    EnabledItemsOnly,   // only enabled items can be clicked or become current
    DragSource,         // a drag over an item starts a drag-and-drop of the control
    FirstFree,
};

class MListBoxBase : public MControl {
public:
    // The style metrics the lists read.
    static constexpr int32_t kListItemHeightMetric = 8;
    static constexpr int32_t kCheckBoxSizeMetric = 9;
    static constexpr int32_t kTreeItemHeightMetric = 10;

    MListBoxBase(MControl* parent, const MString& id, bool treeMode);
    ~MListBoxBase() override;

    // The common attributes, then "itemchecks", "itemheight" and
    // "minvisiblerows", each only when present.
    void LoadFromXml(const MXMLItem& element) override;
    // Lists, trees and menus keep their help marker without a help text.
    bool HasOwnHelp() override { return true; }

    bool HasListFlag(MListFlag flag) const { return fFlags.Has(static_cast<int>(flag)); }
    void SetListFlag(MListFlag flag, bool on) { fFlags.Set(static_cast<int>(flag), on); }

    // Pixels before zoom; 0 or less: each row as tall as its content.
    int32_t GetItemHeightSetting() const { return fItemHeight; }
    // Under the write lock; a shown list is laid out again at once.
    void SetItemHeight(int32_t height);
    // Whether the list's window has been shown: from then on, changes lay
    // the list out at once.
    bool IsWindowShown() const
    {
        const MControl* window = GetWindow();
        return window != nullptr && window->HasFlag(MControlFlag::Shown);
    }
    bool HasFixedItemHeight() const { return fItemHeight > 0; }
    // The row height in use: the setting scaled by the style (unless
    // absolute), at least the minimum item height, and at least 1 so that
    // layouts and hit tests never divide by 0.
    int32_t GetItemHeight() const;
    int32_t GetMinimalItemHeight() const { return fMinimalItemHeight; }
    void SetMinimalItemHeight(int32_t height) { fMinimalItemHeight = height; }
    int32_t GetCheckMargin() const { return fCheckMargin; }
    void SetCheckMargin(int32_t margin) { fCheckMargin = margin; }
    int32_t GetMinimalVisibleRows() const { return fMinimalVisibleRows; }
    void SetMinimalVisibleRows(int32_t rows) { fMinimalVisibleRows = rows; }
    bool HasItemChecks() const { return HasListFlag(MListFlag::ItemChecks); }
    void SetItemChecks(bool on) { SetListFlag(MListFlag::ItemChecks, on); }
    // The style's check-box size (metric 9), 0 without a style.
    int32_t GetCheckBoxSize() const;

    MScrollBar* GetScrollBar() const { return fScrollBar; }

    MOnNotifyEvent OnSelectionChange, OnScroll, OnEnter;

protected:
    // Posts a notification of this control to the deferred queue.
    void PostNotification(MOnNotifyEvent& event);

    MScrollBar* fScrollBar = nullptr; // a child: the control tree owns it
    int32_t fItemHeight = 0;
    int32_t fMinimalItemHeight = 0;
    int32_t fCheckMargin = 4;
    int32_t fMinimalVisibleRows = 2;
};
