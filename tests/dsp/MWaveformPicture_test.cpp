/*
 * Tests the waveform drawing with value transforms worked through by hand, a line path for few
 * frames, a blended-span path for many frames, clipping, and empty inputs. TestCanvas implements
 * the canvas interface over an RGBA byte buffer. It records every line and soften call, while the
 * span path writes the buffer directly through GetPixel. MakeSample copies one frame list into
 * every channel, so stereo cases draw the same data twice with the two channel colours.
 */
#include "dsp/MWaveformPicture.h"

#include "core/MException.h"
#include "dsp/MAudioSample.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// A plain RGBA bitmap that records the lines drawn into it.
class TestCanvas : public MWaveformCanvas {
public:
    // Four bytes per pixel, all zero, so the bitmap starts as transparent black.
    TestCanvas(int width, int height) : fWidth(width), fHeight(height), pixels(width * height * 4, 0) {}
    int32_t GetWidth() const override { return fWidth; }
    int32_t GetHeight() const override { return fHeight; }
    void GetClip(int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2) const override
    {
        x1 = clip[0], y1 = clip[1], x2 = clip[2], y2 = clip[3];
    }
    // Row-major address of pixel (x, y); x and y must lie inside the bitmap.
    uint8_t* GetPixel(int32_t x, int32_t y) override { return &pixels[(y * fWidth + x) * 4]; }
    void SetPen(int32_t x, int32_t y) override { pen = {x, y}; }
    void LineTo(int32_t x, int32_t y, const MWaveformColor& colour, uint8_t alpha) override
    {
        // Only the red byte of the colour is kept, enough to tell kEven (100), kOdd (200) and
        // black (0) apart.
        lines.push_back({pen.x, pen.y, x, y, colour.red, alpha});
        // Moving the pen to the end lets consecutive LineTo calls chain into one path.
        pen = {x, y};
    }
    void Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const MWaveformColor& colour, uint8_t alpha) override
    {
        lines.push_back({x1, y1, x2, y2, colour.red, alpha});
    }
    void Soften(double weight) override { softened.push_back(weight); }

    struct Point {
        int x, y;
    };
    struct LineRecord {
        int x1, y1, x2, y2;
        uint8_t red, alpha;
    };
    int fWidth, fHeight;
    std::vector<uint8_t> pixels;
    // A clip of 1 << 20 on each side exceeds any bitmap here, so nothing is clipped unless a test
    // narrows it.
    int clip[4] = {0, 0, 1 << 20, 1 << 20};
    Point pen{-1, -1};
    std::vector<LineRecord> lines;
    std::vector<double> softened;
};

MAudioSample MakeSample(int channels, const std::vector<float>& frames)
{
    MAudioSample sample;
    sample.SetFormat(channels, static_cast<int32_t>(frames.size()), true, 44100);
    for (int c = 0; c < channels; ++c)
        std::copy(frames.begin(), frames.end(), sample.GetChannel(c));
    return sample;
}

const MWaveformColor kOdd{200, 0, 0, 255};
const MWaveformColor kEven{100, 0, 0, 255};

} // namespace

TEST(WaveformPicture, Transforms)
{
    // At 80 dB, 0.5 is -6.0206 dB, and (80 - 6.0206) / 80 = 0.92474. 0.00005 is about -86 dB,
    // below the floor, so it gives 0. At 120 dB, 0.001 is -60 dB, giving 60 / 120 = 0.5, while
    // 5e-7 is about -126 dB and gives 0.
    EXPECT_NEAR(TransformWaveformValue(kWaveformDecibels80, 0.5), 0.92474, 1e-5);
    EXPECT_EQ(TransformWaveformValue(kWaveformDecibels80, 0.00005), 0);
    EXPECT_NEAR(TransformWaveformValue(kWaveformDecibels120, 0.001), 0.5, 1e-12);
    EXPECT_EQ(TransformWaveformValue(kWaveformDecibels120, 5e-7), 0);
    // Rectified is the magnitude, so -0.3 gives 0.3; squared gives 0.09.
    EXPECT_EQ(TransformWaveformValue(kWaveformRectified, -0.3), 0.3);
    EXPECT_NEAR(TransformWaveformValue(kWaveformSquared, -0.3), 0.09, 1e-12);
}

