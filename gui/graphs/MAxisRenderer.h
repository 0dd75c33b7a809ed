#pragma once
// Axis renderers: labelled positions along a graph or meter axis, measured
// with a drawer, thinned out so that no two overlap, and painted as ticks
// and texts. A renderer's label list has its own lock, so another thread
// may refill it while the GUI thread paints it. MStaticAxis paints one
// renderer across its inner rectangle.

#include <cstdint>

#include "core/MArray.h"
#include "core/MGeometry.h"
#include "core/MList.h"
#include "core/MString.h"
#include "core/MSynchronizer.h"
#include "gui/MControl.h"
#include "values/MContent.h"

class MDrawer;
class MGraphEditor;
class MXMLItem;

struct MAxisPaintParams {
    int32_t spacing = 10; // the least gap between two labels, in pixels
    uint8_t drawTicks = 1;
    uint8_t flipSide = 0;
    int32_t tickLength = 2;
};

// What ComputeLabels leaves: the labels that fit and the tick positions.
// The label texts are copies of their own, so a layout may outlive a refill
// of the renderer on another thread.
struct MAxisLayout {
    struct Label {
        MContent text;
        double pixel = 0;
        double value = 0;
        double normalised = 0;
        int32_t extent = 0;
        MRectT<int> rect;
    };
    struct Tick {
        double pixel = 0;
        double value = 0;
    };
    MArray<Label> labels;
    MArray<Tick> ticks;
    bool keepDroppedAsTicks = false;
};

class MAxisRenderer {
public:
    virtual ~MAxisRenderer() = default;
    // Orientation 1: a horizontal axis (values along x); any other: a
    // vertical axis, values from the bottom up. The values minimum..maximum
    // map onto the axis.
    virtual void ComputeLabels(MDrawer& drawer, const MRectT<int>& rect, int32_t orientation, MAxisLayout& layout,
                               const MAxisPaintParams& params, double minimum, double maximum) = 0;
    // Ticks and texts of the labels that fit, in the drawer's "shape" colour.
    static void Paint(MAxisRenderer& renderer, MDrawer& drawer, const MRectT<int>& rect, int32_t orientation,
                      const MAxisPaintParams& params);
};

class MAxisRendererList : public MAxisRenderer {
public:
    struct Item {
        explicit Item(double position) : value(position) {}
        MContent text;
        double pixel = 0;
        double value = 0; // the normalised position 0..1 along the axis
        double normalised = 0;
        int32_t extent = 0;
        MRectT<int> rect;
        MArray<double> minorTicks; // normalised positions
    };

    explicit MAxisRendererList(bool keepDroppedAsTicks) : fKeepDroppedAsTicks(keepDroppedAsTicks) {}

    void ComputeLabels(MDrawer& drawer, const MRectT<int>& rect, int32_t orientation, MAxisLayout& layout,
                       const MAxisPaintParams& params, double minimum, double maximum) override;

    // Takes the item.
    void AddItem(Item* item);
    // A single-line, vertically centred text label.
    Item* AddTextItem(double position, const MString& text);
    void Clear();
    int32_t GetItemCount();

protected:
    MLock fLock;

private:
    MList<Item> fLabels;
    bool fKeepDroppedAsTicks;
};

// Volume in dB on a square-root scale: "silence" at 0, then every 6 dB from
// -120 up to the maximum.
class MAxisRendererVolumedB : public MAxisRendererList {
public:
    explicit MAxisRendererVolumedB(double maximumdB);
};

// Integer values from minimum to maximum every step, with units.
class MAxisRendererVolumedBValues : public MAxisRendererList {
public:
    MAxisRendererVolumedBValues(int32_t step, const MString& units, double minimum, double maximum);
};

// Decades of a logarithmic frequency axis from 20 Hz to 20 kHz, with minor ticks.
class MAxisRendererFrequencyLog : public MAxisRendererList {
public:
    MAxisRendererFrequencyLog(double log10Minimum, double log10Maximum);
};

