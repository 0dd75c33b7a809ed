#pragma once
// A graph that shows the waveform of an audio sample: the picture is
// rendered into a bitmap the size of the editor's graph rectangle, over the
// frames of the visible range, and stretched onto the graph rectangle. The
// picture is rendered anew when the view changes or the graph rectangle
// changes its size.

#include <cstdint>

#include "graphics/MBitmap.h"
#include "gui/graphs/MGraph.h"

class MAudioSample;

class MAudioImageGraph : public MGraph {
public:
    // Flag bit 5: the time axis is the editor's Y axis (frames from the
    // bottom up) instead of its X axis.
    static constexpr uint32_t kVerticalTime = 32;

    // What SetSource is handed besides the source: a caller's bitmap to draw
    // into instead of the graph's own (null or the own one: the own one), or,
    // with copy, a bitmap whose copy the graph draws into.
    struct BitmapHolder {
        MBitmap* bitmap = nullptr;
        bool copy = false;
    };

    MAudioImageGraph();

    // The sample stays the caller's; null shows nothing. The bitmap in use is
    // freed so that the next paint renders it anew.
    void SetSource(const MAudioSample* source, const BitmapHolder& holder);
    void SetSource(const MAudioSample* source) { SetSource(source, {nullptr, false}); }
    const MAudioSample* GetSource() const { return fSource; }
    // Amplitude range: false maps the view's 0..1 to -1..1, true uses it as it is.
    void SetAbsoluteAmplitude(bool absolute) { fAbsoluteAmplitude = absolute; }
    bool IsAbsoluteAmplitude() const { return fAbsoluteAmplitude; }
    uint8_t GetBlitAlpha() const { return fBlitAlpha; }
    MBitmap& GetBitmap() { return *fBitmap; }
    bool HasExternalBitmap() const { return fExternalBitmap; }
    // How many times the picture was rendered (each Render with a source
    // and a non-empty graph rectangle counts).
    int32_t GetRenderCount() const { return fRenderCount; }

    // Under the editor window's lock.
    void Render(MGraphEditor* editor);

    void Paint(MGraphEditor* editor, MDrawer* drawer) override;
    // Renders anew, unless the picture already shows this view at this size
    // (one change of the view reaches the graph more than once).
    void OnViewChanged(MGraphEditor* editor) override;

private:
    const MAudioSample* fSource = nullptr;
    MBitmap fOwnBitmap;
    MBitmap fCopiedBitmap;
    MBitmap* fBitmap = &fOwnBitmap;
    bool fExternalBitmap = false;
    uint8_t fBlitAlpha = 200;
    bool fAbsoluteAmplitude = false;
    int32_t fRenderCount = 0;
    // What the picture in the bitmap shows: the visible ranges and the size.
    double fRenderedView[4] = {0, 0, 0, 0};
};
