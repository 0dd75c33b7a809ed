#pragma once
// The level bar of the meters: a column or row of small LED segments. The
// whole scale is drawn dim; each enabled colour range paints its part of
// the scale over it, split at its thresholds. The bar holds no measurement:
// its ranges read their owner's values at every paint.

#include <cstdint>

#include "core/MEvent.h"
#include "core/MList.h"
#include "graphics/MColor.h"
#include "gui/MControl.h"

class MButton;

// A double that lives in its holder or in an owner's variable.
struct MBoundDouble {
    MBoundDouble() = default;
    MBoundDouble(const MBoundDouble&) = delete;
    MBoundDouble& operator=(const MBoundDouble&) = delete;
    void Bind(double* variable) { inUse = variable ? variable : &own; }
    double Get() const { return *inUse; }

    double own = 0.0;
    double* inUse = &own;
    bool valid = true;
};

class MBarMeter : public MControl {
public:
    // The interface the bar paints through; owners keep the ranges alive
    // and append them (as RangeBase, which carries the enabled flag).
    class Range {
    public:
        virtual void Paint(MBarMeter& bar, MDrawer& drawer) = 0;
        virtual void Update() = 0;

    protected:
        ~Range() = default;
    };

    class RangeBase : public Range {
    public:
        // Copies the values in use into from and to.
        void Update() override;

        bool enabled = true;
        double from = 0.0;
        double to = 0.0;
        MBoundDouble fromSource;
        MBoundDouble toSource;

    protected:
        ~RangeBase() = default;
    };

    // One colour up to the threshold, another above it.
    class Range2Colors : public RangeBase {
    public:
        void Paint(MBarMeter& bar, MDrawer& drawer) override;

        int32_t styleColour1 = 1; // "shape"
        int32_t styleColour2 = 2; // "red"
        MColor colour1{255, 255, 255, 0};
        MColor colour2{255, 255, 255, 0};
        double threshold = 0.5;
    };

    class Range3Colors : public RangeBase {
    public:
        void Paint(MBarMeter& bar, MDrawer& drawer) override;

        int32_t styleColour1 = 1;
        int32_t styleColour2 = 1;
        int32_t styleColour3 = 2;
        MColor colour1{255, 255, 255, 0};
        MColor colour2{255, 255, 255, 0};
        MColor colour3{255, 255, 255, 0};
        double threshold1 = 1.0 / 3.0;
        double threshold2 = 2.0 / 3.0;
    };

    // With text, a "text" button below the bar (or beside it) whose clicks
    // become the bar's onNotify.
    MBarMeter(MControl* parent, const MString& id, bool withText, bool textBeside, int32_t font,
              int32_t minimalWidth, int32_t minimalHeight);
    ~MBarMeter() override;

    // The segments that cover [from, to] in the colour and its shade.
    void PaintRange(MDrawer& drawer, MColor colour, double from, double to);
    // The shade of a segment: darker for bright colours, lighter for dark ones.
    static MColor ShadeOf(MColor colour);

    void GetMinimalContentSize(int32_t& width, int32_t& height) override;
    int32_t GetResizeMode() override { return 3; }
    void Paint(MDrawer* drawer) override;

    double minimum = 0.0;
    double maximum = 1.0;
    MButton* textButton = nullptr;
    int32_t segmentSize = 3;
    MPointerList<RangeBase> ranges;
    MOnNotifyEvent onNotify;

private:
    void OnTextClick(MOnClickParams* params);
    // Segments between the normalised positions a and b (0 to 1).
    void PaintSegments(MDrawer& drawer, MColor colour, double a, double b);
};
