#pragma once
// A control arranges its children through an ordered list of layouts: each
// takes its share of the client rectangle that the previous ones left and
// hands the rest on; when sizes are computed, each adds what its controls
// need. The side and client layouts share the column and row steps here.

#include <cstdint>

#include "core/MGeometry.h"
#include "core/MList.h"
#include "core/MObject.h"

class MControl;
class MXMLItem;

// The eight numbers every size computation adds to.
struct MLayoutSizes {
    int32_t width = 0;
    int32_t height = 0;
    int32_t clientWidth = 0;
    int32_t clientHeight = 0;
    int32_t padLeft = 0;
    int32_t padTop = 0;
    int32_t padRight = 0;
    int32_t padBottom = 0;
};

class MLayout : public MObject {
public:
    // What a control needs along one axis, borders included.
    class SizeComputer {
    public:
        virtual ~SizeComputer() = default;
        virtual int32_t Width(MControl* control) const = 0;
        virtual int32_t Height(MControl* control) const = 0;
    };
    class MinimalSizeComputer final : public SizeComputer {
    public:
        int32_t Width(MControl* control) const override;
        int32_t Height(MControl* control) const override;
    };
    class CurrentSizeComputer final : public SizeComputer {
    public:
        int32_t Width(MControl* control) const override;
        int32_t Height(MControl* control) const override;
    };
    static const MinimalSizeComputer kMinimal;
    static const CurrentSizeComputer kCurrent;

    // Appended to the owner's layouts (null: a free-standing layout that
    // its user owns).
    explicit MLayout(MControl* owner);
    // Releases the controls it holds.
    ~MLayout() override;
    MLayout(const MLayout&) = delete;
    MLayout& operator=(const MLayout&) = delete;

    virtual void LoadFromXml(const MXMLItem& element);
    virtual void LoadControlPlacement(MControl* control, const MXMLItem& element);
    virtual int32_t RegisterControl(MControl* control);
    virtual void RemoveControl(MControl* control);
    virtual void AddControl(MControl* control);
    virtual void SetControlSpan(MControl* control, int32_t columns, int32_t rows);
    // The rectangle left for the following layouts.
    virtual MRectT<int> Arrange(MControl* owner, const MRectT<int>& rect);
    virtual void ComputeSize(MControl* owner, MLayoutSizes& sizes, const SizeComputer& computer);
    virtual void ComputeMinimalSize(MControl* owner, MLayoutSizes& sizes);
    virtual void ComputeCurrentSize(MControl* owner, MLayoutSizes& sizes);
    virtual int32_t GetResizeMode();
    // Whether the sizes it computes read hidden controls' sizes: their
    // owner then measures hidden children too. Layouts that size by visible
    // controls only say no.
    virtual bool ReadsHiddenSizes() const { return true; }

    int32_t GetControlCount() const { return fControls.GetCount(); }
    MControl* GetControl(int32_t index) const { return fControls[index]; }
    void MoveControl(int32_t from, int32_t to);
    int32_t GetSpaceSetting() const { return fSpace; }
    void SetSpace(int32_t space) { fSpace = space; }
    void SetDefaultBorders(int32_t x, int32_t y)
    {
        fDefaultBorderX = x;
        fDefaultBorderY = y;
    }
    // 0 without controls, else the style's metric (default layout space, or
    // default grid layout space) plus the layout's space.
    int32_t GetSpace(int32_t metric = 4) const;

protected:
    // Totals of a column or row measured by MeasureColumn / MeasureRow.
    // Wide enough that no count of controls, lengths and ratios overflows.
    struct Measure {
        int64_t fixed = 0;
        int64_t plasticFixed = 0;
        int64_t plasticWithRatio = 0;
        int64_t ratio = 0;
    };
    // Axis 1 stacks top to bottom (a column of width length), axis 0 left to
    // right (a row of height length).
    Measure MeasureStack(int32_t axis, int32_t length, const SizeComputer& computer, int32_t space);
    void ArrangeStack(int32_t axis, const MRectT<int>& rect, int64_t fixed, int64_t ratio, int32_t space);
    int32_t MinimalStackLength(int32_t axis, int64_t fixed, int64_t ratio, const SizeComputer& computer,
                               int32_t space);
    // The largest Width (axis 0) or Height (axis 1) of the visible controls;
    // the count of visible controls in count.
    int32_t Thickness(int32_t axis, const SizeComputer& computer, int32_t& count) const;

    MPointerList<MControl> fControls;
    int32_t fSpace = 0;
    int32_t fDefaultBorderX = -1;
    int32_t fDefaultBorderY = -1;
};