// first, first + step, ... up to last, evenly along the axis.
class MAxisRendererIntegers : public MAxisRendererList {
public:
    MAxisRendererIntegers() : MAxisRendererList(false) {}
    MAxisRendererIntegers(int32_t first, int32_t last, int32_t step) : MAxisRendererList(false)
    {
        SetRange(first, last, step);
    }
    void SetRange(int32_t first, int32_t last, int32_t step);

protected:
    void FillRange(int32_t first, int32_t last, int32_t step, const char* suffix);
};

// from%, from + step %, ... up to to%, evenly along the axis.
class MAxisRendererPercents : public MAxisRendererIntegers {
public:
    MAxisRendererPercents() = default;
    MAxisRendererPercents(int32_t from, int32_t to, int32_t step) { SetRange(from, to, step); }
    void SetRange(int32_t first, int32_t last, int32_t step);
};

enum class MAxisRendererLevelGeneralizedType : int32_t {
    None,
    dB,
    Minus80dB,
    Minus40dB,
    EBU9,
    EBU18,
    EBU27,
};

// The type's name ("None", "dB", "-80dB", "-40dB", "EBU +9", "EBU +18",
// "EBU +27"), matched without regard to case; 0 when missing or unknown.
MAxisRendererLevelGeneralizedType ParseLevelGeneralizedType(const MString& name);
MString LevelGeneralizedTypeName(MAxisRendererLevelGeneralizedType type);
// The seven names as an enumeration description, for a value that chooses
// among them (the meters' time-graph settings).
struct MEnumDescription;
const MEnumDescription& LevelGeneralizedTypeDescription();

// A level axis of a chosen type: passes every call to the renderer of its type.
class MAxisRendererLevelGeneralized : public MAxisRenderer {
public:
    MAxisRendererLevelGeneralized();
    void ComputeLabels(MDrawer& drawer, const MRectT<int>& rect, int32_t orientation, MAxisLayout& layout,
                       const MAxisPaintParams& params, double minimum, double maximum) override;
    MAxisRendererLevelGeneralizedType GetType() const { return fType; }
    void SetType(MAxisRendererLevelGeneralizedType type) { fType = type; }
    // The renderer of the type, or null for "None".
    MAxisRenderer* GetRenderer();
    // Writing stores the type's name under the attribute; reading takes the
    // type from the attribute when it is present.
    void StoreType(bool writing, MXMLItem& item, const MString& attribute);
    // The value range a graph axis of the type shows, and a value's text on it.
    static void GetTypeRange(MAxisRendererLevelGeneralizedType type, double& minimum, double& maximum);
    static MString FormatValue(MAxisRendererLevelGeneralizedType type, double value);
    // Makes this renderer the graph's X axis (vertical false) or Y axis
    // (true) with the type's value range and value texts; with "None" it
    // takes its mark off that axis again and leaves the rest alone.
    void AttachToGraph(MGraphEditor* graph, bool vertical);
    // The value texts of the axis last attached (the Y axis before any):
    // the function, or the graph's default when null.
    void SetValueFormatter(MGraphEditor* graph, MString (*function)(double value));

private:
    MAxisRendererVolumedB fVolume{0.0};
    MAxisRendererVolumedBValues fValues[5];
    MAxisRendererLevelGeneralizedType fType = MAxisRendererLevelGeneralizedType::None;
    bool fAttachedVertical = true;
};

// A plain control that paints one renderer (not owned) across its inner
// rectangle: horizontal when wider than high, else vertical.
class MStaticAxis : public MControl {
public:
    MStaticAxis(MControl* parent, const MString& id, MAxisRenderer* renderer);
    void Paint(MDrawer* drawer) override;

    MAxisRenderer* GetRenderer() const { return fRenderer; }
    void SetRenderer(MAxisRenderer* renderer) { fRenderer = renderer; }
    MAxisPaintParams& GetParams() { return fParams; }

private:
    MAxisRenderer* fRenderer;
    MAxisPaintParams fParams;
};
