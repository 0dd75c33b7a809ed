/*
 * Draws the small coverage pictures of curvature types into an alpha mask. MAlphaMaskPainter clips
 * to the mask, and every write goes through Add, which adds scaled coverage to a byte and
 * saturates at 255. Lines are walked one unit step at a time, and each step is splatted bilinearly
 * onto four pixels. EnvelopePreviewPath turns a type into a polyline in mask coordinates;
 * DrawEnvelopePreview clears the mask, puts the pen at (3, 45) and draws that polyline and its
 * dot.
 */
#include "gui/graphs/MEnvelopePreviews.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "dsp/MEnvelopeItems.h"
#include "graphics/MAlphaMask.h"
#include "graphics/MLineClip.h"

MAlphaMaskPainter::MAlphaMaskPainter(MAlphaMask& mask)
    : fMask(mask), fClip{0, 0, mask.GetWidth() - 1, mask.GetHeight() - 1}
{
}

void MAlphaMaskPainter::Add(int32_t x, int32_t y, int32_t coverage, int32_t alpha)
{
    if (coverage == 0 || x < fClip.x1 || x > fClip.x2 || y < fClip.y1 || y > fClip.y2)
        return;
    uint8_t& pixel = fMask.GetRow(y)[x];
    // With alpha 255, full coverage 255 adds (255 x 256) >> 8 = 255; repeated writes accumulate,
    // and std::min keeps the sum at or below 255.
    pixel = static_cast<uint8_t>(std::min(255, pixel + ((coverage * (alpha + 1)) >> 8)));
}

void MAlphaMaskPainter::Splat(double x, double y, int32_t alpha)
{
    const int32_t ix = static_cast<int32_t>(x);
    const int32_t iy = static_cast<int32_t>(y);
    // The fractions are in 0..255. For (2.5, 3.0): fx = 127 and fy = 0, so (3, 3) gets (128 x 255)
    // >> 8 = 127 and (2, 3) gets (129 x 255) >> 8 = 128, and the two zero-weight pixels below are
    // skipped by Add.
    const int32_t fx = static_cast<int32_t>((x - ix) * 255);
    const int32_t fy = static_cast<int32_t>((y - iy) * 255);
    Add(ix + 1, iy + 1, ((fx + 1) * fy) >> 8, alpha);
    Add(ix + 1, iy, ((fx + 1) * (255 - fy)) >> 8, alpha);
    Add(ix, iy + 1, ((256 - fx) * fy) >> 8, alpha);
    Add(ix, iy, ((256 - fx) * (255 - fy)) >> 8, alpha);
}

void MAlphaMaskPainter::Line(MVector2DT<double> a, MVector2DT<double> b, int32_t alpha)
{
    const MRectT<double> clip{double(fClip.x1), double(fClip.y1), double(fClip.x2), double(fClip.y2)};
    // The ends are clipped to the inclusive clip first; a line wholly outside draws nothing.
    if (!ClipLineToRect(clip, a, b))
        return;
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double length = std::sqrt(dx * dx + dy * dy);
    // A zero-length line keeps d = (1, 0), so the main loop splats the single point a once.
    MVector2DT<double> d{1.0, 0.0};
    if (length > 0)
        d = {dx / length, dy / length};
    // For a near-vertical line, stepping in x would barely move, so it steps in y by |d.y| and
    // moves x by d.x at each step.
    if (std::fabs(d.x) < 0.001) {
        const double step = std::fabs(d.y);
        double x = a.x;
        for (double y = std::min(a.y, b.y); y <= std::max(a.y, b.y); y += step) {
            Splat(x, y, alpha);
            x += d.x;
        }
        return;
    }
    for (MVector2DT<double> p = a; p.x <= b.x + 1.2e-38; p.x += d.x, p.y += d.y)
        Splat(p.x, p.y, alpha);
}

void MAlphaMaskPainter::LineTo(MVector2DT<double> point, int32_t alpha)
{
    // Skipping a point equal to the pen avoids splatting the same spot twice.
    if (std::fabs(fPen.x - point.x) < 1e-20 && std::fabs(fPen.y - point.y) < 1e-20)
        return;
    Line(fPen, point, alpha);
    fPen = point;
}

void MAlphaMaskPainter::FillCircle(MVector2DT<int> centre, int32_t r, int32_t alpha)
{
    // A circle wholly outside the clip is dropped before any row is computed.
    if (centre.x + r < fClip.x1 || centre.x - r > fClip.x2 || centre.y + r < fClip.y1 || centre.y - r > fClip.y2)
        return;
    const int32_t firstRow = std::max(fClip.y1 - centre.y, -r);
    const int32_t lastRow = std::min(fClip.y2 - centre.y, r);
    auto coverageAt = [r](int32_t dx, int32_t dy) {
        // Coverage falls from full to none over the pixel beyond radius r. For r = 2 at (1, 2),
        // the distance is about 2.236, so c is about 0.764 and coverage is 194.
        const double c = r - static_cast<double>(std::sqrt(static_cast<float>(dx * dx + dy * dy))) + 1;
        return c > 1 ? 255 : c < 0 ? 0 : static_cast<int32_t>(255 * c);
    };
    for (int32_t dy = firstRow; dy <= lastRow; ++dy) {
        const float offset = static_cast<float>(std::abs(dy)) - 0.5f;
        // Each row's half width comes from the circle at the row's inner edge (|dy| - 0.5). For r
        // = 2, row 0 gets h = 2 and rows +-2 get h = 1.
        const int32_t h = static_cast<int32_t>(std::sqrt(static_cast<float>(r * r) - offset * offset) + 0.5f);
        const int32_t first = std::max(fClip.x1 - centre.x, -h);
        const int32_t last = std::min(fClip.x2 - centre.x, h);
        const bool edgeRow = dy == firstRow || dy == lastRow;
        for (int32_t dx = first; dx <= last; ++dx) {
            // Only the outermost pixels of each row, and the first and last rows, are
            // anti-aliased; inner pixels get full coverage.
            const bool edge = edgeRow || dx == first || dx == last;
            Add(centre.x + dx, centre.y + dy, edge ? coverageAt(dx, dy) : 255, alpha);
        }
    }
}