TEST(WaveformPicture, FewFramesAreDrawnAsLines)
{
    std::vector<float> frames(100);
    for (int i = 0; i < 100; ++i)
        frames[i] = i % 2 == 0 ? 0.5f : -0.5f;
    const MAudioSample stereo = MakeSample(2, frames);
    TestCanvas canvas(400, 100);
    // 100 frames across 400 columns take the line path. Each channel draws a line from the axis
    // middle to frame 0 and then 99 between frames, so two channels give 200 lines.
    DrawAudioSampleWaveform(stereo, canvas, false, 0, 99, kOdd, kEven, kWaveformLinear, -1, 1);
    ASSERT_EQ(canvas.lines.size(), 200u);
    EXPECT_EQ(canvas.lines[0].x1, 0);
    // With a height of 100 and a range of -1 to 1, value 0 sits at row 50 and +0.5 at row 25.
    EXPECT_EQ(canvas.lines[0].y1, 50);          // from the middle of the value axis
    EXPECT_EQ(canvas.lines[0].y2, 25);          // 0.5 maps a quarter down
    // Frame i sits at i × 400 / 99 in integer division, so frame 1 is at column 4.
    EXPECT_EQ(canvas.lines[1].x2, 400 / 99);    // frame i at i x S / N
    EXPECT_EQ(canvas.lines[0].red, kEven.red);  // channel 0
    EXPECT_EQ(canvas.lines[100].red, kOdd.red); // channel 1
    EXPECT_EQ(canvas.lines[0].alpha, 0xf0);
    EXPECT_EQ(canvas.softened, std::vector<double>{0.2});

    // A mono sample is black whatever the colours; one frame is a straight line.
    const MAudioSample mono = MakeSample(1, frames);
    TestCanvas single(400, 100);
    // First and last frame are both 10, so a single frame gives one flat line.
    DrawAudioSampleWaveform(mono, single, false, 10, 10, kOdd, kEven, kWaveformLinear, -1, 1);
    ASSERT_EQ(single.lines.size(), 1u);
    EXPECT_EQ(single.lines[0].red, 0);
    EXPECT_EQ(single.lines[0].y1, single.lines[0].y2);

    // Vertical: 50 wide, 300 high, 100 frames spread over all rows, bottom up.
    TestCanvas vertical(50, 300);
    DrawAudioSampleWaveform(mono, vertical, true, 0, 99, kOdd, kEven, kWaveformLinear, -1, 1);
    ASSERT_EQ(vertical.lines.size(), 100u);
    EXPECT_EQ(vertical.lines[0].y1, 299);
    EXPECT_EQ(vertical.lines[0].y2, 300);
    EXPECT_EQ(vertical.lines.back().y2, 0);
}

