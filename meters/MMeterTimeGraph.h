#pragma once
// Time graphs: the part of a meter view that shows its source's history, one
// value per pixel column, as a layer of the meters' shared graph control.
// Main thread; Update runs while the container holds the processing lock.

#include <cstdint>
#include <vector>

#include "graphics/MColor.h"
#include "gui/graphs/MGraph.h"
#include "meters/MMeterBars.h"

class MGraphEditor;

namespace MMeters {

// Draws an array of values 0..1 oldest first, filled down to a base value.
class MArrayGraphLayer : public MGraph {
public:
    void Paint(MGraphEditor* editor, MDrawer* drawer) override;

    // Drawing style bits: 1/2/4 line mode, 8/16/32 fill, 64/128/256 markers.
    int32_t fDrawingStyle = 18;
    int32_t fFillOpacity = 100;
    double fBaseValue = 0.0;
    // The values unrolled oldest first (what Paint draws).
    std::vector<float> fDrawing;
    // Interval graphs: the lower values, drawn 2 pixels higher.
    std::vector<float> fSecondDrawing;
    bool fHasSecond = false;
};

class MTimeGraph : public MMeterBase {
public:
    explicit MTimeGraph(const MString& name);
    ~MTimeGraph() override;

    void UpdateLayout() override {}
    virtual void UpdateGraph();
    void SetVisible(bool visible) override;
    virtual void ClearSourceHistory();
    void Store(XMLStoreContext& context) override;
    virtual void AttachToGraph(MGraphEditor* control);
    virtual void Update(int32_t width);
    virtual void RefreshGraph() {}

    // Reserves the history and value lists for this width before the
    // container takes the processing lock.
    virtual void PrepareWidth(int32_t width, MSynchronizer* lock);

    MColor fColor{255, 255, 255, 0};
    float fAlpha = 0.8f;
    int32_t fDrawingStyle = 18;
    MArrayGraphLayer fLayer;
    std::vector<float> fValues;
    int32_t fStartIndex = 0;

protected:
    // Unrolls values from start into drawing, oldest first; an empty list
    // gives one value 0.
    static void Unroll(const std::vector<float>& values, int32_t start, std::vector<float>& drawing);
};

class MTimeGraphSingle : public MTimeGraph {
public:
    using MTimeGraph::MTimeGraph;
};

// The position line of the static mode: a short gradient ending at the
// write position.
class TimeGraphPosGraphType : public MGraph {
public:
    TimeGraphPosGraphType();
    void Paint(MGraphEditor* editor, MDrawer* drawer) override;

    int32_t fPosition = -1;
};

}  // namespace MMeters
