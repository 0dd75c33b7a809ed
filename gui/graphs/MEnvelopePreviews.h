#pragma once
// The 48 x 48 pictures of the twelve curvature types that the envelope
// graph's menu shows beside their names, and the coverage drawing they are
// made with: anti-aliased lines splatted onto four pixels and filled
// circles, every write adding to the coverage byte and saturating at 255.

#include <cstdint>
#include <vector>

#include "core/MGeometry.h"

class MAlphaMask;

// Draws into a mask within an inclusive clip, with a pen position.
class MAlphaMaskPainter {
public:
    // The clip is the whole mask.
    explicit MAlphaMaskPainter(MAlphaMask& mask);

    void MoveTo(MVector2DT<double> point) { fPen = point; }
    MVector2DT<double> GetPen() const { return fPen; }
    // A line from the pen unless the point is the pen; the pen moves there.
    void LineTo(MVector2DT<double> point, int32_t alpha);
    void Line(MVector2DT<double> from, MVector2DT<double> to, int32_t alpha);
    void FillCircle(MVector2DT<int> centre, int32_t radius, int32_t alpha);

private:
    void Add(int32_t x, int32_t y, int32_t coverage, int32_t alpha);
    void Splat(double x, double y, int32_t alpha);

    MAlphaMask& fMask;
    MRectT<int> fClip;
    MVector2DT<double> fPen{0, 0};
};

// What a preview is drawn from: the pen starts at (3, 45) and is drawn
// through the points; a dot of radius 2 follows when there is one.
struct MEnvelopePreviewPath {
    std::vector<MVector2DT<double>> points;
    bool hasDot = false;
    MVector2DT<int> dot{0, 0};
};

constexpr int32_t kEnvelopePreviewSize = 48;
constexpr int32_t kEnvelopePreviewTypes = 12;

// The path of curvature type 0..11 ("Mode 1" .. "Sines"); empty for others.
MEnvelopePreviewPath EnvelopePreviewPath(int32_t type);
// The mask made 48 x 48, cleared and the type's picture drawn in it.
void DrawEnvelopePreview(MAlphaMask& mask, int32_t type);
