/*
 * Draws frames of each channel of an audio sample onto an MWaveformCanvas. Values go through
 * TransformWaveformValue, and Axes maps them onto the value axis with the range's high end at
 * coordinate 0. With fewer frame steps than sample-axis pixels, DrawLines joins the frames with
 * canvas lines. Otherwise DrawSpans cuts the frames into one min–max span per pixel, which
 * BlendSpan blends into the pixels directly. Channels draw over one another, and Soften runs once
 * at the end.
 */
#include "dsp/MWaveformPicture.h"

#include "core/MException.h"
#include "dsp/MAudioSample.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr uint8_t kWrittenAlpha = 0xf0;

struct Axes {
    bool vertical;
    int32_t S; // the sample axis
    int32_t V; // the value axis
    double low, high;

    int32_t ValueCoordinate(double t) const
    {
        const double range = high - low;
        if (!(std::fabs(range) > 0))
            return 0;
        // With low -1, high 1 and V 100, t = 0 maps to 50 and t = -1 to 100, one past the last
        // pixel. The clamp keeps the int cast in range, and a zero or NaN range gives 0.
        const double coordinate = (high - t) * V / range;
        return static_cast<int32_t>(std::clamp(coordinate, -1e9, 1e9));
    }
};

// Blends a span of the value axis at one sample-axis pixel.
void BlendSpan(MWaveformCanvas& bitmap, const Axes& axes, int32_t samplePixel, int32_t from, int32_t to,
               const MWaveformColor& colour)
{
    int32_t clipX1, clipY1, clipX2, clipY2;
    bitmap.GetClip(clipX1, clipY1, clipX2, clipY2);
    clipX1 = std::max(clipX1, 0);
    clipY1 = std::max(clipY1, 0);
    clipX2 = std::min(clipX2, bitmap.GetWidth() - 1);
    clipY2 = std::min(clipY2, bitmap.GetHeight() - 1);
    if (from > to)
        std::swap(from, to);
    const uint32_t a = (colour.alpha * 255u + 255u) >> 8;
    const uint8_t channels[3] = {colour.red, colour.green, colour.blue};
    for (int32_t v = from; v <= to; ++v) {
        const int32_t x = axes.vertical ? v : samplePixel;
        // Vertical pictures run the sample axis bottom-up.
        const int32_t y = axes.vertical ? axes.S - 1 - samplePixel : v;
        if (x < clipX1 || x > clipX2 || y < clipY1 || y > clipY2)
            continue;
        uint8_t* pixel = bitmap.GetPixel(x, y);
        for (int i = 0; i < 3; ++i) {
            const uint32_t d = pixel[i];
            // A multiply blend mixed by a: d = 200, channel 100 and a = 255 give (201 × 100) >> 8
            // = 78, then (78 × 255) >> 8 = 77.
            pixel[i] = static_cast<uint8_t>(((((d + 1) * channels[i]) >> 8) * a + d * (255 - a)) >> 8);
        }
        pixel[3] = kWrittenAlpha;
    }
}

void DrawLines(const float* frames, int32_t N, MWaveformCanvas& bitmap, const Axes& axes, int32_t transform,
               const MWaveformColor& colour)
{
    if (N == 0) {
        const int32_t v = axes.ValueCoordinate(TransformWaveformValue(transform, frames[0]));
        if (axes.vertical)
            bitmap.Line(v, 0, v, axes.S - 1, colour, kWrittenAlpha);
        else
            bitmap.Line(0, v, axes.S - 1, v, colour, kWrittenAlpha);
        return;
    }
    // The pen starts at mid-height on the left edge (vertical: bottom centre), so the first LineTo
    // draws from there to frame 0.
    if (axes.vertical)
        bitmap.SetPen(bitmap.GetWidth() / 2, bitmap.GetHeight() - 1);
    else
        bitmap.SetPen(0, bitmap.GetHeight() / 2);
    // N + 1 frames are placed at i × S / N in 64 bits: N = 4 and S = 100 give 0, 25, 50, 75, 100.
    for (int32_t i = 0; i <= N; ++i) {
        const int32_t v = axes.ValueCoordinate(TransformWaveformValue(transform, frames[i]));
        if (axes.vertical)
            bitmap.LineTo(v, static_cast<int32_t>(static_cast<int64_t>(N - i) * axes.S / N), colour, kWrittenAlpha);
        else
            bitmap.LineTo(static_cast<int32_t>(static_cast<int64_t>(i) * axes.S / N), v, colour, kWrittenAlpha);
    }
}

