#pragma once
// Line graphs: a graph over fixed value ranges that keeps its own mapping to
// the editor's zoomed graph rectangle, and a vertical line at an X value of
// its user that the mouse drags along the X axis, with an optional name label
// beside it. Main thread only.

#include <cstdint>

#include "core/MEvent.h"
#include "gui/graphs/MGraph.h"

// A graph whose X and Y ranges are the given integers.
template <int MinimumX, int MaximumX, int MinimumY, int MaximumY>
class MGraphWithRangesBase : public MGraph {
public:
    void GetRanges(double& minimumX, double& maximumX, double& minimumY, double& maximumY) override
    {
        minimumX = MinimumX;
        maximumX = MaximumX;
        minimumY = MinimumY;
        maximumY = MaximumY;
    }
};

// Keeps the value-to-pixel mapping of both axes in step with the editor's view.
template <class Base>
class MGraphWithRanges : public Base {
public:
    void OnViewChanged(MGraphEditor* editor) override;
    const MGraphAxisMapping& GetMappingX() const { return fMappingX; }
    const MGraphAxisMapping& GetMappingY() const { return fMappingY; }

protected:
    MGraphAxisMapping fMappingX;
    MGraphAxisMapping fMappingY;
};

template <class Base>
class MLineGraphBase : public MGraphWithRanges<Base> {
public:
    // Flag bits of line graphs, beside MGraph's.
    enum : uint32_t {
        kLineDragged = 0x20,
        kLineStyleAlternate = 0x40, // the line copied over (colour operation 3) instead of blended (1)
    };
    // Label placement bits: left or right of the line (neither: centred on
    // it), top or bottom (neither: vertically centred).
    enum : uint8_t {
        kLabelLeft = 1,
        kLabelRight = 2,
        kLabelTop = 4,
        kLabelBottom = 8,
    };

    MLineGraphBase();

    // The position in the value's axis; the inverse is the derived class's.
    virtual double ValueToAxis(double& value) = 0;

    // Not owned; null: nothing painted, no mouse handled.
    double* GetValue() const { return fValue; }
    void SetValue(double* value) { fValue = value; }
    uint8_t GetLabelPlacement() const { return fLabelPlacement; }
    void SetLabelPlacement(uint8_t placement) { fLabelPlacement = placement; }
    // Where the label was last painted (empty: none), editor coordinates.
    const MRectT<int>& GetLabelRect() const { return fLabelRect; }

    // Fired with the graph as sender on every drag step.
    MOnNotifyEvent OnChange;

protected:
    double* fValue = nullptr;
    uint8_t fLabelPlacement = kLabelLeft;
    MRectT<int> fLabelRect{0, 0, -1, -1};
};

template <class Base>
class MLineGraphVertical : public MLineGraphBase<Base> {
public:
    void Paint(MGraphEditor* editor, MDrawer* drawer) override;
    int32_t OnMouse(MGraphEditor* editor, MGUIMessage& message) override;
    int32_t GetCursor(MGraphEditor* editor, MVector2DT<int> position) override;

    double ValueToAxis(double& value) override { return value; }
    virtual double AxisToValue(double& position) { return position; }
    // The editor's X text of the value.
    virtual MString GetValueText(MGraphEditor* editor, double value);

    // Inside the label, or less than 4 pixels from the line's truncated pixel
    // (editor coordinates).
    bool HitTest(MGraphEditor* editor, MVector2DT<int> position);

private:
    void PaintLabel(MDrawer* drawer, const MColor& fill, int32_t x, int32_t top, int32_t bottom);
};

// The one instance: a vertical line over the unit square.
using MLineGraphVerticalUnit = MLineGraphVertical<MGraphWithRangesBase<0, 1, 0, 1>>;