TEST(WaveformPicture, ManyFramesAreDrawnAsBlendedSpans)
{
    // 100000 frames in 400 columns: 250 frames a column.
    std::vector<float> frames(100000, 0.0f);
    for (int i = 250; i < 500; ++i)
        frames[i] = i % 2 == 0 ? 0.3f : -0.8f;
    for (int i = 500; i < 750; ++i)
        frames[i] = 0.9f;
    const MAudioSample mono = MakeSample(1, frames);
    TestCanvas canvas(400, 100);
    DrawAudioSampleWaveform(mono, canvas, false, 0, 99999, kOdd, kEven, kWaveformRectified, 0, 1);
    EXPECT_TRUE(canvas.lines.empty());
    // Column 1 holds -0.8 and +0.3: rectified, the span runs from T(0.8)
    // down to the far edge.
    auto alphaAt = [&](int x, int y) { return canvas.GetPixel(x, y)[3]; };
    // With range 0 to 1 and height 100, a value v maps to row 100 × (1 - v). The 0.8 in column 1
    // thus reaches row 20: row 18 stays empty, and rows 21 to 99 are covered.
    EXPECT_EQ(alphaAt(1, 18), 0);
    EXPECT_EQ(alphaAt(1, 21), 0xf0);
    EXPECT_EQ(alphaAt(1, 99), 0xf0);
    // Column 2 (all 0.9) reaches back down to column 1's maximum, 0.3.
    EXPECT_EQ(alphaAt(2, 8), 0);
    EXPECT_EQ(alphaAt(2, 11), 0xf0);
    EXPECT_EQ(alphaAt(2, 69), 0xf0);
    EXPECT_EQ(alphaAt(2, 71), 0);
    // Column 0 (silence) lies on the far edge of the rectified scale.
    EXPECT_EQ(alphaAt(0, 50), 0);
    // Black blended into black stays black.
    EXPECT_EQ(canvas.GetPixel(1, 50)[0], 0);

    // The blend: ((((d + 1) c) >> 8) a + d (255 - a)) >> 8.
    TestCanvas white(400, 100);
    std::fill(white.pixels.begin(), white.pixels.end(), 255);
    const MAudioSample stereo = MakeSample(2, frames);
    const MWaveformColor half{100, 0, 0, 128};
    DrawAudioSampleWaveform(stereo, white, false, 0, 99999, half, half, kWaveformLinear, -1, 1);
    // a = (128 × 255 + 255) >> 8 = 128. The first channel's blend gives red (100 × 128 + 255 ×
    // 127) >> 8 = 176. The second gives (69 × 128 + 176 × 127) >> 8 = 121, because the stereo
    // sample blends the pixel once per channel.
    const uint32_t a = (128 * 255 + 255) >> 8;
    const uint32_t once = ((((255 + 1) * 100) >> 8) * a + 255 * (255 - a)) >> 8;
    const uint32_t twice = ((((once + 1) * 100) >> 8) * a + once * (255 - a)) >> 8;
    EXPECT_EQ(white.GetPixel(1, 50)[0], twice);
    // Green has colour 0, so it only fades: (255 × 127) >> 8 = 126 after the first channel, then
    // (126 × 127) >> 8 = 62.
    EXPECT_EQ(white.GetPixel(1, 50)[1], ((((255 + 1) * 0) >> 8) * a + ((255 * (255 - a)) >> 8) * (255 - a)) >> 8);

    // Only the clip changes.
    TestCanvas clipped(400, 100);
    // Clip x1 = 2 leaves columns 0 and 1 untouched while column 2 is drawn as before.
    clipped.clip[0] = 2;
    DrawAudioSampleWaveform(mono, clipped, false, 0, 99999, kOdd, kEven, kWaveformRectified, 0, 1);
    EXPECT_EQ(clipped.GetPixel(1, 50)[3], 0);
    EXPECT_EQ(clipped.GetPixel(2, 50)[3], 0xf0);
}

TEST(WaveformPicture, EmptyBitmapThrowsAndEmptySampleDrawsNothing)
{
    const MAudioSample mono = MakeSample(1, std::vector<float>(10, 0.1f));
    TestCanvas empty(0, 10);
    try {
        // A zero-width bitmap must throw MException with this exact message; reaching the next
        // line counts as a failure.
        DrawAudioSampleWaveform(mono, empty, false, 0, 9, kOdd, kEven, 0, -1, 1);
        ADD_FAILURE() << "drew into an empty bitmap";
    } catch (const MException& exception) {
        EXPECT_EQ(exception.GetMessage(), MString("Bitmap is not initialized."));
    }
    MAudioSample nothing;
    TestCanvas canvas(10, 10);
    // A default sample has no frames, and nothing may be drawn or softened.
    DrawAudioSampleWaveform(nothing, canvas, false, 0, 0, kOdd, kEven, 0, -1, 1);
    EXPECT_TRUE(canvas.lines.empty());
    EXPECT_TRUE(canvas.softened.empty());
}