void DrawSpans(const float* frames, int32_t N, MWaveformCanvas& bitmap, const Axes& axes, int32_t transform,
               const MWaveformColor& colour)
{
    float previousMin = 0, previousMax = 0;
    int64_t frame = 0;
    for (int32_t k = 0; k < axes.S; ++k) {
        // Group k ends before (k + 1)(N + 1) / S, so 1000 frames (N = 999) on 100 pixels give ten
        // frames per pixel.
        const int64_t boundary = (static_cast<int64_t>(k) + 1) * (static_cast<int64_t>(N) + 1) / axes.S;
        float low = 0, high = 0;
        if (boundary > frame) {
            low = high = frames[frame];
            for (int64_t i = frame + 1; i < boundary; ++i) {
                low = std::min(low, frames[i]);
                high = std::max(high, frames[i]);
            }
            low = std::clamp(low, -1.0f, 1.0f);
            high = std::clamp(high, -1.0f, 1.0f);
        }
        frame = std::max(frame, boundary);
        const float groupMin = low, groupMax = high;
        // Each span reaches to the previous group's range so that columns join: previous 0.2 ..
        // 0.5 and current -0.3 .. -0.1 draw -0.3 .. 0.2. The first column reaches 0.
        low = std::min(low, previousMax);
        high = std::max(high, previousMin);
        previousMin = groupMin;
        previousMax = groupMax;
        int32_t from, to;
        // Rectified, squared and decibel values are the same for v and -v. A span crossing zero is
        // therefore drawn from its larger magnitude down to axes.low, the value axis's low end,
        // untransformed.
        if (transform != kWaveformLinear && low < 0 && 0 < high) {
            from = axes.ValueCoordinate(TransformWaveformValue(transform, std::max(-low, high)));
            to = axes.ValueCoordinate(axes.low);
        } else {
            from = axes.ValueCoordinate(TransformWaveformValue(transform, high));
            to = axes.ValueCoordinate(TransformWaveformValue(transform, low));
        }
        BlendSpan(bitmap, axes, k, from, to, colour);
    }
}

} // namespace

double TransformWaveformValue(int32_t transform, double v)
{
    switch (transform) {
    case kWaveformRectified:
        return std::fabs(v);
    case kWaveformSquared:
        return v * v;
    case kWaveformDecibels80:
        // -80 .. 0 dB map to 0 .. 1: |v| = 0.1 is -20 dB and gives 0.75, below 0.0001 gives 0, and
        // above 1 gives more than 1. The 120 dB form reaches down to 1e-6.
        return std::fabs(v) < 0.0001 ? 0 : 20 * std::log10(std::fabs(v)) / 80 + 1;
    case kWaveformDecibels120:
        return std::fabs(v) < 1e-6 ? 0 : 20 * std::log10(std::fabs(v)) / 120 + 1;
    default:
        return v;
    }
}

void DrawAudioSampleWaveform(const MAudioSample& sample, MWaveformCanvas& bitmap, bool vertical, int32_t firstFrame,
                             int32_t lastFrame, const MWaveformColor& oddColor, const MWaveformColor& evenColor,
                             int32_t transform, float rangeLow, float rangeHigh)
{
    // The bitmap is checked first, so an empty bitmap throws even for an empty sample.
    if (bitmap.GetWidth() <= 0 || bitmap.GetHeight() <= 0)
        throw MException(MString(), MString("Bitmap is not initialized."), 0);
    if (sample.GetLength() <= 0)
        return;
    // The caller clamps the range; an inverted or outside one draws nothing.
    if (firstFrame < 0 || lastFrame < firstFrame || lastFrame >= sample.GetLength())
        return;
    Axes axes;
    axes.vertical = vertical;
    axes.S = vertical ? bitmap.GetHeight() : bitmap.GetWidth();
    axes.V = vertical ? bitmap.GetWidth() : bitmap.GetHeight();
    axes.low = rangeLow;
    axes.high = rangeHigh;
    const int32_t N = lastFrame - firstFrame;
    const MWaveformColor black{0, 0, 0, kWrittenAlpha};
    for (int32_t c = 0; c < sample.GetChannelCount(); ++c) {
        // A mono sample is black; otherwise even channels take evenColor and odd ones oddColor.
        const MWaveformColor& colour = sample.GetChannelCount() == 1 ? black : c % 2 == 0 ? evenColor : oddColor;
        const float* frames = sample.GetChannel(c) + firstFrame;
        if (N < axes.S)
            DrawLines(frames, N, bitmap, axes, transform, colour);
        else
            DrawSpans(frames, N, bitmap, axes, transform, colour);
    }
    bitmap.Soften(0.2);
}
