#include "gui/graphs/MBitmapWaveformCanvas.h"

#include <algorithm>

#include "graphics/MBitmap.h"
#include "graphics/MColorOps.h"
#include "graphics/MRasterWalkers.h"

namespace {

// One pixel of a waveform line: the colour blended at (alpha + 1) x
// coverage / 256, and the pixel's alpha byte raised to (written alpha + 1) x
// coverage / 256. Raised, not replaced: where a faint edge of one line
// crosses a pixel another line covered fully, that pixel stays opaque.
struct WaveformLinePainter {
    MBitmap& bitmap;
    uint32_t colour;
    uint32_t colourAlpha;
    uint32_t writtenAlpha;

    void operator()(int64_t x, int64_t y, uint32_t coverage) const
    {
        uint32_t& pixel = bitmap.GetRow(int32_t(y))[x];
        const uint32_t weight = ((colourAlpha + 1) * coverage) >> 8;
        const uint32_t alpha = std::max(pixel >> 24, ((writtenAlpha + 1) * coverage) >> 8);
        pixel = (MColorOps::Alphablend::Pixel(pixel, colour, weight) & 0x00FFFFFFu) | alpha << 24;
    }
};

} // namespace

int32_t MBitmapWaveformCanvas::GetWidth() const
{
    return fBitmap.GetPixels() ? fBitmap.GetWidth() : 0;
}

int32_t MBitmapWaveformCanvas::GetHeight() const
{
    return fBitmap.GetPixels() ? fBitmap.GetHeight() : 0;
}

void MBitmapWaveformCanvas::GetClip(int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2) const
{
    const MRectT<int>& clip = fBitmap.GetClip();
    x1 = clip.x1, y1 = clip.y1, x2 = clip.x2, y2 = clip.y2;
}

uint8_t* MBitmapWaveformCanvas::GetPixel(int32_t x, int32_t y)
{
    // MColor words hold red, green, blue and alpha in memory order.
    return reinterpret_cast<uint8_t*>(fBitmap.GetRow(y) + x);
}

void MBitmapWaveformCanvas::SetPen(int32_t x, int32_t y)
{
    fBitmap.SetPen({x, y});
}

void MBitmapWaveformCanvas::LineTo(int32_t x, int32_t y, const MWaveformColor& colour, uint8_t alpha)
{
    const MVector2DT<int> pen = fBitmap.GetPen();
    if (pen.x == x && pen.y == y)
        return;
    Line(pen.x, pen.y, x, y, colour, alpha);
    fBitmap.SetPen({x, y});
}

void MBitmapWaveformCanvas::Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const MWaveformColor& colour,
                                 uint8_t alpha)
{
    if (!fBitmap.GetPixels())
        return;
    MRectT<int> clip = fBitmap.GetClip();
    clip.x1 = std::max(clip.x1, 0);
    clip.y1 = std::max(clip.y1, 0);
    clip.x2 = std::min(clip.x2, fBitmap.GetWidth() - 1);
    clip.y2 = std::min(clip.y2, fBitmap.GetHeight() - 1);
    const MColor rgb(colour.red, colour.green, colour.blue, 0);
    WaveformLinePainter painter{fBitmap, rgb.ToWord(), colour.alpha, alpha};
    MRasterWalk::IntegerLine(clip, x1, y1, x2, y2, 0, painter);
}

void MBitmapWaveformCanvas::Soften(double weight)
{
    fBitmap.Soften(static_cast<float>(weight));
}