namespace {

constexpr double kEnvelopePreviewBottom = 45;
constexpr double kEnvelopePreviewHeight = 42;

// Maps a shape value to a mask row: 0 goes to row 45 (bottom) and 1 goes to row 3 (top).
double EnvelopePreviewRow(double v) { return kEnvelopePreviewBottom - kEnvelopePreviewHeight * v; }

// The shape of a type over 0..1 (types 0 to 6 and 9 to 11).
double EnvelopePreviewShape(int32_t type, const MEnvelopeComputer::Item* item, double t)
{
    switch (type) {
    case 0: return t * t;
    case 1: return t * t * t * t;
    case 2: {
        const double k = 14.879731724872837;
        return 1 - std::pow(std::max(0.0, 1 - std::pow(t, k)), 0.06720551273974976);
    }
    case 5:
    case 6: return ((3 * t - 4) * t + 2) * t;
    // Every type that reaches here (3, 4, 9, 10 and 11) has an item from EnvelopePreviewItem; 7
    // and 8 return earlier in EnvelopePreviewPath.
    default: return item->GetValue(t);
    }
}

std::unique_ptr<MEnvelopeComputer::Item> EnvelopePreviewItem(int32_t type)
{
    const MCurvePoint origin{0, 0}, one{1, 1};
    switch (type) {
    case 3: return std::make_unique<MEnvelopeComputer::ItemBezier>(origin, MCurvePoint{1.0, 0.6}, one);
    case 4: return std::make_unique<MEnvelopeComputer::ItemDouble>(origin, one, 0.9);
    case 9: return std::make_unique<MEnvelopeComputer::ItemSaw>(origin, one, 0.2);
    case 10: return std::make_unique<MEnvelopeComputer::ItemTriangles>(origin, one, 0.2);
    case 11: return std::make_unique<MEnvelopeComputer::ItemSines>(origin, one, 0.2);
    default: return nullptr;
    }
}

} // namespace

MEnvelopePreviewPath EnvelopePreviewPath(int32_t type)
{
    MEnvelopePreviewPath path;
    // Types 7 and 8 are fixed polylines, not sampled shapes.
    if (type == 7) {
        path.points = {{13.5, 45}, {13.5, 31.14}, {24, 31.14}, {24, 17.28}, {34.5, 17.28}, {34.5, 3}, {45, 3}};
        return path;
    }
    if (type == 8) {
        path.points = {{3, 3},   {13.5, 3},  {13.5, 45}, {24, 45}, {24, 3},
                       {34.5, 3}, {34.5, 45}, {45, 45},   {45, 3}};
        return path;
    }
    if (type < 0 || type >= kEnvelopePreviewTypes)
        return path;
    const std::unique_ptr<MEnvelopeComputer::Item> item = EnvelopePreviewItem(type);
    // Columns 4..44 sample t = (j - 3) / 42, so t runs from 1/42 to 41/42. The pen's start (3, 45)
    // stands for t = 0.
    for (int32_t j = 4; j <= 44; ++j) {
        const double row = EnvelopePreviewRow(EnvelopePreviewShape(type, item.get(), (j - 3) / 42.0));
        path.points.push_back({double(j), row});
        // Types 0, 1, 2 and 4 get their dot at column 24, which is t = 0.5; the row is truncated
        // to an integer.
        if (j == 24 && (type <= 2 || type == 4)) {
            path.hasDot = true;
            path.dot = {24, static_cast<int32_t>(row)};
        }
    }
    if (type == 2)
        path.points.push_back({45, 3});
    if (type == 3) {
        path.hasDot = true;
        path.dot = {45, 37};
    }
    return path;
}

void DrawEnvelopePreview(MAlphaMask& mask, int32_t type)
{
    mask.SetSize({kEnvelopePreviewSize, kEnvelopePreviewSize});
    // Add only accumulates, so the mask has to be zeroed before drawing.
    mask.Fill(0);
    MAlphaMaskPainter painter(mask);
    painter.MoveTo({3, 45});
    const MEnvelopePreviewPath path = EnvelopePreviewPath(type);
    for (const MVector2DT<double>& point : path.points)
        painter.LineTo(point, 255);
    if (path.hasDot)
        painter.FillCircle(path.dot, 2, 255);
}
