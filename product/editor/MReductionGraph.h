#pragma once
// One of the two frequency-cancellation curves of a track's group, drawn in
// the track editor's graph: x is log10 of hertz (20 Hz to 20 kHz), y is
// decibels (-40 to 0). Main thread; painting takes the group record's lock
// alone, for the copy of the curve.

#include <cstdint>

#include "core/MArray.h"
#include "core/MGeometry.h"
#include "gui/graphs/MGraph.h"
#include "product/MTrackAlignmentGroups.h"

class MTrackAlignmentTrack;

class MReductionGraph : public MGraph {
public:
    static constexpr int32_t kPointCount = 2048;
    static constexpr double kLowestDecibels = -40.0;

    // curveIndex 0: the plain curve (curve A), 1: the level-weighted one (B).
    MReductionGraph(MTrackAlignmentTrack& owner, int32_t curveIndex);
    ~MReductionGraph() override;

    // The value-to-screen mapping of the editor's zoom and rectangle.
    void ComputeMapping(MGraphEditor* editor);
    MVector2DT<double> Map(double logHertz, double decibels) const;
    // The curve's points on the screen from its bin values at a sample rate.
    void ComputePoints(const float* values, double sampleRate);
    const MArray<MVector2DT<double>>& GetPoints() const noexcept { return fPoints; }

    void Paint(MGraphEditor* editor, MDrawer* drawer) override;

private:
    MTrackAlignmentTrack& fOwner;
    int32_t fCurveIndex;
    MArray<MVector2DT<double>> fPoints;
    float fValues[kPointCount] = {};
    // The group's curves as last copied for painting.
    MTrackAlignmentGroups::MCurves fCurves;
    // screen = (value - origin) x scale + offset, per axis.
    double fOriginX = 0, fScaleX = 1, fOffsetX = 0;
    double fOriginY = 0, fScaleY = 1, fOffsetY = 0;
};
