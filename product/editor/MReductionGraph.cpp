/*
 * Draws one of a group's two cancellation curves in the editor's graph. On each Paint it copies
 * the group record's curves and takes curve A or B by index. It then maps the editor's visible
 * zoom window onto the graph rectangle, turns each bin into a log-frequency and decibel point, and
 * draws a polyline clipped to the graph.
 */
#include "product/editor/MReductionGraph.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/MSynchronizer.h"
#include "graphics/MDrawer.h"
#include "gui/graphs/MGraphEditor.h"
#include "product/MTrackAlignmentGroups.h"
#include "product/MTrackAlignmentTrack.h"

namespace {

// log10(20) ≈ 1.301 is the left edge; three decades further, 4.301, is 20 kHz.
const double kLogTwentyHertz = std::log10(20.0);
// The x range spans three decades, the y range 40 dB.
constexpr double kDecades = 3.0;

}  // namespace

MReductionGraph::MReductionGraph(MTrackAlignmentTrack& owner, int32_t curveIndex)
    : fOwner(owner), fCurveIndex(curveIndex)
{
    fPoints.SetCount(kPointCount);
}

MReductionGraph::~MReductionGraph() = default;

void MReductionGraph::ComputeMapping(MGraphEditor* editor)
{
    const MRectT<int>& rect = editor->GetGraphRect();
    const double x0 = kLogTwentyHertz + kDecades * editor->GetVisibleXFrom();
    const double x1 = kLogTwentyHertz + kDecades * editor->GetVisibleXTo();
    // The visible fractions 0..1 map onto -40..0 dB: a fraction of 0 gives -40 - (-40 x 0) = -40,
    // and a fraction of 1 gives 0.
    const double y0 = kLowestDecibels - kLowestDecibels * editor->GetVisibleYFrom();
    const double y1 = kLowestDecibels - kLowestDecibels * editor->GetVisibleYTo();
    fOriginX = x0;
    // A collapsed range gets scale 0 instead of a division by zero, so every point lands on the
    // offset.
    fScaleX = x1 != x0 ? (rect.x2 - rect.x1) / (x1 - x0) : 0.0;
    fOffsetX = rect.x1;
    fOriginY = y0;
    // rect.y1 - rect.y2 is negative, so higher decibels move up the screen from the bottom edge at
    // fOffsetY.
    fScaleY = y1 != y0 ? (rect.y1 - rect.y2) / (y1 - y0) : 0.0;
    fOffsetY = rect.y2;
}

MVector2DT<double> MReductionGraph::Map(double logHertz, double decibels) const
{
    return {(logHertz - fOriginX) * fScaleX + fOffsetX, (decibels - fOriginY) * fScaleY + fOffsetY};
}

void MReductionGraph::ComputePoints(const float* values, double sampleRate)
{
    // Bins of a 4096-point frame are rate/4096 apart: at 48000 Hz bin 1 is about 11.7 Hz and bin
    // 2047 about 23988 Hz. Points past 20 kHz fall outside the graph and are clipped by Paint.
    const double binWidth = sampleRate / 4096.0;
    for (int32_t i = 0; i < kPointCount; ++i) {
        // Bin 0 stands at the left edge; a bin of silence or loss beyond
        // 40 dB lies on the bottom.
        const double x = i == 0 ? kLogTwentyHertz : std::log10(i * binWidth);
        // A value of 0.1 gives -20 dB and 0.001 gives -60 dB, which is clamped to -40. Values
        // above 1 are clamped to 0 dB.
        const double level = values[i] > 0.0f ? 20.0 * std::log10(double(values[i])) : kLowestDecibels;
        fPoints[i] = Map(x, std::clamp(level, kLowestDecibels, 0.0));
    }
}

void MReductionGraph::Paint(MGraphEditor* editor, MDrawer* drawer)
{
    // Clips to the intersection of the current clip and the graph rectangle, then restores the
    // saved clip so later drawing is unaffected.
    const MRectT<int> saved = drawer->GetClipRect();
    const MRectT<int>& area = editor->GetGraphRect();
    const MRectT<int> clip{std::max(saved.x1, area.x1), std::max(saved.y1, area.y1), std::min(saved.x2, area.x2),
                           std::min(saved.y2, area.y2)};
    drawer->SetClipRect(clip);
    const MColor color = GetColor(editor, drawer);
    // A copy that takes no lock: the group steps keep updating the curves while they are painted.
    MTrackAlignmentGroups::GetRecord(fOwner.GetGroup()).Read(fCurves);
    // Copies kPointCount floats of the chosen curve, so the points are computed from a snapshot
    // and not from the live record.
    std::memcpy(fValues, fCurveIndex == 0 ? fCurves.curveA : fCurves.curveB, sizeof fValues);
    ComputeMapping(editor);
    ComputePoints(fValues, fOwner.GetSampleRate());
    drawer->PolyLineF(fPoints, MDrawColor{color, MColorOp::Alphablend, 1}, {0, 0});
    drawer->SetClipRect(saved);
}
