/*
 * Draws an audio sample's waveform into a bitmap sized to the editor's graph rectangle, then
 * stretches that bitmap onto the drawer when painting. Render draws only the frames within the
 * editor's visible time range and records that view in fRenderedView. OnViewChanged skips the
 * redraw when both the size and the recorded view still match, and Paint redraws when the
 * rectangle size has changed. SetSource chooses the bitmap: the graph's own, a private copy, or an
 * external one.
 */
#include "gui/graphs/MAudioImageGraph.h"

#include <algorithm>
#include <cmath>

#include "core/MSynchronizationObject.h"
#include "dsp/MAudioSample.h"
#include "graphics/MDrawer.h"
#include "gui/graphs/MBitmapWaveformCanvas.h"
#include "gui/graphs/MGraphEditor.h"

namespace {

// floor(count x fraction), held to 0 .. count - 1.
int32_t AudioImageFrame(int32_t count, double fraction)
{
    // Example: 1000 frames at fraction 0.25 give frame 250; -0.1 gives 0; 1.5 gives 999. NaN fails
    // the frame > 0 test and gives 0.
    const double frame = std::floor(static_cast<double>(count) * fraction);
    if (!(frame > 0))
        return 0;
    return frame >= count - 1 ? count - 1 : static_cast<int32_t>(frame);
}

MWaveformColor AudioImageColour(MControl* editor, int32_t id)
{
    // The editor colour's alpha is dropped and the colour made fully opaque.
    const MColor colour = editor->GetColor(id);
    return {colour.red, colour.green, colour.blue, 255};
}

} // namespace

MAudioImageGraph::MAudioImageGraph()
{
    SetFlag(kVerticalTime, false);
}

void MAudioImageGraph::SetSource(const MAudioSample* source, const BitmapHolder& holder)
{
    fSource = source;
    // A copied bitmap lives in fCopiedBitmap. An external bitmap is used in place unless it is the
    // graph's own bitmap, which counts as not external.
    if (holder.bitmap && holder.copy) {
        fCopiedBitmap = *holder.bitmap;
        fBitmap = &fCopiedBitmap;
        fExternalBitmap = false;
    } else if (holder.bitmap && holder.bitmap != &fOwnBitmap) {
        fBitmap = holder.bitmap;
        fExternalBitmap = true;
    } else {
        fBitmap = &fOwnBitmap;
        fExternalBitmap = false;
    }
    // Freeing drops the pixels, so OnViewChanged's size check fails and the next view change
    // renders again.
    fBitmap->Free();
}

void MAudioImageGraph::Render(MGraphEditor* editor)
{
    if (!editor)
        return;
    // The bitmap is rewritten under the editor's write lock.
    MSynchronizationGuard guard(editor->GetLock(), MERWLock::kWrite);
    const MRectT<int>& rect = editor->GetGraphRect();
    if (!fSource || rect.IsEmpty()) {
        fBitmap->Free();
        return;
    }
    // The rectangle's edges are inclusive: x1 = 10 and x2 = 109 give a width of 100.
    fBitmap->SetSize({rect.x2 + 1 - rect.x1, rect.y2 + 1 - rect.y1});
    fBitmap->Fill(MColor(255, 255, 255, 0));
    // fRenderCount increases once per actual render; early returns do not count.
    ++fRenderCount;
    fRenderedView[0] = editor->GetVisibleXFrom();
    fRenderedView[1] = editor->GetVisibleXTo();
    fRenderedView[2] = editor->GetVisibleYFrom();
    fRenderedView[3] = editor->GetVisibleYTo();
    const int32_t frames = fSource->GetLength();
    // With kVerticalTime the time axis is Y and the amplitude axis is X.
    const bool vertical = HasFlag(kVerticalTime);
    const double timeFrom = vertical ? editor->GetVisibleYFrom() : editor->GetVisibleXFrom();
    const double timeTo = vertical ? editor->GetVisibleYTo() : editor->GetVisibleXTo();
    double valueFrom = vertical ? editor->GetVisibleXFrom() : editor->GetVisibleYFrom();
    double valueTo = vertical ? editor->GetVisibleXTo() : editor->GetVisibleYTo();
    // In relative mode a view of 0 to 1 maps to -1 to 1; for example, 0.25 becomes -0.5.
    if (!fAbsoluteAmplitude) {
        valueFrom = 2 * valueFrom - 1;
        valueTo = 2 * valueTo - 1;
    }
    // The picture puts the range's high end at the top edge, or, vertical, at
    // the left: there the editor's X view grows to the right, so the ends swap.
    const float low = static_cast<float>(vertical ? valueTo : valueFrom);
    const float high = static_cast<float>(vertical ? valueFrom : valueTo);
    MBitmapWaveformCanvas canvas(*fBitmap);
    DrawAudioSampleWaveform(*fSource, canvas, vertical, AudioImageFrame(frames, timeFrom),
                            AudioImageFrame(frames, timeTo), AudioImageColour(editor, 2), AudioImageColour(editor, 4),
                            kWaveformLinear, low, high);
    fBitmap->SetModified(true);
}

void MAudioImageGraph::OnViewChanged(MGraphEditor* editor)
{
    if (editor && fSource) {
        const MRectT<int>& rect = editor->GetGraphRect();
        const bool sameSize = fBitmap->GetPixels() && fBitmap->GetWidth() == rect.x2 + 1 - rect.x1 &&
                              fBitmap->GetHeight() == rect.y2 + 1 - rect.y1;
        // The visible bounds are compared exactly, so any change to the view renders again.
        if (sameSize && fRenderedView[0] == editor->GetVisibleXFrom() &&
            fRenderedView[1] == editor->GetVisibleXTo() && fRenderedView[2] == editor->GetVisibleYFrom() &&
            fRenderedView[3] == editor->GetVisibleYTo())
            return;
    }
    Render(editor);
}

void MAudioImageGraph::Paint(MGraphEditor* editor, MDrawer* drawer)
{
    if (!fSource || !editor || !drawer)
        return;
    const MRectT<int>& rect = editor->GetGraphRect();
    // A change in rectangle size renders again before blitting, so the stretch stays one-to-one.
    if (fBitmap->GetWidth() != rect.x2 + 1 - rect.x1 || fBitmap->GetHeight() != rect.y2 + 1 - rect.y1)
        Render(editor);
    if (fBitmap->GetWidth() <= 0 || fBitmap->GetHeight() <= 0)
        return;
    drawer->StretchBlt(rect, *fBitmap, {0, 0, fBitmap->GetWidth() - 1, fBitmap->GetHeight() - 1}, fBlitAlpha,
                       MColorOp::Alphablend);
}
