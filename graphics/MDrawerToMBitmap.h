#pragma once

// The drawer that paints into an MBitmap on the processor. Each operation
// checks its colour operation (None and anything outside 1..16 draw nothing)
// and hands the work to the primitive through the operation's row-kernel
// table. Text, triangles and polygons stop every exception at the drawer
// (they may run out of memory); the other primitives throw none.

#include <cstdint>

#include "graphics/MDrawer.h"

class MBitmap;

class MDrawerToMBitmap : public MDrawer {
public:
    MDrawerToMBitmap() = default;
    explicit MDrawerToMBitmap(MBitmap* target) : fTarget(target) {}
    ~MDrawerToMBitmap() override;
    // A copy would give a pending underlay twice, the second time over drawing.
    MDrawerToMBitmap(const MDrawerToMBitmap&) = delete;
    MDrawerToMBitmap& operator=(const MDrawerToMBitmap&) = delete;

    MBitmap* GetTarget() const noexcept { return fTarget; }
    // A pending underlay is copied into the old target first.
    void SetTarget(MBitmap* target) noexcept
    {
        FlushUnderlay();
        fTarget = target;
    }
    // The picture the target shows under what is drawn next: area of the
    // target gets source's pixels from position, exactly as BitBlt with Copy
    // under the clip of this moment would give them, but only just before
    // the first operation that draws. An exact fill that covers the area
    // first makes the copy unnecessary, so it is never made. source must
    // outlive the copy.
    void SetUnderlay(const MBitmap& source, MVector2DT<int> position, const MRectT<int>& area) noexcept;
    // The same with area filled with one colour, alpha included.
    void SetUnderlayFill(const MColor& color, const MRectT<int>& area) noexcept;
    // Copies a pending underlay in now.
    void FlushUnderlay() noexcept;
    int32_t GetLineCount() const noexcept { return fLineCount; }

    int32_t GetWidth() override;
    int32_t GetHeight() override;
    MRectT<int> GetClipRect() override;
    // The clip becomes the rectangle cut to the target; sides are not ordered.
    void SetClipRect(const MRectT<int>& rect) override;
    void PatBlt(MRectT<int> destination, const MBitmap& pattern, MRectT<int> area, uint8_t opacity,
                MColorOp op) override;
    // Copy is an exact copy of the clipped area, alpha included, at any
    // opacity; the other operations combine.
    void BitBlt(MRectT<int> destination, const MBitmap& source, MVector2DT<int> position, uint8_t opacity,
                MColorOp op) override;
    void AlphaMask(MRectT<int> destination, const MAlphaMask& mask, MVector2DT<int> position, const MColor& color,
                   MColorOp op) override;
    void StretchBlt(MRectT<int> destination, const MBitmap& source, MRectT<int> area, uint8_t opacity,
                    MColorOp op) override;
    void StretchBltH(MRectT<int> destination, const MBitmap& source, MRectT<int> area, uint8_t opacity,
                     MColorOp op) override;
    void StretchBltV(MRectT<int> destination, const MBitmap& source, MRectT<int> area, uint8_t opacity,
                     MColorOp op) override;
    void DrawAlignedText(MFont& font, MRectT<int> rect, const MString& text, uint8_t alignment, const MColor& color,
                         MColorOp op) override;
    // The first point after EndLineTo only places the pen; the count grows
    // with every call, whatever the operation.
    void LineTo(const MVector2DT<int>& point, const MDrawColor& color) override;
    void Line(const MVector2DT<int>& from, const MVector2DT<int>& to, const MDrawColor& color) override;
    void LineToF(const MVector2DT<double>& point, const MDrawColor& color) override;
    void LineF(const MVector2DT<double>& from, const MVector2DT<double>& to, const MDrawColor& color) override;
    void EndLineTo() override;
    // The outline, each pixel combined once.
    void Rectangle(MRectT<int> rect, const MColor& color, MColorOp op) override;
    void FillRectangle(MRectT<int> rect, const MColor& color, MColorOp op) override;
    void FillRectangleGradient(MRectT<int> rect, const MColor& first, const MColor& second, int32_t direction,
                               MColorOp op) override;
    void RoundRectangle(MRectT<int> rect, int32_t radius, const MColor& color, MColorOp op) override;
    void FillRoundRectangle(MRectT<int> rect, int32_t radius, const MColor& color, MColorOp op) override;
    void Circle(MVector2DT<int> center, int32_t radius, const MColor& color, MColorOp op) override;
    void FillCircle(MVector2DT<int> center, int32_t radius, const MColor& color, MColorOp op) override;
    void FillTriangle(MVector2DT<int> a, MVector2DT<int> b, MVector2DT<int> c, const MColor& color,
                      MColorOp op) override;
    void PolyLine(const MPointList& points, const MDrawColor& color, const MVector2DT<int>& offset) override;
    void PolyLineF(const MPointListF& points, const MDrawColor& color, const MVector2DT<int>& offset) override;
    void FillPolygon(const MPointList& points, const MColor& color, MColorOp op,
                     const MVector2DT<int>& offset) override;
    void FillPolygon(const MPointListF& points, const MColor& color, MColorOp op,
                     const MVector2DT<int>& offset) override;
    void PaintHorizontalPolyLine(const MPointListF& points, const MDrawColor& color,
                                 const MVector2DT<int>& offset) override;
    // Fills between the curve and the baseline; the list ends as it was.
    void PaintHorizontalGraph(MPointListF& points, int32_t baseline, const MColor& color, MColorOp op,
                              const MVector2DT<int>& offset) override;
    // Fills between the two curves; the upper list ends at its old length.
    void PaintHorizontalIntervalGraph(MPointListF& upper, const MPointListF& lower, const MColor& color, MColorOp op,
                                      const MVector2DT<int>& offset) override;
    // Inside the clip the pixel becomes the colour, no operation applied.
    void SetPixel(const MVector2DT<int>& point, const MColor& color) override;
    const MBitmap* GetPaintedPixels(MVector2DT<int>& offset) override;

private:
    // Every operation that may touch the target's pixels asks this first:
    // a pending underlay goes in before them.
    bool CanDraw() noexcept;

    struct Underlay {
        const MBitmap* source = nullptr;
        bool fill = false;
        MColor color;
        MVector2DT<int> position;
        MRectT<int> area;
        MRectT<int> clip;
    };

    MBitmap* fTarget = nullptr;
    int32_t fLineCount = 0;
    Underlay fUnderlay;
};
