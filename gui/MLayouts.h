#pragma once
// The layouts that arrange a control's children in bands and stacks: side
// bands ("top", "left", "right", "bottom"), client stacks ("vertical",
// "horizontal") that fill what is left, the switch ("overlay") that shows
// one page at a time, the occupy-border margins and the corner layout.

#include "gui/MLayout.h"

class MLayoutSideBase : public MLayout {
public:
    using MLayout::MLayout;
    // Reads the child's "space": its extra gap after it in the stack.
    void LoadControlPlacement(MControl* control, const MXMLItem& element) override;
    bool ReadsHiddenSizes() const override { return false; }
};

class MLayoutSide : public MLayoutSideBase {
public:
    enum Direction : int32_t { Left, Right, Top, Bottom };
    MLayoutSide(MControl* owner, int32_t direction) : MLayoutSideBase(owner), fDirection(direction) {}

    MRectT<int> Arrange(MControl* owner, const MRectT<int>& rect) override;
    void ComputeSize(MControl* owner, MLayoutSizes& sizes, const SizeComputer& computer) override;
    void ComputeMinimalSize(MControl* owner, MLayoutSizes& sizes) override;
    int32_t GetResizeMode() override;
    int32_t GetDirection() const { return fDirection; }

private:
    bool IsColumn() const;
    int32_t fDirection;
};

class MLayoutLeft : public MLayoutSide {
public:
    explicit MLayoutLeft(MControl* owner) : MLayoutSide(owner, Left) {}
};
class MLayoutRight : public MLayoutSide {
public:
    explicit MLayoutRight(MControl* owner) : MLayoutSide(owner, Right) {}
};
class MLayoutTop : public MLayoutSide {
public:
    explicit MLayoutTop(MControl* owner) : MLayoutSide(owner, Top) {}
};
class MLayoutBottom : public MLayoutSide {
public:
    explicit MLayoutBottom(MControl* owner) : MLayoutSide(owner, Bottom) {}
};

class MLayoutClient : public MLayoutSideBase {
public:
    enum Direction : int32_t { Horizontal, Vertical };
    MLayoutClient(MControl* owner, int32_t direction) : MLayoutSideBase(owner), fDirection(direction) {}

    // Consumes all that is left: the result is always empty.
    MRectT<int> Arrange(MControl* owner, const MRectT<int>& rect) override;
    void ComputeSize(MControl* owner, MLayoutSizes& sizes, const SizeComputer& computer) override;
    int32_t GetResizeMode() override;

private:
    int32_t fDirection;
};

class MLayoutHorizontal : public MLayoutClient {
public:
    explicit MLayoutHorizontal(MControl* owner) : MLayoutClient(owner, Horizontal) {}
};
class MLayoutVertical : public MLayoutClient {
public:
    explicit MLayoutVertical(MControl* owner) : MLayoutClient(owner, Vertical) {}
};

// Shows one of its controls over the whole area; sized for all of them
// when measure-all is set (as layouts read from XML are).
class MLayoutSwitch : public MLayout {
public:
    explicit MLayoutSwitch(MControl* owner, bool measureAll = false) : MLayout(owner), fMeasureAll(measureAll) {}

    MRectT<int> Arrange(MControl* owner, const MRectT<int>& rect) override;
    void ComputeSize(MControl* owner, MLayoutSizes& sizes, const SizeComputer& computer) override;
    int32_t GetResizeMode() override;
    // Shows the control (null: none) and hides the others; with refresh the
    // owner is refreshed once at the end.
    void SetActiveControl(MControl* control, bool refresh);
    bool ReadsHiddenSizes() const override { return fMeasureAll; }

private:
    bool fMeasureAll;
};

// Fixed margins at the four sides; takes no controls.
class MLayoutOccupyBorder : public MLayout {
public:
    using MLayout::MLayout;
    // "x1" left, "y1" top, "x2" right, "y2" bottom.
    void LoadFromXml(const MXMLItem& element) override;
    // Throws Service "add control to occupy-space layout" is not implemented.
    void AddControl(MControl* control) override;
    MRectT<int> Arrange(MControl* owner, const MRectT<int>& rect) override;
    void ComputeSize(MControl* owner, MLayoutSizes& sizes, const SizeComputer& computer) override;
    bool ReadsHiddenSizes() const override { return false; }
    void SetBands(int32_t left, int32_t top, int32_t right, int32_t bottom);

private:
    int32_t fLeft = 0, fTop = 0, fRight = 0, fBottom = 0;
};

// Four corner controls and four stacks between them (left and right
// columns, top and bottom rows); the children choose their place by
// "target".
class MLayoutCorner : public MLayout {
public:
    explicit MLayoutCorner(MControl* owner);
    ~MLayoutCorner() override;

    // Reads the required "target": "corner0" to "corner3", "left", "right",
    // "top" or "bottom"; any other throws "Invalid target for corner layout.".
    void LoadControlPlacement(MControl* control, const MXMLItem& element) override;
    void AddControl(MControl*) override {}
    // A corner control that goes leaves its corner empty.
    void RemoveControl(MControl* control) override;
    MRectT<int> Arrange(MControl* owner, const MRectT<int>& rect) override;
    void ComputeSize(MControl* owner, MLayoutSizes& sizes, const SizeComputer& computer) override;
    int32_t GetResizeMode() override;
    bool ReadsHiddenSizes() const override { return false; }
    // Places the control by a target index: 0-3 the corners, 4 left, 5 right,
    // 6 top, 7 bottom.
    void PlaceControl(MControl* control, int32_t target);

private:
    struct Bands {
        int32_t left = 0, right = 0, top = 0, bottom = 0, clientWidth = 0, clientHeight = 0;
    };
    Bands ComputeBands(MControl* owner);
    bool CornerVisible(int32_t corner) const;
    int32_t CornerSpace(MControl* owner) const;

    MLayoutClient fLeft, fRight, fTop, fBottom;
    MControl* fCorners[4] = {};
};
