#pragma once
// All choices of a stepped value side by side (or in a grid), each a
// content, one of them selected by a click or the left and right arrows.
// The selection is the bound value's step, an integer the caller binds, or
// the control's own integer. Made in code only.

#include "core/MList.h"
#include "gui/controls/MControlValue.h"
#include "gui/controls/MStateBinding.h"

using MSelectionBinding = MStateBindingT<int32_t, int32_t>;

class MSelector : public MControlValue {
public:
    // Mode bits.
    enum : uint8_t {
        kGrid = 16,
        kHighlight = 32,
        kFrameAlways = 64,
        kUnclamped = 128,
    };

    MSelector(MControl* parent, const MString& id, MValue* value = nullptr, uint8_t flags = 0);

    void AddItem(const MContent& content);
    void ClearItems();
    void SetItemsFromValue(MValue* value);
    int32_t GetItemCount() const { return fItems.GetCount(); }
    const MContent& GetItem(int32_t index) const { return *fItems[index]; }
    void SetColumns(int32_t columns) { fColumns = columns < 1 ? 1 : columns; }

    void SetSelectionRef(const MSelectionBinding& binding, bool notify);
    int32_t GetSelection() const { return *fSelection; }
    int32_t GetHovered() const { return fHovered; }
    MRectT<int> GetItemRect(int32_t index);
    int32_t HitItem(int32_t x, int32_t y);

    void SetValue(MValue* value, bool owned) override;
    void GetMinimalContentSize(int32_t& width, int32_t& height) override;
    int32_t GetResizeMode() override;
    void UpdatePlacement() override;
    void Paint(MDrawer* drawer) override;
    void Actualise() override;
    int32_t OnMessage(MGUIMessage& message) override;
    int32_t HitTest(MVector2DT<int> point, MCursor*& custom) override;
    bool SaveState(MXMLItem& item) override;
    void LoadState(MXMLItem& item) override;

private:
    void UpdateHover(MVector2DT<int> point);

    MList<MContent> fItems;
    int32_t fOwnSelection = 0;
    int32_t* fSelection = &fOwnSelection;
    uint8_t fNeedsUpdate = 1;
    int32_t fHovered = -1;
    int32_t fColumns = 1;
};
