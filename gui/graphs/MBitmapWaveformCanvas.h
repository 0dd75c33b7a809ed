#pragma once
// The waveform picture's canvas (dsp/MWaveformPicture.h) over a 32-bit
// MBitmap: the bitmap's clip, pixels, pen and softening, and anti-aliased
// lines that blend the colour by its alpha and the coverage and leave the
// written alpha, scaled by the coverage, in the pixel's alpha byte.

#include "dsp/MWaveformPicture.h"

class MBitmap;

class MBitmapWaveformCanvas : public MWaveformCanvas {
public:
    explicit MBitmapWaveformCanvas(MBitmap& bitmap) : fBitmap(bitmap) {}

    int32_t GetWidth() const override;
    int32_t GetHeight() const override;
    void GetClip(int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2) const override;
    uint8_t* GetPixel(int32_t x, int32_t y) override;
    void SetPen(int32_t x, int32_t y) override;
    void LineTo(int32_t x, int32_t y, const MWaveformColor& colour, uint8_t alpha) override;
    void Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const MWaveformColor& colour, uint8_t alpha) override;
    void Soften(double weight) override;

private:
    MBitmap& fBitmap;
};
