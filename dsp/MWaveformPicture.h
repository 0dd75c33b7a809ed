#pragma once
// The waveform picture of an audio sample, drawn on the GUI thread into a
// bitmap. The bitmap is the drawing subsystem's; the picture reaches it
// through MWaveformCanvas, the few bitmap operations it draws with.

#include <cstdint>

class MAudioSample;

struct MWaveformColor {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    uint8_t alpha = 0;
};

class MWaveformCanvas {
public:
    virtual ~MWaveformCanvas() = default;
    virtual int32_t GetWidth() const = 0;
    virtual int32_t GetHeight() const = 0;
    // The clip rectangle, inclusive on all four sides.
    virtual void GetClip(int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2) const = 0;
    // The four bytes (red, green, blue, alpha) of a pixel inside the bitmap.
    virtual uint8_t* GetPixel(int32_t x, int32_t y) = 0;
    virtual void SetPen(int32_t x, int32_t y) = 0;
    // Anti-aliased lines in the colour, writing alpha into the alpha byte.
    virtual void LineTo(int32_t x, int32_t y, const MWaveformColor& colour, uint8_t alpha) = 0;
    virtual void Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const MWaveformColor& colour, uint8_t alpha) = 0;
    virtual void Soften(double weight) = 0;
};

enum MWaveformTransform : int32_t {
    kWaveformLinear = 0,
    kWaveformRectified = 1,
    kWaveformSquared = 2,
    kWaveformDecibels80 = 3,
    kWaveformDecibels120 = 4,
};

// The transformed value of a sample for the value axis.
double TransformWaveformValue(int32_t transform, double v);

// Frames first .. last (inclusive, clamped by the caller) of every channel;
// frames along the width (or, vertical, from the bottom up along the
// height). Throws "Bitmap is not initialized." for an empty bitmap.
void DrawAudioSampleWaveform(const MAudioSample& sample, MWaveformCanvas& bitmap, bool vertical, int32_t firstFrame,
                             int32_t lastFrame, const MWaveformColor& oddColor, const MWaveformColor& evenColor,
                             int32_t transform, float rangeLow, float rangeHigh);
