#pragma once
// A container that collapses to its single collapse button: expanded, its
// inner container fills it and the button sits in a side band; collapsed,
// the button fills it. The state is its own or a bound setting's; the
// window shrinks and grows with it, and a splitter cell holding it follows.

#include <cstdint>

#include "gui/controls/MStateBinding.h"
#include "gui/controls/MStatic.h"

class MButton;
class MLayoutSide;
class MSplitter;

class MCollapsableContainer : public MPanel {
public:
    // Button side 0 left, 1 right, 2 top, 3 bottom; collapse direction 0 or
    // 1 collapses sideways, 2 or 3 upwards.
    MCollapsableContainer(MControl* parent, const MString& id, int32_t buttonSide, int32_t collapseDirection);

    // An outside bool becomes the collapsed state, a value is set, or the
    // container returns to its own storage.
    void BindCollapsed(const MSwitchBinding& binding);
    bool IsCollapsedNow() const { return *fCollapsed; }
    void PlaceInSplitter(MSplitter* splitter, MVector2DT<int> cell);
    MContainer* GetInnerContainer() const { return fInner; }
    MButton* GetCollapseButton() const { return fButton; }
    MVector2DT<int> GetWindowSizeDelta() const { return fWindowSizeDelta; }
    bool WasToggledByUser() const { return fUserToggled; }
    void SetResizeWindow(bool resize) { fResizeWindow = resize; }

    void BeforeComputeSize() override;
    void Actualise() override;
    void ResetState() override;

private:
    void ApplyCollapsed();
    void OnCollapseClicked(MOnClickParams*);

    MContainer* fInner;
    MButton* fButton;
    MLayoutSide* fButtonLayout;
    bool fHorizontal;
    bool fOwnCollapsed = false;
    bool* fCollapsed = &fOwnCollapsed;
    bool fUserToggled = true;
    bool fApplied = false;
    bool fResizeWindow = true;
    MVector2DT<int> fWindowSizeDelta{-1, -1};
    MSplitter* fSplitter = nullptr;
    MVector2DT<int> fSplitterCell{0, 0};
    bool fRatiosSaved = false;
    MVector2DT<int> fCollapsedRatios, fExpandedRatios;
};
